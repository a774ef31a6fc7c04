/*
 * Builds a log block purely in memory, with no clock, system or file access: the caller reads the
 * header texts beforehand and decides where the finished block goes. Report lines are copied
 * unchanged, in the order given.
 */
#include "runs/ResultLog.h"

namespace {

const char LineEnd[] = "\r\n";

const char* RunKindName(TRunKind runKind) {
    return runKind == TRunKind::rkBenchmark ? "benchmark" : "validation";
}

void AddLine(std::string& block, const std::string& line) {
    block.append(line).append(LineEnd);
}

} // namespace

std::string FormatLogHeader1(TRunKind runKind, const TLogHeader& header) {
    // StampDate splits the stamp at blanks to find the date again, so the blank between date and
    // time must stay.
    return "[" + header.ShortDate + " " + header.LongTime + "] Running \"" +
           header.ProgramFileName + "\" " + RunKindName(runKind) + " version " +
           header.ProgramVersion + " with compiler settings: \"" + header.BuildSettings + "\".";
}

std::string FormatLogHeader2(const TLogHeader& header) {
    return "OS: \"" + header.OsDescription + "\". CPU :\"" + header.CpuDescription + " / " +
           header.CpuFeatures + "\".";
}

std::string ComposeLogBlock(TRunKind runKind, const TLogHeader& header,
                            const std::vector<std::string>& reportLines) {
    std::string block;
    AddLine(block, FormatLogHeader1(runKind, header));
    AddLine(block, FormatLogHeader2(header));
    for (const std::string& line : reportLines)
        AddLine(block, line);
    block.append(LineEnd);
    return block;
}
