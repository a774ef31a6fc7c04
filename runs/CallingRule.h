#pragma once
#include "candidates/KestleUnit.h"

#include <cstdint>
#include <optional>
#include <string>

// How long one trial call may take before the routine counts as hung.
constexpr std::int64_t TrialCallLimitNanoseconds = 1'000'000'000;

// Why `function` breaks the calling rule of the candidates, or nothing when
// it keeps it on a few calls: a fault, a call not back within a second, a register it does not hand
// back (EBX, ESI, EDI, EBP, ESP, the direction flag), or a wrong maximum. Run before anything else
// calls a routine loaded from a file.
std::optional<std::string> CallingRuleBreach(TMaxFunction function);

// What a fault guard's `ending` (not 0) says of a routine: "it stopped with a
// memory fault", or for its time limit "it did not return within 1 s".
std::string BreachOfEnding(int ending, std::int64_t limitNanoseconds);
