/*
 * Runs whole validations over fakes and checks the report line, the colour and the bar they leave.
 * The candidates in the table and the library's own routine have to pass, and a routine that
 * decides by a wrapped difference has to fail at a known call. The routine under test is the
 * global ActiveMaxFunction, while the name in the report follows the list's selection.
 */
#include "RecordingMax.h"
#include "RunsOverFakes.h"
#include "WrongRoutines.h"

#include <gtest/gtest.h>

// Full validations: about 3.4 billion calls each.

namespace {

struct FullValidation : ::testing::Test, TRunsOverFakes {};

struct EveryCandidate : FullValidation, ::testing::WithParamInterface<int> {};

TEST_P(EveryCandidate, Passes) {
    const int index = GetParam();
    ActiveMaxFunction = LibraryMax;
    Display.SetSelectedIndex(index);
    Runs.ValidateButtonClick();
    const std::string name(CandidateTable[static_cast<std::size_t>(index)].DisplayName);
    EXPECT_EQ(Report.Lines(), (std::vector<std::string>{name + "\tPassed"}));
    EXPECT_EQ(Display.Colours.at(TInfoBox::Valid), clResultGreen);
    // The bar as the top range left it.
    EXPECT_EQ(Display.ProgressMin, TopRangeMin);
    EXPECT_EQ(Display.ProgressPosition, TopRangeMax);
}

INSTANTIATE_TEST_SUITE_P(Candidates, EveryCandidate, ::testing::Range(0, CandidateCount),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, and they must differ.
                             return std::string(
                                 CandidateTable[static_cast<std::size_t>(info.param)].DisplayName);
                         });

TEST_F(FullValidation, LibraryRoutinePassesUnderTheFirstNameRightAfterStartUp) {
    ActiveMaxFunction = LibraryMax;
    Runs.ValidateButtonClick();
    EXPECT_EQ(ActiveMaxFunction, LibraryMax);
    EXPECT_EQ(Report.Lines(), (std::vector<std::string>{"Max_RTL_IA32_1_a\tPassed"}));
    EXPECT_EQ(Display.Colours.at(TInfoBox::Valid), clResultGreen);
}

TEST_F(FullValidation, WrappedDifferenceFailsWhereTheDifferenceFirstOverflows) {
    RecordCallsTo(DecidesByWrappedDifference);
    Runs.ValidateActiveFunction();
    // Range 1 in full, I = 0 and 100000 of range 2 in full, then I = 200000
    // up to comparison 3 of its last J.
    EXPECT_EQ(Recorder.CallCount, 1600160004 + 2 * 21474 * 4 + 21473 * 4 + 3);
    // -200000 less 2147300000 is -2147500000, below the 32-bit minimum of -2147483648, so it wraps
    // to a positive number. The J before it, or I = 100000, gives at the lowest -2147400000, which
    // still fits.
    EXPECT_EQ(Recorder.LastCall, (TMaxCall{-200000, 2147300000}));
    EXPECT_EQ(Display.ProgressMax, WideRangeMax);
    EXPECT_EQ(Display.ProgressPosition, 200000);
    EXPECT_EQ(Report.Lines(), (std::vector<std::string>{"Max_RTL_IA32_1_a\tFailed"}));
    EXPECT_EQ(Display.Colours.at(TInfoBox::Valid), clResultRed);
    ActiveMaxFunction = LibraryMax;
}

} // namespace
