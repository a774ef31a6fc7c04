/*
 * Turns a snapshot of runs into points, rings and median bars, and writes the chart as PNG or SVG.
 * The constructor makes the axes and point series once; ShowSnapshot then replaces their contents,
 * numbering columns by the order of the candidates and fitting the value axis to the figures
 * drawn. The unit is kept between calls: SetUnit changes the axis title at once, but the points
 * only follow with the next ShowSnapshot. Both save methods draw through RenderTo and leave the
 * writing to WriteWholeFile.
 */
#include "app/InsightChart.h"

#include "app/ChartReplace.h"
#include "app/LocalText.h"
#include "app/WholeFile.h"
#include "judge/ChartScale.h"
#include "platform/UserLocale.h"

#include <QCategoryAxis>
#include <QImage>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QScatterSeries>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>

namespace {

// Copies stand side by side in their implementation's column.
constexpr double CopySpacing = 0.2;
// A bar is 0.18 wide, just under CopySpacing, so the bars of neighbouring copies stay 0.02 apart
// even at equal heights.
constexpr double MedianHalfWidth = 0.09;
constexpr double LabelAngle = -90;
constexpr double AxisMargin = 0.05;
// Ticks 1, 2, 2.5 or 5 times a power of ten apart: the axis's own division
// put them on odd values such as 1.019, 1.370 and 1.721.
constexpr int MostValueMarks = 6;

const std::array<QColor, TInsightChartView::CopyCount> CopyColours{
    QColor(0, 114, 178), QColor(230, 159, 0), QColor(0, 158, 115), QColor(204, 121, 167)};

// Centres the copies on the column's whole number, at offsets -0.3, -0.1, 0.1 and 0.3: copy 0 of
// column 2 stands at 1.7. The 2.0 keeps the subtraction in floating point; in std::size_t, copy 0
// would wrap round to a huge number.
double ColumnOf(std::size_t implementation, std::size_t copy) {
    return implementation + (copy - (TInsightChartView::CopyCount - 1) / 2.0) * CopySpacing;
}

// The result can always index an array of CopyCount: 'c' gives 2, characters below 'a' give 0, and
// letters past 'd' share index 3.
std::size_t CopyIndex(char copy) {
    return copy < 'a'
               ? 0
               : std::min(static_cast<std::size_t>(copy - 'a'), TInsightChartView::CopyCount - 1);
}

// The prefix that every implementation shares says nothing below its column.
QString ColumnLabel(const std::string& implementation) {
    QString label = FromLocalText(implementation);
    if (label.startsWith(QLatin1String("Max_")))
        label.remove(0, 4);
    return label;
}

// Implementations in list order, numbered from 0.
std::map<std::string, std::size_t> ColumnsOfImplementations(const TInsightSnapshot& snapshot) {
    std::map<std::string, std::size_t> columns;
    // The size is read before the insertion, and a name already present keeps its number:
    // candidates of X, X, Y give X 0 and Y 1.
    for (const TCandidateInsight& candidate : snapshot.Candidates)
        columns.try_emplace(candidate.Implementation, columns.size());
    return columns;
}

QString AxisTitle(TChartUnit unit) {
    return unit == TChartUnit::cuCycles ? TInsightChartView::tr("core cycles per call")
                                        : TInsightChartView::tr("ns per call");
}

// Empty where the run has no cycle count, so that the caller leaves the run out instead of drawing
// it at zero.
std::optional<double> RunFigure(const TSliceFigures& slices, TChartUnit unit) {
    if (unit == TChartUnit::cuNanoseconds)
        return slices.BestSliceNsPerCall;
    if (slices.Cycles)
        return slices.Cycles->BestSliceCyclesPerCall;
    return std::nullopt;
}

std::optional<double> MedianFigure(const TCandidateInsight& candidate, TChartUnit unit) {
    return unit == TChartUnit::cuCycles ? candidate.BestSliceCyclesPerCallMedian
                                        : candidate.BestSliceNsPerCallMedian;
}

} // namespace

TInsightChartView::TInsightChartView(const IUserLocale& locale, QWidget* parent)
    : QChartView(parent), Locale(locale) {
    setRenderHint(QPainter::Antialiasing);
    auto* chart = new QChart;
    chart->setTitle(
        tr("Best slice per run (rings: the copy crosses a 64-byte line; bars: medians)"));
    chart->legend()->setAlignment(Qt::AlignBottom);
    Implementations = new QCategoryAxis;
    Implementations->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    // The first column's own span: from 0 a grid line would split its copies.
    Implementations->setStartValue(-0.5);
    Implementations->setLabelsAngle(LabelAngle);
    // Upright names fit their columns whole; slanted, they were cut, and
    // no longer told apart, once routines were loaded.
    Implementations->setTruncateLabels(false);
    // Marks of its own, so that they fall on round values and carry the
    // user's decimal separator.
    ValueAxis = new QCategoryAxis;
    ValueAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    ValueAxis->setTitleText(AxisTitle(Unit_));
    chart->addAxis(Implementations, Qt::AlignBottom);
    chart->addAxis(ValueAxis, Qt::AlignLeft);
    // A series can be attached only to axes its chart already holds, so the axes are added above
    // and the series before it is attached.
    const auto attach = [&](QXYSeries* series) {
        chart->addSeries(series);
        series->attachAxis(Implementations);
        series->attachAxis(ValueAxis);
    };
    for (std::size_t copy = 0; copy < CopyCount; ++copy) {
        RunsOfCopy[copy] = new QScatterSeries;
        RunsOfCopy[copy]->setName(tr("copy %1").arg(QChar(u'a' + copy)));
        RunsOfCopy[copy]->setColor(CopyColours[copy]);
        RunsOfCopy[copy]->setBorderColor(CopyColours[copy]);
        RunsOfCopy[copy]->setMarkerSize(7);
        attach(RunsOfCopy[copy]);
    }
    CrossingRuns = new QScatterSeries;
    CrossingRuns->setName(tr("crosses a line"));
    // Unfilled and larger than the copies' markers (13 against 7), so the coloured point drawn at
    // the same place shows inside the ring.
    CrossingRuns->setBrush(Qt::NoBrush);
    CrossingRuns->setPen(QPen(Qt::black, 1.5));
    CrossingRuns->setMarkerSize(13);
    attach(CrossingRuns);
    ReplaceChart(*this, chart);
    ShowSnapshot({});
}

// The bars are made as the first runs of a copy arrive and then only moved,
// so a refresh during a batch creates no series.
QLineSeries* TInsightChartView::MedianBar(std::size_t index) {
    // Makes every bar up to `index`, the skipped ones staying empty, so that a bar's position in
    // Medians also tells its copy and colour. With 2 bars present, index 6 makes bars 2 to 6, and
    // the last takes colour 6 % 4 = 2.
    while (Medians.size() <= index) {
        auto* bar = new QLineSeries;
        bar->setPen(QPen(CopyColours[Medians.size() % CopyCount], 2.5));
        chart()->addSeries(bar);
        bar->attachAxis(Implementations);
        bar->attachAxis(ValueAxis);
        // Otherwise the legend would gain an entry for each bar.
        chart()->legend()->markers(bar).value(0)->setVisible(false);
        Medians.push_back(bar);
    }
    return Medians[index];
}

void TInsightChartView::ShowSnapshot(const TInsightSnapshot& snapshot) {
    const std::map<std::string, std::size_t> columns = ColumnsOfImplementations(snapshot);
    std::array<QList<QPointF>, CopyCount> points;
    QList<QPointF> crossing;
    double low = 0, high = 0;
    bool any = false;
    // The first figure replaces the initial zeros; without `any`, 0 would always count as the
    // lowest figure and flatten the chart.
    const auto widen = [&](double figure) {
        low = any ? std::min(low, figure) : figure;
        high = any ? std::max(high, figure) : figure;
        any = true;
    };
    for (const TRunRecord& run : snapshot.Runs) {
        const TCandidateInsight* candidate = CandidateOf(snapshot, run);
        // Runs at another placement had other neighbours in the cache lines.
        if (!run.Slices || run.BlockPlacement != snapshot.BlockPlacement || !candidate)
            continue;
        const std::optional<double> figure = RunFigure(*run.Slices, Unit_);
        if (!figure)
            continue;
        const std::size_t copy = CopyIndex(candidate->Copy);
        const QPointF point(ColumnOf(columns.at(candidate->Implementation), copy), *figure);
        points[copy].append(point);
        if (candidate->Placement.CrossesLine)
            crossing.append(point);
        widen(point.y());
    }
    for (std::size_t copy = 0; copy < CopyCount; ++copy)
        RunsOfCopy[copy]->replace(points[copy]);
    CrossingRuns->replace(crossing);

    for (const TCandidateInsight& candidate : snapshot.Candidates) {
        const std::size_t copy = CopyIndex(candidate.Copy);
        // Each column takes CopyCount places, used or not: copy 1 of column 2 has index 9,
        // matching MedianBar's choice of colour.
        const std::size_t index = columns.at(candidate.Implementation) * CopyCount + copy;
        const double x = ColumnOf(columns.at(candidate.Implementation), copy);
        if (const std::optional<double> figure = MedianFigure(candidate, Unit_)) {
            const double median = *figure;
            MedianBar(index)->replace(
                {QPointF(x - MedianHalfWidth, median), QPointF(x + MedianHalfWidth, median)});
            widen(median);
        } else if (index < Medians.size()) {
            // A bar left from an earlier snapshot or unit is emptied but kept, since removing it
            // would shift the indices of those after it.
            Medians[index]->clear();
        }
    }

    const QStringList shownLabels = Implementations->categoriesLabels();
    if (static_cast<std::size_t>(shownLabels.size()) != columns.size()) {
        for (const QString& label : shownLabels)
            Implementations->remove(label);
        // The map is sorted by name, while the axis needs rising end values, so the names are
        // first put back in column order. Column 0 then ends at 0.5, column 1 at 1.5.
        std::vector<std::string> names(columns.size());
        for (const auto& [name, column] : columns)
            names[column] = name;
        for (std::size_t column = 0; column < names.size(); ++column)
            Implementations->append(ColumnLabel(names[column]), column + 0.5);
    }
    Implementations->setRange(-0.5, std::max<double>(0, columns.size()) - 0.5);
    // The share of `high` leaves room even where all figures are equal: a single figure of 2 gets
    // a margin of 0.1 and asks for 1.9 to 2.1.
    const double margin = any ? std::max((high - low) * AxisMargin, high * AxisMargin) : 1;
    const TChartScale scale =
        any ? RoundChartScale(std::max(0.0, low - margin), high + margin, MostValueMarks)
            : RoundChartScale(0, 1, MostValueMarks);
    QList<std::pair<QString, double>> marks;
    // Rounded, not truncated, since the division may fall just short of a whole number and lose
    // the top mark. From 1 to 2 by 0.2 makes 5 steps, so 6 marks.
    const auto steps = static_cast<int>(std::lround((scale.High - scale.Low) / scale.Step));
    for (int mark = 0; mark <= steps; ++mark) {
        const double at = scale.Low + mark * scale.Step;
        marks.append({FromLocalText(Locale.FormatFixed(at, scale.Decimals)), at});
    }
    // The labels are rebuilt only when a mark's text or position changes, which spares most of the
    // work of a refresh on the same scale.
    if (marks != ValueMarks) {
        for (const QString& label : ValueAxis->categoriesLabels())
            ValueAxis->remove(label);
        for (const auto& [label, at] : marks)
            ValueAxis->append(label, at);
        ValueMarks = marks;
    }
    ValueAxis->setStartValue(scale.Low);
    ValueAxis->setRange(scale.Low, scale.High);
}

void TInsightChartView::SetUnit(TChartUnit unit) {
    Unit_ = unit;
    ValueAxis->setTitleText(AxisTitle(unit));
}

QStringList TInsightChartView::ImplementationColumns() const {
    return Implementations->categoriesLabels();
}

void TInsightChartView::RenderTo(QPaintDevice& device) {
    QPainter painter(&device);
    painter.setRenderHint(QPainter::Antialiasing);
    // Target and source have the same size, so the view is drawn unscaled in the device's logical
    // coordinates.
    render(&painter, QRectF(QPointF(0, 0), viewport()->size()), viewport()->rect());
}

void TInsightChartView::SavePng(IWholeFiles& files, const QString& fileName, int pixelRatio) {
    // Drawn at the view's size in a finer grid of pixels: text and marks
    // are sharper, not smaller.
    QImage image(viewport()->size() * pixelRatio, QImage::Format_ARGB32);
    image.setDevicePixelRatio(pixelRatio);
    // A new QImage holds uninitialised pixels.
    image.fill(Qt::white);
    RenderTo(image);
    WriteWholeFile(files, fileName, [&](QIODevice& file) { return image.save(&file, "PNG"); });
}

void TInsightChartView::SaveSvg(IWholeFiles& files, const QString& fileName) {
    WriteWholeFile(files, fileName, [&](QIODevice& file) {
        QSvgGenerator generator;
        generator.setOutputDevice(&file);
        generator.setSize(viewport()->size());
        generator.setViewBox(viewport()->rect());
        generator.setTitle(tr("Best slice per run"));
        // RenderTo's painter ends as it returns, which completes the SVG output while `file` is
        // still open.
        RenderTo(generator);
        return true;
    });
}
