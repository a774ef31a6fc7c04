#pragma once
#include "app/WindowSystemPace.h"
#include "candidates/LoadedCopies.h"
#include "judge/InsightModel.h"
#include "session/Duel.h"

class IClock;
class IUserLocale;
class QComboBox;
class QLabel;
class QPushButton;
class QWidget;
class TInputHeldDuringRun;

// The duel of two candidates chosen among the 24 and the copies loaded now,
// run where the block lies; its line, and meanwhile where it stands, painted
// at the window system's pace.
class TInsightDuelPane final : private IDuelProgress {
public:
    // A duel runs the copies where `candidates` has the block, or the
    // `loaded` copies, through `section`.
    TInsightDuelPane(QWidget* window, const TCandidatePlacement& candidates,
                     const TLoadedRoutines& loaded, IClock& clock, const IUserLocale& locale,
                     TDuelSectionRoutine section);

    void Run();
    // The choosers list the snapshot's candidates.
    void ShowChoices(const TInsightSnapshot& snapshot);

    QComboBox* const FirstBox;
    QComboBox* const SecondBox;
    QPushButton* const Button;
    QLabel* const Label;

private:
    void BetweenBlocks(const TDuelProgress& progress) override;

    QWidget* const Window;
    const TCandidatePlacement& Candidates;
    const TLoadedRoutines& Loaded;
    IClock& Clock;
    const IUserLocale& Locale;
    const TDuelSectionRoutine Section;
    TWindowSystemPace Pace;
    // The input held while a duel runs, Escape asking to stop it.
    TInputHeldDuringRun* HeldDuringDuel = nullptr;
};
