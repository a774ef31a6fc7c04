/*
 * Keeps the copy box, the verdicts and the note in step with the copies loaded. ShowCopies refills
 * the box and drops the verdicts of names that are gone, while ShowOutcomes records new verdicts
 * and sums up a run in the note. Verdicts go by name but the chosen copy goes by position, so the
 * box must list the copies in the order of the records.
 */
#include "app/InsightLoadedRuns.h"

#include "app/FormLook.h"
#include "app/LocalText.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QComboBox* MakeCopyBox(QWidget* window) {
    auto* box = new QComboBox(window);
    box->setObjectName(QStringLiteral("LoadedCopyBox"));
    box->setMinimumContentsLength(14);
    // The width follows the minimum length set above, not the items, so the row keeps its layout
    // when other routines are loaded.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return box;
}

QLabel* MakeNoteLabel(QWidget* window) {
    auto* label = new QLabel(QObject::tr("No routines loaded: load an object or a listing, or "
                                         "drop one here"),
                             window);
    label->setObjectName(QStringLiteral("LoadNoteLabel"));
    label->setWordWrap(true);
    return label;
}

} // namespace

TInsightLoadedRuns::TInsightLoadedRuns(QWidget* window)
    : CopyBox(MakeCopyBox(window)), CopyLabel(new QLabel(QObject::tr("Loaded &copy:"), window)),
      ValidateCopyButton(MakeNamedButton(QObject::tr("&Validate"), "ValidateCopyButton", window)),
      BenchmarkCopyButton(
          MakeNamedButton(QObject::tr("Be&nchmark"), "BenchmarkCopyButton", window)),
      ValidateLoadedButton(
          MakeNamedButton(QObject::tr("Validate &All"), "ValidateLoadedButton", window)),
      BenchmarkLoadedButton(
          MakeNamedButton(QObject::tr("Benchmar&k All"), "BenchmarkLoadedButton", window)),
      NoteLabel(MakeNoteLabel(window)) {
    CopyLabel->setBuddy(CopyBox);
}

QLayout* TInsightLoadedRuns::MakeRow() const {
    auto* controls = new QHBoxLayout;
    controls->addWidget(CopyLabel);
    controls->addWidget(CopyBox);
    for (QPushButton* button :
         {ValidateCopyButton, BenchmarkCopyButton, ValidateLoadedButton, BenchmarkLoadedButton})
        controls->addWidget(button);
    controls->addStretch();
    // Its own line, so that the window fits beside the main one on a
    // screen 1366 pixels wide.
    auto* row = new QVBoxLayout;
    row->addLayout(controls);
    row->addWidget(NoteLabel);
    return row;
}

std::optional<int> TInsightLoadedRuns::ChosenCopy() const {
    const int copy = CopyBox->currentIndex();
    // A box without items has index -1, which becomes no value.
    return copy < 0 ? std::nullopt : std::optional(copy);
}

void TInsightLoadedRuns::ShowCopies(const std::vector<TLoadedCopyPlace>& copies,
                                    QWidget& unloadButton) {
    QStringList names;
    for (const TLoadedCopyPlace& copy : copies)
        names << FromLocalText(copy.Name);
    QStringList shown;
    for (int i = 0; i < CopyBox->count(); ++i)
        shown << CopyBox->itemText(i);
    // This comes before the test for a changed list and goes by name: with "a" and "b" checked and
    // only "b" still listed, the verdict of "a" goes and that of "b" stays.
    std::erase_if(Checks,
                  [&](const auto& check) { return !names.contains(FromLocalText(check.first)); });
    // An unchanged list is left alone, so a refresh does not disturb the user's choice.
    if (shown != names) {
        const QString chosen = CopyBox->currentText();
        CopyBox->clear();
        CopyBox->addItems(names);
        // The choice is found again by its text, as its position may have moved: "b" chosen from
        // a, b, c is at 0 once the list is b, c. A name that is gone gives -1, raised to 0 for the
        // first copy.
        CopyBox->setCurrentIndex(std::max(0, static_cast<int>(names.indexOf(chosen))));
    }
    // Done even when the list is unchanged, so that a first call without copies still disables the
    // controls.
    for (QWidget* control : std::initializer_list<QWidget*>{
             &unloadButton, CopyBox, ValidateCopyButton, BenchmarkCopyButton, ValidateLoadedButton,
             BenchmarkLoadedButton})
        control->setEnabled(!names.isEmpty());
}

void TInsightLoadedRuns::ShowLoadResult(const QString& fileName,
                                        const std::vector<TRoutineRefusal>& refused) {
    const QString file = QFileInfo(fileName).fileName();
    if (refused.empty()) {
        NoteLabel->setText(QObject::tr("Loaded %1").arg(file));
        return;
    }
    QStringList reasons;
    // Both texts go in with one call of arg, so a "%2" inside a name stays as it is instead of
    // being replaced by the reason.
    for (const TRoutineRefusal& refusal : refused)
        reasons << QObject::tr("%1 (%2)").arg(FromLocalText(refusal.Name),
                                              FromLocalText(refusal.Reason));
    NoteLabel->setText(
        QObject::tr("Loaded %1 but not %2").arg(file, reasons.join(QStringLiteral("; "))));
}

void TInsightLoadedRuns::ShowOutcomes(TRunKind kind,
                                      const std::vector<TLoadedCopyOutcome>& outcomes) {
    QStringList notes;
    int succeeded = 0;
    for (const TLoadedCopyOutcome& outcome : outcomes) {
        // For a benchmark it is the presence of a time that counts, so even 0 ms is a success.
        succeeded += outcome.Passed || outcome.Milliseconds ? 1 : 0;
        const QString name = FromLocalText(outcome.Name);
        const QString why = outcome.Breach ? FromLocalText(*outcome.Breach) : QString();
        if (kind == TRunKind::rkValidation) {
            Checks[outcome.Name] = {outcome.Passed ? QObject::tr("Passed") : QObject::tr("Failed"),
                                    why};
            notes << (outcome.Passed  ? QObject::tr("%1 passed").arg(name)
                      : why.isEmpty() ? QObject::tr("%1 failed").arg(name)
                                      : QObject::tr("%1 failed: %2").arg(name, why));
        } else if (outcome.Milliseconds) {
            notes << QObject::tr("%1 took %2 ms").arg(name).arg(*outcome.Milliseconds);
        } else {
            // A copy without a time is marked as failed, replacing even an earlier pass; a timed
            // one leaves its verdict alone, since only validation sets "Passed".
            Checks[outcome.Name] = {QObject::tr("Failed"), why};
            notes << QObject::tr("%1 not benchmarked: %2").arg(name, why);
        }
    }
    // Many copies' notes would wrap over lines the table needs: a count
    // stands for them, and each is in the tip and in the Validation column.
    const auto count = static_cast<int>(outcomes.size());
    const QString summary =
        kind == TRunKind::rkValidation
            ? QObject::tr("Validated %1 copies: %2 passed, %3 failed (point here for each)")
                  .arg(count)
                  .arg(succeeded)
                  .arg(count - succeeded)
            : QObject::tr("Benchmarked %1 of %2 copies (point here for each)")
                  .arg(succeeded)
                  .arg(count);
    // Five validated copies of which three passed give "3 passed, 2 failed" here and five lines in
    // the tip. A single outcome shows its own note, and none leaves both texts empty.
    NoteLabel->setText(notes.size() <= 1 ? notes.join(QString()) : summary);
    NoteLabel->setToolTip(notes.join(QStringLiteral("\n")));
}

void TInsightLoadedRuns::ClearNote() {
    NoteLabel->clear();
}
