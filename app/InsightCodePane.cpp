/*
 * Fills two boxes with the names of copies and shows the code of the chosen pair, with an editor
 * and a command line for a routine to compile. Show takes over a snapshot and its names, Follow
 * and Pair choose copies by name, and all of them end in ListChosen, which asks ListingOf for each
 * side's text. A hidden window skips that work, so Open lists again once the window is visible.
 * The pane itself compiles nothing: it hands out the source and command line and shows the
 * messages it is given.
 */
#include "app/InsightCodePane.h"

#include "app/LocalText.h"
#include "candidates/RoutineSource.h"
#include "listing/CopyListings.h"
#include "platform/UserLocale.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPoint>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString CommandLineKey = QStringLiteral("Insight/CompilerCommand");
const QString SyntaxKey = QStringLiteral("Insight/ListingSyntax");

// The README's routine, for the user to change.
constexpr char FirstRoutine[] =
    "/* A (EAX) and B (EDX) in, the larger out in EAX. */\n"
    "__attribute__((regparm(2))) int MyMax(int a, int b) { return a > b ? a : b; }\n";

QPlainTextEdit* ListingView(QWidget* window, const char* name) {
    auto* view = new QPlainTextEdit(window);
    view->setObjectName(QString::fromLatin1(name));
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return view;
}

QComboBox* CopyBox(QWidget* window, const char* name) {
    auto* box = new QComboBox(window);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// Swaps the letter after the last underscore: "X_a" and "X_b" give "X_d", and "X_d" gives "X_a". A
// name whose last character but one is no underscore comes back unchanged, so it is set beside
// itself. The size check keeps the index from going below zero.
QString TwinOf(const QString& name) {
    if (name.size() < 2 || name[name.size() - 2] != QLatin1Char('_'))
        return name;
    QString twin = name;
    twin[twin.size() - 1] = name.endsWith(QLatin1Char('d')) ? QLatin1Char('a') : QLatin1Char('d');
    return twin;
}

} // namespace

// Window must stay the first of the widgets declared in the class: members are initialised in
// declaration order, and each of the others takes it as parent. The candidates, loaded routines
// and locale are held by reference and must outlive the pane.
TInsightCodePane::TInsightCodePane(QWidget* window, const TCandidatePlacement& candidates,
                                   const TLoadedRoutines& loaded, const IUserLocale& locale)
    : Window(new QWidget(window, Qt::Window)), LeftBox(CopyBox(Window, "CodeLeftBox")),
      RightBox(CopyBox(Window, "CodeRightBox")), SyntaxBox(CopyBox(Window, "CodeSyntaxBox")),
      LeftListing(ListingView(Window, "CodeLeftListing")),
      RightListing(ListingView(Window, "CodeRightListing")),
      SourceEditor(new QPlainTextEdit(Window)), CommandLineEdit(new QLineEdit(Window)),
      CompileButton(new QPushButton(QObject::tr("Compile and &Load"), Window)),
      CompilerMessages(new QLabel(Window)), Candidates(candidates), Loaded(loaded), Locale(locale) {
    Window->setObjectName(QStringLiteral("CodeWindow"));
    Window->setWindowTitle(QObject::tr("Code"));
    SourceEditor->setObjectName(QStringLiteral("SourceEditor"));
    SourceEditor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    SourceEditor->setPlainText(QString::fromLatin1(FirstRoutine));
    CommandLineEdit->setObjectName(QStringLiteral("CompilerCommandEdit"));
    CommandLineEdit->setText(
        QSettings().value(CommandLineKey, FromLocalText(DefaultCompilerCommand())).toString());
    SyntaxBox->addItem(QStringLiteral("Intel"), QStringLiteral("intel"));
    SyntaxBox->addItem(QStringLiteral("AT&T"), QStringLiteral("att"));
    // findData gives -1 for a stored value that is not in the box; the first entry, Intel, is then
    // taken.
    SyntaxBox->setCurrentIndex(
        std::max(0, SyntaxBox->findData(QSettings().value(SyntaxKey, QStringLiteral("intel")))));
    CompileButton->setObjectName(QStringLiteral("CompileButton"));
    CompilerMessages->setObjectName(QStringLiteral("CompilerMessages"));
    CompilerMessages->setWordWrap(true);
    CompilerMessages->setTextInteractionFlags(Qt::TextSelectableByMouse);
    for (const TCandidate& candidate : CandidateTable) {
        LeftBox->addItem(FromLocalText(std::string(candidate.DisplayName)));
        RightBox->addItem(FromLocalText(std::string(candidate.DisplayName)));
    }
    // Comes before the connections, so the boxes' changes reach no handler here; Pair lists the
    // copies itself. ListChosen lets this through although the window is hidden, because the left
    // listing is still empty.
    Follow(LeftBox->itemText(0));
    Lay();
    QObject::connect(LeftBox, &QComboBox::currentIndexChanged, Window, [this] { ListChosen(); });
    QObject::connect(RightBox, &QComboBox::currentIndexChanged, Window, [this] { ListChosen(); });
    QObject::connect(SyntaxBox, &QComboBox::currentIndexChanged, Window, [this] {
        QSettings().setValue(SyntaxKey, SyntaxBox->currentData());
        ListChosen();
    });
}

void TInsightCodePane::Open() {
    // Over the Insight window it belongs to, never over the main window's report.
    if (!Window->isVisible())
        Window->move(Window->parentWidget()->frameGeometry().topLeft() + QPoint(32, 32));
    // Shown before listing, since ListChosen does nothing for a hidden window whose left listing
    // already has text.
    Window->show();
    ListChosen();
    Window->raise();
}

void TInsightCodePane::Lay() {
    QWidget* pane = Window;
    auto* choosers = new QHBoxLayout;
    auto* codeLabel = new QLabel(QObject::tr("C&ode of"), pane);
    codeLabel->setBuddy(LeftBox);
    choosers->addWidget(codeLabel);
    choosers->addWidget(LeftBox);
    choosers->addWidget(new QLabel(QObject::tr("beside"), pane));
    choosers->addWidget(RightBox);
    choosers->addStretch();
    auto* syntaxLabel = new QLabel(QObject::tr("&Syntax"), pane);
    syntaxLabel->setBuddy(SyntaxBox);
    choosers->addWidget(syntaxLabel);
    choosers->addWidget(SyntaxBox);
    auto* listings = new QHBoxLayout;
    listings->addWidget(LeftListing);
    listings->addWidget(RightListing);
    auto* compileRow = new QHBoxLayout;
    auto* commandLabel = new QLabel(QObject::tr("Co&mpiled with"), pane);
    commandLabel->setBuddy(CommandLineEdit);
    compileRow->addWidget(commandLabel);
    compileRow->addWidget(CommandLineEdit, 1);
    compileRow->addWidget(CompileButton);
    auto* layout = new QVBoxLayout(pane);
    layout->addLayout(choosers);
    layout->addLayout(listings, 2);
    layout->addWidget(SourceEditor, 1);
    layout->addLayout(compileRow);
    layout->addWidget(CompilerMessages);
    // Two listings side by side, each some 60 characters wide.
    const int character = LeftListing->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    Window->resize(character * 130, LeftListing->fontMetrics().height() * 36);
}

void TInsightCodePane::Show(const TInsightSnapshot& snapshot) {
    Shown = snapshot;
    QStringList names;
    for (const TCandidateInsight& candidate : snapshot.Candidates)
        names << FromLocalText(candidate.Name);
    // A box whose names are unchanged is left alone, so a refresh does not disturb the user's
    // choice or a list that is open.
    for (QComboBox* box : {LeftBox, RightBox}) {
        QStringList listed;
        for (int i = 0; i < box->count(); ++i)
            listed << box->itemText(i);
        if (listed == names)
            continue;
        const QString chosen = box->currentText();
        // Clearing and refilling would otherwise emit index changes, each listing the code again
        // from a half-filled box. One ListChosen after the loop serves both boxes.
        const QSignalBlocker quiet(box);
        box->clear();
        box->addItems(names);
        // The choice is restored by name, as its index may have moved; where that copy is gone,
        // the first is chosen.
        box->setCurrentIndex(std::max(0, box->findText(chosen)));
    }
    ListChosen();
}

void TInsightCodePane::Follow(const QString& name) {
    Pair(name, TwinOf(name));
}

// An unknown left name changes nothing, on either side. An unknown right name shows the left copy
// on both sides; using leftIndex in RightBox relies on both boxes holding the same names in the
// same order, as the constructor and Show fill them.
void TInsightCodePane::Pair(const QString& left, const QString& right) {
    const int leftIndex = LeftBox->findText(left);
    if (leftIndex < 0)
        return;
    const QSignalBlocker quietLeft(LeftBox);
    const QSignalBlocker quietRight(RightBox);
    LeftBox->setCurrentIndex(leftIndex);
    const int rightIndex = RightBox->findText(right);
    RightBox->setCurrentIndex(rightIndex < 0 ? leftIndex : rightIndex);
    ListChosen();
}

// Show must already have been given a snapshot that contains the new copy: Pair finds `name` only
// among the names in the boxes and otherwise leaves the choice as it was.
void TInsightCodePane::ShowBesideBuiltIn(const QString& name) {
    std::string builtIn = "Max_ZRN_IA32_1_a";
    const auto isBuiltIn = [](const std::string& copy) {
        return std::ranges::any_of(CandidateTable, [&](const TCandidate& candidate) {
            return candidate.DisplayName == copy;
        });
    };
    // Takes the first ranked entry whose copy a is in CandidateTable, passing over loaded
    // routines. With no such entry, as with an empty ranking, the name set above stays.
    for (const TRankedImplementation& ranked : Shown.Ranking.Entries)
        if (isBuiltIn(ranked.Implementation + "_a")) {
            builtIn = ranked.Implementation + "_a";
            break;
        }
    Pair(name, FromLocalText(builtIn));
    // A load from the Insight window leaves the keys and the screen as they
    // were: the listing waits there for Code..., and is shown at once only
    // where the Code window is open already.
    if (Window->isVisible())
        Open();
}

void TInsightCodePane::ShowCompilerMessages(const QString& messages) {
    CompilerMessages->setText(messages);
}

std::string TInsightCodePane::TypedSource() const {
    return ToLocalText(SourceEditor->toPlainText());
}

// The settings are written when the command line is fetched, not as it is typed, so an edit that
// is never fetched is not kept.
std::string TInsightCodePane::RememberedCommandLine() {
    QSettings().setValue(CommandLineKey, CommandLineEdit->text());
    return ToLocalText(CommandLineEdit->text());
}

void TInsightCodePane::ListChosen() {
    // A hidden pane lists nothing: a repaint of the window costs it no time.
    if (!Window->isVisible() && !LeftListing->document()->isEmpty())
        return;
    LeftListing->setPlainText(ListingOf(LeftBox->currentText()));
    RightListing->setPlainText(ListingOf(RightBox->currentText()));
}

// Looks among the built-in copies first, then the loaded ones; a name found in neither gives an
// empty text. The cycles come from the snapshot last shown and stay empty where the copy has no
// median, so a listing can be made before any runs.
QString TInsightCodePane::ListingOf(const QString& name) const {
    const std::string wanted = ToLocalText(name);
    std::optional<double> cycles;
    for (const TCandidateInsight& candidate : Shown.Candidates)
        if (candidate.Name == wanted)
            cycles = candidate.BestSliceCyclesPerCallMedian;
    const std::string point = Locale.DecimalSeparator();
    const TAsmSyntax syntax = ChosenSyntax();
    for (const TCandidate& candidate : CandidateTable)
        if (candidate.DisplayName == wanted)
            return FromLocalText(
                CodeListingText(BuiltInCopyListing(Candidates, candidate, syntax, cycles), point));
    for (const TLoadedCopy& copy : Loaded.Copies())
        if (copy.DisplayName == wanted)
            return FromLocalText(CodeListingText(LoadedCopyListing(copy, syntax, cycles), point));
    return {};
}

TAsmSyntax TInsightCodePane::ChosenSyntax() const {
    return SyntaxBox->currentData() == QStringLiteral("att") ? TAsmSyntax::asAtt
                                                             : TAsmSyntax::asIntel;
}
