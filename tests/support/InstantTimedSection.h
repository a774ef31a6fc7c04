#pragma once
#include "runs/TimedSection.h"

#include <cstdint>

// A timed section that takes no time and calls nothing.
extern "C" inline void InstantTimedSection(const std::int32_t*, std::int32_t, std::int32_t,
                                           const TMaxFunction*, TTimedResults* results,
                                           std::int32_t, std::uint64_t*,
                                           const TCalibrationSlices*) {
    *results = {};
}
