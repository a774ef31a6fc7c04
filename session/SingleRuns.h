#pragma once
#include "measure/RunRecord.h"
#include "measure/RunSections.h"
#include "platform/ThreadCounters.h"
#include "record/ReportLines.h"
#include "session/RunDisplay.h"

#include "measure/SliceFigures.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class IUserLocale;
class IClock;
class ISystemConditions;
class TInsightRecords;

// The argument ranges of validation.
constexpr std::int32_t SmallRangeMin = 0;
constexpr std::int32_t SmallRangeMax = 20000;
constexpr std::int32_t WideRangeMin = 0;
constexpr std::int32_t WideRangeMax = 2147483647;
constexpr std::int32_t WideRangeStep = 100000;
constexpr std::int32_t TopRangeMin = 2147283647;
constexpr std::int32_t TopRangeMax = 2147483647;

// The program's one pseudo-random generator. Its state starts at 0 and is
// never seeded, so the first benchmark of a run always gets the same data.
extern std::uint32_t RandomState;
// The next value in 0 .. range - 1.
std::uint32_t DrawRandom(std::uint32_t range);
// The same generator on a state of its own, which leaves the program's alone.
std::uint32_t DrawRandom(std::uint32_t& state, std::uint32_t range);

// The 1-based position of the first `c` in `text`, 0 when there is none.
int CharPosition(char c, std::string_view text);

// How long a benchmark sleeps before its timed section. On the AMD EPYC where
// it was found (likely family 25 model 1), run straight after another candidate, a candidate was
// often held one to three whole cycles a call slower for the whole run, a state the processor keeps
// until it idles; after this pause four of five such runs went at full speed where one of four did
// without it. On family 26 model 2 it changed nothing (55 of 96 runs at full speed with it, 60
// without); it stays until runs on several processors show it useless.
constexpr std::int64_t BenchmarkSettlingNanoseconds = 50'000'000;

// Untimed passes of the new candidate through the timed section's own call
// sites, on the run's data, right before its timed section. A call site that
// last called another candidate costs each call some cycles until it has
// called the new one many times: the pause above, being time, does not remove
// it, these calls do. On AMD family 26 model 2 a candidate after another
// settled only after some 400 slices (2000 passes, 60 million calls); on AMD
// EPYC family 25 model 1 the first 10 slices ran 1-3% slow (once 11%), after
// another candidate or the same, and 500 passes removed that. A tenth of a
// run's time.
constexpr std::int32_t BenchmarkWarmUpPasses = 2000;

// A benchmark of the active function between its steps: its data drawn, its
// results once timed.
struct TPreparedBenchmark {
    std::string ReportedName;
    TMaxFunction Timed = nullptr;
    std::string Address;
    std::optional<double> LoadAtStart;
    std::vector<std::int32_t> Data;
    TSlicedRun Sliced;
    TTimedResults Results{};
    std::int64_t Start = 0, Stop = 0;
    std::optional<TCounterCounts> Counts; // over the timed section, where the kernel gives them
};

// The tests that the main window's single buttons run. They work on the
// report and on what the display shows, so they run the same with a window or
// without one.
class TSingleRuns {
public:
    // Every benchmark also adds its record to `insight`; `conditions` tells
    // the load at its start, `counters` count around its timed section,
    // which `warmUpPasses` untimed passes precede.
    TSingleRuns(TReportLines& report, TInsightRecords& insight, IRunDisplay& display,
                const IUserLocale& locale, IClock& clock, const ISystemConditions& conditions,
                IThreadCounters& counters, TRunSections sections = {},
                std::int32_t warmUpPasses = BenchmarkWarmUpPasses);

    // Benchmark: the button's work is RunBenchmark, then the sort and the spreads.
    void Benchmark();
    void RunBenchmark();
    // RunBenchmark's three steps, for a caller that guards the timed one:
    // the data drawn and the settling pause; the warm-up and the timed
    // section, which own nothing; the display, the report line under `reportedName` and the
    // record. FinishBenchmark returns the line's milliseconds.
    TPreparedBenchmark PrepareBenchmark(const std::string& reportedName);
    void TimeBenchmark(TPreparedBenchmark& run);
    std::int64_t FinishBenchmark(TPreparedBenchmark& run);
    // In place of FinishBenchmark where a guard stopped TimeBenchmark: the
    // counters it started stop, their counts dropped.
    void AbandonBenchmark();

    // Ranking and spreads
    void SortReport();
    // Whether every line of the report carries a figure the sort can read:
    // validation and alignment-check lines do not.
    bool EveryLineHasAFigure() const;
    void ShowMaxSpread();
    void ShowAlignmentSpread();

    // Validation: the button's work shows "Running" on it while it validates.
    void Validate();
    void ValidateActiveFunction();
    // ValidateActiveFunction's steps, for a caller that guards the ranges,
    // which own nothing: the Valid box turns blue; the three ranges; the box
    // turns green or red and the line goes to the report.
    void BeginValidation();
    bool ValidateRanges();
    // The same ranges for a routine loaded from a file, through the row that
    // checks the calling rule after every call: 0 when all agreed, else the
    // ValidateRowKeepingRule answer that ended them (a disagreement or the
    // registers changed).
    std::uint32_t ValidateRangesKeepingRule();
    // A failure goes to the Insight records too, with `breach` where one is known.
    void FinishValidation(const std::string& name, bool passed,
                          const std::optional<std::string>& breach = std::nullopt);
    bool ValidateSmallRange();
    bool ValidateWideRange();
    bool ValidateTopRange();

    // Alignment check
    void AlignCheck();

private:
    std::string SelectedCandidateName() const;

    TReportLines& Report;
    TInsightRecords& Insight;
    IRunDisplay& Display;
    const IUserLocale& Locale;
    IClock& Clock;
    const ISystemConditions& Conditions;
    IThreadCounters& Counters;
    TRunSections Sections;
    std::int32_t WarmUpPasses;
};
