#include "RunsOverFakes.h"

#include <gtest/gtest.h>

namespace {

// A benchmark over the program's own timed section, whole: 600 million calls.
struct RealSectionTest : ::testing::Test, TRunsOverFakes {
    RealSectionTest() : TRunsOverFakes(3'000'000'000, 600'964'000) {}
    TSingleRuns RealRuns{Report, Insight,    Display,  Locale,
                         Clock,  Conditions, Counters, RunTimedSection};
};

TEST_F(RealSectionTest, ItsStampsMakeFigures) {
    // Against the fake clock the tick rate means nothing; what counts is that
    // the real counter's stamps, in order and complete, make figures.
    SelectActiveFunction(8);
    RealRuns.RunBenchmark();
    ASSERT_EQ(Insight.Runs().size(), 1u);
    ASSERT_TRUE(Insight.Runs()[0].Slices);
    EXPECT_LE(Insight.Runs()[0].Slices->BestSliceNsPerCall,
              Insight.Runs()[0].Slices->MedianSliceNsPerCall);
    // Cycles per call come from ticks alone, so they hold against any clock:
    // the branch-free copy takes a few cycles a call, never less than one.
    ASSERT_TRUE(Insight.Runs()[0].Slices->Cycles);
    EXPECT_GT(Insight.Runs()[0].Slices->Cycles->BestSliceCyclesPerCall, 1);
    EXPECT_LT(Insight.Runs()[0].Slices->Cycles->BestSliceCyclesPerCall, 40);
}

} // namespace
