#pragma once
#include "candidates/KestleUnit.h"

#include <cstdint>

extern "C" {
// The comparisons of one outer step of validation's first two ranges: for
// `count` values of J from `firstJ` in steps of `step`, the four comparisons
// (I, J), (-I, -J), (-I, J), (I, -J) of the candidate that `function` points
// to, read at each call, with the caller's own maximum. Returns 1 when all
// agreed, 0 at the first disagreement, which ends the row.
int ValidateRow(std::int32_t i, std::int32_t firstJ, std::int32_t step, std::int32_t count,
                const TMaxFunction* function);
}
