#include "runs/ResultLog.h"

#include "platform/OsCall.h"

#include <ctime>

namespace {

const char LineEnd[] = "\r\n";

const char* RunKindName(TRunKind runKind) {
    return runKind == TRunKind::rkBenchmark ? "benchmark" : "validation";
}

void AddLine(std::string& block, const std::string& line) {
    block.append(line).append(LineEnd);
}

} // namespace

std::string FormatLogHeader1(TRunKind runKind, const std::string& shortDate,
                             const std::string& longTime, const std::string& programFileName,
                             const std::string& programVersion, const std::string& buildSettings) {
    return "[" + shortDate + " " + longTime + "] Running \"" + programFileName + "\" " +
           RunKindName(runKind) + " version " + programVersion + " with compiler settings: \"" +
           buildSettings + "\".";
}

std::string FormatLogHeader2(const std::string& osDescription, const std::string& cpuDescription,
                             const std::string& cpuFeatures) {
    return "OS: \"" + osDescription + "\". CPU :\"" + cpuDescription + " / " + cpuFeatures + "\".";
}

TLocalDateTime ReadLocalDateTime() {
    timespec now{};
    CheckOsCall(clock_gettime(CLOCK_REALTIME, &now) == 0);
    std::tm local{};
    CheckOsCall(localtime_r(&now.tv_sec, &local) != nullptr);
    constexpr long NanosecondsPerMillisecond = 1000000;
    return {{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday},
            {local.tm_hour, local.tm_min, local.tm_sec,
             static_cast<int>(now.tv_nsec / NanosecondsPerMillisecond)}};
}

void AppendLogBlock(const std::string& fileName, TRunKind runKind,
                    const std::vector<std::string>& reportLines, const TLogHeaderSources& sources,
                    ILogFileSystem& fileSystem) {
    // The whole block is composed before the log is opened, so that a
    // failing provider leaves the log untouched.
    const std::string shortDate = sources.Locale.FormatShortDate(sources.ReadClock().Date);
    const std::string longTime = sources.Locale.FormatLongTime(sources.ReadClock().Time);
    const std::string programFileName = sources.ProgramFileName();
    const std::string programVersion = sources.ProgramVersionText();
    const std::string buildSettings = sources.BuildSettingsText();
    const std::string header1 = FormatLogHeader1(runKind, shortDate, longTime, programFileName,
                                                 programVersion, buildSettings);
    const std::string osDescription = sources.OsDescriptionText();
    const std::string cpuDescription = sources.CpuDescriptionText();
    const std::string cpuFeatures = sources.CpuFeatureListText();
    const std::string header2 = FormatLogHeader2(osDescription, cpuDescription, cpuFeatures);

    std::string block;
    AddLine(block, header1);
    AddLine(block, header2);
    for (const std::string& line : reportLines)
        AddLine(block, line);
    block.append(LineEnd);
    fileSystem.AppendBlock(fileName, block);
}
