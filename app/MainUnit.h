#pragma once
#include "app/WidgetRunDisplay.h"
#include "runs/ReportLines.h"
#include "runs/ResultLog.h"

#include <QEvent>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QButtonGroup;
class QFileDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPrinter;
class QProgressBar;
class QPushButton;
class QAbstractButton;
class QRadioButton;
class QToolButton;

class TBatchRuns;
class TTestRuns;

// The message the window posts to itself at creation when the program has
// command-line arguments.
constexpr QEvent::Type AutomationMessage = static_cast<QEvent::Type>(QEvent::User + 1);

inline constexpr const char* DesignedCaption = "Kestle B & V Tool  for Tarnwick Version 1.8.1";

// The main window: every test is started and every result shown here.
class TMainForm : public QWidget {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    QPushButton* BenchmarkButton;
    QLineEdit* RunTimeEdit1;
    QLabel* RunTimeLabel;
    QGroupBox* FunctionSelectionRadioGroup;
    QPushButton* CloseBitBtn;
    QFrame* TopPanel;
    QToolButton* SaveResultsSpeedButton;
    QToolButton* PrintResultsSpeedButton;
    QPlainTextEdit* ReportRichEdit;
    QPushButton* BenchmarkAllButton;
    QFileDialog* SaveDialog;
    QPushButton* ValidateButton;
    QLineEdit* ValidEdit;
    QPushButton* ClearButton;
    QLineEdit* AddressEdit;
    QLabel* Label1;
    QLineEdit* Bench1Edit;
    QLineEdit* Bench2Edit;
    QLineEdit* AlignMaxSpreadBenchPercentageEdit;
    QLineEdit* AlignFunctionName1Edit;
    QLineEdit* AlignFunctionName2Edit;
    QLineEdit* MaxSpreadBenchPercentageEdit;
    QLineEdit* FunctionNameEdit;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    QLabel* Label8;
    QPushButton* ValidateAllButton;
    QProgressBar* ProgressBar1;
    QPushButton* SpreadTestButton;
    QPushButton* BenchTestButton;
    QToolButton* AboutSpeedButton;
    QLineEdit* Y2Edit;
    QPushButton* AlignCheckButton;
    QLineEdit* AlignCheckEdit;

    // The items of FunctionSelectionRadioGroup, their ids being the list indices.
    QButtonGroup* FunctionSelectionItems;

    void BenchmarkButtonClick();
    void FormCreate();
    void FunctionSelectionRadioGroupClick();
    void SaveResultsSpeedButtonClick();
    void PrintResultsSpeedButtonClick();
    void ValidateButtonClick();
    void ClearButtonClick();
    void BenchmarkAllButtonClick();
    void ValidateAllButtonClick();
    void SpreadTestButtonClick();
    void BenchTestButtonClick();
    void AboutSpeedButtonClick();
    void AlignCheckButtonClick();
    // The handler of the message posted at creation: the command-line switches.
    void AutomationMessageReceived();

    // The work of Save Results once a file name is chosen.
    void SaveReport(const QString& fileName) const;
    // The work of Print Results on a given printer.
    void PrintReport(QPrinter& printer) const;

    // Redraws the memo from the report when the report changed since.
    void SyncReportMemo();

    TReportLines& Report() { return ReportLines; }
    TWidgetRunDisplay& Display() { return *RunDisplay; }

    std::string ValidationFileName;
    std::string BenchmarkFileName;
    std::string ResultsFileName;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void CreateControls();
    void CreateFunctionSelection();
    void SetTabOrder();
    void KeepTabStopOnSelectedItem();
    void ConnectHandlers();
    void ConnectHandler(QAbstractButton* button, void (TMainForm::*handler)());
    // Runs a handler as a click of its control does; returns whether it ran to its end.
    bool RunHandler(void (TMainForm::*handler)());
    void AppendLogBlock(const std::string& fileName, TRunKind runKind);
    void ShowBatchProgress(TRunKind runKind, const std::string& line, int done, int count) const;
    void ArrangeAlignedControls();

    TReportLines ReportLines;
    std::uint64_t ShownReportRevision;
    std::unique_ptr<TWidgetRunDisplay> RunDisplay;
    std::unique_ptr<TTestRuns> TestRuns;
    std::unique_ptr<TBatchRuns> BatchRuns;
    // Set while a batch runs from the command line, which reports each candidate.
    bool BatchFromCommandLine = false;
};

// The program's main window, once created.
extern TMainForm* MainForm;
