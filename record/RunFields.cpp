/*
 * Ties each exported figure's key, column and unit to a function that fetches it from a run
 * record. The small templates take the figure's member pointer as a template argument, so each
 * instance is a plain function that fits the pointer in TRunField::Value. A figure whose part of
 * the record was not taken comes back as an empty optional, not as 0.
 */
#include "record/RunFields.h"

namespace {

// A figure of a part of the record that may not have been taken.
template <typename TPart, double TPart::*Figure>
std::optional<double> FigureOf(const std::optional<TPart>& part) {
    // A part that was taken with a figure of 0.0 still gives 0.0; only a missing part gives
    // nothing.
    return part ? std::optional((*part).*Figure) : std::nullopt;
}

template <double TSliceFigures::*Figure> std::optional<double> SliceFigure(const TRunRecord& run) {
    return FigureOf<TSliceFigures, Figure>(run.Slices);
}

template <double TCoreCycles::*Figure> std::optional<double> CycleFigure(const TRunRecord& run) {
    // Two levels can be missing, the slices and the cycles inside them. Slices must be tested
    // before it is followed; FigureOf then tests the cycles.
    return run.Slices ? FigureOf<TCoreCycles, Figure>(run.Slices->Cycles) : std::nullopt;
}

template <double TCounterFigures::*Figure>
std::optional<double> CounterFigure(const TRunRecord& run) {
    return FigureOf<TCounterFigures, Figure>(run.Counters);
}

} // namespace

// The row count is part of the type declared in the header, so a new row needs the 12 changed in
// both places. With fewer rows than the count, the entries left over would have a null Value.
const std::array<TRunField, 12> RunFields = {{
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
    {"countedCyclesPerCall", "counted_cycles_per_call", "core cycles per call",
     CounterFigure<&TCounterFigures::CyclesPerCall>},
    {"instructionsPerCall", "instructions_per_call", "instructions per call",
     CounterFigure<&TCounterFigures::InstructionsPerCall>},
    {"branchMissesPerCall", "branch_misses_per_call", "branch misses per call",
     CounterFigure<&TCounterFigures::BranchMissesPerCall>},
    {"loadAverageAtStart", "load_average_at_start", "processes",
     [](const TRunRecord& run) { return run.LoadAverageAtStart; }},
}};
