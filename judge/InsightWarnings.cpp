/*
 * Turns the machine's conditions and the runs' records into finished warning texts, each with its
 * kind. The conditions are taken first, in a fixed order; then one pass over the runs gathers
 * counts and worst cases, so that a disturbance found in many runs makes one warning and not one
 * for each. Where nothing applies the list is empty.
 */
#include "judge/InsightParts.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <ranges>
#include <utility>

namespace InsightParts {

namespace {

// Above this share of a run lost to interference the run is called disturbed.
constexpr double InterferenceThreshold = 0.10;
// Compared strictly, so a load of exactly 1 does not count. The warning's text spells out "above
// 1" and has to change with this value.
constexpr double LoadAverageThreshold = 1.0;

} // namespace

std::vector<TWarning> WarningsOf(const TMachineConditions& conditions,
                                 const std::vector<TRunRecord>& runs, const TFigures& figures) {
    std::vector<TWarning> warnings;
    if (conditions.VirtualMachine)
        warnings.push_back({TWarningKind::wkVirtualMachine,
                            "Running in a virtual machine: other guests share its processors, "
                            "so figures vary from run to run"});
    if (!conditions.CounterInvariant)
        warnings.push_back({TWarningKind::wkCounterNotInvariant,
                            "The time-stamp counter does not tick at a constant rate: the slice "
                            "figures are left out"});
    // Names other than "performance" are kept once each, in order of first appearance: powersave,
    // performance, powersave gives one warning.
    std::vector<std::string> governors;
    for (const std::string& governor : conditions.ScalingGovernors)
        if (governor != "performance" &&
            std::find(governors.begin(), governors.end(), governor) == governors.end())
            governors.push_back(governor);
    for (const std::string& governor : governors)
        warnings.push_back(
            {TWarningKind::wkScalingGovernor,
             "Scaling governor \"" + governor +
                 "\" instead of \"performance\": the clock may change during a run"});
    if (conditions.PriorityRaiseRefused)
        warnings.push_back(
            {TWarningKind::wkPriorityRefused,
             "The priority raise was refused: other programs may interrupt the runs"});
    if (conditions.CountersRefusal)
        warnings.push_back({TWarningKind::wkNoPerformanceCounters,
                            CountersRefusalWarning(*conditions.CountersRefusal)});

    int loaded = 0;
    double highestLoad = 0;
    // Points into `runs` and also tells whether there was a disturbed run: the first one above the
    // threshold sets it.
    const TRunRecord* worst = nullptr;
    int disturbed = 0;
    for (const TRunRecord& run : runs) {
        // A run without a recorded load average is passed over.
        if (run.LoadAverageAtStart && *run.LoadAverageAtStart > LoadAverageThreshold) {
            ++loaded;
            highestLoad = std::max(highestLoad, *run.LoadAverageAtStart);
        }
        if (run.Slices && run.Slices->InterferenceShare > InterferenceThreshold) {
            ++disturbed;
            // Of equal shares the earlier run stays the worst.
            if (!worst || run.Slices->InterferenceShare > worst->Slices->InterferenceShare)
                worst = &run;
        }
    }
    if (loaded > 0)
        warnings.push_back({TWarningKind::wkLoadAverage,
                            "The load average was above 1 at the start of " + RunsText(loaded) +
                                " (highest " + figures.Fixed(highestLoad, 2) +
                                "): other programs competed for the processors"});
    if (worst)
        warnings.push_back(
            {TWarningKind::wkInterference,
             RunsText(disturbed) + " lost more than " + figures.Percent(InterferenceThreshold) +
                 " of " + (disturbed == 1 ? "its" : "their") + " time to interference (worst " +
                 figures.Percent(worst->Slices->InterferenceShare) + ", run " +
                 std::to_string(worst->Sequence) + " of " + worst->CandidateName + ")"});
    return warnings;
}

} // namespace InsightParts

// The refusal goes into the middle of a sentence, so it should bring no full stop of its own.
std::string CountersRefusalWarning(const std::string& refusal) {
    return "No performance counters: " + refusal +
           "; cycles come from the calibration slices alone";
}
