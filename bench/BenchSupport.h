#pragma once
#include "candidates/KestleUnit.h"
#include "session/RunDisplay.h"

#include "RealServices.h"
#include "judge/InsightModel.h"
#include "judge/Statistics.h"
#include "measure/SliceFigures.h"
#include "measure/TimedSection.h"
#include "session/SingleRuns.h"
#include "tests/support/FakeRunDisplay.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sched.h>
#include <string>
#include <vector>

// What the bench programs share: timing, and runs over a display that shows
// nothing.

// The processor as /proc/cpuinfo names it, with its family and model.
inline std::string ProcessorNamed() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line, name, family, model;
    const auto value = [&line] { return line.substr(line.find(':') + 2); };
    while (std::getline(cpuinfo, line) && (name.empty() || family.empty() || model.empty())) {
        if (line.starts_with("model name"))
            name = value();
        else if (line.starts_with("cpu family"))
            family = value();
        else if (line.starts_with("model\t"))
            model = value();
    }
    return name + ", family " + family + " model " + model;
}

inline double ElapsedSeconds(std::int64_t fromNanoseconds) {
    return static_cast<double>(RealServices().Clock.MonotonicNanoseconds() - fromNanoseconds) / 1e9;
}

inline std::int64_t Now() {
    return RealServices().Clock.MonotonicNanoseconds();
}

// One run of the benchmark's timed section through the active function, on
// fresh data from the program's generator, after the benchmark's settling
// pause, with stamps at the slice boundaries and, where `calibrated`, the
// benchmark's calibration slices: the whole run's milliseconds and its slice
// figures (zeros, and a line on standard error, where the stamps cannot be
// trusted).
struct TSlicedBenchmarkRun {
    double Milliseconds;
    TSliceFigures Slices;
};

inline TSlicedBenchmarkRun SlicedBenchmarkRun(std::int32_t passesPerSlice, bool calibrated = true) {
    std::vector<std::int32_t> data(BenchmarkDataCount);
    for (std::int32_t& value : data)
        value = static_cast<std::int32_t>(DrawRandom(BenchmarkDataRange));
    TSlicedRun run;
    run.Passes = BenchmarkRepeatCount;
    run.PassesPerSlice = passesPerSlice;
    run.CallsPerPass = CallsPerBenchmarkPass;
    run.SizeTables(calibrated);
    TTimedResults results{};
    RealServices().Clock.SleepFor(BenchmarkSettlingNanoseconds);
    const std::int64_t start = Now();
    RunSliced(RunTimedSection, data, &ActiveMaxFunction, run, results);
    run.Nanoseconds = Now() - start;
    const std::optional<TSliceFigures> figures = SliceFiguresOf(run);
    if (!figures)
        std::fprintf(stderr, "a run without slice figures\n");
    return {static_cast<double>(run.Nanoseconds) / 1e6, figures.value_or(TSliceFigures{})};
}

// Binds the process to the processor it runs on now, which steadies the
// figures on a shared machine, or back to `all`.
inline void PinToCurrentProcessor(bool pinned, const cpu_set_t& all) {
    if (!pinned) {
        sched_setaffinity(0, sizeof all, &all);
        return;
    }
    const int current = sched_getcpu();
    if (current < 0)
        return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(static_cast<std::size_t>(current), &one);
    sched_setaffinity(0, sizeof one, &one);
}

// Single runs over their own report and a display that shows nothing.
struct TSilentRuns {
    TReportLines Report;
    TInsightRecords Insight{RealServices().Locale};
    TFakeRunDisplay Display;
    TSingleRuns Runs{Report,
                     Insight,
                     Display,
                     RealServices().Locale,
                     RealServices().Clock,
                     RealServices().Conditions,
                     RealServices().Platform.Counters};
};
