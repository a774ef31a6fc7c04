/*
 * Lets the user choose two candidates, runs their duel inside the call of Run and shows its line
 * in the label. Run passes itself to RunNamedDuel for progress; BetweenBlocks then updates the
 * label and throws on a confirmed stop, which Run catches. HeldDuringDuel links the two and is set
 * only while a duel runs. ShowChoices brings the choosers in line with a snapshot; before that
 * they list CandidateTable.
 */
#include "app/InsightDuelPane.h"

#include "app/HeldInput.h"
#include "app/LocalText.h"
#include "platform/UserLocale.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>

#include <utility>

namespace {

// The duel's texts write their figures with a point, as its JSON and the
// command line do; the window writes them as its other figures.
QString WithLocalDecimals(const std::string& text, const IUserLocale& locale) {
    // A digit is required on both sides, so with a comma as separator "12.5 ns." becomes "12,5
    // ns." and the closing point stays.
    static const QRegularExpression pointBetweenDigits(QStringLiteral("(?<=\\d)\\.(?=\\d)"));
    return FromLocalText(text).replace(pointBetweenDigits,
                                       FromLocalText(locale.DecimalSeparator()));
}

// Leaves a duel between two blocks.
struct TDuelStopped {};

} // namespace

TInsightDuelPane::TInsightDuelPane(QWidget* window, const TCandidatePlacement& candidates,
                                   const TLoadedRoutines& loaded, IClock& clock,
                                   const IUserLocale& locale, TDuelSectionRoutine section)
    : FirstBox(new QComboBox(window)), SecondBox(new QComboBox(window)),
      Button(new QPushButton(QObject::tr("&Duel"), window)), Label(new QLabel(window)),
      Window(window), Candidates(candidates), Loaded(loaded), Clock(clock), Locale(locale),
      Section(section) {
    FirstBox->setObjectName(QStringLiteral("DuelFirstBox"));
    SecondBox->setObjectName(QStringLiteral("DuelSecondBox"));
    for (QComboBox* box : {FirstBox, SecondBox})
        for (const TCandidate& candidate : CandidateTable)
            box->addItem(FromLocalText(candidate.DisplayName));
    // Starts the choosers on two different candidates.
    SecondBox->setCurrentIndex(1);
    Button->setObjectName(QStringLiteral("DuelButton"));
    Label->setObjectName(QStringLiteral("DuelLabel"));
    Label->setWordWrap(true);
}

void TInsightDuelPane::Run() {
    // The duel finds its candidates by the choosers' texts, so these must be names it knows.
    const std::pair names{ToLocalText(FirstBox->currentText()),
                          ToLocalText(SecondBox->currentText())};
    Label->setText(QObject::tr("Running"));
    Label->repaint();
    Pace.Restart();
    TInputHeldDuringRun held;
    HeldDuringDuel = &held;
    // Destroyed before `held`, so the pointer is cleared while its object still exists.
    const auto done = qScopeGuard([this] { HeldDuringDuel = nullptr; });
    try {
        Label->setText(WithLocalDecimals(
            DuelLine(RunNamedDuel(names, Candidates, Loaded.Copies(), Clock, *this, Section)),
            Locale));
    } catch (const TDuelStopped&) {
        Label->setText(QObject::tr("Stopped: the duel ended without a result"));
    }
}

void TInsightDuelPane::BetweenBlocks(const TDuelProgress& progress) {
    Label->setText(WithLocalDecimals(DuelProgressText(progress), Locale));
    Pace.AnswerWhenDue();
    // Asked after Pace has had its turn; the exception unwinds RunNamedDuel, so no line comes of a
    // stopped duel.
    if (HeldDuringDuel != nullptr &&
        HeldDuringDuel->StopConfirmed(Window,
                                      QObject::tr("Stop the duel? It ends without a result.")))
        throw TDuelStopped{};
}

void TInsightDuelPane::ShowChoices(const TInsightSnapshot& snapshot) {
    QStringList names;
    for (const TCandidateInsight& candidate : snapshot.Candidates)
        names << FromLocalText(candidate.Name);
    for (QComboBox* box : {FirstBox, SecondBox}) {
        QStringList shown;
        for (int i = 0; i < box->count(); ++i)
            shown << box->itemText(i);
        // An unchanged list is left alone, so a snapshot with the same candidates does not disturb
        // the choosers.
        if (shown == names)
            continue;
        // A choice that is still there stays chosen.
        const QString chosen = box->currentText();
        box->clear();
        box->addItems(names);
        // indexOf gives -1 for a name that is gone, and max turns this into the first entry.
        box->setCurrentIndex(std::max(0, static_cast<int>(names.indexOf(chosen))));
    }
}
