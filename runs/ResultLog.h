#pragma once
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

// One block of a log, as it is appended: its two header lines, the report
// lines and an empty line, each ending in CR LF.
std::string ComposeLogBlock(TRunKind runKind, const TLogHeader& header,
                            const std::vector<std::string>& reportLines);
