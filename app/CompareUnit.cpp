/*
 * Reads a growing list of logs into one comparison and shows it as a table and a bar chart. Names
 * from the dialogs, a folder or a drop all end in AddLogs(), which compares the whole list again
 * and calls ShowComparison(). That renews the short names and the reference box before ShowTable()
 * and ShowChart(), which both draw on Comparison, ShortNames and ReferenceColumn. Choosing another
 * reference repeats just those last two steps and reads no file. The exports write the same table
 * with the same reference column.
 */
#include "app/CompareUnit.h"

#include "app/ChartReplace.h"
#include "app/EnterPressesButton.h"
#include "app/ExportDialog.h"
#include "app/FormLook.h"
#include "app/HandlerGuard.h"
#include "app/LocalText.h"
#include "app/ResultFolder.h"
#include "app/WholeFile.h"
#include "judge/ChartScale.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegendMarker>
#include <QMimeData>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QSplitter>
#include <QTableWidget>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

constexpr QSize DesignedSize{1000, 860};
// The table's share of the room it has with the chart.
constexpr int GridPercent = 45;
const QColor FailedText(255, 0, 0);
const QColor FastestBackground(210, 240, 210);
// Upright candidate labels fit under 24 candidates at any width the
// window takes.
constexpr qreal UprightLabels = -90;
// The unit is one category, and the width holds for a candidate's whole group of bars: with 4
// columns each bar is 0.2 wide, and 0.2 stays free between groups.
constexpr qreal BarWidth = 0.8;
// Below this the chart cuts its candidate labels short.
constexpr int ReadableChartHeight = 340;
constexpr int MostValueMarks = 8;

// QIODevice::write() returns the bytes it took, or -1 on an error. Comparing with the full size
// turns a short write, such as 4096 of 5000 bytes, into the false that tells WriteWholeFile() the
// content is not complete.
void WriteTextFile(IWholeFiles& files, const QString& fileName, const std::string& content) {
    const auto size = static_cast<qint64>(content.size());
    WriteWholeFile(files, fileName,
                   [&](QIODevice& file) { return file.write(content.data(), size) == size; });
}

} // namespace

TCompareForm::TCompareForm(const TWindowServices& services, TLocalStampForm localForm,
                           TThisBuild thisBuild, QWidget* parent)
    : QWidget(parent, Qt::Window), Locale(services.Locale), LogReading(services.LogReading),
      LocalForm(std::move(localForm)), ThisBuild(std::move(thisBuild)),
      WholeFiles(services.WholeFiles) {
    setObjectName(QStringLiteral("CompareForm"));
    ApplyFormLook(*this);
    setAcceptDrops(true);
    // Comes before any resizing: resizeEvent() uses CompareGrid, a plain pointer that has no value
    // until the controls are made.
    CreateControls();
    ResizeWithinScreen(*this, DesignedSize);
    // The splitter shares out the height it has once laid out.
    layout()->activate();
    // The chart gets the remainder rather than its own percentage, so that rounding loses no
    // pixel: a height of 701 gives 315 for the table and 386 for the chart.
    const int gridHeight = Split->height() * GridPercent / 100;
    Split->setSizes({gridHeight, Split->height() - gridHeight});
    // With no logs yet this puts the invitation in the summary, a note in the chart and turns the
    // export buttons off.
    ShowComparison();
}

// The controls and dialogs are children of the form, so QWidget's destructor deletes them.
TCompareForm::~TCompareForm() = default;

void TCompareForm::CreateControls() {
    SummaryLabel = new QLabel(this);
    SummaryLabel->setObjectName(QStringLiteral("SummaryLabel"));
    SummaryLabel->setWordWrap(true);
    SummaryLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    ReferenceBox = new QComboBox(this);
    ReferenceBox->setObjectName(QStringLiteral("ReferenceBox"));
    // The box asks for the width of 40 characters, not that of its longest entry; otherwise a long
    // column title would widen the whole window. ShowComparison() gives each column's entry its
    // title as a tooltip to make up for it.
    ReferenceBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ReferenceBox->setMinimumContentsLength(40);

    CompareGrid = new QTableWidget(this);
    CompareGrid->setObjectName(QStringLiteral("CompareGrid"));
    CompareGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CompareGrid->setWordWrap(true);

    ChartView = new QChartView(this);
    ChartView->setObjectName(QStringLiteral("ChartView"));
    ChartView->setRenderHint(QPainter::Antialiasing);
    ChartView->setMinimumHeight(ReadableChartHeight);

    OpenLogsButton = new QPushButton(tr("&Open Logs..."), this);
    OpenLogsButton->setObjectName(QStringLiteral("OpenLogsButton"));
    OpenFolderButton = new QPushButton(tr("Open &Folder..."), this);
    OpenFolderButton->setObjectName(QStringLiteral("OpenFolderButton"));
    ExportCsvButton = new QPushButton(tr("Export &CSV..."), this);
    ExportCsvButton->setObjectName(QStringLiteral("ExportCsvButton"));
    ExportMarkdownButton = new QPushButton(tr("Export &Markdown..."), this);
    ExportMarkdownButton->setObjectName(QStringLiteral("ExportMarkdownButton"));
    CloseButton = new QPushButton(tr("Close"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));

    OpenDialog = new QFileDialog(this, tr("Open Logs"));
    OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
    // Qt's own dialog is needed here: ShowFileColumnsWhole() looks for the file list among the
    // dialog's child widgets, which a system dialog does not have. The option goes first because
    // Qt wants it set before the other properties.
    OpenDialog->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog->setFileMode(QFileDialog::ExistingFiles);
    OpenDialog->setNameFilters(
        {tr("Logs and batch documents (*.txt *.json)"), tr("All files (*)")});
    OpenDialog->setDirectory(QDir::currentPath());
    ShowFileColumnsWhole(*OpenDialog);
    FolderDialog = new QFileDialog(this, tr("Open Folder"));
    FolderDialog->setObjectName(QStringLiteral("FolderDialog"));
    FolderDialog->setOption(QFileDialog::DontUseNativeDialog);
    FolderDialog->setFileMode(QFileDialog::Directory);
    FolderDialog->setOption(QFileDialog::ShowDirsOnly);
    FolderDialog->setDirectory(QDir::currentPath());
    ShowFileColumnsWhole(*FolderDialog);
    ExportDialog = MakeExportDialog(this);

    auto* view = new QHBoxLayout;
    auto* showLabel = new QLabel(tr("&Show:"), this);
    showLabel->setBuddy(ReferenceBox);
    view->addWidget(showLabel);
    view->addWidget(ReferenceBox, 1);
    Split = new QSplitter(Qt::Vertical, this);
    Split->addWidget(CompareGrid);
    Split->addWidget(ChartView);
    // The factors share out height gained or lost when the window is resized; the constructor sets
    // the sizes to start from.
    Split->setStretchFactor(0, GridPercent);
    Split->setStretchFactor(1, 100 - GridPercent);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(OpenLogsButton);
    buttons->addWidget(OpenFolderButton);
    buttons->addWidget(ExportCsvButton);
    buttons->addWidget(ExportMarkdownButton);
    buttons->addStretch();
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SummaryLabel);
    layout->addLayout(view);
    layout->addWidget(Split, 1);
    layout->addLayout(buttons);

    // Work that can raise runs inside RunGuarded(), as Qt does not support exceptions that leave a
    // slot.
    connect(OpenLogsButton, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { OpenLogsButtonClick(); }); });
    connect(OpenFolderButton, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { OpenFolderButtonClick(); }); });
    // activated() comes only from the user's choice. currentIndexChanged() would also fire while
    // ShowComparison() clears and refills the box, and would overwrite ReferenceColumn in the
    // middle of that.
    connect(ReferenceBox, &QComboBox::activated, this,
            [this] { RunGuarded([this] { ReferenceBoxChange(); }); });
    connect(ExportCsvButton, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { ExportCsvButtonClick(); }); });
    connect(ExportMarkdownButton, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { ExportMarkdownButtonClick(); }); });
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    // The form is a plain QWidget, which unlike a QDialog does not close on Escape by itself.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &QWidget::close);
    LetEnterPressFocusedButtons(*this);
}

// Names are told apart by their text. A name stays in the list even if its log could not be read,
// so the next call tries that file again, and a log that has grown since shows its new runs.
void TCompareForm::AddLogs(const QStringList& fileNames) {
    for (const QString& fileName : fileNames)
        if (!LogFileNames.contains(fileName))
            LogFileNames << fileName;
    std::vector<std::string> names;
    for (const QString& fileName : LogFileNames)
        names.push_back(ToLocalText(fileName));
    Comparison = CompareLogFiles(names, LogReading, LocalForm, ThisBuild);
    // The reference is a position in the columns just replaced. With 3 columns now, positions 0 to
    // 2 stay valid and 3 is dropped; kept, it would index past the end in the table, the chart and
    // the exports.
    if (ReferenceColumn && *ReferenceColumn >= Comparison.Table.Columns.size())
        ReferenceColumn.reset();
    ShowComparison();
}

void TCompareForm::OpenLogsButtonClick() {
    if (OpenDialog->exec() == QDialog::Accepted)
        AddLogs(OpenDialog->selectedFiles());
}

void TCompareForm::AddFolder(const QString& folder) {
    AddLogs(ResultFilesIn(folder));
}

void TCompareForm::OpenFolderButtonClick() {
    if (FolderDialog->exec() == QDialog::Accepted)
        AddFolder(FolderDialog->selectedFiles().value(0));
}

void TCompareForm::ReferenceBoxChange() {
    // Index 3 means column 2. An index of -1, which Qt gives when no entry is current, falls back
    // to milliseconds like entry 0.
    const int index = ReferenceBox->currentIndex();
    // Entry 0 is the milliseconds themselves, entry k + 1 relative to column k.
    ReferenceColumn = index > 0 ? std::optional(static_cast<std::size_t>(index - 1)) : std::nullopt;
    ShowTable();
    ShowChart();
}

// Qt sends no drop to a widget that has not accepted the drag. Whether the URLs are local files is
// sorted out in dropEvent().
void TCompareForm::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TCompareForm::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    // Accepted before the logs are read, so that the answer to the drag's source does not depend
    // on how the reading goes.
    event->acceptProposedAction();
    RunGuarded([&] {
        // Files and folders dropped together are gathered into one list, so that AddLogs() reads
        // everything once and not once per item. URLs that are not local files are passed over.
        QStringList fileNames;
        for (const QUrl& url : urls)
            if (url.isLocalFile())
                fileNames << (QFileInfo(url.toLocalFile()).isDir()
                                  ? ResultFilesIn(url.toLocalFile())
                                  : QStringList(url.toLocalFile()));
        AddLogs(fileNames);
    });
}

// Needs ShortNames made from the table now shown, as at() raises for a column it lacks;
// ShowComparison() renews them before anything asks for a label.
QString TCompareForm::ColumnLabel(std::size_t column, QStringView beforeRun) const {
    const TColumnShortName& name = ShortNames.at(column);
    QString label =
        QString::number(column + 1) + QStringLiteral(": ") + FromLocalText(name.Machine);
    // A column without a run text gets no separator either, so no label ends in a bare "; " or an
    // empty second line.
    if (!name.Run.empty())
        label += beforeRun.toString() + FromLocalText(name.Run);
    return label;
}

void TCompareForm::ShowComparison() {
    QString summary = LogFileNames.isEmpty() ? tr("Open logs, batch documents or a folder of them, "
                                                  "or drop them here to compare their runs.")
                                             : FromLocalText(ComparisonSummary(Comparison));
    // Each log that could not be read adds a line of its own below the summary, while the others
    // are still compared.
    for (const TUnreadableLog& unreadable : Comparison.Unreadable)
        summary += QLatin1Char('\n') + FromLocalText(unreadable.Message);
    SummaryLabel->setText(summary);
    // The number of columns in the title tells at a glance what was read.
    const auto columns = Comparison.Table.Columns.size();
    setWindowTitle(LogFileNames.isEmpty() ? tr("Compare Logs")
                   : columns == 1         ? tr("Compare Logs: 1 column")
                                          : tr("Compare Logs: %1 columns").arg(columns));
    // Must come before ShowTable() and ShowChart(), whose labels are made from these names.
    ShortNames = ColumnShortNames(Comparison.Table);

    ReferenceBox->clear();
    ReferenceBox->addItem(tr("Median milliseconds over the blocks (number of blocks)"));
    const std::string separator = Locale.DecimalSeparator();
    for (std::size_t column = 0; column < columns; ++column) {
        const QString title =
            FromLocalText(ColumnTitle(Comparison.Table.Columns[column], separator));
        ReferenceBox->addItem(tr("Relative to %1: %2").arg(column + 1).arg(title));
        ReferenceBox->setItemData(static_cast<int>(column) + 1, title, Qt::ToolTipRole);
    }
    // Clearing the box lost the user's choice, so it is restored from ReferenceColumn, one further
    // on because entry 0 is the milliseconds.
    ReferenceBox->setCurrentIndex(ReferenceColumn ? static_cast<int>(*ReferenceColumn) + 1 : 0);
    ShowTable();
    ShowChart();
}

void TCompareForm::ShowTable() {
    const TComparisonTable& table = Comparison.Table;
    const std::string separator = Locale.DecimalSeparator();
    CompareGrid->clear();
    // One row more than there are candidates, for the fastest implementation: 12 candidates take
    // rows 0 to 11 and that line is row 12.
    CompareGrid->setRowCount(static_cast<int>(table.Candidates.size()) + 1);
    CompareGrid->setColumnCount(static_cast<int>(table.Columns.size()));
    for (std::size_t column = 0; column < table.Columns.size(); ++column) {
        // What tells the columns apart, the run on a line of its own; the
        // whole title on hovering.
        auto* item = new QTableWidgetItem(ColumnLabel(column, u"\n"));
        item->setToolTip(FromLocalText(ColumnTitle(table.Columns[column], separator)) +
                         QLatin1Char('\n') + FromLocalText(table.Columns[column].Features));
        CompareGrid->setHorizontalHeaderItem(static_cast<int>(column), item);
    }
    QStringList rows;
    for (const std::string& candidate : table.Candidates)
        rows << FromLocalText(candidate);
    // Appended last so that its label stands at row Candidates.size(), where the loop below puts
    // the fastest texts.
    CompareGrid->setVerticalHeaderLabels(rows << tr("Fastest implementation"));
    // The view's cells are one family: judged together, once per showing.
    const std::optional<TCellVerdicts> verdicts =
        ReferenceColumn ? std::optional(CellVerdicts(table, *ReferenceColumn)) : std::nullopt;
    for (std::size_t column = 0; column < table.Columns.size(); ++column) {
        for (std::size_t row = 0; row < table.Candidates.size(); ++row) {
            const TComparisonCell& cell = table.Cells[row][column];
            std::string text = CellText(cell, separator);
            if (verdicts) {
                // The ratio of the medians, and below it the verdict on the lines.
                text = RelativeCellText(table, row, column, *ReferenceColumn, separator);
                if (const std::string verdict = CellVerdictText(*verdicts, row, column, separator);
                    !verdict.empty())
                    text += "\n" + verdict;
            }
            auto* item = new QTableWidgetItem(FromLocalText(text));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // In the milliseconds view there are no verdicts, and a null pointer says so.
            if (MarkedFastest(table, row, column, verdicts ? &*verdicts : nullptr)) {
                QFont font = item->font();
                font.setBold(true);
                item->setFont(font);
                item->setBackground(FastestBackground);
            }
            if (cell.Failed)
                item->setForeground(FailedText);
            if (cell.Residues)
                item->setToolTip(
                    tr("Residue modulo 16: %1").arg(FromLocalText(ResidueText(cell.Residues))));
            // The table takes ownership of the item; clear() deletes it at the next showing.
            CompareGrid->setItem(static_cast<int>(row), static_cast<int>(column), item);
        }
        CompareGrid->setItem(
            static_cast<int>(table.Candidates.size()), static_cast<int>(column),
            new QTableWidgetItem(FromLocalText(FastestText(table.Columns[column]))));
    }
    // Widths are measured from the contents, so this waits until every cell has its text and its
    // bold font.
    FitColumnsToWidth();
    // Nothing read, nothing to write.
    for (QPushButton* button : {ExportCsvButton, ExportMarkdownButton})
        button->setEnabled(!table.Columns.empty());
}

// Shares the spare width out to the last pixel: columns using 900 of 1000 pixels leave 100, so
// three columns gain 34, 33 and 33. Where the contents are wider than the view, nothing is spare,
// the columns keep their widths and the table scrolls. Without columns the loop ends before its
// body, so nothing is divided by zero.
void TCompareForm::FitColumnsToWidth() {
    // Starts from the contents each time, which undoes the widening done for an earlier, wider
    // window.
    CompareGrid->resizeColumnsToContents();
    const int columns = CompareGrid->columnCount();
    int used = 0;
    for (int column = 0; column < columns; ++column)
        used += CompareGrid->columnWidth(column);
    const int spare = CompareGrid->viewport()->width() - used;
    for (int column = 0; spare > 0 && column < columns; ++column)
        CompareGrid->setColumnWidth(column, CompareGrid->columnWidth(column) + spare / columns +
                                                (column < spare % columns ? 1 : 0));
    // Comes last because wrapped text takes its height from the final column width.
    CompareGrid->resizeRowsToContents();
}

void TCompareForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FitColumnsToWidth();
}

// Builds a whole new chart at every change instead of altering the one shown. Axes and series
// belong to their chart, so ReplaceChart() deletes them with it, and the hover connections end
// there too.
void TCompareForm::ShowChart() {
    const TComparisonTable& table = Comparison.Table;
    auto* chart = new QChart;
    chart->setMargins(QMargins());
    if (table.Columns.empty()) {
        // No axes without anything on them.
        chart->setTitle(tr("The chart shows the logs' medians once logs are read"));
        chart->legend()->hide();
        ReplaceChart(*ChartView, chart);
        return;
    }
    auto* series = new QBarSeries(chart);
    series->setBarWidth(BarWidth);
    // Relative to a column, bars start at 1, where a candidate is as fast
    // as in the reference column, and reach to its ratio either way.
    const double base = ReferenceColumn ? 1 : 0;
    // Both start at 0 so that the line the bars stand on is inside the scale even when all bars
    // point the same way.
    double lowest = 0;
    double highest = 0;
    for (std::size_t column = 0; column < table.Columns.size(); ++column) {
        auto* set = new QBarSet(ColumnLabel(column, u"; "), series);
        for (std::size_t row = 0; row < table.Candidates.size(); ++row) {
            const auto value = ReferenceColumn
                                   ? RelativeMilliseconds(table, row, column, *ReferenceColumn)
                                   : table.Cells[row][column].MedianMilliseconds;
            // A ratio of 1.25 becomes a bar of 0.25 upwards and 0.8 one of 0.2 downwards. A cell
            // without a value still adds a bar, of height 0: each set needs one entry per
            // candidate, or later bars would slide under the wrong names.
            const double bar = value ? *value - base : 0;
            lowest = std::min(lowest, bar);
            highest = std::max(highest, bar);
            *set << bar;
        }
        series->append(set);
    }
    // The series has to be in the chart before an axis can be attached to it, and each axis
    // likewise is added first and attached afterwards.
    chart->addSeries(series);

    QStringList categories;
    for (const std::string& candidate : table.Candidates)
        categories << FromLocalText(CandidateShortName(candidate));
    auto* candidates = new QBarCategoryAxis(chart);
    // QBarCategoryAxis leaves out a category it already holds, so the short names must differ for
    // bars and labels to stay in step.
    candidates->append(categories);
    candidates->setLabelsAngle(UprightLabels);
    chart->addAxis(candidates, Qt::AlignBottom);
    series->attachAxis(candidates);

    // Marks at round values, written as the window writes its figures.
    const TChartScale scale = RoundChartScale(lowest, highest, MostValueMarks);
    auto* values = new QCategoryAxis(chart);
    values->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    values->setRange(scale.Low, scale.High);
    values->setStartValue(scale.Low);
    // Rounded, not cut off: in floating point 0.3 / 0.1 comes out just under 3, and truncating it
    // would lose the top mark.
    const auto marks = static_cast<int>(std::lround((scale.High - scale.Low) / scale.Step));
    for (int mark = 0; mark <= marks; ++mark) {
        // Multiplying from the low end keeps rounding errors from adding up over the marks.
        const double at = scale.Low + mark * scale.Step;
        // The label adds back the base that the bars were lowered by, so a mark at -0.2 in a
        // relative chart reads 0.8. Labels must be unique on a QCategoryAxis, so the decimals have
        // to tell neighbouring marks apart.
        values->append(FromLocalText(Locale.FormatFixed(at + base, scale.Decimals)), at);
    }
    values->setTitleText(ReferenceColumn ? tr("ratio to column %1").arg(*ReferenceColumn + 1)
                                         : tr("median ms"));
    chart->addAxis(values, Qt::AlignLeft);
    series->attachAxis(values);

    chart->legend()->setAlignment(Qt::AlignBottom);
    // A bar series has one marker per set, in the order the sets were appended, so a marker's
    // index is its column.
    const auto markers = chart->legend()->markers(series);
    for (int column = 0; column < markers.size(); ++column) {
        const QString title = FromLocalText(ColumnTitle(
            table.Columns[static_cast<std::size_t>(column)], Locale.DecimalSeparator()));
        // The title is captured by value, since the handler outlives this pass of the loop.
        connect(markers[column], &QLegendMarker::hovered, this, [title](bool entered) {
            if (entered)
                QToolTip::showText(QCursor::pos(), title);
            else
                QToolTip::hideText();
        });
    }
    // A bar names its candidate and column in full, with the table's text.
    connect(
        series, &QBarSeries::hovered, this, [this, series](bool entered, int row, QBarSet* set) {
            if (!entered) {
                QToolTip::hideText();
                return;
            }
            // Sets were appended in column order, so the position of the set is the column; the
            // row is the category's index and so the candidate.
            const auto column = static_cast<std::size_t>(series->barSets().indexOf(set));
            const auto candidate = static_cast<std::size_t>(row);
            // Read at the time of hovering, not copied. This fits the bars because a new
            // comparison or reference is followed by a new chart, whose handlers replace these.
            const TComparisonTable& shown = Comparison.Table;
            const std::string separator = Locale.DecimalSeparator();
            const std::string text =
                ReferenceColumn
                    ? RelativeCellText(shown, candidate, column, *ReferenceColumn, separator)
                    : CellText(shown.Cells.at(candidate).at(column), separator);
            QToolTip::showText(QCursor::pos(), FromLocalText(shown.Candidates.at(candidate)) +
                                                   QLatin1Char('\n') + ColumnLabel(column, u"; ") +
                                                   QStringLiteral(": ") + FromLocalText(text));
        });
    // Handed over only when complete, so the view has no half-built chart to show.
    ReplaceChart(*ChartView, chart);
}

void TCompareForm::ExportCsvButtonClick() {
    // Both exports share one dialog, so each passes its own caption and filter every time. An
    // empty name means the user cancelled.
    const QString fileName =
        AskExportFileName(*ExportDialog, tr("Export CSV"), {tr("CSV table (*.csv)")});
    if (!fileName.isEmpty())
        ExportCsv(fileName);
}

void TCompareForm::ExportMarkdownButtonClick() {
    const QString fileName =
        AskExportFileName(*ExportDialog, tr("Export Markdown"), {tr("Markdown table (*.md)")});
    if (!fileName.isEmpty())
        ExportMarkdown(fileName);
}

void TCompareForm::ExportCsv(const QString& fileName) const {
    WriteTextFile(WholeFiles, fileName, ComparisonCsv(Comparison.Table, ReferenceColumn));
}

void TCompareForm::ExportMarkdown(const QString& fileName) const {
    WriteTextFile(WholeFiles, fileName, ComparisonMarkdown(Comparison.Table, ReferenceColumn));
}
