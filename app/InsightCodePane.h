#pragma once
#include "candidates/CandidatePlacement.h"
#include "candidates/LoadedCopies.h"
#include "judge/InsightModel.h"
#include "listing/CodeListing.h"

#include <QString>

#include <string>
#include <vector>

class IUserLocale;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// The code of two copies side by side, where they lie now, in a window of
// its own that the Insight window's Code button or a double click on its
// table opens: the instructions over their lines, in Intel or AT&T syntax,
// chosen in the table or in the pane's boxes; and an editor for a routine
// typed in C, with the command line it is compiled with. The settings
// remember the syntax and the command line.
class TInsightCodePane {
public:
    TInsightCodePane(QWidget* window, const TCandidatePlacement& candidates,
                     const TLoadedRoutines& loaded, const IUserLocale& locale);

    // Shows the pane's window, listing the copies where they lie now.
    void Open();
    // Lists the chosen copies again: the records' copies, placement or
    // figures may have changed.
    void Show(const TInsightSnapshot& snapshot);
    // The copy named `name` on the left, and its implementation's copy d
    // (a, where that is d) on the right, as the table's choice asks.
    void Follow(const QString& name);
    // The copy named `left` beside the copy named `right`.
    void Pair(const QString& left, const QString& right);
    // Opens the window on a copy just loaded, named `name`, beside copy a
    // of the fastest built-in implementation ranked, or before any runs of
    // the one with the conditional move a compiler makes of a C max.
    void ShowBesideBuiltIn(const QString& name);
    // Once compiled and loaded: what the compiler said.
    void ShowCompilerMessages(const QString& messages);

    std::string TypedSource() const;
    // The command line as the user left it, which the settings keep from now on.
    std::string RememberedCommandLine();

    // The pane's own window, owned by the Insight window.
    QWidget* const Window;
    QComboBox* const LeftBox;
    QComboBox* const RightBox;
    QComboBox* const SyntaxBox;
    QPlainTextEdit* const LeftListing;
    QPlainTextEdit* const RightListing;
    QPlainTextEdit* const SourceEditor;
    QLineEdit* const CommandLineEdit;
    QPushButton* const CompileButton;
    QLabel* const CompilerMessages;

private:
    void Lay();
    void ListChosen();
    QString ListingOf(const QString& name) const;
    TAsmSyntax ChosenSyntax() const;

    const TCandidatePlacement& Candidates;
    const TLoadedRoutines& Loaded;
    const IUserLocale& Locale;
    TInsightSnapshot Shown;
};
