#pragma once
#include "platform/LogFile.h"

#include <string>
#include <vector>

// The batch run whose outcome a log block records.
enum class TRunKind { rkBenchmark, rkValidation };

// What a block's two header lines say, each text read once per block.
struct TLogHeader {
    std::string ShortDate;
    std::string LongTime;
    std::string ProgramFileName;
    std::string ProgramVersion;
    std::string BuildSettings;
    std::string OsDescription;
    std::string CpuDescription;
    std::string CpuFeatures;
};

std::string FormatLogHeader1(TRunKind runKind, const TLogHeader& header);
std::string FormatLogHeader2(const TLogHeader& header);

// Appends one block to the log: its two header lines, the report lines and an
// empty line, after the log's earlier bytes, which stay as they are. When
// writing fails, the error is raised and the log keeps its earlier content. A
// log that does not exist is created.
void AppendLogBlock(const std::string& fileName, TRunKind runKind, const TLogHeader& header,
                    const std::vector<std::string>& reportLines, ILogFileSystem& fileSystem);
