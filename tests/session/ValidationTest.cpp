#include "RunsOverFakes.h"
#include "tests/support/RecordingMax.h"
#include "tests/support/WrongRoutines.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct ValidationTest : ::testing::Test, TRunsOverFakes {
    void SetUp() override { ActiveMaxFunction = LibraryMax; }
    void TearDown() override { ActiveMaxFunction = LibraryMax; }
};

TEST_F(ValidationTest, SmallerArgumentFailsAtTheSecondPairOfTheFirstRange) {
    Display.SetSelectedIndex(4);
    RecordCallsTo(ReturnsTheSmaller);
    struct TSeen {
        std::string Caption;
        TColour Valid;
    };
    std::vector<TSeen> seen;
    Display.OnRepaint = [&] {
        seen.push_back(
            {Display.Captions[TRunButton::Validate], Display.Colours.at(TInfoBox::Valid)});
    };
    Runs.Validate();

    // (0, 0) agreed four times; (0, 1) disagreed in comparison 1.
    EXPECT_EQ(Recorder.CallCount, 5);
    EXPECT_EQ(Recorder.LastCall, (TMaxCall{0, 1}));
    // Ranges 2 and 3 never set the bar.
    EXPECT_EQ(Display.ProgressMin, SmallRangeMin);
    EXPECT_EQ(Display.ProgressMax, SmallRangeMax);
    EXPECT_EQ(Display.ProgressPosition, 0);
    EXPECT_EQ(Report.Lines(), (std::vector<std::string>{"Max_TQW_IA32_1_a\tFailed"}));
    EXPECT_EQ(Display.Colours.at(TInfoBox::Valid), clResultRed);
    EXPECT_EQ(Display.Text(TInfoBox::Valid), "");

    // Blue and "Running" while it runs; the final repaint shows the verdict.
    ASSERT_EQ(seen.size(), 3u);
    for (const TSeen& s : seen)
        EXPECT_EQ(s.Caption, "Running");
    EXPECT_EQ(seen[0].Valid, clResultBlue);
    EXPECT_EQ(seen[1].Valid, clResultBlue);
    EXPECT_EQ(seen[2].Valid, clResultRed);
    EXPECT_EQ(Display.Captions[TRunButton::Validate], "Validate");
}

TEST_F(ValidationTest, BothNegativeWrongFailsAtComparisonTwoOfOneAndTwo) {
    RecordCallsTo(WrongWhenBothNegative);
    EXPECT_FALSE(Runs.ValidateSmallRange());
    // All of I = 0, then (1, 0) and (1, 1) in full, then comparison 2 of (1, 2).
    EXPECT_EQ(Recorder.CallCount, 4 * 20001 + 4 + 4 + 2);
    EXPECT_EQ(Recorder.LastCall, (TMaxCall{-1, -2}));
    EXPECT_EQ(Display.ProgressPosition, 1);
    EXPECT_EQ(Display.RepaintCount, 2);
}

std::int32_t __attribute__((regparm(2))) WrongAtTheTop(std::int32_t a, std::int32_t b) {
    return a == INT32_MAX ? b : std::max(a, b);
}

TEST_F(ValidationTest, TopRangeEndsAtTheLargestValueWithoutPassingIt) {
    struct TCase {
        TMaxFunction Routine;
        bool Passes;
        std::int64_t Calls;
    };
    for (const TCase& c : {TCase{LibraryMax, true, 400002}, TCase{WrongAtTheTop, false, 400001}}) {
        RecordCallsTo(c.Routine);
        Display.RepaintCount = 0;
        EXPECT_EQ(Runs.ValidateTopRange(), c.Passes);
        EXPECT_EQ(Recorder.CallCount, c.Calls);
        EXPECT_EQ(Display.ProgressMin, TopRangeMin);
        EXPECT_EQ(Display.ProgressMax, TopRangeMax);
        EXPECT_EQ(Display.ProgressPosition, TopRangeMax);
        EXPECT_EQ(Display.RepaintCount, 200001);
    }
    EXPECT_EQ(Recorder.LastCall, (TMaxCall{INT32_MAX, 0}));
}

} // namespace
