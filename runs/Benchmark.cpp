#include "runs/InsightModel.h"
#include "runs/RunTexts.h"
#include "runs/SingleRuns.h"
#include "runs/SliceFigures.h"
#include "runs/TimedSection.h"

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

} // namespace

TSingleRuns::TSingleRuns(TReportLines& report, TInsightRecords& insight, IRunDisplay& display,
                         const IUserLocale& locale, IClock& clock,
                         const ISystemConditions& conditions, TTimedSectionRoutine timedSection)
    : Report(report), Insight(insight), Display(display), Locale(locale), Clock(clock),
      Conditions(conditions), TimedSection(timedSection) {}

std::string TSingleRuns::SelectedCandidateName() const {
    return Display.CandidateName(Display.SelectedIndex());
}

void TSingleRuns::RunBenchmark() {
    const std::string name = SelectedCandidateName();
    const TMaxFunction timed = ActiveMaxFunction;
    const std::string address = AddressText(timed);
    Display.SetText(TInfoBox::Address, address);
    const std::optional<double> loadAtStart = Conditions.OneMinuteLoadAverage();

    std::vector<std::int32_t> data(BenchmarkDataCount);
    for (std::int32_t& value : data)
        value = static_cast<std::int32_t>(DrawRandom(BenchmarkDataRange));
    // Where the counter does not tick evenly its stamps would mislead: none
    // are taken, and no calibration slice runs.
    TSlicedRun sliced;
    sliced.Passes = BenchmarkRepeatCount;
    sliced.PassesPerSlice = BenchmarkPassesPerSlice;
    sliced.CallsPerPass = CallsPerBenchmarkPass;
    if (Insight.MachineConditions().CounterInvariant)
        sliced.SizeTables(true);

    // The elapsed time comes from the monotonic clock, so that a change of
    // the time of day during the run, midnight or a run past an hour cannot
    // falsify it.
    TTimedResults results{};
    Clock.SleepFor(BenchmarkSettlingNanoseconds);
    const std::int64_t start = Clock.MonotonicNanoseconds();
    RunSliced(TimedSection, data, &ActiveMaxFunction, sliced, results);
    const std::int64_t stop = Clock.MonotonicNanoseconds();
    sliced.Nanoseconds = stop - start;
    std::optional<TSliceFigures> figures;
    if (!sliced.Stamps.empty())
        figures = SliceFiguresOf(sliced);

    const std::int64_t milliseconds = RoundedMilliseconds(stop - start);
    Display.SetText(TInfoBox::RunTime, Locale.FormatLongTime(AsTimeOfDay(milliseconds)));
    for (std::int32_t result : {results.R1, results.R2, results.R3})
        Display.SetText(TInfoBox::Y2, std::to_string(result));
    Report.Add(BenchmarkLine(name, address.back(), milliseconds));

    // The records file a run under the routine that was timed, which is not
    // the selected candidate until one has been chosen.
    TRunRecord record;
    record.Address = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(timed));
    const std::optional<int> candidate = Insight.CandidateAt(record.Address);
    record.CandidateIndex = candidate.value_or(NotACandidate);
    record.CandidateName =
        candidate ? Insight.CandidateName(*candidate) : std::string(LibraryRoutineName);
    record.ReportedName = name;
    record.Milliseconds = milliseconds;
    record.Slices = figures;
    record.LoadAverageAtStart = loadAtStart;
    record.StartNanoseconds = start;
    Insight.Add(std::move(record));
}

void TSingleRuns::Benchmark() {
    RunBenchmark();
    SortReport();
    ShowMaxSpread();
    ShowAlignmentSpread();
}
