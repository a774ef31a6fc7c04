/*
 * Checks the timed loop by handing it routines that record or count their calls. For neighbours a
 * and b in the data, a step calls f(a, b), f(b, a) and f(a, a), and the results keep the last
 * step's three values. The section takes the address of a function pointer and can write time
 * stamps between slices of passes. The recorder is global, so tests set it up before the runs it
 * observes.
 */
#include "runs/TimedSection.h"
#include "RecordingMax.h"

#include <gtest/gtest.h>

namespace {

// A difference changes sign when its arguments are swapped, which a maximum would hide: the last
// pair, 9 and 4, gives 5, -5 and 0.
std::int32_t __attribute__((regparm(2))) Difference(std::int32_t a, std::int32_t b) {
    return a - b;
}

TEST(TimedSection, MakesThreeCallsPerAdjacentPairInOrderOnEveryPass) {
    const std::int32_t data[] = {1, 9, 4};
    RecordCallsTo(Difference);
    Recorder.KeepFirst = 100;
    const TMaxFunction function = RecordingMax;
    TTimedResults results{};
    RunTimedSection(data, 3, 2, &function, &results, 1, nullptr);

    const std::vector<TMaxCall> onePass = {{1, 9}, {9, 1}, {1, 1}, {9, 4}, {4, 9}, {9, 9}};
    std::vector<TMaxCall> twoPasses = onePass;
    twoPasses.insert(twoPasses.end(), onePass.begin(), onePass.end());
    EXPECT_EQ(Recorder.FirstCalls, twoPasses);
    // r1, r2 and r3 of the last step.
    EXPECT_EQ(results.R1, 5);
    EXPECT_EQ(results.R2, -5);
    EXPECT_EQ(results.R3, 0);
}

std::int64_t SecondCalls = 0;
std::int32_t __attribute__((regparm(2))) CountingSecond(std::int32_t a, std::int32_t) {
    ++SecondCalls;
    return a;
}

TEST(TimedSection, ReadsThePointerAnewAtEveryCall) {
    const std::int32_t data[] = {3, 1, 2, 5};
    const TMaxFunction saved = ActiveMaxFunction;
    // After two calls the recorder points the global pointer elsewhere.
    RecordCallsTo(LibraryMax);
    Recorder.KeepFirst = 2;
    Recorder.HandOverTo = CountingSecond;
    SecondCalls = 0;
    TTimedResults results{};
    RunTimedSection(data, 4, 5, &ActiveMaxFunction, &results, 1, nullptr);
    ActiveMaxFunction = saved;

    EXPECT_EQ(Recorder.CallCount, 2);
    // Five passes over three pairs with three calls each make 45 calls; the recorder took two of
    // them, which leaves 43. Had the section loaded the pointer only once, this count would stay
    // 0.
    EXPECT_EQ(SecondCalls, 5 * 3 * 3 - 2);
    EXPECT_EQ(results.R1, 2);
    EXPECT_EQ(results.R2, 5);
    EXPECT_EQ(results.R3, 2);
}

TEST(TimedSection, LeavesTheResultsZeroWhenNoStepRuns) {
    const std::int32_t data[] = {7, 8};
    RecordCallsTo(LibraryMax);
    const TMaxFunction function = RecordingMax;
    struct TCase {
        std::int32_t Count, Passes;
    };
    for (const TCase& c : {TCase{0, 3}, TCase{1, 3}, TCase{2, 0}}) {
        // Starting at -1 shows that the section itself writes the zeros. Counts 0 and 1 hold no
        // pair, and 0 passes never reach the one pair.
        TTimedResults results{-1, -1, -1};
        RunTimedSection(data, c.Count, c.Passes, &function, &results, 1, nullptr);
        EXPECT_EQ(results.R1, 0);
        EXPECT_EQ(results.R2, 0);
        EXPECT_EQ(results.R3, 0);
    }
    EXPECT_EQ(Recorder.CallCount, 0);
}

TEST(TimedSection, StampsSlicesBetweenPassesWithoutChangingTheCalls) {
    const std::int32_t data[] = {1, 9, 4};
    const TMaxFunction function = RecordingMax;
    struct TCase {
        std::int32_t Passes, PassesPerSlice;
        std::size_t Stamps;
    };
    // Whole slices, a short last slice, one slice longer than the run.
    for (const TCase& c : {TCase{6, 2, 4}, TCase{7, 3, 4}, TCase{2, 5, 2}}) {
        RecordCallsTo(Difference);
        Recorder.KeepFirst = 1000;
        // A run needs a stamp at its start and one after each slice: 7 passes by 3 make slices of
        // 3, 3 and 1, so 4 stamps.
        ASSERT_EQ(static_cast<std::size_t>(SliceStampCount(c.Passes, c.PassesPerSlice)), c.Stamps);
        // One stamp more than the table needs stays as it was.
        std::vector<std::uint64_t> stamps(c.Stamps + 1, 0);
        TTimedResults results{};
        RunTimedSection(data, 3, c.Passes, &function, &results, c.PassesPerSlice, stamps.data());

        EXPECT_EQ(Recorder.CallCount, 6 * c.Passes) << c.Passes;
        // Two pairs make six calls a pass, so entry 6 opens the second pass.
        EXPECT_EQ(Recorder.FirstCalls[6], (TMaxCall{1, 9})) << c.Passes;
        EXPECT_EQ(results.R1, 5);
        EXPECT_EQ(results.R2, -5);
        EXPECT_EQ(results.R3, 0);
        for (std::size_t k = 1; k < c.Stamps; ++k)
            EXPECT_GT(stamps[k], stamps[k - 1]) << c.Passes << " stamp " << k;
        EXPECT_EQ(stamps[c.Stamps], 0u) << c.Passes;
    }
}

TEST(TimedSection, TakesNoStampWhenNoStepRuns) {
    const std::int32_t data[] = {7, 8};
    const TMaxFunction function = LibraryMax;
    std::vector<std::uint64_t> stamps(3, 0);
    TTimedResults results{};
    RunTimedSection(data, 1, 2, &function, &results, 1, stamps.data());
    EXPECT_EQ(stamps, (std::vector<std::uint64_t>{0, 0, 0}));
}

} // namespace
