#pragma once
#include "candidates/KestleUnit.h"
#include "platform/FaultGuard.h"

#include <cstdint>
#include <optional>
#include <string>

// How long one trial call may take before the routine counts as hung.
constexpr std::int64_t TrialCallLimitNanoseconds = 1'000'000'000;

// Why `function`, whose bytes are `code`, breaks the calling rule of the
// candidates, or nothing when it keeps it on a few calls, both arguments of
// each sign and the extremes among them: a fault, a call not back within a
// second, a register it does not hand back (EBX, ESI, EDI, EBP, ESP, the
// direction flag), or a wrong maximum. Run before anything else calls a
// routine loaded from a file. A fault outside `code` ends the program.
std::optional<std::string> CallingRuleBreach(TMaxFunction function, TStoppableCode code);

// "it changed ESI, the direction flag": the breach of the TChangedRegister
// bits `changed`, not 0.
std::string ChangedRegistersBreach(std::uint32_t changed);

// What a fault guard's `ending` (not 0) says of a routine: "it stopped with a
// memory fault", or for its time limit "it did not return within 1 s".
std::string BreachOfEnding(int ending, std::int64_t limitNanoseconds);

// What a guarded run of routines under test came to.
struct TGuardedEnding {
    // Why it stopped; nothing when it ran to its end.
    std::optional<std::string> Breach;
    // The time limit stopped it.
    bool TimedOut = false;
};

// Runs `body` under the fault guard with a time limit, which stops it only
// in `code` and `other`, the routines under test.
template <typename Body>
TGuardedEnding RunRoutineGuarded(Body&& body, std::int64_t limitNanoseconds, TStoppableCode code,
                                 TStoppableCode other = {}) {
    const int ending = RunFaultGuardedForSignal(body, limitNanoseconds, code, other);
    if (ending == 0)
        return {};
    return {BreachOfEnding(ending, limitNanoseconds), ending == TimeLimitSignal};
}
