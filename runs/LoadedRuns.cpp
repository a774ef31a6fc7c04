#include "runs/LoadedRuns.h"

#include "platform/FaultGuard.h"
#include "runs/CallingRule.h"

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

// Runs `step` under the fault guard with the run's limit; why it stopped, or
// nothing when it ran to its end. The limit stops it only inside the copy's
// own bytes, where a hang is, never in the display that validation repaints.
template <class TStep>
std::optional<std::string> GuardedStep(TStep& step, const TLoadedCopy& copy) {
    const int ending = RunFaultGuardedForSignal(
        [](void* context) { (*static_cast<TStep*>(context))(); }, &step, LoadedRunLimitNanoseconds,
        {reinterpret_cast<const void*>(copy.Function), copy.Size});
    if (ending == 0)
        return std::nullopt;
    return BreachOfEnding(ending, LoadedRunLimitNanoseconds);
}

} // namespace

TLoadedCopyOutcome TLoadedCopyRuns::Validate(const TLoadedCopy& copy) {
    TLoadedCopyOutcome outcome{copy.DisplayName, CallingRuleBreach(copy.Function), false, {}};
    Runs.BeginValidation();
    if (!outcome.Breach) {
        const TActiveCopy active(copy.Function);
        bool passed = false;
        auto ranges = [this, &passed] { passed = Runs.ValidateRanges(); };
        outcome.Breach = GuardedStep(ranges, copy);
        outcome.Passed = passed && !outcome.Breach;
    }
    Runs.FinishValidation(copy.DisplayName, outcome.Passed);
    return outcome;
}

TLoadedCopyOutcome TLoadedCopyRuns::Benchmark(const TLoadedCopy& copy) {
    TLoadedCopyOutcome outcome{copy.DisplayName, CallingRuleBreach(copy.Function), false, {}};
    if (outcome.Breach)
        return outcome;
    const TActiveCopy active(copy.Function);
    TPreparedBenchmark run = Runs.PrepareBenchmark(copy.DisplayName);
    auto timed = [this, &run] { Runs.TimeBenchmark(run); };
    outcome.Breach = GuardedStep(timed, copy);
    if (!outcome.Breach)
        outcome.Milliseconds = Runs.FinishBenchmark(run);
    return outcome;
}
