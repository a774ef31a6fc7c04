#pragma once
#include "measure/RunRecord.h"
#include "measure/TimedSection.h"

#include <cstdint>
#include <optional>
#include <vector>

// How often a benchmark calibrates the core clock: a slice of 128 rounds
// (16384 additions, some 4 us at 4 GHz) after every 16 slices, about 0.15% of
// the run at 1 ns a call; some 250 slices a run, of which the fastest counts.
constexpr std::int32_t BenchmarkSlicesPerCalibration = 16;
constexpr std::int32_t BenchmarkCalibrationRounds = 128;

// The passes of one slice of a benchmark: 4000 slices of about 0.2 ms, short
// enough that most runs hold slices no other program disturbed.
constexpr int BenchmarkPassesPerSlice = 5;

// A run of the timed section with its time-stamp stamps: one before the first
// pass, one after every slice of `PassesPerSlice` passes, one after the last;
// and the ticks of its calibration slices, each inside the slice it ends.
struct TSlicedRun {
    std::vector<std::uint64_t> Stamps;
    std::int32_t Passes = 0;
    std::int32_t PassesPerSlice = 1;
    double CallsPerPass = 0;
    std::int64_t Nanoseconds = 0;                     // the whole run by the monotonic clock
    std::vector<std::uint64_t> CalibrationTicks = {}; // empty where none ran
    std::int32_t SlicesPerCalibration = BenchmarkSlicesPerCalibration;
    std::int32_t CalibrationRounds = BenchmarkCalibrationRounds;

    // Sizes the stamp table and, where `calibrated`, the calibration table.
    void SizeTables(bool calibrated);
};

// Times `passes` of the run over `data` through `function` with the run's
// tables, neither stamped nor calibrated where they are empty.
void RunSliced(TTimedSectionRoutine section, const std::vector<std::int32_t>& data,
               const TMaxFunction* function, TSlicedRun& run, TTimedResults& results);

// The run's slice figures, the tick rate taken from the run itself, the
// calibration slices' ticks taken out of the slices they lie in, cycles where
// they ran. None where the stamps cannot be trusted: too few, not in order, a
// run without time, or calibration slices missing, of no time or not shorter
// than the slices they lie in.
std::optional<TSliceFigures> SliceFiguresOf(const TSlicedRun& run);
