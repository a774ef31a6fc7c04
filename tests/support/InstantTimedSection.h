#pragma once
#include "measure/TimedSection.h"

#include <cstdint>

// A timed section that takes no time and calls nothing.
extern "C" inline void InstantTimedSection(const std::int32_t*, std::int32_t, std::int32_t,
                                           const TMaxFunction*, TTimedResults* results,
                                           std::int32_t, std::uint64_t*,
                                           const TCalibrationSlices*) {
    *results = {};
}

// The real timed section over one pass of the data, without stamps: the calls
// and the results of a benchmark's last step, at a twenty-thousandth of its
// time.
extern "C" inline void OnePassTimedSection(const std::int32_t* data, std::int32_t count,
                                           std::int32_t, const TMaxFunction* function,
                                           TTimedResults* results, std::int32_t passesPerSlice,
                                           std::uint64_t*, const TCalibrationSlices*) {
    RunTimedSection(data, count, 1, function, results, passesPerSlice, nullptr, nullptr);
}
