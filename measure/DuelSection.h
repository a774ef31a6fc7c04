#pragma once
#include "measure/TimedSection.h"

#include <cstdint>

extern "C" {
// The duel's timed section: `slices` slices of `passesPerSlice` passes of the
// benchmark's calling sequence over `data` (see RunTimedSection), slice k
// through `second` where sides[k] is not 0, else through `first`. Each of the
// two runs in a copy of the timed loop of its own. The counter goes to
// `stamps` before the first slice and after each: slices + 1 values. With
// fewer than 2 values, no slice or no pass per slice nothing runs and no
// stamp is taken; the results of the last step go to `results`, all 0 when
// no step ran.
void RunDuelSection(const std::int32_t* data, std::int32_t count, const TMaxFunction* first,
                    const TMaxFunction* second, const std::int32_t* sides, std::int32_t slices,
                    std::int32_t passesPerSlice, std::uint64_t* stamps, TTimedResults* results);

// The two copies of the timed loop, from their first byte to their end, for
// the tests that check they are alike.
extern const unsigned char DuelFirstSide[], DuelFirstSideEnd[];
extern const unsigned char DuelSecondSide[], DuelSecondSideEnd[];
}
