/*
 * Carries the test runs' requests to the main window's controls, finding the widget for each box
 * or button and converting text to and from Latin-1. Texts, colours and progress positions that
 * would change nothing visible are kept from the widgets. The progress methods share the step last
 * shown and a position held back, which must be settled before the range changes and once the
 * moves are over. Changed widgets are painted when Repaint delivers their requests or the event
 * loop runs.
 */
#include "app/WidgetRunDisplay.h"

#include "app/MainUnit.h"
#include "platform/KestleError.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

QLineEdit* TWidgetRunDisplay::Box(TInfoBox box) const {
    switch (box) {
    case TInfoBox::Address:
        return Form.AddressEdit;
    case TInfoBox::RunTime:
        return Form.RunTimeEdit1;
    case TInfoBox::Y2:
        return Form.Y2Edit;
    case TInfoBox::Valid:
        return Form.ValidEdit;
    case TInfoBox::AlignCheck:
        return Form.AlignCheckEdit;
    case TInfoBox::FunctionName:
        return Form.FunctionNameEdit;
    case TInfoBox::MaxSpreadBenchPercentage:
        return Form.MaxSpreadBenchPercentageEdit;
    case TInfoBox::Bench1:
        return Form.Bench1Edit;
    case TInfoBox::Bench2:
        return Form.Bench2Edit;
    case TInfoBox::AlignMaxSpreadBenchPercentage:
        return Form.AlignMaxSpreadBenchPercentageEdit;
    case TInfoBox::AlignFunctionName1:
        return Form.AlignFunctionName1Edit;
    case TInfoBox::AlignFunctionName2:
        return Form.AlignFunctionName2Edit;
    }
    // Reached only by a value that no case names. Without a default label the compiler can warn
    // about a box that was added but not handled.
    throw KestleError("Unknown result box");
}

QPushButton* TWidgetRunDisplay::Button(TRunButton button) const {
    switch (button) {
    case TRunButton::Benchmark:
        return Form.BenchmarkButton;
    case TRunButton::Validate:
        return Form.ValidateButton;
    case TRunButton::AlignCheck:
        return Form.AlignCheckButton;
    case TRunButton::BenchmarkAll:
        return Form.BenchmarkAllButton;
    case TRunButton::ValidateAll:
        return Form.ValidateAllButton;
    case TRunButton::SpreadTest:
        return Form.SpreadTestButton;
    case TRunButton::BenchTest:
        return Form.BenchTestButton;
    }
    throw KestleError("Unknown run button");
}

// The spreads rewrite their boxes at every new maximum; a box that already
// shows the value is left alone, so that it is not painted again.
void TWidgetRunDisplay::SetText(TInfoBox box, const std::string& text) {
    QLineEdit* edit = Box(box);
    const QString shown = QString::fromLatin1(text);
    if (edit->text() != shown)
        edit->setText(shown);
}

// Characters outside Latin-1 are lost in this conversion.
std::string TWidgetRunDisplay::Text(TInfoBox box) const {
    return Box(box)->text().toLatin1().toStdString();
}

void TWidgetRunDisplay::SetColour(TInfoBox box, TColour colour) {
    QLineEdit* edit = Box(box);
    const QColor shown(colour.Red, colour.Green, colour.Blue);
    if (edit->palette().color(QPalette::Base) == shown)
        return;
    // Changing a copy of the box's own palette keeps its other colours, such as that of the text.
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, shown);
    edit->setPalette(palette);
}

void TWidgetRunDisplay::SetCaption(TRunButton button, const std::string& caption) {
    Button(button)->setText(QString::fromLatin1(caption));
}

// The held position goes to the bar while the old range still applies, because QProgressBar
// ignores values outside its range. Clearing ShownStep then lets the next position through, since
// an equal step number may mean another place in the new range.
void TWidgetRunDisplay::SetProgressMin(std::int32_t value) {
    SettleProgress();
    Form.ProgressBar1->setMinimum(value);
    ShownStep.reset();
}

void TWidgetRunDisplay::SetProgressMax(std::int32_t value) {
    SettleProgress();
    Form.ProgressBar1->setMaximum(value);
    ShownStep.reset();
}

// Validation moves the bar 20 001 times per range, and the bar's own update
// costs microseconds even when nothing changes on screen. A position within
// the same quarter pixel as the one shown is held back until the bar moves
// visibly or the handler ends.
void TWidgetRunDisplay::SetProgressPosition(std::int32_t value) {
    const std::int64_t step = ProgressStep(value);
    if (step == ShownStep) {
        HeldPosition = value;
        return;
    }
    // A held position is older than this one; if kept, a later SettleProgress would move the bar
    // back to it.
    HeldPosition.reset();
    ShownStep = step;
    Form.ProgressBar1->setValue(value);
}

// ShownStep stays as it is, because a held position lies in the step already shown.
void TWidgetRunDisplay::SettleProgress() {
    if (!HeldPosition)
        return;
    Form.ProgressBar1->setValue(*HeldPosition);
    HeldPosition.reset();
}

// With a range of 0 to 20000 and a bar 200 pixels wide there are 800 steps of 25 positions: 24
// gives step 0 and 25 gives step 1. Multiplying before dividing keeps the quarter pixels, and 64
// bits hold the product.
std::int64_t TWidgetRunDisplay::ProgressStep(std::int32_t position) const {
    constexpr std::int64_t StepsPerPixel = 4;
    const QProgressBar& bar = *Form.ProgressBar1;
    const std::int64_t span = std::int64_t{bar.maximum()} - bar.minimum();
    // An empty range has no scale to divide by, so each different position counts as its own step.
    if (span <= 0)
        return position;
    const std::int64_t clamped = std::clamp<std::int64_t>(position, bar.minimum(), bar.maximum());
    return (clamped - bar.minimum()) * StepsPerPixel * bar.width() / span;
}

// Widgets ask to be painted with a posted update request; delivering only
// those paints what changed and leaves every input event in the queue.
void TWidgetRunDisplay::Repaint() {
    // The memo is edited first so that its own update request is among those delivered next; the
    // null receiver means every object of this thread.
    Form.SyncReportMemo();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

int TWidgetRunDisplay::CandidateCount() const {
    return static_cast<int>(Form.FunctionSelectionItems->buttons().size());
}

// QButtonGroup answers -1 when no item is checked, and CandidateName raises if given that.
int TWidgetRunDisplay::SelectedIndex() const {
    return Form.FunctionSelectionItems->checkedId();
}

// The index is looked up as the button's id in the group, not as its place in the list. setChecked
// emits toggled but not clicked.
void TWidgetRunDisplay::SetSelectedIndex(int index) {
    QAbstractButton* item = Form.FunctionSelectionItems->button(index);
    if (item == nullptr)
        throw KestleError("Invalid Function Number");
    item->setChecked(true);
}

std::string TWidgetRunDisplay::CandidateName(int index) const {
    QAbstractButton* item = Form.FunctionSelectionItems->button(index);
    if (item == nullptr)
        throw KestleError("Invalid Function Number");
    return item->text().toLatin1().toStdString();
}
