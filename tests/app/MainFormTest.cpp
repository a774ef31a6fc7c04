/*
 * Drives the main window, its About and Insight windows and a few free helpers through real Qt
 * events, then checks widgets, session data and the global ActiveMaxFunction. Input goes in by
 * clicks and keys, through the session's report, insight and routine stores, or through the
 * IRunDisplay interface that the form implements. Changes to the report and the insight data show
 * in the widgets at Form.Repaint() or when a button's handler ends, so a test that alters them
 * directly repaints before it reads the screen. A click that opens a modal box returns only after
 * the box is closed, so its answer is registered with AnswerNextModal before the click.
 */
#include "AppTestSupport.h"

#include "app/FormLook.h"
#include "app/Glyphs.h"
#include "app/HandlerGuard.h"
#include "app/InsightUnit.h"
#include "candidates/KestleUnit.h"
#include "platform/KestleError.h"
#include "session/RunDisplay.h"
#include "session/Session.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>

namespace {

// GoogleTest builds a new fixture object for each test, so the report, the boxes and the selection
// start afresh. ActiveMaxFunction lives outside the windows and is not renewed with them, which is
// why tests that depend on it assign it or select a candidate first.
class MainFormTest : public ::testing::Test {
protected:
    TWindows Windows;
    // Must stay below Windows: members are initialised in the order of their declaration, and this
    // reference is taken from Windows.Main.
    TMainForm& Form = *Windows.Main;
};

TEST_F(MainFormTest, StartsEmptyWithTheFirstItemShownAndTheLibraryMaximumActive) {
    // The fixture's own windows already exist here, so the variable is pointed elsewhere and a
    // second set is built. The check below then shows that construction itself makes LibraryMax
    // active.
    ActiveMaxFunction = CandidateTable[5].Function;
    TWindows fresh;
    TMainForm& form = *fresh.Main;

    EXPECT_TRUE(form.windowTitle().startsWith(
        QStringLiteral("Kestle B & V Tool  for Tarnwick Version 1.8.1")));
    EXPECT_EQ(form.Session().Report().Count(), 0);
    EXPECT_TRUE(Control<QPlainTextEdit>(form, "ReportRichEdit")->toPlainText().isEmpty());
    // Only edits whose parent is the form itself are visited; one nested in another container
    // would not be found. The object name in the failure message tells which box was not empty.
    for (QLineEdit* edit : form.findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(edit->text().isEmpty()) << edit->objectName().toStdString();
    EXPECT_EQ(Control<QButtonGroup>(form, "FunctionSelectionItems")->checkedId(), 0);
    EXPECT_EQ(ActiveMaxFunction, &LibraryMax);
    // The form's own focusWidget() names the child that has or would get the focus, so it works
    // without an active window, unlike QApplication::focusWidget().
    EXPECT_EQ(form.focusWidget(), Control<QPushButton>(form, "BenchmarkAllButton"));
    // isHidden() singles out a control that was hidden on purpose. !isVisible() would prove
    // nothing here, since it also holds for the children of a window that is not on the screen.
    EXPECT_TRUE(Control<QLineEdit>(form, "Y2Edit")->isHidden());
}

// The Tab key visits the buttons, the selected candidate and the
// alignment-check box in the designed order and passes by the info boxes, the
// report and the hidden box.
// The Close button's glyph comes through the desktop's icon theme, a long
// search: it is looked up once the event loop runs, not before the window
// goes to the screen.
TEST(MainFormStartTest, TheCloseGlyphIsLookedUpOnceTheEventLoopRuns) {
    TWindows windows;
    auto* close = Control<QPushButton>(*windows.Main, "CloseBitBtn");
    EXPECT_TRUE(close->icon().isNull());
    // One pass over the pending events must be enough to bring the icon.
    QCoreApplication::processEvents();
    EXPECT_FALSE(close->icon().isNull());
}

TEST_F(MainFormTest, TabVisitsTheControlsInTheDesignedOrder) {
    // Tab stops at the checked button of a radio group and skips the others. Checking item 4
    // instead of the initial item 0 shows that the stop follows the selection.
    Control<QButtonGroup>(Form, "FunctionSelectionItems")->button(4)->setChecked(true);
    Form.show();
    // QApplication::focusWidget() is null while no window of the program is active, so the test
    // cannot go on without this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
    ASSERT_EQ(QApplication::focusWidget(), Control<QPushButton>(Form, "BenchmarkAllButton"));

    // The list starts with the stop after BenchmarkAllButton, which holds the focus at first, and
    // ends with that button. The eleventh Tab must therefore close the circle; one stop too many
    // or too few shifts the entries after it.
    const QList<QWidget*> cycle{Control<QPushButton>(Form, "BenchmarkButton"),
                                Control<QButtonGroup>(Form, "FunctionSelectionItems")->button(4),
                                Control<QPushButton>(Form, "CloseBitBtn"),
                                Control<QPushButton>(Form, "ValidateButton"),
                                Control<QPushButton>(Form, "ClearButton"),
                                Control<QPushButton>(Form, "ValidateAllButton"),
                                Control<QPushButton>(Form, "SpreadTestButton"),
                                Control<QPushButton>(Form, "BenchTestButton"),
                                Control<QPushButton>(Form, "AlignCheckButton"),
                                Control<QLineEdit>(Form, "AlignCheckEdit"),
                                Control<QPushButton>(Form, "BenchmarkAllButton")};
    QList<QWidget*> visited;
    for (qsizetype press = 0; press < cycle.size(); ++press) {
        // The target is read anew for each press, because the key has to go to the control that
        // the previous Tab reached.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.append(QApplication::focusWidget());
    }
    EXPECT_EQ(visited, cycle);
}

TEST_F(MainFormTest, OnlyTheTopPanelAndTheProgressBarFollowAResize) {
    Form.show();
    const QRect reportPlace = Control<QPlainTextEdit>(Form, "ReportRichEdit")->geometry();
    const QRect closePlace = Control<QPushButton>(Form, "CloseBitBtn")->geometry();

    Form.resize(900, 600);
    QCoreApplication::processEvents();

    // The panel keeps its height of 41 and takes the full new width. The bar keeps its height of
    // 17 at the bottom edge, so its top lies at 600 - 17 = 583.
    EXPECT_EQ(Control<QFrame>(Form, "TopPanel")->geometry(), QRect(0, 0, 900, 41));
    EXPECT_EQ(Control<QProgressBar>(Form, "ProgressBar1")->geometry(), QRect(0, 583, 900, 17));
    EXPECT_EQ(Control<QPlainTextEdit>(Form, "ReportRichEdit")->geometry(), reportPlace);
    EXPECT_EQ(Control<QPushButton>(Form, "CloseBitBtn")->geometry(), closePlace);
}

TEST_F(MainFormTest, ClearEmptiesTheReportAndLeavesTheBoxes) {
    IRunDisplay& display = Form;
    Form.Session().Report().Add("Max_RTL_IA32_1_a\t0\t1000");
    display.SetText(TInfoBox::Address, "0804A000");
    display.SetText(TInfoBox::FunctionName, "Max_RTL_IA32_1");
    display.SetColour(TInfoBox::Valid, clResultGreen);
    // Brings the added line to the memo. Without it the memo would still be empty, and finding it
    // empty after Clear would prove nothing.
    display.Repaint();
    ASSERT_FALSE(Control<QPlainTextEdit>(Form, "ReportRichEdit")->toPlainText().isEmpty());

    Control<QPushButton>(Form, "ClearButton")->click();

    // No Repaint follows the click, so the end of the button's handler must itself carry the
    // emptied report to the memo.
    EXPECT_EQ(Form.Session().Report().Count(), 0);
    EXPECT_TRUE(Control<QPlainTextEdit>(Form, "ReportRichEdit")->toPlainText().isEmpty());
    EXPECT_EQ(Control<QLineEdit>(Form, "AddressEdit")->text(), QStringLiteral("0804A000"));
    EXPECT_EQ(Control<QLineEdit>(Form, "FunctionNameEdit")->text(),
              QStringLiteral("Max_RTL_IA32_1"));
    // Base is the palette role for the background of a line edit, so this reads the result colour
    // that the box shows.
    EXPECT_EQ(Control<QLineEdit>(Form, "ValidEdit")->palette().color(QPalette::Base),
              QColor(0, 128, 0));

    // Clearing a report that is already empty must not count as a change, so the revision stays
    // where the first Clear left it.
    const auto revision = Form.Session().Report().Revision();
    Control<QPushButton>(Form, "ClearButton")->click();
    EXPECT_EQ(Form.Session().Report().Revision(), revision);
}

// Changes to the report reach the memo at the next repaint or at the end of
// the handler, once for a whole batch.
TEST_F(MainFormTest, TheMemoIsRedrawnOncePerBatchOfChanges) {
    QSignalSpy redraws(Control<QPlainTextEdit>(Form, "ReportRichEdit"),
                       &QPlainTextEdit::textChanged);
    for (int i = 0; i < 50; ++i)
        Form.Session().Report().Add("line " + std::to_string(i) + "\tx");
    Form.Session().Report().Exchange(0, 49);
    EXPECT_EQ(redraws.count(), 0);

    Form.Repaint();
    const qsizetype afterBatch = redraws.count();
    // One redraw may emit textChanged more than once, so the exact number is left open. It serves
    // as the mark for the second Repaint, which must add nothing because the report is unchanged.
    EXPECT_GE(afterBatch, 1);
    // Each line is one block. A line break after the last line would open an empty 51st block, so
    // 50 also means that the text ends without one.
    EXPECT_EQ(Control<QPlainTextEdit>(Form, "ReportRichEdit")->document()->blockCount(), 50);
    EXPECT_EQ(Control<QPlainTextEdit>(Form, "ReportRichEdit")->document()->firstBlock().text(),
              QStringLiteral("line 49\tx"));

    Form.Repaint();
    EXPECT_EQ(redraws.count(), afterBatch);
}

// Counts the QEvent::User events delivered to it. Posted to the queue, such an event shows whether
// a call ran the event loop in general or delivered paints alone.
class EventRecorder : public QObject {
public:
    int UserEvents = 0;
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User)
            ++UserEvents;
        return QObject::event(event);
    }
};

// Watches the paint events of the widget it is installed on as an event filter. Returning false
// lets every event go on to the widget, so counting does not stop it from painting.
class PaintCounter : public QObject {
public:
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
};

TEST_F(MainFormTest, RepaintPaintsWhatChangedAndLeavesOtherEventsQueued) {
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    // Works off the events left from showing the window, so that a late first paint is not counted
    // as the effect of Repaint.
    QCoreApplication::processEvents();
    PaintCounter counter;
    Control<QLineEdit>(Form, "AddressEdit")->installEventFilter(&counter);
    EventRecorder queued;
    QCoreApplication::postEvent(&queued, new QEvent(QEvent::User));

    Form.SetText(TInfoBox::Address, "0804A010");
    Form.Repaint();

    EXPECT_GE(counter.Paints, 1);
    // The paint has to happen inside Repaint, without running the rest of the queue; otherwise
    // clicks and keys would start handlers in the middle of a run. The event is held back, not
    // dropped, as the next processEvents shows.
    EXPECT_EQ(queued.UserEvents, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(queued.UserEvents, 1);
}

// A repaint delivers paints only after a change, so each kind of change must
// reach the screen at the next one; with nothing changed it paints nothing.
TEST_F(MainFormTest, EveryChangeOfTheRunsIsPaintedAtTheNextRepaintAndNothingElse) {
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    // The window must be open before the table below is built, because its last case looks up a
    // label in it at once.
    Form.InsightSpeedButtonClick();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.findChild<TInsightForm*>()));
    QCoreApplication::processEvents();
    // Painted is the widget whose paint events are counted, Change the one act that has to make it
    // paint.
    struct TCase {
        QWidget* Painted;
        std::function<void()> Change;
    };
    // The memo is watched through its viewport, since a scroll area paints its contents there and
    // not on itself. Index 5 differs from the initial 0, so the selection case is a real change.
    const TCase cases[] = {
        {Control<QLineEdit>(Form, "AddressEdit"),
         [&] { Form.SetText(TInfoBox::Address, "0804A010"); }},
        {Control<QLineEdit>(Form, "ValidEdit"),
         [&] { Form.SetColour(TInfoBox::Valid, clResultBlue); }},
        {Control<QPushButton>(Form, "ValidateButton"),
         [&] { Form.SetCaption(TRunButton::Validate, "Running"); }},
        {Control<QButtonGroup>(Form, "FunctionSelectionItems")->button(5),
         [&] { Form.SetSelectedIndex(5); }},
        {Control<QPlainTextEdit>(Form, "ReportRichEdit")->viewport(),
         [&] { Form.Session().Report().Add("Max_RTL_IA32_1_a\tPassed"); }},
        {Control<QLabel>(*Form.findChild<TInsightForm*>(), "BatchProgressLabel"),
         [&] {
             Form.Session().Insight().SetBatchProgress(
                 TBatchProgress{"Max_ZRN_IA32_1_a", 3, std::nullopt});
         }},
    };
    for (const TCase& c : cases) {
        PaintCounter counter;
        c.Painted->installEventFilter(&counter);
        c.Change();
        Form.Repaint();
        EXPECT_GE(counter.Paints, 1) << c.Painted->objectName().toStdString();
        // Counting starts again at zero for the second Repaint, which has no change to show and so
        // must deliver no paint.
        counter.Paints = 0;
        Form.Repaint();
        EXPECT_EQ(counter.Paints, 0) << c.Painted->objectName().toStdString();
        // The counter belongs to this pass of the loop and goes out of scope with it, so the
        // widget lets go of it first.
        c.Painted->removeEventFilter(&counter);
    }
}

// Positions that leave the bar as it is shown cost the bar nothing; the last
// one reaches it when the handler ends.
TEST_F(MainFormTest, TheProgressBarTakesOnlyPositionsThatMoveItVisibly) {
    Form.show();
    TMainForm& display = Form;
    QSignalSpy moves(Control<QProgressBar>(Form, "ProgressBar1"), &QProgressBar::valueChanged);

    display.SetProgressMin(0);
    // With the largest 32-bit value as the maximum, 1000 steps fill less than a millionth of the
    // bar, far below one pixel. Hence at most one move is allowed for the whole loop.
    display.SetProgressMax(2147483647);
    for (std::int32_t position = 1; position <= 1000; ++position) {
        display.SetProgressPosition(position);
        display.Repaint();
    }
    EXPECT_LE(moves.count(), 1);
    // Passes on the last position even though it moves nothing visible, so the bar ends at exactly
    // 1000 and not at the last value it happened to take.
    display.SettleProgress();
    EXPECT_EQ(Control<QProgressBar>(Form, "ProgressBar1")->value(), 1000);

    display.SetProgressMin(0);
    display.SetProgressMax(20000);
    // Setting the new range may move the bar as well; those signals must not count among the moves
    // of the loop.
    moves.clear();
    for (std::int32_t position = 0; position <= 20000; ++position)
        display.SetProgressPosition(position);
    // The 20001 positions must give at least one move for each pixel of width, so that the bar
    // runs smoothly, and at most four per pixel plus one. A bar 500 pixels wide would take between
    // 500 and 2001 moves.
    EXPECT_GE(moves.count(), Control<QProgressBar>(Form, "ProgressBar1")->width());
    EXPECT_LE(moves.count(), 4 * Control<QProgressBar>(Form, "ProgressBar1")->width() + 1);
    display.SettleProgress();
    EXPECT_EQ(Control<QProgressBar>(Form, "ProgressBar1")->value(), 20000);
}

TEST_F(MainFormTest, ProgramSelectionRunsTheHandlerOnlyForADifferentIndex) {
    IRunDisplay& display = Form;
    ASSERT_EQ(display.CandidateCount(), CandidateCount);

    display.SetSelectedIndex(12);
    EXPECT_EQ(display.SelectedIndex(), 12);
    EXPECT_EQ(ActiveMaxFunction, CandidateTable[12].Function);
    EXPECT_EQ(display.CandidateName(12), CandidateTable[12].DisplayName);

    // Changing the variable behind the display's back makes a second run of the handler visible:
    // if selecting 12 again ran it, the variable would return to the table's function.
    ActiveMaxFunction = LibraryMax;
    display.SetSelectedIndex(12);
    EXPECT_EQ(ActiveMaxFunction, &LibraryMax);

    // Index 0 differs from the current 12, so here the handler must run and replace LibraryMax.
    display.SetSelectedIndex(0);
    EXPECT_EQ(ActiveMaxFunction, CandidateTable[0].Function);
}

TEST_F(MainFormTest, ClickingAnItemSelectsItsCandidate) {
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    QAbstractButton* item = Control<QButtonGroup>(Form, "FunctionSelectionItems")->button(7);
    // Aims near the left edge at half height, where the circle is drawn. The middle of the item
    // could lie beyond a short text, where a radio button need not take the click.
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(5, item->height() / 2));
    EXPECT_EQ(Control<QButtonGroup>(Form, "FunctionSelectionItems")->checkedId(), 7);
    EXPECT_EQ(ActiveMaxFunction, CandidateTable[7].Function);

    // The item is already checked, so the second click changes no selection and must leave this
    // value alone.
    ActiveMaxFunction = LibraryMax;
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(5, item->height() / 2));
    EXPECT_EQ(ActiveMaxFunction, &LibraryMax);
}

// At 96 dpi in the default style the circles of the candidate list lie
// inside the group's frame, with a free pixel between neighbours.
TEST_F(MainFormTest, CandidateCirclesLieInsideTheFrameApartFromEachOther) {
    const QGroupBox& group = *Control<QGroupBox>(Form, "FunctionSelectionRadioGroup");
    EXPECT_EQ(group.geometry(), QRect(160, 56, 161, 361));
    // Given in the group's own coordinates, in which the circles are compared with it.
    const QRect inside = group.contentsRect();
    QRect previous;
    for (const QAbstractButton* item :
         Control<QButtonGroup>(Form, "FunctionSelectionItems")->buttons()) {
        QStyleOptionButton option;
        option.initFrom(item);
        // The style gives the circle relative to the item, and adding item->pos() moves it into
        // the coordinates of the item's parent.
        const QRect circle = item->style()
                                 ->subElementRect(QStyle::SE_RadioButtonIndicator, &option, item)
                                 .translated(item->pos());
        EXPECT_TRUE(inside.contains(circle)) << item->text().toStdString();
        // A default QRect is invalid, so the first item has no neighbour to be compared with.
        if (previous.isValid()) {
            // bottom() is the last row that belongs to the circle. If that is row 20, the next
            // circle may begin at row 22 at the earliest, which leaves row 21 free.
            EXPECT_GT(circle.top(), previous.bottom() + 1) << item->text().toStdString();
        }
        previous = circle;
    }
}

// Enter and the keypad's Enter press the focused button as Space does: once
// per key press, not while the key is held, and not with Alt.
TEST_F(MainFormTest, EnterPressesTheFocusedButtonOncePerKeyPress) {
    struct TCase {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        bool AutoRepeat;
        int Clicks;
    };
    // Qt reports the keypad's Enter with KeypadModifier, so a handler that insisted on no modifier
    // at all would miss the second case. The third is a key held down, the fourth the Alt
    // combination.
    const TCase cases[] = {
        {Qt::Key_Return, Qt::NoModifier, false, 1},
        {Qt::Key_Enter, Qt::KeypadModifier, false, 1},
        {Qt::Key_Return, Qt::NoModifier, true, 0},
        {Qt::Key_Return, Qt::AltModifier, false, 0},
    };
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    QPushButton* clear = Control<QPushButton>(Form, "ClearButton");
    clear->setFocus();
    QSignalSpy clicks(clear, &QAbstractButton::clicked);
    for (const TCase& c : cases) {
        clicks.clear();
        // Gives Clear something to remove. The spy counts the signals, and the report shows
        // whether the handler behind them ran; in the cases without a click the line stays.
        Form.Session().Report().Add("kept until Clear");
        QKeyEvent press(QEvent::KeyPress, c.Key, c.Modifiers, QString(), c.AutoRepeat);
        QCoreApplication::sendEvent(clear, &press);
        EXPECT_EQ(clicks.count(), c.Clicks) << c.Key << " repeat " << c.AutoRepeat;
        EXPECT_EQ(Form.Session().Report().Count() == 0, c.Clicks == 1);
    }
}

// Korean letters in the locale's encoding reach the boxes, the memo and the
// candidate list as themselves; a candidate's name comes back as the same bytes.
TEST_F(MainFormTest, KoreanTextsPassTheDisplayPortUnchanged) {
    // The display port takes bytes while the widgets hold QString. Each text is therefore written
    // twice, as a plain literal and as a QStringLiteral, to check the conversion between them.
    const std::string runTime = "오전 12시 0분 27초";
    IRunDisplay& display = Form;
    display.SetText(TInfoBox::RunTime, runTime);
    EXPECT_EQ(Control<QLineEdit>(Form, "RunTimeEdit1")->text(),
              QStringLiteral("오전 12시 0분 27초"));

    Form.Session().Report().Add("[26. 1. 5. 오후 1시 2분 3초]");
    display.Repaint();
    EXPECT_EQ(Control<QPlainTextEdit>(Form, "ReportRichEdit")->toPlainText(),
              QStringLiteral("[26. 1. 5. 오후 1시 2분 3초]"));

    display.SetCaption(TRunButton::Benchmark, "실행 중");
    EXPECT_EQ(Control<QPushButton>(Form, "BenchmarkButton")->text(), QStringLiteral("실행 중"));
    // The text is put on the button directly, past the port, to test the way back: CandidateName
    // reads what the button shows and turns it into bytes.
    Control<QButtonGroup>(Form, "FunctionSelectionItems")
        ->button(3)
        ->setText(QStringLiteral("최대_3"));
    EXPECT_EQ(display.CandidateName(3), "최대_3");
}

TEST_F(MainFormTest, AboutIsModalCentredAndClosedByEnter) {
    Form.show();
    Form.Session().Report().Add("kept");
    Form.Repaint();
    const QString title = Form.windowTitle();
    bool answered = false;
    // The callback runs while the click below is still waiting inside the modal box.
    AnswerNextModal([&](QWidget* modal) {
        answered = true;
        EXPECT_EQ(modal, Windows.About.get());
        EXPECT_TRUE(modal->isModal());
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("About"));
        EXPECT_EQ(modal->size(), QSize(227, 213));
        // Equal minimum and maximum sizes mean that the user cannot resize the box.
        EXPECT_EQ(modal->minimumSize(), modal->maximumSize());
        const QPoint screenCentre = modal->screen()->geometry().center();
        const QPoint offCentre = modal->geometry().center() - screenCentre;
        // center() rounds to whole pixels for both rectangles, so a small difference is allowed in
        // either direction.
        EXPECT_LE(std::abs(offCentre.x()), 2);
        EXPECT_LE(std::abs(offCentre.y()), 2);
        // Closes the box, without which the click below would not return.
        QTest::keyClick(modal, Qt::Key_Return);
    });

    Control<QToolButton>(Form, "AboutSpeedButton")->click();

    // If no modal box had come up, the checks in the callback would not have run and could not
    // have failed; this catches that case.
    EXPECT_TRUE(answered);
    EXPECT_FALSE(Windows.About->isVisible());
    EXPECT_EQ(Windows.About->result(), QDialog::Accepted);
    EXPECT_EQ(Form.windowTitle(), title);
    EXPECT_EQ(Control<QPlainTextEdit>(Form, "ReportRichEdit")->toPlainText(),
              QStringLiteral("kept"));
}

// A close request that comes while a handler runs (here About, waiting in its
// modal box) waits like a click: the window closes once the handler is done,
// and its caption says so meanwhile.
TEST_F(MainFormTest, ACloseRequestDuringAHandlerWaitsForItsEnd) {
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    const QString caption = Form.windowTitle();
    bool stayedOpen = false;
    QString waitingCaption;
    AnswerNextModal([&](QWidget* modal) {
        // Asks twice, because the second request must not put the notice in front of the caption
        // again.
        for (int request = 0; request < 2; ++request) {
            // The event is sent straight to the form, which reaches it although the modal box
            // blocks the user's input. A QCloseEvent starts out accepted, so finding it not
            // accepted shows that the form turned it down.
            QCloseEvent event;
            QCoreApplication::sendEvent(&Form, &event);
            stayedOpen = !event.isAccepted() && Form.isVisible();
        }
        waitingCaption = Form.windowTitle();
        QTest::keyClick(modal, Qt::Key_Return);
    });

    Control<QToolButton>(Form, "AboutSpeedButton")->click();

    EXPECT_TRUE(stayedOpen);
    // Said once, however often the close was asked.
    EXPECT_EQ(waitingCaption, QStringLiteral("Closing when the run ends - ") + caption);
    // No events are processed after the click, so the postponed close must have taken place by the
    // time the handler's click returns.
    EXPECT_FALSE(Form.isVisible());
}

TEST_F(MainFormTest, AboutShowsTheVersionBesideTheIconInsideThePanel) {
    const TAboutForm& about = *Windows.About;
    EXPECT_EQ(about.ProgramVersion->text(), QStringLiteral("Version 1.8.1"));
    const QRect place = about.ProgramVersion->geometry();
    // rect() is the panel's area in its own coordinates, the same in which the geometry of its
    // children is given.
    EXPECT_TRUE(about.Panel1->rect().contains(place));
    for (const QLabel* neighbour : {about.ProgramIcon, about.ProductName})
        EXPECT_FALSE(place.intersects(neighbour->geometry()));
}

TEST(HandlerGuardTest, AnErrorEndsTheHandlerAndIsShownWithItsMessage) {
    // These tests do without the windows of the fixture, so the application object has to be set
    // up here.
    EnsureApplication();
    struct TCase {
        std::function<void()> Handler;
        std::string Message;
    };
    // One error of the program's own type and one from the standard library, as the guard must
    // handle both in the same way.
    const TCase cases[] = {
        {[] { throw KestleError("Invalid Function Number"); }, "Invalid Function Number"},
        {[] { throw std::out_of_range("index out of range"); }, "index out of range"},
    };
    for (const TCase& c : cases) {
        bool resumed = false;
        // GoogleTest allows one capture of a stream at a time, so each must be fetched before the
        // next begins. Comparing the whole output also rules out anything beyond the message and
        // its line break.
        testing::internal::CaptureStderr();
        RunGuarded([&] {
            c.Handler();
            // Reached only if the handler returns normally, so a false value shows that the error
            // left the guarded code at the point where it was thrown.
            resumed = true;
        });
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.Message + "\n");
        EXPECT_FALSE(resumed);
    }
    testing::internal::CaptureStderr();
    RunGuarded([] {});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Normal and greyed image, the bottom-left pixel's colour transparent.
TEST(GlyphTest, EveryGlyphHasANormalAndAGreyedImageWithATransparentKeyColour) {
    EnsureApplication();
    for (const QString& path : {SaveResultsGlyphPath, PrintResultsGlyphPath, AboutGlyphPath}) {
        SCOPED_TRACE(path.toStdString());
        const QIcon glyph = TwoImageGlyph(path);
        const QImage normal = glyph.pixmap(QSize(16, 16), QIcon::Normal).toImage();
        const QImage greyed = glyph.pixmap(QSize(16, 16), QIcon::Disabled).toImage();
        // The sizes are asserted, not merely expected, because the pixel reads below need
        // coordinates that lie inside both images.
        ASSERT_EQ(normal.size(), QSize(16, 16));
        ASSERT_EQ(greyed.size(), QSize(16, 16));
        // Row 15 is the last of 16, so (0, 15) is the bottom-left pixel.
        EXPECT_EQ(qAlpha(normal.pixel(0, 15)), 0);
        EXPECT_EQ(qAlpha(greyed.pixel(0, 15)), 0);
        EXPECT_NE(normal, greyed);
        // The two images must differ in colour but share one outline: a pixel is transparent in
        // both or in neither.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                EXPECT_EQ(qAlpha(normal.pixel(x, y)) == 0, qAlpha(greyed.pixel(x, y)) == 0);
    }
    EXPECT_EQ(ProgramIconPixmap().size(), QSize(32, 32));
}

// The test buttons run the tests on the window's report and boxes.
TEST_F(MainFormTest, BenchmarkAndAlignCheckWriteTheWindow) {
    // click() runs the item's handler, which setChecked would not set off as a click. Candidate 3
    // is the one reported below as Max_RTL_IA32_1_d.
    Control<QButtonGroup>(Form, "FunctionSelectionItems")->button(3)->click();
    Control<QPushButton>(Form, "BenchmarkButton")->click();
    ASSERT_EQ(Form.Session().Report().Count(), 1);
    EXPECT_TRUE(Control<QPlainTextEdit>(Form, "ReportRichEdit")
                    ->toPlainText()
                    .startsWith(QStringLiteral("Max_RTL_IA32_1_d\t")));
    EXPECT_FALSE(Control<QLineEdit>(Form, "AddressEdit")->text().isEmpty());
    EXPECT_FALSE(Control<QLineEdit>(Form, "RunTimeEdit1")->text().isEmpty());

    Control<QPushButton>(Form, "AlignCheckButton")->click();
    // The benchmark's single line stays, and the alignment check adds one line for each candidate:
    // 1 + 24 = 25 blocks.
    EXPECT_EQ(Control<QPlainTextEdit>(Form, "ReportRichEdit")->document()->blockCount(),
              1 + CandidateCount);
    EXPECT_TRUE(Control<QLineEdit>(Form, "AlignCheckEdit")->text().isEmpty());
    EXPECT_EQ(Control<QLineEdit>(Form, "AlignCheckEdit")->palette().color(QPalette::Base),
              QColor(0, 128, 0));
}

// The fourth tool button opens one Insight window beside the main one, which
// stays usable; the shortcut opens the same window.
TEST_F(MainFormTest, TheInsightButtonAfterAboutOpensOneNonModalWindow) {
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
    auto* button = Control<QToolButton>(Form, "InsightSpeedButton");
    EXPECT_EQ(button->parentWidget(), Control<QFrame>(Form, "TopPanel"));
    // About ends at 80 + 23 = 103, so this button follows it after a gap of 9 pixels, at the same
    // height and in the same size.
    EXPECT_EQ(button->geometry(), QRect(112, 8, 23, 22));
    EXPECT_EQ(Control<QToolButton>(Form, "AboutSpeedButton")->geometry(), QRect(80, 8, 23, 22));
    EXPECT_FALSE(button->icon().isNull());
    EXPECT_EQ(Form.findChild<TInsightForm*>(), nullptr) << "made before it was asked for";

    button->click();
    auto* insight = Form.findChild<TInsightForm*>();
    ASSERT_NE(insight, nullptr);
    EXPECT_TRUE(insight->isVisible());
    EXPECT_TRUE(insight->isWindow());
    EXPECT_FALSE(insight->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Closing only hides the window. The pointer stays valid, and the shortcut has to show this
    // same object again, as the count of one confirms.
    insight->close();
    // The main window must be active again, since a window shortcut is taken only from the active
    // window.
    Form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
    QTest::keyClick(&Form, Qt::Key_I, Qt::ControlModifier);
    EXPECT_TRUE(insight->isVisible());
    EXPECT_EQ(Form.findChildren<TInsightForm*>().size(), 1);
}

// The Insight window opens right of the main one, which moves to the
// screen's left edge where the room right of it is too small; on a screen
// narrower still it covers as little of the main window as it can.
TEST(PlaceBesideTest, TheTwoWindowsSitSideBySideWhereTheScreenAllows) {
    // The main window's frame runs from x = 90 to 90 + 745 = 835. The Insight window's area is
    // given without its frame, so beside it the area begins at 835 + 4 = 839 and at 82 + 26 = 108,
    // as the first case expects.
    const QRect mainFrame(90, 82, 745, 524);
    const QMargins frame(4, 26, 4, 4);
    const QSize insight(1040, 900);
    // In the first case the wanted size fits: 839 + 1040 + 4 = 1883 is within 1920, and 108 + 900
    // + 4 = 1012 within 1050. On a height of 740 the 900 rows do not fit, so the other cases start
    // at 26 and keep 740 - 26 - 4 = 710 rows.
    const struct {
        QRect Free;
        // Top-left corner of the main window's frame after placing; its y stays at 82 in all
        // cases, only x may change.
        QPoint Main;
        QRect Beside;
    } cases[] = {
        {{0, 0, 1920, 1050}, {90, 82}, {839, 108, 1040, 900}},
        {{0, 0, 1366, 740}, {0, 82}, {749, 26, 613, 710}},
        {{0, 0, 1024, 740}, {0, 82}, {430, 26, 590, 710}},
        {{0, 0, 560, 740}, {0, 82}, {4, 26, 552, 710}},
    };
    for (const auto& c : cases) {
        // 590 is the least width. At 1366 the main window moves to 0 and leaves 1366 - 749 - 4 =
        // 613, which is enough. At 1024 too little is left, so the width stays 590 and the window
        // is set against the right edge, at 1024 - 4 - 590 = 430. At 560 not even that fits, and
        // the area shrinks to 560 - 8 = 552.
        const TSideBySide places = PlaceBeside(mainFrame, frame, insight, 590, c.Free);
        EXPECT_EQ(places.Main, c.Main) << c.Free.width();
        EXPECT_EQ(places.Beside, c.Beside) << c.Free.width();
    }
}

// Keys and clicks as the window system hands them to a window: queued.
void PostKey(QWindow* window, Qt::Key key) {
    // postEvent takes ownership of the event and deletes it after delivery, so each one must be
    // made with new.
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
        QCoreApplication::postEvent(window, new QKeyEvent(type, key, Qt::NoModifier));
}
// Posts a press and a release at the middle of the control. The form must have been shown, because
// windowHandle() is null until the native window exists, and it must be an ancestor of the control
// for mapTo to work.
void PostClick(QWidget& form, const QWidget& control) {
    const QPointF at = control.mapTo(&form, control.rect().center());
    const QPointF global = form.mapToGlobal(at);
    QCoreApplication::postEvent(form.windowHandle(),
                                new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    // The last arguments give the button that changed and then the buttons still held: on release
    // the left one has changed and none is held.
    QCoreApplication::postEvent(form.windowHandle(),
                                new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

// Escape during a batch asks whether to stop it. Confirmed, the batch ends
// before its next candidate with what ran in the report and no block in the
// log; declined, it runs on. Any other input waits for the batch's end.
TEST_F(MainFormTest, EscapeStopsABatchOnceConfirmedAndOtherInputWaitsForItsEnd) {
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    auto* benchmarkAll = Control<QPushButton>(Form, "BenchmarkAllButton");
    // The text is written through the reference when the box opens, during a later click, so the
    // string passed in must outlive that click.
    const auto answer = [](QMessageBox::StandardButton choice, QString& asked) {
        AnswerNextModal([choice, &asked](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            asked = box->text();
            box->button(choice)->click();
        });
    };
    QString asked;
    // Queued before the click because the batch runs inside click() on this same thread; nothing
    // could be posted from here once it has begun.
    PostKey(Form.windowHandle(), Qt::Key_Escape);
    answer(QMessageBox::Yes, asked);
    benchmarkAll->click();
    EXPECT_TRUE(asked.startsWith(QStringLiteral("Stop the run?"))) << asked.toStdString();
    // One candidate had run when the stop was confirmed, and its line is kept.
    EXPECT_EQ(Form.Session().Report().Count(), 1);
    EXPECT_EQ(benchmarkAll->text(), QStringLiteral("Benchmark All"));
    EXPECT_TRUE(Windows.Services.LogFiles.Files.empty());

    // Emptied so that the check after the second batch sees that batch's question and not the text
    // left from the first.
    asked.clear();
    Control<QPushButton>(Form, "ClearButton")->click();
    // The click stands in the queue ahead of Escape. The batch must get past it to the key without
    // carrying it out or losing it.
    PostClick(Form, *Control<QPushButton>(Form, "ClearButton"));
    PostKey(Form.windowHandle(), Qt::Key_Escape);
    answer(QMessageBox::No, asked);
    benchmarkAll->click();
    EXPECT_FALSE(asked.isEmpty());
    // All 24 candidates reported, so Clear did not run in between and the declined question did
    // not end the batch.
    EXPECT_EQ(Form.Session().Report().Count(), 24) << "the click waited for the batch";
    EXPECT_EQ(Windows.Services.LogFiles.Appends, 1);
    // Now the click that was held back is delivered, and Clear empties the finished report.
    QCoreApplication::processEvents();
    EXPECT_EQ(Form.Session().Report().Count(), 0) << "then Clear took effect";
}

// Opened, the Insight window takes its place beside the main one.
TEST_F(MainFormTest, TheInsightWindowOpensBesideTheMainWindow) {
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    Control<QToolButton>(Form, "InsightSpeedButton")->click();
    auto* insight = Form.findChild<TInsightForm*>();
    const QRect free = Form.screen()->availableGeometry();
    EXPECT_GT(insight->frameGeometry().left(), Form.frameGeometry().left());
    // A window that was never placed could be left at the origin, so this and the check of the
    // left edges show that a position was chosen.
    EXPECT_NE(insight->geometry().topLeft(), QPoint(0, 0));
    EXPECT_TRUE(free.contains(insight->frameGeometry()));
}

// A benchmark shows in the open window when the window repaints, as during a
// batch, and Clear empties it with the report.
TEST_F(MainFormTest, TheInsightWindowFollowsEveryRepaintAndEmptiesWithClear) {
    Control<QToolButton>(Form, "InsightSpeedButton")->click();
    // findChild searches the whole tree below the form, so it reaches the grid inside the Insight
    // window.
    const auto* grid = Form.findChild<QTableWidget*>(QStringLiteral("CandidateGrid"));
    ASSERT_NE(grid, nullptr);
    constexpr int RunsColumn = 4;
    // Ties the fixed column number to its heading, so that a moved column fails here and not with
    // a puzzling count below.
    ASSERT_EQ(grid->horizontalHeaderItem(RunsColumn)->text(), QStringLiteral("Runs"));
    const auto runsOf = [&](int row) { return grid->item(row, RunsColumn)->text(); };

    TRunRecord run;
    run.CandidateIndex = 5;
    run.CandidateName = "Max_TQW_IA32_1_b";
    run.Milliseconds = 900;
    // Goes straight into the session, past any handler, so nothing but the Repaint below can bring
    // it to the grid.
    Form.Session().Insight().Add(run);
    EXPECT_EQ(runsOf(5), QStringLiteral("0")) << "redrawn before the repaint";
    Form.Repaint();
    EXPECT_EQ(runsOf(5), QStringLiteral("1"));

    Control<QButtonGroup>(Form, "FunctionSelectionItems")->button(3)->click();
    Control<QPushButton>(Form, "BenchmarkButton")->click();
    // Here no Repaint is called by the test: the click on Benchmark has to refresh the grid by
    // itself.
    EXPECT_EQ(runsOf(3), QStringLiteral("1"));

    Control<QPushButton>(Form, "ClearButton")->click();
    EXPECT_EQ(runsOf(3), QStringLiteral("0"));
    EXPECT_EQ(runsOf(5), QStringLiteral("0"));
}

// Routines load from the Insight window into the session, one file at a
// time, beside the 24 of the main window's list, and go with Unload.
TEST_F(MainFormTest, TheInsightWindowLoadsRoutinesWithoutTouchingTheList) {
    // The file names map to the texts that loading will find. The second line of mine.txt is
    // malformed, and other.txt is present but not chosen, so neither may add a routine.
    Windows.Services.RoutineFiles.Files = {{"mine.txt", "MyMax: 39 d0 7d 02 89 d0 c3\nBad: zz\n"},
                                           {"other.txt", "Other: 89 d0 c3\n"}};
    Control<QToolButton>(Form, "InsightSpeedButton")->click();
    auto* insight = Form.findChild<TInsightForm*>();
    // Emits the signal in place of choosing files in a dialog. gone.txt is not among the files
    // above and comes first, which shows that a file that cannot be read does not keep the next
    // one from loading.
    emit insight->RoutineFilesChosen({QStringLiteral("gone.txt"), QStringLiteral("mine.txt")});
    ASSERT_EQ(Form.Session().LoadedRoutines().Routines().size(), 1u);
    EXPECT_EQ(Control<QLabel>(*insight, "LoadNoteLabel")->text(),
              QStringLiteral("Loaded mine.txt but not Bad (line 2: 'z' is not a hex digit)"));
    const auto* grid = Control<QTableWidget>(*insight, "CandidateGrid");
    // One loaded routine adds four rows after the 24 built-in ones: 24 + 4 = 28. Its copies take
    // rows 24 to 27, so MyMax_d is the last.
    EXPECT_EQ(grid->rowCount(), 28);
    EXPECT_EQ(grid->item(27, 0)->text(), QStringLiteral("MyMax_d"));
    EXPECT_EQ(Form.CandidateCount(), 24);
    EXPECT_EQ(Control<QButtonGroup>(Form, "FunctionSelectionItems")->buttons().size(), 24);

    Control<QPushButton>(*insight, "UnloadButton")->click();
    EXPECT_TRUE(Form.Session().LoadedRoutines().Routines().empty());
    EXPECT_EQ(grid->rowCount(), 24);
}

// A copy benchmarked from the Insight window reports as a built-in does;
// one that breaks the calling rule is told why and runs no further.
TEST_F(MainFormTest, TheInsightWindowBenchmarksALoadedCopyOrSaysWhatBrokeIt) {
    // MyMax as above; Clobber does the same after mov ebx, 1.
    Windows.Services.RoutineFiles.Files = {
        {"mine.txt",
         "MyMax: 39 d0 7d 02 89 d0 c3\nClobber: bb 01 00 00 00 39 d0 7d 02 89 d0 c3\n"}};
    Control<QToolButton>(Form, "InsightSpeedButton")->click();
    auto* insight = Form.findChild<TInsightForm*>();
    emit insight->RoutineFilesChosen({QStringLiteral("mine.txt")});
    auto* box = Control<QComboBox>(*insight, "LoadedCopyBox");
    auto* note = Control<QLabel>(*insight, "LoadNoteLabel");

    // No copy has been picked yet, so the box's initial entry, MyMax_a, is the one that runs.
    Control<QPushButton>(*insight, "BenchmarkCopyButton")->click();
    ASSERT_EQ(Form.Session().Report().Count(), 1);
    // The time at the end of the line varies from run to run, so only the ten characters before it
    // are compared: the seven of the name, a tab, the 0 and another tab.
    EXPECT_EQ(Form.Session().Report().Get(0).substr(0, 10), "MyMax_a\t0\t");
    EXPECT_TRUE(note->text().startsWith(QStringLiteral("MyMax_a took ")))
        << note->text().toStdString();
    // Rows count from 0 and the built-ins fill 0 to 23, so row CandidateCount is the first loaded
    // copy; column 4 holds its runs.
    EXPECT_EQ(Control<QTableWidget>(*insight, "CandidateGrid")->item(CandidateCount, 4)->text(),
              QStringLiteral("1"));

    // With four copies to a routine, entries 0 to 3 belong to MyMax and 4 to 7 to Clobber, so 5 is
    // Clobber_b.
    box->setCurrentIndex(5);
    Control<QPushButton>(*insight, "BenchmarkCopyButton")->click();
    EXPECT_EQ(note->text(), QStringLiteral("Clobber_b not benchmarked: it changed EBX"));
    // Still the one line from MyMax_a: the refused copy leaves nothing in the report.
    EXPECT_EQ(Form.Session().Report().Count(), 1);
    EXPECT_TRUE(Windows.Services.LogFiles.Files.empty());
}

} // namespace
