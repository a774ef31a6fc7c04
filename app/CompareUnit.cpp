#include "app/CompareUnit.h"

#include "app/ExportDialog.h"
#include "app/FormLook.h"
#include "app/HandlerGuard.h"
#include "app/WholeFile.h"
#include "platform/LocalText.h"
#include "runs/ComparisonExport.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <vector>

namespace {

constexpr QSize DesignedSize{1000, 860};
constexpr int GridHeight = 440;
const QColor FailedText(255, 0, 0);
const QColor FastestBackground(210, 240, 210);
// Legend entries name the machine; the column titles carry the rest.
constexpr int LegendTextLength = 60;

void WriteTextFile(const QString& fileName, const std::string& content) {
    const auto size = static_cast<qint64>(content.size());
    WriteWholeFile(fileName,
                   [&](QIODevice& file) { return file.write(content.data(), size) == size; });
}

} // namespace

TCompareForm::TCompareForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("CompareForm"));
    ApplyFormLook(*this);
    resize(DesignedSize);
    setAcceptDrops(true);
    CreateControls();
    ShowComparison();
}

TCompareForm::~TCompareForm() = default;

void TCompareForm::CreateControls() {
    SummaryLabel = new QLabel(this);
    SummaryLabel->setObjectName(QStringLiteral("SummaryLabel"));
    SummaryLabel->setWordWrap(true);
    SummaryLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    ReferenceBox = new QComboBox(this);
    ReferenceBox->setObjectName(QStringLiteral("ReferenceBox"));
    ReferenceBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ReferenceBox->setMinimumContentsLength(40);

    CompareGrid = new QTableWidget(this);
    CompareGrid->setObjectName(QStringLiteral("CompareGrid"));
    CompareGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CompareGrid->horizontalHeader()->setDefaultSectionSize(200);
    CompareGrid->horizontalHeader()->setTextElideMode(Qt::ElideNone);
    CompareGrid->setWordWrap(true);

    ChartView = new QChartView(this);
    ChartView->setObjectName(QStringLiteral("ChartView"));
    ChartView->setRenderHint(QPainter::Antialiasing);

    OpenLogsButton = new QPushButton(tr("&Open Logs..."), this);
    OpenLogsButton->setObjectName(QStringLiteral("OpenLogsButton"));
    ExportCsvButton = new QPushButton(tr("Export &CSV..."), this);
    ExportCsvButton->setObjectName(QStringLiteral("ExportCsvButton"));
    ExportMarkdownButton = new QPushButton(tr("Export &Markdown..."), this);
    ExportMarkdownButton->setObjectName(QStringLiteral("ExportMarkdownButton"));
    CloseButton = new QPushButton(tr("Close"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));

    OpenDialog = new QFileDialog(this, tr("Open Logs"));
    OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
    OpenDialog->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog->setFileMode(QFileDialog::ExistingFiles);
    OpenDialog->setNameFilters({tr("Logs (*.txt)"), tr("All files (*)")});
    OpenDialog->setDirectory(QDir::currentPath());
    ExportDialog = MakeExportDialog(this);

    auto* view = new QHBoxLayout;
    view->addWidget(new QLabel(tr("Show:"), this));
    view->addWidget(ReferenceBox, 1);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(CompareGrid);
    split->addWidget(ChartView);
    split->setSizes({GridHeight, DesignedSize.height() - GridHeight});
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(OpenLogsButton);
    buttons->addWidget(ExportCsvButton);
    buttons->addWidget(ExportMarkdownButton);
    buttons->addStretch();
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SummaryLabel);
    layout->addLayout(view);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);

    connect(OpenLogsButton, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { OpenLogsButtonClick(); }); });
    connect(ReferenceBox, &QComboBox::activated, this,
            [this] { RunGuarded([this] { ReferenceBoxChange(); }); });
    connect(ExportCsvButton, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { ExportCsvButtonClick(); }); });
    connect(ExportMarkdownButton, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { ExportMarkdownButtonClick(); }); });
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
}

void TCompareForm::AddLogs(const QStringList& fileNames) {
    for (const QString& fileName : fileNames)
        if (!LogFileNames.contains(fileName))
            LogFileNames << fileName;
    std::vector<std::string> names;
    for (const QString& fileName : LogFileNames)
        names.push_back(ToLocalText(fileName));
    Comparison = CompareLogFiles(names);
    if (ReferenceColumn && *ReferenceColumn >= Comparison.Table.Columns.size())
        ReferenceColumn.reset();
    ShowComparison();
}

void TCompareForm::OpenLogsButtonClick() {
    if (OpenDialog->exec() == QDialog::Accepted)
        AddLogs(OpenDialog->selectedFiles());
}

void TCompareForm::ReferenceBoxChange() {
    const int index = ReferenceBox->currentIndex();
    // Entry 0 is the milliseconds themselves, entry k + 1 relative to column k.
    ReferenceColumn = index > 0 ? std::optional(static_cast<std::size_t>(index - 1)) : std::nullopt;
    ShowTable();
    ShowChart();
}

void TCompareForm::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TCompareForm::dropEvent(QDropEvent* event) {
    QStringList fileNames;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            fileNames << url.toLocalFile();
    event->acceptProposedAction();
    RunGuarded([&] { AddLogs(fileNames); });
}

void TCompareForm::ShowComparison() {
    QString summary = LogFileNames.isEmpty()
                          ? tr("Open logs or drop them here to compare their runs.")
                          : FromLocalText(ComparisonSummary(Comparison));
    for (const TUnreadableLog& unreadable : Comparison.Unreadable)
        summary += QLatin1Char('\n') + FromLocalText(unreadable.Message);
    SummaryLabel->setText(summary);
    // The number of columns in the title tells at a glance what was read.
    const auto columns = Comparison.Table.Columns.size();
    setWindowTitle(LogFileNames.isEmpty() ? tr("Compare Logs")
                   : columns == 1         ? tr("Compare Logs: 1 column")
                                          : tr("Compare Logs: %1 columns").arg(columns));

    ReferenceBox->clear();
    ReferenceBox->addItem(tr("Median milliseconds over the blocks (number of blocks)"));
    for (const TComparisonColumn& column : Comparison.Table.Columns)
        ReferenceBox->addItem(tr("Relative to %1").arg(FromLocalText(ColumnTitle(column))));
    ReferenceBox->setCurrentIndex(ReferenceColumn ? static_cast<int>(*ReferenceColumn) + 1 : 0);
    ShowTable();
    ShowChart();
}

void TCompareForm::ShowTable() {
    const TComparisonTable& table = Comparison.Table;
    CompareGrid->clear();
    CompareGrid->setRowCount(static_cast<int>(table.Candidates.size()) + 1);
    CompareGrid->setColumnCount(static_cast<int>(table.Columns.size()));
    QStringList titles;
    for (const TComparisonColumn& column : table.Columns)
        titles << FromLocalText(ColumnTitle(column));
    CompareGrid->setHorizontalHeaderLabels(titles);
    QStringList rows;
    for (const std::string& candidate : table.Candidates)
        rows << FromLocalText(candidate);
    CompareGrid->setVerticalHeaderLabels(rows << tr("Fastest implementation"));
    for (std::size_t column = 0; column < table.Columns.size(); ++column) {
        for (std::size_t row = 0; row < table.Candidates.size(); ++row) {
            const TComparisonCell& cell = table.Cells[row][column];
            const std::string text = ReferenceColumn
                                         ? RelativeCellText(table, row, column, *ReferenceColumn)
                                         : CellText(cell);
            auto* item = new QTableWidgetItem(FromLocalText(text));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (MarkedFastest(table, row, column, ReferenceColumn)) {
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
            CompareGrid->setItem(static_cast<int>(row), static_cast<int>(column), item);
        }
        CompareGrid->setItem(
            static_cast<int>(table.Candidates.size()), static_cast<int>(column),
            new QTableWidgetItem(FromLocalText(FastestText(table.Columns[column]))));
    }
    CompareGrid->resizeRowsToContents();
    CompareGrid->horizontalHeader()->resizeSections(QHeaderView::Interactive);
}

void TCompareForm::ShowChart() {
    const TComparisonTable& table = Comparison.Table;
    auto* chart = new QChart;
    auto* series = new QHorizontalBarSeries(chart);
    for (std::size_t column = 0; column < table.Columns.size(); ++column) {
        QString label = QString::number(column + 1) + QStringLiteral(": ") +
                        FromLocalText(table.Columns[column].Machine);
        if (label.size() > LegendTextLength)
            label = label.left(LegendTextLength - 3) + QStringLiteral("...");
        auto* set = new QBarSet(label, series);
        for (std::size_t row = 0; row < table.Candidates.size(); ++row) {
            const auto value = ReferenceColumn
                                   ? RelativeMilliseconds(table, row, column, *ReferenceColumn)
                                   : table.Cells[row][column].MedianMilliseconds;
            *set << value.value_or(0);
        }
        series->append(set);
    }
    chart->addSeries(series);
    QStringList categories;
    for (const std::string& candidate : table.Candidates)
        categories << FromLocalText(candidate);
    auto* candidates = new QBarCategoryAxis(chart);
    candidates->append(categories);
    // The first candidate on top, as in the table.
    candidates->setReverse(true);
    chart->addAxis(candidates, Qt::AlignLeft);
    series->attachAxis(candidates);
    auto* values = new QValueAxis(chart);
    values->setTitleText(ReferenceColumn ? tr("relative to the reference column")
                                         : tr("median milliseconds"));
    values->setMin(0);
    chart->addAxis(values, Qt::AlignBottom);
    series->attachAxis(values);
    chart->legend()->setAlignment(Qt::AlignBottom);
    QChart* old = ChartView->chart();
    ChartView->setChart(chart);
    delete old;
}

void TCompareForm::ExportCsvButtonClick() {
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
    WriteTextFile(fileName, ComparisonCsv(Comparison.Table, ReferenceColumn));
}

void TCompareForm::ExportMarkdown(const QString& fileName) const {
    WriteTextFile(fileName, ComparisonMarkdown(Comparison.Table, ReferenceColumn));
}
