/*
 * Each button's handler asks for a file name, keeps it as that export's next proposal and passes
 * it on to the export, which picks the format by the name's ending alone. The runs are put
 * together in memory before any file is written, while the chart view saves itself; both go
 * through the same file services. The pane holds references, so the records, chart, texts, clock
 * and services must outlive it.
 */
#include "app/InsightExportsPane.h"

#include "app/ExportDialog.h"
#include "app/InsightChart.h"
#include "app/InsightExport.h"
#include "app/WholeFile.h"
#include "app/WindowServices.h"
#include "judge/InsightModel.h"

#include <QFileDialog>
#include <QPushButton>

namespace {

// Case is ignored, so "RUNS.JSON" counts as JSON too; a name with another ending, or none, falls
// to the caller's default format.
bool EndsWith(const QString& fileName, const char* suffix) {
    return fileName.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

} // namespace

TInsightExportsPane::TInsightExportsPane(QWidget* window, const TInsightRecords& records,
                                         TInsightChartView& chart, const ISystemTexts& system,
                                         IClock& clock, const TWindowServices& services)
    : ChartButton(new QPushButton(QObject::tr("&Export Chart..."), window)),
      RunsButton(new QPushButton(QObject::tr("Export &Runs..."), window)), Records(records),
      Chart(chart), System(system), Clock(clock), Services(services),
      Dialog(MakeExportDialog(window)) {
    ChartButton->setObjectName(QStringLiteral("ExportChartButton"));
    RunsButton->setObjectName(QStringLiteral("ExportRunsButton"));
}

void TInsightExportsPane::ExportChartButtonClick() {
    const QString twice = QObject::tr("PNG image, twice the size (*.png)");
    const QString fileName = AskExportFileName(
        *Dialog, QObject::tr("Export Chart"),
        {QObject::tr("PNG image (*.png)"), twice, QObject::tr("SVG image (*.svg)")}, ChartFileName);
    // An empty name writes nothing and leaves the earlier proposal in place.
    if (fileName.isEmpty())
        return;
    ChartFileName = fileName;
    // The filter is told by its translated text, so the list and this test must share the one
    // string `twice`.
    ExportChart(fileName, Dialog->selectedNameFilter() == twice ? 2 : 1);
}

void TInsightExportsPane::ExportRunsButtonClick() {
    const QString fileName = AskExportFileName(
        *Dialog, QObject::tr("Export Runs"),
        {QObject::tr("CSV table (*.csv)"), QObject::tr("JSON document (*.json)")}, RunsFileName);
    if (fileName.isEmpty())
        return;
    RunsFileName = fileName;
    ExportRuns(fileName);
}

void TInsightExportsPane::ExportChart(const QString& fileName, int pixelRatio) {
    if (EndsWith(fileName, ".svg"))
        Chart.SaveSvg(Services.WholeFiles, fileName);
    else
        Chart.SavePng(Services.WholeFiles, fileName, pixelRatio);
}

void TInsightExportsPane::ExportRuns(const QString& fileName) const {
    const TInsightSnapshot snapshot = Records.Snapshot();
    const TMachineDescription machine = DescribeMachine(System);
    const TExportMoment now = ExportMomentNow(Clock);
    const QByteArray content = EndsWith(fileName, ".json") ? RunsJson(snapshot, machine, now)
                                                           : RunsCsv(snapshot, machine, now);
    // A short count, or the -1 that a failed write returns, differs from the size and so reports
    // failure.
    WriteWholeFile(Services.WholeFiles, fileName,
                   [&](QIODevice& file) { return file.write(content) == content.size(); });
}
