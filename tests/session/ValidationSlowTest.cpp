#include "RunsOverFakes.h"
#include "candidates/CandidatePlacement.h"
#include "tests/support/RecordingMax.h"
#include "tests/support/ThisSystem.h"
#include "tests/support/WrongRoutines.h"

#include <gtest/gtest.h>

// Full validations: about 3.4 billion calls each.

namespace {

struct FullValidation : ::testing::Test, TRunsOverFakes {};

struct EveryCandidate : FullValidation, ::testing::WithParamInterface<int> {};

TEST_P(EveryCandidate, Passes) {
    const int index = GetParam();
    ActiveMaxFunction = LibraryMax;
    Display.SetSelectedIndex(index);
    Runs.Validate();
    const std::string name(CandidateAt(index).DisplayName);
    EXPECT_EQ(Report.Lines(), (std::vector<std::string>{name + "\tPassed"}));
    EXPECT_EQ(Display.Colours.at(TInfoBox::Valid), clResultGreen);
    // The bar as the top range left it.
    EXPECT_EQ(Display.ProgressMin, TopRangeMin);
    EXPECT_EQ(Display.ProgressPosition, TopRangeMax);
}

INSTANTIATE_TEST_SUITE_P(Candidates, EveryCandidate, ::testing::Range(0, CandidateCount),
                         [](const ::testing::TestParamInfo<int>& instance) {
                             return std::string(CandidateAt(instance.param).DisplayName);
                         });

struct TPlacedCase {
    TBlockPlacement Placement;
    int Index;
};

struct PlacedCandidate : FullValidation, ::testing::WithParamInterface<TPlacedCase> {};

TEST_P(PlacedCandidate, Passes) {
    TCandidatePlacement placement(SystemExecutableMemory());
    Display.SelectionHandler = [&](int index) { placement.SelectActiveFunction(index); };
    placement.PlaceAt(GetParam().Placement);
    Display.SetSelectedIndex(GetParam().Index);
    ASSERT_EQ(ActiveMaxFunction, placement.Function(CandidateAt(GetParam().Index)));
    Runs.Validate();
    const std::string name(CandidateAt(GetParam().Index).DisplayName);
    EXPECT_EQ(Report.Lines(), (std::vector<std::string>{name + "\tPassed"}));
}

// The placed bytes equal the linked ones at every offset (checked in the fast
// suite), and all their jumps are relative to the routine, so one offset
// validates all 24 in full. Beyond it only what an offset changes for the
// processor is validated: the copies whose bytes cross a 64-byte line there.
std::vector<TPlacedCase> PlacedCases() {
    std::vector<TPlacedCase> cases;
    for (int index = 0; index < CandidateCount; ++index)
        cases.push_back({TBlockPlacement::bpLineOffset32, index});
    for (const int index : {17})
        cases.push_back({TBlockPlacement::bpLineOffset0, index});
    for (const int index : {16, 19})
        cases.push_back({TBlockPlacement::bpLineOffset16, index});
    for (const int index : {10, 15, 22})
        cases.push_back({TBlockPlacement::bpLineOffset48, index});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(AtLineOffsets, PlacedCandidate, ::testing::ValuesIn(PlacedCases()),
                         [](const ::testing::TestParamInfo<TPlacedCase>& instance) {
                             std::string name = "L";
                             name += std::to_string(*LineOffsetOf(instance.param.Placement));
                             name += '_';
                             name += CandidateAt(instance.param.Index).DisplayName;
                             return name;
                         });

TEST_F(FullValidation, LibraryRoutinePassesUnderTheFirstNameRightAfterStartUp) {
    ActiveMaxFunction = LibraryMax;
    Runs.Validate();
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
    EXPECT_EQ(Recorder.LastCall, (TMaxCall{-200000, 2147300000}));
    EXPECT_EQ(Display.ProgressMax, WideRangeMax);
    EXPECT_EQ(Display.ProgressPosition, 200000);
    EXPECT_EQ(Report.Lines(), (std::vector<std::string>{"Max_RTL_IA32_1_a\tFailed"}));
    EXPECT_EQ(Display.Colours.at(TInfoBox::Valid), clResultRed);
    ActiveMaxFunction = LibraryMax;
}

} // namespace
