/*
 * Turns the counter stamps of one timed run into per-call figures. Inputs that could not give a
 * valid division are refused first; then each slice is reduced to ticks per call, and the best and
 * median are converted to nanoseconds with the tick rate of the run itself.
 */
#include "runs/SliceFigures.h"

#include "runs/Statistics.h"
#include "runs/TimedSection.h"

#include <algorithm>

std::optional<TSliceFigures> SliceFiguresOf(const TSlicedRun& run) {
    const std::vector<std::uint64_t>& stamps = run.Stamps;
    // The slice length is tested before SliceStampCount divides by it. Ten passes in slices of
    // four need (10 + 3) / 4 + 1 = 4 stamps.
    if (run.Passes < 1 || run.PassesPerSlice < 1 || run.CallsPerPass <= 0 || run.Nanoseconds <= 0 ||
        stamps.size() != static_cast<std::size_t>(SliceStampCount(run.Passes, run.PassesPerSlice)))
        return std::nullopt;
    // A counter that stands still or runs back (a move to a processor whose
    // counter differs) would give slices of no time: no figures rather than wrong ones.
    for (std::size_t k = 1; k < stamps.size(); ++k)
        if (stamps[k] <= stamps[k - 1])
            return std::nullopt;

    std::vector<double> ticksPerCall;
    for (std::size_t k = 1; k < stamps.size(); ++k) {
        const std::int32_t passesBefore = static_cast<std::int32_t>(k - 1) * run.PassesPerSlice;
        // The last slice gets what remains: ten passes by four give 4, 4 and 2.
        const std::int32_t passes = std::min(run.PassesPerSlice, run.Passes - passesBefore);
        ticksPerCall.push_back(static_cast<double>(stamps[k] - stamps[k - 1]) /
                               (passes * run.CallsPerPass));
    }
    const double wholeTicks = static_cast<double>(stamps.back() - stamps.front());
    const double calls = run.Passes * run.CallsPerPass;
    const double ticksPerNanosecond = wholeTicks / static_cast<double>(run.Nanoseconds);
    const double bestTicksPerCall = *std::min_element(ticksPerCall.begin(), ticksPerCall.end());

    TSliceFigures figures;
    figures.BestSliceNsPerCall = bestTicksPerCall / ticksPerNanosecond;
    figures.MedianSliceNsPerCall = Median(ticksPerCall) / ticksPerNanosecond;
    // With a best of 2 ticks per call, 100 calls in 250 ticks give 1 - 200 / 250 = 0.2. The floor
    // at 0 absorbs rounding.
    figures.InterferenceShare = std::max(0.0, 1 - bestTicksPerCall * calls / wholeTicks);
    figures.TicksPerCall = wholeTicks / calls;
    figures.TicksPerNanosecond = ticksPerNanosecond;
    return figures;
}
