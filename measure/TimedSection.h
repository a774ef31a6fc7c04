#pragma once
#include "candidates/KestleUnit.h"

#include <array>
#include <cstdint>

struct TTimedResults {
    std::int32_t R1, R2, R3;
    // The TChangedRegister bits of what the routine did not hand back as the
    // section's exit sees it: ESP, EDI and the direction flag, which the
    // section clears before it returns.
    std::uint32_t Changed = 0;
};

// The calibration slices of a timed section: one after every `SlicesBetween`
// (at least 1) whole slices, before their stamp, of `Rounds` (at least 1)
// rounds of CalibrationAddsPerRound dependent register additions; the ticks
// of each go to `Ticks`, CalibrationSliceCount values.
struct TCalibrationSlices {
    std::int32_t SlicesBetween;
    std::int32_t Rounds;
    std::uint64_t* Ticks;
};

constexpr int CalibrationAddsPerRound = 128;

extern "C" {
// The benchmark's timed section: `passes` times, for every adjacent pair of
// `data`, r1 := F(d[i], d[i+1]); r2 := F(d[i+1], d[i]); r3 := F(d[i], d[i]),
// with F read from `function` at each call. The results of the last step go
// to `results`; all three are 0 when no step ran. So does what the routine
// did not hand back (TTimedResults::Changed).
// With a `stamps` table the time-stamp counter is stored before the first
// pass, after every `passesPerSlice` (at least 1) passes and after the last:
// SliceStampCount(passes, passesPerSlice) values. A null table takes none.
// With stamps and a `calibration`, its slices run between the passes; a null
// calibration runs none.
void RunTimedSection(const std::int32_t* data, std::int32_t count, std::int32_t passes,
                     const TMaxFunction* function, TTimedResults* results,
                     std::int32_t passesPerSlice, std::uint64_t* stamps,
                     const TCalibrationSlices* calibration);
}

// The benchmark's timed section; tests pass one that takes no time.
using TTimedSectionRoutine = decltype(&RunTimedSection);

// The stamps of a run of `passes` passes (at least 1) in slices of
// `passesPerSlice`: one per slice, the last perhaps shorter, and the start.
constexpr int SliceStampCount(std::int32_t passes, std::int32_t passesPerSlice) {
    return (passes + passesPerSlice - 1) / passesPerSlice + 1;
}

// The calibration slices of a stamped run: one for every `slicesBetween`
// whole slices; a shorter last slice has none.
constexpr int CalibrationSliceCount(std::int32_t passes, std::int32_t passesPerSlice,
                                    std::int32_t slicesBetween) {
    return passes / passesPerSlice / slicesBetween;
}

// Copies of the benchmark's timed section, byte for byte the same, each with
// call sites of its own: a sweep runs each of its candidates through a copy
// of its own, interleaved with the others, where one call site alternating
// between two candidates would cost every call some cycles on some
// processors.
constexpr int TimedSectionCopyCount = 12;
using TTimedSectionCopies = std::array<TTimedSectionRoutine, TimedSectionCopyCount>;
extern const TTimedSectionCopies TimedSectionCopies;
