#include "runs/RunTexts.h"
#include "runs/SingleRuns.h"
#include "runs/ValidationRow.h"

namespace {

// One comparison: the candidate, called through the active pointer, against
// the caller's own maximum.
inline bool Agrees(std::int32_t a, std::int32_t b, std::int32_t reference) {
    return ActiveMaxFunction(a, b) == reference;
}

constexpr std::int32_t SmallRowLength = SmallRangeMax - SmallRangeMin + 1;
// The wide range stops a step short of its maximum, so that no addition
// overflows: I and J take the values below this bound.
constexpr std::int32_t WideRangeBound = WideRangeMax - WideRangeStep;
constexpr std::int32_t WideRowLength =
    (WideRangeBound - WideRangeMin + WideRangeStep - 1) / WideRangeStep;

} // namespace

bool TSingleRuns::ValidateSmallRange() {
    Display.SetProgressMin(SmallRangeMin);
    Display.SetProgressMax(SmallRangeMax);
    for (std::int32_t i = SmallRangeMin; i <= SmallRangeMax; ++i) {
        Display.SetProgressPosition(i);
        Display.Repaint();
        if (!ValidateRow(i, SmallRangeMin, 1, SmallRowLength, &ActiveMaxFunction))
            return false;
    }
    return true;
}

bool TSingleRuns::ValidateWideRange() {
    Display.SetProgressMax(WideRangeMax);
    Display.SetProgressMin(WideRangeMin);
    for (std::int32_t i = WideRangeMin; i < WideRangeBound; i += WideRangeStep) {
        Display.SetProgressPosition(i);
        Display.Repaint();
        if (!ValidateRow(i, WideRangeMin, WideRangeStep, WideRowLength, &ActiveMaxFunction))
            return false;
    }
    return true;
}

bool TSingleRuns::ValidateTopRange() {
    Display.SetProgressMin(TopRangeMin);
    Display.SetProgressMax(TopRangeMax);
    // Counted from the bottom, so that the last value is never followed by I + 1.
    constexpr std::int32_t Steps = TopRangeMax - TopRangeMin;
    for (std::int32_t step = 0; step <= Steps; ++step) {
        const std::int32_t i = TopRangeMin + step;
        Display.SetProgressPosition(i);
        Display.Repaint();
        if (!Agrees(i, 0, 0 >= i ? 0 : i) || !Agrees(-i, 0, 0 >= -i ? 0 : -i))
            return false;
    }
    return true;
}

void TSingleRuns::BeginValidation() {
    Display.SetColour(TInfoBox::Valid, clResultBlue);
    Display.Repaint();
}

bool TSingleRuns::ValidateRanges() {
    return ValidateSmallRange() && ValidateWideRange() && ValidateTopRange();
}

void TSingleRuns::FinishValidation(const std::string& name, bool passed) {
    Display.SetColour(TInfoBox::Valid, passed ? clResultGreen : clResultRed);
    Report.Add(ValidationLine(name, passed));
    Display.Repaint();
}

void TSingleRuns::ValidateActiveFunction() {
    const std::string name = SelectedCandidateName();
    BeginValidation();
    FinishValidation(name, ValidateRanges());
}

void TSingleRuns::Validate() {
    Display.SetCaption(TRunButton::Validate, "Running");
    ValidateActiveFunction();
    Display.SetCaption(TRunButton::Validate, "Validate");
}
