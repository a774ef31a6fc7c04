#pragma once
#include "judge/InsightModel.h"

#include <QChartView>
#include <QList>

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

class QCategoryAxis;
class QLineSeries;
class QScatterSeries;
class IUserLocale;
class IWholeFiles;

// What the value axis counts.
enum class TChartUnit { cuNanoseconds, cuCycles };

// The per-run best-slice figures, in nanoseconds or core cycles per call, one column of points per
// implementation and one colour per copy; runs of copies that cross a 64-byte line are ringed, and
// every copy's median is a short bar across its points.
class TInsightChartView : public QChartView {
    Q_OBJECT
public:
    // Figures are written with `locale`'s decimal separator.
    explicit TInsightChartView(const IUserLocale& locale, QWidget* parent = nullptr);

    void ShowSnapshot(const TInsightSnapshot& snapshot);
    // Counts the next snapshot in `unit`; runs without core cycles are left
    // out of a chart in cycles.
    void SetUnit(TChartUnit unit);
    TChartUnit Unit() const { return Unit_; }

    // The chart as the view shows it, written whole or not at all; raises
    // with the file's name when it cannot be written. The PNG image has
    // `pixelRatio` pixels for each of the view's.
    void SavePng(IWholeFiles& files, const QString& fileName, int pixelRatio);
    void SaveSvg(IWholeFiles& files, const QString& fileName);

    static constexpr std::size_t CopyCount = 4;

    // What the chart holds, for the tests.
    const QScatterSeries& CopySeries(std::size_t copy) const { return *RunsOfCopy[copy]; }
    const QScatterSeries& CrossingSeries() const { return *CrossingRuns; }
    const std::vector<QLineSeries*>& MedianSeries() const { return Medians; }
    QStringList ImplementationColumns() const;

private:
    void RenderTo(QPaintDevice& device);
    QLineSeries* MedianBar(std::size_t index);

    std::array<QScatterSeries*, CopyCount> RunsOfCopy;
    QScatterSeries* CrossingRuns;
    std::vector<QLineSeries*> Medians;
    QCategoryAxis* Implementations;
    QCategoryAxis* ValueAxis;
    TChartUnit Unit_ = TChartUnit::cuNanoseconds;
    QList<std::pair<QString, double>> ValueMarks; // as the axis shows them
    const IUserLocale& Locale;
};
