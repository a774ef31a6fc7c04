/*
 * Runs the data sweep inside the button's handler and shows its result as a chart, pattern figures
 * and crossing sentences, which can then go to files. The sweep reports back through BetweenSets
 * and StopAsked, and a confirmed stop leaves it as an exception that RunButtonClick catches. A
 * sweep that ends is judged, stamped with its placement and handed to Show, which keeps it in
 * Shown for the figures' export. The chart's export instead paints the view as it stands, so its
 * size follows the window.
 */
#include "app/InsightDataView.h"

#include "app/ExportDialog.h"
#include "app/FormLook.h"
#include "app/HandlerGuard.h"
#include "app/HeldInput.h"
#include "app/LocalText.h"
#include "app/WholeFile.h"
#include "record/ExportTexts.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSvgGenerator>
#include <QVBoxLayout>
#include <QValueAxis>

#include <random>

// The candidates, loaded routines, clock and services are kept as references and must outlive the
// view; the sections and settings are copied.
TInsightDataView::TInsightDataView(const TCandidatePlacement& candidates,
                                   const TLoadedRoutines& loaded, IClock& clock,
                                   const TTimedSectionCopies& sections,
                                   const TWindowServices& services, QWidget* parent,
                                   TSweepSettings settings)
    : QWidget(parent, Qt::Window), RunButton(new QPushButton(tr("&Run the sweep"), this)),
      ChartButton(new QPushButton(tr("Export &chart..."), this)),
      FiguresButton(new QPushButton(tr("Export &figures..."), this)), StatusLabel(new QLabel(this)),
      Chart(new QChartView(this)), PatternsLabel(new QLabel(this)),
      CrossingsLabel(new QLabel(this)), Candidates(candidates), Loaded(loaded), Clock(clock),
      Sections(sections), Services(services), Settings(settings), Dialog(MakeExportDialog(this)) {
    setObjectName(QStringLiteral("InsightDataView"));
    setWindowTitle(tr("Which Max for which data"));
    ApplyFormLook(*this);
    resize(900, 640);
    RunButton->setObjectName(QStringLiteral("SweepRunButton"));
    ChartButton->setObjectName(QStringLiteral("SweepChartButton"));
    FiguresButton->setObjectName(QStringLiteral("SweepFiguresButton"));
    StatusLabel->setObjectName(QStringLiteral("SweepStatusLabel"));
    Chart->setObjectName(QStringLiteral("SweepChart"));
    PatternsLabel->setObjectName(QStringLiteral("SweepPatternsLabel"));
    CrossingsLabel->setObjectName(QStringLiteral("SweepCrossingsLabel"));
    CrossingsLabel->setWordWrap(true);
    StatusLabel->setText(tr("The sweep times the six implementations and the loaded routines on "
                            "data whose first value is the larger in 0-100% of the steps; "
                            "Escape stops it."));
    StatusLabel->setWordWrap(true);
    // There is nothing to export yet; Show enables both once a sweep has ended.
    for (QPushButton* button : {ChartButton, FiguresButton})
        button->setEnabled(false);
    Chart->setRenderHint(QPainter::Antialiasing);
    Chart->chart()->setTitle(tr("Best-slice core cycles per call"));

    auto* chartRow = new QHBoxLayout;
    chartRow->addWidget(Chart, 1);
    chartRow->addWidget(PatternsLabel);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(RunButton);
    buttons->addWidget(ChartButton);
    buttons->addWidget(FiguresButton);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(StatusLabel);
    layout->addLayout(chartRow, 1);
    layout->addWidget(CrossingsLabel);
    layout->addLayout(buttons);

    // Turns a handler into a slot that runs inside RunGuarded. The three buttons go through it,
    // while a direct call of a public handler does not.
    const auto guarded = [this](void (TInsightDataView::*handler)()) {
        return [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); };
    };
    connect(RunButton, &QPushButton::clicked, this, guarded(&TInsightDataView::RunButtonClick));
    connect(ChartButton, &QPushButton::clicked, this,
            guarded(&TInsightDataView::ExportChartButtonClick));
    connect(FiguresButton, &QPushButton::clicked, this,
            guarded(&TInsightDataView::ExportFiguresButtonClick));
}

namespace {

// Leaves a sweep between two data sets.
struct TSweepStopped {};

} // namespace

void TInsightDataView::RunButtonClick() {
    StatusLabel->setText(tr("Running"));
    // The sweep keeps the event loop from running, so an ordinary update would wait for its end;
    // repaint() paints the text now.
    StatusLabel->repaint();
    Pace.Restart();
    TInputHeldDuringRun held;
    // StopAsked reaches the held input through this pointer. The scope guard is declared after the
    // object and so is destroyed before it, which clears the pointer first even when an exception
    // leaves.
    Held = &held;
    const auto done = qScopeGuard([this] { Held = nullptr; });
    try {
        std::vector<TSweepCandidate> candidates = SweepCandidates(Candidates, Loaded.Copies());
        // One reading serves twice: as the start of the measured time and, cut to the generator's
        // type, as its seed.
        const std::int64_t start = Clock.MonotonicNanoseconds();
        TSweepRandom random(static_cast<TSweepRandom::result_type>(start));
        TSweepSamples samples = RunDataSweep(candidates, Sections, Clock, random, Settings, this);
        TSweepResult result = JudgedSweep(std::move(candidates), std::move(samples));
        // Recorded in the result itself, since Candidates is only a reference and may tell another
        // placement by the time of an export.
        result.Placement = Candidates.Placement();
        result.BlockLineOffset = LineOffsetOfBlock(Candidates.Block());
        // The time covers the judging too, as it is read after JudgedSweep; 2,340,000,000 ns are
        // shown as 2.3 s, with the locale's separator.
        result.Nanoseconds = Clock.MonotonicNanoseconds() - start;
        StatusLabel->setText(
            tr("%1 s; the figures are this processor's, another may differ")
                .arg(FromLocalText(FixedText(static_cast<double>(result.Nanoseconds) / 1e9, 1,
                                             Services.Locale.DecimalSeparator()))));
        Show(result);
    } catch (const TSweepStopped&) {
        // Show was not reached, so the chart, the figures and the export buttons stay as the last
        // finished sweep left them.
        StatusLabel->setText(tr("Stopped: the sweep ended without a result"));
    }
}

void TInsightDataView::BetweenSets(int setsDone, int sets) {
    StatusLabel->setText(tr("%1 of %2 data sets").arg(setsDone).arg(sets));
    Pace.AnswerWhenDue();
}

// Returns false or does not return at all: a confirmed stop throws through RunDataSweep, which
// drops the samples taken so far. With no run under way Held is null and nothing is asked.
bool TInsightDataView::StopAsked() {
    if (Held != nullptr &&
        Held->StopConfirmed(this, tr("Stop the sweep? It ends without a result.")))
        throw TSweepStopped{};
    return false;
}

void TInsightDataView::Show(const TSweepResult& result) {
    // Kept as a copy, because the caller's result goes when RunButtonClick ends, while Result and
    // ExportFigures read it later.
    Shown = result;
    QChart* chart = Chart->chart();
    // Removing the series leaves the axes in the chart, so these are taken off separately;
    // otherwise each sweep would add another pair beside the old ones.
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes())
        chart->removeAxis(axis);
    auto* shares = new QValueAxis;
    shares->setTitleText(tr("Steps whose first value is the larger (%)"));
    shares->setRange(0, 100);
    auto* cycles = new QValueAxis;
    cycles->setTitleText(tr("Core cycles per call"));
    chart->addAxis(shares, Qt::AlignBottom);
    chart->addAxis(cycles, Qt::AlignLeft);
    // The two zeros are no bounds: until `any` is set the first drawn point replaces them, so the
    // axis is not stretched down to 0.
    double lowest = 0, highest = 0;
    bool any = false;
    QString patterns;
    for (std::size_t k = 0; k < result.Candidates.size(); ++k) {
        auto* line = new QLineSeries;
        auto* upper = new QLineSeries;
        auto* lower = new QLineSeries;
        line->setName(FromLocalText(result.Candidates[k].Name));
        // Points is indexed by data set and then by candidate, in step with Samples.Sets and
        // Candidates.
        for (std::size_t s = 0; s < result.Points.size(); ++s) {
            const TSweepDataSet& set = result.Samples.Sets[s];
            const TSweepPoint& point = result.Points[s][k];
            // A candidate without a figure for this set gets no point, and its line joins the
            // neighbours across the gap.
            if (!point.Cycles)
                continue;
            // Only a share set has a place on the horizontal axis; the others become a text line
            // each, such as "set, candidate: 3.25".
            if (set.Kind != TSweepDataKind::sdShare) {
                patterns +=
                    FromLocalText(set.Name + ", " + result.Candidates[k].Name + ": " +
                                  FixedText(*point.Cycles, 2, Services.Locale.DecimalSeparator())) +
                    QLatin1Char('\n');
                continue;
            }
            // Without an interval both ends fall on the figure itself, so the band narrows to the
            // line there and the three series keep the same number of points.
            const auto [low, high] =
                point.Interval.value_or(std::pair{*point.Cycles, *point.Cycles});
            // Shares are fractions and the axis is in percent: 0.25 is drawn at 25.
            line->append(set.Share * 100, *point.Cycles);
            upper->append(set.Share * 100, high);
            lower->append(set.Share * 100, low);
            lowest = any ? std::min(lowest, low) : low;
            highest = any ? std::max(highest, high) : high;
            any = true;
        }
        auto* band = new QAreaSeries(upper, lower);
        // The band does not own its bounds: they go when it goes.
        upper->setParent(band);
        lower->setParent(band);
        chart->addSeries(band);
        chart->addSeries(line);
        // Read only after addSeries, because it is then that the chart's theme gives the line its
        // colour. The band takes the same colour at an alpha of 60 out of 255, so that lines and
        // bands beneath show through.
        QColor color = line->color();
        color.setAlpha(60);
        band->setColor(color);
        band->setBorderColor(color);
        for (QAbstractSeries* series :
             {static_cast<QAbstractSeries*>(band), static_cast<QAbstractSeries*>(line)}) {
            // A series can be attached only to an axis of the same chart, so both must have been
            // added before.
            series->attachAxis(shares);
            series->attachAxis(cycles);
        }
        // The line already stands for the candidate in the legend; the band's marker would be a
        // second entry without a name.
        for (QLegendMarker* marker : chart->legend()->markers(band))
            marker->setVisible(false);
    }
    // Leaves a margin of 5% at both ends: figures from 10 to 20 give an axis from 9.5 to 21. With
    // no point drawn there is no range to set.
    if (any)
        cycles->setRange(lowest * 0.95, highest * 1.05);
    PatternsLabel->setText(patterns);
    QString sentences;
    for (const TSweepCrossing& crossing : result.Crossings)
        sentences += FromLocalText(CrossingSentence(crossing)) + QLatin1Char('\n');
    CrossingsLabel->setText(sentences.trimmed());
    for (QPushButton* button : {ChartButton, FiguresButton})
        button->setEnabled(true);
}

void TInsightDataView::ExportChartButtonClick() {
    const QString fileName = AskExportFileName(*Dialog, tr("Export the sweep's chart"),
                                               {tr("PNG image (*.png)"), tr("SVG image (*.svg)")},
                                               QStringLiteral("sweep-chart.png"));
    // An empty name means that no file was chosen, and the click ends without writing.
    if (!fileName.isEmpty())
        ExportChart(fileName);
}

void TInsightDataView::ExportFiguresButtonClick() {
    const QString fileName =
        AskExportFileName(*Dialog, tr("Export the sweep's figures"),
                          {tr("CSV file (*.csv)"), tr("JSON document (*.json)")},
                          QStringLiteral("sweep-figures.csv"));
    if (!fileName.isEmpty())
        ExportFigures(fileName);
}

// Both formats render the same view at its viewport's size; the name's ending alone decides
// between them, whatever filter was chosen in the dialog.
void TInsightDataView::ExportChart(const QString& fileName) {
    if (fileName.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        WriteWholeFile(Services.WholeFiles, fileName, [&](QIODevice& file) {
            QSvgGenerator generator;
            generator.setOutputDevice(&file);
            // render() without rectangles fits the viewport to the whole device, so giving the
            // drawing the viewport's size and box keeps its proportions.
            generator.setSize(Chart->viewport()->size());
            generator.setViewBox(Chart->viewport()->rect());
            generator.setTitle(tr("Which Max for which data"));
            QPainter painter(&generator);
            Chart->render(&painter);
            return true;
        });
        return;
    }
    QImage image(Chart->viewport()->size(), QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it needs a ground before anything is painted on it.
    image.fill(Qt::white);
    {
        // The painter has a block of its own so that it has ended before the image is saved.
        QPainter painter(&image);
        Chart->render(&painter);
    }
    WriteWholeFile(Services.WholeFiles, fileName,
                   [&](QIODevice& file) { return image.save(&file, "PNG"); });
}

void TInsightDataView::ExportFigures(const QString& fileName) const {
    // The method is public and can be called before a sweep has ended; then no file is written.
    if (!Shown)
        return;
    const std::string text = fileName.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive)
                                 ? SweepJson(*Shown, Settings)
                                 : SweepCsv(*Shown);
    WriteWholeFile(Services.WholeFiles, fileName, [&](QIODevice& file) {
        // A partial write, or the -1 of a failed one, differs from the text's size and is reported
        // as false.
        return file.write(text.data(), static_cast<qint64>(text.size())) ==
               static_cast<qint64>(text.size());
    });
}
