#pragma once
#include "platform/LogFile.h"
#include "platform/UserLocale.h"

#include <functional>
#include <string>
#include <vector>

// The batch run whose outcome a log block records.
enum class TRunKind { rkBenchmark, rkValidation };

std::string FormatLogHeader1(TRunKind runKind, const std::string& shortDate,
                             const std::string& longTime, const std::string& programFileName,
                             const std::string& programVersion, const std::string& buildSettings);
std::string FormatLogHeader2(const std::string& osDescription, const std::string& cpuDescription,
                             const std::string& cpuFeatures);

struct TLocalDateTime {
    TCalendarDate Date;
    TTimeOfDay Time;
};

// The local date and time of day now.
TLocalDateTime ReadLocalDateTime();

// Where the texts of a block's two header lines come from. Each provider is
// asked once per block, in the order of the insertions; the clock twice, for
// the date first and then for the time of day.
struct TLogHeaderSources {
    const IUserLocale& Locale;
    std::function<TLocalDateTime()> ReadClock;
    // The program's file name with its extension and without its folder.
    std::function<std::string()> ProgramFileName;
    std::function<std::string()> ProgramVersionText;
    std::function<std::string()> BuildSettingsText;
    std::function<std::string()> OsDescriptionText;
    std::function<std::string()> CpuDescriptionText;
    std::function<std::string()> CpuFeatureListText;
};

// Appends one block to the log: its two header lines, the report lines and an
// empty line, after the log's earlier bytes, which stay as they are. When
// composing the header or writing fails, the error is raised and the log
// keeps its earlier content. A log that does not exist is created.
void AppendLogBlock(const std::string& fileName, TRunKind runKind,
                    const std::vector<std::string>& reportLines, const TLogHeaderSources& sources,
                    ILogFileSystem& fileSystem = SystemLogFileSystem());
