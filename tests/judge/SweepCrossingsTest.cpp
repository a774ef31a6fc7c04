#include "judge/SweepCrossings.h"
#include "judge/Statistics.h"

#include <gtest/gtest.h>

namespace {

TEST(MedianWithInterval, OrderStatisticsOfTheBinomial) {
    EXPECT_FALSE(MedianWithInterval({5, 1, 4, 2, 3}).Interval) << "5 values say too little";
    const TMedianEstimate six = MedianWithInterval({6, 1, 5, 2, 4, 3});
    EXPECT_DOUBLE_EQ(six.Median, 3.5);
    EXPECT_EQ(six.Interval, std::make_pair(1.0, 6.0));
    // 15 values: P(B <= 3) = 0.018 is within 0.025, P(B <= 4) = 0.059 is not.
    const TMedianEstimate fifteen =
        MedianWithInterval({15, 1, 14, 2, 13, 3, 12, 4, 11, 5, 10, 6, 9, 7, 8});
    EXPECT_DOUBLE_EQ(fifteen.Median, 8);
    EXPECT_EQ(fifteen.Interval, std::make_pair(4.0, 12.0));
    EXPECT_DOUBLE_EQ(MedianWithInterval({}).Median, 0);
}

TSweepPoint At(double cycles, double halfWidth) {
    return {cycles, std::make_pair(cycles - halfWidth, cycles + halfWidth), 15};
}

std::vector<TSweepDataSet> Shares(const std::vector<double>& shares) {
    std::vector<TSweepDataSet> sets;
    for (double share : shares)
        sets.push_back({TSweepDataKind::sdShare, share, ""});
    return sets;
}

TEST(SweepCrossings, RecordedFigures) {
    // A branching routine that the predictor serves at both ends, against a
    // branch-free one between its figures and one below them all; the
    // equal set, which is no share, stays out of the lines.
    const std::vector<TSweepCandidate> candidates{{"Max_B", nullptr, TSweepShape::ssBranching},
                                                  {"Max_F", nullptr, TSweepShape::ssBranchFree},
                                                  {"Max_G", nullptr, TSweepShape::ssBranchFree},
                                                  {"Mine", nullptr, TSweepShape::ssLoaded}};
    std::vector<TSweepDataSet> sets = Shares({0, 0.01, 0.05, 0.10, 0.25, 0.50, 1});
    sets.push_back({TSweepDataKind::sdEqual, 0, "equal"});
    const std::vector<double> branching{2.0, 2.1, 2.5, 3.0, 4.5, 6.0, 2.0, 9.0};
    std::vector<std::vector<TSweepPoint>> points;
    for (double cycles : branching)
        points.push_back({At(cycles, 0.05), At(2.8, 0.05), At(1.5, 0.05), At(1, 0)});
    std::vector<std::string> sentences;
    for (const TSweepCrossing& crossing : SweepCrossings(candidates, sets, points))
        sentences.push_back(CrossingSentence(crossing));
    // Rising from -0.3 at 5% to 0.2 at 10%: 8%; the bounds' lines (-0.2 to
    // 0.3 and -0.4 to 0.1) cross at 7% and 9%. Falling from 3.2 at 50% to
    // -0.8 at 100%: 90%, bounds 89% and 91%.
    EXPECT_EQ(sentences, (std::vector<std::string>{
                             "Max_B is faster than Max_F below 8% (7-9%)",
                             "Max_B is faster than Max_F above 90% (89-91%)",
                             "Max_B is slower than Max_G throughout 0-100%: they do not cross "
                             "in the range"}));
}

TEST(SweepCrossings, ABoundOutsideTheRange) {
    const std::vector<TSweepCandidate> candidates{{"Max_B", nullptr, TSweepShape::ssBranching},
                                                  {"Max_H", nullptr, TSweepShape::ssBranchFree}};
    // -0.02 at 0% to 0.08 at 1%: 0.2%. The worst case for Max_B is already
    // past 0 at 0%; the best crosses between 1% (-0.02) and 5% (0.38): 1.2%.
    const std::vector<std::vector<TSweepPoint>> points{{At(2.0, 0.05), At(2.02, 0.05)},
                                                       {At(2.1, 0.05), At(2.02, 0.05)},
                                                       {At(2.5, 0.05), At(2.02, 0.05)}};
    const std::vector<TSweepCrossing> crossings =
        SweepCrossings(candidates, Shares({0, 0.01, 0.05}), points);
    ASSERT_EQ(crossings.size(), 1u);
    EXPECT_EQ(CrossingSentence(crossings[0]), "Max_B is faster than Max_H below 0.2% (up to 1.2%)");
    EXPECT_FALSE(crossings[0].Lower);
    EXPECT_NEAR(*crossings[0].Share, 0.002, 1e-12);
}

TEST(SweepCrossings, PointsOfRuns) {
    TSweepSamples samples;
    samples.BestSliceCycles = {{{3, 1, 2, 6, 5, 4}, {}}};
    const std::vector<std::vector<TSweepPoint>> points = SweepPoints(samples);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0][0].Cycles, 3.5);
    EXPECT_EQ(points[0][0].Interval, std::make_pair(1.0, 6.0));
    EXPECT_EQ(points[0][0].Runs, 6);
    EXPECT_FALSE(points[0][1].Cycles) << "no run, no figure";
}

} // namespace
