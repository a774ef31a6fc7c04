/*
 * Keeps the records of benchmark runs and derives from them what can be said with statistical
 * backing: whether the copies of an implementation differ, how the implementations rank, and which
 * conditions disturbed the runs. TInsightRecords holds the state and raises its revision on each
 * change, while Snapshot recomputes every conclusion from the records. Only runs made at the
 * present block placement count towards conclusions, although the snapshot carries all of them.
 * Comparisons are first computed one by one and then marked together as a family, because the
 * correction for many tests needs all their p-values at once.
 */
#include "runs/InsightModel.h"

#include "runs/LineMap.h"
#include "runs/RunTexts.h"
#include "runs/SingleRuns.h"
#include "runs/Statistics.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <utility>

namespace {

// A rank test needs this many runs of each sample before it may say anything.
constexpr int MinRunsPerCopy = 3;
// The share of the differences called real that may be noise, over the
// tests of one question (the pairs of one implementation's copies, or the
// neighbours of the ranking). Bonferroni's bound, much stricter, missed a copy
// that crosses a line in 2 of 5 Bench Tests where two of its runs met a slow host.
constexpr double FalseDiscoveryRate = 0.05;
// A difference smaller than this share is not worth telling, however sure.
constexpr double SmallestDifference = 0.03;
// Above this share of a run lost to interference the run is called disturbed.
constexpr double InterferenceThreshold = 0.10;
// A load has to exceed this to count, so exactly 1.0 gives no warning. The warning's text spells
// out "above 1" and has to change along with this value.
constexpr double LoadAverageThreshold = 1.0;

// Turns the time of a whole run into nanoseconds per call, so that it has the same unit as the
// slice figures.
constexpr double CallsPerRun = CallsPerBenchmarkPass * BenchmarkRepeatCount;
constexpr double NanosecondsPerMillisecond = 1e6;

std::string Fixed(double value, int digits) {
    char text[32];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, digits);
    return std::string(text, result.ptr);
}

// Takes a share, not a ratio: 0.103 gives "10.3%". Callers with a ratio subtract 1 first.
std::string Percent(double share) {
    return Fixed(100 * share, 1) + "%";
}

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

// BeyondNoise is left to the family of tests the comparison belongs to.
TComparison Compare(const std::vector<double>& first, const std::vector<double>& second) {
    // The order of the arguments matters: MedianRatio is the first sample over the second. Callers
    // pass the slower sample first, so a ratio of 1.2 reads as 20% slower.
    const TRankTest test = MannWhitneyU(first, second);
    TComparison comparison;
    comparison.U = test.U;
    comparison.PValue = test.PValue;
    comparison.EffectSize = test.EffectSize;
    const double secondMedian = Median(second);
    // A second median of 0 allows no ratio. The 1 stands for no difference, and MarkBeyondNoise
    // then never marks the pair.
    comparison.MedianRatio = secondMedian > 0 ? Median(first) / secondMedian : 1;
    return comparison;
}

// Marks the comparisons of one question that find a difference worth telling.
void MarkBeyondNoise(const std::vector<TComparison*>& family) {
    // The p-values keep the order of `family`, so effects[k] belongs to family[k]. The whole
    // family has to be passed in one call, because each outcome depends on the other p-values.
    std::vector<double> pValues;
    for (const TComparison* comparison : family)
        pValues.push_back(comparison->PValue);
    const std::vector<bool> effects = BenjaminiHochberg(pValues, FalseDiscoveryRate);
    // Both tests must hold. A ratio of 1.02 is 0.02 from 1 and stays unmarked however small its
    // p-value is; 0.95 is 0.05 away and may be marked.
    for (std::size_t k = 0; k < family.size(); ++k)
        family[k]->BeyondNoise =
            effects[k] && std::abs(family[k]->MedianRatio - 1) >= SmallestDifference;
}

// The pointers refer to CandidateTable and to the caller's line map, so a value of this type must
// not outlive that map.
struct TCopyRuns {
    const TCandidate* Candidate;
    const TLinePlacement* Placement;
    std::vector<double> Figures;
};

// Gives one entry per copy in table order, including copies without runs. VerdictOf needs those
// empty entries to see which copy still lacks runs. The map must have an entry at each candidate's
// Index.
std::vector<TCopyRuns> CopiesOf(std::string_view implementation, const TLineMap& map,
                                const std::vector<TRunRecord>& runs) {
    std::vector<TCopyRuns> copies;
    for (const TCandidate& candidate : CandidateTable)
        if (candidate.Implementation == implementation) {
            TCopyRuns copy{&candidate, &map[static_cast<std::size_t>(candidate.Index)], {}};
            for (const TRunRecord& run : runs)
                if (run.CandidateIndex == candidate.Index)
                    copy.Figures.push_back(ComparedFigure(run));
            copies.push_back(std::move(copy));
        }
    return copies;
}

// Each name appears once, at the place of its first candidate in the table. The order of the
// verdicts follows from this, as does the order of equal medians in the ranking.
std::vector<std::string_view> Implementations() {
    std::vector<std::string_view> names;
    for (const TCandidate& candidate : CandidateTable)
        if (std::find(names.begin(), names.end(), candidate.Implementation) == names.end())
            names.push_back(candidate.Implementation);
    return names;
}

// The note starts with a space so that it can follow a copy's name directly, and is empty for a
// copy that crosses no line.
std::string LineNote(bool crossesLine) {
    return crossesLine ? " (crosses a 64-byte line)" : "";
}

// Passes through three outcomes in turn: too few runs, no difference found, or the largest real
// difference. The implementation must occur in CandidateTable, since the code below reads the
// entry with the fewest runs without checking that there is one.
TImplementationVerdict VerdictOf(std::string_view implementation, const TLineMap& map,
                                 const std::vector<TRunRecord>& runs) {
    TImplementationVerdict verdict;
    verdict.Implementation = std::string(implementation);
    const std::vector<TCopyRuns> copies = CopiesOf(implementation, map, runs);

    const auto fewest = std::min_element(copies.begin(), copies.end(), [](auto& a, auto& b) {
        return a.Figures.size() < b.Figures.size();
    });
    // The copy with the fewest runs decides for all. With 5, 3 and 1 runs the verdict asks for 3 -
    // 1 = 2 more of the last copy, and no pair is tested yet. Among equals the first copy in the
    // table is named.
    const int fewestRuns = static_cast<int>(fewest->Figures.size());
    if (fewestRuns < MinRunsPerCopy) {
        verdict.Kind = TVerdictKind::vkTooFewRuns;
        verdict.RunsNeeded = MinRunsPerCopy - fewestRuns;
        verdict.Text = verdict.Implementation + ": " + RunsText(verdict.RunsNeeded, " more") +
                       " of copy " + fewest->Candidate->Copy + " needed to compare its copies";
        return verdict;
    }

    // Takes each pair once: three copies give three comparisons.
    for (std::size_t i = 0; i < copies.size(); ++i)
        for (std::size_t j = i + 1; j < copies.size(); ++j) {
            // Putting the slower copy first keeps the ratio at 1 or above, which the search for
            // the largest difference and the wording "slower than" both rely on.
            const bool firstSlower = Median(copies[i].Figures) >= Median(copies[j].Figures);
            const TCopyRuns& slower = firstSlower ? copies[i] : copies[j];
            const TCopyRuns& faster = firstSlower ? copies[j] : copies[i];
            verdict.Pairs.push_back({slower.Candidate->Copy, faster.Candidate->Copy,
                                     slower.Placement->CrossesLine, faster.Placement->CrossesLine,
                                     Compare(slower.Figures, faster.Figures)});
        }
    // The pointers lead into verdict.Pairs, so they are taken only once it is complete; a later
    // push_back could move the elements and leave them dangling.
    std::vector<TComparison*> family;
    for (TCopyComparison& pair : verdict.Pairs)
        family.push_back(&pair.Test);
    MarkBeyondNoise(family);
    // Runs after the marking, since it reads BeyondNoise and copies the pair. Of two equal ratios
    // the earlier pair is kept.
    for (const TCopyComparison& pair : verdict.Pairs)
        if (pair.Test.BeyondNoise &&
            (!verdict.Largest || pair.Test.MedianRatio > verdict.Largest->Test.MedianRatio))
            verdict.Largest = pair;

    if (!verdict.Largest) {
        verdict.Kind = TVerdictKind::vkNoDifference;
        verdict.Text = verdict.Implementation + ": its copies cannot be told apart in " +
                       std::to_string(fewestRuns) + " or more runs each";
        return verdict;
    }
    // A ratio of 1.083 is told as "8.3% slower". The p-value shown is that of the single test, not
    // one adjusted for the family.
    const TCopyComparison& largest = *verdict.Largest;
    verdict.Kind = TVerdictKind::vkCopiesDiffer;
    verdict.Text = verdict.Implementation + ": copy " + largest.SlowerCopy +
                   LineNote(largest.SlowerCrossesLine) + " is " +
                   Percent(largest.Test.MedianRatio - 1) + " slower than copy " +
                   largest.FasterCopy + LineNote(largest.FasterCrossesLine) +
                   " (p = " + Fixed(largest.Test.PValue, 4) + ")";
    return verdict;
}

// One implementation's figures from several copies, merged into a single sample for the ranking.
struct TPooledRuns {
    std::string_view Implementation;
    std::vector<double> Figures;
};

// An implementation's runs on the copies that cross no line; all its runs
// when no such copy has run yet (a Spread Test of a crossing copy alone).
TPooledRuns PooledRuns(std::string_view implementation, const TLineMap& map,
                       const std::vector<TRunRecord>& runs) {
    TPooledRuns pooled{implementation, {}};
    const std::vector<TCopyRuns> copies = CopiesOf(implementation, map, runs);
    // A copy that crosses no line counts only if it has runs. Otherwise the filter below would
    // leave the pool empty although a crossing copy has been measured.
    const bool anyClear = std::any_of(copies.begin(), copies.end(), [](auto& copy) {
        return !copy.Placement->CrossesLine && !copy.Figures.empty();
    });
    for (const TCopyRuns& copy : copies)
        if (!anyClear || !copy.Placement->CrossesLine)
            pooled.Figures.insert(pooled.Figures.end(), copy.Figures.begin(), copy.Figures.end());
    return pooled;
}

// Orders implementations by their median, fastest first, and tests each only against the one after
// it. The conclusion is worded from those neighbouring tests, so the entries must be complete,
// then marked, before it is written.
TRanking RankingOf(const TLineMap& map, const std::vector<TRunRecord>& runs) {
    std::vector<TPooledRuns> pools;
    for (std::string_view implementation : Implementations()) {
        TPooledRuns pooled = PooledRuns(implementation, map, runs);
        // An implementation without runs has no median and does not appear in the ranking.
        if (!pooled.Figures.empty())
            pools.push_back(std::move(pooled));
    }
    // The stable sort leaves equal medians in table order, so the same runs always give the same
    // ranking.
    std::stable_sort(pools.begin(), pools.end(), [](const auto& a, const auto& b) {
        return Median(a.Figures) < Median(b.Figures);
    });

    TRanking ranking;
    if (pools.empty()) {
        ranking.Conclusion = "No benchmark runs yet";
        return ranking;
    }
    for (std::size_t k = 0; k < pools.size(); ++k) {
        TRankedImplementation entry{std::string(pools[k].Implementation),
                                    Median(pools[k].Figures),
                                    static_cast<int>(pools[k].Figures.size()),
                                    {}};
        // The last entry has no successor, and a pair in which either side has fewer than 3 runs
        // is left untested, so AgainstNext stays empty. The next, slower pool goes first: medians
        // of 1.2 and 1.0 give a ratio of 1.2, told as 20.0% ahead.
        if (k + 1 < pools.size() && pools[k].Figures.size() >= MinRunsPerCopy &&
            pools[k + 1].Figures.size() >= MinRunsPerCopy)
            entry.AgainstNext = Compare(pools[k + 1].Figures, pools[k].Figures);
        ranking.Entries.push_back(std::move(entry));
    }
    // As with the pairs of copies, the pointers are taken only after the last push_back into
    // Entries.
    std::vector<TComparison*> neighbours;
    for (TRankedImplementation& entry : ranking.Entries)
        if (entry.AgainstNext)
            neighbours.push_back(&*entry.AgainstNext);
    MarkBeyondNoise(neighbours);

    // Counts the leader itself, then goes on while each gap to the next entry was tested and not
    // found real. If the first gap is not real but the second is, the count is 2. Only neighbours
    // are compared, so the first and last of a longer group have not been tested against each
    // other.
    ranking.LeadersIndistinguishable = 1;
    for (const TRankedImplementation& entry : ranking.Entries) {
        if (!entry.AgainstNext || entry.AgainstNext->BeyondNoise)
            break;
        ++ranking.LeadersIndistinguishable;
    }

    const TRankedImplementation& first = ranking.Entries.front();
    const std::string figure = Fixed(first.MedianBestSliceNsPerCall, 3) + " ns per call";
    // The order of these cases matters: a sole entry has no AgainstNext either, and the cases
    // after it read Entries[1]. The last case is reached only when the first gap was tested and
    // not marked, so at least two names are listed.
    if (ranking.Entries.size() == 1)
        ranking.Conclusion = first.Implementation + " alone has runs: " + figure;
    else if (!first.AgainstNext)
        ranking.Conclusion = first.Implementation + " leads at " + figure +
                             "; more runs are needed to tell it from " +
                             ranking.Entries[1].Implementation;
    else if (first.AgainstNext->BeyondNoise)
        ranking.Conclusion = first.Implementation + " is the fastest here at " + figure + ", " +
                             Percent(first.AgainstNext->MedianRatio - 1) + " ahead of " +
                             ranking.Entries[1].Implementation;
    else {
        ranking.Conclusion = "The leaders cannot be told apart on this machine:";
        for (int k = 0; k < ranking.LeadersIndistinguishable; ++k)
            ranking.Conclusion += (k == 0 ? " " : ", ") + ranking.Entries[k].Implementation;
    }
    return ranking;
}

// Summarises one candidate. The millisecond figures cover all its runs, but the slice medians
// cover only runs that have slices, so they may rest on fewer runs than Runs says.
TCandidateInsight CandidateInsightOf(const TCandidate& candidate, const TLinePlacement& placement,
                                     const std::vector<TRunRecord>& runs) {
    TCandidateInsight insight;
    insight.Index = candidate.Index;
    insight.Name = std::string(candidate.DisplayName);
    insight.Implementation = std::string(candidate.Implementation);
    insight.Copy = candidate.Copy;
    insight.Placement = placement;
    std::vector<double> milliseconds, best, interference, ticks;
    for (const TRunRecord& run : runs) {
        if (run.CandidateIndex != candidate.Index)
            continue;
        milliseconds.push_back(static_cast<double>(run.Milliseconds));
        if (run.Slices) {
            best.push_back(run.Slices->BestSliceNsPerCall);
            interference.push_back(run.Slices->InterferenceShare);
            ticks.push_back(run.Slices->TicksPerCall);
        }
    }
    insight.Runs = static_cast<int>(milliseconds.size());
    // Without runs the spread stays unset, so a candidate not yet measured differs from one with a
    // measured value.
    if (!milliseconds.empty()) {
        const auto [min, max] = std::minmax_element(milliseconds.begin(), milliseconds.end());
        insight.Milliseconds = TSpreadOfRuns{Median(milliseconds), *min, *max};
    }
    // The three slice vectors are filled together, so one check is enough for all of them.
    if (!best.empty()) {
        insight.BestSliceNsPerCallMedian = Median(best);
        insight.InterferenceMedian = Median(interference);
        insight.TicksPerCallMedian = Median(ticks);
    }
    return insight;
}

// Warnings about the machine come first, then those about the runs. Machine warnings appear even
// when there are no runs.
std::vector<TWarning> WarningsOf(const TMachineConditions& conditions,
                                 const std::vector<TRunRecord>& runs) {
    std::vector<TWarning> warnings;
    if (conditions.VirtualMachine)
        warnings.push_back({TWarningKind::wkVirtualMachine,
                            "Running in a virtual machine: other guests share its processors, "
                            "so figures vary from run to run"});
    if (!conditions.CounterInvariant)
        warnings.push_back({TWarningKind::wkCounterNotInvariant,
                            "The time-stamp counter does not tick at a constant rate: the slice "
                            "figures are left out"});
    // Each governor other than "performance" is named once, in order of first appearance: eight
    // processors that all report "powersave" give one warning, not eight.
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

    int loaded = 0;
    double highestLoad = 0;
    // Points into `runs`, which stays unchanged throughout. It is set exactly when `disturbed`
    // first goes above 0, so it also tells whether there is anything to report.
    const TRunRecord* worst = nullptr;
    int disturbed = 0;
    for (const TRunRecord& run : runs) {
        // A run whose load average is not known is passed over instead of being taken as idle.
        if (run.LoadAverageAtStart && *run.LoadAverageAtStart > LoadAverageThreshold) {
            ++loaded;
            highestLoad = std::max(highestLoad, *run.LoadAverageAtStart);
        }
        // A run without slices has no interference share and is not counted. Of two runs with
        // equal shares the earlier stays the worst.
        if (run.Slices && run.Slices->InterferenceShare > InterferenceThreshold) {
            ++disturbed;
            if (!worst || run.Slices->InterferenceShare > worst->Slices->InterferenceShare)
                worst = &run;
        }
    }
    if (loaded > 0)
        warnings.push_back({TWarningKind::wkLoadAverage,
                            "The load average was above 1 at the start of " + RunsText(loaded) +
                                " (highest " + Fixed(highestLoad, 2) +
                                "): other programs competed for the processors"});
    if (worst)
        warnings.push_back(
            {TWarningKind::wkInterference,
             RunsText(disturbed) + " lost more than " + Percent(InterferenceThreshold) + " of " +
                 (disturbed == 1 ? "its" : "their") + " time to interference (worst " +
                 Percent(worst->Slices->InterferenceShare) + ", run " +
                 std::to_string(worst->Sequence) + " of " + worst->CandidateName + ")"});
    return warnings;
}

} // namespace

// The sequence number and the placement are set here and replace whatever the caller put in.
// Numbers start at 1 and continue across placements, so a run keeps its number when the block
// moves.
void TInsightRecords::Add(TRunRecord record) {
    record.Sequence = static_cast<int>(Records.size()) + 1;
    record.BlockPlacement = Placement;
    Records.push_back(std::move(record));
    ++Revision_;
}

// Placement and Map must change together, because the map tells which copies cross a line at that
// placement. Earlier runs are kept: they drop out of the conclusions and return when their
// placement is set again.
void TInsightRecords::PlaceBlock(TBlockPlacement placement, const TLineMap& map) {
    Placement = placement;
    Map = map;
    ++Revision_;
}

// Runs made at different placements must not be mixed, since the same copy may cross a line at one
// and not at another. The copies keep their order and sequence numbers.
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

// An empty value removes the progress, so a snapshot taken afterwards carries no batch.
void TInsightRecords::SetBatchProgress(std::optional<TBatchProgress> progress) {
    Progress = std::move(progress);
    ++Revision_;
}

// Removes the runs and the batch progress but keeps the placement, its map and the machine
// conditions. The next run added is number 1 again, while the revision goes on rising.
void TInsightRecords::Clear() {
    Records.clear();
    Progress.reset();
    ++Revision_;
}

// The runs are filtered once, and every conclusion uses that same selection, so the candidates,
// verdicts, ranking and warnings agree with each other. Everything is recomputed on each call.
TInsightSnapshot TInsightRecords::Snapshot() const {
    const std::vector<TRunRecord> runs = RunsAtThePlacement();
    TInsightSnapshot snapshot;
    for (const TCandidate& candidate : CandidateTable)
        snapshot.Candidates.push_back(
            CandidateInsightOf(candidate, Map[static_cast<std::size_t>(candidate.Index)], runs));
    for (std::string_view implementation : Implementations())
        snapshot.Verdicts.push_back(VerdictOf(implementation, Map, runs));
    snapshot.Ranking = RankingOf(Map, runs);
    snapshot.Warnings = WarningsOf(Conditions, runs);
    snapshot.Batch = Progress;
    // All records go in here, not just those at the present placement, so this list can be longer
    // than the counts given for the candidates.
    snapshot.Runs = Records;
    snapshot.BlockPlacement = Placement;
    return snapshot;
}
