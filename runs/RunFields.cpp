#include "runs/RunFields.h"

namespace {

template <double TSliceFigures::*Figure> std::optional<double> SliceFigure(const TRunRecord& run) {
    if (!run.Slices)
        return std::nullopt;
    return (*run.Slices).*Figure;
}

} // namespace

const std::array<TRunField, 7> RunFields = {{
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
    {"loadAverageAtStart", "load_average_at_start", "processes",
     [](const TRunRecord& run) { return run.LoadAverageAtStart; }},
}};
