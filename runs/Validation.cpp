#include "runs/RunTexts.h"
#include "runs/TestRuns.h"

namespace {

// One comparison: the candidate, called through the active pointer, against
// the caller's own maximum.
inline bool Agrees(std::int32_t a, std::int32_t b, std::int32_t reference) {
    return ActiveMaxFunction(a, b) == reference;
}

// The four comparisons of ranges 1 and 2 for one pair, in their order.
inline bool PairAgrees(std::int32_t i, std::int32_t j) {
    return Agrees(i, j, j >= i ? j : i) && Agrees(-i, -j, -j >= -i ? -j : -i) &&
           Agrees(-i, j, j >= -i ? j : -i) && Agrees(i, -j, i > -j ? i : -j);
}

} // namespace

bool TTestRuns::ValidateSmallRange() {
    Display.SetProgressMin(SmallRangeMin);
    Display.SetProgressMax(SmallRangeMax);
    for (std::int32_t i = SmallRangeMin; i <= SmallRangeMax; ++i) {
        Display.SetProgressPosition(i);
        Display.Repaint();
        for (std::int32_t j = SmallRangeMin; j <= SmallRangeMax; ++j)
            if (!PairAgrees(i, j))
                return false;
    }
    return true;
}

bool TTestRuns::ValidateWideRange() {
    Display.SetProgressMax(WideRangeMax);
    Display.SetProgressMin(WideRangeMin);
    // Stops a step short of the maximum, so that no addition overflows.
    constexpr std::int32_t Bound = WideRangeMax - WideRangeStep;
    for (std::int32_t i = WideRangeMin; i < Bound; i += WideRangeStep) {
        Display.SetProgressPosition(i);
        Display.Repaint();
        for (std::int32_t j = WideRangeMin; j < Bound; j += WideRangeStep)
            if (!PairAgrees(i, j))
                return false;
    }
    return true;
}

bool TTestRuns::ValidateTopRange() {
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

void TTestRuns::ValidateActiveFunction() {
    const std::string name = SelectedCandidateName();
    Display.SetColour(TInfoBox::Valid, clResultBlue);
    Display.Repaint();
    const bool passed = ValidateSmallRange() && ValidateWideRange() && ValidateTopRange();
    Display.SetColour(TInfoBox::Valid, passed ? clResultGreen : clResultRed);
    Report.Add(name + FieldSeparator + (passed ? "Passed" : "Failed"));
    Display.Repaint();
}

void TTestRuns::ValidateButtonClick() {
    Display.SetCaption(TRunButton::Validate, "Running");
    ValidateActiveFunction();
    Display.SetCaption(TRunButton::Validate, "Validate");
}
