/*
 * Runs one block of a duel under the fault guard and turns a breach into a KestleError that names
 * both candidates.
 */
#include "session/DuelGuard.h"

#include "measure/CallingRule.h"
#include "platform/KestleError.h"

void RunGuarded(const TBlockCall& block, const TDuelCandidate& first, const TDuelCandidate& second,
                std::int64_t limitNanoseconds) {
    const TGuardedEnding ending = RunRoutineGuarded([&block] { block.Run(); }, limitNanoseconds,
                                                    first.LoadedCode, second.LoadedCode);
    // The guard's own breach comes first; the changed registers count only for a block that ran to
    // its end.
    const std::optional<std::string> breach =
        ending.Breach ? ending.Breach
        : block.Results->Changed != 0
            ? std::optional<std::string>(ChangedRegistersBreach(block.Results->Changed))
            : std::nullopt;
    if (breach)
        throw KestleError("The duel of " + first.Name + " against " + second.Name +
                          " stopped where a loaded copy ran: " + *breach);
}
