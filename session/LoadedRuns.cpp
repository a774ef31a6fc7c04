#include "session/LoadedRuns.h"

#include "measure/CallingRule.h"
#include "measure/ValidationRow.h"
#include "platform/FaultGuard.h"

#include <utility>

namespace {

// The copy is the active function for as long as this lives.
class TActiveCopy {
public:
    explicit TActiveCopy(TMaxFunction function) : Earlier(ActiveMaxFunction) {
        ActiveMaxFunction = function;
    }
    ~TActiveCopy() { ActiveMaxFunction = Earlier; }
    TActiveCopy(const TActiveCopy&) = delete;
    TActiveCopy& operator=(const TActiveCopy&) = delete;

private:
    TMaxFunction Earlier;
};

} // namespace

// Runs `step` under the fault guard with the run's limit; why it stopped, or
// nothing when it ran to its end. The limit stops it only inside the copy's
// own bytes, where a hang is, never in the display that validation repaints.
template <class TStep>
std::optional<std::string> TLoadedCopyRuns::GuardedStep(TStep& step, const TLoadedCopy& copy,
                                                        bool& timedOut) const {
    const int ending = RunFaultGuardedForSignal(
        [](void* context) { (*static_cast<TStep*>(context))(); }, &step, Limit, CodeOf(copy));
    if (ending == 0)
        return std::nullopt;
    timedOut = ending == TimeLimitSignal;
    return BreachOfEnding(ending, Limit);
}

TLoadedCopyOutcome TLoadedCopyRuns::Validate(const TLoadedCopy& copy) {
    TLoadedCopyOutcome outcome{
        copy.DisplayName, CallingRuleBreach(copy.Function, CodeOf(copy)), false, {}};
    Runs.BeginValidation();
    if (!outcome.Breach) {
        const TActiveCopy active(copy.Function);
        std::uint32_t ended = RowDisagreed;
        auto ranges = [this, &ended] { ended = Runs.ValidateRangesKeepingRule(); };
        outcome.Breach = GuardedStep(ranges, copy, outcome.TimedOut);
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
    TPreparedBenchmark run = Runs.PrepareBenchmark(copy.DisplayName);
    auto timed = [this, &run] { Runs.TimeBenchmark(run); };
    outcome.Breach = GuardedStep(timed, copy, outcome.TimedOut);
    if (!outcome.Breach)
        outcome.Milliseconds = Runs.FinishBenchmark(run);
    return outcome;
}
