#include "session/DuelGuard.h"

#include "measure/CallingRule.h"
#include "platform/FaultGuard.h"
#include "platform/KestleError.h"

void RunGuarded(const TBlockCall& block, const TDuelCandidate& first, const TDuelCandidate& second,
                std::int64_t limitNanoseconds) {
    const int ending = RunFaultGuardedForSignal(
        [](void* context) { static_cast<const TBlockCall*>(context)->Run(); },
        const_cast<TBlockCall*>(&block), limitNanoseconds, first.LoadedCode, second.LoadedCode);
    if (ending != 0)
        throw KestleError(
            "The duel of " + first.Name + " against " + second.Name +
            " stopped where a loaded copy ran: " + BreachOfEnding(ending, limitNanoseconds));
}
