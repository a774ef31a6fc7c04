#pragma once
#include "measure/DataSweep.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// One point of a data sweep: a candidate on a data set, the median of its
// runs' best-slice cycles per call with the median's 95% interval.
struct TSweepPoint {
    std::optional<double> Cycles; // none without a run's figure
    std::optional<std::pair<double, double>> Interval;
    int Runs = 0;
};

// The points of a sweep, [set][candidate].
std::vector<std::vector<TSweepPoint>> SweepPoints(const TSweepSamples& samples);

// Where a branching candidate's cost crosses a branch-free one's as the share
// of first-larger steps grows, between two of the share sets, by straight
// lines between the points. The interval comes from the same lines through
// the points' interval bounds, the branching one's low against the other's
// high and the other way round; a bound that lies outside the sets' range is
// none.
struct TSweepCrossing {
    std::string Branching, BranchFree;
    // Of a crossing: the share, 0 to 1, and whether the branching one is the
    // faster below it. None where the lines do not cross in the range.
    std::optional<double> Share;
    bool BranchingFasterBelow = false;
    std::optional<double> Lower, Upper;
    // Without a crossing: whether the branching one is the faster throughout.
    bool BranchingFasterThroughout = false;
    double RangeLow = 0, RangeHigh = 1;
};

// Every crossing of each branching and branch-free candidate of the sweep, in
// the candidates' order, and for a pair that does not cross one entry saying
// so. Pairs with a loaded candidate are left out: its shape is not known.
std::vector<TSweepCrossing> SweepCrossings(const std::vector<TSweepCandidate>& candidates,
                                           const std::vector<TSweepDataSet>& sets,
                                           const std::vector<std::vector<TSweepPoint>>& points);

// "Max_RTL_IA32_1 is faster than Max_ZRN_IA32_1 below 4% (2-6%)", or that
// it is faster or slower throughout the range.
std::string CrossingSentence(const TSweepCrossing& crossing);

// A share as the sentences and the table write it: "4%", "0.5%".
std::string SharePercentText(double share);
