/*
 * Builds the window out of panes, connects their controls to the handlers and draws the records
 * into them. Data comes in one way: Sync compares the records' revision with the one last drawn
 * and, when they differ, hands one snapshot to the panes through ShowSnapshot. Requests go out the
 * other way: a handler emits a signal, then calls Sync to show what the receiver changed. This
 * counts on directly connected slots, which finish before the emit returns. A hidden window draws
 * nothing and catches up when it is shown.
 */
#include "app/InsightUnit.h"

#include "app/EnterPressesButton.h"
#include "app/FormLook.h"
#include "app/HandlerGuard.h"
#include "app/InsightChart.h"
#include "app/InsightCodePane.h"
#include "app/InsightComparePane.h"
#include "app/InsightDataView.h"
#include "app/InsightDuelPane.h"
#include "app/InsightExportsPane.h"
#include "app/InsightLoadedRuns.h"
#include "app/InsightPlacementPane.h"
#include "app/InsightRoutineFiles.h"
#include "app/InsightTablePane.h"
#include "app/InsightVerdictLists.h"
#include "app/LocalText.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The size asked for at creation, and the base from which the grid's share of the height is
// reckoned.
constexpr QSize DesignedSize{1040, 900};
// Tall enough for all 24 candidates.
constexpr int CandidateGridHeight = 440;
// Both the shortcut and the button's tooltip take the key from here, so the two can't differ.
const QKeySequence CodeShortcut(Qt::CTRL | Qt::Key_L);

// Minutes and two-digit seconds. Rounding comes before the split, so the seconds can't reach 60:
// 59.6 becomes 60 and reads "1:00", 125.4 reads "2:05". A negative time reads "0:00", and an hour
// stays in minutes as "60:00".
QString DurationText(double seconds) {
    const qint64 whole = qRound64(std::max(0.0, seconds));
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

// Without a batch the text is empty, which clears the label. The time is added only where the
// batch has an estimate: 125 seconds left ends the line with ", about 2:05 to go".
QString BatchProgressText(const std::optional<TBatchProgress>& batch) {
    if (!batch)
        return {};
    QString text = QObject::tr("Running %1; %2 left")
                       .arg(FromLocalText(batch->RunningCandidate))
                       .arg(batch->CandidatesLeft);
    if (batch->SecondsLeft)
        text += QObject::tr(", about %1 to go").arg(DurationText(*batch->SecondsLeft));
    return text;
}

} // namespace

// Apart from `services` and the two section arguments, which are copied, the arguments are kept as
// references and must outlive the window. Qt::Window keeps it a window of its own even when it has
// a parent.
TInsightForm::TInsightForm(const TInsightRecords& records, const TCandidatePlacement& candidates,
                           const TLoadedRoutines& loaded, const ISystemTexts& system, IClock& clock,
                           const TWindowServices& services, QWidget* parent,
                           TDuelSectionRoutine duelSection,
                           const TTimedSectionCopies& sweepSections)
    : QWidget(parent, Qt::Window), Records(records), Candidates(candidates), Loaded(loaded),
      System(system), Clock(clock), Services(services), Locale(services.Locale),
      DuelSection(duelSection), SweepSections(sweepSections) {
    CreateControls();
}

// Defined here, where the pane classes are complete: the header only declares them, and a
// unique_ptr can't delete an incomplete type.
TInsightForm::~TInsightForm() = default;

// The order matters. The look and the size come first, as the controls and the splitter's heights
// depend on them; the chart precedes the exports, which take a reference to it; the connections
// and the tab order come last, since they need every control in place.
void TInsightForm::CreateControls() {
    setObjectName(QStringLiteral("InsightForm"));
    setWindowTitle(tr("Insight"));
    ApplyFormLook(*this);
    ResizeWithinScreen(*this, DesignedSize);

    Placement = std::make_unique<TInsightPlacementPane>(this);
    ConclusionLabel = new QLabel(this);
    ConclusionLabel->setObjectName(QStringLiteral("ConclusionLabel"));
    ConclusionLabel->setWordWrap(true);
    QFont bold = ConclusionLabel->font();
    bold.setBold(true);
    ConclusionLabel->setFont(bold);
    BatchProgressLabel = new QLabel(this);
    BatchProgressLabel->setObjectName(QStringLiteral("BatchProgressLabel"));
    // Keeps its line when empty, so nothing below moves as a batch starts.
    BatchProgressLabel->setMinimumHeight(BatchProgressLabel->fontMetrics().height());

    Table = std::make_unique<TInsightTablePane>(this, Locale);
    VerdictLists = std::make_unique<TInsightVerdictLists>(this, Locale);
    ChartView = new TInsightChartView(Locale, this);
    ChartView->setObjectName(QStringLiteral("ChartView"));
    ChartUnitBox = new QComboBox(this);
    ChartUnitBox->setObjectName(QStringLiteral("ChartUnitBox"));
    // The unit travels as the item's data, so ChartUnitBoxChange depends neither on the translated
    // text nor on the order of the items.
    ChartUnitBox->addItem(tr("ns per call"), static_cast<int>(TChartUnit::cuNanoseconds));
    ChartUnitBox->addItem(tr("core cycles per call"), static_cast<int>(TChartUnit::cuCycles));
    auto* chartUnitLabel = new QLabel(tr("C&hart in:"), this);
    // The buddy makes the label's mnemonic, Alt+H, move the focus to the box.
    chartUnitLabel->setBuddy(ChartUnitBox);

    Exports =
        std::make_unique<TInsightExportsPane>(this, Records, *ChartView, System, Clock, Services);
    Compare = std::make_unique<TInsightComparePane>(this, System, Services);
    DataButton = new QPushButton(tr("Da&ta..."), this);
    DataButton->setObjectName(QStringLiteral("DataButton"));
    CodeButton = new QPushButton(tr("C&ode..."), this);
    CodeButton->setObjectName(QStringLiteral("CodeButton"));
    CodeButton->setToolTip(
        tr("The instructions of the copy chosen in the table, beside another (%1)")
            .arg(CodeShortcut.toString(QKeySequence::NativeText)));
    CloseButton = new QPushButton(tr("Close"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    RoutineFiles = std::make_unique<TInsightRoutineFiles>(this);
    LoadedRuns = std::make_unique<TInsightLoadedRuns>(this);
    Duel = std::make_unique<TInsightDuelPane>(this, Candidates, Loaded, Clock, Locale, DuelSection);
    Code = std::make_unique<TInsightCodePane>(this, Candidates, Loaded, Locale);
    // Without this Qt sends the window no drag or drop events, and the two handlers below would
    // not be called.
    setAcceptDrops(true);

    auto* lower = new QSplitter(Qt::Horizontal, this);
    lower->addWidget(ChartView);
    lower->addWidget(VerdictLists->MakeSplitter(this));
    lower->setStretchFactor(0, 1);
    lower->setStretchFactor(1, 1);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(Table->Grid);
    split->addWidget(lower);
    // The grid keeps its designed share where the screen allows less height.
    const int gridHeight = height() * CandidateGridHeight / DesignedSize.height();
    // At the designed height of 900 the grid gets 440 and the lower half 460. At 720 it gets 720 *
    // 440 / 900 = 352, and 368 remain. Multiplying before dividing keeps the integer division from
    // losing the share.
    split->setSizes({gridHeight, height() - gridHeight});

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(RoutineFiles->LoadButton);
    buttons->addWidget(RoutineFiles->UnloadButton);
    buttons->addWidget(Exports->ChartButton);
    buttons->addWidget(Exports->RunsButton);
    buttons->addWidget(Compare->Button);
    buttons->addStretch();
    buttons->addWidget(CloseButton);
    auto* placementRow = new QHBoxLayout;
    placementRow->addWidget(Placement->Label);
    placementRow->addWidget(Placement->Box);
    placementRow->addSpacing(TInsightTablePane::ColumnPadding);
    placementRow->addWidget(chartUnitLabel);
    placementRow->addWidget(ChartUnitBox);
    placementRow->addStretch();
    // Over the table whose copies it lists, where the row above has no room.
    auto* progressRow = new QHBoxLayout;
    // The stretch gives the label the free width, which holds the button at the right edge
    // whatever the text's length.
    progressRow->addWidget(BatchProgressLabel, 1);
    progressRow->addWidget(CodeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(placementRow);
    layout->addWidget(ConclusionLabel);
    layout->addLayout(progressRow);
    layout->addWidget(split, 1);
    auto* duelRow = new QHBoxLayout;
    duelRow->addWidget(new QLabel(tr("Duel of"), this));
    duelRow->addWidget(Duel->FirstBox);
    duelRow->addWidget(new QLabel(tr("against"), this));
    duelRow->addWidget(Duel->SecondBox);
    duelRow->addWidget(Duel->Button);
    duelRow->addWidget(Duel->Label, 1);
    duelRow->addWidget(DataButton);
    layout->addLayout(duelRow);
    layout->addLayout(LoadedRuns->MakeRow());
    layout->addLayout(buttons);

    // Turns a member handler into a slot that runs inside RunGuarded. The slot takes no arguments,
    // so what clicked and activated carry is dropped and a handler reads its control itself.
    const auto guarded = [this](void (TInsightForm::*handler)()) {
        return [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); };
    };
    connect(RoutineFiles->LoadButton, &QPushButton::clicked, this,
            guarded(&TInsightForm::LoadRoutinesButtonClick));
    connect(RoutineFiles->UnloadButton, &QPushButton::clicked, this,
            guarded(&TInsightForm::UnloadButtonClick));
    connect(LoadedRuns->ValidateCopyButton, &QPushButton::clicked, this,
            guarded(&TInsightForm::ValidateCopyButtonClick));
    connect(LoadedRuns->BenchmarkCopyButton, &QPushButton::clicked, this,
            guarded(&TInsightForm::BenchmarkCopyButtonClick));
    connect(LoadedRuns->ValidateLoadedButton, &QPushButton::clicked, this,
            guarded(&TInsightForm::ValidateLoadedButtonClick));
    connect(LoadedRuns->BenchmarkLoadedButton, &QPushButton::clicked, this,
            guarded(&TInsightForm::BenchmarkLoadedButtonClick));
    // Fills the copy chooser at once; Sync would not do it before the window is visible.
    LoadedRuns->ShowCopies(Records.LoadedCopies(), *RoutineFiles->UnloadButton);
    connect(Exports->ChartButton, &QPushButton::clicked, this,
            guarded(&TInsightForm::ExportChartButtonClick));
    connect(Exports->RunsButton, &QPushButton::clicked, this,
            guarded(&TInsightForm::ExportRunsButtonClick));
    connect(Compare->Button, &QPushButton::clicked, this,
            guarded(&TInsightForm::CompareButtonClick));
    connect(Duel->Button, &QPushButton::clicked, this, guarded(&TInsightForm::DuelButtonClick));
    connect(DataButton, &QPushButton::clicked, this, guarded(&TInsightForm::DataButtonClick));
    connect(CodeButton, &QPushButton::clicked, this, guarded(&TInsightForm::CodeButtonClick));
    connect(new QShortcut(CodeShortcut, this), &QShortcut::activated, this,
            guarded(&TInsightForm::CodeButtonClick));
    // The button belongs to the Code pane but is handled here, because the request to compile
    // leaves as a signal of this window.
    connect(Code->CompileButton, &QPushButton::clicked, this,
            guarded(&TInsightForm::CompileButtonClick));
    // The Code pane lists the copy chosen in the table, beside its twin; a
    // double click on a row opens it.
    connect(Table->Grid, &QTableWidget::currentCellChanged, this, [this](int row) {
        // With no current cell the row is -1, for which item() returns null, and the pane keeps
        // the copy it has.
        if (const QTableWidgetItem* name = Table->Grid->item(row, 0))
            Code->Follow(name->text());
    });
    connect(Table->Grid, &QTableWidget::cellDoubleClicked, this, [this](int row) {
        // Follow is called here too: a double click on the cell that is already current changes no
        // cell, so the connection above would not run.
        RunGuarded([this, row] {
            if (const QTableWidgetItem* name = Table->Grid->item(row, 0))
                Code->Follow(name->text());
            Code->Open();
        });
    });
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    // A plain QWidget, unlike a QDialog, does not close on Escape by itself.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &QWidget::close);
    LetEnterPressFocusedButtons(*this);
    SetTabOrder();
    // activated comes only from the user's choice, not from setting the box in code, so showing
    // the records' placement can't call the handler again.
    connect(Placement->Box, &QComboBox::activated, this,
            guarded(&TInsightForm::PlacementBoxChange));
    connect(ChartUnitBox, &QComboBox::activated, this, guarded(&TInsightForm::ChartUnitBoxChange));
}

// Tab follows the layout, row by row from the top, left to right.
void TInsightForm::SetTabOrder() {
    const QList<QWidget*> order{Placement->Box,
                                ChartUnitBox,
                                CodeButton,
                                Table->Grid,
                                ChartView,
                                VerdictLists->RankingList,
                                VerdictLists->VerdictList,
                                VerdictLists->CrossingList,
                                VerdictLists->WarningList,
                                Duel->FirstBox,
                                Duel->SecondBox,
                                Duel->Button,
                                DataButton,
                                LoadedRuns->CopyBox,
                                LoadedRuns->ValidateCopyButton,
                                LoadedRuns->BenchmarkCopyButton,
                                LoadedRuns->ValidateLoadedButton,
                                LoadedRuns->BenchmarkLoadedButton,
                                RoutineFiles->LoadButton,
                                RoutineFiles->UnloadButton,
                                Exports->ChartButton,
                                Exports->RunsButton,
                                Compare->Button,
                                CloseButton};
    // Each call puts one widget right after its predecessor, so the pairs must be linked from
    // front to back. A new control needs its place in the list above.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void TInsightForm::DataButtonClick() {
    if (DataView == nullptr)
        DataView = new TInsightDataView(Candidates, Loaded, Clock, SweepSections, Services, this);
    // show() does nothing for a window already open, so raise() is what brings it to the front on
    // later clicks.
    DataView->show();
    DataView->raise();
}

void TInsightForm::CodeButtonClick() {
    Code->Open();
}

void TInsightForm::LoadRoutinesButtonClick() {
    const std::optional<QStringList> fileNames = RoutineFiles->AskFiles();
    if (!fileNames)
        return;
    // Counted before the signal, because the receiver may add copies before the emit returns;
    // afterwards old and new could not be told apart.
    const std::size_t before = Records.LoadedCopies().size();
    emit RoutineFilesChosen(*fileNames);
    ShowFirstNewCopy(before);
}

// Relies on new copies being appended: with 2 before and 4 now, copies[2] is the first new one. If
// every routine was refused the count stays the same and the Code window is left alone. Sync runs
// first, so that a visible window's panes have the new copies before one is shown.
void TInsightForm::ShowFirstNewCopy(std::size_t before) {
    Sync();
    const std::vector<TLoadedCopyPlace>& copies = Records.LoadedCopies();
    if (copies.size() > before)
        Code->ShowBesideBuiltIn(FromLocalText(copies[before].Name));
}

void TInsightForm::UnloadButtonClick() {
    emit UnloadChosen();
    LoadedRuns->ClearNote();
    Sync();
}

// Shared by the two buttons for a single copy. With no copy chosen no signal goes out.
void TInsightForm::ChooseLoadedCopyRun(TRunKind kind) {
    const std::optional<int> copy = LoadedRuns->ChosenCopy();
    if (!copy)
        return;
    emit LoadedCopyRunChosen(kind, *copy);
    Sync();
}

void TInsightForm::ValidateCopyButtonClick() {
    ChooseLoadedCopyRun(TRunKind::rkValidation);
}

void TInsightForm::BenchmarkCopyButtonClick() {
    ChooseLoadedCopyRun(TRunKind::rkBenchmark);
}

void TInsightForm::ValidateLoadedButtonClick() {
    emit LoadedCopiesRunChosen(TRunKind::rkValidation);
    Sync();
}

void TInsightForm::BenchmarkLoadedButtonClick() {
    emit LoadedCopiesRunChosen(TRunKind::rkBenchmark);
    Sync();
}

void TInsightForm::ShowLoadResult(const QString& fileName,
                                  const std::vector<TRoutineRefusal>& refused) {
    LoadedRuns->ShowLoadResult(fileName, refused);
}

// Follows the same path as loading a file. A failed compilation adds no copy, so ShowFirstNewCopy
// then opens nothing.
void TInsightForm::CompileButtonClick() {
    const std::size_t before = Records.LoadedCopies().size();
    emit TypedRoutineChosen(FromLocalText(Code->TypedSource()),
                            FromLocalText(Code->RememberedCommandLine()));
    ShowFirstNewCopy(before);
}

void TInsightForm::ShowTypedRoutineResult(const TRoutineFileContent& loaded) {
    LoadedRuns->ShowLoadResult(tr("the routine typed in"), loaded.Refusals);
    Code->ShowCompilerMessages(FromLocalText(loaded.CompilerMessages));
}

void TInsightForm::ShowOutcomes(TRunKind kind, const std::vector<TLoadedCopyOutcome>& outcomes) {
    // The outcomes must be stored before the redraw, because the table takes its checks from
    // LoadedRuns. They need not change the records' revision, hence the reset below. In a hidden
    // window the reset lasts until showEvent draws.
    LoadedRuns->ShowOutcomes(kind, outcomes);
    // The check column is drawn from the records' next snapshot.
    ShownRevision.reset();
    Sync();
}

// Accepting here is what lets the drop happen; a drag without local files is left unaccepted.
void TInsightForm::dragEnterEvent(QDragEnterEvent* event) {
    if (!TInsightRoutineFiles::LocalFiles(*event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TInsightForm::dropEvent(QDropEvent* event) {
    const QStringList fileNames = TInsightRoutineFiles::LocalFiles(*event->mimeData());
    if (fileNames.isEmpty())
        return;
    event->acceptProposedAction();
    const std::size_t before = Records.LoadedCopies().size();
    emit RoutineFilesChosen(fileNames);
    ShowFirstNewCopy(before);
}

void TInsightForm::DuelButtonClick() {
    Duel->Run();
}

// Changes made while the window was hidden were skipped by Sync and are drawn now. Qt already
// reports the window as visible at this point, so Sync's check passes.
void TInsightForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Sync();
}

bool TInsightForm::Sync() {
    // An empty ShownRevision equals no revision, so the first Sync of a visible window draws.
    // After that, 7 shown against 7 held returns false, and 8 held redraws.
    if (!isVisible() || ShownRevision == Records.Revision())
        return false;
    ShowSnapshot(Records.Snapshot());
    // Noted only after the drawing: if a pane throws, the old value stays and the next Sync tries
    // again.
    ShownRevision = Records.Revision();
    return true;
}

// The panes are given the same snapshot, so they agree with one another. The loaded copies and
// their checks are the exception: they come from the records and from LoadedRuns.
void TInsightForm::ShowSnapshot(const TInsightSnapshot& snapshot) {
    Placement->Show(snapshot.BlockPlacement);
    LoadedRuns->ShowCopies(Records.LoadedCopies(), *RoutineFiles->UnloadButton);
    ConclusionLabel->setText(FromLocalText(snapshot.Ranking.Conclusion));
    BatchProgressLabel->setText(BatchProgressText(snapshot.Batch));
    Table->Show(snapshot, LoadedRuns->CopyChecks());
    Duel->ShowChoices(snapshot);
    Code->Show(snapshot);
    VerdictLists->Show(snapshot);
    ChartView->ShowSnapshot(snapshot);
}

void TInsightForm::PlacementBoxChange() {
    const TBlockPlacement chosen = Placement->Chosen();
    if (chosen != Records.BlockPlacement())
        emit PlacementChosen(chosen);
    // Called directly, because after a refused move the revision may be unchanged and Sync would
    // leave the refused choice in the box.
    Placement->Show(Records.BlockPlacement());
    Sync();
}

void TInsightForm::ChartUnitBoxChange() {
    ChartView->SetUnit(static_cast<TChartUnit>(ChartUnitBox->currentData().toInt()));
    // The unit is no part of the records, so their revision does not change and Sync would not
    // redraw the chart.
    ChartView->ShowSnapshot(Records.Snapshot());
}

// This and the next two only forward to their panes; they are members because `guarded` takes
// handlers of this class.
void TInsightForm::ExportChartButtonClick() {
    Exports->ExportChartButtonClick();
}

void TInsightForm::ExportRunsButtonClick() {
    Exports->ExportRunsButtonClick();
}

void TInsightForm::CompareButtonClick() {
    Compare->Open();
}

void TInsightForm::ExportChart(const QString& fileName, int pixelRatio) {
    Exports->ExportChart(fileName, pixelRatio);
}

void TInsightForm::ExportRuns(const QString& fileName) const {
    Exports->ExportRuns(fileName);
}
