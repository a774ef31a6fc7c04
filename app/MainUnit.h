#pragma once
#include "app/HeldInput.h"
#include "app/WindowServices.h"
#include "app/WindowSystemPace.h"
#include "session/CommandLineSwitches.h"
#include "session/RunDisplay.h"
#include "session/Session.h"

#include <QEvent>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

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
class QToolButton;

class TInsightForm;
class TReportMemo;

// The message the window posts to itself at creation when the program has
// command-line arguments.
constexpr QEvent::Type AutomationMessage = static_cast<QEvent::Type>(QEvent::User + 1);

inline constexpr const char* DesignedCaption = "Kestle B & V Tool  for Tarnwick Version 1.8.1";

// What the main window works with: its session's services and timed section,
// the texts of this build and machine, the reading of logs to compare and the
// files that Save Results, the exports and a batch's document write.
struct TMainFormServices {
    TSessionPlatform Platform;
    const ISystemTexts& System;
    ILogReading& LogReading;
    IWholeFiles& WholeFiles;
    TRunSections Sections;
};

// The main window: its controls, their handlers, Save and Print, and the
// display through which the session shows its runs. Tests find the controls
// by their object names, which are the designed control names.
class TMainForm : public QWidget, public IRunDisplay {
    Q_OBJECT
public:
    // `switches`: the command line as the program entry read it;
    // `noWindowReason`: why no one can see the window, when its platform shows
    // none (offscreen for want of a display, or as chosen).
    explicit TMainForm(const TMainFormServices& services, TCommandLineSwitches switches = {},
                       std::optional<std::string> noWindowReason = std::nullopt);
    ~TMainForm() override;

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
    // Shows the Insight window, made at the first click, and brings it to the front.
    void InsightSpeedButtonClick();
    // The Insight window's placement chooser: moves the candidate block.
    void InsightPlacementChosen(TBlockPlacement placement);
    // The Insight window's routines of the user's own: a file to load, the
    // unload.
    void InsightRoutineFileChosen(const QString& fileName);
    void InsightTypedRoutineChosen(const QString& source, const QString& commandLine);
    void InsightUnloadChosen();
    // The Insight window's runs of loaded copies: copy `copy`, or each in turn.
    void InsightLoadedCopyRunChosen(TRunKind kind, int copy);
    void InsightLoadedCopiesRunChosen(TRunKind kind);
    // The handler of the message posted at creation: the command-line switches.
    void AutomationMessageReceived();

    // The work of Save Results once a file name is chosen; a failed save leaves
    // an earlier file as it was.
    void SaveReport(const QString& fileName) const;
    // The work of Print Results on a given printer.
    void PrintReport(QPrinter& printer) const;

    TSession& Session() { return *Session_; }

    // The display port, over the controls.
    void SetText(TInfoBox box, const std::string& text) override;
    void SetColour(TInfoBox box, TColour colour) override;
    void SetCaption(TRunButton button, const std::string& caption) override;
    void SetProgressMin(std::int32_t value) override;
    void SetProgressMax(std::int32_t value) override;
    void SetProgressPosition(std::int32_t value) override;
    // Brings the report memo and the Insight window up to date, then paints
    // what is waiting to be painted. Input stays queued. In a handler that has
    // run for a while it also takes the window system's own events
    // (TWindowSystemPace).
    void Repaint() override;
    // A screen shows a state only once it has stood for a frame.
    std::int64_t ShortestVisibleNanoseconds() const override;
    // During a batch: whether Escape was pressed and the stop confirmed.
    bool StopAsked() override;
    int CandidateCount() const override;
    int SelectedIndex() const override;
    void SetSelectedIndex(int index) override;
    std::string CandidateName(int index) const override;

    // Gives the progress bar a position held back since it last changed.
    void SettleProgress();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    // A close request during a handler waits, as a click does, for its end.
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void CreateFunctionSelection();
    void CreateSaveDialog();
    void SetToolTips();
    // The Insight window opens beside this one.
    void PlaceInsightForm();
    void SetTabOrder();
    void KeepTabStopOnSelectedItem();
    void ConnectHandlers();
    void ConnectHandler(QAbstractButton* button, void (TMainForm::*handler)());
    // Runs a handler as a click of its control does; returns whether it ran to its end.
    bool RunHandler(void (TMainForm::*handler)());
    bool RunHandler(const std::function<void()>& work);
    // Runs work through the error wrapper; the report and the progress bar
    // show where the work stands before a message about an error opens.
    bool RunShowingResults(const std::function<void()>& work);
    // Runs a batch with the user's input held until its end, Escape asking
    // to stop it; where nobody sees the window, it simply runs.
    void RunStoppable(const std::function<void()>& batch);
    void ArrangeAlignedControls();
    // Redraws the memo from the report when the report changed since.
    void SyncReportMemo();
    // Redraws the Insight window, where it is open, when its records changed since.
    void SyncInsightForm();
    QLineEdit* Box(TInfoBox box) const;
    QPushButton* Button(TRunButton button) const;
    QAbstractButton* CandidateItem(int index) const;
    std::int64_t ProgressStep(std::int32_t position) const;

    const TCommandLineSwitches Switches;
    const std::optional<std::string> NoWindowReason;
    const ISystemTexts& System;
    IClock& Clock;
    const TWindowServices WindowServices;
    // The copies of the timed section the Insight window's data sweep runs.
    const TTimedSectionCopies SweepSections;
    std::unique_ptr<TSession> Session_;
    std::unique_ptr<TReportMemo> ReportMemo;
    std::uint64_t ShownReportRevision;
    std::optional<std::int32_t> HeldPosition;
    std::optional<std::int64_t> ShownStep;
    // A control was changed since the last repaint, which then has paints to deliver.
    bool UpdatesPosted = true;
    // Handlers running now, nested ones included; a close request that came meanwhile.
    int RunningHandlers = 0;
    bool CloseWaiting = false;
    TWindowSystemPace WindowSystemPace;
    std::unique_ptr<TInputHeldDuringRun> HeldInput;

    QPushButton* BenchmarkButton;
    QLineEdit* RunTimeEdit1;
    QLabel* RunTimeLabel;
    QGroupBox* FunctionSelectionRadioGroup;
    // The items of FunctionSelectionRadioGroup, their ids being the list indices.
    QButtonGroup* FunctionSelectionItems;
    QPushButton* CloseBitBtn;
    QFrame* TopPanel;
    QToolButton* SaveResultsSpeedButton;
    QToolButton* PrintResultsSpeedButton;
    QPlainTextEdit* ReportRichEdit;
    QPushButton* BenchmarkAllButton;
    // Made at the first click of SaveResultsSpeedButton.
    QFileDialog* SaveDialog = nullptr;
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

    QToolButton* InsightSpeedButton;
    // Made at the first click of InsightSpeedButton.
    TInsightForm* InsightForm = nullptr;
};

// The program's main window, once created.
extern TMainForm* MainForm;
