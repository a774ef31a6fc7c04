#pragma once
#include <QString>

class IClock;
class ISystemTexts;
class QFileDialog;
class QPushButton;
class QWidget;
class TInsightChartView;
class TInsightRecords;
struct TWindowServices;

// The chart and the runs written to files: the two buttons, their dialog and
// the name each proposes.
class TInsightExportsPane {
public:
    // `system` describes the machine in the exports, `clock` dates them.
    TInsightExportsPane(QWidget* window, const TInsightRecords& records, TInsightChartView& chart,
                        const ISystemTexts& system, IClock& clock, const TWindowServices& services);

    void ExportChartButtonClick();
    void ExportRunsButtonClick();
    // The work of the two exports once a file name is chosen. The chart goes to
    // SVG for a name ending in ".svg", otherwise to PNG with `pixelRatio`
    // pixels for each of the window's; the runs go to JSON for a name ending
    // in ".json", otherwise to CSV.
    void ExportChart(const QString& fileName, int pixelRatio);
    void ExportRuns(const QString& fileName) const;

    QPushButton* const ChartButton;
    QPushButton* const RunsButton;

private:
    const TInsightRecords& Records;
    TInsightChartView& Chart;
    const ISystemTexts& System;
    IClock& Clock;
    const TWindowServices& Services;
    QFileDialog* const Dialog;
    // What each export proposes: its default, then the name last chosen for it.
    QString ChartFileName = QStringLiteral("insight-chart.png");
    QString RunsFileName = QStringLiteral("insight-runs.csv");
};
