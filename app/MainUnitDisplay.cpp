// The display port of the main window, over its controls.
#include "app/MainUnit.h"

#include "candidates/KestleUnit.h"

#include "app/LocalText.h"
#include "platform/KestleError.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

QLineEdit* TMainForm::Box(TInfoBox box) const {
    switch (box) {
    case TInfoBox::Address:
        return AddressEdit;
    case TInfoBox::RunTime:
        return RunTimeEdit1;
    case TInfoBox::Y2:
        return Y2Edit;
    case TInfoBox::Valid:
        return ValidEdit;
    case TInfoBox::AlignCheck:
        return AlignCheckEdit;
    case TInfoBox::FunctionName:
        return FunctionNameEdit;
    case TInfoBox::MaxSpreadBenchPercentage:
        return MaxSpreadBenchPercentageEdit;
    case TInfoBox::Bench1:
        return Bench1Edit;
    case TInfoBox::Bench2:
        return Bench2Edit;
    case TInfoBox::AlignMaxSpreadBenchPercentage:
        return AlignMaxSpreadBenchPercentageEdit;
    case TInfoBox::AlignFunctionName1:
        return AlignFunctionName1Edit;
    case TInfoBox::AlignFunctionName2:
        return AlignFunctionName2Edit;
    }
    throw KestleError("Unknown result box");
}

QPushButton* TMainForm::Button(TRunButton button) const {
    switch (button) {
    case TRunButton::Benchmark:
        return BenchmarkButton;
    case TRunButton::Validate:
        return ValidateButton;
    case TRunButton::AlignCheck:
        return AlignCheckButton;
    case TRunButton::BenchmarkAll:
        return BenchmarkAllButton;
    case TRunButton::ValidateAll:
        return ValidateAllButton;
    case TRunButton::SpreadTest:
        return SpreadTestButton;
    case TRunButton::BenchTest:
        return BenchTestButton;
    }
    throw KestleError("Unknown run button");
}

// The spreads rewrite their boxes at every new maximum; a box that already
// shows the value is left alone, so that it is not painted again.
void TMainForm::SetText(TInfoBox box, const std::string& text) {
    QLineEdit* edit = Box(box);
    const QString shown = FromLocalText(text);
    if (edit->text() == shown)
        return;
    edit->setText(shown);
    UpdatesPosted = true;
}

void TMainForm::SetColour(TInfoBox box, TColour colour) {
    QLineEdit* edit = Box(box);
    const QColor shown(colour.Red, colour.Green, colour.Blue);
    if (edit->palette().color(QPalette::Base) == shown)
        return;
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, shown);
    edit->setPalette(palette);
    UpdatesPosted = true;
}

void TMainForm::SetCaption(TRunButton button, const std::string& caption) {
    Button(button)->setText(FromLocalText(caption));
    UpdatesPosted = true;
}

void TMainForm::SetProgressMin(std::int32_t value) {
    SettleProgress();
    ProgressBar1->setMinimum(value);
    ShownStep.reset();
    UpdatesPosted = true;
}

void TMainForm::SetProgressMax(std::int32_t value) {
    SettleProgress();
    ProgressBar1->setMaximum(value);
    ShownStep.reset();
    UpdatesPosted = true;
}

// Validation moves the bar 20 001 times per range, and the bar's own update
// costs microseconds even when nothing changes on screen. A position within
// the same quarter pixel as the one shown is held back until the bar moves
// visibly or the handler ends.
void TMainForm::SetProgressPosition(std::int32_t value) {
    const std::int64_t step = ProgressStep(value);
    if (step == ShownStep) {
        HeldPosition = value;
        return;
    }
    HeldPosition.reset();
    ShownStep = step;
    ProgressBar1->setValue(value);
    UpdatesPosted = true;
}

void TMainForm::SettleProgress() {
    if (!HeldPosition)
        return;
    ProgressBar1->setValue(*HeldPosition);
    HeldPosition.reset();
    UpdatesPosted = true;
}

std::int64_t TMainForm::ProgressStep(std::int32_t position) const {
    constexpr std::int64_t StepsPerPixel = 4;
    const QProgressBar& bar = *ProgressBar1;
    const std::int64_t span = std::int64_t{bar.maximum()} - bar.minimum();
    if (span <= 0)
        return position;
    const std::int64_t clamped = std::clamp<std::int64_t>(position, bar.minimum(), bar.maximum());
    return (clamped - bar.minimum()) * StepsPerPixel * bar.width() / span;
}

// Widgets ask to be painted with a posted update request; delivering only
// those paints what changed and leaves every input event in the queue. The
// delivery locks and scans the queue and, while other events wait in it as
// they do during a handler, wakes the event dispatcher with a system call:
// at validation's 241 476 repaints, most with nothing changed, that was the
// window's largest cost. Only a change made since the last one is delivered.
void TMainForm::Repaint() {
    SyncReportMemo();
    SyncInsightForm();
    if (UpdatesPosted) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        UpdatesPosted = false;
    }
    // Outside a handler the event loop itself takes the window system's events.
    if (RunningHandlers > 0)
        WindowSystemPace.AnswerWhenDue();
}

std::int64_t TMainForm::ShortestVisibleNanoseconds() const {
    constexpr std::int64_t FrameNanoseconds = 1'000'000'000 / 60;
    return FrameNanoseconds;
}

int TMainForm::CandidateCount() const {
    return static_cast<int>(FunctionSelectionItems->buttons().size());
}

int TMainForm::SelectedIndex() const {
    return FunctionSelectionItems->checkedId();
}

// The items are the candidate list in its order; an index outside it raises.
QAbstractButton* TMainForm::CandidateItem(int index) const {
    return FunctionSelectionItems->button(CandidateAt(index).Index);
}

void TMainForm::SetSelectedIndex(int index) {
    CandidateItem(index)->setChecked(true);
    UpdatesPosted = true;
}

std::string TMainForm::CandidateName(int index) const {
    return ToLocalText(CandidateItem(index)->text());
}
