/*
 * Validates or benchmarks a loaded copy through the steps shared with built-in routines. Both
 * paths check the calling rule first, then make the copy the active function and run it under the
 * fault guard with the time limit. The active function is global state, so two such runs must not
 * overlap.
 */
#include "session/LoadedRuns.h"

#include "measure/CallingRule.h"
#include "measure/ValidationRow.h"

#include <utility>

namespace {

// The copy is the active function for as long as this lives.
class TActiveCopy {
public:
    explicit TActiveCopy(TMaxFunction function) : Earlier(ActiveMaxFunction) {
        ActiveMaxFunction = function;
    }
    // Restoring in the destructor also covers an exception thrown during the run.
    ~TActiveCopy() { ActiveMaxFunction = Earlier; }
    TActiveCopy(const TActiveCopy&) = delete;
    TActiveCopy& operator=(const TActiveCopy&) = delete;

private:
    TMaxFunction Earlier;
};

} // namespace

TLoadedCopyOutcome TLoadedCopyRuns::Validate(const TLoadedCopy& copy) {
    TLoadedCopyOutcome outcome{
        copy.DisplayName, CallingRuleBreach(copy.Function, CodeOf(copy)), false, {}};
    // Begin and finish enclose the failed check too, so a copy that never runs is still reported
    // as failed.
    Runs.BeginValidation();
    if (!outcome.Breach) {
        const TActiveCopy active(copy.Function);
        // Starts as a failure, so a run stopped before the assignment cannot pass for the 0 of
        // success.
        std::uint32_t ended = RowDisagreed;
        // The limit stops the copy only inside its own bytes, where a hang
        // is, never in the display that validation repaints.
        const TGuardedEnding ending = RunRoutineGuarded(
            [this, &ended] { ended = Runs.ValidateRangesKeepingRule(); }, Limit, CodeOf(copy));
        outcome.Breach = ending.Breach;
        outcome.TimedOut = ending.TimedOut;
        // Besides 0 and RowDisagreed, the value holds the changed registers. A mere disagreement
        // fails the copy without a breach.
        if (!outcome.Breach && ended != 0 && ended != RowDisagreed)
            outcome.Breach = ChangedRegistersBreach(ended);
        outcome.Passed = !outcome.Breach && ended == 0;
    }
    Runs.FinishValidation(copy.DisplayName, outcome.Passed, outcome.Breach);
    return outcome;
}

TLoadedCopyOutcome TLoadedCopyRuns::Benchmark(const TLoadedCopy& copy) {
    TLoadedCopyOutcome outcome{
        copy.DisplayName, CallingRuleBreach(copy.Function, CodeOf(copy)), false, {}};
    if (outcome.Breach)
        return outcome;
    const TActiveCopy active(copy.Function);
    // Prepared outside the guard, so the limit covers the timing alone.
    TPreparedBenchmark run = Runs.PrepareBenchmark(copy.DisplayName);
    const TGuardedEnding ending =
        RunRoutineGuarded([this, &run] { Runs.TimeBenchmark(run); }, Limit, CodeOf(copy));
    outcome.Breach = ending.Breach;
    outcome.TimedOut = ending.TimedOut;
    if (outcome.Breach)
        Runs.AbandonBenchmark();
    else if (run.Results.Changed != 0)
        outcome.Breach = ChangedRegistersBreach(run.Results.Changed);
    else
        outcome.Milliseconds = Runs.FinishBenchmark(run);
    return outcome;
}
