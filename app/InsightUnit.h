#pragma once
#include "app/WindowServices.h"
#include "app/WindowSystemPace.h"
#include "candidates/LoadedCopies.h"
#include "candidates/RoutineFile.h"
#include "judge/InsightModel.h"
#include "record/LogHeader.h"
#include "session/Duel.h"
#include "session/LoadedRuns.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

class IClock;
class ISystemTexts;
class IUserLocale;
class QComboBox;
class QFileDialog;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class TCompareForm;
class TInputHeldDuringRun;
class TInsightChartView;

// What the benchmark runs mean: per candidate its place in the cache lines
// and its figures over the runs since the last Clear, a verdict per
// implementation, the ranking in one line and in full, the warnings that explain noise
// and, during a batch, what is left. Routines of the user's own are loaded
// here, from the file dialog or dropped files, and listed and run beside the
// 24. Non-modal; it shows the records it is given and only reads them: what
// the user asks of the candidates goes out as a signal.
class TInsightForm : public QWidget, private IDuelProgress {
    Q_OBJECT
public:
    // `system` describes the machine in the exports, `clock` dates them; the
    // figures shown carry `services`' decimal separator. A duel runs the
    // copies where `candidates` has the block, or the `loaded` copies,
    // through `duelSection`.
    TInsightForm(const TInsightRecords& records, const TCandidatePlacement& candidates,
                 const TLoadedRoutines& loaded, const ISystemTexts& system, IClock& clock,
                 const TWindowServices& services, QWidget* parent = nullptr,
                 TDuelSectionRoutine duelSection = RunDuelSection);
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
    QLayout* CreateLoadedRow();
    void ShowLoadedCopies();
    void ChooseLoadedCopyRun(TRunKind kind);
    void ShowSnapshot(const TInsightSnapshot& snapshot);
    void ShowCandidates(const TInsightSnapshot& snapshot);
    // The duel's choosers list the 24 and the copies loaded now.
    void ShowDuelChoices(const TInsightSnapshot& snapshot);
    // The cell of `candidate`'s row, wherever sorting put it.
    void SetCell(std::size_t candidate, int column, const QString& text,
                 std::optional<double> sortKey);
    void SetFigure(std::size_t candidate, int column, std::optional<double> value, int decimals);

    const TInsightRecords& Records;
    const TCandidatePlacement& Candidates;
    const TLoadedRoutines& Loaded;
    const ISystemTexts& System;
    IClock& Clock;
    const TWindowServices Services;
    const IUserLocale& Locale;
    std::optional<std::uint64_t> ShownRevision;

    void ShowPlacement(TBlockPlacement placement);
    void BetweenBlocks(const TDuelProgress& progress) override;
    TWindowSystemPace DuelPace;
    // The input held while a duel runs, Escape asking to stop it.
    TInputHeldDuringRun* HeldDuringDuel = nullptr;

    QComboBox* PlacementBox;
    QLabel* ConclusionLabel;
    QLabel* BatchProgressLabel;
    QTableWidget* CandidateGrid;
    std::vector<QTableWidgetItem*> NameCells; // by candidate, owned by the grid
    QListWidget* RankingList;
    QListWidget* VerdictList;
    QListWidget* CrossingList;
    QListWidget* WarningList;
    TInsightChartView* ChartView;
    QComboBox* ChartUnitBox;
    QPushButton* ExportChartButton;
    QPushButton* ExportRunsButton;
    QPushButton* CompareButton;
    QPushButton* CloseButton;
    QComboBox* DuelFirstBox;
    QComboBox* DuelSecondBox;
    QPushButton* DuelButton;
    QLabel* DuelLabel;
    TDuelSectionRoutine DuelSection;
    QFileDialog* ExportDialog;
    QFileDialog* LoadDialog;
    QPushButton* LoadRoutinesButton;
    QPushButton* UnloadButton;
    QComboBox* LoadedCopyBox;
    QPushButton* ValidateCopyButton;
    QPushButton* BenchmarkCopyButton;
    QPushButton* ValidateLoadedButton;
    QPushButton* BenchmarkLoadedButton;
    QLabel* LoadNoteLabel;
    struct TCopyCheck {
        QString Verdict; // "Passed" or "Failed"
        QString Reason;  // of a failure, where one is known
    };
    // By loaded copy's name, since it was loaded.
    std::map<std::string, TCopyCheck> CopyChecks;
    // What each export proposes: its default, then the name last chosen for it.
    QString ChartFileName = QStringLiteral("insight-chart.png");
    QString RunsFileName = QStringLiteral("insight-runs.csv");
    TCompareForm* CompareForm = nullptr;
};
