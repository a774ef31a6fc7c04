/*
 * Builds the text of one log block in memory, the header lines first and then the report lines in
 * the order given, and leaves writing it to the caller.
 */
#include "record/ResultLog.h"

namespace {

const char LineEnd[] = "\r\n";

void AddLine(std::string& block, const std::string& line) {
    block.append(line).append(LineEnd);
}

} // namespace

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
