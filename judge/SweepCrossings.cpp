/*
 * Reduces repeated cycle measurements to medians with intervals, finds the shares at which a
 * branching candidate stops or starts being faster than a branch-free one, and words each result
 * as a sentence. SweepPoints comes first: its rows follow the data sets and its columns the
 * candidates, and SweepCrossings relies on both orders when it indexes them. A crossing is where
 * straight lines between neighbouring medians pass 0; the intervals of the medians then bound it.
 * CrossingSentence takes one result at a time and reads from its optional fields which wording
 * applies.
 */
#include "judge/SweepCrossings.h"

#include "judge/Statistics.h"

#include <cmath>
#include <cstdio>

std::vector<std::vector<TSweepPoint>> SweepPoints(const TSweepSamples& samples) {
    std::vector<std::vector<TSweepPoint>> points;
    for (const std::vector<std::vector<double>>& set : samples.BestSliceCycles) {
        std::vector<TSweepPoint>& row = points.emplace_back();
        for (const std::vector<double>& runs : set) {
            TSweepPoint& point = row.emplace_back();
            point.Runs = static_cast<int>(runs.size());
            // The point stays in the row without cycles, so later candidates keep their column. A
            // median taken of no runs would be 0 and pass for a real, very fast result.
            if (runs.empty())
                continue;
            const TMedianEstimate estimate = MedianWithInterval(runs);
            point.Cycles = estimate.Median;
            point.Interval = estimate.Interval;
        }
    }
    return points;
}

namespace {

// The branching candidate's cycles less the branch-free one's at each share,
// by the points, by their interval bounds most in the branching one's favour,
// and least.
struct TDifference {
    double Share, Middle, Favour, Disfavour;
};

// Where the straight lines through one of the differences first cross 0
// going the way `rising` says.
std::optional<double> ZeroOf(const std::vector<TDifference>& line, double TDifference::*value,
                             bool rising) {
    for (std::size_t k = 0; k + 1 < line.size(); ++k) {
        const double a = line[k].*value, b = line[k + 1].*value;
        // Arriving at 0 counts but leaving it does not, so a point exactly on 0 is not found
        // twice. This also keeps b - a from being 0 in the division.
        if (rising ? (a < 0 && b >= 0) : (a > 0 && b <= 0))
            return line[k].Share + (line[k + 1].Share - line[k].Share) * (-a) / (b - a);
    }
    return std::nullopt;
}

} // namespace

// The sets of kind sdShare must come in ascending order of share, as nothing sorts them here. Each
// row of points needs an entry for every candidate; only the number of rows is checked.
std::vector<TSweepCrossing> SweepCrossings(const std::vector<TSweepCandidate>& candidates,
                                           const std::vector<TSweepDataSet>& sets,
                                           const std::vector<std::vector<TSweepPoint>>& points) {
    std::vector<TSweepCrossing> crossings;
    for (std::size_t b = 0; b < candidates.size(); ++b) {
        if (candidates[b].Shape != TSweepShape::ssBranching)
            continue;
        for (std::size_t f = 0; f < candidates.size(); ++f) {
            if (candidates[f].Shape != TSweepShape::ssBranchFree)
                continue;
            std::vector<TDifference> line;
            for (std::size_t s = 0; s < sets.size() && s < points.size(); ++s) {
                const TSweepPoint &branching = points[s][b], &free = points[s][f];
                // A set left out here leaves no gap: the line runs straight between the points on
                // either side of it.
                if (sets[s].Kind != TSweepDataKind::sdShare || !branching.Cycles || !free.Cycles)
                    continue;
                // Without an interval, as with fewer than six runs, the median serves as both
                // bounds.
                const auto low = [](const TSweepPoint& p) {
                    return p.Interval ? p.Interval->first : *p.Cycles;
                };
                const auto high = [](const TSweepPoint& p) {
                    return p.Interval ? p.Interval->second : *p.Cycles;
                };
                // Opposite bounds are paired to get the extremes: 10 cycles (9 to 12) against 8 (7
                // to 9) give a middle of 2, a favour of 0 and a disfavour of 5.
                line.push_back({sets[s].Share, *branching.Cycles - *free.Cycles,
                                low(branching) - high(free), high(branching) - low(free)});
            }
            if (line.empty())
                continue;
            const TSweepCrossing pair{
                candidates[b].Name, candidates[f].Name, std::nullopt, false,
                std::nullopt,       std::nullopt,       false,        line.front().Share,
                line.back().Share};
            bool crossed = false;
            // Each change of sign gives its own entry, so one pair can yield several. A single
            // point has no stretch and ends as not crossed.
            for (std::size_t k = 0; k + 1 < line.size(); ++k) {
                const double a = line[k].Middle, z = line[k + 1].Middle;
                const bool rising = a < 0 && z >= 0, falling = a > 0 && z <= 0;
                if (!rising && !falling)
                    continue;
                crossed = true;
                TSweepCrossing crossing = pair;
                // Differences of -1 at share 0.02 and 2 at 0.05 cross at 0.02 + 0.03 * 1 / 3 =
                // 0.03.
                crossing.Share =
                    line[k].Share + (line[k + 1].Share - line[k].Share) * (-a) / (z - a);
                crossing.BranchingFasterBelow = rising;
                // The bounds' lines, searched around this stretch alone.
                const std::vector<TDifference> around(
                    line.begin() + static_cast<std::ptrdiff_t>(k > 0 ? k - 1 : 0),
                    line.begin() + static_cast<std::ptrdiff_t>(std::min(k + 3, line.size())));
                // Rising: where the branching one's worst case turns is the
                // earliest the crossing can be, its best case the latest.
                const std::optional<double> early =
                    ZeroOf(around, rising ? &TDifference::Disfavour : &TDifference::Favour, rising);
                const std::optional<double> late =
                    ZeroOf(around, rising ? &TDifference::Favour : &TDifference::Disfavour, rising);
                // ZeroOf returns the first zero in the stretch, which may belong to a neighbouring
                // crossing; a bound on the wrong side of the share is dropped.
                crossing.Lower = early && *early <= *crossing.Share ? early : std::nullopt;
                crossing.Upper = late && *late >= *crossing.Share ? late : std::nullopt;
                crossings.push_back(std::move(crossing));
            }
            if (!crossed) {
                TSweepCrossing none = pair;
                none.BranchingFasterThroughout = line.front().Middle < 0;
                crossings.push_back(std::move(none));
            }
        }
    }
    return crossings;
}

namespace {

// A share in percent without its sign: "4", "0.5".
std::string PercentNumber(double share) {
    const double percent = share * 100;
    char text[32];
    // Whatever would print with a zero decimal is written whole: 3.04 gives "3", while 3.4 keeps
    // its decimal. From 10 percent on, decimals are dropped.
    if (std::fabs(percent - std::round(percent)) < 0.05 || percent >= 10)
        std::snprintf(text, sizeof text, "%.0f", percent);
    else
        std::snprintf(text, sizeof text, "%.1f", percent);
    return text;
}

// "2-6%".
std::string ShareRangeText(double low, double high) {
    return PercentNumber(low) + "-" + SharePercentText(high);
}

} // namespace

std::string SharePercentText(double share) {
    return PercentNumber(share) + "%";
}

std::string CrossingSentence(const TSweepCrossing& crossing) {
    if (!crossing.Share)
        return crossing.Branching + " is " +
               (crossing.BranchingFasterThroughout ? "faster" : "slower") + " than " +
               crossing.BranchFree + " throughout " +
               ShareRangeText(crossing.RangeLow, crossing.RangeHigh) +
               ": they do not cross in the range";
    std::string interval;
    // A missing bound leaves that side open: with only a lower one at 0.02 the text is "2% or
    // more".
    if (crossing.Lower && crossing.Upper)
        interval = ShareRangeText(*crossing.Lower, *crossing.Upper);
    else if (crossing.Lower)
        interval = SharePercentText(*crossing.Lower) + " or more";
    else if (crossing.Upper)
        interval = "up to " + SharePercentText(*crossing.Upper);
    else
        interval = "no interval";
    return crossing.Branching + " is faster than " + crossing.BranchFree +
           (crossing.BranchingFasterBelow ? " below " : " above ") +
           SharePercentText(*crossing.Share) + " (" + interval + ")";
}
