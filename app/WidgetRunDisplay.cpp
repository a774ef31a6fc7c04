#include "app/WidgetRunDisplay.h"

#include "app/MainUnit.h"
#include "platform/KestleError.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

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

void TWidgetRunDisplay::SetText(TInfoBox box, const std::string& text) {
    Box(box)->setText(QString::fromLatin1(text));
}

std::string TWidgetRunDisplay::Text(TInfoBox box) const {
    return Box(box)->text().toLatin1().toStdString();
}

void TWidgetRunDisplay::SetColour(TInfoBox box, TColour colour) {
    QLineEdit* edit = Box(box);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, QColor(colour.Red, colour.Green, colour.Blue));
    edit->setPalette(palette);
}

void TWidgetRunDisplay::SetCaption(TRunButton button, const std::string& caption) {
    Button(button)->setText(QString::fromLatin1(caption));
}

void TWidgetRunDisplay::SetProgressMin(std::int32_t value) {
    Form.ProgressBar1->setMinimum(value);
}

void TWidgetRunDisplay::SetProgressMax(std::int32_t value) {
    Form.ProgressBar1->setMaximum(value);
}

void TWidgetRunDisplay::SetProgressPosition(std::int32_t value) {
    Form.ProgressBar1->setValue(value);
}

// Widgets ask to be painted with a posted update request; delivering only
// those paints what changed and leaves every input event in the queue.
void TWidgetRunDisplay::Repaint() {
    Form.SyncReportMemo();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

int TWidgetRunDisplay::CandidateCount() const {
    return static_cast<int>(Form.FunctionSelectionItems->buttons().size());
}

int TWidgetRunDisplay::SelectedIndex() const {
    return Form.FunctionSelectionItems->checkedId();
}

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
