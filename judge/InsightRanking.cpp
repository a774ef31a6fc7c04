/*
 * Orders the implementations by the median of their runs' figures and words the outcome. The
 * verdicts over each implementation's copies decide which runs are pooled; an implementation with
 * a failed copy or with no runs gets no place. Each pool is compared with the next slower one, and
 * these comparisons are judged together before the entry texts, the count of tied leaders and the
 * conclusion are taken from them.
 */
#include "judge/InsightParts.h"

#include "judge/Statistics.h"
#include "platform/UserLocale.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <ranges>
#include <utility>

namespace InsightParts {

namespace {

// The name is a view, so a pool must not outlive the text it points into; the ranking's entries
// take a string of their own.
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
        // A copy is dropped only as the slower side of a pair whose test differs; a tie drops
        // neither. If c is found slower than a and no other pair differs, the runs of a and b are
        // pooled.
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
    // The first failed copy in table order is the one named; further failed copies go unmentioned.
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

} // namespace

TRanking RankingOf(const std::vector<TImplementationVerdict>& verdicts, const TCopyTable& table,
                   const std::vector<TRunRecord>& runs, const TFigures& figures,
                   const std::map<std::string, std::string>& failedValidations) {
    TRanking ranking;
    std::vector<TPooledRuns> pools;
    for (const TImplementationVerdict& verdict : verdicts) {
        // One failed copy keeps the whole implementation out, even when its other copies have
        // runs. Testing this before pooling keeps it from being listed as without runs too.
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
    // Equal medians keep the order of `verdicts`, so the same input gives the same ranking.
    std::stable_sort(pools.begin(), pools.end(), [](const auto& a, const auto& b) {
        return Median(a.Figures) < Median(b.Figures);
    });
    // Counted from all verdicts, not from the comparisons made: with 6 verdicts it is 5, even if
    // only 3 have runs and 2 comparisons follow.
    const int neighbourTests = static_cast<int>(verdicts.size()) - 1;
    ranking.RunsOfEachToShow = RunsOfEachToShow(neighbourTests);

    // Leaves before anything below takes the first entry, which needs at least one pool.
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
        // The slower neighbour is the first sample and the entry itself the second; the sentences
        // below name them in the same order. The last entry has no neighbour and stays without a
        // comparison.
        if (k + 1 < pools.size())
            entry.AgainstNext = CompareSamples(pools[k + 1].Figures, pools[k].Figures);
        ranking.Entries.push_back(std::move(entry));
    }
    // These point into the entries, so they are collected only when the vector has stopped
    // growing; an earlier push_back could have moved the comparisons.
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

    // Counts the leader and then every tie in an unbroken chain: tie, tie, faster gives 3. Only
    // neighbours are compared, so the first and third of such a chain have no test of their own.
    ranking.LeadersIndistinguishable = 1;
    for (const TRankedImplementation& entry : ranking.Entries) {
        if (!entry.AgainstNext || entry.AgainstNext->Verdict != TPairVerdict::pvTie)
            break;
        ++ranking.LeadersIndistinguishable;
    }

    const TRankedImplementation& first = ranking.Entries.front();
    const std::string figure = figures.NsPerCall(first.MedianBestSliceNsPerCall);
    // A lone entry has no comparison, so it must leave before the first entry's is dereferenced.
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
    // Neither verdict lets the first be called the fastest, so it only leads; being ahead in every
    // run decides whether the sentence supports the lead or qualifies it with "but".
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

} // namespace InsightParts
