#pragma once
#include "candidates/KestleUnit.h"

#include <cstdint>

// What ValidateRowKeepingRule returns for a disagreement; its other answers
// are 0 or CallingRuleGuard.h's TChangedRegister bits.
constexpr std::uint32_t RowDisagreed = 0x100;

extern "C" {
// The comparisons of one outer step of validation's first two ranges: for
// `count` values of J from `firstJ` in steps of `step`, the four comparisons
// (I, J), (-I, -J), (-I, J), (I, -J) of the candidate that `function` points
// to, read at each call, with the caller's own maximum. Returns 1 when all
// agreed, 0 at the first disagreement, which ends the row.
int ValidateRow(std::int32_t i, std::int32_t firstJ, std::int32_t step, std::int32_t count,
                const TMaxFunction* function);

// The same row for a routine loaded from a file, which checks the calling
// rule as it goes: ESP, EBP and EBX after every call, ESI and EDI after every
// four calls and before it tells a disagreement, and the direction flag,
// which it clears, before it returns; between its calls only the row's own
// code runs. Returns 0 when all agreed, RowDisagreed at the first
// disagreement, or the TChangedRegister bits of what the routine did not
// hand back as it found it; either ends the row.
std::uint32_t ValidateRowKeepingRule(std::int32_t i, std::int32_t firstJ, std::int32_t step,
                                     std::int32_t count, const TMaxFunction* function);
}

// Validation's rows; the program's test build passes shorter ones.
using TValidationRowRoutine = decltype(&ValidateRow);
using TRuleKeepingRowRoutine = decltype(&ValidateRowKeepingRule);
