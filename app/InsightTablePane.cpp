#include "app/InsightTablePane.h"

#include "app/InsightLibraryRuns.h"
#include "app/LocalText.h"
#include "platform/UserLocale.h"
#include "record/ExportTexts.h"

#include <QBrush>
#include <QColor>
#include <QHeaderView>
#include <QTableWidget>

#include <algorithm>

namespace {

constexpr int MillisecondsDecimals = 1;
constexpr int ColumnPadding = TInsightTablePane::ColumnPadding;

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

// The table's own cells take the tips, so the name column carries this one.
QString OpensCodeTip() {
    return QObject::tr("A double click opens the copy's instructions in the Code window");
}

} // namespace

TInsightTablePane::TInsightTablePane(QWidget* window, const IUserLocale& locale)
    : Grid(new QTableWidget(0, coCount, window)), Locale(locale) {
    Grid->setObjectName(QStringLiteral("CandidateGrid"));
    const QStringList headers{QObject::tr("Candidate"),
                              QObject::tr("Address"),
                              QObject::tr("Offset mod 64"),
                              QObject::tr("Crosses"),
                              QObject::tr("Runs"),
                              QObject::tr("ms median"),
                              QObject::tr("ms min"),
                              QObject::tr("ms max"),
                              QObject::tr("Best slice ns/call"),
                              QObject::tr("Interference %"),
                              QObject::tr("Ticks/call"),
                              QObject::tr("Cycles/call"),
                              QObject::tr("GHz"),
                              QObject::tr("Counted cycles/call"),
                              QObject::tr("Instructions/call"),
                              QObject::tr("Branch misses/call"),
                              QObject::tr("Bytes"),
                              QObject::tr("Validation")};
    Grid->setHorizontalHeaderLabels(headers);
    Grid->horizontalHeaderItem(coClock)->setToolTip(QObject::tr(
        "The core's clock during the run, from its calibration slices. The MHz of the "
        "processor description (the logs' header, the exports) is the time-stamp counter's "
        "rate, which the core may run above or below."));
    Grid->horizontalHeaderItem(coTicksPerCall)
        ->setToolTip(QObject::tr("Time-stamp counter ticks per call, at the counter's rate"));
    Grid->horizontalHeaderItem(coName)->setToolTip(OpensCodeTip());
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
    const QFontMetrics cells = Grid->fontMetrics();
    const QFontMetrics header = Grid->horizontalHeader()->fontMetrics();
    for (int column = 0; column < coCount; ++column)
        Grid->setColumnWidth(column,
                             ColumnPadding + std::max(cells.horizontalAdvance(widestTexts[column]),
                                                      header.horizontalAdvance(headers[column])));
    Grid->verticalHeader()->hide();
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionMode(QAbstractItemView::NoSelection);
    // Tab leaves the table for the next control, instead of walking its cells.
    Grid->setTabKeyNavigation(false);
    // In list order until a header is clicked.
    Grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    Grid->setSortingEnabled(true);
    Grid->verticalHeader()->setDefaultSectionSize(Grid->fontMetrics().height() + 4);
}

// Cells are made once and only rewritten where their text changes, so a
// refresh during a batch repaints what is new. A row moves where the user
// sorted the table by a figure that changed, so each cell finds its
// candidate's row anew.
void TInsightTablePane::SetCell(std::size_t candidate, int column, const QString& text,
                                std::optional<double> sortKey) {
    const int row = Grid->row(NameCells[candidate]);
    QTableWidgetItem* item = Grid->item(row, column);
    if (item == nullptr) {
        item = new TSortedByKey(text);
        if (column == coCrosses)
            item->setTextAlignment(Qt::AlignCenter);
        else
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Grid->setItem(row, column, item);
    } else if (item->text() != text) {
        item->setText(text);
    }
    const QVariant key = sortKey ? QVariant(*sortKey) : QVariant();
    if (item->data(SortKeyRole) != key)
        item->setData(SortKeyRole, key);
}

void TInsightTablePane::SetFigure(std::size_t candidate, int column, std::optional<double> value,
                                  int decimals) {
    SetCell(candidate, column,
            value ? FromLocalText(Locale.FormatFixed(*value, decimals)) : QString(), value);
}

void TInsightTablePane::Show(const TInsightSnapshot& snapshot,
                             const std::map<std::string, TInsightLoadedRuns::TCopyCheck>& checks) {
    const int rows = static_cast<int>(snapshot.Candidates.size());
    if (Grid->rowCount() != rows) {
        // One row per candidate in list order, known by its name cell; made
        // anew when routines are loaded or unloaded, unsorted meanwhile so
        // that no row moves under the loop.
        Grid->setSortingEnabled(false);
        Grid->clearContents();
        Grid->setRowCount(rows);
        NameCells.clear();
        for (int row = 0; row < rows; ++row) {
            auto* name = new TSortedByKey;
            name->setData(SortKeyRole, row);
            name->setToolTip(OpensCodeTip());
            Grid->setItem(row, coName, name);
            NameCells.push_back(name);
        }
        Grid->setSortingEnabled(true);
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
        const auto check = checks.find(candidate.Name);
        const bool checked = check != checks.end();
        SetCell(index, coCheck, checked ? check->second.Verdict : QString(), std::nullopt);
        Grid->item(Grid->row(NameCells[index]), coCheck)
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
        QTableWidgetItem* crosses = Grid->item(Grid->row(NameCells[index]), coCrosses);
        crosses->setBackground(placement.CrossesLine &&
                                       crossingShown != TCrossingCostKind::ckNotShown
                                   ? QBrush(CrossingBackground)
                                   : QBrush());
        crosses->setToolTip(placement.CrossesLine ? CrossingToolTip(crossingShown) : QString());
        SetCell(index, coRuns, QString::number(candidate.Runs), candidate.Runs);
        const auto library = libraryRuns.find(candidate.Name);
        Grid->item(Grid->row(NameCells[index]), coRuns)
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
        Grid->setColumnHidden(column, !countersShown);
}
