#pragma once
#include "candidates/KestleUnit.h"

#include <cstdint>

struct TTimedResults {
    std::int32_t R1, R2, R3;
};

extern "C" {
// The benchmark's timed section: `passes` times, for every adjacent pair of
// `data`, r1 := F(d[i], d[i+1]); r2 := F(d[i+1], d[i]); r3 := F(d[i], d[i]),
// with F read from `function` at each call. The results of the last step go
// to `results`; all three are 0 when no step ran.
// With a `stamps` table the time-stamp counter is stored before the first
// pass, after every `passesPerSlice` (at least 1) passes and after the last:
// SliceStampCount(passes, passesPerSlice) values. A null table takes none.
void RunTimedSection(const std::int32_t* data, std::int32_t count, std::int32_t passes,
                     const TMaxFunction* function, TTimedResults* results,
                     std::int32_t passesPerSlice, std::uint64_t* stamps);
}

// The stamps of a run of `passes` passes (at least 1) in slices of
// `passesPerSlice`: one per slice, the last perhaps shorter, and the start.
constexpr int SliceStampCount(std::int32_t passes, std::int32_t passesPerSlice) {
    return (passes + passesPerSlice - 1) / passesPerSlice + 1;
}
