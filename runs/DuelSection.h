#pragma once
#include "runs/TimedSection.h"

#include <cstdint>

extern "C" {
// The duel's timed section: `slices` slices of `passesPerSlice` passes of the
// benchmark's calling sequence over `data` (see RunTimedSection), slice k
// calling through order[k]. The counter goes to `stamps` before the first
// slice and after each: slices + 1 values. With fewer than 2 values, no slice
// or no pass per slice nothing runs and no stamp is taken; the results of the
// last step go to `results`, all 0 when no step ran.
void RunDuelSection(const std::int32_t* data, std::int32_t count, const TMaxFunction* const* order,
                    std::int32_t slices, std::int32_t passesPerSlice, std::uint64_t* stamps,
                    TTimedResults* results);
}
