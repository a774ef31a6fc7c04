#pragma once
#include "candidates/CandidatePlacement.h"
#include "judge/LineMap.h"
#include "judge/Statistics.h"
#include "judge/Verdict.h"
#include "measure/RunRecord.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class IUserLocale;

// What the figures of the benchmark runs mean: the per-run records, where each
// copy lies in the cache lines, a verdict per implementation, a ranking across
// implementations and the conditions that explain noise. Plain values, read by
// the insight window and the exports.

struct TSpreadOfRuns {
    double Median = 0, Min = 0, Max = 0;
};

// Per candidate, over its runs since the last Clear.
struct TCandidateInsight {
    int Index = 0;
    std::string Name;
    std::string Implementation;
    char Copy = 'a';
    TLinePlacement Placement;
    int Runs = 0;
    std::optional<TSpreadOfRuns> Milliseconds;      // absent without runs
    std::optional<double> BestSliceNsPerCallMedian; // absent without slice figures
    std::optional<double> InterferenceMedian;
    std::optional<double> TicksPerCallMedian;
    std::optional<double> BestSliceCyclesPerCallMedian; // absent without calibrated runs
    std::optional<double> ClockGHzMedian;
    std::optional<TCounterFigures> CountersMedian; // each figure's median; absent without counters
};

struct TCopyComparison {
    char SlowerCopy = 'a', FasterCopy = 'b';
    bool SlowerCrossesLine = false, FasterCrossesLine = false;
    TComparison Test; // slower copy's runs against the faster copy's
};

enum class TVerdictKind {
    vkTooFewRuns,     // no pair of copies has runs enough to tell a difference
    vkNoDifference,   // the pairs that could tell are ties
    vkTooCloseToTell, // some pairs could have shown a difference, none did, not all are ties
    vkCopiesDiffer,   // at least one pair of copies differs
};

struct TImplementationVerdict {
    std::string Implementation;
    TVerdictKind Kind = TVerdictKind::vkTooFewRuns;
    // Runs of each copy from which copies wholly apart are found different,
    // whatever the other pairs show.
    int RunsOfEachToShow = 0;
    // Runs of each copy from which a difference of 5% can show where runs
    // spread as its pairs' do (the most of them).
    int RunsOfEachNeeded = 0;
    std::vector<TCopyComparison> Pairs;     // every pair of copies that both have runs
    std::optional<TCopyComparison> Largest; // the pair that differs most
    std::string Text;                       // one line for the window
};

struct TRankedImplementation {
    std::string Implementation;
    // Over the runs of its copies that were not found slower than another of its copies.
    double MedianBestSliceNsPerCall = 0;
    int Runs = 0;
    // The next in the ranking against this one; absent for the last.
    std::optional<TComparison> AgainstNext;
    std::string Text; // one line for the window, with the verdict against the next
};

struct TRanking {
    std::vector<TRankedImplementation> Entries; // the implementations with runs, fastest first
    std::vector<std::string> WithoutRuns;       // the others, in list order
    // The implementations a copy of which failed its last validation, never
    // ranked, in list order: one line each for the window, with the failure.
    std::vector<std::string> FailedValidation;
    int LeadersIndistinguishable = 1; // how many at the top are a tie
    // Runs of each implementation from which neighbours wholly apart are
    // found different, whatever the others show.
    int RunsOfEachToShow = 0;
    std::string Conclusion; // one line for the window
};

enum class TWarningKind {
    wkVirtualMachine,
    wkLoadAverage,
    wkScalingGovernor,
    wkInterference,
    wkPriorityRefused,
    wkCounterNotInvariant,
    wkNoPerformanceCounters,
};

struct TWarning {
    TWarningKind Kind;
    std::string Text;
};

// The warning on performance counters that the kernel refused for `refusal`.
std::string CountersRefusalWarning(const std::string& refusal);

// The state of a batch while it runs.
struct TBatchProgress {
    std::string RunningCandidate;
    int CandidatesLeft = 0;            // after the running one
    std::optional<double> SecondsLeft; // absent until a first candidate has finished
};

// The machine's conditions, read once at start-up or when they change.
struct TMachineConditions {
    bool VirtualMachine = false;
    bool CounterInvariant = true;
    // Every scaling governor that the kernel exposes, one per processor; empty where none.
    std::vector<std::string> ScalingGovernors;
    bool PriorityRaiseRefused = false;
    // Why the kernel gave no performance counters; absent until it refused them.
    std::optional<std::string> CountersRefusal = std::nullopt;
};

// What the runs show of the cost of crossing a 64-byte line.
enum class TCrossingCostKind {
    ckTooFewRuns, // no interval yet, or one that reaches both sides of the tie margin
    ckShown,      // crossing copies slower, by at least the tie margin
    ckNotShown,   // any cost lies within the tie margin
};

// One branch-free implementation's copies that cross a line against its
// copies that do not, where the block lies now. A branch-free copy's cost
// does not move with the data, so a difference between its copies is their
// places'.
struct TCrossingCost {
    std::string Implementation;
    std::vector<char> CrossingCopies, ClearCopies;
    int CrossingRuns = 0, ClearRuns = 0;
    // How many times the clear copies' runs the crossing copies' take.
    TRatioEstimate Ratio;
    // The clear copies' median time per call, which turns the ratio into a
    // time; in core cycles where their runs measured them.
    double ClearNsPerCall = 0;
    std::optional<double> ClearCyclesPerCall;
    TCrossingCostKind Kind = TCrossingCostKind::ckTooFewRuns;
    std::string Text; // one line for the window
};

// Whether this processor shows the line map's predicted crossing cost.
struct TLineCrossings {
    // Shown where one implementation shows it; not shown where every one
    // that tells shows none.
    TCrossingCostKind Kind = TCrossingCostKind::ckTooFewRuns;
    std::vector<TCrossingCost> Implementations; // with copies on both sides of a line
    std::string Conclusion;                     // one line for the window
};

// A copy of a routine loaded from a file, where it lies now.
struct TLoadedCopyPlace {
    std::string Name;           // "MyMax_a"
    std::string Implementation; // the routine's name
    char Copy = 'a';
    TLinePlacement Placement;
};

struct TInsightSnapshot {
    // The 24 in list order, then the loaded copies in the order they were
    // loaded; a run's candidate index is its place here.
    std::vector<TCandidateInsight> Candidates;
    std::vector<TImplementationVerdict> Verdicts; // one per implementation, in list order
    TRanking Ranking;
    TLineCrossings LineCrossings;
    std::vector<TWarning> Warnings;
    std::optional<TBatchProgress> Batch; // absent when no batch runs
    std::vector<TRunRecord> Runs;        // in the order they were taken, at every placement
    // The placement that the line map and every figure above belong to.
    TBlockPlacement BlockPlacement = TBlockPlacement::bpAsLinked;
};

// The candidate a run was taken of; null for an index outside the snapshot's.
const TCandidateInsight* CandidateOf(const TInsightSnapshot& snapshot, const TRunRecord& run);

// The records of the benchmark runs since start-up or the last Clear, and the
// snapshot made of them.
class TInsightRecords {
public:
    // `locale` writes the figures of the texts; `map`: where the copies lie,
    // this program's own placement unless a test places the block elsewhere.
    explicit TInsightRecords(const IUserLocale& locale, TLineMap map = LineMap())
        : Locale(locale), Map(map) {}

    void Add(TRunRecord record); // numbers it in sequence and stamps the placement
    // The block moved to `placement`, where the copies lie as `map` says. The
    // figures follow it: runs at other placements are kept, for the exports
    // and for a return, but take no part in them.
    void PlaceBlock(TBlockPlacement placement, const TLineMap& map);
    TBlockPlacement BlockPlacement() const { return Placement; }
    // The candidate or loaded copy whose routine starts at `address` where
    // it lies now: an index of the snapshot's candidates.
    std::optional<int> CandidateAt(std::uint32_t address) const;
    // The name of the snapshot's candidate `index`.
    std::string CandidateName(int index) const;
    // The copies of the routines loaded now, numbered from CandidateCount on.
    // The runs of copies no longer loaded go with them.
    void PlaceLoadedCopies(std::vector<TLoadedCopyPlace> copies);
    const std::vector<TLoadedCopyPlace>& LoadedCopies() const { return Loaded; }
    // How the last validation of copy `copyName` went: nothing when it
    // passed, else why it failed. An implementation with a failed copy is
    // never ranked. Kept over Clear, as long as the copy is there.
    void SetValidationFailure(const std::string& copyName, std::optional<std::string> failure);
    void SetMachineConditions(TMachineConditions conditions);
    const TMachineConditions& MachineConditions() const { return Conditions; }
    void SetBatchProgress(std::optional<TBatchProgress> progress);
    void Clear(); // the records and the batch progress; the machine's conditions stay

    const std::vector<TRunRecord>& Runs() const { return Records; }
    TInsightSnapshot Snapshot() const;
    // Moves at every change, so a view redraws only when there is something new.
    std::uint64_t Revision() const { return Revision_; }

private:
    std::vector<TRunRecord> RunsAtThePlacement() const;

    const IUserLocale& Locale;
    TLineMap Map;
    std::vector<TLoadedCopyPlace> Loaded;
    std::map<std::string, std::string> FailedValidations; // by copy name
    TBlockPlacement Placement = TBlockPlacement::bpAsLinked;
    std::vector<TRunRecord> Records;
    std::uint64_t Revision_ = 0;
    TMachineConditions Conditions;
    std::optional<TBatchProgress> Progress;
};
