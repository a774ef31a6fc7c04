/*
 * Judges whether the copies of one implementation run at different speeds. Copies that both have
 * runs are paired with the slower median first, and JudgeFamily then receives all the comparisons
 * at once, through pointers into the verdict's own pairs. The code after that call reads the
 * outcome of each pair. A pair that differs settles the text straight away; otherwise the copies
 * are split into those that took part in a telling pair and those with too few runs, and the
 * sentence covers both groups.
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

// The runs of each copy needed where the pairs' runs spread as they do.
int RunsNeeded(const TImplementationVerdict& verdict) {
    // The floor for the implementation's pairs is the starting value, so the answer holds even
    // when no pair exists. With a floor of 5 and pairs that need 8 and 12, the result is 12.
    int needed = verdict.RunsOfEachToShow;
    for (const TCopyComparison& pair : verdict.Pairs)
        needed = std::max(needed, pair.Test.RunsOfEachNeeded);
    return needed;
}

std::string NeededText(const TImplementationVerdict& verdict) {
    // One pair with a known spread is enough to state the number plainly. Without any, the number
    // is only a lower bound, hence "at least 6" instead of "6".
    const bool spreadSeen = std::any_of(verdict.Pairs.begin(), verdict.Pairs.end(),
                                        [](auto& pair) { return pair.Test.Spread.has_value(); });
    return (spreadSeen ? "" : "at least ") + std::to_string(verdict.RunsOfEachNeeded) +
           " of each copy needed";
}

} // namespace

TImplementationVerdict VerdictOf(std::string_view implementation, const TCopyTable& table,
                                 const std::vector<TRunRecord>& runs, const TFigures& figures) {
    TImplementationVerdict verdict;
    verdict.Implementation = std::string(implementation);
    const std::vector<TCopyRuns> copies = CopiesOf(implementation, table, runs);
    // Counts the pairs of all copies, including those without runs: 4 copies give 4 * 3 / 2 = 6.
    // With no copies the unsigned subtraction wraps, but the multiplication by zero still gives 0.
    const int pairsOfCopies = static_cast<int>(copies.size() * (copies.size() - 1) / 2);
    verdict.RunsOfEachToShow = RunsOfEachToShow(pairsOfCopies);

    for (std::size_t i = 0; i < copies.size(); ++i)
        for (std::size_t j = i + 1; j < copies.size(); ++j) {
            // A copy without runs enters no pair. It is picked up again further down among the
            // untold copies.
            if (copies[i].Figures.empty() || copies[j].Figures.empty())
                continue;
            // On equal medians the earlier copy counts as the slower one, so each pair has a
            // definite order for the texts.
            const bool firstSlower = Median(copies[i].Figures) >= Median(copies[j].Figures);
            const TCopyRuns& slower = firstSlower ? copies[i] : copies[j];
            const TCopyRuns& faster = firstSlower ? copies[j] : copies[i];
            verdict.Pairs.push_back({slower.Candidate->Copy, faster.Candidate->Copy,
                                     slower.Candidate->Placement->CrossesLine,
                                     faster.Candidate->Placement->CrossesLine,
                                     CompareSamples(slower.Figures, faster.Figures)});
        }
    // The pointers are gathered only once Pairs is complete: a later push_back could reallocate
    // the vector and leave them dangling.
    std::vector<TComparison*> family;
    for (TCopyComparison& pair : verdict.Pairs)
        family.push_back(&pair.Test);
    // The count passed is that of all possible pairs, not the size of the family. With 4 copies of
    // which 2 have runs, the family holds 1 comparison and the count is still 6.
    JudgeFamily(family, pairsOfCopies);
    verdict.RunsOfEachNeeded = RunsNeeded(verdict);
    for (const TCopyComparison& pair : verdict.Pairs)
        if (Differs(pair.Test) &&
            (!verdict.Largest || pair.Test.MedianRatio > verdict.Largest->Test.MedianRatio))
            verdict.Largest = pair;

    const std::string name = verdict.Implementation + ": ";
    if (verdict.Largest) {
        const TCopyComparison& largest = *verdict.Largest;
        verdict.Kind = TVerdictKind::vkCopiesDiffer;
        verdict.Text =
            name + figures.Sentence(largest.Test,
                                    CopyName(largest.SlowerCopy, largest.SlowerCrossesLine),
                                    CopyName(largest.FasterCopy, largest.FasterCrossesLine));
        return verdict;
    }

    // The copies of the pairs that could have shown a difference and did not.
    std::vector<char> told;
    // Zero stands for "none seen yet". Pairs with 12 and 9 runs, then 12 and 15, leave 9, which
    // the text gives as "9 or more runs each".
    int fewestToldRuns = 0;
    for (const TCopyComparison& pair : verdict.Pairs)
        if (pair.Test.Verdict != TPairVerdict::pvTooFewRuns)
            for (const auto& [copy, runsOfCopy] :
                 {std::pair{pair.SlowerCopy, pair.Test.FirstRuns},
                  std::pair{pair.FasterCopy, pair.Test.SecondRuns}}) {
                // A copy takes part in several pairs, such as a in both a-b and a-c, but must be
                // listed once.
                if (std::find(told.begin(), told.end(), copy) == told.end())
                    told.push_back(copy);
                fewestToldRuns =
                    fewestToldRuns == 0 ? runsOfCopy : std::min(fewestToldRuns, runsOfCopy);
            }
    // The letters arrive slower copy first, so they are sorted to read in alphabetical order.
    std::sort(told.begin(), told.end());
    const auto toldPairs = static_cast<std::size_t>(
        std::count_if(verdict.Pairs.begin(), verdict.Pairs.end(),
                      [](auto& pair) { return pair.Test.Verdict != TPairVerdict::pvTooFewRuns; }));
    // An implementation with no pairs at all also ends here, for instance one with a single copy.
    if (told.empty()) {
        verdict.Kind = TVerdictKind::vkTooFewRuns;
        verdict.Text = name + "too few runs to tell its copies apart: " + NeededText(verdict);
        return verdict;
    }
    // A single pair that is too close to tell outweighs any number of ties. The text below
    // dereferences `widest`, so a pair that neither differs nor has too few runs must be one of
    // these two kinds.
    const bool tooClose = std::any_of(verdict.Pairs.begin(), verdict.Pairs.end(), [](auto& pair) {
        return pair.Test.Verdict == TPairVerdict::pvTooCloseToTell;
    });
    verdict.Kind = tooClose ? TVerdictKind::vkTooCloseToTell : TVerdictKind::vkNoDifference;
    // Of the pairs of that verdict, the one whose estimate differs most says how close the copies
    // are.
    const TPairVerdict headline = tooClose ? TPairVerdict::pvTooCloseToTell : TPairVerdict::pvTie;
    const TCopyComparison* widest = nullptr;
    // The distance from 1 counts in both directions, because the estimated shift can fall below 1
    // even though the pair is ordered by medians: 0.97 (0.03 away) beats 1.02 (0.02 away).
    for (const TCopyComparison& pair : verdict.Pairs)
        if (pair.Test.Verdict == headline &&
            (!widest ||
             std::abs(pair.Test.Shift.Ratio - 1) > std::abs(widest->Test.Shift.Ratio - 1)))
            widest = &pair;
    std::vector<char> untold;
    for (const TCopyRuns& copy : copies)
        if (std::find(told.begin(), told.end(), copy.Candidate->Copy) == told.end())
            untold.push_back(copy.Candidate->Copy);
    // Both conditions are needed for "its copies". A copy without runs is in no pair, so the pair
    // count alone would miss it; and where a-b and b-c could tell but a-c could not, no copy is
    // untold although one pair is.
    verdict.Text = name +
                   (toldPairs == verdict.Pairs.size() && untold.empty()
                        ? "its copies are "
                        : "copies " + CopyList(told) + " are ") +
                   (tooClose ? "too close to tell" : "a tie") + " after " +
                   std::to_string(fewestToldRuns) + " or more runs each (copy " +
                   widest->SlowerCopy + " against " + widest->FasterCopy + ": " +
                   figures.Grounds(widest->Test) + ")";
    if (!untold.empty())
        verdict.Text += std::string("; ") + (untold.size() == 1 ? "copy " : "copies ") +
                        CopyList(untold) + (untold.size() == 1 ? " has" : " have") +
                        " too few runs to tell: " + NeededText(verdict);
    return verdict;
}

} // namespace InsightParts
