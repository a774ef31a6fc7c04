/*
 * Prepares the tables of a run cut into slices, hands them to a timed section, and turns the raw
 * ticks into figures per call. The pass counts must be set before the tables are sized, and the
 * caller must fill in Nanoseconds after the run, before asking for figures. Working out the
 * figures first rejects tables that do not fit the run, then takes calibration time out of the
 * slices that hold it, and only then divides by calls.
 */
#include "measure/SliceFigures.h"

#include "measure/Median.h"
#include "measure/TimedSection.h"

#include <algorithm>
#include <numeric>

void TSlicedRun::SizeTables(bool calibrated) {
    Stamps.resize(static_cast<std::size_t>(SliceStampCount(Passes, PassesPerSlice)));
    // An empty table is how RunSliced and SliceFiguresOf recognise a run without calibration.
    CalibrationTicks.resize(calibrated ? static_cast<std::size_t>(CalibrationSliceCount(
                                             Passes, PassesPerSlice, SlicesPerCalibration))
                                       : 0);
}

void RunSliced(TTimedSectionRoutine section, const std::vector<std::int32_t>& data,
               const TMaxFunction* function, TSlicedRun& run, TTimedResults& results) {
    // Lives only for this call, so the section must not keep the pointer it gets.
    const TCalibrationSlices calibration{run.SlicesPerCalibration, run.CalibrationRounds,
                                         run.CalibrationTicks.data()};
    section(data.data(), static_cast<std::int32_t>(data.size()), run.Passes, function, &results,
            run.PassesPerSlice, run.Stamps.empty() ? nullptr : run.Stamps.data(),
            run.CalibrationTicks.empty() ? nullptr : &calibration);
}

std::optional<TSliceFigures> SliceFiguresOf(const TSlicedRun& run) {
    const std::vector<std::uint64_t>& stamps = run.Stamps;
    if (run.Passes < 1 || run.PassesPerSlice < 1 || run.CallsPerPass <= 0 || run.Nanoseconds <= 0 ||
        stamps.size() != static_cast<std::size_t>(SliceStampCount(run.Passes, run.PassesPerSlice)))
        return std::nullopt;
    // A counter that stands still or runs back (a move to a processor whose
    // counter differs) would give slices of no time: no figures rather than wrong ones.
    for (std::size_t k = 1; k < stamps.size(); ++k)
        if (stamps[k] <= stamps[k - 1])
            return std::nullopt;

    std::vector<std::uint64_t> sliceTicks;
    for (std::size_t k = 1; k < stamps.size(); ++k)
        sliceTicks.push_back(stamps[k] - stamps[k - 1]);
    const std::vector<std::uint64_t>& calibration = run.CalibrationTicks;
    if (!calibration.empty()) {
        if (run.SlicesPerCalibration < 1 || run.CalibrationRounds < 1 ||
            calibration.size() != static_cast<std::size_t>(CalibrationSliceCount(
                                      run.Passes, run.PassesPerSlice, run.SlicesPerCalibration)))
            return std::nullopt;
        // Calibration slice j ends slice (j + 1) x SlicesPerCalibration - 1.
        for (std::size_t j = 0; j < calibration.size(); ++j) {
            // With 16 slices per calibration, j = 0 takes its ticks out of slice 15 and j = 1 out
            // of slice 31.
            std::uint64_t& slice =
                sliceTicks[(j + 1) * static_cast<std::size_t>(run.SlicesPerCalibration) - 1];
            // The ticks are unsigned: a calibration as long as its slice would leave a slice of no
            // time, and a longer one would wrap round to a huge count.
            if (calibration[j] == 0 || calibration[j] >= slice)
                return std::nullopt;
            slice -= calibration[j];
        }
    }

    std::vector<double> ticksPerCall;
    for (std::size_t k = 0; k < sliceTicks.size(); ++k) {
        const std::int32_t passesBefore = static_cast<std::int32_t>(k) * run.PassesPerSlice;
        // The last slice may be shorter: 10 passes in slices of 4 leave min(4, 10 - 8) = 2 for the
        // third, and dividing by 4 would make it look twice as fast.
        const std::int32_t passes = std::min(run.PassesPerSlice, run.Passes - passesBefore);
        ticksPerCall.push_back(static_cast<double>(sliceTicks[k]) / (passes * run.CallsPerPass));
    }
    // The tick rate over the whole run, calibration and all, as the clock saw it.
    const double ticksPerNanosecond =
        static_cast<double>(stamps.back() - stamps.front()) / static_cast<double>(run.Nanoseconds);
    // Summed after the subtraction, so calibration is left out here, while the tick rate above
    // keeps it in.
    const double candidateTicks = static_cast<double>(
        std::accumulate(sliceTicks.begin(), sliceTicks.end(), std::uint64_t{0}));
    const double calls = run.Passes * run.CallsPerPass;
    const double bestTicksPerCall = *std::min_element(ticksPerCall.begin(), ticksPerCall.end());

    TSliceFigures figures;
    figures.BestSliceNsPerCall = bestTicksPerCall / ticksPerNanosecond;
    figures.MedianSliceNsPerCall = Median(ticksPerCall) / ticksPerNanosecond;
    // Compares the run with one made wholly at its best slice's pace: 10 ticks per call over 100
    // calls against 1250 ticks gives 1 - 1000 / 1250 = 0.2. The floor of 0 absorbs rounding when
    // all slices are equal.
    figures.InterferenceShare = std::max(0.0, 1 - bestTicksPerCall * calls / candidateTicks);
    figures.TicksPerCall = candidateTicks / calls;
    figures.TicksPerNanosecond = ticksPerNanosecond;
    if (!calibration.empty()) {
        // The fastest calibration slice is the one least disturbed. If its additions come to 1000
        // cycles in 1250 ticks, this is 0.8, and at 2.5 ticks per nanosecond the core clock is 2
        // GHz.
        const double cyclesPerTick =
            static_cast<double>(run.CalibrationRounds) * CalibrationAddsPerRound /
            static_cast<double>(*std::min_element(calibration.begin(), calibration.end()));
        figures.Cycles =
            TCoreCycles{bestTicksPerCall * cyclesPerTick, cyclesPerTick * ticksPerNanosecond};
    }
    return figures;
}
