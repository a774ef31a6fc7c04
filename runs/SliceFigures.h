#pragma once
#include "runs/InsightModel.h"

#include <cstdint>
#include <optional>
#include <vector>

// A run of the timed section with its time-stamp stamps: one before the first
// pass, one after every slice of `PassesPerSlice` passes, one after the last.
struct TSlicedRun {
    std::vector<std::uint64_t> Stamps;
    std::int32_t Passes = 0;
    std::int32_t PassesPerSlice = 1;
    double CallsPerPass = 0;
    std::int64_t Nanoseconds = 0; // the whole run by the monotonic clock
};

// The run's slice figures, the tick rate taken from the run itself. None
// where the stamps cannot be trusted: too few, not in order, or a run
// without time.
std::optional<TSliceFigures> SliceFiguresOf(const TSlicedRun& run);
