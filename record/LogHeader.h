#pragma once
#include <optional>
#include <string>
#include <string_view>

// The two header lines that open each block of a result log: how the batch
// runs write them and how the logs' reader reads them back, from this
// machine or from others.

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

// What a block's two header lines say, as read back.
struct TLogBlockHeader {
    TRunKind RunKind = TRunKind::rkBenchmark;
    // Date and time of day as the writer's locale wrote them.
    std::string Stamp;
    std::string ProgramFileName;
    std::string ProgramVersion;
    std::string BuildSettings;
    std::string OsDescription;
    // With the clock measured for the run, which differs from run to run.
    std::string CpuDescription;
    std::string CpuFeatures;
};

// The first header line read back, with the rest of the header left empty;
// nothing when the line is not of its form.
std::optional<TLogBlockHeader> ReadLogHeaderLine1(std::string_view line);
// Fills in what the second header line says; false when it is not of its form.
bool ReadLogHeaderLine2(std::string_view line, TLogBlockHeader& header);

// The two header lines read back; nothing when a line is not of its form.
std::optional<TLogBlockHeader> ReadLogHeader(std::string_view line1, std::string_view line2);

// A CPU description split into the machine and its measured clock.
struct TMachineClock {
    std::string Machine;
    std::optional<double> ClockMHz;
};
TMachineClock SplitCpuClock(std::string_view cpuDescription);
