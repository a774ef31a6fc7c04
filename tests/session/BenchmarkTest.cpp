#include "RunsOverFakes.h"
#include "platform/KestleError.h"
#include "tests/support/RecordingMax.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

constexpr std::int64_t Millisecond = 1'000'000;
constexpr std::int64_t Second = 1000 * Millisecond;

std::string HexDigits(TMaxFunction function) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X",
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(function)));
    return text;
}

// The program as it starts: generator at 0, the list at index 0 and the
// library's own routine active.
struct BenchmarkTest : ::testing::Test, TRunsOverFakes {
    BenchmarkTest() : TRunsOverFakes(5 * Second, 830 * Millisecond) {}
    void SetUp() override {
        RandomState = 0;
        ActiveMaxFunction = LibraryMax;
    }
};

TEST(DrawRandom, FollowsTheGeneratorFromStateZero) {
    RandomState = 0;
    const std::uint32_t expected[] = {0, 67387906, 1849087502, 435039309};
    for (std::uint32_t value : expected)
        EXPECT_EQ(DrawRandom(2147483647), value);
    // Every draw lies below its range, whatever the state.
    for (std::uint32_t range : {1u, 2u, 10u, 0xFFFFFFFFu})
        for (std::uint32_t state : {0u, 0x7FFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
            RandomState = state;
            EXPECT_LT(DrawRandom(range), range) << range << " " << state;
        }
}

TEST_F(BenchmarkTest, FirstRunTimesTheLibraryRoutineUnderTheFirstName) {
    Runs.RunBenchmark();

    EXPECT_EQ(Display.Text(TInfoBox::Address), HexDigits(LibraryMax));
    ASSERT_EQ(Report.Count(), 1);
    EXPECT_EQ(Report.Get(0), "Max_RTL_IA32_1_a\t0\t830");
    EXPECT_EQ(Display.Text(TInfoBox::RunTime), "0:00:00");
    // Elements 9998 and 9999 of the first data set are 581090737 and
    // 277428855: r1, r2 and r3 of the last step are all the first.
    EXPECT_EQ(Display.TextsOf(TInfoBox::Y2),
              (std::vector<std::string>{"581090737", "581090737", "581090737"}));
    EXPECT_EQ(Clock.MonotonicReadings, 2);
    // It settles once, before the first reading, so that the pause never
    // counts in the milliseconds.
    ASSERT_EQ(Clock.Sleeps.size(), 1u);
    EXPECT_EQ(Clock.Sleeps[0].Nanoseconds, 50 * Millisecond);
    EXPECT_EQ(Clock.Sleeps[0].AfterMonotonicReadings, 0);

    // The records file the run under the routine that was timed, not under
    // the copy the list shows selected.
    ASSERT_EQ(Insight.Runs().size(), 1u);
    const TRunRecord& record = Insight.Runs()[0];
    EXPECT_EQ(HexDigits(reinterpret_cast<TMaxFunction>(record.Address)), HexDigits(LibraryMax));
    EXPECT_EQ(record.CandidateIndex, NotACandidate);
    EXPECT_EQ(record.CandidateName, "LibraryMax");
    const TInsightSnapshot snapshot = Insight.Snapshot();
    EXPECT_EQ(snapshot.Candidates[0].Runs, 0);
    EXPECT_EQ(snapshot.Ranking.Conclusion,
              "No candidate has run yet: 1 run timed LibraryMax, active until a candidate is "
              "chosen");
}

TEST_F(BenchmarkTest, DataComeFromTheGeneratorAndLaterRunsContinueIt) {
    const TMaxFunction fast = CandidateTable[8].Function;
    RecordCallsTo(fast);
    Recorder.KeepFirst = 4;
    Recorder.HandOverTo = fast;
    Runs.RunBenchmark();
    EXPECT_EQ(
        Recorder.FirstCalls,
        (std::vector<TMaxCall>{{0, 67387906}, {67387906, 0}, {0, 0}, {67387906, 1849087502}}));

    RecordCallsTo(fast);
    Recorder.KeepFirst = 1;
    Recorder.HandOverTo = fast;
    Runs.RunBenchmark();
    // Draws 10001 and 10002 of the sequence.
    EXPECT_EQ(Recorder.FirstCalls, (std::vector<TMaxCall>{{680789080, 65386426}}));
    // Runs add lines; they never clear the report.
    EXPECT_EQ(Report.Count(), 2);
}

TEST_F(BenchmarkTest, LineCarriesTheNameTheAddressDigitAndTheMilliseconds) {
    for (int index : {2, 16, 19}) {
        Display.SetSelectedIndex(index);
        Runs.RunBenchmark();
        const std::string address = Display.Text(TInfoBox::Address);
        SCOPED_TRACE(address);
        EXPECT_EQ(address, HexDigits(CandidateAt(index).Function));
        EXPECT_EQ(Report.Lines().back(),
                  std::string(CandidateAt(index).DisplayName) + '\t' + address.back() + "\t830");
    }
}

struct TElapsedCase {
    std::int64_t Nanoseconds;
    const char* TimeText;
    const char* Milliseconds;
};

TEST_F(BenchmarkTest, ElapsedTimeIsMonotonicAndCountsWholeHours) {
    const TElapsedCase cases[] = {
        {499'999, "0:00:00", "0"},
        {830 * Millisecond + 500'000, "0:00:00", "831"},
        // An hour and more is counted in full, not only its minutes.
        {3723 * Second + 499'600'000, "1:02:03", "3723500"},
        // Past a day the time of day wraps; the milliseconds do not.
        {25 * 3600 * Second + 1'500'000, "1:00:00", "90000002"},
    };
    Display.SetSelectedIndex(8);
    for (const TElapsedCase& c : cases) {
        TFakeClock clock(7 * Second, c.Nanoseconds);
        TSingleRuns runs(Report, Insight, Display, Locale, clock, Conditions, Counters,
                         OnePassTimedSection);
        runs.RunBenchmark();
        EXPECT_EQ(Display.Text(TInfoBox::RunTime), c.TimeText);
        EXPECT_EQ(Report.Lines().back(), std::string("Max_ZRN_IA32_1_a\t8\t") + c.Milliseconds);
    }
}

TEST_F(BenchmarkTest, ButtonSortsTheReportAndShowsTheSpreads) {
    Display.SetSelectedIndex(9);
    Report.Add("Max_ZRN_IA32_1_b\t0\t99999");
    Runs.Benchmark();

    EXPECT_EQ(Report.Lines(),
              (std::vector<std::string>{"Max_ZRN_IA32_1_b\t0\t830", "Max_ZRN_IA32_1_b\t0\t99999"}));
    EXPECT_EQ(Display.Text(TInfoBox::FunctionName), "Max_ZRN_IA32_1_b");
    EXPECT_EQ(Display.Text(TInfoBox::MaxSpreadBenchPercentage), "196.7");
    EXPECT_EQ(Display.Text(TInfoBox::AlignMaxSpreadBenchPercentage), "196.7");
    EXPECT_EQ(Display.Text(TInfoBox::Bench1), "830");
    EXPECT_EQ(Display.Text(TInfoBox::Bench2), "99999");
}

TEST_F(BenchmarkTest, ButtonStopsAtAValidationLineAfterAddingItsLine) {
    Report.Add("Max_RTL_IA32_1_a\tPassed");
    try {
        Runs.Benchmark();
        FAIL() << "the sort accepted Passed";
    } catch (const KestleError& error) {
        EXPECT_STREQ(error.what(), "'Passed' is not a valid floating point value");
    }
    EXPECT_EQ(Report.Lines(),
              (std::vector<std::string>{"Max_RTL_IA32_1_a\tPassed", "Max_RTL_IA32_1_a\t0\t830"}));
    // The spreads did not run.
    EXPECT_EQ(Display.RepaintCount, 0);
    EXPECT_EQ(Display.Text(TInfoBox::MaxSpreadBenchPercentage), "");
}

// Stands for the timed section: makes no call and stamps every slice two
// ticks a call later than the one before; each calibration slice takes 8192
// ticks more, for its 16384 additions: two core cycles a tick.
constexpr std::uint64_t CalibrationTicksEach = 8192;
extern "C" void EvenlyStampedSection(const std::int32_t*, std::int32_t, std::int32_t passes,
                                     const TMaxFunction*, TTimedResults* results,
                                     std::int32_t passesPerSlice, std::uint64_t* stamps,
                                     const TCalibrationSlices* calibration) {
    *results = {};
    if (!stamps)
        return;
    const std::uint64_t ticksPerSlice =
        2 * static_cast<std::uint64_t>(passesPerSlice * CallsPerBenchmarkPass);
    std::uint64_t stamp = 5000;
    stamps[0] = stamp;
    for (int k = 1; k < SliceStampCount(passes, passesPerSlice); ++k) {
        stamp += ticksPerSlice;
        if (calibration && k % calibration->SlicesBetween == 0) {
            calibration->Ticks[k / calibration->SlicesBetween - 1] = CalibrationTicksEach;
            stamp += CalibrationTicksEach;
        }
        stamps[k] = stamp;
    }
}

// A run of 599 940 000 calls and 250 calibration slices that the clock times
// at 600.964 ms: one nanosecond a call, two ticks a nanosecond, 1.024 ms of
// calibration.
struct BenchmarkRecordTest : ::testing::Test, TRunsOverFakes {
    BenchmarkRecordTest() : TRunsOverFakes(3 * Second, 600'964'000) {}
    TSingleRuns StampedRuns{Report, Insight,    Display,  Locale,
                            Clock,  Conditions, Counters, EvenlyStampedSection};
};

TEST_F(BenchmarkRecordTest, EveryRunAddsItsRecordWithTheSliceFiguresAndTheLoad) {
    Display.SetSelectedIndex(10);
    Conditions.LoadAverage = 1.75;
    StampedRuns.RunBenchmark();

    ASSERT_EQ(Insight.Runs().size(), 1u);
    const TRunRecord& record = Insight.Runs()[0];
    EXPECT_EQ(record.Sequence, 1);
    EXPECT_EQ(record.CandidateIndex, 10);
    EXPECT_EQ(record.CandidateName, "Max_ZRN_IA32_1_c");
    EXPECT_EQ(record.Address, LineMap()[10].Address);
    // The whole timed section, calibration slices and all.
    EXPECT_EQ(record.Milliseconds, 601);
    EXPECT_EQ(Report.Lines().back(), "Max_ZRN_IA32_1_c	C	601");
    EXPECT_EQ(record.LoadAverageAtStart, 1.75);
    EXPECT_EQ(record.StartNanoseconds, 3 * Second); // the first reading, at the section's start
    EXPECT_EQ(Conditions.LoadAverageReads, 1);
    ASSERT_TRUE(record.Slices);
    EXPECT_DOUBLE_EQ(record.Slices->BestSliceNsPerCall, 1);
    EXPECT_DOUBLE_EQ(record.Slices->MedianSliceNsPerCall, 1);
    EXPECT_DOUBLE_EQ(record.Slices->InterferenceShare, 0);
    EXPECT_DOUBLE_EQ(record.Slices->TicksPerCall, 2);
    EXPECT_DOUBLE_EQ(record.Slices->TicksPerNanosecond, 2);
    ASSERT_TRUE(record.Slices->Cycles);
    EXPECT_DOUBLE_EQ(record.Slices->Cycles->BestSliceCyclesPerCall, 4);
    EXPECT_DOUBLE_EQ(record.Slices->Cycles->ClockGHz, 4);
    // The clock was read twice, as the timed section's bounds only.
    EXPECT_EQ(Clock.MonotonicReadings, 2);
}

// Counters that note how often the clock had been read as they started and stopped.
class TClockWatchingCounters final : public IThreadCounters {
public:
    explicit TClockWatchingCounters(const TFakeClock& clock) : Clock(clock) {}
    std::optional<std::string> Start() override {
        ReadingsAtStart = Clock.MonotonicReadings;
        return std::nullopt;
    }
    std::optional<TCounterCounts> Stop() override {
        ReadingsAtStop = Clock.MonotonicReadings;
        // 599 940 000 calls: 4 cycles, 9 instructions and a thousandth of a miss each.
        return TCounterCounts{2'399'760'000, 5'399'460'000, 599'940};
    }
    const TFakeClock& Clock;
    int ReadingsAtStart = -1, ReadingsAtStop = -1;
};

TEST_F(BenchmarkRecordTest, TheCountersCountAroundTheTimedSectionAndGiveFiguresPerCall) {
    TClockWatchingCounters counters(Clock);
    TSingleRuns runs(Report, Insight, Display, Locale, Clock, Conditions, counters,
                     EvenlyStampedSection);
    runs.RunBenchmark();

    EXPECT_EQ(counters.ReadingsAtStart, 0);
    EXPECT_EQ(counters.ReadingsAtStop, 2);
    ASSERT_TRUE(Insight.Runs()[0].Counters);
    EXPECT_DOUBLE_EQ(Insight.Runs()[0].Counters->CyclesPerCall, 4);
    EXPECT_DOUBLE_EQ(Insight.Runs()[0].Counters->InstructionsPerCall, 9);
    EXPECT_DOUBLE_EQ(Insight.Runs()[0].Counters->BranchMissesPerCall, 0.001);
    EXPECT_FALSE(Insight.MachineConditions().CountersRefusal);
}

TEST_F(BenchmarkRecordTest, RefusedCountersGiveNoFiguresAndOneWarning) {
    Counters.Refusal =
        "the kernel offers no hardware performance counters here, as in most virtual machines";
    StampedRuns.RunBenchmark();
    StampedRuns.RunBenchmark();

    EXPECT_EQ(Counters.Starts, 2);
    for (const TRunRecord& run : Insight.Runs())
        EXPECT_FALSE(run.Counters);
    EXPECT_TRUE(Insight.Runs()[0].Slices->Cycles) << "the calibration gives cycles still";
    std::vector<std::string> warnings;
    for (const TWarning& warning : Insight.Snapshot().Warnings)
        if (warning.Kind == TWarningKind::wkNoPerformanceCounters)
            warnings.push_back(warning.Text);
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "No performance counters: the kernel offers no hardware performance "
                            "counters here, as in most virtual machines; cycles come from the "
                            "calibration slices alone"}));
}

TEST_F(BenchmarkRecordTest, ACounterThatIsNotInvariantTakesNoStampsAndGivesNoSliceFigures) {
    TMachineConditions conditions;
    conditions.CounterInvariant = false;
    Insight.SetMachineConditions(conditions);
    StampedRuns.RunBenchmark();

    ASSERT_EQ(Insight.Runs().size(), 1u);
    EXPECT_FALSE(Insight.Runs()[0].Slices);
    EXPECT_FALSE(Insight.Runs()[0].LoadAverageAtStart);
    EXPECT_EQ(Insight.Runs()[0].Milliseconds, 601);
}

} // namespace

// Each call of the timed section as the run made it, with what had happened
// before it.
struct TSectionCall {
    std::int32_t Count, Passes;
    const std::int32_t* Data;
    const TMaxFunction* Function;
    bool Stamped, Calibrated;
    int SleepsBefore, ReadingsBefore, CounterStartsBefore;
};
std::vector<TSectionCall> SectionCalls;
const TFakeClock* WatchedClock = nullptr;
const TFakeThreadCounters* WatchedCounters = nullptr;

extern "C" void CallNotingSection(const std::int32_t* data, std::int32_t count, std::int32_t passes,
                                  const TMaxFunction* function, TTimedResults* results,
                                  std::int32_t passesPerSlice, std::uint64_t* stamps,
                                  const TCalibrationSlices* calibration) {
    SectionCalls.push_back({count, passes, data, function, stamps != nullptr,
                            calibration != nullptr, static_cast<int>(WatchedClock->Sleeps.size()),
                            WatchedClock->MonotonicReadings, WatchedCounters->Starts});
    EvenlyStampedSection(data, count, passes, function, results, passesPerSlice, stamps,
                         calibration);
    if (!stamps)
        *results = {passes, passes, passes}; // which call's results the run shows
}

// A call site that last called another candidate costs each call some cycles
// for millions of calls: the new candidate first runs untimed through the
// same section and pointer, after the pause and before the counters and the
// clock start.
TEST_F(BenchmarkRecordTest, AWarmUpThroughTheSameSectionPrecedesTheTimedOne) {
    WatchedClock = &Clock;
    WatchedCounters = &Counters;
    SectionCalls.clear();
    TSingleRuns runs(Report, Insight, Display, Locale, Clock, Conditions, Counters,
                     CallNotingSection);
    std::uint32_t afterDataDrawn = RandomState;
    for (int k = 0; k < BenchmarkDataCount; ++k)
        DrawRandom(afterDataDrawn, BenchmarkDataRange);
    runs.RunBenchmark();

    EXPECT_EQ(RandomState, afterDataDrawn) << "the run's own data, no draw of its own";
    ASSERT_EQ(SectionCalls.size(), 2u);
    const TSectionCall& warmUp = SectionCalls[0];
    const TSectionCall& timed = SectionCalls[1];
    EXPECT_EQ(warmUp.Passes, 2000);
    EXPECT_FALSE(warmUp.Stamped);
    EXPECT_FALSE(warmUp.Calibrated);
    EXPECT_EQ(timed.Passes, 20000);
    EXPECT_TRUE(timed.Stamped && timed.Calibrated);
    for (const TSectionCall& call : SectionCalls) {
        EXPECT_EQ(call.Function, &ActiveMaxFunction);
        EXPECT_EQ(call.Count, 10000);
        EXPECT_EQ(call.SleepsBefore, 1);
    }
    EXPECT_EQ(warmUp.Data, timed.Data);
    EXPECT_EQ(warmUp.ReadingsBefore, 0);
    EXPECT_EQ(warmUp.CounterStartsBefore, 0);
    EXPECT_EQ(timed.ReadingsBefore, 1);
    EXPECT_EQ(timed.CounterStartsBefore, 1);
    // The timed run's milliseconds and results alone.
    EXPECT_EQ(Insight.Runs()[0].Milliseconds, 601);
    EXPECT_EQ(Display.TextsOf(TInfoBox::Y2), (std::vector<std::string>{"0", "0", "0"}));

    SectionCalls.clear();
    TSingleRuns unwarmed(Report, Insight, Display, Locale, Clock, Conditions, Counters,
                         CallNotingSection, 0);
    unwarmed.RunBenchmark();
    ASSERT_EQ(SectionCalls.size(), 1u);
    EXPECT_EQ(SectionCalls[0].Passes, 20000);
}
