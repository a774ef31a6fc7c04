/*
 * Tests the duel, which times two candidates against each other, from the timing loop up to the
 * command that prints its line. A section runs one block of slices and fills in time stamps, one
 * more than there are slices; RunDuel turns them into block ratios, an interval and a verdict.
 * Most tests put in a section that invents the stamps and a TFakeClock, so that costs and elapsed
 * time are exact. The candidates and fake sections are plain functions and record what they see in
 * globals of this namespace, which a test has to reset before it relies on them.
 */
#include "session/Duel.h"

#include "judge/Statistics.h"
#include "platform/KestleError.h"
#include "record/GuardedWholeFiles.h"
#include "record/ResultLog.h"
#include "session/CommandLineSwitches.h"
#include "session/SingleRuns.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeToolRuns.h"
#include "tests/support/FixedLogHeader.h"
#include "tests/support/MemoryBoundedFiles.h"
#include "tests/support/MemoryLogReading.h"
#include "tests/support/MemoryWholeFiles.h"
#include "tests/support/RefusingExecutableMemory.h"
#include "tests/support/ThisSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <limits>
#include <map>
#include <set>
#include <sstream>

namespace {

// Globals, because a candidate is a bare function pointer and has nowhere else to count. They keep
// their values from test to test, so a test that reads them sets them to zero first.
int FirstCalls = 0, SecondCalls = 0;
// Where each candidate's calls came from.
std::set<std::uintptr_t> FirstCallSites, SecondCallSites;

// regparm(2) passes a and b in EAX and EDX, the convention that TMaxFunction needs; without it the
// function would look for its arguments on the stack. The return address is that of the
// instruction after the call, so it identifies the call site within the loop, and the set keeps
// each site once however often it is used.
extern "C" std::int32_t __attribute__((regparm(2))) CountedFirst(std::int32_t a, std::int32_t b) {
    ++FirstCalls;
    FirstCallSites.insert(reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)));
    return a > b ? a : b;
}
// Computes the same maximum as CountedFirst, so the results cannot tell the two apart; the counter
// and the call sites show which of them was called.
extern "C" std::int32_t __attribute__((regparm(2))) CountedSecond(std::int32_t a, std::int32_t b) {
    ++SecondCalls;
    SecondCallSites.insert(reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)));
    return a > b ? a : b;
}

std::uintptr_t AddressOf(const unsigned char* code) {
    return reinterpret_cast<std::uintptr_t>(code);
}

// A call site that alternates between two targets slows every call on some
// processors: each side has a loop of its own, and the two must not differ
// in anything but their place.
TEST(DuelSectionTest, EachSideHasItsOwnLoopAlikeInBytesAndInItsLines) {
    const auto size = static_cast<std::size_t>(DuelFirstSideEnd - DuelFirstSide);
    ASSERT_GT(size, 64u) << "a loop whose body starts a line";
    ASSERT_EQ(static_cast<std::size_t>(DuelSecondSideEnd - DuelSecondSide), size);
    EXPECT_NE(DuelFirstSide, DuelSecondSide);
    // The place modulo 64, the size of a cache line, decides how the code is cut into lines.
    // Copies with different remainders could run at different speeds although their bytes are the
    // same.
    EXPECT_EQ(AddressOf(DuelFirstSide) % 64, AddressOf(DuelSecondSide) % 64);
    // A jump or call relative to its own address that left the copy for a common target would be
    // encoded differently in each, and this comparison would then fail.
    EXPECT_EQ(std::vector<unsigned char>(DuelFirstSide, DuelFirstSideEnd),
              std::vector<unsigned char>(DuelSecondSide, DuelSecondSideEnd));
}

TEST(DuelSectionTest, EachCandidateIsCalledFromItsOwnSidesLoopOnly) {
    const std::int32_t data[] = {5, -7, 9, 2};
    const TMaxFunction first = CountedFirst, second = CountedSecond;
    const std::int32_t sides[] = {0, 1, 1, 0, 1};
    std::uint64_t stamps[6] = {};
    TTimedResults results{};
    FirstCallSites.clear();
    SecondCallSites.clear();
    RunDuelSection(data, 4, &first, &second, sides, 5, 1, stamps, &results);
    // A return address lies behind its call, so it is greater than the start of the loop and may
    // equal the end if the call is the last instruction. Hence the open lower and the closed upper
    // bound.
    const auto within = [](const std::set<std::uintptr_t>& sites, const unsigned char* begin,
                           const unsigned char* end) {
        return std::all_of(sites.begin(), sites.end(), [&](std::uintptr_t site) {
            return AddressOf(begin) < site && site <= AddressOf(end);
        });
    };
    // The three calls of a step, each from a call site of its own.
    EXPECT_EQ(FirstCallSites.size(), 3u);
    // The second side makes 27 calls here, three slices of three steps of three calls, yet from
    // three places only: the set counts sites, not calls.
    EXPECT_EQ(SecondCallSites.size(), 3u);
    EXPECT_TRUE(within(FirstCallSites, DuelFirstSide, DuelFirstSideEnd));
    EXPECT_TRUE(within(SecondCallSites, DuelSecondSide, DuelSecondSideEnd));
    // Call for call at the same place in their copies.
    std::set<std::uintptr_t> shifted;
    // Moves each site by the distance between the copies: one 40 bytes into the second copy
    // becomes the address 40 bytes into the first.
    for (std::uintptr_t site : SecondCallSites)
        shifted.insert(site - AddressOf(DuelSecondSide) + AddressOf(DuelFirstSide));
    EXPECT_EQ(shifted, FirstCallSites);
}

TEST(DuelSectionTest, EachSliceCallsThroughTheSideItsEntryNames) {
    const std::int32_t data[] = {5, -7, 9, 2};
    const TMaxFunction first = CountedFirst, second = CountedSecond;
    const std::int32_t sides[] = {0, 1, 1};
    // The 77 marks the place after the last stamp: three slices write four stamps, indexes 0 to 3,
    // and a fifth write would change it.
    std::uint64_t stamps[5] = {0, 0, 0, 0, 77};
    TTimedResults results{};
    FirstCalls = SecondCalls = 0;
    RunDuelSection(data, 4, &first, &second, sides, 3, 2, stamps, &results);
    // Three steps of three calls a pass, two passes a slice.
    EXPECT_EQ(FirstCalls, 18);
    // The sides 0, 1, 1 give the second candidate two of the three slices, so 2 * 18 = 36 calls.
    EXPECT_EQ(SecondCalls, 36);
    EXPECT_EQ(results.R1, 9);
    EXPECT_EQ(results.R2, 9);
    EXPECT_EQ(results.R3, 9);
    for (int k = 0; k < 3; ++k)
        EXPECT_LE(stamps[k], stamps[k + 1]);
    EXPECT_EQ(stamps[4], 77u) << "one stamp more than slices, not two";
}

TEST(DuelSectionTest, NothingToRunTakesNoStamp) {
    const std::int32_t data[] = {5, -7};
    const TMaxFunction first = CountedFirst;
    const std::int32_t sides[] = {0};
    struct TCase {
        std::int32_t Count, Slices, PassesPerSlice;
    };
    // One value has no pair to compare, and zero slices or zero passes leave nothing to time. The
    // results start at 1 and must come back as 0, while the first stamp must keep its 11.
    for (const TCase c : {TCase{1, 1, 1}, TCase{2, 0, 1}, TCase{2, 1, 0}}) {
        std::uint64_t stamps[2] = {11, 11};
        TTimedResults results{1, 1, 1};
        FirstCalls = 0;
        RunDuelSection(data, c.Count, &first, &first, sides, c.Slices, c.PassesPerSlice, stamps,
                       &results);
        EXPECT_EQ(FirstCalls, 0);
        EXPECT_EQ(stamps[0], 11u);
        EXPECT_EQ(results.R1 | results.R2 | results.R3, 0);
    }
}

// A section that takes no time: each slice costs its function's ticks, and the
// first value of each block's data is noted.
std::map<TMaxFunction, std::vector<double>> SliceCosts; // cycled through, block by block
std::vector<std::int32_t> BlockFirstValues;
std::vector<TMaxFunction> SliceOrder;
// Numbers the blocks across duels: a second duel in one test goes on in the middle of the cost
// cycle unless the test sets this back to 0.
int FakeBlocks = 0;

// Writes the stamps that a real section would have taken. The block's number picks one cost from
// each function's list, so {1100, 1000} costs 1100 in blocks 0, 2, 4 and 1000 in blocks 1, 3, 5,
// the same for each slice of a block. A function without an entry in SliceCosts makes at throw,
// and an empty list would divide by zero. Neither candidate is called, and the results stay as the
// caller left them.
void FakeDuelSection(const std::int32_t* data, std::int32_t, const TMaxFunction* first,
                     const TMaxFunction* second, const std::int32_t* sides, std::int32_t slices,
                     std::int32_t, std::uint64_t* stamps, TTimedResults*) {
    BlockFirstValues.push_back(data[0]);
    stamps[0] = 1000;
    SliceOrder.clear();
    for (std::int32_t k = 0; k < slices; ++k) {
        const TMaxFunction function = sides[k] != 0 ? *second : *first;
        const std::vector<double>& costs = SliceCosts.at(function);
        SliceOrder.push_back(function);
        const double cost = costs[static_cast<std::size_t>(FakeBlocks) % costs.size()];
        stamps[k + 1] = stamps[k] + static_cast<std::uint64_t>(cost);
    }
    ++FakeBlocks;
}

class DuelTest : public ::testing::Test {
protected:
    void SetUp() override {
        BlockFirstValues.clear();
        FakeBlocks = 0;
    }
    // Runs one whole duel on invented costs. The fake clock advances by its step and not with real
    // time: at the default of 200 ms a block takes 0.2 s and five blocks fill a second, and the
    // numbers of blocks and stretches expected in the tests follow from that. The empty braces
    // stand for the default settings.
    TDuelResult Duel(std::vector<double> firstCosts, std::vector<double> secondCosts,
                     std::int64_t clockStep = 200'000'000) {
        SliceCosts = {{CountedFirst, firstCosts}, {CountedSecond, secondCosts}};
        TFakeClock clock(5, clockStep);
        return RunDuel({"A", CountedFirst}, {"B", CountedSecond}, clock, {}, FakeDuelSection);
    }
};

TEST_F(DuelTest, SteadyCostsGiveTheirRatioAndTheVerdictAfterTheLeastBlocks) {
    struct TCase {
        double First, Second;
        TDuelVerdict Verdict;
    };
    for (const TCase c :
         {TCase{1000, 1000, TDuelVerdict::dvTie}, TCase{1100, 1000, TDuelVerdict::dvSecondFaster},
          TCase{800, 1000, TDuelVerdict::dvFirstFaster}}) {
        // The ratio is the first's time over the second's, so above 1 the second is faster: 1100
        // against 1000 gives 1.1.
        const TDuelResult result = Duel({c.First}, {c.Second});
        EXPECT_NEAR(result.Ratio, c.First / c.Second, 1e-12);
        // Blocks that all agree still leave the least half width either side.
        EXPECT_NEAR(result.Upper / result.Ratio, 1.004, 1e-12);
        // The interval is symmetric as a factor, not as a difference: for a ratio of 1.1 it runs
        // from 1.1 / 1.004, about 1.0956, to 1.1 * 1.004 = 1.1044.
        EXPECT_NEAR(result.Ratio / result.Lower, 1.004, 1e-12);
        EXPECT_EQ(result.Verdict, c.Verdict);
        EXPECT_TRUE(result.ReachedTarget);
        EXPECT_EQ(result.BlockRatios.size(), 30u);
    }
}

// Slices of 1000 ticks for the first, 1100 for the second, except where the
// counter steps back by 500: in the third slice of every round (a second's),
// or in every slice of the second where `EverySecondsSlice`.
bool EverySecondsSlice = false;
void StepBackSection(const std::int32_t*, std::int32_t, const TMaxFunction*, const TMaxFunction*,
                     const std::int32_t* sides, std::int32_t slices, std::int32_t,
                     std::uint64_t* stamps, TTimedResults*) {
    stamps[0] = 1'000'000;
    for (std::int32_t k = 0; k < slices; ++k) {
        // The first two slices are the warm-up, so k - 2 counts within the rounds. At k = 4, (4 -
        // 2) % 4 is 2, the third slice of the first round, and sides[4] names the second
        // candidate. The stamps are unsigned, so the plain difference over such a slice would come
        // out as 2^64 - 500.
        const bool stepsBack = k >= 2 && (EverySecondsSlice ? sides[k] != 0 : (k - 2) % 4 == 2);
        stamps[k + 1] = stepsBack ? stamps[k] - 500 : stamps[k] + (sides[k] != 0 ? 1100 : 1000);
    }
}

// A step back is no slice of nearly 2^64 ticks, nor is the slice after it
// the best: the step is dropped; and a duel where no slice of one side
// stood measured nothing, which no ratio says.
TEST_F(DuelTest, ARoundWhoseCounterSteppedBackIsDropped) {
    TFakeClock clock(5, 200'000'000);
    EverySecondsSlice = false;
    const TDuelResult result =
        RunDuel({"A", CountedFirst}, {"B", CountedSecond}, clock, {}, StepBackSection);
    EXPECT_NEAR(result.Ratio, 1000.0 / 1100.0, 1e-12);
    // Now the second's warm-up slice is its only one without a step back, and that one does not
    // count. The duel goes on to its time limit, 30 s on the fake clock, and then throws rather
    // than return a ratio made of one side.
    EverySecondsSlice = true;
    try {
        RunDuel({"A", CountedFirst}, {"B", CountedSecond}, clock, {}, StepBackSection);
        ADD_FAILURE() << "a duel that measured nothing gave a ratio";
    } catch (const KestleError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "The duel of A against B measured nothing in 30.0 s: no block gave slices of "
                  "both to compare.");
    }
}

// The first's slices take 1000 ticks but one in eight of them 800; the
// second's all take 900. By typical slices the first is slower.
void MostlySlowSection(const std::int32_t*, std::int32_t, const TMaxFunction*, const TMaxFunction*,
                       const std::int32_t* sides, std::int32_t slices, std::int32_t,
                       std::uint64_t* stamps, TTimedResults*) {
    stamps[0] = 5000;
    // k % 8 == 2 holds for k = 2, 10, 18 and so on, the first slice of every second round, which
    // is one of the first candidate's.
    for (std::int32_t k = 0; k < slices; ++k)
        stamps[k + 1] = stamps[k] + (sides[k] != 0 ? 900 : k % 8 == 2 ? 800 : 1000);
}

TEST_F(DuelTest, TheRatioIsOfEachSidesBestSlices) {
    TFakeClock clock(5, 200'000'000);
    const TDuelResult result =
        RunDuel({"A", CountedFirst}, {"B", CountedSecond}, clock, {}, MostlySlowSection);
    // Typical slices would give 1000 / 900, about 1.11, and the opposite verdict; the best ones
    // give 800 / 900, about 0.89.
    EXPECT_NEAR(result.Ratio, 800.0 / 900.0, 1e-12);
    EXPECT_EQ(result.Verdict, TDuelVerdict::dvFirstFaster);
}

TEST_F(DuelTest, AgreeingBlocksLastTheLeastStretches) {
    // Ten blocks a second: the least blocks end after 3 s, the least
    // stretches of a second after 6 s.
    const TDuelResult result = Duel({1000}, {1100}, 100'000'000);
    EXPECT_TRUE(result.ReachedTarget);
    EXPECT_EQ(result.Stretches, 6);
    EXPECT_EQ(result.BlockRatios.size(), 60u);
    EXPECT_EQ(result.Nanoseconds, 6'000'000'000);
}

TEST_F(DuelTest, SlicesRunInAbbaOrderAfterOneWarmUpSliceEach) {
    Duel({1000}, {1000});
    // Two warm-up slices and 32 rounds of four make 130. SliceOrder holds the last block only. The
    // size is asserted because the loop below takes four entries at a time and would read past the
    // end of a list of another length.
    ASSERT_EQ(SliceOrder.size(), 2u + 4u * 32u);
    const TMaxFunction a = CountedFirst, b = CountedSecond;
    EXPECT_EQ(SliceOrder[0], a);
    EXPECT_EQ(SliceOrder[1], b);
    // In the order A, B, B, A each side has the same mean position, so a cost that rises steadily
    // falls on both alike: with 0, 1, 2 and 3 ticks extra, A gets 0 + 3 and B gets 1 + 2.
    for (std::size_t k = 2; k < SliceOrder.size(); k += 4)
        EXPECT_EQ(
            (std::vector<TMaxFunction>(SliceOrder.begin() + static_cast<std::ptrdiff_t>(k),
                                       SliceOrder.begin() + static_cast<std::ptrdiff_t>(k + 4))),
            (std::vector<TMaxFunction>{a, b, b, a}));
}

TEST_F(DuelTest, EveryBlockDrawsFreshDataAndTheProgramsGeneratorIsLeftAlone) {
    // The duel must draw its data without moving RandomState, so that it does not change the
    // numbers which the program's generator gives next.
    const std::uint32_t before = RandomState;
    Duel({1000}, {1000});
    EXPECT_EQ(RandomState, before);
    // A set drops repeats, so equal sizes mean that no two blocks began with the same value.
    EXPECT_EQ(std::set<std::int32_t>(BlockFirstValues.begin(), BlockFirstValues.end()).size(),
              BlockFirstValues.size());
}

TEST_F(DuelTest, BlocksThatDisagreeWidenTheIntervalUntilTheTimeLimit) {
    // Each block's ratio alternates 1.1 and 1/1.1: within a block all rounds agree.
    const TDuelResult result = Duel({1100, 1000}, {1000, 1100}, 1'000'000'000);
    EXPECT_FALSE(result.ReachedTarget);
    EXPECT_EQ(result.BlockRatios.size(), 30u);
    // Thirty blocks of 1.1 and 1/1.1 leave about 3.6% either side.
    EXPECT_LT(result.Lower, 1 / 1.03);
    EXPECT_GT(result.Upper, 1.03);
    // The ratios 1.1 and 1/1.1 cancel out to about 1, but both ends of the interval lie outside
    // the 3% tie margin, one on either side of 1, so neither a tie nor a winner can be named.
    EXPECT_EQ(result.Verdict, TDuelVerdict::dvTooCloseToTell);
    EXPECT_NE(DuelLine(result).find("did not narrow to 0.5% either side in time"),
              std::string::npos);
}

TEST_F(DuelTest, StretchesOfBlocksHoldADriftThatOutlastsABlock) {
    // The first's cost drifts by 3% and back every 5 blocks, a second of the
    // fake clock: blocks taken one by one narrow the interval as if each were
    // independent of the next, stretches of a second see the drift.
    std::vector<double> drifting(5, 1000.0);
    drifting.insert(drifting.end(), 5, 1030.0);
    TDuelSettings settings;
    // With a stretch of no length each block is a stretch by itself, as the equal counts below
    // confirm, and the least number of two is soon reached.
    settings.StretchNanoseconds = 0;
    settings.MinimumStretches = 2;
    SliceCosts = {{CountedFirst, drifting}, {CountedSecond, {1000}}};
    TFakeClock blockClock(5, 200'000'000);
    const TDuelResult byBlock =
        RunDuel({"A", CountedFirst}, {"B", CountedSecond}, blockClock, settings, FakeDuelSection);
    EXPECT_TRUE(byBlock.ReachedTarget);
    EXPECT_EQ(byBlock.Stretches, static_cast<int>(byBlock.BlockRatios.size()));

    settings.StretchNanoseconds = 1'000'000'000;
    // Starts the cost cycle anew. Five blocks of 0.2 s make one stretch, so each stretch lies
    // wholly at 1000 or wholly at 1030 ticks; begun in the middle of the cycle, a stretch would
    // mix both, and its best slices would hide the drift.
    FakeBlocks = 0;
    TFakeClock stretchClock(5, 200'000'000);
    const TDuelResult byStretch =
        RunDuel({"A", CountedFirst}, {"B", CountedSecond}, stretchClock, settings, FakeDuelSection);
    EXPECT_FALSE(byStretch.ReachedTarget);
    EXPECT_EQ(byStretch.Stretches, 30);
    EXPECT_EQ(byStretch.BlockRatios.size(), 150u);
    EXPECT_GT(byStretch.Upper / byStretch.Lower, byBlock.Upper / byBlock.Lower);
    // Half of the 30 stretches read 1.00 and half 1.03. Their geometric mean is the square root of
    // 1.03, about 1.01489, where a plain mean would be 1.015; the tolerance of 1e-9 tells the two
    // apart.
    EXPECT_NEAR(byStretch.Ratio, std::sqrt(1.03), 1e-9);
}

TEST_F(DuelTest, SubDuelsThatDisagreeWidenTheIntervalByTheirSpread) {
    // Blocks are dealt to six sub-duels in turn: the sixth's ratio is 1.03,
    // the others' 1. Each stretch of five blocks has its best slices from
    // the others, so that all stretches read 1, and the blocks narrow the
    // interval below 0.5%: a duel without sub-duels ends after 6 s, as if
    // where the data lie did not matter.
    const std::vector<double> sixthSlower{1000, 1000, 1000, 1000, 1000, 1030};
    TDuelSettings settings;
    settings.SubDuels = 1;
    SliceCosts = {{CountedFirst, sixthSlower}, {CountedSecond, {1000}}};
    TFakeClock clock(5, 200'000'000);
    const TDuelResult without =
        RunDuel({"A", CountedFirst}, {"B", CountedSecond}, clock, settings, FakeDuelSection);
    EXPECT_TRUE(without.ReachedTarget);
    EXPECT_GT(without.Upper, 1);
    EXPECT_LT(without.Upper, 1.03);

    // The cycle of six costs has to begin at its first entry, so that the slow one falls to the
    // sixth sub-duel; with six costs and six sub-duels the two then stay in step.
    FakeBlocks = 0;
    TFakeClock subDuelClock(5, 200'000'000);
    const TDuelResult result =
        RunDuel({"A", CountedFirst}, {"B", CountedSecond}, subDuelClock, {}, FakeDuelSection);
    EXPECT_FALSE(result.ReachedTarget);
    EXPECT_EQ(result.BlockRatios.size(), 150u);
    EXPECT_GT(result.Upper, without.Upper);
    // The upper bound 1.0149 is the square root of 1.03, and 0.9853 its reciprocal. Both lie
    // within the 3% margin, so the duel is still called a tie although it ran to the time limit
    // without reaching 0.5%. The rounds are 150 blocks of 32, which makes 4800.
    EXPECT_EQ(DuelLine(result),
              "A against B: time ratio of best slices 1.0000 (95% interval 0.9853-1.0149), "
              "4800 rounds in 150 blocks, 30.0 s: A and B are a tie (-1.5% to 1.5%, within the "
              "3% margin); the interval did not narrow to 0.5% either side in time");
}

TEST_F(DuelTest, StretchesThatHappenToAgreeDoNotNarrowTheIntervalBelowTheBlocks) {
    // Block ratios of 1.1 and 1/1.1 in turn: five of them make stretches
    // within 2% of 1, the blocks themselves lie 10% either side.
    SliceCosts = {{CountedFirst, {1100, 1000}}, {CountedSecond, {1000, 1100}}};
    TFakeClock clock(5, 200'000'000);
    TDuelSettings settings;
    settings.TimeLimitNanoseconds = 6'000'000'000;
    const TDuelResult result =
        RunDuel({"A", CountedFirst}, {"B", CountedSecond}, clock, settings, FakeDuelSection);
    EXPECT_EQ(result.Stretches, 6);
    // Thirty blocks of 1.1 and 1/1.1 leave about 3.6% either side.
    EXPECT_LT(result.Lower, 1 / 1.03);
    EXPECT_GT(result.Upper, 1.03);
}

// What the duel told between its blocks, and when: "section" for a block.
std::vector<std::string> DuelEvents;
// Keeps a copy of each report and adds a mark to DuelEvents. The section marks the same list, so
// the order of blocks and reports can be read from it, which Told alone would not show.
class TRecordingProgress final : public IDuelProgress {
public:
    std::vector<TDuelProgress> Told;
    void BetweenBlocks(const TDuelProgress& progress) override {
        Told.push_back(progress);
        DuelEvents.push_back("progress");
    }
};

void EventRecordingSection(const std::int32_t* data, std::int32_t count, const TMaxFunction* first,
                           const TMaxFunction* second, const std::int32_t* sides,
                           std::int32_t slices, std::int32_t passes, std::uint64_t* stamps,
                           TTimedResults* results) {
    DuelEvents.push_back("section");
    FakeDuelSection(data, count, first, second, sides, slices, passes, stamps, results);
}

TEST_F(DuelTest, ProgressIsToldBetweenBlocksAndNeverAfterTheLast) {
    // Blocks that disagree keep the duel going to its limit of 6 s, 30 blocks.
    SliceCosts = {{CountedFirst, {1100, 1000}}, {CountedSecond, {1000, 1100}}};
    TFakeClock clock(5, 200'000'000);
    TDuelSettings settings;
    settings.TimeLimitNanoseconds = 6'000'000'000;
    TRecordingProgress progress;
    DuelEvents.clear();
    const TDuelResult result = RunDuel({"A", CountedFirst}, {"B", CountedSecond}, clock, settings,
                                       EventRecordingSection, &progress);
    ASSERT_EQ(result.BlockRatios.size(), 30u);
    std::vector<std::string> expected;
    // Thirty pairs of section and progress, less the last progress: after the final block the duel
    // returns and reports nothing more.
    for (int block = 0; block < 30; ++block)
        expected.insert(expected.end(), {"section", "progress"});
    expected.pop_back();
    EXPECT_EQ(DuelEvents, expected);
    ASSERT_EQ(progress.Told.size(), 29u);
    EXPECT_EQ(progress.Told[0].Blocks, 1);
    EXPECT_EQ(progress.Told[0].Nanoseconds, 200'000'000);
    EXPECT_TRUE(std::isinf(progress.Told[0].HalfWidth)) << "one block gives no interval";
    EXPECT_EQ(progress.Told[28].Blocks, 29);
    EXPECT_EQ(progress.Told[28].Nanoseconds, 5'800'000'000);
    // The last one told is as wide as the result's, or wider.
    EXPECT_GT(progress.Told[28].HalfWidth, result.Upper / result.Ratio - 1 - 1e-3);
}

TEST(DuelProgressTextTest, SaysTheBlocksTheTimeAndTheIntervalAgainstTheirLimits) {
    struct TCase {
        TDuelProgress Progress;
        const char* Text;
    };
    // The time is rounded to a tenth of a second and the half width to a hundredth of a percent:
    // 12'345'000'000 ns is 12.3 s, and 0.012345 is 1.23%. An infinite half width stands for no
    // interval and is put into words.
    for (const TCase& c : {TCase{{1, 180'000'000, std::numeric_limits<double>::infinity()},
                                 "1 block, 0.2 of 30 s: no interval yet, target 0.5%"},
                           TCase{{42, 12'345'000'000, 0.012345},
                                 "42 blocks, 12.3 of 30 s: interval 1.23% "
                                 "either side, target 0.5%"},
                           TCase{{300, 29'960'000'000, 0.0049},
                                 "300 blocks, 30.0 of 30 s: interval 0.49% "
                                 "either side, target 0.5%"}})
        EXPECT_EQ(DuelProgressText(c.Progress), c.Text);
}

TEST(DuelVerdictTest, TheTieMarginAndOneDecide) {
    struct TCase {
        double Lower, Upper;
        TDuelVerdict Verdict;
    };
    // The margin is a factor and its ends belong to it: 1/1.03 to 1.03 is still a tie. The lower
    // end is therefore about 0.9709, which 0.97 just misses, and that interval holds 1, so it
    // decides nothing. An interval that reaches beyond the margin without holding 1 names a
    // winner, as 1.001 to 1.031 does.
    for (const TCase c : {TCase{1 / 1.03, 1.03, TDuelVerdict::dvTie},
                          TCase{0.97, 1.01, TDuelVerdict::dvTooCloseToTell},
                          TCase{1.001, 1.031, TDuelVerdict::dvSecondFaster},
                          TCase{0.5, 0.999, TDuelVerdict::dvFirstFaster},
                          TCase{0.99, 1.04, TDuelVerdict::dvTooCloseToTell}})
        EXPECT_EQ(DuelVerdictOf(c.Lower, c.Upper), c.Verdict) << c.Lower << " " << c.Upper;
}

TEST(DuelLineTest, SaysTheRatioItsIntervalTheRoundsAndTheVerdict) {
    TDuelResult result;
    result.FirstName = "Max_ZRN_IA32_1_a";
    result.SecondName = "Max_RTL_IA32_1_a";
    // The percentages turn the ratio round, because the second is the slower here: 1 / 0.8104 is
    // 1.234, hence 23.4%. This also exchanges the ends of the interval: Lower gives the larger
    // figure, 24.1%, and Upper the smaller, 22.9%.
    result.Ratio = 1 / 1.234;
    result.Lower = 1 / 1.241;
    result.Upper = 1 / 1.229;
    result.BlockRatios.assign(9, 0.81);
    result.RoundsPerBlock = 32;
    result.Nanoseconds = 2'345'000'000;
    result.ReachedTarget = true;
    result.Verdict = TDuelVerdict::dvFirstFaster;
    EXPECT_EQ(DuelLine(result),
              "Max_ZRN_IA32_1_a against Max_RTL_IA32_1_a: time ratio of best slices 0.8104 (95% "
              "interval "
              "0.8058-0.8137), 288 rounds in 9 blocks, 2.3 s: Max_RTL_IA32_1_a is 23.4% slower "
              "than Max_ZRN_IA32_1_a (22.9-24.1%)");
}

TEST(DuelCommandTest, AnUnwritableDocumentOrRefusedPagesStopTheDuelBeforeItRuns) {
    TMemoryWholeFiles files;
    files.UnusableName = "duel.json";
    files.Unusable = "duel.json: Permission denied";
    TRefusingExecutableMemory memory;
    TMemoryBoundedFiles routines;
    TFakeClock clock(0, 200'000'000); // a second for five blocks
    std::ostringstream out;
    FakeBlocks = 0;
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--duel=Max_ZRN_IA32_1_a,Max_ZRN_IA32_1_b", "--json=duel.json"},
          {"--duel=Max_ZRN_IA32_1_a,Max_ZRN_IA32_1_b", "--line-offset=16"}})
        EXPECT_THROW(RunDuelCommand(ReadCommandLineSwitches(arguments),
                                    {clock, out, out, files, memory, routines, NoToolRuns()},
                                    FakeDuelSection),
                     KestleError)
            << testing::PrintToString(arguments);
    // Two commands ran but memory was asked for once: the one with the unwritable document stops
    // before it gets as far as the pages, and the one with --line-offset is refused them.
    EXPECT_EQ(memory.Requests, 1);
    EXPECT_EQ(FakeBlocks, 0);
    EXPECT_EQ(out.str(), "");
}

// A log named as the duel's document is refused before anything runs, by
// name or by content.
TEST(DuelCommandTest, ALogAsTheDocumentStopsTheDuelBeforeItRuns) {
    TMemoryWholeFiles files;
    TMemoryLogReading reading;
    reading.Files["renamed.txt"] =
        ComposeLogBlock(TRunKind::rkBenchmark, FixedLogHeader(), {"Max_ZRN_IA32_1_a\t8\t812"});
    TGuardedWholeFiles guarded(files, reading);
    TMemoryBoundedFiles routines;
    TFakeClock clock(0, 200'000'000);
    std::ostringstream out;
    FakeBlocks = 0;
    // The first name is refused for its form, as the reading holds no such file; the second looks
    // like any other name and is found out by the log block inside. The type matters too:
    // TRefusedRequest is a kind of KestleError, and a plain KestleError would fail here.
    for (const char* json : {"--json=Kestle_1.8.1_Benchmark_Dothan.txt", "--json=renamed.txt"})
        EXPECT_THROW(
            RunDuelCommand(
                ReadCommandLineSwitches({"--duel=Max_ZRN_IA32_1_a,Max_ZRN_IA32_1_b", json}),
                {clock, out, out, guarded, SystemExecutableMemory(), routines, NoToolRuns()},
                FakeDuelSection),
            TRefusedRequest)
            << json;
    EXPECT_EQ(FakeBlocks, 0);
    EXPECT_EQ(out.str(), "");
    EXPECT_TRUE(files.Files.empty());
}

// The copies that ran, as the fake section saw them.
std::set<std::uintptr_t> CalledAddresses;
// Notes the addresses it is given but calls none of them, so the copies' own code has no part in
// the outcome. Each slice costs 1000 ticks, which makes the ratio exactly 1 and leaves the least
// interval, 0.9960 to 1.0040.
void SteadyRecordingSection(const std::int32_t*, std::int32_t, const TMaxFunction* first,
                            const TMaxFunction* second, const std::int32_t* sides,
                            std::int32_t slices, std::int32_t, std::uint64_t* stamps,
                            TTimedResults*) {
    stamps[0] = 0;
    for (std::int32_t k = 0; k < slices; ++k) {
        CalledAddresses.insert(reinterpret_cast<std::uintptr_t>(sides[k] != 0 ? *second : *first));
        stamps[k + 1] = stamps[k] + 1000;
    }
}

// Without --json the line is the duel's only result: one that standard
// output did not take is said, after the document, where there is one, is written.
TEST(DuelCommandTest, ALineThatCannotBePrintedIsSaid) {
    TMemoryWholeFiles files;
    TMemoryBoundedFiles routines;
    TFakeClock clock(0, 200'000'000);
    std::ostringstream console;
    for (const bool json : {false, true}) {
        std::ostringstream closed;
        // With badbit set, each write to the stream fails, as on a standard output that has been
        // closed.
        closed.setstate(std::ios::badbit);
        std::vector<std::string> arguments{"--duel=Max_ZRN_IA32_1_a,Max_ZRN_IA32_1_b"};
        if (json)
            arguments.push_back("--json=d.json");
        try {
            RunDuelCommand(
                ReadCommandLineSwitches(arguments),
                {clock, closed, console, files, SystemExecutableMemory(), routines, NoToolRuns()},
                SteadyRecordingSection);
            ADD_FAILURE() << "the lost line went unsaid";
        } catch (const KestleError& error) {
            EXPECT_STREQ(error.what(),
                         json ? "Cannot write the duel's line to standard output. The document "
                                "\"d.json\" holds its result."
                              : "Cannot write the duel's line to standard output.");
        }
    }
    EXPECT_EQ(files.Files.count("d.json"), 1u);
}

TEST(DuelCommandTest, ALineOffsetRunsTheCopiesThereAndSaysSo) {
    TMemoryWholeFiles files;
    TMemoryBoundedFiles routines;
    TFakeClock clock(0, 200'000'000); // a second for five blocks
    std::ostringstream out, console;
    // The address that a candidate has in the program itself. The lambda below gives its distance
    // from the start of the block, which a copy of the whole block keeps.
    const auto linked = [](std::size_t index) {
        return reinterpret_cast<std::uintptr_t>(CandidateTable[index].Function);
    };
    const auto inBlock = [&](std::size_t index) {
        return linked(index) - reinterpret_cast<std::uintptr_t>(CandidateBlock().Start);
    };
    for (const unsigned lineOffset : {16u, 48u}) {
        SCOPED_TRACE(lineOffset);
        CalledAddresses.clear();
        out.str("");
        RunDuelCommand(
            ReadCommandLineSwitches({"--duel=Max_RTL_IA32_1_a,Max_RTL_IA32_1_d",
                                     "--line-offset=" + std::to_string(lineOffset),
                                     "--json=d.json"}),
            {clock, out, console, files, SystemExecutableMemory(), routines, NoToolRuns()},
            SteadyRecordingSection);
        ASSERT_EQ(CalledAddresses.size(), 2u);
        for (const std::uintptr_t address : CalledAddresses) {
            EXPECT_NE(address, linked(0));
            EXPECT_NE(address, linked(3));
            // A routine must lie at the block's line offset plus its own place in the block,
            // modulo 64: one 100 bytes into a block at offset 16 has the remainder 116 % 64 = 52.
            // The set does not tell which candidate an address belongs to, so either of the two
            // may match.
            const bool first = (address - (lineOffset + inBlock(0))) % 64 == 0;
            EXPECT_TRUE(first || (address - (lineOffset + inBlock(3))) % 64 == 0) << address;
        }
        EXPECT_TRUE(out.str().starts_with("Max_RTL_IA32_1_a against Max_RTL_IA32_1_d, block at "
                                          "line offset " +
                                          std::to_string(lineOffset) +
                                          ": time ratio of best slices 1.0000 (95% interval "
                                          "0.9960-1.0040)"))
            << out.str();
        EXPECT_NE(files.Files.at("d.json").find("\"placement\": \"line offset " +
                                                std::to_string(lineOffset) + "\""),
                  std::string::npos);
        // The comma closes the number, so that 16 cannot match a longer one such as 160.
        EXPECT_NE(files.Files.at("d.json").find(
                      "\"blockOffsetMod64\": " + std::to_string(lineOffset) + ","),
                  std::string::npos);
    }
    EXPECT_EQ(ActiveMaxFunction, LibraryMax) << "the released copy stays active";
}

// cmp %edx, %eax; cmovl %edx, %eax; ret; and a routine that returns B
// whatever A is, which breaks the calling rule; and a built-in's name.
const std::string MineListing = "MyMax: 39 D0 0F 4C C2 C3\n"
                                "ReturnsB: 89 D0 C3\n"
                                "Max_ZRN_IA32_1: 39 C2 0F 4F C2 C3\n";

TEST(DuelCommandTest, LoadedCopiesDuelByNameWhereTheBlockLies) {
    TMemoryBoundedFiles routines;
    routines.Files["mine.txt"] = MineListing;
    TMemoryWholeFiles files;
    TFakeClock clock(0, 200'000'000); // a second for five blocks
    std::ostringstream out, console;
    // Shared by the duels of this test, so out and console gather the text of each. Both are
    // compared right after the first duel, before later ones can add to them.
    const TDuelCommandServices services{
        clock, out, console, files, SystemExecutableMemory(), routines, NoToolRuns()};
    const auto duel = [&](const std::string& names) {
        RunDuelCommand(ReadCommandLineSwitches(
                           {"--duel=" + names, "--candidates=mine.txt", "--line-offset=16"}),
                       services, SteadyRecordingSection);
    };
    CalledAddresses.clear();
    duel("MyMax_b,Max_ZRN_IA32_1_a");
    EXPECT_TRUE(out.str().starts_with("MyMax_b against Max_ZRN_IA32_1_a, block at line offset 16: "
                                      "time ratio of best slices 1.0000 (95% interval "
                                      "0.9960-1.0040)"))
        << out.str();
    // The refusal, then where the duel stood at each second of the fake clock.
    EXPECT_EQ(console.str(), "Routine \"Max_ZRN_IA32_1\" of file \"mine.txt\" is not loaded: a "
                             "built-in candidate has that name.\n"
                             "5 blocks, 1.0 of 30 s: no interval yet, target 0.5%\n"
                             "10 blocks, 2.0 of 30 s: interval 0.40% either side, target 0.5%\n"
                             "15 blocks, 3.0 of 30 s: interval 0.40% either side, target 0.5%\n"
                             "20 blocks, 4.0 of 30 s: interval 0.40% either side, target 0.5%\n"
                             "25 blocks, 5.0 of 30 s: interval 0.40% either side, target 0.5%\n");
    // Copy b lies 4 bytes past a multiple of 16, and at the block's line offset.
    ASSERT_EQ(CalledAddresses.size(), 2u);
    EXPECT_EQ(std::count_if(CalledAddresses.begin(), CalledAddresses.end(),
                            [](std::uintptr_t address) { return address % 64 == 16 + 4; }),
              1);

    CalledAddresses.clear();
    try {
        duel("Max_ZRN_IA32_1_a,ReturnsB_a");
        ADD_FAILURE() << "a copy that breaks the calling rule duelled";
    } catch (const KestleError& error) {
        EXPECT_TRUE(std::string(error.what())
                        .starts_with("--duel: ReturnsB_a breaks the calling "
                                     "rule: "))
            << error.what();
    }
    // The rule is tried before the first block, so the section saw no address.
    EXPECT_TRUE(CalledAddresses.empty());
    try {
        duel("MyMax_e,Max_ZRN_IA32_1_a");
        ADD_FAILURE() << "no fifth copy";
    } catch (const KestleError& error) {
        EXPECT_TRUE(
            std::string(error.what())
                .ends_with(
                    "Max_Ulk_Pas_1_d, MyMax_a, MyMax_b, MyMax_c, MyMax_d, ReturnsB_a, ReturnsB_b, "
                    "ReturnsB_c, ReturnsB_d"))
            << error.what();
    }
    // Without --candidates only the 24 are known. An unknown name is a
    // request that cannot be, with or without them.
    EXPECT_THROW(ReadCommandLineSwitches({"--duel=MyMax_b,Max_ZRN_IA32_1_a"}), TRefusedRequest);
    // With --candidates the loaded names are known only after the files have been read, which
    // needs the services, so this refusal comes from RunDuelCommand. The request above names no
    // file and is refused while it is parsed.
    EXPECT_THROW(duel("MyMax_e,Max_ZRN_IA32_1_a"), TRefusedRequest);
}

// A section that calls the first candidate where it faults: two equal
// arguments above 1000.
void FaultingSection(const std::int32_t*, std::int32_t, const TMaxFunction* first,
                     const TMaxFunction*, const std::int32_t*, std::int32_t, std::int32_t,
                     std::uint64_t*, TTimedResults*) {
    (*first)(5000, 5000);
}

TEST(DuelCommandTest, ALoadedCopyThatFaultsStopsTheDuelAndNotTheProgram) {
    TMemoryBoundedFiles routines;
    // Right on the calling-rule trial; ud2 where both are equal and above 1000.
    routines.Files["later.txt"] = "FaultsLater: 39 d0 75 09 3d e8 03 00 00 7e 02 0f 0b 39 d0 0f 4c "
                                  "c2 c3\n";
    TMemoryWholeFiles files;
    TFakeClock clock(0, 200'000'000);
    std::ostringstream out, console;
    // The fault happens in the section, after the trial was passed. It has to come back as an
    // exception that names both copies and the reason; an invalid instruction left to its signal
    // would end the whole test program.
    try {
        RunDuelCommand(
            ReadCommandLineSwitches(
                {"--duel=FaultsLater_a,Max_ZRN_IA32_1_a", "--candidates=later.txt"}),
            {clock, out, console, files, SystemExecutableMemory(), routines, NoToolRuns()},
            FaultingSection);
        ADD_FAILURE() << "the fault went unsaid";
    } catch (const KestleError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "The duel of FaultsLater_a against Max_ZRN_IA32_1_a stopped where a loaded copy "
                  "ran: it stopped with an invalid instruction");
    }
    EXPECT_EQ(out.str(), "");
}

// The duel's own section, one pass a slice.
void OnePassDuelSection(const std::int32_t* data, std::int32_t count, const TMaxFunction* first,
                        const TMaxFunction* second, const std::int32_t* sides, std::int32_t slices,
                        std::int32_t, std::uint64_t* stamps, TTimedResults* results) {
    // Unlike the fake sections this one calls the copies, on the duel's own data and with real
    // stamps. The number of passes it is given is dropped in favour of 1, which keeps each block
    // short.
    RunDuelSection(data, count, first, second, sides, slices, 1, stamps, results);
}

TEST(DuelCommandTest, ALoadedCopyThatLeavesTheDirectionFlagSetStopsTheDuelWithTheReason) {
    TMemoryBoundedFiles routines;
    // Right on the calling-rule trial; std where A >= 2^30 and 0 <= B < 2^28.
    routines.Files["far.txt"] = "FarApart: 3d 00 00 00 40 7c 09 81 fa 00 00 00 10 73 01 fd 39 d0 "
                                "0f 4c c2 c3\n";
    TMemoryWholeFiles files;
    TFakeClock clock(0, 200'000'000);
    std::ostringstream out, console;
    try {
        RunDuelCommand(
            ReadCommandLineSwitches({"--duel=Max_ZRN_IA32_1_a,FarApart_b", "--candidates=far.txt"}),
            {clock, out, console, files, SystemExecutableMemory(), routines, NoToolRuns()},
            OnePassDuelSection);
        ADD_FAILURE() << "the breach went unsaid";
    } catch (const KestleError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "The duel of Max_ZRN_IA32_1_a against FarApart_b stopped where a loaded copy "
                  "ran: it changed the direction flag");
    }
    // 0x400 is the direction flag in EFLAGS. Compiled code relies on its being clear at calls and
    // returns; left set, it would make string instructions run towards lower addresses in whatever
    // comes after this test.
    EXPECT_EQ(__builtin_ia32_readeflags_u32() & 0x400, 0u);
    EXPECT_EQ(out.str(), "");
}

TEST(DuelCommandTest, TheSwitchTakesTwoKnownNamesAndAllowsJson) {
    const TCommandLineSwitches switches =
        ReadCommandLineSwitches({"--duel=Max_ZRN_IA32_1_a,Max_RTL_IA32_1_b", "--json=duel.json"});
    ASSERT_TRUE(switches.Duel);
    EXPECT_EQ(switches.Duel->first, "Max_ZRN_IA32_1_a");
    EXPECT_EQ(switches.Duel->second, "Max_RTL_IA32_1_b");
    EXPECT_TRUE(switches.UnknownOptionWarnings.empty());
    // The value must be two known names with one comma between them: a name too few, an empty one
    // on either side, a third and an unknown one are refused, and that while parsing, before
    // anything could run.
    for (const char* wrong :
         {"--duel", "--duel=", "--duel=Max_ZRN_IA32_1_a", "--duel=Max_ZRN_IA32_1_a,",
          "--duel=,Max_ZRN_IA32_1_a", "--duel=Max_ZRN_IA32_1_a,Max_ZRN_IA32_1_b,Max_ZRN_IA32_1_c",
          "--duel=Max_ZRN_IA32_1_a,Max_Nothing"})
        EXPECT_THROW(ReadCommandLineSwitches({wrong}), KestleError) << wrong;
    // The same pair twice is one duel.
    EXPECT_EQ(ReadCommandLineSwitches({"--duel=Max_ZRN_IA32_1_a,Max_RTL_IA32_1_b",
                                       "--duel=Max_ZRN_IA32_1_a,Max_RTL_IA32_1_b"})
                  .Duel->second,
              "Max_RTL_IA32_1_b");
    const std::pair<std::vector<std::string>, const char*> refused[] = {
        {{"--duel=Max_ZRN_IA32_1_a,Max_ZRN_IA32_1_a"},
         "--duel=NAME,NAME takes the names of two candidates, not one twice: "
         "\"Max_ZRN_IA32_1_a,Max_ZRN_IA32_1_a\" would time a candidate against itself"},
        {{"--duel=Max_ZRN_IA32_1_a,Max_RTL_IA32_1_b", "--duel=Max_ZRN_IA32_1_a,Max_RTL_IA32_1_c"},
         "--duel=NAME,NAME takes the names of two candidates, and only one pair: "
         "\"Max_ZRN_IA32_1_a,Max_RTL_IA32_1_b\" and \"Max_ZRN_IA32_1_a,Max_RTL_IA32_1_c\" were "
         "given"},
    };
    for (const auto& [arguments, message] : refused) {
        try {
            ReadCommandLineSwitches(arguments);
            ADD_FAILURE() << testing::PrintToString(arguments) << " was accepted";
        } catch (const KestleError& error) {
            EXPECT_STREQ(error.what(), message);
        }
    }
}

TEST(DuelCommandTest, ABatchALogDeletionOrAComparisonBesideItIsRefused) {
    const std::string duel = "--duel=Max_ZRN_IA32_1_a,Max_RTL_IA32_1_b";
    // The message quotes the clashing arguments as they were typed and in their order: "-b", "/V"
    // and "-c", not the capitals of the rule. --json does not appear in the second row's message,
    // since a duel may write a document.
    const std::pair<std::vector<std::string>, std::string> refused[] = {
        {{duel, "-B"}, "\"-B\" was given"},
        {{"/v", duel, "--json=duel.json"}, "\"/v\" was given"},
        {{"/C", duel}, "\"/C\" was given"},
        {{"-b", "/V", duel, "-c"}, "\"-b\", \"/V\" and \"-c\" were given"},
        {{duel, "--compare", "a.txt"}, "\"--compare\" was given"},
    };
    for (const auto& [arguments, given] : refused) {
        try {
            ReadCommandLineSwitches(arguments);
            ADD_FAILURE() << testing::PrintToString(arguments) << " was accepted";
        } catch (const KestleError& error) {
            EXPECT_EQ(error.what(), "--duel=NAME,NAME runs on its own and writes no log: it "
                                    "cannot go with /B, /V, /C or --compare, and " +
                                        given);
        }
    }
    // After --compare a --duel is a file name, and what is no switch is no conflict.
    EXPECT_FALSE(ReadCommandLineSwitches({"--compare", duel}).Duel);
    // "/Bench" and "B" only resemble the switch, and --line-offset goes with a duel, so none of
    // them is a conflict.
    EXPECT_TRUE(ReadCommandLineSwitches({duel, "/Bench", "B", "--line-offset=16"}).Duel);
}

TEST(StudentTTest, TheTableAndBeyondIt) {
    // The factor for a two-sided 95% interval, by degrees of freedom. Few samples need a wide
    // interval, 12.706 for one degree; with many the factor falls towards the 1.960 of the normal
    // distribution, which 100000 degrees must meet within 0.001.
    EXPECT_DOUBLE_EQ(StudentT975(1), 12.706);
    EXPECT_DOUBLE_EQ(StudentT975(7), 2.365);
    EXPECT_DOUBLE_EQ(StudentT975(30), 2.042);
    EXPECT_NEAR(StudentT975(60), 2.000, 0.001);
    EXPECT_NEAR(StudentT975(100000), 1.960, 0.001);
}

} // namespace
