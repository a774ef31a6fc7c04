/*
 * Times every candidate on each data set and gathers the best-slice cycles per call. For each set
 * the data is drawn, the candidates warm up, and rounds of timed runs follow, with warm-up and
 * timed runs alike going through RunOnce. A set and its figures are appended together after its
 * last round, so one index serves both lists even when the sweep is stopped early. A breach by a
 * loaded copy raises out of the sweep, and the samples gathered so far are not returned.
 */
#include "measure/DataSweep.h"

#include "measure/CallingRule.h"
#include "measure/RunRecord.h"
#include "platform/Clock.h"
#include "platform/KestleError.h"

namespace {

struct TSweepRun {
    TTimedSectionRoutine Section;
    const std::vector<std::int32_t>* Data;
    const TMaxFunction* Function;
    TSlicedRun* Run;
    TTimedResults Results{};
    void Go() { RunSliced(Section, *Data, Function, *Run, Results); }
};

void RunOnce(TSweepRun& run, const TSweepCandidate& candidate, std::int64_t limitNanoseconds) {
    // An empty code range marks a built-in, which runs directly, without the guard or its time
    // limit.
    if (candidate.LoadedCode.Size == 0) {
        run.Go();
        return;
    }
    const int ending =
        RunFaultGuardedForSignal([](void* context) { static_cast<TSweepRun*>(context)->Go(); },
                                 &run, limitNanoseconds, candidate.LoadedCode);
    if (ending != 0)
        throw KestleError("The sweep stopped where " + candidate.Name +
                          " ran: " + BreachOfEnding(ending, limitNanoseconds));
    if (run.Results.Changed != 0)
        throw KestleError("The sweep stopped where " + candidate.Name +
                          " ran: " + ChangedRegistersBreach(run.Results.Changed));
}

} // namespace

TSweepSamples RunDataSweep(const std::vector<TSweepCandidate>& candidates,
                           const TTimedSectionCopies& sections, IClock& clock, TSweepRandom& random,
                           const TSweepSettings& settings, ISweepProgress* progress) {
    TSweepSamples samples;
    const std::size_t count = candidates.size();
    const auto sectionOf = [&](std::size_t k) { return sections[k % sections.size()]; };
    const std::vector<TSweepDataSet>& sets = SweepDataSets();
    for (std::size_t s = 0; s < sets.size(); ++s) {
        // Nothing is reported or asked before the first set, and a stop takes effect only between
        // sets, so no set is left half done in the samples.
        if (s > 0 && progress != nullptr) {
            progress->BetweenSets(static_cast<int>(s), static_cast<int>(sets.size()));
            if (progress->StopAsked()) {
                samples.Stopped = true;
                break;
            }
        }
        // Drawn once per set, so all candidates are compared on the same values.
        const std::vector<std::int32_t> data = SweepData(sets[s], BenchmarkDataCount, random);
        std::vector<std::vector<double>> figures(count);
        for (std::size_t k = 0; k < count && settings.WarmUpPasses > 0; ++k) {
            // Its tables stay unsized, so RunSliced passes null for both stamps and calibration,
            // and no figures are taken from it.
            TSlicedRun warmUp;
            warmUp.Passes = settings.WarmUpPasses;
            TSweepRun run{sectionOf(k), &data, &candidates[k].Function, &warmUp};
            RunOnce(run, candidates[k], settings.TimeLimitNanoseconds);
        }
        for (int round = 0; round < settings.Rounds; ++round)
            for (std::size_t turn = 0; turn < count; ++turn) {
                // With 3 candidates round 0 runs 0, 1, 2 and round 1 runs 1, 2, 0.
                const std::size_t k = (turn + static_cast<std::size_t>(round)) % count;
                TSlicedRun sliced;
                sliced.Passes = settings.SlicesPerRun * BenchmarkPassesPerSlice;
                sliced.PassesPerSlice = BenchmarkPassesPerSlice;
                sliced.CallsPerPass = CallsPerBenchmarkPass;
                // Must follow the pass counts, from which the sizes are worked out, and comes
                // before the clock is read so that the allocation is not timed.
                sliced.SizeTables(true);
                TSweepRun run{sectionOf(k), &data, &candidates[k].Function, &sliced};
                const std::int64_t start = clock.MonotonicNanoseconds();
                RunOnce(run, candidates[k], settings.TimeLimitNanoseconds);
                sliced.Nanoseconds = clock.MonotonicNanoseconds() - start;
                // A run without cycles adds no entry, so a candidate's list can be shorter than
                // Rounds and its positions do not tell the round.
                if (const std::optional<TSliceFigures> slices = SliceFiguresOf(sliced);
                    slices && slices->Cycles)
                    figures[k].push_back(slices->Cycles->BestSliceCyclesPerCall);
            }
        samples.Sets.push_back(sets[s]);
        samples.BestSliceCycles.push_back(std::move(figures));
    }
    return samples;
}
