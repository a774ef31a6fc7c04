/*
 * Keeps the run records together with the state they are judged under, and works out a new
 * snapshot from them on request. The changing methods store their input and move the revision,
 * while Snapshot derives every figure afresh: it narrows the runs to the current placement, builds
 * one copy table and hands both to the judging functions. A run finds its copy through the
 * candidate index, which is a position in that table. Replacing the loaded copies therefore also
 * means dropping the runs whose index no longer fits.
 */
#include "judge/InsightModel.h"

#include "judge/InsightParts.h"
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

using namespace InsightParts;

namespace {

// Each figure gets its own median, so the medians of one candidate need not come from the same
// run. Runs lacking a figure are left out of that median only, which may thus rest on fewer runs
// than `Runs` says.
TCandidateInsight CandidateInsightOf(const TCopyEntry& candidate,
                                     const std::vector<TRunRecord>& runs) {
    TCandidateInsight insight;
    insight.Index = candidate.Index;
    insight.Name = std::string(candidate.Name);
    insight.Implementation = std::string(candidate.Implementation);
    insight.Copy = candidate.Copy;
    // Copied by value, because the table entry only points at a placement held elsewhere.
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
    // Best slice, interference and ticks are filled together, so one check covers all three. The
    // same goes for the cycles with the clock, and for the three counter figures.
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

} // namespace

// Any sequence number or placement that the record brings along is overwritten. After Clear the
// numbering starts again at 1.
void TInsightRecords::Add(TRunRecord record) {
    // Runs of unloaded routines leave gaps: a number stays the run's own.
    record.Sequence = Records.empty() ? 1 : Records.back().Sequence + 1;
    // The run is stamped with the placement in force now, so it has to be added before the block
    // is moved on.
    record.BlockPlacement = Placement;
    Records.push_back(std::move(record));
    ++Revision_;
}

// Both change together: Snapshot selects the runs by the placement and reads the copies' places
// from the map, and the two must describe the same position of the block.
void TInsightRecords::PlaceBlock(TBlockPlacement placement, const TLineMap& map) {
    Placement = placement;
    Map = map;
    ++Revision_;
}

// Only the exact start address matches; an address further inside a routine finds nothing.
std::optional<int> TInsightRecords::CandidateAt(std::uint32_t address) const {
    for (const TCopyEntry& copy : CopyTable(Map, Loaded))
        if (copy.Placement->Address == address)
            return copy.Index;
    return std::nullopt;
}

// An index outside the table throws std::out_of_range. A negative one does too, as the cast turns
// it into a huge value.
std::string TInsightRecords::CandidateName(int index) const {
    const TCopyTable table = CopyTable(Map, Loaded);
    return std::string(table.at(static_cast<std::size_t>(index)).Name);
}

void TInsightRecords::PlaceLoadedCopies(std::vector<TLoadedCopyPlace> copies) {
    const auto stillLoaded = [&](const TRunRecord& run) {
        // For a built-in candidate the subtraction is negative and wraps, but the test below
        // accepts such a run before `loaded` is used. A loaded copy's run stays only if the new
        // list has the same name at the same position: index CandidateCount + 1 is checked against
        // copies[1].
        const auto loaded = static_cast<std::size_t>(run.CandidateIndex - CandidateCount);
        return run.CandidateIndex < CandidateCount ||
               (loaded < copies.size() && copies[loaded].Name == run.CandidateName);
    };
    // Has to come before the move below, since the predicate reads `copies`.
    std::erase_if(Records, std::not_fn(stillLoaded));
    Loaded = std::move(copies);
    // Built after Loaded is replaced, so failures are checked against the new set. The table also
    // holds the built-in copies, whose failures therefore stay.
    const TCopyTable table = CopyTable(Map, Loaded);
    std::erase_if(FailedValidations, [&](const auto& failure) {
        return std::none_of(table.begin(), table.end(),
                            [&](const TCopyEntry& copy) { return copy.Name == failure.first; });
    });
    ++Revision_;
}

// A new failure replaces the earlier text for that copy, and erasing a name that has none does
// nothing.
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

// The revision moves on instead of returning to zero, or a view that remembers an earlier number
// could mistake the emptied records for what it has already drawn.
void TInsightRecords::Clear() {
    Records.clear();
    Progress.reset();
    ++Revision_;
}

TInsightSnapshot TInsightRecords::Snapshot() const {
    const std::vector<TRunRecord> runs = RunsAtThePlacement();
    TInsightSnapshot snapshot;
    const TCopyTable table = CopyTable(Map, Loaded);
    // One entry per table row, in the same order, which is what lets CandidateOf use a run's index
    // directly.
    for (const TCopyEntry& candidate : table)
        snapshot.Candidates.push_back(CandidateInsightOf(candidate, runs));
    const TFigures figures(Locale);
    for (std::string_view implementation : Implementations(table))
        snapshot.Verdicts.push_back(VerdictOf(implementation, table, runs, figures));
    // Takes the verdicts as input, so they must be complete by now.
    snapshot.Ranking = RankingOf(snapshot.Verdicts, table, runs, figures, FailedValidations);
    snapshot.LineCrossings = LineCrossingsOf(table, runs, figures);
    snapshot.Warnings = WarningsOf(Conditions, runs, figures);
    snapshot.Batch = Progress;
    snapshot.Runs = Records;
    snapshot.BlockPlacement = Placement;
    return snapshot;
}

// The pointer leads into the snapshot and is valid only as long as its candidates are. Negative
// indices are turned away before the cast, which would make them large positive values.
const TCandidateInsight* CandidateOf(const TInsightSnapshot& snapshot, const TRunRecord& run) {
    if (run.CandidateIndex < 0)
        return nullptr;
    const auto index = static_cast<std::size_t>(run.CandidateIndex);
    return index < snapshot.Candidates.size() ? &snapshot.Candidates[index] : nullptr;
}
