#include "judge/InsightModel.h"
#include "measure/SliceFigures.h"
#include "measure/TimedSection.h"
#include "record/RunTexts.h"
#include "session/SingleRuns.h"

#include "platform/Clock.h"
#include "platform/SystemConditions.h"
#include "platform/UserLocale.h"

#include <utility>
#include <vector>

std::uint32_t RandomState = 0;

std::uint32_t DrawRandom(std::uint32_t& state, std::uint32_t range) {
    constexpr std::uint32_t Multiplier = 134775813;
    state = state * Multiplier + 1;
    return static_cast<std::uint32_t>((std::uint64_t{range} * state) >> 32);
}

std::uint32_t DrawRandom(std::uint32_t range) {
    return DrawRandom(RandomState, range);
}

namespace {

constexpr std::int64_t NanosecondsPerMillisecond = 1'000'000;

std::int64_t RoundedMilliseconds(std::int64_t nanoseconds) {
    return (nanoseconds + NanosecondsPerMillisecond / 2) / NanosecondsPerMillisecond;
}

// An elapsed time shown as a time of day: whole seconds, a day wraps round.
TTimeOfDay AsTimeOfDay(std::int64_t milliseconds) {
    constexpr std::int64_t PerSecond = 1000, PerMinute = 60 * PerSecond, PerHour = 60 * PerMinute,
                           PerDay = 24 * PerHour;
    const std::int64_t ofDay = milliseconds % PerDay;
    return {static_cast<int>(ofDay / PerHour), static_cast<int>(ofDay % PerHour / PerMinute),
            static_cast<int>(ofDay % PerMinute / PerSecond)};
}

TCounterFigures PerCall(const TCounterCounts& counts, double calls) {
    return {static_cast<double>(counts.Cycles) / calls,
            static_cast<double>(counts.Instructions) / calls,
            static_cast<double>(counts.BranchMisses) / calls};
}

} // namespace

TSingleRuns::TSingleRuns(TReportLines& report, TInsightRecords& insight, IRunDisplay& display,
                         const IUserLocale& locale, IClock& clock,
                         const ISystemConditions& conditions, IThreadCounters& counters,
                         TRunSections sections, std::int32_t warmUpPasses)
    : Report(report), Insight(insight), Display(display), Locale(locale), Clock(clock),
      Conditions(conditions), Counters(counters), Sections(sections), WarmUpPasses(warmUpPasses) {}

std::string TSingleRuns::SelectedCandidateName() const {
    return Display.CandidateName(Display.SelectedIndex());
}

TPreparedBenchmark TSingleRuns::PrepareBenchmark(const std::string& reportedName) {
    TPreparedBenchmark run;
    run.ReportedName = reportedName;
    run.Timed = ActiveMaxFunction;
    run.Address = AddressText(run.Timed);
    Display.SetText(TInfoBox::Address, run.Address);
    run.LoadAtStart = Conditions.OneMinuteLoadAverage();

    run.Data.resize(BenchmarkDataCount);
    for (std::int32_t& value : run.Data)
        value = static_cast<std::int32_t>(DrawRandom(BenchmarkDataRange));
    // Where the counter does not tick evenly its stamps would mislead: none
    // are taken, and no calibration slice runs.
    run.Sliced.Passes = BenchmarkRepeatCount;
    run.Sliced.PassesPerSlice = BenchmarkPassesPerSlice;
    run.Sliced.CallsPerPass = CallsPerBenchmarkPass;
    if (Insight.MachineConditions().CounterInvariant)
        run.Sliced.SizeTables(true);
    Clock.SleepFor(BenchmarkSettlingNanoseconds);
    return run;
}

// The elapsed time comes from the monotonic clock, so that a change of the
// time of day during the run, midnight or a run past an hour cannot falsify it.
// The counters start and stop outside it, which they leave as it is; a
// refusal goes to the machine's conditions, where the window says it once.
// The warm-up goes through the same section and pointer as the timed run,
// unstamped, before the counters start; its results are dropped.
void TSingleRuns::TimeBenchmark(TPreparedBenchmark& run) {
    TTimedResults warmUpResults{};
    if (WarmUpPasses > 0) {
        TSlicedRun warmUp;
        warmUp.Passes = WarmUpPasses;
        RunSliced(Sections.TimedSection, run.Data, &ActiveMaxFunction, warmUp, warmUpResults);
    }
    if (const std::optional<std::string> refusal = Counters.Start();
        refusal && Insight.MachineConditions().CountersRefusal != refusal) {
        TMachineConditions conditions = Insight.MachineConditions();
        conditions.CountersRefusal = refusal;
        Insight.SetMachineConditions(std::move(conditions));
    }
    run.Start = Clock.MonotonicNanoseconds();
    RunSliced(Sections.TimedSection, run.Data, &ActiveMaxFunction, run.Sliced, run.Results);
    run.Stop = Clock.MonotonicNanoseconds();
    run.Counts = Counters.Stop();
    run.Results.Changed |= warmUpResults.Changed;
}

void TSingleRuns::AbandonBenchmark() {
    Counters.Stop();
}

std::int64_t TSingleRuns::FinishBenchmark(TPreparedBenchmark& run) {
    const std::int64_t milliseconds = RoundedMilliseconds(run.Stop - run.Start);
    Display.SetText(TInfoBox::RunTime, Locale.FormatLongTime(AsTimeOfDay(milliseconds)));
    for (std::int32_t result : {run.Results.R1, run.Results.R2, run.Results.R3})
        Display.SetText(TInfoBox::Y2, std::to_string(result));
    Report.Add(BenchmarkLine(run.ReportedName, run.Address.back(), milliseconds));

    // The records file a run under the routine that was timed, which is not
    // the selected candidate until one has been chosen.
    TRunRecord record;
    record.Address = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(run.Timed));
    const std::optional<int> candidate = Insight.CandidateAt(record.Address);
    record.CandidateIndex = candidate.value_or(NotACandidate);
    record.CandidateName =
        candidate ? Insight.CandidateName(*candidate) : std::string(LibraryRoutineName);
    record.ReportedName = run.ReportedName;
    record.Milliseconds = milliseconds;
    run.Sliced.Nanoseconds = run.Stop - run.Start;
    if (!run.Sliced.Stamps.empty())
        record.Slices = SliceFiguresOf(run.Sliced);
    if (run.Counts)
        record.Counters = PerCall(*run.Counts, run.Sliced.Passes * run.Sliced.CallsPerPass);
    record.LoadAverageAtStart = run.LoadAtStart;
    record.StartNanoseconds = run.Start;
    Insight.Add(std::move(record));
    return milliseconds;
}

void TSingleRuns::RunBenchmark() {
    TPreparedBenchmark run = PrepareBenchmark(SelectedCandidateName());
    TimeBenchmark(run);
    FinishBenchmark(run);
}

void TSingleRuns::Benchmark() {
    RunBenchmark();
    SortReport();
    ShowMaxSpread();
    ShowAlignmentSpread();
}
