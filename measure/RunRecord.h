#pragma once
#include "candidates/CandidatePlacement.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// One benchmark run as it happened: what the session records and every
// judge and export reads.

// The benchmark's data set and the number of passes over it.
constexpr int BenchmarkDataCount = 10000;
constexpr int BenchmarkRepeatCount = 20000;
// The range of every draw of the benchmark's data: values 0 to 2147483646.
constexpr std::uint32_t BenchmarkDataRange = 2147483647;
// Three calls for each adjacent pair of the data, in every pass.
constexpr double CallsPerBenchmarkPass = 3.0 * (BenchmarkDataCount - 1);

// The run's time in core cycles, from its fastest calibration slice: a chain
// of dependent additions, taken to cost one core cycle each.
struct TCoreCycles {
    double BestSliceCyclesPerCall = 0; // the fastest slice, in core cycles per call
    double ClockGHz = 0;               // the core clock during the run
};

// Figures from the time-stamp stamps at the slice boundaries of one run.
// Absent where the counter does not tick at a constant rate.
struct TSliceFigures {
    double BestSliceNsPerCall = 0;   // the fastest slice
    double MedianSliceNsPerCall = 0; // the median slice
    double InterferenceShare = 0;    // 1 - best slice x slices / whole run, 0 to 1
    double TicksPerCall = 0;         // the whole run's ticks over its calls
    double TicksPerNanosecond = 0;   // the run's ticks over its monotonic nanoseconds
    std::optional<TCoreCycles> Cycles = std::nullopt; // absent where no calibration slice ran
};

// What the processor's performance counters counted over the run's timed
// section, calibration slices included, per call.
struct TCounterFigures {
    double CyclesPerCall = 0;
    double InstructionsPerCall = 0;
    double BranchMissesPerCall = 0;
};

// The candidate index of a run that timed none of the candidates, such as the
// library's own routine, active until a candidate is chosen.
constexpr int NotACandidate = -1;
// Its name in the records.
inline constexpr std::string_view LibraryRoutineName = "LibraryMax";

// One benchmark run, as it happened.
struct TRunRecord {
    int Sequence = 0; // 1 for the first run since the last Clear
    int CandidateIndex = 0;
    std::string CandidateName;
    // The name its report line carries: the selected candidate's, also when
    // the routine timed was another (the library's, until one is chosen).
    std::string ReportedName;
    std::uint32_t Address = 0;     // of the routine that was timed
    std::int64_t Milliseconds = 0; // the figure of the report line
    std::optional<TSliceFigures> Slices;
    std::optional<TCounterFigures> Counters;  // absent where the kernel gives no counters
    std::optional<double> LoadAverageAtStart; // one-minute load average, where readable
    // The monotonic clock as its timed section began; the exports tell the
    // time of day from it.
    std::optional<std::int64_t> StartNanoseconds;
    // Where the candidate block lay; the records stamp it when the run is added.
    TBlockPlacement BlockPlacement = TBlockPlacement::bpAsLinked;
};
