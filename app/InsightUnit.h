#pragma once
#include "app/WindowServices.h"
#include "candidates/LoadedCopies.h"
#include "candidates/RoutineFile.h"
#include "judge/InsightModel.h"
#include "measure/TimedSection.h"
#include "record/LogHeader.h"
#include "session/Duel.h"
#include "session/LoadedRuns.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class IClock;
class ISystemTexts;
class IUserLocale;
class QComboBox;
class QLabel;
class QPushButton;
class TInsightChartView;
class TInsightCodePane;
class TInsightComparePane;
class TInsightDataView;
class TInsightDuelPane;
class TInsightExportsPane;
class TInsightLoadedRuns;
class TInsightPlacementPane;
class TInsightRoutineFiles;
class TInsightTablePane;
class TInsightVerdictLists;

// What the benchmark runs mean: per candidate its place in the cache lines
// and its figures over the runs since the last Clear, a verdict per
// implementation, the ranking in one line and in full, the warnings that explain noise
// and, during a batch, what is left. Routines of the user's own are loaded
// here, from the file dialog or dropped files, and listed and run beside the
// 24. Non-modal; it shows the records it is given and only reads them: what
// the user asks of the candidates goes out as a signal. A window of panes,
// each a class of its own that makes and shows its controls: the table, the
// verdict lists, the routine files, the loaded runs, the duel, the
// placement, the exports, the comparison and the code of two copies.
class TInsightForm : public QWidget {
    Q_OBJECT
public:
    // `system` describes the machine in the exports, `clock` dates them; the
    // figures shown carry `services`' decimal separator. A duel runs the
    // copies where `candidates` has the block, or the `loaded` copies,
    // through `duelSection`.
    TInsightForm(const TInsightRecords& records, const TCandidatePlacement& candidates,
                 const TLoadedRoutines& loaded, const ISystemTexts& system, IClock& clock,
                 const TWindowServices& services, QWidget* parent = nullptr,
                 TDuelSectionRoutine duelSection = RunDuelSection,
                 const TTimedSectionCopies& sweepSections = TimedSectionCopies);
    ~TInsightForm() override;

    // Redraws from the records when they changed since and the window is
    // shown; returns whether it redrew.
    bool Sync();

    void ExportChartButtonClick();
    void ExportRunsButtonClick();
    // Opens the comparison of logs, a window of its own.
    void CompareButtonClick();
    // Runs the duel of the two chosen candidates where the block lies and
    // shows its line; meanwhile where it stands, painted at the window
    // system's pace.
    void DuelButtonClick();
    // Opens the data sweep's window, made at the first click.
    void DataButtonClick();
    // Opens the Code window on the copy chosen in the table.
    void CodeButtonClick();
    // Draws the chart again in the chosen unit, nanoseconds or core cycles per call.
    void ChartUnitBoxChange();
    // Asks for the chosen placement of the candidate block, then shows the
    // placement the records hold: the old one where the move was refused.
    void PlacementBoxChange();
    // Asks for files of routines to load.
    void LoadRoutinesButtonClick();
    void UnloadButtonClick();
    // The loaded copy chosen in the box, validated or benchmarked.
    void ValidateCopyButtonClick();
    void BenchmarkCopyButtonClick();
    // Every loaded copy in turn.
    void ValidateLoadedButtonClick();
    void BenchmarkLoadedButtonClick();
    // What loading `fileName` came to: the routines it refused, with why.
    void ShowLoadResult(const QString& fileName, const std::vector<TRoutineRefusal>& refused);
    // Asks for the C typed in the Code pane to be compiled with its command line and loaded.
    void CompileButtonClick();
    // What compiling and loading the typed routine came to.
    void ShowTypedRoutineResult(const TRoutineFileContent& loaded);
    // What runs of loaded copies came to: a validation's verdict, or why a
    // copy failed, goes into its row's check cell, and a line on each beside
    // the copy chooser.
    void ShowOutcomes(TRunKind kind, const std::vector<TLoadedCopyOutcome>& outcomes);
    // The work of the two exports once a file name is chosen. The chart goes to
    // SVG for a name ending in ".svg", otherwise to PNG with `pixelRatio`
    // pixels for each of the window's; the runs go to JSON for a name ending
    // in ".json", otherwise to CSV.
    void ExportChart(const QString& fileName, int pixelRatio);
    void ExportRuns(const QString& fileName) const;

signals:
    // The user chose where the candidate block should lie.
    void PlacementChosen(TBlockPlacement placement);
    // The user chose files of routines to load, in the dialog or by dropping them.
    void RoutineFilesChosen(const QStringList& fileNames);
    void UnloadChosen();
    // The user asked for the C `source` to be compiled with `commandLine` and loaded.
    void TypedRoutineChosen(const QString& source, const QString& commandLine);
    // The user asked for a run of loaded copy `copy`, an index of the
    // records' loaded copies, or of every loaded copy in turn.
    void LoadedCopyRunChosen(TRunKind kind, int copy);
    void LoadedCopiesRunChosen(TRunKind kind);

protected:
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateControls();
    void SetTabOrder();
    void ChooseLoadedCopyRun(TRunKind kind);
    void ShowSnapshot(const TInsightSnapshot& snapshot);
    // After a load: the first copy past the `before` copies loaded until
    // then, if any, in the Code window beside a built-in copy.
    void ShowFirstNewCopy(std::size_t before);

    const TInsightRecords& Records;
    const TCandidatePlacement& Candidates;
    const TLoadedRoutines& Loaded;
    const ISystemTexts& System;
    IClock& Clock;
    const TWindowServices Services;
    const IUserLocale& Locale;
    const TDuelSectionRoutine DuelSection;
    const TTimedSectionCopies SweepSections;
    std::optional<std::uint64_t> ShownRevision;

    // Made once the window has its look, which sizes their controls.
    std::unique_ptr<TInsightPlacementPane> Placement;
    std::unique_ptr<TInsightTablePane> Table;
    std::unique_ptr<TInsightVerdictLists> VerdictLists;
    std::unique_ptr<TInsightExportsPane> Exports;
    std::unique_ptr<TInsightComparePane> Compare;
    std::unique_ptr<TInsightRoutineFiles> RoutineFiles;
    std::unique_ptr<TInsightLoadedRuns> LoadedRuns;
    std::unique_ptr<TInsightDuelPane> Duel;
    std::unique_ptr<TInsightCodePane> Code;
    QLabel* ConclusionLabel = nullptr;
    QLabel* BatchProgressLabel = nullptr;
    TInsightChartView* ChartView = nullptr;
    QComboBox* ChartUnitBox = nullptr;
    QPushButton* CloseButton = nullptr;
    QPushButton* DataButton = nullptr;
    QPushButton* CodeButton = nullptr;
    TInsightDataView* DataView = nullptr;
};
