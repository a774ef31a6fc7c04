/*
 * Estimates what crossing a 64-byte line costs, by setting the pooled runs of an implementation's
 * crossing copies against those of its clear copies. LineCrossingsOf asks for one estimate per
 * implementation and leaves out those that have none to give. The interval of the ratio decides
 * the kind of each estimate, and the kind selects its text. The overall conclusion is then drawn
 * from the kinds alone, with a shown cost taking precedence over one not shown.
 */
#include "judge/InsightParts.h"

#include "judge/Statistics.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <ranges>
#include <utility>

namespace InsightParts {

namespace {

// "copy c, which crosses" or "copies b and c, which cross".
std::string CopiesThatCross(const std::vector<char>& copies) {
    return (copies.size() == 1 ? "copy " : "copies ") + CopyList(copies) +
           (copies.size() == 1 ? ", which crosses" : ", which cross");
}

// Leaves out the verb, so a caller can follow it with its own: "copy b" or "copies a and d".
std::string CopiesText(const std::vector<char>& copies) {
    return (copies.size() == 1 ? "copy " : "copies ") + CopyList(copies);
}

std::optional<TCrossingCost> CrossingCostOf(std::string_view implementation,
                                            const TCopyTable& table,
                                            const std::vector<TRunRecord>& runs,
                                            const TFigures& figures) {
    if (!IsBranchFree(implementation))
        return std::nullopt;
    TCrossingCost cost;
    cost.Implementation = std::string(implementation);
    // Runs are pooled by side, not kept per copy: two crossing copies with 5 runs each make one
    // sample of 10.
    std::vector<double> crossing, clear, clearCycles;
    // The copies whose runs the figures are of.
    std::vector<char> crossingRun, clearRun;
    for (const TCopyRuns& copy : CopiesOf(implementation, table, runs)) {
        const bool crosses = copy.Candidate->Placement->CrossesLine;
        (crosses ? cost.CrossingCopies : cost.ClearCopies).push_back(copy.Candidate->Copy);
        // A copy without runs still counts for its side above, but is kept out of the sentence
        // that names the copies measured.
        if (!copy.Figures.empty())
            (crosses ? crossingRun : clearRun).push_back(copy.Candidate->Copy);
        std::vector<double>& pool = crosses ? crossing : clear;
        pool.insert(pool.end(), copy.Figures.begin(), copy.Figures.end());
        // Only the clear side's cycles are needed, as the base to which the ratio is applied.
        if (!crosses)
            clearCycles.insert(clearCycles.end(), copy.CyclesPerCall.begin(),
                               copy.CyclesPerCall.end());
    }
    // This looks at where the copies lie, not at their runs. With copies on both sides and no runs
    // yet, the implementation stays in and reports that it has too few.
    if (cost.CrossingCopies.empty() || cost.ClearCopies.empty())
        return std::nullopt;
    cost.CrossingRuns = static_cast<int>(crossing.size());
    cost.ClearRuns = static_cast<int>(clear.size());
    cost.Ratio = HodgesLehmannRatio(crossing, clear);
    cost.ClearNsPerCall = Median(clear);
    if (!clearCycles.empty())
        cost.ClearCyclesPerCall = Median(clearCycles);
    // If the margin were 0.05, an estimate of 1.08 with interval 1.02 to 1.14 would be shown, and
    // an interval of 0.99 to 1.03 not shown. One of 0.99 to 1.08 fits neither case and keeps the
    // initial ckTooFewRuns, as does an estimate without an interval.
    if (cost.Ratio.Interval) {
        const auto [lower, upper] = *cost.Ratio.Interval;
        if (lower > 1 && cost.Ratio.Ratio >= 1 + TieMargin)
            cost.Kind = TCrossingCostKind::ckShown;
        else if (upper < 1 + TieMargin)
            cost.Kind = TCrossingCostKind::ckNotShown;
    }

    const std::string name = cost.Implementation + ": ";
    const std::string runCounts =
        std::to_string(cost.CrossingRuns) + " and " + std::to_string(cost.ClearRuns) + " runs";
    const std::string tooFew = name + "too few runs to tell whether crossing a line costs here: ";
    // Everything below dereferences the interval, so this case has to return first. It names the
    // crossing copies by placement, since they may not have run, and asks for the runs of a single
    // comparison: one side against the other.
    if (!cost.Ratio.Interval) {
        cost.Text = tooFew + CopiesText(cost.CrossingCopies) +
                    (cost.CrossingCopies.size() == 1 ? " crosses" : " cross") +
                    " a 64-byte line; an interval needs " + RunsText(RunsOfEachToShow(1)) +
                    " of the crossing copies and as many of the others; these have " + runCounts;
        return cost;
    }
    const double ratio = cost.Ratio.Ratio;
    // The word carries the direction and the figure only the size: 1.08 becomes 0.08 "longer",
    // 0.97 becomes 0.03 "less".
    const std::string difference =
        CopiesThatCross(crossingRun) + " a 64-byte line, " +
        (crossingRun.size() == 1 ? "takes " : "take ") + figures.Percent(std::abs(ratio - 1)) +
        (ratio >= 1 ? " longer (" : " less (") + figures.IntervalPercent(*cost.Ratio.Interval) +
        ") than " + CopiesText(clearRun) + " over " + runCounts;
    const std::string moreOrLess = ratio >= 1 ? " more" : " less";
    // The share is turned into time through the clear copies' median: a ratio of 1.08 on 2.5 ns is
    // 0.2 ns more. This text is replaced below where cycles were measured.
    std::string perCall =
        ": " + figures.NsPerCall(std::abs(ratio - 1) * cost.ClearNsPerCall) + moreOrLess;
    // In the processor's own units where the runs measured them, with the
    // interval in the same direction as the estimate.
    if (cost.ClearCyclesPerCall) {
        const double cycles = *cost.ClearCyclesPerCall;
        // For a ratio of 0.96 with interval 0.93 to 1.01 on 10 cycles, the estimate reads 0.40
        // less. The flipped ends are 0.7 and -0.1, now in falling order, which is why they are
        // sorted before printing.
        const double direction = ratio >= 1 ? 1 : -1;
        const auto [lower, upper] = *cost.Ratio.Interval;
        // The list form returns values: the pair form's references would
        // outlive the temporaries they name.
        const auto [from, to] =
            std::minmax({direction * (lower - 1) * cycles, direction * (upper - 1) * cycles});
        // A negative lower end is joined with "to", because a hyphen next to a minus sign would be
        // hard to read: "-0.10 to 0.70", but "0.30-0.90".
        perCall = ": " + figures.Fixed(std::abs(ratio - 1) * cycles, 2) + " core cycles per call" +
                  moreOrLess + " (" + figures.Fixed(from, 2) + (from >= 0 ? "-" : " to ") +
                  figures.Fixed(to, 2) + ")";
    }
    switch (cost.Kind) {
    case TCrossingCostKind::ckShown:
        cost.Text = name + "crossing a line costs here: " + difference + perCall;
        break;
    case TCrossingCostKind::ckNotShown:
        cost.Text = name + "crossing a line costs less than the " +
                    figures.Fixed(100 * TieMargin, 0) + "% tie margin here: " + difference +
                    perCall;
        break;
    // Reached only with an interval that leaves the question open, so the difference is given
    // without a cost per call.
    case TCrossingCostKind::ckTooFewRuns:
        cost.Text = tooFew + difference;
        break;
    }
    return cost;
}

// Keeps the order of `costs` and gives an empty string when none is of that kind.
std::string ImplementationList(const std::vector<TCrossingCost>& costs, TCrossingCostKind kind) {
    std::string list;
    for (const TCrossingCost& cost : costs)
        if (cost.Kind == kind)
            list += (list.empty() ? "" : ", ") + cost.Implementation;
    return list;
}

} // namespace

TLineCrossings LineCrossingsOf(const TCopyTable& table, const std::vector<TRunRecord>& runs,
                               const TFigures& figures) {
    TLineCrossings crossings;
    for (std::string_view implementation : Implementations(table))
        if (std::optional<TCrossingCost> cost =
                CrossingCostOf(implementation, table, runs, figures))
            crossings.Implementations.push_back(std::move(*cost));
    const auto any = [&](TCrossingCostKind kind) {
        return std::any_of(crossings.Implementations.begin(), crossings.Implementations.end(),
                           [kind](const TCrossingCost& cost) { return cost.Kind == kind; });
    };
    // Having nothing to compare is told apart from having too few runs by the text alone: Kind
    // keeps its initial ckTooFewRuns in both cases.
    if (crossings.Implementations.empty()) {
        crossings.Conclusion = "No branch-free implementation has copies on both sides of a "
                               "64-byte line where the block lies: another line offset tells "
                               "whether crossing one costs on this processor";
    } else if (any(TCrossingCostKind::ckShown)) {
        // Kind is set before the conclusion is put together, because the list of implementations
        // is filtered by it.
        crossings.Kind = TCrossingCostKind::ckShown;
        crossings.Conclusion = "This processor shows a cost for crossing a 64-byte line (" +
                               ImplementationList(crossings.Implementations, crossings.Kind) + ")";
    } else if (any(TCrossingCostKind::ckNotShown)) {
        // Implementations that still have too few runs do not prevent this conclusion; they are
        // merely absent from the list.
        crossings.Kind = TCrossingCostKind::ckNotShown;
        crossings.Conclusion =
            "This processor shows no cost for crossing a 64-byte line beyond the " +
            figures.Fixed(100 * TieMargin, 0) + "% tie margin (" +
            ImplementationList(crossings.Implementations, crossings.Kind) + ")";
    } else {
        crossings.Conclusion = "Too few runs of branch-free copies to tell whether crossing a "
                               "64-byte line costs on this processor";
    }
    return crossings;
}

} // namespace InsightParts
