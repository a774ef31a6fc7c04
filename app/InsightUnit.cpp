#include "app/InsightUnit.h"

#include "app/CompareUnit.h"
#include "app/EnterPressesButton.h"
#include "app/ExportDialog.h"
#include "app/FormLook.h"
#include "app/HandlerGuard.h"
#include "app/HeldInput.h"
#include "app/InsightChart.h"
#include "app/InsightExport.h"
#include "app/LocalText.h"
#include "app/WholeFile.h"
#include "platform/UserLocale.h"
#include "record/ExportTexts.h"
#include "sysinfo/SystemTexts.h"

#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QShortcut>
#include <QSplitter>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr QSize DesignedSize{1040, 900};
// Tall enough for all 24 candidates.
constexpr int CandidateGridHeight = 440;
constexpr int ColumnPadding = 16;
constexpr int MillisecondsDecimals = 1;

enum TColumn {
    coName,
    coAddress,
    coOffset,
    coCrosses,
    coRuns,
    coMillisecondsMedian,
    coMillisecondsMin,
    coMillisecondsMax,
    coBestSlice,
    coInterference,
    coTicksPerCall,
    coCyclesPerCall,
    coClock,
    coCountedCycles,
    coInstructions,
    coBranchMisses,
    coBytes,
    coCheck,
    coCount
};

// A neutral shade: crossing a line costs on some processors and nothing on others.
const QColor CrossingBackground(218, 226, 240);

constexpr int SortKeyRole = Qt::UserRole;

// Sorts by the key it holds, not by its text: figures by value, candidates in
// list order, lines by how much they cross. A cell without a figure sorts
// after those with one.
class TSortedByKey final : public QTableWidgetItem {
public:
    using QTableWidgetItem::QTableWidgetItem;
    bool operator<(const QTableWidgetItem& other) const override {
        const QVariant mine = data(SortKeyRole), theirs = other.data(SortKeyRole);
        if (!mine.isValid() || !theirs.isValid())
            return mine.isValid() && !theirs.isValid();
        return mine.toDouble() < theirs.toDouble();
    }
};

QString DurationText(double seconds) {
    const qint64 whole = qRound64(std::max(0.0, seconds));
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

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

QString CrossingText(const TLinePlacement& placement) {
    if (placement.CrossesLine)
        return QObject::tr("64-byte line");
    if (placement.CrossesHalfLine)
        return QObject::tr("32-byte boundary");
    return QObject::tr("no");
}

// What the runs of branch-free copies showed of a crossing's cost on this processor.
QString CrossingToolTip(TCrossingCostKind shown) {
    switch (shown) {
    case TCrossingCostKind::ckShown:
        return QObject::tr("Its bytes cross a 64-byte line, which costs on this processor: see "
                           "\"Crossing a 64-byte line\"");
    case TCrossingCostKind::ckNotShown:
        return QObject::tr("Its bytes cross a 64-byte line, which the runs show costs no more "
                           "than the tie margin on this processor: see \"Crossing a 64-byte "
                           "line\"");
    case TCrossingCostKind::ckTooFewRuns:
        break;
    }
    return QObject::tr("Its bytes cross a 64-byte line: slower on some processors, no slower on "
                       "others; the verdicts say what these runs show");
}

void ShowLines(QListWidget& list, const QStringList& lines) {
    QStringList shown;
    for (int i = 0; i < list.count(); ++i)
        shown << list.item(i)->text();
    if (shown == lines)
        return;
    list.clear();
    list.addItems(lines);
    // The view lays its items out on a timer, which a batch, delivering only
    // repaints, never lets run: the list would paint blank until it ends.
    list.doItemsLayout();
}

// Each placement with its offset; as linked the block may already lie at one
// that a placement asks for, and then the two place every copy alike.
QString PlacementText(TBlockPlacement placement) {
    const unsigned linked = LineOffsetOfBlock(CandidateBlock());
    const auto lineOffset = LineOffsetOf(placement);
    if (!lineOffset)
        return QObject::tr("as linked, at offset %1 in a 64-byte line").arg(linked);
    const QString text = QObject::tr("at offset %1 in a 64-byte line").arg(*lineOffset);
    return *lineOffset == linked ? QObject::tr("%1, as linked").arg(text) : text;
}

// Files, not folders or links to the web: what a drop may load.
QStringList LocalFiles(const QMimeData& data) {
    QStringList files;
    for (const QUrl& url : data.urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}

// The heading of a list of verdicts, with the margin within which they call a tie.
QString VerdictHeading(const QString& what, const IUserLocale& locale) {
    return QObject::tr("%1 (%2)").arg(what,
                                      FromLocalText(TieMarginText(locale.DecimalSeparator())));
}

bool EndsWith(const QString& fileName, const char* suffix) {
    return fileName.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

// The duel's texts write their figures with a point, as its JSON and the
// command line do; the window writes them as its other figures.
QString WithLocalDecimals(const std::string& text, const IUserLocale& locale) {
    static const QRegularExpression pointBetweenDigits(QStringLiteral("(?<=\\d)\\.(?=\\d)"));
    return FromLocalText(text).replace(pointBetweenDigits,
                                       FromLocalText(locale.DecimalSeparator()));
}

// A pane of notes under its heading, for the splitter beside the chart.
QWidget* NotesPane(const QString& heading, QListWidget* list, QWidget* parent) {
    auto* pane = new QWidget(parent);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(heading, pane);
    label->setWordWrap(true);
    layout->addWidget(label);
    layout->addWidget(list, 1);
    return pane;
}

// Until another candidate is selected the library's own routine is active,
// so the first benchmark of a start, Benchmark All's first one included, is
// filed under it and counts for none of the copies whose name its line carries.
std::map<std::string, int> LibraryRunsByReportedName(const TInsightSnapshot& snapshot) {
    std::map<std::string, int> counts;
    for (const TRunRecord& run : snapshot.Runs)
        if (run.CandidateIndex == NotACandidate && run.BlockPlacement == snapshot.BlockPlacement)
            ++counts[run.ReportedName];
    return counts;
}

QString LibraryRunsNote(const std::string& reportedName, int runs) {
    const QString name = FromLocalText(reportedName);
    const QString why = QObject::tr("the library's own routine (LibraryMax), which is active "
                                    "until another candidate is selected");
    return runs == 1
               ? QObject::tr("%1: its benchmark timed %2; it counts for no copy").arg(name, why)
               : QObject::tr("%1: %2 benchmarks under this name timed %3; they count for "
                             "no copy")
                     .arg(name)
                     .arg(runs)
                     .arg(why);
}

} // namespace

TInsightForm::TInsightForm(const TInsightRecords& records, const TCandidatePlacement& candidates,
                           const TLoadedRoutines& loaded, const ISystemTexts& system, IClock& clock,
                           const TWindowServices& services, QWidget* parent,
                           TDuelSectionRoutine duelSection)
    : QWidget(parent, Qt::Window), Records(records), Candidates(candidates), Loaded(loaded),
      System(system), Clock(clock), Services(services), Locale(services.Locale),
      DuelSection(duelSection) {
    CreateControls();
}

TInsightForm::~TInsightForm() = default;

void TInsightForm::CreateControls() {
    setObjectName(QStringLiteral("InsightForm"));
    setWindowTitle(tr("Insight"));
    ApplyFormLook(*this);
    ResizeWithinScreen(*this, DesignedSize);

    PlacementBox = new QComboBox(this);
    PlacementBox->setObjectName(QStringLiteral("PlacementBox"));
    for (const TBlockPlacement placement : BlockPlacements)
        PlacementBox->addItem(PlacementText(placement), static_cast<int>(placement));
    auto* placementLabel = new QLabel(tr("Candidate &block:"), this);
    placementLabel->setBuddy(PlacementBox);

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

    CandidateGrid = new QTableWidget(0, coCount, this);
    CandidateGrid->setObjectName(QStringLiteral("CandidateGrid"));
    const QStringList headers{tr("Candidate"),
                              tr("Address"),
                              tr("Offset mod 64"),
                              tr("Crosses"),
                              tr("Runs"),
                              tr("ms median"),
                              tr("ms min"),
                              tr("ms max"),
                              tr("Best slice ns/call"),
                              tr("Interference %"),
                              tr("Ticks/call"),
                              tr("Cycles/call"),
                              tr("GHz"),
                              tr("Counted cycles/call"),
                              tr("Instructions/call"),
                              tr("Branch misses/call"),
                              tr("Bytes"),
                              tr("Validation")};
    CandidateGrid->setHorizontalHeaderLabels(headers);
    CandidateGrid->horizontalHeaderItem(coClock)->setToolTip(
        tr("The core's clock during the run, from its calibration slices. The MHz of the "
           "processor description (the logs' header, the exports) is the time-stamp counter's "
           "rate, which the core may run above or below."));
    CandidateGrid->horizontalHeaderItem(coTicksPerCall)
        ->setToolTip(tr("Time-stamp counter ticks per call, at the counter's rate"));
    // Columns are sized once for their widest text: sizing them to their
    // contents would measure every cell at every change, which took hundreds
    // of milliseconds per refresh.
    const QStringList widestTexts{QStringLiteral("Max_Ulk_IA32_1_d"),
                                  QStringLiteral("DDDDDDDD"),
                                  QStringLiteral("64"),
                                  CrossingText({0, 0, 0, false, true}),
                                  QStringLiteral("9999"),
                                  QStringLiteral("99999.9"),
                                  QStringLiteral("99999.9"),
                                  QStringLiteral("99999.9"),
                                  QStringLiteral("99.999"),
                                  QStringLiteral("100.0"),
                                  QStringLiteral("999.99"),
                                  QStringLiteral("999.99"),
                                  QStringLiteral("9.999"),
                                  QStringLiteral("999.99"),
                                  QStringLiteral("999.99"),
                                  QStringLiteral("9.9999"),
                                  QStringLiteral("4096"),
                                  QStringLiteral("Passed")};
    const QFontMetrics cells = CandidateGrid->fontMetrics();
    const QFontMetrics header = CandidateGrid->horizontalHeader()->fontMetrics();
    for (int column = 0; column < coCount; ++column)
        CandidateGrid->setColumnWidth(
            column, ColumnPadding + std::max(cells.horizontalAdvance(widestTexts[column]),
                                             header.horizontalAdvance(headers[column])));
    CandidateGrid->verticalHeader()->hide();
    CandidateGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CandidateGrid->setSelectionMode(QAbstractItemView::NoSelection);
    // Tab leaves the table for the next control, instead of walking its cells.
    CandidateGrid->setTabKeyNavigation(false);
    // In list order until a header is clicked.
    CandidateGrid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    CandidateGrid->setSortingEnabled(true);
    CandidateGrid->verticalHeader()->setDefaultSectionSize(CandidateGrid->fontMetrics().height() +
                                                           4);

    RankingList = new QListWidget(this);
    RankingList->setObjectName(QStringLiteral("RankingList"));
    VerdictList = new QListWidget(this);
    VerdictList->setObjectName(QStringLiteral("VerdictList"));
    CrossingList = new QListWidget(this);
    CrossingList->setObjectName(QStringLiteral("CrossingList"));
    WarningList = new QListWidget(this);
    WarningList->setObjectName(QStringLiteral("WarningList"));
    for (QListWidget* list : {RankingList, VerdictList, CrossingList, WarningList})
        list->setWordWrap(true);
    ChartView = new TInsightChartView(Locale, this);
    ChartView->setObjectName(QStringLiteral("ChartView"));
    ChartUnitBox = new QComboBox(this);
    ChartUnitBox->setObjectName(QStringLiteral("ChartUnitBox"));
    ChartUnitBox->addItem(tr("ns per call"), static_cast<int>(TChartUnit::cuNanoseconds));
    ChartUnitBox->addItem(tr("core cycles per call"), static_cast<int>(TChartUnit::cuCycles));
    auto* chartUnitLabel = new QLabel(tr("C&hart in:"), this);
    chartUnitLabel->setBuddy(ChartUnitBox);

    ExportChartButton = new QPushButton(tr("&Export Chart..."), this);
    ExportChartButton->setObjectName(QStringLiteral("ExportChartButton"));
    ExportRunsButton = new QPushButton(tr("Export &Runs..."), this);
    ExportRunsButton->setObjectName(QStringLiteral("ExportRunsButton"));
    CompareButton = new QPushButton(tr("Co&mpare Logs..."), this);
    CompareButton->setObjectName(QStringLiteral("CompareButton"));
    CloseButton = new QPushButton(tr("Close"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    QLayout* loadedRow = CreateLoadedRow();

    DuelFirstBox = new QComboBox(this);
    DuelFirstBox->setObjectName(QStringLiteral("DuelFirstBox"));
    DuelSecondBox = new QComboBox(this);
    DuelSecondBox->setObjectName(QStringLiteral("DuelSecondBox"));
    for (QComboBox* box : {DuelFirstBox, DuelSecondBox})
        for (const TCandidate& candidate : CandidateTable)
            box->addItem(FromLocalText(candidate.DisplayName));
    DuelSecondBox->setCurrentIndex(1);
    DuelButton = new QPushButton(tr("&Duel"), this);
    DuelButton->setObjectName(QStringLiteral("DuelButton"));
    DuelLabel = new QLabel(this);
    DuelLabel->setObjectName(QStringLiteral("DuelLabel"));
    DuelLabel->setWordWrap(true);

    ExportDialog = MakeExportDialog(this);
    LoadDialog = new QFileDialog(this, tr("Load Routines"), QDir::currentPath());
    LoadDialog->setObjectName(QStringLiteral("LoadDialog"));
    LoadDialog->setOption(QFileDialog::DontUseNativeDialog);
    LoadDialog->setAcceptMode(QFileDialog::AcceptOpen);
    LoadDialog->setFileMode(QFileDialog::ExistingFiles);
    // Either form is told by its content, so any name may hold one.
    LoadDialog->setNameFilters({tr("Objects and listings (*.o *.txt)"), tr("All files (*)")});
    ShowFileColumnsWhole(*LoadDialog);
    setAcceptDrops(true);

    // Each pane of notes can be given the room its lines need.
    auto* notes = new QSplitter(Qt::Vertical, this);
    notes->setObjectName(QStringLiteral("NotesSplitter"));
    notes->setChildrenCollapsible(false);
    notes->addWidget(NotesPane(VerdictHeading(tr("Ranking"), Locale), RankingList, notes));
    notes->addWidget(
        NotesPane(VerdictHeading(tr("Copies of each implementation"), Locale), VerdictList, notes));
    notes->addWidget(NotesPane(tr("Crossing a 64-byte line"), CrossingList, notes));
    notes->addWidget(NotesPane(tr("Warnings"), WarningList, notes));
    for (const auto& [pane, stretch] : {std::pair{0, 3}, {1, 3}, {2, 2}, {3, 2}})
        notes->setStretchFactor(pane, stretch);
    auto* lower = new QSplitter(Qt::Horizontal, this);
    lower->addWidget(ChartView);
    lower->addWidget(notes);
    lower->setStretchFactor(0, 1);
    lower->setStretchFactor(1, 1);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(CandidateGrid);
    split->addWidget(lower);
    // The grid keeps its designed share where the screen allows less height.
    const int gridHeight = height() * CandidateGridHeight / DesignedSize.height();
    split->setSizes({gridHeight, height() - gridHeight});

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(LoadRoutinesButton);
    buttons->addWidget(UnloadButton);
    buttons->addWidget(ExportChartButton);
    buttons->addWidget(ExportRunsButton);
    buttons->addWidget(CompareButton);
    buttons->addStretch();
    buttons->addWidget(CloseButton);
    auto* placementRow = new QHBoxLayout;
    placementRow->addWidget(placementLabel);
    placementRow->addWidget(PlacementBox);
    placementRow->addSpacing(ColumnPadding);
    placementRow->addWidget(chartUnitLabel);
    placementRow->addWidget(ChartUnitBox);
    placementRow->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(placementRow);
    layout->addWidget(ConclusionLabel);
    layout->addWidget(BatchProgressLabel);
    layout->addWidget(split, 1);
    auto* duelRow = new QHBoxLayout;
    duelRow->addWidget(new QLabel(tr("Duel of"), this));
    duelRow->addWidget(DuelFirstBox);
    duelRow->addWidget(new QLabel(tr("against"), this));
    duelRow->addWidget(DuelSecondBox);
    duelRow->addWidget(DuelButton);
    duelRow->addWidget(DuelLabel, 1);
    layout->addLayout(duelRow);
    layout->addLayout(loadedRow);
    layout->addLayout(buttons);

    connect(ExportChartButton, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { ExportChartButtonClick(); }); });
    connect(ExportRunsButton, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { ExportRunsButtonClick(); }); });
    connect(CompareButton, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { CompareButtonClick(); }); });
    connect(DuelButton, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { DuelButtonClick(); }); });
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &QWidget::close);
    LetEnterPressFocusedButtons(*this);
    SetTabOrder();
    connect(PlacementBox, &QComboBox::activated, this,
            [this] { RunGuarded([this] { PlacementBoxChange(); }); });
    connect(ChartUnitBox, &QComboBox::activated, this,
            [this] { RunGuarded([this] { ChartUnitBoxChange(); }); });
}

// Tab follows the layout, row by row from the top, left to right.
void TInsightForm::SetTabOrder() {
    const QList<QWidget*> order{
        PlacementBox,       ChartUnitBox,        CandidateGrid,        ChartView,
        RankingList,        VerdictList,         CrossingList,         WarningList,
        DuelFirstBox,       DuelSecondBox,       DuelButton,           LoadedCopyBox,
        ValidateCopyButton, BenchmarkCopyButton, ValidateLoadedButton, BenchmarkLoadedButton,
        LoadRoutinesButton, UnloadButton,        ExportChartButton,    ExportRunsButton,
        CompareButton,      CloseButton};
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

QLayout* TInsightForm::CreateLoadedRow() {
    const auto namedButton = [this](const QString& text, const char* name) {
        auto* made = new QPushButton(text, this);
        made->setObjectName(QLatin1String(name));
        return made;
    };
    LoadRoutinesButton = namedButton(tr("&Load Routines..."), "LoadRoutinesButton");
    UnloadButton = namedButton(tr("&Unload"), "UnloadButton");
    LoadedCopyBox = new QComboBox(this);
    LoadedCopyBox->setObjectName(QStringLiteral("LoadedCopyBox"));
    LoadedCopyBox->setMinimumContentsLength(14);
    LoadedCopyBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto* copyLabel = new QLabel(tr("Loaded &copy:"), this);
    copyLabel->setBuddy(LoadedCopyBox);
    ValidateCopyButton = namedButton(tr("&Validate"), "ValidateCopyButton");
    BenchmarkCopyButton = namedButton(tr("Be&nchmark"), "BenchmarkCopyButton");
    ValidateLoadedButton = namedButton(tr("Validate &All"), "ValidateLoadedButton");
    BenchmarkLoadedButton = namedButton(tr("Benchmar&k All"), "BenchmarkLoadedButton");
    LoadNoteLabel = new QLabel(tr("No routines loaded: load an object or a listing, or drop "
                                  "one here"),
                               this);
    LoadNoteLabel->setObjectName(QStringLiteral("LoadNoteLabel"));
    LoadNoteLabel->setWordWrap(true);

    auto* controls = new QHBoxLayout;
    controls->addWidget(copyLabel);
    controls->addWidget(LoadedCopyBox);
    for (QPushButton* button :
         {ValidateCopyButton, BenchmarkCopyButton, ValidateLoadedButton, BenchmarkLoadedButton})
        controls->addWidget(button);
    controls->addStretch();
    // Its own line, so that the window fits beside the main one on a
    // screen 1366 pixels wide.
    auto* row = new QVBoxLayout;
    row->addLayout(controls);
    row->addWidget(LoadNoteLabel);

    const auto guarded = [this](void (TInsightForm::*handler)()) {
        return [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); };
    };
    connect(LoadRoutinesButton, &QPushButton::clicked, this,
            guarded(&TInsightForm::LoadRoutinesButtonClick));
    connect(UnloadButton, &QPushButton::clicked, this, guarded(&TInsightForm::UnloadButtonClick));
    connect(ValidateCopyButton, &QPushButton::clicked, this,
            guarded(&TInsightForm::ValidateCopyButtonClick));
    connect(BenchmarkCopyButton, &QPushButton::clicked, this,
            guarded(&TInsightForm::BenchmarkCopyButtonClick));
    connect(ValidateLoadedButton, &QPushButton::clicked, this,
            guarded(&TInsightForm::ValidateLoadedButtonClick));
    connect(BenchmarkLoadedButton, &QPushButton::clicked, this,
            guarded(&TInsightForm::BenchmarkLoadedButtonClick));
    ShowLoadedCopies();
    return row;
}

void TInsightForm::LoadRoutinesButtonClick() {
    if (LoadDialog->exec() != QDialog::Accepted)
        return;
    const QStringList fileNames = LoadDialog->selectedFiles();
    emit RoutineFilesChosen(fileNames);
    Sync();
}

void TInsightForm::UnloadButtonClick() {
    emit UnloadChosen();
    LoadNoteLabel->clear();
    Sync();
}

void TInsightForm::ChooseLoadedCopyRun(TRunKind kind) {
    const int copy = LoadedCopyBox->currentIndex();
    if (copy < 0)
        return;
    emit LoadedCopyRunChosen(kind, copy);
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
    const QString file = QFileInfo(fileName).fileName();
    if (refused.empty()) {
        LoadNoteLabel->setText(tr("Loaded %1").arg(file));
        return;
    }
    QStringList reasons;
    for (const TRoutineRefusal& refusal : refused)
        reasons << tr("%1 (%2)").arg(FromLocalText(refusal.Name), FromLocalText(refusal.Reason));
    LoadNoteLabel->setText(
        tr("Loaded %1 but not %2").arg(file, reasons.join(QStringLiteral("; "))));
}

void TInsightForm::ShowOutcomes(TRunKind kind, const std::vector<TLoadedCopyOutcome>& outcomes) {
    QStringList notes;
    int succeeded = 0;
    for (const TLoadedCopyOutcome& outcome : outcomes) {
        succeeded += outcome.Passed || outcome.Milliseconds ? 1 : 0;
        const QString name = FromLocalText(outcome.Name);
        const QString why = outcome.Breach ? FromLocalText(*outcome.Breach) : QString();
        if (kind == TRunKind::rkValidation) {
            CopyChecks[outcome.Name] = {outcome.Passed ? tr("Passed") : tr("Failed"), why};
            notes << (outcome.Passed  ? tr("%1 passed").arg(name)
                      : why.isEmpty() ? tr("%1 failed").arg(name)
                                      : tr("%1 failed: %2").arg(name, why));
        } else if (outcome.Milliseconds) {
            notes << tr("%1 took %2 ms").arg(name).arg(*outcome.Milliseconds);
        } else {
            CopyChecks[outcome.Name] = {tr("Failed"), why};
            notes << tr("%1 not benchmarked: %2").arg(name, why);
        }
    }
    // Many copies' notes would wrap over lines the table needs: a count
    // stands for them, and each is in the tip and in the Validation column.
    const auto count = static_cast<int>(outcomes.size());
    const QString summary =
        kind == TRunKind::rkValidation
            ? tr("Validated %1 copies: %2 passed, %3 failed (point here for each)")
                  .arg(count)
                  .arg(succeeded)
                  .arg(count - succeeded)
            : tr("Benchmarked %1 of %2 copies (point here for each)").arg(succeeded).arg(count);
    LoadNoteLabel->setText(notes.size() <= 1 ? notes.join(QString()) : summary);
    LoadNoteLabel->setToolTip(notes.join(QStringLiteral("\n")));
    // The check column is drawn from the records' next snapshot.
    ShownRevision.reset();
    Sync();
}

// The box lists the loaded copies; the runs wait for one.
void TInsightForm::ShowLoadedCopies() {
    QStringList names;
    for (const TLoadedCopyPlace& copy : Records.LoadedCopies())
        names << FromLocalText(copy.Name);
    QStringList shown;
    for (int i = 0; i < LoadedCopyBox->count(); ++i)
        shown << LoadedCopyBox->itemText(i);
    std::erase_if(CopyChecks,
                  [&](const auto& check) { return !names.contains(FromLocalText(check.first)); });
    if (shown != names) {
        const QString chosen = LoadedCopyBox->currentText();
        LoadedCopyBox->clear();
        LoadedCopyBox->addItems(names);
        LoadedCopyBox->setCurrentIndex(std::max(0, static_cast<int>(names.indexOf(chosen))));
    }
    for (QWidget* control : std::initializer_list<QWidget*>{
             UnloadButton, LoadedCopyBox, ValidateCopyButton, BenchmarkCopyButton,
             ValidateLoadedButton, BenchmarkLoadedButton})
        control->setEnabled(!names.isEmpty());
}

void TInsightForm::dragEnterEvent(QDragEnterEvent* event) {
    if (!LocalFiles(*event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TInsightForm::dropEvent(QDropEvent* event) {
    const QStringList fileNames = LocalFiles(*event->mimeData());
    if (fileNames.isEmpty())
        return;
    event->acceptProposedAction();
    emit RoutineFilesChosen(fileNames);
    Sync();
}

namespace {
// Leaves a duel between two blocks.
struct TDuelStopped {};
} // namespace

void TInsightForm::DuelButtonClick() {
    const std::pair names{ToLocalText(DuelFirstBox->currentText()),
                          ToLocalText(DuelSecondBox->currentText())};
    DuelLabel->setText(tr("Running"));
    DuelLabel->repaint();
    DuelPace.Restart();
    TInputHeldDuringRun held;
    HeldDuringDuel = &held;
    const auto done = qScopeGuard([this] { HeldDuringDuel = nullptr; });
    try {
        DuelLabel->setText(WithLocalDecimals(
            DuelLine(RunNamedDuel(names, Candidates, Loaded.Copies(), Clock, *this, DuelSection)),
            Locale));
    } catch (const TDuelStopped&) {
        DuelLabel->setText(tr("Stopped: the duel ended without a result"));
    }
}

void TInsightForm::BetweenBlocks(const TDuelProgress& progress) {
    DuelLabel->setText(WithLocalDecimals(DuelProgressText(progress), Locale));
    DuelPace.AnswerWhenDue();
    if (HeldDuringDuel != nullptr &&
        HeldDuringDuel->StopConfirmed(this, tr("Stop the duel? It ends without a result.")))
        throw TDuelStopped{};
}

void TInsightForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Sync();
}

bool TInsightForm::Sync() {
    if (!isVisible() || ShownRevision == Records.Revision())
        return false;
    ShowSnapshot(Records.Snapshot());
    ShownRevision = Records.Revision();
    return true;
}

void TInsightForm::ShowSnapshot(const TInsightSnapshot& snapshot) {
    ShowPlacement(snapshot.BlockPlacement);
    ShowLoadedCopies();
    ConclusionLabel->setText(FromLocalText(snapshot.Ranking.Conclusion));
    BatchProgressLabel->setText(BatchProgressText(snapshot.Batch));
    ShowCandidates(snapshot);
    ShowDuelChoices(snapshot);
    QStringList ranking;
    for (const TRankedImplementation& entry : snapshot.Ranking.Entries)
        ranking << FromLocalText(entry.Text);
    for (const std::string& failed : snapshot.Ranking.FailedValidation)
        ranking << FromLocalText(failed);
    for (const std::string& implementation : snapshot.Ranking.WithoutRuns)
        ranking << tr("%1: no runs yet").arg(FromLocalText(implementation));
    ShowLines(*RankingList, ranking);
    QStringList verdicts;
    for (const TImplementationVerdict& verdict : snapshot.Verdicts)
        verdicts << FromLocalText(verdict.Text);
    ShowLines(*VerdictList, verdicts);
    QStringList crossings{FromLocalText(snapshot.LineCrossings.Conclusion)};
    for (const TCrossingCost& cost : snapshot.LineCrossings.Implementations)
        crossings << FromLocalText(cost.Text);
    ShowLines(*CrossingList, crossings);
    QStringList warnings;
    for (const TWarning& warning : snapshot.Warnings)
        warnings << FromLocalText(warning.Text);
    for (const auto& [reportedName, runs] : LibraryRunsByReportedName(snapshot))
        warnings << LibraryRunsNote(reportedName, runs);
    ShowLines(*WarningList, warnings);
    ChartView->ShowSnapshot(snapshot);
}

// Cells are made once and only rewritten where their text changes, so a
// refresh during a batch repaints what is new. A row moves where the user
// sorted the table by a figure that changed, so each cell finds its
// candidate's row anew.
void TInsightForm::SetCell(std::size_t candidate, int column, const QString& text,
                           std::optional<double> sortKey) {
    const int row = CandidateGrid->row(NameCells[candidate]);
    QTableWidgetItem* item = CandidateGrid->item(row, column);
    if (item == nullptr) {
        item = new TSortedByKey(text);
        if (column == coCrosses)
            item->setTextAlignment(Qt::AlignCenter);
        else
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        CandidateGrid->setItem(row, column, item);
    } else if (item->text() != text) {
        item->setText(text);
    }
    const QVariant key = sortKey ? QVariant(*sortKey) : QVariant();
    if (item->data(SortKeyRole) != key)
        item->setData(SortKeyRole, key);
}

void TInsightForm::SetFigure(std::size_t candidate, int column, std::optional<double> value,
                             int decimals) {
    SetCell(candidate, column,
            value ? FromLocalText(Locale.FormatFixed(*value, decimals)) : QString(), value);
}

void TInsightForm::ShowDuelChoices(const TInsightSnapshot& snapshot) {
    QStringList names;
    for (const TCandidateInsight& candidate : snapshot.Candidates)
        names << FromLocalText(candidate.Name);
    for (QComboBox* box : {DuelFirstBox, DuelSecondBox}) {
        QStringList shown;
        for (int i = 0; i < box->count(); ++i)
            shown << box->itemText(i);
        if (shown == names)
            continue;
        // A choice that is still there stays chosen.
        const QString chosen = box->currentText();
        box->clear();
        box->addItems(names);
        box->setCurrentIndex(std::max(0, static_cast<int>(names.indexOf(chosen))));
    }
}

void TInsightForm::ShowCandidates(const TInsightSnapshot& snapshot) {
    const int rows = static_cast<int>(snapshot.Candidates.size());
    if (CandidateGrid->rowCount() != rows) {
        // One row per candidate in list order, known by its name cell; made
        // anew when routines are loaded or unloaded, unsorted meanwhile so
        // that no row moves under the loop.
        CandidateGrid->setSortingEnabled(false);
        CandidateGrid->clearContents();
        CandidateGrid->setRowCount(rows);
        NameCells.clear();
        for (int row = 0; row < rows; ++row) {
            auto* name = new TSortedByKey;
            name->setData(SortKeyRole, row);
            CandidateGrid->setItem(row, coName, name);
            NameCells.push_back(name);
        }
        CandidateGrid->setSortingEnabled(true);
    }
    const TCrossingCostKind crossingShown = snapshot.LineCrossings.Kind;
    const std::map<std::string, int> libraryRuns = LibraryRunsByReportedName(snapshot);
    bool countersShown = false;
    for (std::size_t index = 0; index < snapshot.Candidates.size(); ++index) {
        const TCandidateInsight& candidate = snapshot.Candidates[index];
        const TLinePlacement& placement = candidate.Placement;
        if (NameCells[index]->text() != FromLocalText(candidate.Name))
            NameCells[index]->setText(FromLocalText(candidate.Name));
        SetCell(index, coBytes, QString::number(placement.Size), placement.Size);
        const auto check = CopyChecks.find(candidate.Name);
        const bool checked = check != CopyChecks.end();
        SetCell(index, coCheck, checked ? check->second.Verdict : QString(), std::nullopt);
        CandidateGrid->item(CandidateGrid->row(NameCells[index]), coCheck)
            ->setToolTip(checked ? check->second.Reason : QString());
        SetCell(index, coAddress, QString::fromStdString(AddressText(placement.Address)),
                placement.Address);
        SetCell(index, coOffset, QString::number(placement.OffsetInLine), placement.OffsetInLine);
        SetCell(index, coCrosses, CrossingText(placement),
                placement.CrossesLine       ? 2
                : placement.CrossesHalfLine ? 1
                                            : 0);
        // The map changes with the block's placement; a crossing is shaded
        // unless the runs show that it costs nothing here.
        QTableWidgetItem* crosses =
            CandidateGrid->item(CandidateGrid->row(NameCells[index]), coCrosses);
        crosses->setBackground(placement.CrossesLine &&
                                       crossingShown != TCrossingCostKind::ckNotShown
                                   ? QBrush(CrossingBackground)
                                   : QBrush());
        crosses->setToolTip(placement.CrossesLine ? CrossingToolTip(crossingShown) : QString());
        SetCell(index, coRuns, QString::number(candidate.Runs), candidate.Runs);
        const auto library = libraryRuns.find(candidate.Name);
        CandidateGrid->item(CandidateGrid->row(NameCells[index]), coRuns)
            ->setToolTip(library == libraryRuns.end()
                             ? QString()
                             : LibraryRunsNote(library->first, library->second));
        // A median of two runs may fall on a half: all three keep its decimal.
        const auto& ms = candidate.Milliseconds;
        SetFigure(index, coMillisecondsMedian, ms ? std::optional(ms->Median) : std::nullopt,
                  MillisecondsDecimals);
        SetFigure(index, coMillisecondsMin, ms ? std::optional(ms->Min) : std::nullopt,
                  MillisecondsDecimals);
        SetFigure(index, coMillisecondsMax, ms ? std::optional(ms->Max) : std::nullopt,
                  MillisecondsDecimals);
        SetFigure(index, coBestSlice, candidate.BestSliceNsPerCallMedian, 3);
        const auto percent = candidate.InterferenceMedian
                                 ? std::optional(100 * *candidate.InterferenceMedian)
                                 : std::nullopt;
        SetFigure(index, coInterference, percent, 1);
        SetFigure(index, coTicksPerCall, candidate.TicksPerCallMedian, 2);
        SetFigure(index, coCyclesPerCall, candidate.BestSliceCyclesPerCallMedian, 2);
        SetFigure(index, coClock, candidate.ClockGHzMedian, 3);
        const std::optional<TCounterFigures>& counted = candidate.CountersMedian;
        SetFigure(index, coCountedCycles,
                  counted ? std::optional(counted->CyclesPerCall) : std::nullopt, 2);
        SetFigure(index, coInstructions,
                  counted ? std::optional(counted->InstructionsPerCall) : std::nullopt, 2);
        SetFigure(index, coBranchMisses,
                  counted ? std::optional(counted->BranchMissesPerCall) : std::nullopt, 4);
        countersShown = countersShown || counted.has_value();
    }
    // Where the kernel gives no counters their columns take no room.
    for (const int column : {coCountedCycles, coInstructions, coBranchMisses})
        CandidateGrid->setColumnHidden(column, !countersShown);
}

void TInsightForm::ShowPlacement(TBlockPlacement placement) {
    PlacementBox->setCurrentIndex(PlacementBox->findData(static_cast<int>(placement)));
}

void TInsightForm::PlacementBoxChange() {
    const auto chosen = static_cast<TBlockPlacement>(PlacementBox->currentData().toInt());
    if (chosen != Records.BlockPlacement())
        emit PlacementChosen(chosen);
    ShowPlacement(Records.BlockPlacement());
    Sync();
}

void TInsightForm::ChartUnitBoxChange() {
    ChartView->SetUnit(static_cast<TChartUnit>(ChartUnitBox->currentData().toInt()));
    ChartView->ShowSnapshot(Records.Snapshot());
}

void TInsightForm::ExportChartButtonClick() {
    const QString twice = tr("PNG image, twice the size (*.png)");
    const QString fileName =
        AskExportFileName(*ExportDialog, tr("Export Chart"),
                          {tr("PNG image (*.png)"), twice, tr("SVG image (*.svg)")}, ChartFileName);
    if (fileName.isEmpty())
        return;
    ChartFileName = fileName;
    ExportChart(fileName, ExportDialog->selectedNameFilter() == twice ? 2 : 1);
}

void TInsightForm::ExportRunsButtonClick() {
    const QString fileName =
        AskExportFileName(*ExportDialog, tr("Export Runs"),
                          {tr("CSV table (*.csv)"), tr("JSON document (*.json)")}, RunsFileName);
    if (fileName.isEmpty())
        return;
    RunsFileName = fileName;
    ExportRuns(fileName);
}

void TInsightForm::CompareButtonClick() {
    if (CompareForm == nullptr)
        CompareForm =
            new TCompareForm(Services, TLocalStampForm(Services.Locale, System.CpuMachineText()),
                             ThisBuildOf(System), this);
    CompareForm->show();
    CompareForm->raise();
    CompareForm->activateWindow();
}

void TInsightForm::ExportChart(const QString& fileName, int pixelRatio) {
    if (EndsWith(fileName, ".svg"))
        ChartView->SaveSvg(Services.WholeFiles, fileName);
    else
        ChartView->SavePng(Services.WholeFiles, fileName, pixelRatio);
}

void TInsightForm::ExportRuns(const QString& fileName) const {
    const TInsightSnapshot snapshot = Records.Snapshot();
    const TMachineDescription machine = DescribeMachine(System);
    const TExportMoment now = ExportMomentNow(Clock);
    const QByteArray content = EndsWith(fileName, ".json") ? RunsJson(snapshot, machine, now)
                                                           : RunsCsv(snapshot, machine, now);
    WriteWholeFile(Services.WholeFiles, fileName,
                   [&](QIODevice& file) { return file.write(content) == content.size(); });
}
