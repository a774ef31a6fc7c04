#include "judge/InsightModel.h"

#include "judge/LineMap.h"
#include "judge/Statistics.h"
#include "platform/UserLocale.h"
#include "record/RunTexts.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <ranges>
#include <utility>

namespace {

// Above this share of a run lost to interference the run is called disturbed.
constexpr double InterferenceThreshold = 0.10;
constexpr double LoadAverageThreshold = 1.0;

constexpr double CallsPerRun = CallsPerBenchmarkPass * BenchmarkRepeatCount;
constexpr double NanosecondsPerMillisecond = 1e6;

// The figures of the texts, in the user's format.
class TFigures {
public:
    explicit TFigures(const IUserLocale& locale) : Locale(locale) {}
    std::string Fixed(double value, int digits) const { return Locale.FormatFixed(value, digits); }
    std::string Percent(double share) const { return Fixed(100 * share, 1) + "%"; }
    // How far an interval of a ratio lies from 1: "0.8-2.1%" or "-0.5% to 4.8%".
    std::string IntervalPercent(const std::pair<double, double>& interval) const {
        const auto [lower, upper] = interval;
        const std::string from = lower >= 1 ? Fixed(100 * (lower - 1), 1) : Percent(lower - 1);
        return from + (lower >= 1 ? "-" : " to ") + Percent(upper - 1);
    }
    std::string Sentence(const TComparison& comparison, std::string_view first,
                         std::string_view second) const {
        return VerdictSentence(comparison, first, second, Locale.DecimalSeparator());
    }
    std::string Phrase(const TComparison& comparison) const {
        return VerdictPhrase(comparison, Locale.DecimalSeparator());
    }
    std::string Grounds(const TComparison& comparison) const {
        return VerdictGrounds(comparison, Locale.DecimalSeparator());
    }
    std::string NsPerCall(double figure) const { return Fixed(figure, 3) + " ns per call"; }

private:
    const IUserLocale& Locale;
};

// "1 run", "2 runs"; `more` comes between: "1 more run".
std::string RunsText(int count, std::string_view more = "") {
    return std::to_string(count) + std::string(more) + (count == 1 ? " run" : " runs");
}

// The figure of one run that the tests compare: its best slice where the
// counter allows, else the whole run, as nanoseconds per call.
double ComparedFigure(const TRunRecord& run) {
    return run.Slices
               ? run.Slices->BestSliceNsPerCall
               : static_cast<double>(run.Milliseconds) * NanosecondsPerMillisecond / CallsPerRun;
}

// A copy the figures are of: one of the 24 or of a loaded routine.
struct TCopyEntry {
    int Index;
    std::string_view Name;
    std::string_view Implementation;
    char Copy;
    const TLinePlacement* Placement;
};

using TCopyTable = std::vector<TCopyEntry>;

// The 24 in list order, then the loaded copies; each at its index.
TCopyTable CopyTable(const TLineMap& map, const std::vector<TLoadedCopyPlace>& loaded) {
    TCopyTable table;
    for (const TCandidate& candidate : CandidateTable)
        table.push_back({candidate.Index, candidate.DisplayName, candidate.Implementation,
                         candidate.Copy, &map[static_cast<std::size_t>(candidate.Index)]});
    for (const TLoadedCopyPlace& copy : loaded)
        table.push_back({static_cast<int>(table.size()), copy.Name, copy.Implementation, copy.Copy,
                         &copy.Placement});
    return table;
}

struct TCopyRuns {
    const TCopyEntry* Candidate;
    std::vector<double> Figures;
    // The best slices in core cycles per call, of the runs that measured them.
    std::vector<double> CyclesPerCall;
};

std::vector<TCopyRuns> CopiesOf(std::string_view implementation, const TCopyTable& table,
                                const std::vector<TRunRecord>& runs) {
    std::vector<TCopyRuns> copies;
    for (const TCopyEntry& candidate : table)
        if (candidate.Implementation == implementation) {
            TCopyRuns copy{&candidate, {}, {}};
            for (const TRunRecord& run : runs)
                if (run.CandidateIndex == candidate.Index) {
                    copy.Figures.push_back(ComparedFigure(run));
                    if (run.Slices && run.Slices->Cycles)
                        copy.CyclesPerCall.push_back(run.Slices->Cycles->BestSliceCyclesPerCall);
                }
            copies.push_back(std::move(copy));
        }
    return copies;
}

std::vector<std::string_view> Implementations(const TCopyTable& table) {
    std::vector<std::string_view> names;
    for (const TCopyEntry& candidate : table)
        if (std::find(names.begin(), names.end(), candidate.Implementation) == names.end())
            names.push_back(candidate.Implementation);
    return names;
}

std::string LineNote(bool crossesLine) {
    return crossesLine ? " (crosses a 64-byte line)" : "";
}

// "a", "a and b", "a, b and c".
std::string CopyList(const std::vector<char>& copies) {
    std::string text;
    for (std::size_t k = 0; k < copies.size(); ++k)
        text += (k == 0 ? "" : k + 1 == copies.size() ? " and " : ", ") + std::string(1, copies[k]);
    return text;
}

// "copy c" or "copy c (crosses a 64-byte line)".
std::string CopyName(char copy, bool crossesLine) {
    return std::string("copy ") + copy + LineNote(crossesLine);
}

// The runs of each copy needed where the pairs' runs spread as they do.
int RunsNeeded(const TImplementationVerdict& verdict) {
    int needed = verdict.RunsOfEachToShow;
    for (const TCopyComparison& pair : verdict.Pairs)
        needed = std::max(needed, pair.Test.RunsOfEachNeeded);
    return needed;
}

std::string NeededText(const TImplementationVerdict& verdict) {
    const bool spreadSeen = std::any_of(verdict.Pairs.begin(), verdict.Pairs.end(),
                                        [](auto& pair) { return pair.Test.Spread.has_value(); });
    return (spreadSeen ? "" : "at least ") + std::to_string(verdict.RunsOfEachNeeded) +
           " of each copy needed";
}

TImplementationVerdict VerdictOf(std::string_view implementation, const TCopyTable& table,
                                 const std::vector<TRunRecord>& runs, const TFigures& figures) {
    TImplementationVerdict verdict;
    verdict.Implementation = std::string(implementation);
    const std::vector<TCopyRuns> copies = CopiesOf(implementation, table, runs);
    const int pairsOfCopies = static_cast<int>(copies.size() * (copies.size() - 1) / 2);
    verdict.RunsOfEachToShow = RunsOfEachToShow(pairsOfCopies);

    for (std::size_t i = 0; i < copies.size(); ++i)
        for (std::size_t j = i + 1; j < copies.size(); ++j) {
            if (copies[i].Figures.empty() || copies[j].Figures.empty())
                continue;
            const bool firstSlower = Median(copies[i].Figures) >= Median(copies[j].Figures);
            const TCopyRuns& slower = firstSlower ? copies[i] : copies[j];
            const TCopyRuns& faster = firstSlower ? copies[j] : copies[i];
            verdict.Pairs.push_back({slower.Candidate->Copy, faster.Candidate->Copy,
                                     slower.Candidate->Placement->CrossesLine,
                                     faster.Candidate->Placement->CrossesLine,
                                     CompareSamples(slower.Figures, faster.Figures)});
        }
    std::vector<TComparison*> family;
    for (TCopyComparison& pair : verdict.Pairs)
        family.push_back(&pair.Test);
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
    int fewestToldRuns = 0;
    for (const TCopyComparison& pair : verdict.Pairs)
        if (pair.Test.Verdict != TPairVerdict::pvTooFewRuns)
            for (const auto& [copy, runsOfCopy] :
                 {std::pair{pair.SlowerCopy, pair.Test.FirstRuns},
                  std::pair{pair.FasterCopy, pair.Test.SecondRuns}}) {
                if (std::find(told.begin(), told.end(), copy) == told.end())
                    told.push_back(copy);
                fewestToldRuns =
                    fewestToldRuns == 0 ? runsOfCopy : std::min(fewestToldRuns, runsOfCopy);
            }
    std::sort(told.begin(), told.end());
    const auto toldPairs = static_cast<std::size_t>(
        std::count_if(verdict.Pairs.begin(), verdict.Pairs.end(),
                      [](auto& pair) { return pair.Test.Verdict != TPairVerdict::pvTooFewRuns; }));
    if (told.empty()) {
        verdict.Kind = TVerdictKind::vkTooFewRuns;
        verdict.Text = name + "too few runs to tell its copies apart: " + NeededText(verdict);
        return verdict;
    }
    const bool tooClose = std::any_of(verdict.Pairs.begin(), verdict.Pairs.end(), [](auto& pair) {
        return pair.Test.Verdict == TPairVerdict::pvTooCloseToTell;
    });
    verdict.Kind = tooClose ? TVerdictKind::vkTooCloseToTell : TVerdictKind::vkNoDifference;
    // Of the pairs of that verdict, the one whose estimate differs most says how close the copies
    // are.
    const TPairVerdict headline = tooClose ? TPairVerdict::pvTooCloseToTell : TPairVerdict::pvTie;
    const TCopyComparison* widest = nullptr;
    for (const TCopyComparison& pair : verdict.Pairs)
        if (pair.Test.Verdict == headline &&
            (!widest ||
             std::abs(pair.Test.Shift.Ratio - 1) > std::abs(widest->Test.Shift.Ratio - 1)))
            widest = &pair;
    std::vector<char> untold;
    for (const TCopyRuns& copy : copies)
        if (std::find(told.begin(), told.end(), copy.Candidate->Copy) == told.end())
            untold.push_back(copy.Candidate->Copy);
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

// "copy c, which crosses" or "copies b and c, which cross".
std::string CopiesThatCross(const std::vector<char>& copies) {
    return (copies.size() == 1 ? "copy " : "copies ") + CopyList(copies) +
           (copies.size() == 1 ? ", which crosses" : ", which cross");
}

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
    std::vector<double> crossing, clear, clearCycles;
    // The copies whose runs the figures are of.
    std::vector<char> crossingRun, clearRun;
    for (const TCopyRuns& copy : CopiesOf(implementation, table, runs)) {
        const bool crosses = copy.Candidate->Placement->CrossesLine;
        (crosses ? cost.CrossingCopies : cost.ClearCopies).push_back(copy.Candidate->Copy);
        if (!copy.Figures.empty())
            (crosses ? crossingRun : clearRun).push_back(copy.Candidate->Copy);
        std::vector<double>& pool = crosses ? crossing : clear;
        pool.insert(pool.end(), copy.Figures.begin(), copy.Figures.end());
        if (!crosses)
            clearCycles.insert(clearCycles.end(), copy.CyclesPerCall.begin(),
                               copy.CyclesPerCall.end());
    }
    if (cost.CrossingCopies.empty() || cost.ClearCopies.empty())
        return std::nullopt;
    cost.CrossingRuns = static_cast<int>(crossing.size());
    cost.ClearRuns = static_cast<int>(clear.size());
    cost.Ratio = HodgesLehmannRatio(crossing, clear);
    cost.ClearNsPerCall = Median(clear);
    if (!clearCycles.empty())
        cost.ClearCyclesPerCall = Median(clearCycles);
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
    if (!cost.Ratio.Interval) {
        cost.Text = tooFew + CopiesText(cost.CrossingCopies) +
                    (cost.CrossingCopies.size() == 1 ? " crosses" : " cross") +
                    " a 64-byte line; an interval needs " + RunsText(RunsOfEachToShow(1)) +
                    " of the crossing copies and as many of the others; these have " + runCounts;
        return cost;
    }
    const double ratio = cost.Ratio.Ratio;
    const std::string difference =
        CopiesThatCross(crossingRun) + " a 64-byte line, " +
        (crossingRun.size() == 1 ? "takes " : "take ") + figures.Percent(std::abs(ratio - 1)) +
        (ratio >= 1 ? " longer (" : " less (") + figures.IntervalPercent(*cost.Ratio.Interval) +
        ") than " + CopiesText(clearRun) + " over " + runCounts;
    const std::string moreOrLess = ratio >= 1 ? " more" : " less";
    std::string perCall =
        ": " + figures.NsPerCall(std::abs(ratio - 1) * cost.ClearNsPerCall) + moreOrLess;
    // In the processor's own units where the runs measured them, with the
    // interval in the same direction as the estimate.
    if (cost.ClearCyclesPerCall) {
        const double cycles = *cost.ClearCyclesPerCall;
        const double direction = ratio >= 1 ? 1 : -1;
        const auto [lower, upper] = *cost.Ratio.Interval;
        // The list form returns values: the pair form's references would
        // outlive the temporaries they name.
        const auto [from, to] =
            std::minmax({direction * (lower - 1) * cycles, direction * (upper - 1) * cycles});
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
    case TCrossingCostKind::ckTooFewRuns:
        cost.Text = tooFew + difference;
        break;
    }
    return cost;
}

std::string ImplementationList(const std::vector<TCrossingCost>& costs, TCrossingCostKind kind) {
    std::string list;
    for (const TCrossingCost& cost : costs)
        if (cost.Kind == kind)
            list += (list.empty() ? "" : ", ") + cost.Implementation;
    return list;
}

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
    if (crossings.Implementations.empty()) {
        crossings.Conclusion = "No branch-free implementation has copies on both sides of a "
                               "64-byte line where the block lies: another line offset tells "
                               "whether crossing one costs on this processor";
    } else if (any(TCrossingCostKind::ckShown)) {
        crossings.Kind = TCrossingCostKind::ckShown;
        crossings.Conclusion = "This processor shows a cost for crossing a 64-byte line (" +
                               ImplementationList(crossings.Implementations, crossings.Kind) + ")";
    } else if (any(TCrossingCostKind::ckNotShown)) {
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

struct TPooledRuns {
    std::string_view Implementation;
    std::vector<double> Figures;
};

// An implementation's runs on the copies that its verdict did not find
// slower than another of its copies: where a placement costs, the
// implementation is ranked at its best, and where none does, on all its runs.
TPooledRuns PooledRuns(const TImplementationVerdict& verdict, const TCopyTable& table,
                       const std::vector<TRunRecord>& runs) {
    TPooledRuns pooled{verdict.Implementation, {}};
    for (const TCopyRuns& copy : CopiesOf(verdict.Implementation, table, runs)) {
        const bool foundSlower =
            std::any_of(verdict.Pairs.begin(), verdict.Pairs.end(), [&](auto& pair) {
                return Differs(pair.Test) && pair.SlowerCopy == copy.Candidate->Copy;
            });
        if (!foundSlower)
            pooled.Figures.insert(pooled.Figures.end(), copy.Figures.begin(), copy.Figures.end());
    }
    return pooled;
}

// "GuiWrong: not ranked: GuiWrong_a failed validation (it changed ESI)", or
// nothing when no copy of `implementation` failed its last validation.
std::optional<std::string> FailedValidationText(std::string_view implementation,
                                                const TCopyTable& table,
                                                const std::map<std::string, std::string>& failed) {
    for (const TCopyEntry& copy : table) {
        if (copy.Implementation != implementation)
            continue;
        const auto found = failed.find(std::string(copy.Name));
        if (found != failed.end())
            return std::string(implementation) + ": not ranked: " + found->first +
                   " failed validation" + (found->second.empty() ? "" : " (" + found->second + ")");
    }
    return std::nullopt;
}

TRanking RankingOf(const std::vector<TImplementationVerdict>& verdicts, const TCopyTable& table,
                   const std::vector<TRunRecord>& runs, const TFigures& figures,
                   const std::map<std::string, std::string>& failedValidations) {
    TRanking ranking;
    std::vector<TPooledRuns> pools;
    for (const TImplementationVerdict& verdict : verdicts) {
        if (std::optional<std::string> failed =
                FailedValidationText(verdict.Implementation, table, failedValidations)) {
            ranking.FailedValidation.push_back(std::move(*failed));
            continue;
        }
        TPooledRuns pooled = PooledRuns(verdict, table, runs);
        if (pooled.Figures.empty())
            ranking.WithoutRuns.push_back(verdict.Implementation);
        else
            pools.push_back(std::move(pooled));
    }
    std::stable_sort(pools.begin(), pools.end(), [](const auto& a, const auto& b) {
        return Median(a.Figures) < Median(b.Figures);
    });
    const int neighbourTests = static_cast<int>(verdicts.size()) - 1;
    ranking.RunsOfEachToShow = RunsOfEachToShow(neighbourTests);

    if (pools.empty()) {
        const auto others = std::count_if(runs.begin(), runs.end(), [](const TRunRecord& run) {
            return run.CandidateIndex == NotACandidate;
        });
        ranking.Conclusion =
            others == 0
                ? "No benchmark runs yet"
                : "No candidate has run yet: " + RunsText(static_cast<int>(others)) + " timed " +
                      std::string(LibraryRoutineName) + ", active until a candidate is chosen";
        return ranking;
    }
    for (std::size_t k = 0; k < pools.size(); ++k) {
        TRankedImplementation entry{std::string(pools[k].Implementation),
                                    Median(pools[k].Figures),
                                    static_cast<int>(pools[k].Figures.size()),
                                    {},
                                    {}};
        if (k + 1 < pools.size())
            entry.AgainstNext = CompareSamples(pools[k + 1].Figures, pools[k].Figures);
        ranking.Entries.push_back(std::move(entry));
    }
    std::vector<TComparison*> neighbours;
    for (TRankedImplementation& entry : ranking.Entries)
        if (entry.AgainstNext)
            neighbours.push_back(&*entry.AgainstNext);
    JudgeFamily(neighbours, neighbourTests);

    for (std::size_t k = 0; k < ranking.Entries.size(); ++k) {
        TRankedImplementation& entry = ranking.Entries[k];
        entry.Text = std::to_string(k + 1) + ". " + entry.Implementation + ": " +
                     figures.NsPerCall(entry.MedianBestSliceNsPerCall) + " over " +
                     RunsText(entry.Runs);
        if (entry.AgainstNext)
            entry.Text +=
                "; " + figures.Sentence(*entry.AgainstNext, ranking.Entries[k + 1].Implementation,
                                        entry.Implementation);
    }

    ranking.LeadersIndistinguishable = 1;
    for (const TRankedImplementation& entry : ranking.Entries) {
        if (!entry.AgainstNext || entry.AgainstNext->Verdict != TPairVerdict::pvTie)
            break;
        ++ranking.LeadersIndistinguishable;
    }

    const TRankedImplementation& first = ranking.Entries.front();
    const std::string figure = figures.NsPerCall(first.MedianBestSliceNsPerCall);
    if (ranking.Entries.size() == 1) {
        ranking.Conclusion = first.Implementation + " alone has runs: " + figure;
        return ranking;
    }
    const TComparison& next = *first.AgainstNext;
    const std::string sentence =
        figures.Sentence(next, ranking.Entries[1].Implementation, first.Implementation);
    switch (next.Verdict) {
    case TPairVerdict::pvFaster:
    case TPairVerdict::pvSlower:
        ranking.Conclusion =
            first.Implementation + " is the fastest on this machine at " + figure + ": " + sentence;
        break;
    case TPairVerdict::pvTie: {
        ranking.Conclusion = "The leaders are a tie on this machine:";
        const char* separator = " ";
        for (const TRankedImplementation& leader :
             ranking.Entries | std::views::take(ranking.LeadersIndistinguishable)) {
            ranking.Conclusion += separator + leader.Implementation;
            separator = ", ";
        }
        // The first two are the pair the conclusion rests on.
        ranking.Conclusion += " (the first two: " + figures.Phrase(next) + ")";
        break;
    }
    case TPairVerdict::pvTooCloseToTell:
    case TPairVerdict::pvTooFewRuns:
        // "it is ahead of ...": the leader is named once.
        ranking.Conclusion =
            first.Implementation + " leads at " + figure +
            (AheadInEveryRun(next)
                 ? ": " + figures.Sentence(next, ranking.Entries[1].Implementation, "it")
                 : ", but " + sentence);
        break;
    }
    return ranking;
}

TCandidateInsight CandidateInsightOf(const TCopyEntry& candidate,
                                     const std::vector<TRunRecord>& runs) {
    TCandidateInsight insight;
    insight.Index = candidate.Index;
    insight.Name = std::string(candidate.Name);
    insight.Implementation = std::string(candidate.Implementation);
    insight.Copy = candidate.Copy;
    insight.Placement = *candidate.Placement;
    std::vector<double> milliseconds, best, interference, ticks, cycles, clocks;
    std::vector<double> countedCycles, instructions, branchMisses;
    for (const TRunRecord& run : runs) {
        if (run.CandidateIndex != candidate.Index)
            continue;
        milliseconds.push_back(static_cast<double>(run.Milliseconds));
        if (run.Slices) {
            best.push_back(run.Slices->BestSliceNsPerCall);
            interference.push_back(run.Slices->InterferenceShare);
            ticks.push_back(run.Slices->TicksPerCall);
            if (run.Slices->Cycles) {
                cycles.push_back(run.Slices->Cycles->BestSliceCyclesPerCall);
                clocks.push_back(run.Slices->Cycles->ClockGHz);
            }
        }
        if (run.Counters) {
            countedCycles.push_back(run.Counters->CyclesPerCall);
            instructions.push_back(run.Counters->InstructionsPerCall);
            branchMisses.push_back(run.Counters->BranchMissesPerCall);
        }
    }
    insight.Runs = static_cast<int>(milliseconds.size());
    if (!milliseconds.empty()) {
        const auto [min, max] = std::minmax_element(milliseconds.begin(), milliseconds.end());
        insight.Milliseconds = TSpreadOfRuns{Median(milliseconds), *min, *max};
    }
    if (!best.empty()) {
        insight.BestSliceNsPerCallMedian = Median(best);
        insight.InterferenceMedian = Median(interference);
        insight.TicksPerCallMedian = Median(ticks);
    }
    if (!cycles.empty()) {
        insight.BestSliceCyclesPerCallMedian = Median(cycles);
        insight.ClockGHzMedian = Median(clocks);
    }
    if (!countedCycles.empty())
        insight.CountersMedian =
            TCounterFigures{Median(countedCycles), Median(instructions), Median(branchMisses)};
    return insight;
}

std::vector<TWarning> WarningsOf(const TMachineConditions& conditions,
                                 const std::vector<TRunRecord>& runs, const TFigures& figures) {
    std::vector<TWarning> warnings;
    if (conditions.VirtualMachine)
        warnings.push_back({TWarningKind::wkVirtualMachine,
                            "Running in a virtual machine: other guests share its processors, "
                            "so figures vary from run to run"});
    if (!conditions.CounterInvariant)
        warnings.push_back({TWarningKind::wkCounterNotInvariant,
                            "The time-stamp counter does not tick at a constant rate: the slice "
                            "figures are left out"});
    std::vector<std::string> governors;
    for (const std::string& governor : conditions.ScalingGovernors)
        if (governor != "performance" &&
            std::find(governors.begin(), governors.end(), governor) == governors.end())
            governors.push_back(governor);
    for (const std::string& governor : governors)
        warnings.push_back(
            {TWarningKind::wkScalingGovernor,
             "Scaling governor \"" + governor +
                 "\" instead of \"performance\": the clock may change during a run"});
    if (conditions.PriorityRaiseRefused)
        warnings.push_back(
            {TWarningKind::wkPriorityRefused,
             "The priority raise was refused: other programs may interrupt the runs"});
    if (conditions.CountersRefusal)
        warnings.push_back({TWarningKind::wkNoPerformanceCounters,
                            CountersRefusalWarning(*conditions.CountersRefusal)});

    int loaded = 0;
    double highestLoad = 0;
    const TRunRecord* worst = nullptr;
    int disturbed = 0;
    for (const TRunRecord& run : runs) {
        if (run.LoadAverageAtStart && *run.LoadAverageAtStart > LoadAverageThreshold) {
            ++loaded;
            highestLoad = std::max(highestLoad, *run.LoadAverageAtStart);
        }
        if (run.Slices && run.Slices->InterferenceShare > InterferenceThreshold) {
            ++disturbed;
            if (!worst || run.Slices->InterferenceShare > worst->Slices->InterferenceShare)
                worst = &run;
        }
    }
    if (loaded > 0)
        warnings.push_back({TWarningKind::wkLoadAverage,
                            "The load average was above 1 at the start of " + RunsText(loaded) +
                                " (highest " + figures.Fixed(highestLoad, 2) +
                                "): other programs competed for the processors"});
    if (worst)
        warnings.push_back(
            {TWarningKind::wkInterference,
             RunsText(disturbed) + " lost more than " + figures.Percent(InterferenceThreshold) +
                 " of " + (disturbed == 1 ? "its" : "their") + " time to interference (worst " +
                 figures.Percent(worst->Slices->InterferenceShare) + ", run " +
                 std::to_string(worst->Sequence) + " of " + worst->CandidateName + ")"});
    return warnings;
}

} // namespace

std::string CountersRefusalWarning(const std::string& refusal) {
    return "No performance counters: " + refusal +
           "; cycles come from the calibration slices alone";
}

void TInsightRecords::Add(TRunRecord record) {
    // Runs of unloaded routines leave gaps: a number stays the run's own.
    record.Sequence = Records.empty() ? 1 : Records.back().Sequence + 1;
    record.BlockPlacement = Placement;
    Records.push_back(std::move(record));
    ++Revision_;
}

void TInsightRecords::PlaceBlock(TBlockPlacement placement, const TLineMap& map) {
    Placement = placement;
    Map = map;
    ++Revision_;
}

std::optional<int> TInsightRecords::CandidateAt(std::uint32_t address) const {
    for (const TCopyEntry& copy : CopyTable(Map, Loaded))
        if (copy.Placement->Address == address)
            return copy.Index;
    return std::nullopt;
}

std::string TInsightRecords::CandidateName(int index) const {
    const TCopyTable table = CopyTable(Map, Loaded);
    return std::string(table.at(static_cast<std::size_t>(index)).Name);
}

void TInsightRecords::PlaceLoadedCopies(std::vector<TLoadedCopyPlace> copies) {
    const auto stillLoaded = [&](const TRunRecord& run) {
        const auto loaded = static_cast<std::size_t>(run.CandidateIndex - CandidateCount);
        return run.CandidateIndex < CandidateCount ||
               (loaded < copies.size() && copies[loaded].Name == run.CandidateName);
    };
    std::erase_if(Records, std::not_fn(stillLoaded));
    Loaded = std::move(copies);
    const TCopyTable table = CopyTable(Map, Loaded);
    std::erase_if(FailedValidations, [&](const auto& failure) {
        return std::none_of(table.begin(), table.end(),
                            [&](const TCopyEntry& copy) { return copy.Name == failure.first; });
    });
    ++Revision_;
}

void TInsightRecords::SetValidationFailure(const std::string& copyName,
                                           std::optional<std::string> failure) {
    if (failure)
        FailedValidations[copyName] = std::move(*failure);
    else
        FailedValidations.erase(copyName);
    ++Revision_;
}

std::vector<TRunRecord> TInsightRecords::RunsAtThePlacement() const {
    std::vector<TRunRecord> runs;
    std::copy_if(Records.begin(), Records.end(), std::back_inserter(runs),
                 [this](const TRunRecord& run) { return run.BlockPlacement == Placement; });
    return runs;
}

void TInsightRecords::SetMachineConditions(TMachineConditions conditions) {
    Conditions = std::move(conditions);
    ++Revision_;
}

void TInsightRecords::SetBatchProgress(std::optional<TBatchProgress> progress) {
    Progress = std::move(progress);
    ++Revision_;
}

void TInsightRecords::Clear() {
    Records.clear();
    Progress.reset();
    ++Revision_;
}

TInsightSnapshot TInsightRecords::Snapshot() const {
    const std::vector<TRunRecord> runs = RunsAtThePlacement();
    TInsightSnapshot snapshot;
    const TCopyTable table = CopyTable(Map, Loaded);
    for (const TCopyEntry& candidate : table)
        snapshot.Candidates.push_back(CandidateInsightOf(candidate, runs));
    const TFigures figures(Locale);
    for (std::string_view implementation : Implementations(table))
        snapshot.Verdicts.push_back(VerdictOf(implementation, table, runs, figures));
    snapshot.Ranking = RankingOf(snapshot.Verdicts, table, runs, figures, FailedValidations);
    snapshot.LineCrossings = LineCrossingsOf(table, runs, figures);
    snapshot.Warnings = WarningsOf(Conditions, runs, figures);
    snapshot.Batch = Progress;
    snapshot.Runs = Records;
    snapshot.BlockPlacement = Placement;
    return snapshot;
}

const TCandidateInsight* CandidateOf(const TInsightSnapshot& snapshot, const TRunRecord& run) {
    if (run.CandidateIndex < 0)
        return nullptr;
    const auto index = static_cast<std::size_t>(run.CandidateIndex);
    return index < snapshot.Candidates.size() ? &snapshot.Candidates[index] : nullptr;
}
