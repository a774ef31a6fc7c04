#include "judge/Statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

TEST(Median, MiddleValueOrMeanOfTheMiddleTwo) {
    EXPECT_EQ(Median({}), 0);
    EXPECT_EQ(Median({4}), 4);
    EXPECT_EQ(Median({9, 1, 5}), 5);
    EXPECT_EQ(Median({9, 1, 5, 2}), 3.5);
    EXPECT_EQ(Median({2, 2, 2, 7}), 2);
}

// Hollander and Wolfe (1973), p. 69: permeability constants of the human
// chorioamnion at term (x) and at 12 to 26 weeks (y). Published: W = 35,
// one-sided exact p = 0.1272.
TEST(MannWhitneyU, PermeabilityExampleGivesThePublishedExactValue) {
    const std::vector<double> atTerm = {0.80, 0.83, 1.89, 1.04, 1.45, 1.38, 1.91, 1.64, 0.73, 1.46};
    const std::vector<double> early = {1.15, 0.88, 0.90, 0.74, 1.21};
    const TRankTest test = MannWhitneyU(atTerm, early);
    EXPECT_EQ(test.U, 35);
    EXPECT_TRUE(test.Exact);
    EXPECT_NEAR(test.PValue, 2 * 0.1272, 0.0002);
    EXPECT_NEAR(test.EffectSize, 0.4, 1e-12); // 2 x 35 / 50 - 1

    const TRankTest reversed = MannWhitneyU(early, atTerm);
    EXPECT_EQ(reversed.U, 15);
    EXPECT_EQ(reversed.PValue, test.PValue);
    EXPECT_NEAR(reversed.EffectSize, -0.4, 1e-12);
}

// Daily ozone of May and August 1973 in New York, without the missing days,
// with many ties. Published with the tie and continuity corrections:
// W = 127.5, p = 0.0001208. Twenty-six against twenty-six in some forty tie
// groups are too many for the exact count over the groups.
TEST(MannWhitneyU, OzoneExampleWithTiesGivesThePublishedNormalValue) {
    const std::vector<double> may = {41, 36, 12, 18, 28, 23, 19, 8, 7,  16, 11, 14,  18,
                                     14, 34, 6,  30, 11, 1,  11, 4, 32, 23, 45, 115, 37};
    const std::vector<double> august = {39, 9,  16, 78, 35, 66, 122, 89,  110, 44, 28,  65, 22,
                                        59, 23, 31, 44, 21, 9,  45,  168, 73,  76, 118, 84, 85};
    const TRankTest test = MannWhitneyU(may, august);
    EXPECT_EQ(test.U, 127.5);
    EXPECT_FALSE(test.Exact);
    EXPECT_NEAR(test.PValue, 0.0001208, 0.0000005);
}

TEST(MannWhitneyU, EdgeCases) {
    struct TCase {
        const char* What;
        std::vector<double> First, Second;
        double U, PValue;
    };
    const TCase cases[] = {
        // 2 of the 20 arrangements are as extreme.
        {"three against three, apart", {4, 5, 6}, {1, 2, 3}, 9, 0.1},
        {"one against one", {2}, {1}, 1, 1},
        {"all the same", {3, 3, 3}, {3, 3}, 3, 1},
        {"an empty sample", {}, {1, 2}, 0, 1},
        // Ties across the samples: mean ranks, exact given the tie groups: 4 of
        // the 924 splits lie as far out (the normal approximation said 0.0064).
        {"six against six with a tie", {1, 2, 3, 4, 5, 6}, {6, 7, 8, 9, 10, 11}, 0.5, 0.0043},
        // Whole-run milliseconds tie often: 2 of the 20 splits (it was 0.0469).
        {"three of 600 ms against three of 610 ms", {600, 600, 600}, {610, 610, 610}, 0, 0.10},
        // Ties within and across the samples, counted over all 1716 splits by hand.
        {"seven against six in tie groups", {4, 4, 5, 5, 6, 7, 7}, {1, 2, 2, 3, 4, 5}, 38, 0.0152},
        {"the same the other way", {1, 2, 2, 3, 4, 5}, {4, 4, 5, 5, 6, 7, 7}, 4, 0.0152},
        {"seven against six that mix", {1, 1, 2, 2, 3, 5, 5}, {2, 3, 3, 4, 5, 6}, 12, 0.2133},
    };
    for (const TCase& c : cases) {
        const TRankTest test = MannWhitneyU(c.First, c.Second);
        EXPECT_EQ(test.U, c.U) << c.What;
        EXPECT_NEAR(test.PValue, c.PValue, 0.0001) << c.What;
    }
}

// What the exact test gives samples that lie wholly apart, the strongest
// evidence runs of these counts can hold.
TEST(SmallestTwoSidedP, IsTheExactTestsPValueForSamplesWhollyApart) {
    struct TCase {
        std::size_t Faster, Slower;
        double Expected;
    };
    const TCase cases[] = {
        {3, 3, 0.1},      {4, 4, 2.0 / 70}, {5, 5, 2.0 / 252}, {3, 5, 2.0 / 56},
        {2, 8, 2.0 / 45}, {1, 39, 0.05},    {1, 1, 1},         {21, 21, 3.7e-12},
    };
    for (const TCase& c : cases) {
        std::vector<double> faster, slower;
        for (std::size_t k = 0; k < c.Faster; ++k)
            faster.push_back(1.0 + 0.001 * static_cast<double>(k));
        for (std::size_t k = 0; k < c.Slower; ++k)
            slower.push_back(2.0 + 0.001 * static_cast<double>(k));
        const double smallest = SmallestTwoSidedP(c.Faster, c.Slower);
        EXPECT_NEAR(smallest, c.Expected, c.Expected * 0.01) << c.Faster << " " << c.Slower;
        EXPECT_DOUBLE_EQ(SmallestTwoSidedP(c.Slower, c.Faster), smallest);
        const TRankTest test = MannWhitneyU(slower, faster);
        if (test.Exact) {
            EXPECT_NEAR(test.PValue, smallest, smallest * 1e-9) << c.Faster << " " << c.Slower;
        }
    }
    EXPECT_EQ(SmallestTwoSidedP(0, 4), 1);
}

// Benjamini and Hochberg (1995), section 4: fifteen p-values of one study.
// At a false discovery rate of 0.05 the procedure finds the first four, where
// Bonferroni's bound finds three.
TEST(BenjaminiHochberg, PublishedExampleFindsFourOfFifteen) {
    const std::vector<double> pValues = {0.0001, 0.0004, 0.0019, 0.0095, 0.0201,
                                         0.0278, 0.0298, 0.0344, 0.0459, 0.3240,
                                         0.4262, 0.5719, 0.6528, 0.7590, 1.0000};
    std::vector<bool> expected(15, false);
    expected[0] = expected[1] = expected[2] = expected[3] = true;
    EXPECT_EQ(BenjaminiHochberg(pValues, 0.05), expected);

    // In any order; a p-value above its own bound counts when a larger one is within its bound.
    EXPECT_EQ(BenjaminiHochberg({0.3, 0.009, 0.04}, 0.05), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(BenjaminiHochberg({0.026, 0.02, 0.03}, 0.05), (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(BenjaminiHochberg({}, 0.05).empty());
}

// A p-value on its bound k q / m counts as found; the next double above does
// not. The bounds are exact here: binary fractions, and the level itself.
TEST(BenjaminiHochberg, APValueOnItsBoundIsFound) {
    const struct {
        std::vector<double> PValues;
        double Q;
        std::vector<bool> Found;
    } cases[] = {
        {{0.25}, 0.25, {true}},
        {{std::nextafter(0.25, 1.0)}, 0.25, {false}},
        {{0.125, 0.25}, 0.25, {true, true}},
        // The third of four on 3 q / 4 carries the second, above its own bound.
        {{0.9, 0.1875, 0.01, 0.15}, 0.25, {false, true, true, true}},
        {{0.9, std::nextafter(0.1875, 1.0), 0.01, 0.15}, 0.25, {false, false, true, false}},
        {{0.05}, 0.05, {true}},
        {{0.001, 0.025, 0.9, 0.9}, 0.05, {true, true, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.PValues));
        EXPECT_EQ(BenjaminiHochberg(c.PValues, c.Q), c.Found);
    }
}

} // namespace

namespace {

// Worked by hand: the sixteen ratios run from 2/1.3 = 1.538 to 2.6/1 = 2.6,
// the 8th and 9th are both 2; with four and four, P(U <= 0) = 1/70 is the
// only tail within 2.5%, so the interval is the smallest and largest ratio.
TEST(HodgesLehmannRatio, RecordedSampleGivesTheHandWorkedEstimateAndInterval) {
    const TRatioEstimate estimate = HodgesLehmannRatio({2.0, 2.2, 2.4, 2.6}, {1.0, 1.1, 1.2, 1.3});
    EXPECT_DOUBLE_EQ(estimate.Ratio, 2.0);
    ASSERT_TRUE(estimate.Interval);
    EXPECT_DOUBLE_EQ(estimate.Interval->first, 2.0 / 1.3);
    EXPECT_DOUBLE_EQ(estimate.Interval->second, 2.6);
}

TEST(HodgesLehmannRatio, TheIntervalNarrowsToTheCriticalRanks) {
    // Five and five: P(U <= 2) = 4/252 is within 2.5%, P(U <= 3) = 7/252 is
    // not: the 3rd smallest and 3rd largest of the 25 ratios.
    const TRatioEstimate estimate =
        HodgesLehmannRatio({1.1, 1.2, 1.3, 1.4, 1.5}, {1.0, 1.0, 1.0, 1.0, 1.0});
    ASSERT_TRUE(estimate.Interval);
    EXPECT_DOUBLE_EQ(estimate.Ratio, 1.3);
    EXPECT_DOUBLE_EQ(estimate.Interval->first, 1.1);
    EXPECT_DOUBLE_EQ(estimate.Interval->second, 1.5);
    // Large samples take the normal approximation's rank: it still holds the estimate.
    std::vector<double> slow, fast;
    for (int k = 0; k < 60; ++k) {
        slow.push_back(1.2 + 0.001 * k);
        fast.push_back(1.0 + 0.001 * k);
    }
    const TRatioEstimate large = HodgesLehmannRatio(slow, fast);
    ASSERT_TRUE(large.Interval);
    EXPECT_LT(large.Interval->first, large.Ratio);
    EXPECT_GT(large.Interval->second, large.Ratio);
    EXPECT_GT(large.Interval->first, 1.15);
}

TEST(HodgesLehmannRatio, TooFewOrNoValuesGiveNoInterval) {
    struct TCase {
        std::vector<double> First, Second;
        double Ratio;
    };
    for (const TCase& c : {TCase{{2, 4, 6}, {1, 2, 3}, 2.0}, TCase{{}, {1}, 1.0},
                           TCase{{3}, {}, 1.0}, TCase{{3}, {1.5}, 2.0}}) {
        const TRatioEstimate estimate = HodgesLehmannRatio(c.First, c.Second);
        EXPECT_DOUBLE_EQ(estimate.Ratio, c.Ratio);
        EXPECT_FALSE(estimate.Interval);
    }
}

// Counted values, as the logs keep their lines' milliseconds, are the sample
// of every value repeated: the ozone example's May grouped by value, and a
// hand-worked estimate whose every value occurs twice: the 64 ratios of 2.0
// to 2.6 over 1.0 to 1.3, with the 8 ratios at 2.0 in the middle; P(U <= 13)
// of eight and eight is within 2.5%, P(U <= 14) not: the interval runs from
// the 14th smallest ratio, 2.0 / 1.1, to the 14th largest, 2.2 / 1.0.
TEST(CountedSample, IsTheSampleOfEveryValueRepeated) {
    const TCountedSample may = {{1, 1},  {4, 1},  {6, 1},  {7, 1},  {8, 1},  {11, 3}, {12, 1},
                                {14, 2}, {16, 1}, {18, 2}, {19, 1}, {23, 2}, {28, 1}, {30, 1},
                                {32, 1}, {34, 1}, {36, 1}, {37, 1}, {41, 1}, {45, 1}, {115, 1}};
    TCountedSample august;
    for (double value : {39, 9,  16, 78, 35, 66, 122, 89,  110, 44, 28,  65, 22,
                         59, 23, 31, 44, 21, 9,  45,  168, 73,  76, 118, 84, 85})
        august.emplace_back(value, 1);
    const TRankTest test = MannWhitneyU(may, august);
    EXPECT_EQ(test.U, 127.5);
    EXPECT_NEAR(test.PValue, 0.0001208, 0.0000005);

    const TRatioEstimate estimate =
        HodgesLehmannRatio(TCountedSample{{2.0, 2}, {2.2, 2}, {2.4, 2}, {2.6, 2}},
                           TCountedSample{{1.0, 2}, {1.1, 2}, {1.2, 2}, {1.3, 2}});
    EXPECT_DOUBLE_EQ(estimate.Ratio, 2.0);
    ASSERT_TRUE(estimate.Interval);
    EXPECT_DOUBLE_EQ(estimate.Interval->first, 2.0 / 1.1);
    EXPECT_DOUBLE_EQ(estimate.Interval->second, 2.2 / 1.0);
}

// Hundreds of distinct milliseconds in each sample, as long logs hold, make
// too many ratios to write down: the estimate and interval found without them
// are those of all the ratios sorted, repeated as often as their counts.
TEST(CountedSample, ManyDistinctValuesGiveTheRatiosOfAllPairs) {
    unsigned state = 12345;
    const auto next = [&state](unsigned range) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % range;
    };
    for (const auto& [firstValues, secondValues] : {std::pair{300u, 200u}, std::pair{5u, 900u}}) {
        TCountedSample first, second;
        for (unsigned k = 0; k < firstValues; ++k)
            first.emplace_back(1000 + next(700), 1 + next(3));
        for (unsigned k = 0; k < secondValues; ++k)
            second.emplace_back(900 + next(700), 1 + next(3));
        std::vector<std::pair<double, std::uint64_t>> all;
        std::uint64_t n1 = 0, n2 = 0;
        for (const auto& [a, aCount] : first)
            n1 += aCount;
        for (const auto& [b, bCount] : second)
            n2 += bCount;
        for (const auto& [a, aCount] : first)
            for (const auto& [b, bCount] : second)
                all.emplace_back(a / b, aCount * bCount);
        std::sort(all.begin(), all.end());
        const auto kth = [&](std::uint64_t k) {
            std::uint64_t passed = 0;
            for (const auto& [ratio, count] : all)
                if ((passed += count) > k)
                    return ratio;
            return all.back().first;
        };
        const std::uint64_t pairs = n1 * n2;
        const TRatioEstimate estimate = HodgesLehmannRatio(first, second);
        EXPECT_EQ(estimate.Ratio,
                  pairs % 2 ? kth(pairs / 2) : (kth(pairs / 2 - 1) + kth(pairs / 2)) / 2);
        // The rank that the normal approximation gives these sizes.
        const auto rank = static_cast<std::uint64_t>(
            std::floor(static_cast<double>(pairs) / 2 -
                       1.959964 * std::sqrt(static_cast<double>(pairs) *
                                            static_cast<double>(n1 + n2 + 1) / 12)));
        ASSERT_TRUE(estimate.Interval);
        EXPECT_EQ(estimate.Interval->first, kth(rank - 1));
        EXPECT_EQ(estimate.Interval->second, kth(pairs - rank));
    }
}

} // namespace
