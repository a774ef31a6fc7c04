#include "judge/InsightModel.h"
#include "measure/ValidationRow.h"
#include "record/RunTexts.h"
#include "session/SingleRuns.h"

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

// The three ranges' loops around a row, `row(i, firstJ, step, count)`, and
// the top range's step, `top(i)`; either returns false to end the ranges.
template <class TRow> bool SmallRange(IRunDisplay& display, TRow&& row) {
    display.SetProgressMin(SmallRangeMin);
    display.SetProgressMax(SmallRangeMax);
    for (std::int32_t i = SmallRangeMin; i <= SmallRangeMax; ++i) {
        display.SetProgressPosition(i);
        display.Repaint();
        if (!row(i, SmallRangeMin, 1, SmallRowLength))
            return false;
    }
    return true;
}

template <class TRow> bool WideRange(IRunDisplay& display, TRow&& row) {
    display.SetProgressMax(WideRangeMax);
    display.SetProgressMin(WideRangeMin);
    for (std::int32_t i = WideRangeMin; i < WideRangeBound; i += WideRangeStep) {
        display.SetProgressPosition(i);
        display.Repaint();
        if (!row(i, WideRangeMin, WideRangeStep, WideRowLength))
            return false;
    }
    return true;
}

template <class TTop> bool TopRange(IRunDisplay& display, TTop&& top) {
    display.SetProgressMin(TopRangeMin);
    display.SetProgressMax(TopRangeMax);
    // Counted from the bottom, so that the last value is never followed by I + 1.
    constexpr std::int32_t Steps = TopRangeMax - TopRangeMin;
    for (std::int32_t step = 0; step <= Steps; ++step) {
        const std::int32_t i = TopRangeMin + step;
        display.SetProgressPosition(i);
        display.Repaint();
        if (!top(i))
            return false;
    }
    return true;
}

// The built-in candidates' row.
struct TBuiltInRow {
    TValidationRowRoutine Row;
    bool operator()(std::int32_t i, std::int32_t firstJ, std::int32_t step,
                    std::int32_t count) const {
        return Row(i, firstJ, step, count, &ActiveMaxFunction) != 0;
    }
};

bool BuiltInTopStep(std::int32_t i) {
    return Agrees(i, 0, 0 >= i ? 0 : i) && Agrees(-i, 0, 0 >= -i ? 0 : -i);
}

// The checking row, which keeps what ended it.
struct TRuleKeepingRow {
    TRuleKeepingRowRoutine Row;
    std::uint32_t Outcome = 0;
    bool operator()(std::int32_t i, std::int32_t firstJ, std::int32_t step, std::int32_t count) {
        Outcome = Row(i, firstJ, step, count, &ActiveMaxFunction);
        return Outcome == 0;
    }
    // The top range's (I, 0) and (-I, 0) as a row of one J, 0, so that no
    // call of the routine returns to compiled code.
    bool operator()(std::int32_t i) { return (*this)(i, 0, 1, 1); }
};

} // namespace

bool TSingleRuns::ValidateSmallRange() {
    return SmallRange(Display, TBuiltInRow{Sections.ValidationRow});
}

bool TSingleRuns::ValidateWideRange() {
    return WideRange(Display, TBuiltInRow{Sections.ValidationRow});
}

bool TSingleRuns::ValidateTopRange() {
    return TopRange(Display, BuiltInTopStep);
}

std::uint32_t TSingleRuns::ValidateRangesKeepingRule() {
    TRuleKeepingRow row{Sections.RuleKeepingRow};
    if (SmallRange(Display, row) && WideRange(Display, row))
        TopRange(Display, row);
    return row.Outcome;
}

void TSingleRuns::BeginValidation() {
    Display.SetColour(TInfoBox::Valid, clResultBlue);
    Display.Repaint();
}

bool TSingleRuns::ValidateRanges() {
    return ValidateSmallRange() && ValidateWideRange() && ValidateTopRange();
}

void TSingleRuns::FinishValidation(const std::string& name, bool passed,
                                   const std::optional<std::string>& breach) {
    Insight.SetValidationFailure(name, passed ? std::nullopt
                                              : std::optional<std::string>(breach.value_or("")));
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
