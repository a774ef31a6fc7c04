#pragma once
#include "app/WindowServices.h"
#include "app/WindowSystemPace.h"
#include "candidates/LoadedCopies.h"
#include "measure/DataSweep.h"
#include "session/SweepCommand.h"

#include <QString>
#include <QWidget>

#include <optional>

class IClock;
class QChartView;
class QFileDialog;
class QLabel;
class QPushButton;
class TInputHeldDuringRun;

// Which Max for which data: the data sweep, run on request where the block
// and the loaded copies lie now, as a chart of cycles per call against the
// share of first-larger steps (a line per candidate, its intervals as a
// band), the patterns' figures beside it and the crossings' sentences. While
// it runs the input is held and Escape asks to stop it between data sets; a
// stopped sweep shows nothing of itself. A window of its own, opened from
// the Insight window.
class TInsightDataView final : public QWidget, private ISweepProgress {
    Q_OBJECT
public:
    TInsightDataView(const TCandidatePlacement& candidates, const TLoadedRoutines& loaded,
                     IClock& clock, const TTimedSectionCopies& sections,
                     const TWindowServices& services, QWidget* parent = nullptr,
                     TSweepSettings settings = {});

    void RunButtonClick();
    void ExportChartButtonClick();
    void ExportFiguresButtonClick();
    // The work of the exports once a name is chosen: SVG for a name ending in
    // ".svg", else PNG; JSON for ".json", else CSV.
    void ExportChart(const QString& fileName);
    void ExportFigures(const QString& fileName) const;

    // The figures of the last sweep that ran to its end.
    const std::optional<TSweepResult>& Result() const { return Shown; }

    QPushButton* const RunButton;
    QPushButton* const ChartButton;
    QPushButton* const FiguresButton;
    QLabel* const StatusLabel;
    QChartView* const Chart;
    QLabel* const PatternsLabel;
    QLabel* const CrossingsLabel;

private:
    void BetweenSets(int setsDone, int sets) override;
    bool StopAsked() override;
    void Show(const TSweepResult& result);

    const TCandidatePlacement& Candidates;
    const TLoadedRoutines& Loaded;
    IClock& Clock;
    const TTimedSectionCopies Sections;
    const TWindowServices& Services;
    const TSweepSettings Settings;
    QFileDialog* const Dialog;
    TWindowSystemPace Pace;
    TInputHeldDuringRun* Held = nullptr;
    std::optional<TSweepResult> Shown;
};
