/*
 * Makes four lists of notes, sets them under headings in one vertical splitter and fills them from
 * a snapshot. Show first gathers the full lines of a list, then ShowLines compares them with those
 * on display and rebuilds the list only when they differ. Qt's parent widgets own the lists, and
 * the class keeps plain pointers to them.
 */
#include "app/InsightVerdictLists.h"

#include "app/InsightLibraryRuns.h"
#include "app/LocalText.h"
#include "platform/UserLocale.h"
#include "record/ExportTexts.h"

#include <QLabel>
#include <QListWidget>
#include <QSplitter>
#include <QVBoxLayout>

#include <utility>

namespace {

void ShowLines(QListWidget& list, const QStringList& lines) {
    QStringList shown;
    for (int i = 0; i < list.count(); ++i)
        shown << list.item(i)->text();
    // Leaving an unchanged list alone keeps its selection and scroll position through redraws that
    // concern other figures.
    if (shown == lines)
        return;
    list.clear();
    list.addItems(lines);
    // The view lays its items out on a timer, which a batch, delivering only
    // repaints, never lets run: the list would paint blank until it ends.
    list.doItemsLayout();
}

// The heading of a list of verdicts, with the margin within which they call a tie.
QString VerdictHeading(const QString& what, const IUserLocale& locale) {
    // Both texts go into one arg() call, so a percent sign within the heading is not taken for a
    // placeholder.
    return QObject::tr("%1 (%2)").arg(what,
                                      FromLocalText(TieMarginText(locale.DecimalSeparator())));
}

// A pane of notes under its heading, for the splitter beside the chart.
QWidget* NotesPane(const QString& heading, QListWidget* list, QWidget* parent) {
    auto* pane = new QWidget(parent);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(heading, pane);
    label->setWordWrap(true);
    layout->addWidget(label);
    // Adding the list to the layout moves it from the window to the pane, which owns it from then
    // on.
    layout->addWidget(list, 1);
    return pane;
}

QListWidget* NamedList(const char* name, QWidget* window) {
    auto* list = new QListWidget(window);
    list->setObjectName(QLatin1String(name));
    list->setWordWrap(true);
    return list;
}

} // namespace

TInsightVerdictLists::TInsightVerdictLists(QWidget* window, const IUserLocale& locale)
    : RankingList(NamedList("RankingList", window)), VerdictList(NamedList("VerdictList", window)),
      CrossingList(NamedList("CrossingList", window)),
      WarningList(NamedList("WarningList", window)), Locale(locale) {}

QSplitter* TInsightVerdictLists::MakeSplitter(QWidget* window) const {
    // Each pane of notes can be given the room its lines need.
    auto* notes = new QSplitter(Qt::Vertical, window);
    notes->setObjectName(QStringLiteral("NotesSplitter"));
    // A pane can't be dragged down to nothing, so no heading disappears.
    notes->setChildrenCollapsible(false);
    notes->addWidget(NotesPane(VerdictHeading(QObject::tr("Ranking"), Locale), RankingList, notes));
    notes->addWidget(NotesPane(VerdictHeading(QObject::tr("Copies of each implementation"), Locale),
                               VerdictList, notes));
    notes->addWidget(NotesPane(QObject::tr("Crossing a 64-byte line"), CrossingList, notes));
    notes->addWidget(NotesPane(QObject::tr("Warnings"), WarningList, notes));
    // Set after the panes are added, as a factor applies to the widget at that index. The ranking
    // and the copies weigh 3 against 2 for the others.
    for (const auto& [pane, stretch] : {std::pair{0, 3}, {1, 3}, {2, 2}, {3, 2}})
        notes->setStretchFactor(pane, stretch);
    return notes;
}

void TInsightVerdictLists::Show(const TInsightSnapshot& snapshot) {
    QStringList ranking;
    for (const TRankedImplementation& entry : snapshot.Ranking.Entries)
        ranking << FromLocalText(entry.Text);
    // Implementations that failed validation or have no runs follow the ranked ones.
    for (const std::string& failed : snapshot.Ranking.FailedValidation)
        ranking << FromLocalText(failed);
    for (const std::string& implementation : snapshot.Ranking.WithoutRuns)
        ranking << QObject::tr("%1: no runs yet").arg(FromLocalText(implementation));
    ShowLines(*RankingList, ranking);
    QStringList verdicts;
    for (const TImplementationVerdict& verdict : snapshot.Verdicts)
        verdicts << FromLocalText(verdict.Text);
    ShowLines(*VerdictList, verdicts);
    // The conclusion is the first line even when no implementation has a crossing cost to list.
    QStringList crossings{FromLocalText(snapshot.LineCrossings.Conclusion)};
    for (const TCrossingCost& cost : snapshot.LineCrossings.Implementations)
        crossings << FromLocalText(cost.Text);
    ShowLines(*CrossingList, crossings);
    QStringList warnings;
    for (const TWarning& warning : snapshot.Warnings)
        warnings << FromLocalText(warning.Text);
    // The notes on library runs share the warnings' list and come after them, one for each
    // reported name.
    for (const auto& [reportedName, runs] : LibraryRunsByReportedName(snapshot))
        warnings << LibraryRunsNote(reportedName, runs);
    ShowLines(*WarningList, warnings);
}
