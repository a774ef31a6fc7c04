#include "measure/ValidationRow.h"
#include "tests/support/RecordingMax.h"
#include "tests/support/WrongRoutines.h"

#include <gtest/gtest.h>

namespace {

TEST(ValidationRow, MakesTheFourComparisonsPerJInOrder) {
    RecordCallsTo(LibraryMax);
    Recorder.KeepFirst = 100;
    const TMaxFunction function = RecordingMax;
    // J starts at -2 and takes three values 5 apart.
    EXPECT_EQ(ValidateRow(3, -2, 5, 3, &function), 1);
    const std::vector<TMaxCall> expected = {
        {3, -2}, {-3, 2},  {-3, -2}, {3, 2},  // J = -2
        {3, 3},  {-3, -3}, {-3, 3},  {3, -3}, // J = 3: equal magnitudes
        {3, 8},  {-3, -8}, {-3, 8},  {3, -8}, // J = 8
    };
    EXPECT_EQ(Recorder.FirstCalls, expected);
    RecordCallsTo(LibraryMax);
    Recorder.KeepFirst = 100;
    EXPECT_EQ(ValidateRowKeepingRule(3, -2, 5, 3, &function), 0u);
    EXPECT_EQ(Recorder.FirstCalls, expected);
}

TEST(ValidationRow, StopsAtTheFirstDisagreement) {
    struct TCase {
        TMaxFunction Routine;
        std::int32_t I;
        std::int64_t Calls;
        TMaxCall Last;
    };
    // With I = 1, J = 0 and J = 1 pass in eight calls; at J = 2 the ninth, (1, 2), is right and
    // the tenth, (-1, -2), fails.
    const TCase cases[] = {
        {ReturnsTheSmaller, 0, 5, {0, 1}},
        {WrongWhenBothNegative, 1, 10, {-1, -2}},
        // J + I first exceeds the 32-bit range at J = 83648, in comparison 3.
        {DecidesByWrappedDifference, 2147400000, 83648 * 4 + 3, {-2147400000, 83648}},
    };
    for (const TCase& c : cases) {
        RecordCallsTo(c.Routine);
        const TMaxFunction function = RecordingMax;
        EXPECT_EQ(ValidateRow(c.I, 0, 1, 100000, &function), 0);
        EXPECT_EQ(Recorder.CallCount, c.Calls);
        EXPECT_EQ(Recorder.LastCall, c.Last);
        // The row that checks the rule makes the same calls.
        RecordCallsTo(c.Routine);
        EXPECT_EQ(ValidateRowKeepingRule(c.I, 0, 1, 100000, &function), RowDisagreed);
        EXPECT_EQ(Recorder.CallCount, c.Calls);
        EXPECT_EQ(Recorder.LastCall, c.Last);
    }
}

// Even a wrong routine agrees here, since it is never called.
TEST(ValidationRow, EmptyRowAgrees) {
    RecordCallsTo(ReturnsTheSmaller);
    const TMaxFunction function = RecordingMax;
    EXPECT_EQ(ValidateRow(5, 0, 1, 0, &function), 1);
    EXPECT_EQ(Recorder.CallCount, 0);
}

} // namespace
