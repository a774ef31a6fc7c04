/*
 * Builds the main window from controls at fixed places and turns clicks, shortcuts and the
 * command-line message into work of the session it owns. That work passes through RunHandler,
 * which counts the handlers running, then RunShowingResults, which brings the memo, the Insight
 * window and the progress bar up to date even after an error. The session answers through its
 * report, whose revision number tells whether the memo must be redrawn, and through the display
 * interface that the window implements. A close request that meets a running handler is remembered
 * and carried out when the outermost one ends. HeldInput exists during a batch run in a window
 * someone can see, and without it StopAsked answers no. The constructor's order matters: controls
 * first, then what refers to them, then the handlers, then FormCreate.
 */
#include "app/MainUnit.h"

#include "app/AboutUnit.h"
#include "app/EnterPressesButton.h"
#include "app/ExportDialog.h"
#include "app/FormLook.h"
#include "app/Glyphs.h"
#include "app/HandlerGuard.h"
#include "app/InsightUnit.h"
#include "app/LocalText.h"
#include "app/ReportMemo.h"
#include "app/ReportPrint.h"
#include "app/WholeFile.h"
#include "candidates/KestleUnit.h"
#include "platform/Clock.h"
#include "platform/KestleError.h"
#include "platform/UserLocale.h"
#include "session/BatchJson.h"
#include "session/Session.h"
#include "sysinfo/ResultNames.h"
#include "sysinfo/SystemTexts.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <utility>

// Null until a window is assigned to it, and null again once that window is destroyed.
TMainForm* MainForm = nullptr;

namespace {

// The size is that of the inside of the window, as resize takes it, while the place is that of the
// frame's corner, as move takes it. The bar at the bottom is set from the current height, but the
// other controls have places that assume this size.
constexpr QSize ClientSize{737, 494};
constexpr QPoint ScreenPlace{90, 82};
constexpr int TopPanelHeight = 41;
constexpr int ProgressBarHeight = 17;

// Tab stops of the report, in points from the left edge of the text.
constexpr double FirstTabStopPoints = 80;
constexpr double SecondTabStopPoints = 100;
constexpr double PointsPerInch = 72;

// The description before the bar holds parentheses of its own, so the text has to go through
// DialogFilter before a file dialog can use it.
constexpr const char* SaveFilter = "Text files (*.txt)|*.TXT";
constexpr const char* PrintJobTitle = "Max Results";
// SaveReport writes these two bytes after each line of the report, the last one included.
constexpr const char* LineEnd = "\r\n";

// One constant serves both the shortcut and the tool tip that names it, so a changed key shows up
// in both.
const QKeySequence InsightShortcut(Qt::CTRL | Qt::Key_I);
const QKeySequence SaveShortcut(Qt::CTRL | Qt::Key_S);
const QKeySequence PrintShortcut(Qt::CTRL | Qt::Key_P);

// "Insight" with the first shortcut gives "Insight (Ctrl+I)" where the platform writes its keys
// that way. Both texts go into one arg call, so a percent sign in the tip is not taken for a place
// to fill.
QString WithShortcut(const QString& tip, const QKeySequence& shortcut) {
    return QStringLiteral("%1 (%2)").arg(tip, shortcut.toString(QKeySequence::NativeText));
}

// As for a command line that asks for what cannot be.
constexpr int BadCommandLineExitCode = 2;

// A filter "description|pattern" in the dialog's own form; the description is
// shown as it stands, even where it holds parentheses of its own.
QString DialogFilter(const QString& filter) {
    // "Text files (*.txt)|*.TXT" splits into "Text files (*.txt)" and "*.TXT" and comes out as
    // "Text files (*.txt) (*.TXT)". Qt takes the last pair of parentheses as the pattern, so the
    // first pair stays part of the description. A filter without a bar would get an empty pattern.
    const QString description = filter.section(QLatin1Char('|'), 0, 0);
    const QString pattern = filter.section(QLatin1Char('|'), 1, 1);
    return description + QStringLiteral(" (") + pattern + QLatin1Char(')');
}

// The memo and the printed report both take their tab stops from here, so that their columns
// agree.
QTextOption ReportTextOption() {
    QTextOption option;
    const auto stop = [](double points) {
        // Qt wants tab stops in pixels. At 96 pixels to the inch, for example, 80 points would be
        // 80 / 72 * 96, about 106.7 pixels.
        return QTextOption::Tab(points / PointsPerInch * LogicalPixelsPerInch,
                                QTextOption::LeftTab);
    };
    option.setTabs({stop(FirstTabStopPoints), stop(SecondTabStopPoints)});
    return option;
}

// The parent owns the button and destroys it. An ampersand in the caption marks the key that works
// with Alt, as in "&Close" for Alt+C.
QPushButton* MakeButton(QWidget* parent, const char* caption, QRect place) {
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setGeometry(place);
    return button;
}

// Labels size themselves to their text, which the fallback face may draw wider
// than the designed size.
QLabel* MakeLabel(QWidget* parent, const char* caption, QRect place) {
    auto* label = new QLabel(QString::fromLatin1(caption), parent);
    // Width and height are compared separately and the larger of each is used; the top left corner
    // stays put. A label designed as 39 by 13 whose text needs 45 by 12 becomes 45 by 13.
    label->setGeometry(QRect(place.topLeft(), place.size().expandedTo(label->sizeHint())));
    return label;
}

QToolButton* MakeToolButton(QWidget* parent, const QString& glyphPath, QPoint place) {
    constexpr QSize ToolButtonSize{23, 22};
    constexpr QSize GlyphSize{16, 16};
    auto* button = new QToolButton(parent);
    button->setGeometry(QRect(place, ToolButtonSize));
    button->setAutoRaise(true);
    button->setIcon(TwoImageGlyph(glyphPath));
    button->setIconSize(GlyphSize);
    // A click leaves the keyboard focus where it was, and Tab passes the button over; Insight,
    // Save and Print can be reached by their shortcuts instead.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// The default style's circles are as high as the items of the candidate
// list: smaller ones leave a free pixel between neighbours.
constexpr int CircleGap = 1;
// Caps the two measures of a radio button's circle and hands on every other measure of the
// underlying style as it is. The cap can shrink a circle but not enlarge it.
class TCompactRadioStyle final : public QProxyStyle {
public:
    explicit TCompactRadioStyle(int circleSize) : CircleSize(circleSize) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        const int size = QProxyStyle::pixelMetric(metric, option, widget);
        if (metric == PM_ExclusiveIndicatorWidth || metric == PM_ExclusiveIndicatorHeight)
            return std::min(size, CircleSize);
        return size;
    }

private:
    int CircleSize;
};

} // namespace

// The designed name of a control, checked against its member.
#define KESTLE_NAMED(control) std::pair<QObject*, const char*>(control, #control)

// The session receives this window as its display while the control pointers are still unset, so
// its constructor must not call the display. ShownReportRevision reads from Session_ and therefore
// has to stay declared after it in the class. The services held by reference must outlive the
// window.
TMainForm::TMainForm(const TMainFormServices& services, TCommandLineSwitches switches,
                     std::optional<std::string> noWindowReason)
    : Switches(std::move(switches)), NoWindowReason(std::move(noWindowReason)),
      System(services.System),
      Clock(services.Platform.Clock), WindowServices{services.Platform.Locale, services.LogReading,
                                                     services.WholeFiles},
      SweepSections(services.Sections.SectionCopies),
      Session_(
          std::make_unique<TSession>(*this, services.Platform, services.System, services.Sections)),
      ShownReportRevision(Session_->Report().Revision()) {
    // The memo wraps ReportRichEdit, and the tab order and the handlers need the finished
    // controls. The first candidate is checked in here, before ConnectHandlers, so that this first
    // selection does not run a handler.
    CreateControls();
    ReportMemo = std::make_unique<TReportMemo>(*ReportRichEdit);
    SetTabOrder();
    ConnectHandlers();
    LetEnterPressFocusedButtons(*this);
    // The result is not used: if FormCreate fails, construction still goes on to its end.
    RunGuarded([this] { FormCreate(); });
}

TMainForm::~TMainForm() {
    // When several windows exist, destroying one that MainForm does not point to leaves the
    // pointer alone.
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::CreateControls() {
    // Has to come before FormCreate, which composes the final caption from the title it finds.
    setWindowTitle(QString::fromLatin1(DesignedCaption));
    ApplyFormLook(*this);
    move(ScreenPlace);
    resize(ClientSize);

    // Places are pixels from the window's top left corner. Those of the tool buttons further down
    // count from the corner of TopPanel, which itself lies at 0, 0.
    BenchmarkButton = MakeButton(this, "Benchmark", {40, 216, 75, 25});
    RunTimeEdit1 = MakeInfoBox(this, {16, 184});
    RunTimeLabel = MakeLabel(this, "Runtime", {16, 168, 39, 13});
    CreateFunctionSelection();

    CloseBitBtn = MakeButton(this, "&Close", {648, 440, 75, 25});
    // The style finds its glyph through the desktop's icon theme, a search
    // that took a quarter of the start-up's work: done once the event loop
    // runs, after the window went to the screen and before it is painted.
    QTimer::singleShot(0, CloseBitBtn, [button = CloseBitBtn] {
        // The button is also the timer's context object, so Qt drops the call if the button is
        // destroyed before the event loop gets to it.
        button->setIcon(button->style()->standardIcon(QStyle::SP_DialogCloseButton));
    });

    // Gets its geometry from ArrangeAlignedControls, as the progress bar does, because both follow
    // the window's width.
    TopPanel = new QFrame(this);
    TopPanel->setFrameStyle(QFrame::WinPanel | QFrame::Raised);
    SaveResultsSpeedButton = MakeToolButton(TopPanel, SaveResultsGlyphPath, {16, 8});
    PrintResultsSpeedButton = MakeToolButton(TopPanel, PrintResultsGlyphPath, {48, 8});

    ReportRichEdit = new QPlainTextEdit(this);
    ReportRichEdit->setGeometry(328, 56, 273, 361);
    ReportRichEdit->setReadOnly(true);
    ReportRichEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The report can be clicked, to select and copy text, but Tab passes it over.
    ReportRichEdit->setFocusPolicy(Qt::ClickFocus);
    ApplyInfoColours(*ReportRichEdit);

    BenchmarkAllButton = MakeButton(this, "Benchmark All", {512, 423, 89, 42});

    ValidateButton = MakeButton(this, "Validate", {40, 136, 75, 25});
    ValidEdit = MakeInfoBox(this, {16, 104});
    ClearButton = MakeButton(this, "Clear", {328, 424, 89, 41});
    AddressEdit = MakeInfoBox(this, {16, 72});
    Label1 = MakeLabel(this, "Function Address", {16, 56, 82, 13});
    Bench1Edit = MakeInfoBox(this, {608, 160});
    Bench2Edit = MakeInfoBox(this, {608, 200});
    AlignMaxSpreadBenchPercentageEdit = MakeInfoBox(this, {608, 248});
    AlignFunctionName1Edit = MakeInfoBox(this, {608, 288});
    AlignFunctionName2Edit = MakeInfoBox(this, {608, 328});
    MaxSpreadBenchPercentageEdit = MakeInfoBox(this, {608, 112});
    FunctionNameEdit = MakeInfoBox(this, {608, 72});
    Label2 = MakeLabel(this, "Function name", {608, 56, 70, 13});
    Label3 = MakeLabel(this, "Max spread [%]", {608, 96, 72, 13});
    Label4 = MakeLabel(this, "Bench 1", {608, 144, 40, 13});
    Label5 = MakeLabel(this, "Bench 2", {608, 184, 40, 13});
    Label6 = MakeLabel(this, "Alignment Spread [%]", {608, 232, 100, 13});
    Label7 = MakeLabel(this, "Function name 1", {608, 272, 79, 13});
    Label8 = MakeLabel(this, "Function name 2", {608, 312, 79, 13});
    ValidateAllButton = MakeButton(this, "Validate All", {424, 424, 81, 41});

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);

    SpreadTestButton = MakeButton(this, "Spread Test", {632, 360, 75, 25});
    BenchTestButton = MakeButton(this, "Bench Test", {632, 392, 75, 25});
    AboutSpeedButton = MakeToolButton(TopPanel, AboutGlyphPath, {80, 8});

    // Stays hidden, yet it is a direct child like the other edits: FormCreate clears it and
    // SetTabOrder gives it a place in the chain.
    Y2Edit = new QLineEdit(this);
    Y2Edit->setGeometry(QRect({176, 432}, InfoBoxSize));
    Y2Edit->hide();

    AlignCheckButton = MakeButton(this, "AlignCheck", {40, 312, 75, 25});
    AlignCheckEdit = MakeInfoBox(this, {16, 280});
    // Reachable by Tab as well as by a click, whatever policy MakeInfoBox gave it; SetTabOrder
    // would drop it from the chain if the policy were NoFocus.
    AlignCheckEdit->setFocusPolicy(Qt::StrongFocus);

    InsightSpeedButton = MakeToolButton(TopPanel, InsightGlyphPath, {112, 8});
    InsightSpeedButton->setToolTip(WithShortcut(QStringLiteral("Insight"), InsightShortcut));
    SetToolTips();

    // Qt holds back the resize event of a window not yet shown, so the panel and the progress bar
    // are placed by hand here. Both must exist by now, since ArrangeAlignedControls uses them
    // unchecked.
    ArrangeAlignedControls();
    // A new control has to be added to this list, or it has no object name to be found by. The
    // pairs hold QObject pointers because FunctionSelectionItems is a button group and not a
    // widget.
    for (const auto& [control, name] : {KESTLE_NAMED(BenchmarkButton),
                                        KESTLE_NAMED(RunTimeEdit1),
                                        KESTLE_NAMED(RunTimeLabel),
                                        KESTLE_NAMED(FunctionSelectionRadioGroup),
                                        KESTLE_NAMED(FunctionSelectionItems),
                                        KESTLE_NAMED(CloseBitBtn),
                                        KESTLE_NAMED(TopPanel),
                                        KESTLE_NAMED(SaveResultsSpeedButton),
                                        KESTLE_NAMED(PrintResultsSpeedButton),
                                        KESTLE_NAMED(ReportRichEdit),
                                        KESTLE_NAMED(BenchmarkAllButton),
                                        KESTLE_NAMED(ValidateButton),
                                        KESTLE_NAMED(ValidEdit),
                                        KESTLE_NAMED(ClearButton),
                                        KESTLE_NAMED(AddressEdit),
                                        KESTLE_NAMED(Label1),
                                        KESTLE_NAMED(Bench1Edit),
                                        KESTLE_NAMED(Bench2Edit),
                                        KESTLE_NAMED(AlignMaxSpreadBenchPercentageEdit),
                                        KESTLE_NAMED(AlignFunctionName1Edit),
                                        KESTLE_NAMED(AlignFunctionName2Edit),
                                        KESTLE_NAMED(MaxSpreadBenchPercentageEdit),
                                        KESTLE_NAMED(FunctionNameEdit),
                                        KESTLE_NAMED(Label2),
                                        KESTLE_NAMED(Label3),
                                        KESTLE_NAMED(Label4),
                                        KESTLE_NAMED(Label5),
                                        KESTLE_NAMED(Label6),
                                        KESTLE_NAMED(Label7),
                                        KESTLE_NAMED(Label8),
                                        KESTLE_NAMED(ValidateAllButton),
                                        KESTLE_NAMED(ProgressBar1),
                                        KESTLE_NAMED(SpreadTestButton),
                                        KESTLE_NAMED(BenchTestButton),
                                        KESTLE_NAMED(AboutSpeedButton),
                                        KESTLE_NAMED(Y2Edit),
                                        KESTLE_NAMED(AlignCheckButton),
                                        KESTLE_NAMED(AlignCheckEdit),
                                        KESTLE_NAMED(InsightSpeedButton)})
        control->setObjectName(QString::fromLatin1(name));
}

// The radio group lays its items out as the classic control does: one column
// spread evenly over the inside of its frame.
void TMainForm::CreateFunctionSelection() {
    constexpr QRect GroupPlace{160, 56, 161, 361};
    constexpr int ItemLeft = 8;
    constexpr int ItemMargins = 10;
    FunctionSelectionRadioGroup = new QGroupBox(QStringLiteral("Function Selection"), this);
    FunctionSelectionRadioGroup->setGeometry(GroupPlace);
    FunctionSelectionItems = new QButtonGroup(FunctionSelectionRadioGroup);
    FunctionSelectionItems->setExclusive(true);

    const QRect inside = FunctionSelectionRadioGroup->contentsRect();
    // The rows share the inside height in whole pixels and half of the remainder goes above the
    // first. With 340 pixels and 24 candidates a row is 14 pixels high, 4 are left over and the
    // list starts 2 lower. The leading :: picks the table's constant over the member function of
    // the same name.
    const int itemHeight = inside.height() / ::CandidateCount;
    const int top = inside.top() + (inside.height() % ::CandidateCount) / 2;
    QList<QRadioButton*> items;
    for (const TCandidate& candidate : CandidateTable) {
        auto* item =
            new QRadioButton(FromLocalText(candidate.DisplayName), FunctionSelectionRadioGroup);
        // The candidate's index is both its row and its id in the button group. The indices must
        // therefore run from 0 without gaps or repeats, or rows would overlap and checkedId would
        // name the wrong candidate.
        item->setGeometry(ItemLeft, top + candidate.Index * itemHeight,
                          GroupPlace.width() - ItemMargins, itemHeight);
        FunctionSelectionItems->addButton(item, candidate.Index);
        items.append(item);
    }
    // Made after the items, so that the group destroys it after them.
    auto* compact = new TCompactRadioStyle(itemHeight - 2 * CircleGap);
    // QWidget::setStyle does not take ownership, so the style needs a parent to be destroyed at
    // all.
    compact->setParent(FunctionSelectionRadioGroup);
    for (QRadioButton* item : items)
        item->setStyle(compact);
    // Gives the exclusive group its one checked item; from then on a click can move the selection
    // but not remove it, so checkedId has a valid answer.
    FunctionSelectionItems->button(0)->setChecked(true);
}

void TMainForm::SetToolTips() {
    SaveResultsSpeedButton->setToolTip(
        WithShortcut(QStringLiteral("Save the report as a text file"), SaveShortcut));
    PrintResultsSpeedButton->setToolTip(
        WithShortcut(QStringLiteral("Print the report on the default printer"), PrintShortcut));
    AboutSpeedButton->setToolTip(QStringLiteral("About this program"));
    // The counts in these texts are plain words and do not follow CandidateTable or the session's
    // run counts; a change there has to be repeated here.
    const std::pair<QAbstractButton*, const char*> tips[] = {
        {ValidateButton, "Check the selected candidate against the caller's maximum"},
        {BenchmarkButton, "Time the selected candidate: about 600 million calls"},
        {AlignCheckButton,
         "Check that the four copies of each implementation lie at four alignments"},
        {ClearButton, "Empty the report; the logs stay"},
        {ValidateAllButton, "Validate all 24 candidates and add the report to the validation log"},
        {BenchmarkAllButton, "Benchmark all 24 candidates and add the report to the benchmark log"},
        {SpreadTestButton, "Benchmark the selected candidate 21 times"},
        {BenchTestButton, "Benchmark all candidates forwards and backwards: 147 runs"},
        {CloseBitBtn, "End the program (Alt+C)"}};
    for (const auto& [button, tip] : tips)
        button->setToolTip(QString::fromLatin1(tip));
}

void TMainForm::SetTabOrder() {
    // Tab moves in the order of this list, beginning with the button that gets the focus at the
    // start.
    QList<QWidget*> order{BenchmarkAllButton, BenchmarkButton, RunTimeEdit1};
    for (QAbstractButton* item : FunctionSelectionItems->buttons())
        order.append(item);
    order << CloseBitBtn << TopPanel << ReportRichEdit << ValidateButton << ValidEdit << ClearButton
          << AddressEdit << Bench1Edit << Bench2Edit << AlignMaxSpreadBenchPercentageEdit
          << AlignFunctionName1Edit << AlignFunctionName2Edit << MaxSpreadBenchPercentageEdit
          << FunctionNameEdit << ValidateAllButton << ProgressBar1 << SpreadTestButton
          << BenchTestButton << Y2Edit << AlignCheckButton << AlignCheckEdit;
    // Controls that never take the focus stay out of the chain: linking
    // through a panel would hand the order to the panel's own children.
    order.removeIf([](const QWidget* control) { return control->focusPolicy() == Qt::NoFocus; });
    // Each call puts the second control right after the first, so the pairs must be linked from
    // front to back. A list with fewer than two entries makes no call.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    // Called by hand because the toggle signal that normally does this is not connected yet. It
    // comes after the filter above, though its ClickFocus items would pass that filter too.
    KeepTabStopOnSelectedItem();
    BenchmarkAllButton->setFocus();
}

// Tab enters the candidate list at its selected item, however it was selected.
void TMainForm::KeepTabStopOnSelectedItem() {
    // ClickFocus instead of NoFocus keeps the other items open to the mouse, while Tab stops at
    // the checked one alone. Must run again whenever the selection changes.
    for (QAbstractButton* item : FunctionSelectionItems->buttons())
        item->setFocusPolicy(item->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
}

void TMainForm::ConnectHandler(QAbstractButton* button, void (TMainForm::*handler)()) {
    // The window is the connection's context, so the connection ends with it.
    connect(button, &QAbstractButton::clicked, this, [this, handler] { RunHandler(handler); });
}

bool TMainForm::RunHandler(void (TMainForm::*handler)()) {
    return RunHandler([this, handler] { (this->*handler)(); });
}

bool TMainForm::RunHandler(const std::function<void()>& work) {
    // Only the outermost handler restarts the pace. One started from within another, for instance
    // while events are processed, goes on with the time already measured.
    if (RunningHandlers++ == 0)
        WindowSystemPace.Restart();
    const bool completed = RunShowingResults(work);
    // With a handler nested in another the count goes 1, 2, 1, 0, and a waiting close is carried
    // out at 0 and not before. An exception that got past RunShowingResults would leave the count
    // too high, and later close requests would then wait for good.
    if (--RunningHandlers == 0 && CloseWaiting) {
        CloseWaiting = false;
        close();
    }
    return completed;
}

bool TMainForm::RunShowingResults(const std::function<void()>& work) {
    return RunGuarded([this, &work] {
        // Also runs while an error leaves the work, before the wrapper shows it.
        const auto showResults = qScopeGuard([this] {
            SyncReportMemo();
            SyncInsightForm();
            SettleProgress();
        });
        work();
    });
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // No handler is running, so the request takes Qt's normal course. The close() call in
    // RunHandler arrives here too, after the count has gone back to zero.
    if (RunningHandlers == 0) {
        QWidget::closeEvent(event);
        return;
    }
    // The run goes on for up to half a minute; the caption says why nothing closed.
    if (!CloseWaiting)
        setWindowTitle(tr("Closing when the run ends - ") + windowTitle());
    // The flag is set after the caption test, so repeated close requests during one run add the
    // prefix once. The ignored event keeps the window open, and RunHandler asks again at the end.
    CloseWaiting = true;
    event->ignore();
}

void TMainForm::ConnectHandlers() {
    ConnectHandler(SaveResultsSpeedButton, &TMainForm::SaveResultsSpeedButtonClick);
    ConnectHandler(PrintResultsSpeedButton, &TMainForm::PrintResultsSpeedButtonClick);
    ConnectHandler(AboutSpeedButton, &TMainForm::AboutSpeedButtonClick);
    ConnectHandler(ClearButton, &TMainForm::ClearButtonClick);
    ConnectHandler(BenchmarkButton, &TMainForm::BenchmarkButtonClick);
    ConnectHandler(ValidateButton, &TMainForm::ValidateButtonClick);
    ConnectHandler(AlignCheckButton, &TMainForm::AlignCheckButtonClick);
    ConnectHandler(BenchmarkAllButton, &TMainForm::BenchmarkAllButtonClick);
    ConnectHandler(ValidateAllButton, &TMainForm::ValidateAllButtonClick);
    ConnectHandler(SpreadTestButton, &TMainForm::SpreadTestButtonClick);
    ConnectHandler(BenchTestButton, &TMainForm::BenchTestButtonClick);
    ConnectHandler(InsightSpeedButton, &TMainForm::InsightSpeedButtonClick);
    // The shortcuts take the same way as the buttons, so they are counted, guarded and followed by
    // an update of the display just as a click is.
    connect(new QShortcut(InsightShortcut, this), &QShortcut::activated, this,
            [this] { RunHandler(&TMainForm::InsightSpeedButtonClick); });
    connect(new QShortcut(SaveShortcut, this), &QShortcut::activated, this,
            [this] { RunHandler(&TMainForm::SaveResultsSpeedButtonClick); });
    connect(new QShortcut(PrintShortcut, this), &QShortcut::activated, this,
            [this] { RunHandler(&TMainForm::PrintResultsSpeedButtonClick); });
    // Goes straight to close. Through RunHandler the click itself would count as a running
    // handler, and closeEvent would put the close off and change the caption.
    connect(CloseBitBtn, &QAbstractButton::clicked, this, &QWidget::close);
    // A change of selection toggles two items, the old one off and the new one on. Only the second
    // is acted on, so the session hears of it once.
    connect(FunctionSelectionItems, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (!checked)
            return;
        KeepTabStopOnSelectedItem();
        RunHandler(&TMainForm::FunctionSelectionRadioGroupClick);
    });
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ArrangeAlignedControls();
}

void TMainForm::ArrangeAlignedControls() {
    // At the designed size of 737 by 494 the panel covers the top 41 pixels and the progress bar
    // starts at 494 - 17 = 477. Both always span the full width.
    TopPanel->setGeometry(0, 0, width(), TopPanelHeight);
    ProgressBar1->setGeometry(0, height() - ProgressBarHeight, width(), ProgressBarHeight);
}

void TMainForm::SyncReportMemo() {
    // Comparing revisions makes a call with nothing new cheap, which matters because this runs
    // after every handler. The shown revision is stored after the memo has been redrawn, so a
    // redraw that throws is tried again next time.
    const TReportLines& report = Session_->Report();
    if (report.Revision() == ShownReportRevision)
        return;
    ReportMemo->Show(report.Lines());
    ShownReportRevision = report.Revision();
    UpdatesPosted = true;
}

void TMainForm::SyncInsightForm() {
    // The Insight window does not exist before its first use. Sync is taken to return true when it
    // redrew something, and then there are paints to deliver.
    if (InsightForm != nullptr && InsightForm->Sync())
        UpdatesPosted = true;
}

void TMainForm::FormCreate() {
    // Direct children only: the line edits that other widgets contain for their own use are left
    // alone.
    for (QLineEdit* edit : findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly))
        edit->clear();
    Session_->Report().Clear();
    SyncReportMemo();
    ActiveMaxFunction = LibraryMax;
    ReportRichEdit->document()->setDefaultTextOption(ReportTextOption());
    // The caption is composed in the locale's 8-bit encoding, so the title is converted on the way
    // in and on the way out.
    setWindowTitle(FromLocalText(ComposeWindowCaption(ToLocalText(windowTitle()), System)));
    // Where no window can be seen, the switches are read all the same, to end
    // a start that has nothing to run.
    if (Switches.HasArguments || NoWindowReason)
        QCoreApplication::postEvent(this, new QEvent(AutomationMessage));
}

void TMainForm::FunctionSelectionRadioGroupClick() {
    // The id is the candidate's index in the table, as CreateFunctionSelection assigned it.
    Session_->SelectCandidate(FunctionSelectionItems->checkedId());
}

void TMainForm::ClearButtonClick() {
    // Nothing is redrawn here; the scope guard in RunShowingResults carries the changed report to
    // the memo once the handler ends.
    Session_->Clear();
}

// A file dialog writes its history to the toolkit's settings file when it is
// destroyed, even if it was never shown: made at the first Save Results, a
// batch run without anyone at the screen writes no settings.
void TMainForm::CreateSaveDialog() {
    SaveDialog = new QFileDialog(this);
    SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
    // Qt's own dialog is built from widgets within this object, which the adjustment of the
    // columns below can reach.
    SaveDialog->setOption(QFileDialog::DontUseNativeDialog);
    SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog->setFileMode(QFileDialog::AnyFile);
    // Shows the filter as "Text files (*.txt)", without the second pair of parentheses that
    // DialogFilter added.
    SaveDialog->setOption(QFileDialog::HideNameFilterDetails);
    ShowFileColumnsWhole(*SaveDialog);
}

void TMainForm::SaveResultsSpeedButtonClick() {
    if (SaveDialog == nullptr)
        CreateSaveDialog();
    // The dialog is kept between saves, but filter, folder and file name are set anew each time,
    // so the last choice does not carry over.
    SaveDialog->setNameFilter(DialogFilter(QString::fromLatin1(SaveFilter)));
    SaveDialog->setDirectory(QCoreApplication::applicationDirPath());
    SaveDialog->selectFile(FromLocalText(Session_->FileNames().ResultsFileName));
    if (SaveDialog->exec() != QDialog::Accepted)
        return;
    SaveReport(SaveDialog->selectedFiles().value(0));
}

void TMainForm::SaveReport(const QString& fileName) const {
    // The report's bytes go out as they are, without conversion. A line "abc" takes 5 bytes with
    // its line end, and an empty report gives a file of no bytes. A write that takes fewer bytes
    // than asked for counts as failed and stops the loop.
    WriteWholeFile(WindowServices.WholeFiles, fileName, [this](QIODevice& file) {
        for (const std::string& line : Session_->Report().Lines()) {
            const auto size = static_cast<qint64>(line.size());
            if (file.write(line.data(), size) != size || file.write(LineEnd) != qstrlen(LineEnd))
                return false;
        }
        return true;
    });
}

void TMainForm::PrintResultsSpeedButtonClick() {
    const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
    // Thrown before a printer is opened; RunGuarded turns it into a message for the user.
    if (defaultPrinter.isNull())
        throw KestleError("There is no default printer currently selected");
    QPrinter printer(defaultPrinter, QPrinter::HighResolution);
    PrintReport(printer);
}

void TMainForm::PrintReport(QPrinter& printer) const {
    printer.setDocName(QString::fromLatin1(PrintJobTitle));
    // The window repaints while a long report prints; the lines that print
    // are the report as it stood at the click.
    const std::vector<std::string> lines = Session_->Report().Lines();
    // The memo's font and tab stops go along, so the print follows the look of the window.
    PrintReportLines(printer, lines, ReportRichEdit->font(), ReportTextOption());
}

void TMainForm::AboutSpeedButtonClick() {
    AboutForm->exec();
}

void TMainForm::InsightSpeedButtonClick() {
    // The signals are connected in here, once for the window's lifetime. Connecting at each click
    // would run every choice several times over.
    if (InsightForm == nullptr) {
        InsightForm = new TInsightForm(Session_->Insight(), Session_->Candidates(),
                                       Session_->LoadedRoutines(), System, Clock, WindowServices,
                                       this, RunDuelSection, SweepSections);
        // These connections go through RunHandler like the window's own buttons, so a close
        // request waits for their work and its results are shown afterwards.
        connect(InsightForm, &TInsightForm::PlacementChosen, this,
                [this](TBlockPlacement placement) {
                    RunHandler([this, placement] { InsightPlacementChosen(placement); });
                });
        // Each file loads or fails on its own: a broken one stops none after it.
        connect(InsightForm, &TInsightForm::RoutineFilesChosen, this,
                [this](const QStringList& fileNames) {
                    for (const QString& fileName : fileNames)
                        RunHandler([this, fileName] { InsightRoutineFileChosen(fileName); });
                });
        connect(InsightForm, &TInsightForm::TypedRoutineChosen, this,
                [this](const QString& source, const QString& commandLine) {
                    RunHandler([this, source, commandLine] {
                        InsightTypedRoutineChosen(source, commandLine);
                    });
                });
        connect(InsightForm, &TInsightForm::UnloadChosen, this,
                [this] { RunHandler(&TMainForm::InsightUnloadChosen); });
        connect(InsightForm, &TInsightForm::LoadedCopyRunChosen, this,
                [this](TRunKind kind, int copy) {
                    RunHandler([this, kind, copy] { InsightLoadedCopyRunChosen(kind, copy); });
                });
        connect(InsightForm, &TInsightForm::LoadedCopiesRunChosen, this, [this](TRunKind kind) {
            RunHandler([this, kind] { InsightLoadedCopiesRunChosen(kind); });
        });
        // Placed at its creation alone, so a later click leaves both windows where the user has
        // moved them.
        PlaceInsightForm();
    }
    // For a window already open show() changes nothing; the next two calls bring it forward and
    // give it the focus.
    InsightForm->show();
    InsightForm->raise();
    InsightForm->activateWindow();
}

void TMainForm::PlaceInsightForm() {
    // Without a screen to measure against, both windows keep the places they have.
    const QScreen* shownOn = screen();
    if (shownOn == nullptr)
        return;
    const QRect frame = frameGeometry();
    const QRect inside = geometry();
    // The widths of the frame on the four sides. With the frame at 90, 82 and the inside at 92,
    // 110, the left margin is 2 and the top one 28. QRect's right and bottom lie one pixel short
    // of the true edge, which cancels out in the differences.
    const QMargins margins(inside.left() - frame.left(), inside.top() - frame.top(),
                           frame.right() - inside.right(), frame.bottom() - inside.bottom());
    const TSideBySide places =
        PlaceBeside(frame, margins, InsightForm->size(), InsightForm->minimumSizeHint().width(),
                    shownOn->availableGeometry());
    // move counts from the frame's corner, while setGeometry takes the inside without the frame;
    // the two results are not interchangeable.
    move(places.Main);
    InsightForm->setGeometry(places.Beside);
}

void TMainForm::InsightPlacementChosen(TBlockPlacement placement) {
    Session_->PlaceBlock(placement);
}

void TMainForm::InsightRoutineFileChosen(const QString& fileName) {
    // InsightForm is used unchecked here and in the handlers below that show a result. They are
    // reached from its own signals; called directly, they need InsightSpeedButtonClick to have run
    // first.
    InsightForm->ShowLoadResult(fileName, Session_->LoadRoutines(ToLocalText(fileName)));
}

void TMainForm::InsightTypedRoutineChosen(const QString& source, const QString& commandLine) {
    // Set before the load, which has to find the command line the user typed along with the
    // source.
    Session_->SetCompilerCommand(ToLocalText(commandLine));
    InsightForm->ShowTypedRoutineResult(Session_->LoadTypedRoutine(ToLocalText(source)));
}

void TMainForm::InsightUnloadChosen() {
    Session_->UnloadRoutines();
}

void TMainForm::InsightLoadedCopyRunChosen(TRunKind kind, int copy) {
    // The copy number must not be negative: the conversion would make a very large index of it.
    const auto index = static_cast<std::size_t>(copy);
    // One outcome is wrapped as a list of one, so ShowOutcomes serves a single copy and the run of
    // all copies alike.
    InsightForm->ShowOutcomes(kind, {kind == TRunKind::rkValidation
                                         ? Session_->ValidateLoadedCopy(index)
                                         : Session_->BenchmarkLoadedCopy(index)});
}

void TMainForm::InsightLoadedCopiesRunChosen(TRunKind kind) {
    RunStoppable([this, kind] {
        InsightForm->ShowOutcomes(kind, kind == TRunKind::rkValidation
                                            ? Session_->ValidateLoadedCopies()
                                            : Session_->BenchmarkLoadedCopies());
    });
}

void TMainForm::BenchmarkButtonClick() {
    // The three single runs go without RunStoppable, so HeldInput is null and StopAsked answers
    // false while they run.
    Session_->SingleRuns().Benchmark();
}

void TMainForm::ValidateButtonClick() {
    Session_->SingleRuns().Validate();
}

void TMainForm::AlignCheckButtonClick() {
    Session_->SingleRuns().AlignCheck();
}

void TMainForm::BenchmarkAllButtonClick() {
    RunStoppable([this] { Session_->BenchmarkAll(); });
}

void TMainForm::ValidateAllButtonClick() {
    RunStoppable([this] { Session_->ValidateAll(); });
}

void TMainForm::SpreadTestButtonClick() {
    RunStoppable([this] { Session_->SpreadTest(); });
}

void TMainForm::BenchTestButtonClick() {
    RunStoppable([this] { Session_->BenchTest(); });
}

void TMainForm::RunStoppable(const std::function<void()>& batch) {
    // StopAsked then finds no HeldInput and answers false, so the batch cannot be stopped from
    // here.
    if (NoWindowReason) {
        batch();
        return;
    }
    // Batches must not be nested: a second one would replace the outer HeldInput and, at its end,
    // leave the rest of the outer batch without any.
    HeldInput = std::make_unique<TInputHeldDuringRun>();
    // The input waiting is delivered before a message about an error opens.
    const auto deliver = qScopeGuard([this] { HeldInput.reset(); });
    batch();
}

bool TMainForm::StopAsked() {
    // Outside a batch the first test fails and no question is asked.
    return HeldInput != nullptr &&
           HeldInput->StopConfirmed(
               this, tr("Stop the run? What ran so far stays in the report; a stopped Benchmark "
                        "All or Validate All adds no block to its log."));
}

bool TMainForm::event(QEvent* event) {
    if (event->type() != AutomationMessage)
        return QWidget::event(event);
    // Goes through RunHandler, so the whole command-line run counts as one handler and a close
    // request waits for its end. The event counts as handled even when the work failed.
    RunHandler(&TMainForm::AutomationMessageReceived);
    return true;
}

void TMainForm::AutomationMessageReceived() {
    std::optional<TRunKind> batch;
    bool refusedRequest = false;
    // A document that could not be written is found before the logs are
    // deleted or anything runs.
    const bool ready = RunShowingResults([&] {
        if (Switches.JsonFileName) {
            // The error is caught just to note its kind for the exit code, then thrown on so that
            // the wrapper still shows it. The check stands before ClearLogsAndChooseBatch, so a
            // refused document name leaves the logs in place.
            try {
                CheckBatchJsonTarget(*Switches.JsonFileName, Session_->FileNames(),
                                     WindowServices.WholeFiles);
            } catch (const TRefusedRequest&) {
                refusedRequest = true;
                throw;
            }
        }
        batch = Session_->ClearLogsAndChooseBatch(Switches);
    });
    if (!ready) {
        // Without a visible window the program ends with 2 for a refused request and 1 for other
        // errors. Otherwise it stays open after the message.
        if (NoWindowReason)
            QCoreApplication::exit(refusedRequest ? BadCommandLineExitCode : 1);
        return;
    }
    if (!batch) {
        // Where no one sees the window, a start with nothing more to do ends
        // here instead of waiting unseen.
        if (NoWindowReason) {
            // No batch was chosen. In a visible window the program simply goes on, ready for use.
            ShowErrorMessage(*NoWindowReason);
            QCoreApplication::exit(BadCommandLineExitCode);
        }
        return;
    }
    show();
    // The window is drawn before the run starts, but disabled meanwhile, so a click or key handled
    // by processEvents cannot start a handler of its own.
    setEnabled(false);
    QCoreApplication::processEvents();
    setEnabled(true);
    // A second wrapper inside the one from RunHandler: an error is shown here and comes back as
    // false, so the exit code can depend on it. RunStoppable is innermost, which releases the held
    // input before that message opens.
    const bool completed = RunShowingResults([&] {
        RunStoppable([&] {
            RunBatchWithJson(*Session_, *batch, Switches.JsonFileName, WindowServices.WholeFiles);
        });
    });
    // A completed batch ends the program even with a visible window, whereas a failed one leaves
    // such a window open. exit takes effect once control is back in the event loop, so the rest of
    // this handler still runs.
    if (completed)
        QCoreApplication::exit(0);
    else if (NoWindowReason)
        // Nobody is at the screen to answer the message that went to standard error.
        QCoreApplication::exit(1);
}
