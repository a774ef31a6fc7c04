#include "measure/SliceFigures.h"

#include <gtest/gtest.h>

namespace {

// Ten calls a pass; the counter ticks twice a nanosecond in every run below.
TSlicedRun RunWith(std::vector<std::uint64_t> stamps, std::int32_t passes,
                   std::int32_t passesPerSlice) {
    const double ticks = static_cast<double>(stamps.back() - stamps.front());
    return {std::move(stamps), passes, passesPerSlice, 10, static_cast<std::int64_t>(ticks / 2)};
}

// The same with a calibration slice of one round, 128 additions, after
// every `slicesBetween` slices.
TSlicedRun CalibratedRunWith(std::vector<std::uint64_t> stamps, std::int32_t passes,
                             std::int32_t passesPerSlice, std::int32_t slicesBetween,
                             std::vector<std::uint64_t> calibration) {
    TSlicedRun run = RunWith(std::move(stamps), passes, passesPerSlice);
    run.SlicesPerCalibration = slicesBetween;
    run.CalibrationRounds = 1;
    run.CalibrationTicks = std::move(calibration);
    return run;
}

TEST(SliceFigures, RecordedSliceTables) {
    struct TCase {
        const char* What;
        TSlicedRun Run;
        double BestNs, MedianNs, Interference, TicksPerCall;
    };
    const TCase cases[] = {
        {"an even run", RunWith({1000, 1100, 1200, 1300, 1400}, 4, 1), 5, 5, 0, 10},
        // The second slice took twice as long: a fifth of the run was lost.
        {"a disturbed run", RunWith({1000, 1100, 1300, 1400, 1500}, 4, 1), 5, 5, 0.2, 12.5},
        {"one slice", RunWith({7, 307}, 3, 5), 5, 5, 0, 10},
        // Slices of 2, 2 and 1 passes: the last counts its own calls.
        {"a short last slice", RunWith({0, 200, 400, 500}, 5, 2), 5, 5, 0, 10},
        {"slices all different", RunWith({0, 100, 250, 450, 750}, 4, 1), 5, 8.75, 0.4667, 18.75},
    };
    for (const TCase& c : cases) {
        const std::optional<TSliceFigures> figures = SliceFiguresOf(c.Run);
        ASSERT_TRUE(figures) << c.What;
        EXPECT_DOUBLE_EQ(figures->BestSliceNsPerCall, c.BestNs) << c.What;
        EXPECT_DOUBLE_EQ(figures->MedianSliceNsPerCall, c.MedianNs) << c.What;
        EXPECT_NEAR(figures->InterferenceShare, c.Interference, 0.0001) << c.What;
        EXPECT_DOUBLE_EQ(figures->TicksPerCall, c.TicksPerCall) << c.What;
        EXPECT_DOUBLE_EQ(figures->TicksPerNanosecond, 2) << c.What;
        EXPECT_FALSE(figures->Cycles) << c.What;
    }
}

TEST(SliceFigures, CalibrationSlicesLeaveTheSlicesAndGiveCycles) {
    struct TCase {
        const char* What;
        TSlicedRun Run;
    };
    // Passes of 100 ticks; every second slice also holds a calibration slice.
    const TCase cases[] = {
        {"even calibrations", CalibratedRunWith({0, 100, 264, 364, 528}, 4, 1, 2, {64, 64})},
        // The fastest calibration counts; the slower one still comes out of its slice.
        {"one calibration disturbed",
         CalibratedRunWith({0, 100, 264, 364, 544}, 4, 1, 2, {64, 80})},
        // Slices of 2, 2 and 1 passes: the short last slice holds none.
        {"a short last slice", CalibratedRunWith({0, 200, 464, 564}, 5, 2, 2, {64})},
    };
    for (const TCase& c : cases) {
        const std::optional<TSliceFigures> figures = SliceFiguresOf(c.Run);
        ASSERT_TRUE(figures) << c.What;
        EXPECT_DOUBLE_EQ(figures->TicksPerNanosecond, 2) << c.What;
        EXPECT_DOUBLE_EQ(figures->BestSliceNsPerCall, 5) << c.What;
        EXPECT_DOUBLE_EQ(figures->MedianSliceNsPerCall, 5) << c.What;
        EXPECT_DOUBLE_EQ(figures->InterferenceShare, 0) << c.What;
        EXPECT_DOUBLE_EQ(figures->TicksPerCall, 10) << c.What;
        // 128 additions in 64 ticks: two cycles a tick, four a nanosecond.
        ASSERT_TRUE(figures->Cycles) << c.What;
        EXPECT_DOUBLE_EQ(figures->Cycles->BestSliceCyclesPerCall, 20) << c.What;
        EXPECT_DOUBLE_EQ(figures->Cycles->ClockGHz, 4) << c.What;
    }
}

// The third slice was interrupted: cycles per call, like the nanoseconds,
// are the fastest slice's, not the whole run's.
TEST(SliceFigures, CyclesPerCallAreTheFastestSlices) {
    const std::optional<TSliceFigures> figures =
        SliceFiguresOf(CalibratedRunWith({0, 100, 264, 464, 628}, 4, 1, 2, {64, 64}));
    ASSERT_TRUE(figures && figures->Cycles);
    EXPECT_DOUBLE_EQ(figures->BestSliceNsPerCall, 5);
    EXPECT_DOUBLE_EQ(figures->TicksPerCall, 12.5);
    EXPECT_DOUBLE_EQ(figures->Cycles->BestSliceCyclesPerCall, 20);
    EXPECT_DOUBLE_EQ(figures->Cycles->ClockGHz, 4);
}

TEST(SliceFigures, StampsThatCannotBeTrustedGiveNoFigures) {
    struct TCase {
        const char* What;
        TSlicedRun Run;
    };
    TSlicedRun noTime = RunWith({0, 100, 200}, 2, 1);
    noTime.Nanoseconds = 0;
    const TCase cases[] = {
        {"the counter ran back", RunWith({1000, 1100, 1050, 1200}, 3, 1)},
        {"the counter stood still", RunWith({1000, 1100, 1100, 1200}, 3, 1)},
        {"a stamp missing", RunWith({0, 100, 200}, 3, 1)},
        {"no passes", RunWith({0, 100}, 0, 1)},
        {"a run of no time", noTime},
        {"a calibration missing", CalibratedRunWith({0, 100, 264, 364, 528}, 4, 1, 2, {64})},
        {"a calibration of no time", CalibratedRunWith({0, 100, 264, 364, 528}, 4, 1, 2, {64, 0})},
        {"a calibration as long as its slice",
         CalibratedRunWith({0, 100, 264, 364, 528}, 4, 1, 2, {64, 164})},
    };
    for (const TCase& c : cases)
        EXPECT_FALSE(SliceFiguresOf(c.Run)) << c.What;
}

} // namespace
