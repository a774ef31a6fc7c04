/*
 * Tries a routine on a fixed set of argument pairs and puts the first rule it breaks into words.
 * Each trial is judged in order: how the guarded call ended, then which registers changed, then
 * the result against std::max. The ending comes first because a stopped call never gets to set
 * Changed, which would still read 0. The sentence builders are also open to other callers that run
 * routines under the guard.
 */
#include "measure/CallingRule.h"

#include "measure/CallingRuleGuard.h"
#include "platform/FaultGuard.h"

#include <algorithm>
#include <array>
#include <climits>
#include <csignal>
#include <utility>

namespace {

// Each sign of either argument, equal ones, and the extremes.
using TTrialPair = std::pair<std::int32_t, std::int32_t>;
// Both orders of a pair are needed: a routine that merely hands back its first argument passes {2,
// 1} and fails only on {1, 2}.
constexpr std::array<TTrialPair, 11> TrialPairs{{{1, 2},
                                                 {2, 1},
                                                 {-5, 3},
                                                 {4, -6},
                                                 {-8, -3},
                                                 {-3, -8},
                                                 {7, 7},
                                                 {-7, -7},
                                                 {INT_MIN, INT_MAX},
                                                 {INT_MAX, INT_MIN},
                                                 {INT_MIN, INT_MIN}}};

constexpr std::array<std::pair<TChangedRegister, const char*>, 6> RegisterNames{
    {{crEbx, "EBX"},
     {crEsi, "ESI"},
     {crEdi, "EDI"},
     {crEbp, "EBP"},
     {crEsp, "ESP"},
     {crDirectionFlag, "the direction flag"}}};

std::string FaultName(int faultSignal) {
    switch (faultSignal) {
    case SIGILL:
        return "an invalid instruction";
    case SIGSEGV:
        return "a memory fault";
    case SIGBUS:
        return "a bus fault";
    case SIGFPE:
        return "an arithmetic fault";
    case SIGTRAP:
        return "a breakpoint";
    default:
        return "signal " + std::to_string(faultSignal);
    }
}

} // namespace

std::string BreachOfEnding(int ending, std::int64_t limitNanoseconds) {
    // The division drops fractions of a second, so a limit of 1'500'000'000 reads as "1 s".
    if (ending == TimeLimitSignal)
        return "it did not return within " + std::to_string(limitNanoseconds / 1'000'000'000) +
               " s";
    return "it stopped with " + FaultName(ending);
}

std::string ChangedRegistersBreach(std::uint32_t changed) {
    std::string names;
    // Names come in the table's order: for 34, which is 2 + 32, the text is "it changed ESI, the
    // direction flag".
    for (const auto& [bit, name] : RegisterNames)
        if (changed & bit)
            names += (names.empty() ? "" : ", ") + std::string(name);
    return "it changed " + names;
}

namespace {

struct TTrial {
    TMaxFunction Function;
    std::int32_t A;
    std::int32_t B;
    std::int32_t Result = 0;
    std::uint32_t Changed = 0;
};

} // namespace

std::optional<std::string> CallingRuleBreach(TMaxFunction function, TStoppableCode code) {
    // The first breach ends the loop, so a routine that has failed once is not called again with
    // the later pairs.
    for (const auto& [a, b] : TrialPairs) {
        TTrial trial{function, a, b};
        const TGuardedEnding ending = RunRoutineGuarded(
            [&trial] {
                trial.Changed = CallUnderGuard(trial.Function, trial.A, trial.B, &trial.Result);
            },
            TrialCallLimitNanoseconds, code);
        if (ending.Breach)
            return ending.Breach;
        if (trial.Changed != 0)
            return ChangedRegistersBreach(trial.Changed);
        if (trial.Result != std::max(a, b))
            return "it returned " + std::to_string(trial.Result) + " for the maximum of " +
                   std::to_string(a) + " and " + std::to_string(b);
    }
    return std::nullopt;
}
