#pragma once
#include "candidates/RoutineFile.h"
#include "judge/InsightModel.h"
#include "record/LogHeader.h"
#include "session/LoadedRuns.h"

#include <QString>

#include <map>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLayout;
class QPushButton;
class QWidget;

// The copies of the routines loaded now: the box that chooses one, the
// buttons that validate or benchmark it or every copy, and the note on what
// a load or a run came to.
class TInsightLoadedRuns {
public:
    explicit TInsightLoadedRuns(QWidget* window);

    // The row of the copy's controls over the note, for the window's layout.
    QLayout* MakeRow() const;
    // The copy chosen in the box, an index of the records' loaded copies;
    // nothing while none is loaded.
    std::optional<int> ChosenCopy() const;
    // The box lists `copies`; the runs, and `unloadButton`, wait for one.
    void ShowCopies(const std::vector<TLoadedCopyPlace>& copies, QWidget& unloadButton);
    void ShowLoadResult(const QString& fileName, const std::vector<TRoutineRefusal>& refused);
    void ShowOutcomes(TRunKind kind, const std::vector<TLoadedCopyOutcome>& outcomes);
    void ClearNote();

    struct TCopyCheck {
        QString Verdict; // "Passed" or "Failed"
        QString Reason;  // of a failure, where one is known
    };
    // By loaded copy's name, since it was loaded.
    const std::map<std::string, TCopyCheck>& CopyChecks() const { return Checks; }

    QComboBox* const CopyBox;
    QLabel* const CopyLabel;
    QPushButton* const ValidateCopyButton;
    QPushButton* const BenchmarkCopyButton;
    QPushButton* const ValidateLoadedButton;
    QPushButton* const BenchmarkLoadedButton;
    QLabel* const NoteLabel;

private:
    std::map<std::string, TCopyCheck> Checks;
};
