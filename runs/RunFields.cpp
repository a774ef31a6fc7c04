/*
 * Describes the figures of a run as table rows, each pairing its names and unit with a function
 * that fetches the value from a record. A figure whose part of the record is absent comes back as
 * nullopt, not as 0, so code walking the table can tell the two apart.
 */
#include "runs/RunFields.h"

namespace {

template <double TSliceFigures::*Figure> std::optional<double> SliceFigure(const TRunRecord& run) {
    if (!run.Slices)
        return std::nullopt;
    return (*run.Slices).*Figure;
}

// Cycles lie inside Slices, so Slices must be tested first; a run can have slice figures and still
// no cycle figures.
template <double TCoreCycles::*Figure> std::optional<double> CycleFigure(const TRunRecord& run) {
    if (!run.Slices || !run.Slices->Cycles)
        return std::nullopt;
    return (*run.Slices->Cycles).*Figure;
}

} // namespace

// One row more than the stated size fails to compile, but one row fewer would silently leave an
// empty last entry.
const std::array<TRunField, 9> RunFields = {{
    {"milliseconds", "milliseconds", "ms",
     [](const TRunRecord& run) -> std::optional<double> {
         return static_cast<double>(run.Milliseconds);
     }},
    {"bestSliceNsPerCall", "best_slice_ns_per_call", "ns per call",
     SliceFigure<&TSliceFigures::BestSliceNsPerCall>},
    {"medianSliceNsPerCall", "median_slice_ns_per_call", "ns per call",
     SliceFigure<&TSliceFigures::MedianSliceNsPerCall>},
    {"interference", "interference", "share, 0 to 1",
     SliceFigure<&TSliceFigures::InterferenceShare>},
    {"ticksPerCall", "ticks_per_call", "ticks per call", SliceFigure<&TSliceFigures::TicksPerCall>},
    {"ticksPerNanosecond", "ticks_per_ns", "ticks per ns",
     SliceFigure<&TSliceFigures::TicksPerNanosecond>},
    {"bestSliceCyclesPerCall", "best_slice_cycles_per_call", "core cycles per call",
     CycleFigure<&TCoreCycles::BestSliceCyclesPerCall>},
    {"coreClockGHz", "core_clock_ghz", "GHz", CycleFigure<&TCoreCycles::ClockGHz>},
    {"loadAverageAtStart", "load_average_at_start", "processes",
     [](const TRunRecord& run) { return run.LoadAverageAtStart; }},
}};
