#include "session/DuelGuard.h"

#include "measure/CallingRule.h"
#include "platform/KestleError.h"

void RunGuarded(const TBlockCall& block, const TDuelCandidate& first, const TDuelCandidate& second,
                std::int64_t limitNanoseconds) {
    const TGuardedEnding ending = RunRoutineGuarded([&block] { block.Run(); }, limitNanoseconds,
                                                    first.LoadedCode, second.LoadedCode);
    if (ending.Breach)
        throw KestleError("The duel of " + first.Name + " against " + second.Name +
                          " stopped where a loaded copy ran: " + *ending.Breach);
}
