/*
 * Checks TInsightForm, the window that shows benchmark records as a table, a ranking, verdicts and
 * a chart, and that runs duels and takes in routine files. Data goes one way: a test changes
 * Records, then calls Sync or shows the form, and reads the widgets back by object name. Requests
 * go the other way, as signals that the test records or answers in the place of the program. Line
 * maps are given for fixed addresses, so places do not depend on the link. Duels run on made-up
 * sections and a fake clock, which makes their figures exact.
 */
#include "AppTestSupport.h"

#include "app/InsightChart.h"
#include "app/InsightUnit.h"
#include "platform/KestleError.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeSystemTexts.h"
#include "tests/support/FakeUserLocale.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCategoryAxis>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScatterSeries>
#include <QScreen>
#include <QSignalSpy>
#include <QSplitter>
#include <QSvgRenderer>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <tuple>

namespace {

// The block at 48 modulo 64, where the third ZRN copy crosses a line.
constexpr std::uint32_t BlockAt48 = 0x08049030;
// CandidateTable holds four copies, a to d, for each implementation, so a copy's index is four
// times the implementation's place plus its letter: 8 is copy a of the third and 10 its copy c.
// While the table is unsorted, these are its row numbers too.
constexpr int ZrnA = 8, ZrnC = 10;

// Makes a run whose other slice figures follow from the best slice: an interference of 0.125,
// shown as 12.5%, and three ticks for each nanosecond, so 0.448 ns gives 1.344 ticks. Core cycles
// and counters stay unset, and a test that needs them fills them in. The index must lie within
// CandidateTable.
TRunRecord RunOf(int index, double bestSliceNs, std::int64_t milliseconds) {
    TRunRecord run;
    run.CandidateIndex = index;
    run.CandidateName = std::string(CandidateTable[static_cast<std::size_t>(index)].DisplayName);
    run.Milliseconds = milliseconds;
    run.Slices = TSliceFigures{bestSliceNs, bestSliceNs * 1.02, 0.125, bestSliceNs * 3.0, 3.0};
    return run;
}

// The figures of the value axis's labels, as the chart draws them, from the bottom.
QStringList AxisFigures(const TInsightChartView& chart) {
    // The chart places its labels while events are handled, so they have to be processed before
    // the scene is read.
    QCoreApplication::processEvents();
    QList<const QGraphicsTextItem*> labels;
    // Takes whole numbers and decimals with a point or a comma, so titles and the names of
    // implementations drop out.
    const QRegularExpression figure(QStringLiteral("^\\d+([.,]\\d+)?$"));
    for (const QGraphicsItem* item : chart.scene()->items())
        if (const auto* text = dynamic_cast<const QGraphicsTextItem*>(item))
            if (text->isVisible() && figure.match(text->toPlainText()).hasMatch())
                labels << text;
    // Scene coordinates grow downwards: the label with the largest top is the lowest on the axis
    // and comes first.
    std::sort(labels.begin(), labels.end(), [](const auto* a, const auto* b) {
        return a->sceneBoundingRect().top() > b->sceneBoundingRect().top();
    });
    QStringList figures;
    for (const QGraphicsTextItem* label : labels)
        figures << label->toPlainText();
    return figures;
}

class InsightFormTest : public ::testing::Test {
protected:
    // Three runs of a copy that crosses no line and three of one that does.
    void AddBenchRuns() {
        // The medians are 0.362 ns and 817 ms for copy a. Below, copy c has 0.448 ns and 1032 ms.
        // Taken as one implementation, the six figures have the median 0.406, halfway between
        // 0.371 and 0.441.
        for (const auto& [figure, ms] : {std::pair{0.362, 812}, {0.359, 817}, {0.371, 830}})
            Records.Add(RunOf(ZrnA, figure, ms));
        for (const auto& [figure, ms] : {std::pair{0.448, 1032}, {0.452, 1040}, {0.441, 1020}})
            Records.Add(RunOf(ZrnC, figure, ms));
    }

    // Finds the column by its heading, so that a new column does not break the tests. A cell
    // without an item reads as empty, just like one without text; an unknown heading is a failure.
    // The row is the one on display, which is the candidate's index only until the table is
    // sorted.
    QString Cell(int row, const char* header) const {
        const auto* grid = Form.findChild<QTableWidget*>(QStringLiteral("CandidateGrid"));
        for (int column = 0; column < grid->columnCount(); ++column)
            if (grid->horizontalHeaderItem(column)->text() == QLatin1String(header))
                return grid->item(row, column) ? grid->item(row, column)->text() : QString();
        ADD_FAILURE() << "no column " << header;
        return {};
    }
    // Hidden columns still have a heading and cells, so Cell would read them; whether the user
    // sees one has to be asked separately.
    bool ColumnShown(const char* header) const {
        const auto* grid = Form.findChild<QTableWidget*>(QStringLiteral("CandidateGrid"));
        for (int column = 0; column < grid->columnCount(); ++column)
            if (grid->horizontalHeaderItem(column)->text() == QLatin1String(header))
                return !grid->isColumnHidden(column);
        ADD_FAILURE() << "no column " << header;
        return false;
    }
    QString LabelText(const char* name) const {
        return Form.findChild<QLabel*>(QLatin1String(name))->text();
    }
    // Gives the lines in the order of the list, so a test can compare a whole list at once or look
    // for one line.
    QStringList Lines(const char* name) const {
        const auto* list = Form.findChild<QListWidget*>(QLatin1String(name));
        QStringList lines;
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        return lines;
    }
    TInsightChartView& Chart() const {
        return *Form.findChild<TInsightChartView*>(QStringLiteral("ChartView"));
    }

    // The order of the members matters: the application comes before any widget, and Form comes
    // last because it is given the others, so it is also the first to be destroyed.
    TWithApplication Application;
    TFakeUserLocale Locale;
    TInsightRecords Records{Locale, LineMapAt(BlockAt48)};
    TFakeSystemTexts System;
    TFakeClock Clock;
    TMemoryLogReading LogReading;
    // Real files: the exports are read back from a scratch folder.
    TCandidatePlacement Candidates{SystemExecutableMemory()};
    TLoadedRoutines Loaded{SystemExecutableMemory()};
    // The whole files here are those of the system, not the ones in memory that other tests use.
    TInsightForm Form{Records, Candidates, Loaded,
                      System,  Clock,      {Locale, LogReading, SystemWholeFiles()}};
};

TEST_F(InsightFormTest, TheDataButtonOpensOneDataView) {
    auto* button = Form.findChild<QPushButton*>(QStringLiteral("DataButton"));
    ASSERT_NE(button, nullptr);
    button->click();
    button->click();
    const QList<QWidget*> views = Form.findChildren<QWidget*>(QStringLiteral("InsightDataView"));
    // A second click must bring back the view of the first, not add one. The view belongs to the
    // form, which is how findChildren finds it, yet it is a window of its own.
    ASSERT_EQ(views.size(), 1);
    EXPECT_TRUE(views[0]->isVisible());
    EXPECT_TRUE(views[0]->isWindow());
}

TEST_F(InsightFormTest, ShowsEachCandidatesPlaceAndFiguresOnceShown) {
    AddBenchRuns();
    Form.Sync();
    // Sync on a hidden form leaves the table as it was. No further Sync follows below, so showing
    // the form has to bring it up to date.
    EXPECT_EQ(Cell(ZrnC, "Runs"), QString()) << "a hidden window is not drawn";

    Form.show();
    EXPECT_EQ(Cell(ZrnC, "Candidate"), QStringLiteral("Max_ZRN_IA32_1_c"));
    // The copy starts 140 bytes into the block: 0x08049030 + 0x8C = 0x080490BC, which is 60 modulo
    // 64. Its six bytes lie at 60 to 65 and so cross the line at 64.
    EXPECT_EQ(Cell(ZrnC, "Address"), QStringLiteral("080490BC"));
    EXPECT_EQ(Cell(ZrnC, "Offset mod 64"), QStringLiteral("60"));
    EXPECT_EQ(Cell(ZrnC, "Crosses"), QStringLiteral("64-byte line"));
    EXPECT_EQ(Cell(ZrnC, "Runs"), QStringLiteral("3"));
    EXPECT_EQ(Cell(ZrnC, "ms median"), QStringLiteral("1032.0"));
    EXPECT_EQ(Cell(ZrnC, "ms min"), QStringLiteral("1020.0"));
    EXPECT_EQ(Cell(ZrnC, "ms max"), QStringLiteral("1040.0"));
    EXPECT_EQ(Cell(ZrnC, "Best slice ns/call"), QStringLiteral("0.448"));
    EXPECT_EQ(Cell(ZrnC, "Interference %"), QStringLiteral("12.5"));
    // Three ticks for each nanosecond, as RunOf sets them: 0.448 x 3 = 1.344, shown with two
    // decimals.
    EXPECT_EQ(Cell(ZrnC, "Ticks/call"), QStringLiteral("1.34"));
    // Runs without calibration slices have no cycles; without performance
    // counters their columns are hidden.
    EXPECT_EQ(Cell(ZrnC, "Cycles/call"), QString());
    EXPECT_EQ(Cell(ZrnC, "GHz"), QString());
    EXPECT_FALSE(ColumnShown("Instructions/call"));
    EXPECT_FALSE(ColumnShown("Counted cycles/call"));
    EXPECT_FALSE(ColumnShown("Branch misses/call"));
    EXPECT_EQ(Cell(ZrnA, "Crosses"), QStringLiteral("no"));
    // A copy without runs shows a count of zero, but its figures stay empty rather than zero.
    EXPECT_EQ(Cell(0, "Runs"), QStringLiteral("0"));
    EXPECT_EQ(Cell(0, "ms median"), QString());

    EXPECT_EQ(Lines("VerdictList").size(), 6);
    EXPECT_TRUE(Lines("VerdictList")
                    .contains(QStringLiteral(
                        "Max_ZRN_IA32_1: too few runs to tell its copies apart: 5 of each copy "
                        "needed")))
        << Lines("VerdictList").join(QLatin1Char('\n')).toStdString();
    // Three runs against three do not show the crossing copy slower: its runs count.
    EXPECT_EQ(LabelText("ConclusionLabel"),
              QStringLiteral("Max_ZRN_IA32_1 alone has runs: 0.406 ns per call"));
}

// Clicking a header sorts by the column's values, not their text; later runs
// land in their candidate's row and the order follows them.
TEST_F(InsightFormTest, TheTableSortsByAColumnsValuesAndKeepsRowsWithTheirCandidates) {
    Records.Add(RunOf(ZrnA, 0.362, 812));
    Records.Add(RunOf(ZrnC, 0.448, 1032));
    Records.Add(RunOf(0, 1.25, 1930)); // 1930 sorts before 812 as text
    Form.show();
    auto* grid = Form.findChild<QTableWidget*>(QStringLiteral("CandidateGrid"));
    const auto column = [&](const char* header) {
        for (int c = 0; c < grid->columnCount(); ++c)
            if (grid->horizontalHeaderItem(c)->text() == QLatin1String(header))
                return c;
        return -1;
    };
    // Joins the name and one column for the first rows on display, which shows both the order and
    // that a figure stands beside its own candidate.
    const auto top = [&](int rows, const char* header) {
        QStringList shown;
        for (int row = 0; row < rows; ++row)
            shown << grid->item(row, 0)->text() + QLatin1Char(' ') +
                         grid->item(row, column(header))->text();
        return shown;
    };
    // A real click on the heading, five pixels inside the section, so that the test covers the way
    // a user sorts and not just the sorting itself.
    QTest::mouseClick(
        grid->horizontalHeader()->viewport(), Qt::LeftButton, {},
        QPoint(grid->horizontalHeader()->sectionViewportPosition(column("ms min")) + 5, 5));
    // A copy without a figure comes after those that have one; an empty cell must not sort as
    // zero.
    EXPECT_EQ(top(4, "ms min"), (QStringList{"Max_ZRN_IA32_1_a 812.0", "Max_ZRN_IA32_1_c 1032.0",
                                             "Max_RTL_IA32_1_a 1930.0", "Max_RTL_IA32_1_b "}));

    // The new run takes copy c's minimum from 1032 to 700, below the 812 of copy a, so the sync
    // has to swap two rows that are already sorted.
    Records.Add(RunOf(ZrnC, 0.440, 700));
    Form.Sync();
    EXPECT_EQ(top(4, "ms min"), (QStringList{"Max_ZRN_IA32_1_c 700.0", "Max_ZRN_IA32_1_a 812.0",
                                             "Max_RTL_IA32_1_a 1930.0", "Max_RTL_IA32_1_b "}));
    // Still in the order of the minimum: the counts have moved along with their rows.
    EXPECT_EQ(top(3, "Runs"),
              (QStringList{"Max_ZRN_IA32_1_c 2", "Max_ZRN_IA32_1_a 1", "Max_RTL_IA32_1_a 1"}));

    // Sorting by the first column has to give back the order of CandidateAt, row by row.
    grid->sortByColumn(column("Candidate"), Qt::AscendingOrder);
    for (int row = 0; row < grid->rowCount(); ++row)
        EXPECT_EQ(grid->item(row, 0)->text(), QLatin1String(CandidateAt(row).DisplayName));
}

// The whole ranking, each with its verdict against the next, under a heading
// that gives the margin of a tie.
TEST_F(InsightFormTest, ShowsTheRankingWithEachNeighboursVerdict) {
    AddBenchRuns();
    // The median is 0.421, which puts this implementation behind the 0.406 of the other one.
    for (const double figure : {0.421, 0.418, 0.425})
        Records.Add(RunOf(0, figure, 700));
    Form.show();
    // Each verdict stands with the better of two neighbours, so the last one ranked has none. The
    // interval from -6.9% to 17.4% holds zero and reaches beyond the 3% margin, so it shows
    // neither a difference nor a tie. Implementations without runs follow without a number.
    EXPECT_EQ(Lines("RankingList"),
              (QStringList{QStringLiteral("1. Max_ZRN_IA32_1: 0.406 ns per call over 6 runs; "
                                          "Max_RTL_IA32_1 and Max_ZRN_IA32_1 are too close to "
                                          "tell after 3 and 6 runs (-6.9% to 17.4%)"),
                           QStringLiteral("2. Max_RTL_IA32_1: 0.421 ns per call over 3 runs"),
                           QStringLiteral("Max_TQW_IA32_1: no runs yet"),
                           QStringLiteral("Max_TQW_Pas_1: no runs yet"),
                           QStringLiteral("Max_Ulk_IA32_1: no runs yet"),
                           QStringLiteral("Max_Ulk_Pas_1: no runs yet")}));
    QStringList headings;
    for (const QLabel* label : Form.findChildren<QLabel*>())
        headings << label->text();
    EXPECT_TRUE(
        headings.contains(QStringLiteral("Ranking (a tie: the interval within 3% either way)")))
        << headings.join('\n').toStdString();
    EXPECT_TRUE(headings.contains(QStringLiteral(
        "Copies of each implementation (a tie: the interval within 3% either way)")));
}

TEST_F(InsightFormTest, FollowsTheRecordsAsTheyChangeAndEmptiesWithThem) {
    Form.show();
    EXPECT_EQ(LabelText("ConclusionLabel"), QStringLiteral("No benchmark runs yet"));
    AddBenchRuns();
    // Three conditions are set and the third field is left empty, which makes the three warnings
    // counted below.
    Records.SetMachineConditions({true, true, {}, true});
    Form.Sync();
    EXPECT_EQ(Cell(ZrnA, "Runs"), QStringLiteral("3"));
    EXPECT_EQ(Lines("WarningList").size(), 3) << Lines("WarningList").join('\n').toStdString();

    // Clearing the records must reach every view: the table, the conclusion, the points of the
    // chart and the rings around them.
    Records.Clear();
    Form.Sync();
    EXPECT_EQ(Cell(ZrnA, "Runs"), QStringLiteral("0"));
    EXPECT_EQ(Cell(ZrnA, "Best slice ns/call"), QString());
    EXPECT_EQ(LabelText("ConclusionLabel"), QStringLiteral("No benchmark runs yet"));
    EXPECT_EQ(Chart().CopySeries(0).count(), 0);
    EXPECT_EQ(Chart().CrossingSeries().count(), 0);
}

// The line map follows the block when it moves, shading included.
TEST_F(InsightFormTest, ThePlacesFollowTheBlocksPlacement) {
    Form.show();
    const auto* grid = Form.findChild<QTableWidget*>(QStringLiteral("CandidateGrid"));
    // The position of the column, needed because background and tip belong to the item and Cell
    // gives only its text.
    constexpr int CrossesColumn = 3;
    ASSERT_EQ(Cell(ZrnC, "Crosses"), QStringLiteral("64-byte line"));
    // Kept from before the move and compared later, so that the test does not depend on a certain
    // colour.
    const QBrush shaded = grid->item(ZrnC, CrossesColumn)->background();
    // Marked as a place, not as a cost: crossing costs nothing on some processors.
    EXPECT_EQ(grid->item(ZrnC, CrossesColumn)->toolTip(),
              QStringLiteral("Its bytes cross a 64-byte line: slower on some processors, no "
                             "slower on others; the verdicts say what these runs show"));

    // The block goes from 48 to 16 modulo 64 and copy c from 60 to 28. Its bytes at 28 to 33 now
    // cross the boundary at 32 but no line, so it loses both the shading and the tip.
    Records.PlaceBlock(TBlockPlacement::bpLineOffset16, LineMapAt(BlockAt48 - 32));
    Form.Sync();
    EXPECT_EQ(Cell(ZrnC, "Offset mod 64"), QStringLiteral("28"));
    EXPECT_EQ(Cell(ZrnC, "Crosses"), QStringLiteral("32-byte boundary"));
    EXPECT_NE(grid->item(ZrnC, CrossesColumn)->background(), shaded);
    EXPECT_EQ(grid->item(ZrnC, CrossesColumn)->toolTip(), QString());
    EXPECT_EQ(grid->item(ZrnC, CrossesColumn)->background(),
              grid->item(0, CrossesColumn)->background());
}

// Where the runs of branch-free copies show that crossing costs nothing here,
// the crossing copies lose their shading; where one shows a cost it is back.
TEST_F(InsightFormTest, CrossingsAreShadedAsCostlyOnlyWhereTheRunsDoNotShowOtherwise) {
    Form.show();
    const auto* grid = Form.findChild<QTableWidget*>(QStringLiteral("CandidateGrid"));
    constexpr int CrossesColumn = 3;
    const QBrush shaded = grid->item(ZrnC, CrossesColumn)->background();
    const QBrush plain = grid->item(ZrnA, CrossesColumn)->background();
    ASSERT_NE(shaded, plain);
    // The medians are 1.186 for copy c and 1.166 for copy a: 0.020 ns or 1.7% more. The interval
    // is 0.9% to 2.5%, so there is a difference, but all of it lies below the 3% margin.
    for (const double figure : {1.179, 1.186, 1.195, 1.183, 1.190})
        Records.Add(RunOf(ZrnC, figure, 2100));
    for (const double figure : {1.161, 1.166, 1.173, 1.164, 1.169})
        Records.Add(RunOf(ZrnA, figure, 2080));
    Form.Sync();
    EXPECT_EQ(
        Lines("CrossingList"),
        (QStringList{
            QStringLiteral("This processor shows no cost for crossing a 64-byte "
                           "line beyond the 3% tie margin (Max_ZRN_IA32_1)"),
            QStringLiteral("Max_ZRN_IA32_1: crossing a line costs less than the 3% tie margin "
                           "here: copy c, which crosses a 64-byte line, takes 1.7% longer "
                           "(0.9-2.5%) than copy a over 5 and 5 runs: 0.020 ns per call more"),
            QStringLiteral("Max_Ulk_Pas_1: too few runs to tell whether crossing a line costs "
                           "here: copy c crosses a 64-byte line; an interval needs 4 runs of the "
                           "crossing copies and as many of the others; these have 0 and 0 runs")}));
    // The copy still crosses the line; just the shading, which stands for a cost, is gone, and the
    // tip explains why.
    EXPECT_EQ(grid->item(ZrnC, CrossesColumn)->background(), plain);
    EXPECT_EQ(grid->item(ZrnC, CrossesColumn)->toolTip(),
              QStringLiteral("Its bytes cross a 64-byte line, which the runs show costs no more "
                             "than the tie margin on this processor: see \"Crossing a 64-byte "
                             "line\""));

    // The copies of the sixth implementation: 20 is its copy a and 22 its copy c, the one that
    // crosses a line in this block.
    constexpr int UlkPasA = 20, UlkPasC = 22;
    // Four runs of each are the fewest that give an interval. The medians are 0.450 and 0.361, so
    // crossing costs about a quarter here, far beyond the margin.
    for (const double figure : {0.448, 0.452, 0.441, 0.460})
        Records.Add(RunOf(UlkPasC, figure, 1030));
    for (const double figure : {0.362, 0.359, 0.371, 0.360})
        Records.Add(RunOf(UlkPasA, figure, 820));
    Form.Sync();
    EXPECT_EQ(Lines("CrossingList").front(),
              QStringLiteral("This processor shows a cost for crossing a 64-byte line "
                             "(Max_Ulk_Pas_1)"));
    // One implementation that shows a cost is enough: the shading returns to copy c of the other
    // one as well, although its own runs have shown none.
    EXPECT_EQ(grid->item(ZrnC, CrossesColumn)->background(), shaded);
}

// The chooser asks for a placement; what it then shows is the records' own,
// so a refused move leaves it where the block stayed.
TEST_F(InsightFormTest, PlacementChooserAsksForTheChosenPlacementAndShowsTheRecordsOwn) {
    // The handler plays the part of the program: it notes the request and moves the block in the
    // records only while granted is true. With false it answers like a move that failed.
    std::vector<TBlockPlacement> chosen;
    bool granted = true;
    QObject::connect(&Form, &TInsightForm::PlacementChosen, [&](TBlockPlacement placement) {
        chosen.push_back(placement);
        if (granted)
            Records.PlaceBlock(placement, LineMapAt(BlockAt48 - 32));
    });
    Form.show();
    auto* box = Form.findChild<QComboBox*>(QStringLiteral("PlacementBox"));
    // As linked, and the four offsets 0, 16, 32 and 48.
    ASSERT_EQ(box->count(), 5);
    // Each with its offset, and the placement that puts the block where it
    // lies as linked, which depends on the link, says so.
    const unsigned linked = LineOffsetOfBlock(CandidateBlock());
    const auto atOffset = [&](unsigned offset) {
        return QStringLiteral("at offset %1 in a 64-byte line%2")
            .arg(offset)
            .arg(offset == linked ? QStringLiteral(", as linked") : QString());
    };
    EXPECT_EQ(box->currentText(),
              QStringLiteral("as linked, at offset %1 in a 64-byte line").arg(linked));
    // Items 1 to 4 stand for 16 x (item - 1): item 3 is offset 32.
    for (int item = 1; item < box->count(); ++item)
        EXPECT_EQ(box->itemText(item), atOffset(16 * static_cast<unsigned>(item - 1)));

    box->setFocus();
    // Each key press moves the choice by one item and asks for it at once, so two presses make two
    // requests.
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(chosen,
              (std::vector{TBlockPlacement::bpLineOffset0, TBlockPlacement::bpLineOffset16}));
    // No Sync has been called: the form has to read the records again by itself once the signal
    // has been handled.
    EXPECT_EQ(box->currentText(), atOffset(16));
    EXPECT_EQ(Cell(ZrnC, "Offset mod 64"), QStringLiteral("28"));

    granted = false;
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(chosen.back(), TBlockPlacement::bpLineOffset32);
    // The request went out, but the records still say 16, so the box must go back from the item
    // that the key had reached.
    EXPECT_EQ(box->currentText(), atOffset(16));

    // Placed from elsewhere (the command line), the chooser shows it too.
    Records.PlaceBlock(TBlockPlacement::bpLineOffset48, LineMapAt(BlockAt48));
    // This move did not start from the chooser, so the form learns of it only through Sync.
    Form.Sync();
    EXPECT_EQ(box->currentText(), atOffset(48));
}

TEST_F(InsightFormTest, SaysDuringABatchWhatRunsAndWhatIsLeft) {
    Form.show();
    // Without an estimate the time is left out; 95.4 seconds become 1:35, and 0.2 seconds 0:00.
    // The last case has no batch and must clear the label that the one before it has filled.
    const struct {
        std::optional<TBatchProgress> Batch;
        const char* Shown;
    } cases[] = {
        {TBatchProgress{"Max_TQW_IA32_1_b", 17, std::nullopt}, "Running Max_TQW_IA32_1_b; 17 left"},
        {TBatchProgress{"Max_TQW_IA32_1_c", 16, 95.4},
         "Running Max_TQW_IA32_1_c; 16 left, about 1:35 to go"},
        {TBatchProgress{"Max_Ulk_Pas_1_d", 0, 0.2},
         "Running Max_Ulk_Pas_1_d; 0 left, about 0:00 to go"},
        {std::nullopt, ""},
    };
    for (const auto& c : cases) {
        Records.SetBatchProgress(c.Batch);
        Form.Sync();
        EXPECT_EQ(LabelText("BatchProgressLabel"), QLatin1String(c.Shown));
    }
}

TEST_F(InsightFormTest, ChartHasAPointPerRunInItsCopysColourRingsOnCrossingCopiesAndMedians) {
    AddBenchRuns();
    Records.Add(RunOf(0, 0.5, 900)); // a second implementation
    // A run at another placement belongs to another line map.
    Records.PlaceBlock(TBlockPlacement::bpLineOffset16, LineMapAt(BlockAt48 - 32));
    Records.Add(RunOf(ZrnC, 0.36, 820));
    Records.PlaceBlock(TBlockPlacement::bpAsLinked, LineMapAt(BlockAt48));
    Form.show();
    const TInsightChartView& chart = Chart();
    // There is one series for each copy letter over all implementations: the three runs of copy a
    // and the one of the other implementation make four.
    EXPECT_EQ(chart.CopySeries(0).count(), 4);
    // Three and not four: the run recorded at line offset 16 is left out once the block is as
    // linked again.
    EXPECT_EQ(chart.CopySeries(2).count(), 3);
    EXPECT_EQ(chart.CopySeries(1).count(), 0);
    ASSERT_EQ(chart.CrossingSeries().count(), 3);
    // A ring is a point of a second series at the same place as the run it marks.
    EXPECT_EQ(chart.CrossingSeries().at(0), chart.CopySeries(2).at(0));
    EXPECT_NE(chart.CopySeries(0).color(), chart.CopySeries(2).color());

    // Columns follow the list's order of implementations; copies stand side by side.
    const QStringList columns = chart.ImplementationColumns();
    ASSERT_EQ(columns.size(), 6);
    EXPECT_EQ(columns[0], QStringLiteral("RTL_IA32_1"));
    const int zrnColumn = static_cast<int>(columns.indexOf(QStringLiteral("ZRN_IA32_1")));
    // The copies stand 0.2 apart around the middle of their column: a at -0.3 and c at +0.1.
    EXPECT_NEAR(chart.CopySeries(0).at(1).x(), zrnColumn - 0.3, 1e-9);
    EXPECT_NEAR(chart.CopySeries(2).at(0).x(), zrnColumn + 0.1, 1e-9);

    QList<double> medians;
    // A series without its two end points is not drawn, so it is skipped. The 0.5 is the median of
    // a single run.
    for (const QLineSeries* bar : chart.MedianSeries())
        if (bar->count() == 2) {
            EXPECT_EQ(bar->at(0).y(), bar->at(1).y());
            medians << bar->at(0).y();
        }
    std::sort(medians.begin(), medians.end());
    EXPECT_EQ(medians, (QList<double>{0.362, 0.448, 0.5}));
}

TEST_F(InsightFormTest, CountedFiguresShowWhereTheKernelGaveCounters) {
    TRunRecord counted = RunOf(ZrnA, 0.36, 810);
    // Cycles, instructions and branch misses for each call, in that order. The misses are shown
    // with four decimals, so 0.00125 becomes 0.0013.
    counted.Counters = TCounterFigures{4.02, 9.0, 0.00125};
    Records.Add(counted);
    Records.Add(RunOf(ZrnC, 0.44, 1010));
    Form.show();
    EXPECT_TRUE(ColumnShown("Instructions/call"));
    EXPECT_EQ(Cell(ZrnA, "Counted cycles/call"), QStringLiteral("4.02"));
    EXPECT_EQ(Cell(ZrnA, "Instructions/call"), QStringLiteral("9.00"));
    EXPECT_EQ(Cell(ZrnA, "Branch misses/call"), QStringLiteral("0.0013"));
    // One counted run is enough to show the columns; a copy without counters has empty cells in
    // them.
    EXPECT_EQ(Cell(ZrnC, "Instructions/call"), QString());
}

TEST_F(InsightFormTest, TheChartSwitchesToCoreCyclesWhereRunsHaveThem) {
    AddBenchRuns(); // without cycles
    // The two medians are taken separately: 1.45 cycles comes from the first run, but 3.99 GHz
    // from the second.
    for (const auto& [cycles, clock] : {std::pair{1.45, 4.01}, {1.43, 3.99}, {1.5, 3.6}}) {
        TRunRecord calibrated = RunOf(ZrnA, 0.36, 810);
        calibrated.Slices->Cycles = TCoreCycles{cycles, clock};
        Records.Add(calibrated);
    }
    Form.show();
    EXPECT_EQ(Cell(ZrnA, "Cycles/call"), QStringLiteral("1.45"));
    EXPECT_EQ(Cell(ZrnA, "GHz"), QStringLiteral("3.990"));
    const TInsightChartView& chart = Chart();
    const auto axisTitle = [&] { return chart.chart()->axes(Qt::Vertical).value(0)->titleText(); };
    // In nanoseconds all six runs of the copy are drawn, with or without cycles.
    EXPECT_EQ(chart.CopySeries(0).count(), 6);
    EXPECT_EQ(axisTitle(), QStringLiteral("ns per call"));

    auto* unit = Form.findChild<QComboBox*>(QStringLiteral("ChartUnitBox"));
    // Setting the index does not emit activated, which Qt keeps for a choice made by the user, so
    // the test emits it.
    unit->setCurrentIndex(1);
    emit unit->activated(1);
    EXPECT_EQ(axisTitle(), QStringLiteral("core cycles per call"));
    // Runs without cycles have no place on this axis: three of six points remain for copy a, and
    // none for copy c.
    ASSERT_EQ(chart.CopySeries(0).count(), 3);
    EXPECT_EQ(chart.CopySeries(0).at(2).y(), 1.5);
    EXPECT_EQ(chart.CopySeries(2).count(), 0);
    QList<double> medians;
    for (const QLineSeries* bar : chart.MedianSeries())
        if (bar->count() == 2)
            medians << bar->at(0).y();
    EXPECT_EQ(medians, QList<double>{1.45});
    // Later runs keep the unit chosen.
    Records.Add(RunOf(ZrnC, 0.44, 1010));
    Form.Sync();
    // The run just added has no cycles either. Had the sync gone back to nanoseconds, four points
    // would appear here.
    EXPECT_EQ(chart.CopySeries(2).count(), 0);

    unit->setCurrentIndex(0);
    emit unit->activated(0);
    EXPECT_EQ(chart.CopySeries(2).count(), 4);
    EXPECT_EQ(axisTitle(), QStringLiteral("ns per call"));
}

TEST_F(InsightFormTest, TheExportDialogOffersTheChartAtTwiceTheSize) {
    AddBenchRuns();
    Form.show();
    QTemporaryDir folder;
    // Typed without an extension; the chosen filter has to add the .png that is read back below.
    const QString png = folder.filePath(QStringLiteral("sharp"));
    // The answer has to be waiting before the export starts, because the call does not return
    // until the dialog is closed.
    AnswerNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        const QStringList filters = dialog->nameFilters();
        EXPECT_EQ(filters.size(), 3);
        dialog->selectNameFilter(filters.filter(QStringLiteral("twice")).value(0));
        // As typed: selectFile leaves the name box alone once the dialog has
        // been activated and the box holds the focus, which a loaded machine
        // may have done before this answer runs.
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(png);
        // QFileDialog makes accept protected, while it is public in QDialog, hence the cast.
        static_cast<QDialog*>(dialog)->accept();
    });
    Form.ExportChartButtonClick();
    const QImage image(png + QStringLiteral(".png"));
    // The size is compared with that of the viewport on the screen, so the test holds for whatever
    // size the window gets.
    EXPECT_EQ(image.size(), Chart().viewport()->size() * 2);
}

// Each export proposes a name of its own from the first, then the one last chosen for it.
TEST_F(InsightFormTest, EachExportProposesItsOwnFileName) {
    AddBenchRuns();
    Form.show();
    QTemporaryDir folder;
    const QString chosen = folder.filePath(QStringLiteral("mine.svg"));
    struct TProposal {
        QString Name;
        QString Filter;
    };
    // Opens one export, notes the name and the filter it proposes and then either types a name and
    // accepts or cancels. The dialog is modal, so seen has been filled by the time click returns,
    // and the references held by the answer are still valid.
    const auto proposal = [](std::function<void()> click, const QString& choose = {}) {
        TProposal seen;
        AnswerNextModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            seen = {dialog->selectedFiles().value(0), dialog->selectedNameFilter()};
            if (choose.isEmpty()) {
                dialog->reject();
                return;
            }
            // As typed: the dialog leaves a name box with the focus alone.
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(choose);
            static_cast<QDialog*>(dialog)->accept();
        });
        click();
        return seen;
    };
    const auto runs = [&] { Form.ExportRunsButtonClick(); };
    const auto chart = [&] { Form.ExportChartButtonClick(); };

    TProposal seen = proposal(runs);
    EXPECT_EQ(QFileInfo(seen.Name).fileName(), QStringLiteral("insight-runs.csv"));
    EXPECT_EQ(seen.Filter, QStringLiteral("CSV table (*.csv)"));
    // The dialog proposes a PNG, but the name typed ends in .svg; the last check shows that the
    // next proposal follows the name and its format.
    seen = proposal(chart, chosen);
    EXPECT_EQ(QFileInfo(seen.Name).fileName(), QStringLiteral("insight-chart.png"));
    EXPECT_EQ(seen.Filter, QStringLiteral("PNG image (*.png)"));
    EXPECT_TRUE(QFileInfo::exists(chosen));
    // The name chosen for the chart must not turn up in the export of the runs.
    seen = proposal(runs);
    EXPECT_EQ(QFileInfo(seen.Name).fileName(), QStringLiteral("insight-runs.csv"));
    seen = proposal(chart);
    // Compared as a whole path this time: the folder is remembered along with the name.
    EXPECT_EQ(seen.Name, chosen);
    EXPECT_EQ(seen.Filter, QStringLiteral("SVG image (*.svg)"));
}

TEST_F(InsightFormTest, TheValueAxisTicksFallOnRoundValues) {
    struct TCase {
        std::vector<double> Figures;
        QStringList Ticks;
    };
    // In all three cases six ticks at a round step enclose the figures, and the labels have as
    // many decimals as the step needs: 12 to 31 gives steps of 5 from 10 to 35, and 0.359 to 0.371
    // gives steps of 0.01 from 0.34 to 0.39.
    const TCase cases[] = {
        // The range of the report that showed 1.019, 1.370 and 1.721.
        {{1.16, 1.21, 2.30, 3.04}, {"1.0", "1.5", "2.0", "2.5", "3.0", "3.5"}},
        {{0.359, 0.371}, {"0.34", "0.35", "0.36", "0.37", "0.38", "0.39"}},
        {{12.0, 31.0}, {"10", "15", "20", "25", "30", "35"}},
    };
    Form.show();
    for (const TCase& c : cases) {
        // Without this the runs of the case before would widen the range.
        Records.Clear();
        for (const double figure : c.Figures)
            Records.Add(RunOf(ZrnA, figure, 1000));
        Form.Sync();
        EXPECT_EQ(AxisFigures(Chart()), c.Ticks) << c.Figures.front();
    }
}

// The first column begins where the axis does, so no grid line runs through it.
TEST_F(InsightFormTest, TheFirstImplementationsColumnSpansItsCopies) {
    AddBenchRuns();
    Form.show();
    const auto* axis = qobject_cast<QCategoryAxis*>(Chart().chart()->axes(Qt::Horizontal).value(0));
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(axis->startValue(), axis->min());
    // The columns are one wide and centred on whole numbers, so the first goes from -0.5 to 0.5,
    // with room for its copies at -0.3 to +0.3.
    EXPECT_EQ(axis->startValue(QStringLiteral("RTL_IA32_1")), -0.5);
    EXPECT_EQ(axis->endValue(QStringLiteral("RTL_IA32_1")), 0.5);
}

TEST_F(InsightFormTest, ExportsTheChartAsPngAndSvgAndSaysWhenItCannotWrite) {
    AddBenchRuns();
    Form.show();
    QTemporaryDir folder;
    const QString png = folder.filePath(QStringLiteral("chart.png"));
    // The capitals are intended: the format follows the extension whatever its case.
    const QString svg = folder.filePath(QStringLiteral("chart.SVG"));
    Form.ExportChart(png, 1);
    Form.ExportChart(svg, 1);

    QFile pngFile(png);
    ASSERT_TRUE(pngFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pngFile.read(8).startsWith("\x89PNG"));
    const QImage image(png);
    EXPECT_EQ(image.size(), Chart().viewport()->size());
    // A chart that was never laid out could still match the size of its viewport, so a minimum
    // width is asked for too.
    EXPECT_GT(image.width(), 100);
    const QSvgRenderer renderer(svg);
    EXPECT_TRUE(renderer.isValid());

    // The folder named missing is not created, so opening the file has to fail.
    const QString unwritable = folder.filePath(QStringLiteral("missing/chart.png"));
    // Caught by hand rather than with EXPECT_THROW, because the message is examined too: it must
    // name the path that could not be written.
    try {
        Form.ExportChart(unwritable, 1);
        ADD_FAILURE() << "no error for a folder that does not exist";
    } catch (const KestleError& error) {
        EXPECT_NE(std::string(error.what()).find(unwritable.toStdString()), std::string::npos)
            << error.what();
    }
}

// On a screen smaller than the designed 1040 x 900 (the test platform's is
// 800 x 600) the window fits, with room for a frame, and its buttons show.
TEST_F(InsightFormTest, FitsTheScreenWithItsButtonsOnIt) {
    Form.show();
    QCoreApplication::processEvents();
    const QRect free = Form.screen()->availableGeometry();
    // A condition of the test, not of the form: on a taller screen the designed height would fit
    // anyway and nothing would be shown.
    ASSERT_LT(free.height(), 900);
    EXPECT_LE(Form.width(), free.width());
    EXPECT_LE(Form.height(), free.height() - 40);
    EXPECT_LE(Form.minimumSizeHint().height(), Form.height());
    for (const char* name :
         {"ExportChartButton", "ExportRunsButton", "CompareButton", "CloseButton",
          "LoadRoutinesButton", "UnloadButton", "ValidateCopyButton", "BenchmarkCopyButton",
          "ValidateLoadedButton", "BenchmarkLoadedButton", "CodeButton"}) {
        // The place is worked out in the coordinates of the form, since a button's own position is
        // relative to its parent widget.
        const auto* button = Form.findChild<QPushButton*>(QLatin1String(name));
        const QRect place(button->mapTo(&Form, QPoint(0, 0)), button->size());
        EXPECT_TRUE(Form.rect().contains(place)) << name;
    }
}

// A duel section that takes no time: `SlowDuelFunction` costs 1.2 times what
// any other does.
TMaxFunction SlowDuelFunction = nullptr;
// Writes slices + 1 stamps. A slice times the second function where its entry in sides is not
// zero, and the first one otherwise; it takes 1200 ticks for the slow function and 1000 for the
// other. With a slow second function the ratio of a block is 1000 / 1200 = 0.8333. The timed
// results are left untouched.
void SteadyDuelSection(const std::int32_t*, std::int32_t, const TMaxFunction* first,
                       const TMaxFunction* second, const std::int32_t* sides, std::int32_t slices,
                       std::int32_t, std::uint64_t* stamps, TTimedResults*) {
    stamps[0] = 0;
    for (std::int32_t k = 0; k < slices; ++k)
        stamps[k + 1] =
            stamps[k] + ((sides[k] != 0 ? *second : *first) == SlowDuelFunction ? 1200u : 1000u);
}

// An Insight window whose duels run through `section`, on a clock that
// passes a second for five blocks.
struct TDuelWindow {
    explicit TDuelWindow(TDuelSectionRoutine section, std::string decimalSeparator = ".")
        : Locale(std::move(decimalSeparator)), Form{Records, Candidates,
                                                    Loaded,  System,
                                                    Clock,   {Locale, Reading, SystemWholeFiles()},
                                                    nullptr, section} {}
    TWithApplication Application;
    TFakeUserLocale Locale;
    TInsightRecords Records{Locale};
    TCandidatePlacement Candidates{SystemExecutableMemory()};
    TLoadedRoutines Loaded{SystemExecutableMemory()};
    TFakeSystemTexts System;
    // Steps of 200'000'000 ns, 0.2 seconds for a block, so 30 blocks take the 6.0 seconds that the
    // duel lines show.
    TFakeClock Clock{0, 200'000'000};
    TMemoryLogReading Reading;
    // Last, because the constructor hands it every service above; the members are initialised in
    // the order declared here, not in that of the constructor's list.
    TInsightForm Form;
};

// The duel runs the copies the benchmark would: as linked, then where the
// block was moved; the linked copy no longer counts.
TEST(InsightFormDuelTest, TheDuelButtonShowsTheChosenPairsLineWhereTheBlockLies) {
    TDuelWindow window(SteadyDuelSection);
    TInsightRecords& records = window.Records;
    TCandidatePlacement& candidates = window.Candidates;
    TLoadedRoutines& loaded = window.Loaded;
    TInsightForm& form = window.Form;
    // Index 2 is copy c and index 0 copy a of the first implementation, so the slow function set
    // below is the second of the pair.
    form.findChild<QComboBox*>(QStringLiteral("DuelFirstBox"))->setCurrentIndex(2);
    form.findChild<QComboBox*>(QStringLiteral("DuelSecondBox"))->setCurrentIndex(0);
    auto* button = form.findChild<QPushButton*>(QStringLiteral("DuelButton"));
    auto* label = form.findChild<QLabel*>(QStringLiteral("DuelLabel"));
    SlowDuelFunction = CandidateTable[0].Function;
    QTest::mouseClick(button, Qt::LeftButton);
    // All blocks give the same ratio, yet the interval keeps a least half width of 0.4%: 0.8333 x
    // 0.996 = 0.8300 and 0.8333 x 1.004 = 0.8367. The verdict turns the ratio round: 1 / 0.8333 is
    // 1.2, so 20.0% slower. The 960 rounds are 32 in each of the 30 blocks.
    EXPECT_EQ(label->text(),
              QStringLiteral(
                  "Max_RTL_IA32_1_c against Max_RTL_IA32_1_a: time ratio of best slices 0.8333 "
                  "(95% interval 0.8300-0.8367), 960 rounds in 30 blocks, 6.0 s: "
                  "Max_RTL_IA32_1_a is 20.0% slower than Max_RTL_IA32_1_c (19.5-20.5%)"));

    // SlowDuelFunction still points to the linked copy. After the move the duel calls another
    // address, so both sides take 1000 ticks and the result is a tie.
    candidates.PlaceAt(TBlockPlacement::bpLineOffset16);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(label->text(),
              QStringLiteral("Max_RTL_IA32_1_c against Max_RTL_IA32_1_a, block at "
                             "line offset 16: time ratio of best slices 1.0000 "
                             "(95% interval 0.9960-1.0040), 960 rounds in 30 blocks, 6.0 s: "
                             "Max_RTL_IA32_1_c and Max_RTL_IA32_1_a are a tie "
                             "(-0.4% to 0.4%, within the 3% margin)"));
    // With the address of the copy in its new place the difference is back, which proves that the
    // duel runs the moved code.
    SlowDuelFunction = candidates.Function(CandidateTable[0]);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(label->text().endsWith(
        QStringLiteral("Max_RTL_IA32_1_a is 20.0% slower than Max_RTL_IA32_1_c (19.5-20.5%)")))
        << label->text().toStdString();

    // Loaded copies join the choosers once the records list them; the first
    // chooser keeps its choice.
    loaded.PlaceAt(TBlockPlacement::bpLineOffset16);
    loaded.Add({{"MyMax", {0x39, 0xd0, 0x0f, 0x4c, 0xc2, 0xc3}}});
    // The records get the names of the copies with an empty place; that is enough for the choosers
    // to list them.
    std::vector<TLoadedCopyPlace> places;
    for (const TLoadedCopy& copy : loaded.Copies())
        places.push_back({copy.DisplayName, copy.RoutineName, copy.Copy, {}});
    records.PlaceLoadedCopies(places);
    form.show();
    form.Sync();
    auto* second = form.findChild<QComboBox*>(QStringLiteral("DuelSecondBox"));
    // The 24 built-in copies and the four loaded ones. The loaded ones start at 24, so MyMax_b is
    // at 25, which is Copies()[1].
    ASSERT_EQ(second->count(), 28);
    EXPECT_EQ(second->itemText(25), QStringLiteral("MyMax_b"));
    EXPECT_EQ(form.findChild<QComboBox*>(QStringLiteral("DuelFirstBox"))->currentText(),
              QStringLiteral("Max_RTL_IA32_1_c"));
    second->setCurrentIndex(25);
    SlowDuelFunction = loaded.Copies()[1].Function;
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(label->text().endsWith(
        QStringLiteral("MyMax_b is 20.0% slower than Max_RTL_IA32_1_c (19.5-20.5%)")))
        << label->text().toStdString();
}

// The duel label's text as each block starts.
QLabel* WatchedDuelLabel = nullptr;
// Outlives the tests that fill it, so each of them clears it before its duel.
QStringList DuelLabelAtBlocks;
void LabelWatchingSection(const std::int32_t* data, std::int32_t count, const TMaxFunction* first,
                          const TMaxFunction* second, const std::int32_t* sides,
                          std::int32_t slices, std::int32_t passes, std::uint64_t* stamps,
                          TTimedResults* results) {
    // Read before the block is timed: entry k holds what the label said after k blocks, and entry
    // 0 what it said before the first.
    DuelLabelAtBlocks << WatchedDuelLabel->text();
    SteadyDuelSection(data, count, first, second, sides, slices, passes, stamps, results);
}

TEST(InsightFormDuelTest, BetweenBlocksTheLabelSaysWhereTheDuelStands) {
    TDuelWindow window(LabelWatchingSection);
    TInsightForm& form = window.Form;
    WatchedDuelLabel = form.findChild<QLabel*>(QStringLiteral("DuelLabel"));
    DuelLabelAtBlocks.clear();
    // Nothing is slow, so the duel is an exact tie; the global still holds the value of the test
    // before until it is set.
    SlowDuelFunction = nullptr;
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("DuelButton")), Qt::LeftButton);
    // The interval is within the target of 0.5% before the end, and 6 of the 30 seconds are used,
    // yet the duel goes on to its thirtieth block.
    ASSERT_EQ(DuelLabelAtBlocks.size(), 30);
    EXPECT_EQ(DuelLabelAtBlocks[0], QStringLiteral("Running"));
    // A single block gives no interval, so the label can say no more than the time used and the
    // target.
    EXPECT_EQ(DuelLabelAtBlocks[1],
              QStringLiteral("1 block, 0.2 of 30 s: no interval yet, target 0.5%"));
    // 29 blocks of 0.2 seconds are 5.8 seconds. The 0.40% is the least half width, as the blocks
    // do not differ.
    EXPECT_EQ(DuelLabelAtBlocks[29],
              QStringLiteral("29 blocks, 5.8 of 30 s: interval 0.40% either side, target 0.5%"));
    EXPECT_TRUE(WatchedDuelLabel->text().endsWith(QStringLiteral(
        "Max_RTL_IA32_1_a and Max_RTL_IA32_1_b are a tie (-0.4% to 0.4%, within the 3% margin)")))
        << WatchedDuelLabel->text().toStdString();
}

// Escape between blocks asks whether to stop the duel; confirmed, it ends
// without a result.
QWindow* EscapedWindow = nullptr;
// The key is posted as the block that brings this to zero starts; below zero it goes on falling
// without a further key.
int BlocksBeforeEscape = 0;
void EscapingDuelSection(const std::int32_t* data, std::int32_t count, const TMaxFunction* first,
                         const TMaxFunction* second, const std::int32_t* sides, std::int32_t slices,
                         std::int32_t passes, std::uint64_t* stamps, TTimedResults* results) {
    // Posted rather than sent, because the section runs inside the duel: the key is handled
    // between blocks, when the form processes events. It goes to the native window, so Qt routes
    // it as it would a real one.
    if (--BlocksBeforeEscape == 0)
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QCoreApplication::postEvent(EscapedWindow,
                                        new QKeyEvent(type, Qt::Key_Escape, Qt::NoModifier));
    SteadyDuelSection(data, count, first, second, sides, slices, passes, stamps, results);
}

TEST(InsightFormDuelTest, EscapeStopsTheDuelOnceConfirmed) {
    TDuelWindow window(EscapingDuelSection);
    window.Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window.Form));
    // Exists only after the window has been created, hence the wait for exposure before it is
    // read.
    EscapedWindow = window.Form.windowHandle();
    BlocksBeforeEscape = 3;
    SlowDuelFunction = nullptr;
    // The question opens while the click on the duel button is still being handled, so its answer
    // must be in place beforehand.
    AnswerNextModal([](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        box->button(QMessageBox::Yes)->click();
    });
    QTest::mouseClick(window.Form.findChild<QPushButton*>(QStringLiteral("DuelButton")),
                      Qt::LeftButton);
    EXPECT_EQ(window.Form.findChild<QLabel*>(QStringLiteral("DuelLabel"))->text(),
              QStringLiteral("Stopped: the duel ended without a result"));
    EXPECT_TRUE(window.Form.isVisible()) << "Escape went to the question, not the window";
}

TEST(InsightFormDuelTest, TheDuelsFiguresCarryTheUsersSeparator) {
    // The locale writes a decimal comma, which must reach both the label between the blocks and
    // the final line.
    TDuelWindow window(LabelWatchingSection, ",");
    WatchedDuelLabel = window.Form.findChild<QLabel*>(QStringLiteral("DuelLabel"));
    DuelLabelAtBlocks.clear();
    SlowDuelFunction = nullptr;
    QTest::mouseClick(window.Form.findChild<QPushButton*>(QStringLiteral("DuelButton")),
                      Qt::LeftButton);
    ASSERT_EQ(DuelLabelAtBlocks.size(), 30);
    EXPECT_EQ(DuelLabelAtBlocks[29],
              QStringLiteral("29 blocks, 5,8 of 30 s: interval 0,40% either side, target 0,5%"));
    const QString line = WatchedDuelLabel->text();
    EXPECT_TRUE(line.contains(QStringLiteral("1,0000"))) << line.toStdString();
    // Looks for a point between two digits anywhere in the line, so that a figure the test does
    // not name is caught as well.
    EXPECT_FALSE(line.contains(QRegularExpression(QStringLiteral("\\d\\.\\d"))))
        << line.toStdString();
    EXPECT_TRUE(line.startsWith(QStringLiteral("Max_RTL_IA32_1_a against Max_RTL_IA32_1_b")))
        << "names keep their own text";
}

TEST_F(InsightFormTest, EnterPressesTheFocusedButtonAndEscapeCloses) {
    Form.show();
    auto* close = Form.findChild<QPushButton*>(QStringLiteral("CloseButton"));
    close->setFocus();
    // A QPushButton answers Enter only as a default or auto-default button; Space would work on
    // any button and prove less.
    QTest::keyClick(close, Qt::Key_Return);
    EXPECT_FALSE(Form.isVisible());

    // The first half closed the window, so it is shown again and has to become active before the
    // table can hold the focus.
    Form.show();
    Form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
    auto* grid = Form.findChild<QTableWidget*>(QStringLiteral("CandidateGrid"));
    grid->setFocus();
    // The key goes to the table and not to the form: Escape has to work wherever the focus is.
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_FALSE(Form.isVisible());
}

// The window's figures under a locale that writes a decimal comma.
class InsightFormInGermanTest : public ::testing::Test {
protected:
    TWithApplication Application;
    TFakeUserLocale German{","};
    TInsightRecords Records{German, LineMapAt(BlockAt48)};
    TFakeSystemTexts System;
    TFakeClock Clock;
    TMemoryLogReading LogReading;
    TCandidatePlacement Candidates{SystemExecutableMemory()};
    TLoadedRoutines Loaded{SystemExecutableMemory()};
    TInsightForm Form{Records, Candidates, Loaded,
                      System,  Clock,      {German, LogReading, SystemWholeFiles()}};
};

TEST_F(InsightFormInGermanTest, TableAndChartWriteADecimalComma) {
    // The medians are 1.241 ns and 1817 ms, each taken from its own column of figures.
    for (const auto& [figure, ms] : {std::pair{1.241, 1812}, {1.238, 1817}, {1.252, 1830}})
        Records.Add(RunOf(ZrnA, figure, ms));
    Form.show();
    QCoreApplication::processEvents();
    const auto* grid = Form.findChild<QTableWidget*>(QStringLiteral("CandidateGrid"));
    // This fixture has no Cell, so the columns are given by position: 8 is the best slice and 5
    // the median in milliseconds.
    EXPECT_EQ(grid->item(ZrnA, 8)->text(), QStringLiteral("1,241"));
    EXPECT_EQ(grid->item(ZrnA, 5)->text(), QStringLiteral("1817,0"));
    EXPECT_EQ(Form.findChild<QLabel*>(QStringLiteral("ConclusionLabel"))->text(),
              QStringLiteral("Max_ZRN_IA32_1 alone has runs: 1,241 ns per call"));

    // AxisFigures accepts the comma as well as the point, so labels with the wrong separator would
    // show up here as a difference.
    EXPECT_EQ(AxisFigures(*Form.findChild<TInsightChartView*>()),
              (QStringList{"1,15", "1,20", "1,25", "1,30", "1,35"}));
}

// Two routines loaded at line offset 48: 7 bytes of MyMax, whose copy d
// crosses a line, and 20 of Wide.
std::vector<TLoadedCopyPlace> LoadedAt48() {
    // Both start addresses are 48 modulo 64, and the copies follow every 68 bytes, so they lie at
    // 48, 52, 56 and 60. The 7 bytes of MyMax fit the line up to copy c, at 56 to 62; copy d, at
    // 60 to 66, does not. The 20 bytes of Wide cross a line from copy a on, at 48 to 67.
    std::vector<TLoadedCopyPlace> copies;
    for (const auto& [routine, size, start] :
         {std::tuple{"MyMax", 7u, 0x09000030u}, {"Wide", 20u, 0x09000130u}})
        for (unsigned k = 0; k < 4; ++k) {
            const char copy = static_cast<char>('a' + k);
            copies.push_back({std::string(routine) + "_" + copy, routine, copy,
                              PlacementAt(start + 68 * k, size)});
        }
    return copies;
}

QPushButton* Button(const QWidget& form, const char* name) {
    return form.findChild<QPushButton*>(QLatin1String(name));
}

TEST_F(InsightFormTest, ListsTheLoadedCopiesWithTheirSizesAndPlacesAfterThe24) {
    Form.show();
    const auto* box = Form.findChild<QComboBox*>(QStringLiteral("LoadedCopyBox"));
    // The buttons that need a loaded copy: disabled while there is none, enabled by the load and
    // disabled again by the unload.
    const char* runButtons[] = {"UnloadButton", "ValidateCopyButton", "BenchmarkCopyButton",
                                "ValidateLoadedButton", "BenchmarkLoadedButton"};
    for (const char* name : runButtons)
        EXPECT_FALSE(Button(Form, name)->isEnabled()) << name << " with nothing loaded";
    EXPECT_EQ(Cell(ZrnC, "Bytes"), QStringLiteral("6"));

    Records.PlaceLoadedCopies(LoadedAt48());
    Form.Sync();
    const auto* grid = Form.findChild<QTableWidget*>(QStringLiteral("CandidateGrid"));
    ASSERT_EQ(grid->rowCount(), 32);
    EXPECT_EQ(Cell(ZrnC, "Candidate"), QStringLiteral("Max_ZRN_IA32_1_c"));
    // Loaded copies come after the built-in ones, so MyMax has the rows 24 to 27 and Wide those
    // from 28.
    const int myMaxD = CandidateCount + 3;
    EXPECT_EQ(Cell(myMaxD, "Candidate"), QStringLiteral("MyMax_d"));
    EXPECT_EQ(Cell(myMaxD, "Bytes"), QStringLiteral("7"));
    // 0x09000030 + 3 x 68 = 0x090000FC, which is 60 modulo 64.
    EXPECT_EQ(Cell(myMaxD, "Address"), QStringLiteral("090000FC"));
    EXPECT_EQ(Cell(myMaxD, "Offset mod 64"), QStringLiteral("60"));
    EXPECT_EQ(Cell(myMaxD, "Crosses"), QStringLiteral("64-byte line"));
    EXPECT_EQ(Cell(myMaxD - 1, "Crosses"), QStringLiteral("no"));
    EXPECT_EQ(Cell(CandidateCount + 4, "Bytes"), QStringLiteral("20"));
    EXPECT_EQ(Cell(CandidateCount + 4, "Crosses"), QStringLiteral("64-byte line"));
    ASSERT_EQ(box->count(), 8);
    EXPECT_EQ(box->itemText(7), QStringLiteral("Wide_d"));
    for (const char* name : runButtons)
        EXPECT_TRUE(Button(Form, name)->isEnabled()) << name;
    // One line for each implementation: the six built in and the two loaded.
    EXPECT_EQ(Lines("VerdictList").size(), 8);
    EXPECT_TRUE(Lines("RankingList").contains(QStringLiteral("Wide: no runs yet")));

    // Sorted by a figure, the rows are made anew when the routines go.
    grid->horizontalHeader()->setSortIndicator(2, Qt::DescendingOrder);
    Records.PlaceLoadedCopies({});
    Form.Sync();
    ASSERT_EQ(grid->rowCount(), 24);
    QStringList names;
    // The table is sorted by another column now, so the names are gathered and looked up instead
    // of being expected in certain rows.
    for (int row = 0; row < grid->rowCount(); ++row)
        names << grid->item(row, 0)->text();
    EXPECT_FALSE(names.contains(QStringLiteral("MyMax_a")));
    EXPECT_TRUE(names.contains(QStringLiteral("Max_Ulk_Pas_1_d")));
    EXPECT_EQ(box->count(), 0);
    for (const char* name : runButtons)
        EXPECT_FALSE(Button(Form, name)->isEnabled()) << name << " after the unload";
}

TEST_F(InsightFormTest, LoadsTheFilesChosenInTheDialogOrDropped) {
    Form.show();
    QSignalSpy chosen(&Form, &TInsightForm::RoutineFilesChosen);
    QTemporaryDir folder;
    const QString first = folder.filePath(QStringLiteral("mymax.o"));
    const QString second = folder.filePath(QStringLiteral("more.txt"));
    // The files are empty, which is enough: the form passes on their names and does not read them,
    // but the dialog accepts only files that exist.
    for (const QString& file : {first, second}) {
        QFile made(file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    AnswerNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        EXPECT_EQ(dialog->nameFilters().value(1), QStringLiteral("All files (*)"));
        dialog->setDirectory(folder.path());
        // Several names go into the one box, each in quotes and with a space between; they are
        // taken from the folder set above.
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
            ->setText(QStringLiteral("\"mymax.o\" \"more.txt\""));
        static_cast<QDialog*>(dialog)->accept();
    });
    QTest::mouseClick(Button(Form, "LoadRoutinesButton"), Qt::LeftButton);
    // One signal with both paths in the order typed, not one signal for each file.
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0].toStringList(), (QStringList{first, second}));

    // A drop loads its local files; one of links only is refused at the door.
    QMimeData data;
    // A mixed drop: the local file is reason enough to accept it, and the link is left out of what
    // the signal carries.
    data.setUrls({QUrl::fromLocalFile(second), QUrl(QStringLiteral("https://example.org/x.o"))});
    // The events are made by hand and sent straight to the form, since the test cannot rely on a
    // drag by the window system.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Form, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Form, &drop);
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(chosen[1][0].toStringList(), QStringList{second});
    QMimeData links;
    links.setUrls({QUrl(QStringLiteral("https://example.org/x.o"))});
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &links, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Form, &refused);
    EXPECT_FALSE(refused.isAccepted());
}

TEST_F(InsightFormTest, TheRunButtonsAskForTheChosenCopyOrForAll) {
    Records.PlaceLoadedCopies(LoadedAt48());
    Form.show();
    QSignalSpy one(&Form, &TInsightForm::LoadedCopyRunChosen);
    QSignalSpy all(&Form, &TInsightForm::LoadedCopiesRunChosen);
    QSignalSpy unload(&Form, &TInsightForm::UnloadChosen);
    // The index counts the loaded copies only: four of MyMax, then Wide_a at 4 and Wide_b at 5.
    // The signal carries this index and not the row of the table, which would be 29.
    Form.findChild<QComboBox*>(QStringLiteral("LoadedCopyBox"))->setCurrentIndex(5);
    QTest::mouseClick(Button(Form, "ValidateCopyButton"), Qt::LeftButton);
    QTest::mouseClick(Button(Form, "BenchmarkCopyButton"), Qt::LeftButton);
    QTest::mouseClick(Button(Form, "BenchmarkLoadedButton"), Qt::LeftButton);
    QTest::mouseClick(Button(Form, "ValidateLoadedButton"), Qt::LeftButton);
    ASSERT_EQ(one.size(), 2);
    EXPECT_EQ(one[0][0].value<TRunKind>(), TRunKind::rkValidation);
    EXPECT_EQ(one[0][1].toInt(), 5);
    EXPECT_EQ(one[1][0].value<TRunKind>(), TRunKind::rkBenchmark);
    ASSERT_EQ(all.size(), 2);
    // The benchmark button was clicked first here, so the order of the signals shows that each
    // button asks for its own kind of run.
    EXPECT_EQ(all[0][0].value<TRunKind>(), TRunKind::rkBenchmark);
    EXPECT_EQ(all[1][0].value<TRunKind>(), TRunKind::rkValidation);
    QTest::mouseClick(Button(Form, "UnloadButton"), Qt::LeftButton);
    EXPECT_EQ(unload.size(), 1);
}

TEST_F(InsightFormTest, SaysWhichRoutinesOfAFileWereRefusedAndWhy) {
    const auto* note = Form.findChild<QLabel*>(QStringLiteral("LoadNoteLabel"));
    // Only the file's name is shown, without its folder. With nothing refused the note stays
    // short.
    Form.ShowLoadResult(QStringLiteral("/home/me/mymax.o"), {});
    EXPECT_EQ(note->text(), QStringLiteral("Loaded mymax.o"));
    Form.ShowLoadResult(QStringLiteral("/home/me/mine.o"),
                        {{"Relocated", "a relocation would change its bytes"},
                         {"Sizeless", "its symbol has no size"}});
    EXPECT_EQ(note->text(), QStringLiteral("Loaded mine.o but not Relocated (a relocation would "
                                           "change its bytes); Sizeless (its symbol has no size)"));
}

// A validation's verdict stands in its copy's row with the reason of a
// failure, and a line on each run beside the copy chooser.
TEST_F(InsightFormTest, ShowsWhatTheRunsOfLoadedCopiesCameTo) {
    Records.PlaceLoadedCopies(LoadedAt48());
    Form.show();
    const auto* note = Form.findChild<QLabel*>(QStringLiteral("LoadNoteLabel"));
    // An outcome holds the name, a reason where there is one, whether the copy passed, and the
    // milliseconds of a benchmark. The names lead to the rows. MyMax_c has failed without a
    // reason, so its line in the tip ends after the word.
    Form.ShowOutcomes(TRunKind::rkValidation, {{"MyMax_a", std::nullopt, true, std::nullopt},
                                               {"MyMax_b", "it changed EBX", false, std::nullopt},
                                               {"MyMax_c", std::nullopt, false, std::nullopt}});
    // One line however many copies ran: each is in the tip.
    EXPECT_EQ(note->text(),
              QStringLiteral("Validated 3 copies: 1 passed, 2 failed (point here for each)"));
    EXPECT_EQ(note->toolTip(),
              QStringLiteral("MyMax_a passed\nMyMax_b failed: it changed EBX\nMyMax_c failed"));
    EXPECT_EQ(Cell(CandidateCount, "Validation"), QStringLiteral("Passed"));
    EXPECT_EQ(Cell(CandidateCount + 1, "Validation"), QStringLiteral("Failed"));
    const auto* grid = Form.findChild<QTableWidget*>(QStringLiteral("CandidateGrid"));
    // Cell gives only the text, so the column is looked up here to reach the tip of its item.
    int validation = 0;
    while (grid->horizontalHeaderItem(validation)->text() != QStringLiteral("Validation"))
        ++validation;
    EXPECT_EQ(grid->item(CandidateCount + 1, validation)->toolTip(),
              QStringLiteral("it changed EBX"));
    // MyMax_d was not among the copies that ran, and the built-in copies take no part, so both
    // cells stay empty.
    EXPECT_EQ(Cell(CandidateCount + 3, "Validation"), QString());
    EXPECT_EQ(Cell(ZrnA, "Validation"), QString());

    // A benchmark that finishes says nothing about validation: MyMax_a keeps its earlier verdict,
    // although its passed field is false here. A copy that stopped with a fault counts as failed,
    // even without having been validated.
    Form.ShowOutcomes(TRunKind::rkBenchmark,
                      {{"MyMax_a", std::nullopt, false, 812},
                       {"Wide_d", "it stopped with a memory fault", false, std::nullopt}});
    EXPECT_EQ(note->text(), QStringLiteral("Benchmarked 1 of 2 copies (point here for each)"));
    EXPECT_EQ(note->toolTip(), QStringLiteral("MyMax_a took 812 ms\nWide_d not benchmarked: it "
                                              "stopped with a memory fault"));
    EXPECT_EQ(Cell(CandidateCount, "Validation"), QStringLiteral("Passed"));
    EXPECT_EQ(Cell(CandidateCount + 7, "Validation"), QStringLiteral("Failed"));

    // The verdicts go with their routines.
    Records.PlaceLoadedCopies({});
    // This sync is needed between the two changes, so that the form sees a state with nothing
    // loaded. The names that come back are the same, so a verdict kept by name would show again.
    Form.Sync();
    Records.PlaceLoadedCopies(LoadedAt48());
    Form.Sync();
    EXPECT_EQ(Cell(CandidateCount, "Validation"), QString());
}

// Tab leaves the table for the next control, and the order runs down the
// window row by row, each from left to right.
TEST_F(InsightFormTest, TabLeavesTheTableAndFollowsTheLayout) {
    // Disabled buttons are left out of the Tab order, so copies have to be loaded for the run
    // buttons to be visited.
    Records.PlaceLoadedCopies(LoadedAt48());
    Form.show();
    Form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
    auto* grid = Form.findChild<QTableWidget*>(QStringLiteral("CandidateGrid"));
    // Qt's tables use Tab to go from cell to cell unless this is off, and the focus would then
    // stay in the table.
    EXPECT_FALSE(grid->tabKeyNavigation());
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), grid);

    QStringList visited;
    auto* first = Form.findChild<QWidget*>(QStringLiteral("PlacementBox"));
    first->setFocus();
    // Starts on the first control, hence the test for an empty list, and ends when Tab comes back
    // to it. The limit of 40 steps ends the loop even if the focus goes round without reaching it
    // again.
    for (int step = 0; step < 40 && (visited.isEmpty() || QApplication::focusWidget() != first);
         ++step) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        visited << focused->objectName();
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    const QStringList expected{"PlacementBox",
                               "ChartUnitBox",
                               "CodeButton",
                               "CandidateGrid",
                               "RankingList",
                               "VerdictList",
                               "CrossingList",
                               "WarningList",
                               "DuelFirstBox",
                               "DuelSecondBox",
                               "DuelButton",
                               "DataButton",
                               "LoadedCopyBox",
                               "ValidateCopyButton",
                               "BenchmarkCopyButton",
                               "ValidateLoadedButton",
                               "BenchmarkLoadedButton",
                               "LoadRoutinesButton",
                               "UnloadButton",
                               "ExportChartButton",
                               "ExportRunsButton",
                               "CompareButton",
                               "CloseButton"};
    QStringList named = visited;
    // The chart may take the focus or not; its place in the order is left open by removing it
    // before the comparison.
    named.removeAll(QStringLiteral("ChartView"));
    EXPECT_EQ(named, expected);
}

// A batch delivers repaints only; the lists lay their lines out at once
// instead of waiting for the event loop, and keep them in panes the user
// can give room.
TEST_F(InsightFormTest, TheNotesShowTheirLinesDuringABatchInPanesOfASplitter) {
    Form.show();
    QCoreApplication::processEvents();
    // The form is already on the screen, so this checks lines that arrive later and not those laid
    // out by the first showing.
    AddBenchRuns();
    Records.SetBatchProgress(TBatchProgress{"Max_TQW_IA32_1_b", 17, std::nullopt});
    Form.Sync();
    // Delivers pending repaints and nothing else, as during a batch. Processing all events would
    // also run a postponed layout, and a list that waits for one would pass.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    const auto* notes = Form.findChild<QSplitter*>(QStringLiteral("NotesSplitter"));
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->orientation(), Qt::Vertical);
    for (const char* name : {"RankingList", "VerdictList", "CrossingList", "WarningList"}) {
        auto* list = Form.findChild<QListWidget*>(QLatin1String(name));
        EXPECT_TRUE(notes->isAncestorOf(list)) << name;
        // An empty list would rightly be blank, so each must have lines before its pixels mean
        // anything.
        ASSERT_GT(list->count(), 0) << name;
        const QImage shown = list->viewport()->grab().toImage();
        // Counts pixels darker than middle grey, which are text on a light ground. A hundred is
        // far less than a line of text needs but more than an empty list should show.
        int inked = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                inked += qGray(shown.pixel(x, y)) < 128;
        EXPECT_GT(inked, 100) << name << " painted blank";
    }
}

// Upright, the names of the implementations stay whole however many
// columns the loaded routines add.
TEST_F(InsightFormTest, TheChartNamesEveryImplementationWholeWithRoutinesLoaded) {
    // Adds two columns to the six, which leaves less width for each name.
    Records.PlaceLoadedCopies(LoadedAt48());
    Form.show();
    QCoreApplication::processEvents();
    QStringList shown;
    // A name cut short would be held as a different text, so finding the full one shows that it
    // was not.
    for (const QGraphicsItem* item : Chart().scene()->items())
        if (const auto* text = dynamic_cast<const QGraphicsTextItem*>(item))
            if (text->isVisible())
                shown << text->toPlainText();
    for (const char* name : {"RTL_IA32_1", "TQW_IA32_1", "ZRN_IA32_1", "TQW_Pas_1", "Ulk_IA32_1",
                             "Ulk_Pas_1", "MyMax", "Wide"})
        EXPECT_TRUE(shown.contains(QLatin1String(name)))
            << name << " in " << shown.join(u'|').toStdString();
}

// The library's routine, active until another candidate is chosen, takes
// the first benchmark under the selected copy's name: the window says why
// that copy has no run.
TEST_F(InsightFormTest, SaysWhyACopyHasNoRunWhereTheLibrarysRoutineWasTimed) {
    // Made as a run of candidate 0 and then changed: it belongs to no candidate, while the name
    // reported is that of the copy that was selected.
    TRunRecord library = RunOf(0, 1.25, 1930);
    library.CandidateIndex = NotACandidate;
    library.CandidateName = std::string(LibraryRoutineName);
    library.ReportedName = "Max_TQW_IA32_1_a";
    Records.Add(library);
    Records.Add(RunOf(ZrnA, 0.362, 812));
    Form.show();
    const int tqwA = 4;
    ASSERT_EQ(Cell(tqwA, "Candidate"), QStringLiteral("Max_TQW_IA32_1_a"));
    // The run is not counted for the copy whose name was reported; it must not mix with that
    // copy's own figures.
    EXPECT_EQ(Cell(tqwA, "Runs"), QStringLiteral("0"));
    const QString note = QStringLiteral(
        "Max_TQW_IA32_1_a: its benchmark timed the library's own routine (LibraryMax), which is "
        "active until another candidate is selected; it counts for no copy");
    EXPECT_TRUE(Lines("WarningList").contains(note))
        << Lines("WarningList").join(u'|').toStdString();
    const auto* grid = Form.findChild<QTableWidget*>(QStringLiteral("CandidateGrid"));
    // Column 4 holds the runs. The zero there carries the same note as the warning, while the
    // count of a copy that has its own run needs none.
    EXPECT_EQ(grid->item(tqwA, 4)->toolTip(), note);
    EXPECT_EQ(grid->item(ZrnA, 4)->toolTip(), QString());
    EXPECT_TRUE(grid->horizontalHeaderItem(12)->toolTip().contains(
        QStringLiteral("time-stamp counter's rate")));
}

// On a screen 1366 pixels wide the window fits beside the main window,
// whose frame is 753 pixels wide.
TEST_F(InsightFormTest, FitsBesideTheMainWindowOnAScreen1366Wide) {
    Records.PlaceLoadedCopies(LoadedAt48());
    Form.show();
    QCoreApplication::processEvents();
    // 613 pixels remain beside the main window; with the 16 added, the form may ask for at most
    // 597.
    EXPECT_LE(Form.minimumSizeHint().width() + 16, 1366 - 753);
}

// Every Alt key of the window reaches one control: a letter taken twice
// leaves the second out of reach.
TEST_F(InsightFormTest, EachAltKeyIsTakenOnce) {
    Form.show();
    // From the letter, in lower case because Alt keys do not tell the cases apart, to the texts
    // that claim it; two texts under one letter are a clash.
    std::map<QChar, QStringList> taken;
    const auto note = [&](const QWidget* widget, const QString& text) {
        // The Code window and others are children of the form too, but as windows of their own
        // they have their own Alt keys.
        if (widget->window() != &Form)
            return;
        // Finds a single ampersand and the character after it. A double one stands for the sign
        // itself and gives no key.
        static const QRegularExpression mnemonic(QStringLiteral("(?<!&)&([^&])"));
        const QRegularExpressionMatch found = mnemonic.match(text);
        if (found.hasMatch())
            taken[found.captured(1).at(0).toLower()] << text;
    };
    for (const auto* button : Form.findChildren<QAbstractButton*>())
        note(button, button->text());
    // A label passes its Alt key on to its buddy; without one the ampersand is not a shortcut.
    for (const auto* label : Form.findChildren<QLabel*>())
        if (label->buddy() != nullptr)
            note(label, label->text());
    // With no key found at all, the loop below would pass without testing anything.
    ASSERT_FALSE(taken.empty());
    for (const auto& [key, texts] : taken)
        EXPECT_EQ(texts.size(), 1)
            << "Alt+" << QString(key).toStdString() << ": " << texts.join(u'|').toStdString();
}

} // namespace

// A double click on a row opens the Code window with that copy beside its twin.
TEST_F(InsightFormTest, ADoubleClickOnARowOpensItsCode) {
    Form.show();
    auto* grid = Form.findChild<QTableWidget*>(QStringLiteral("CandidateGrid"));
    // Read from the row itself, so the test holds whichever copy stands there.
    const QString name = grid->item(8, 0)->text();
    // The signal is emitted directly; what is tested is the form's answer to it and not how the
    // table recognises a double click.
    emit grid->cellDoubleClicked(8, 0);
    auto* code = Form.findChild<QWidget*>(QStringLiteral("CodeWindow"));
    ASSERT_NE(code, nullptr);
    EXPECT_TRUE(code->isVisible());
    const auto* listing = Form.findChild<QPlainTextEdit*>(QStringLiteral("CodeLeftListing"));
    EXPECT_TRUE(listing->toPlainText().startsWith(name + QStringLiteral(" at 0x")))
        << listing->toPlainText().toStdString();
    code->close();
}

// The Code button, its shortcut and its Alt key open the window on the
// copy chosen in the table; the table says what a double click does.
TEST_F(InsightFormTest, TheCodeButtonAndItsShortcutsOpenTheCode) {
    Form.show();
    Form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
    auto* grid = Form.findChild<QTableWidget*>(QStringLiteral("CandidateGrid"));
    EXPECT_EQ(grid->item(ZrnC, 0)->toolTip(),
              QStringLiteral("A double click opens the copy's instructions in the Code window"));
    EXPECT_EQ(grid->horizontalHeaderItem(0)->toolTip(), grid->item(ZrnC, 0)->toolTip());
    EXPECT_EQ(Button(Form, "CodeButton")->toolTip(),
              QStringLiteral("The instructions of the copy chosen in the table, beside another "
                             "(Ctrl+L)"));
    // The current row decides which copy the three ways below open.
    grid->setCurrentCell(ZrnC, 0);
    auto* code = Form.findChild<QWidget*>(QStringLiteral("CodeWindow"));
    const auto* listing = Form.findChild<QPlainTextEdit*>(QStringLiteral("CodeLeftListing"));
    // The button, its Ctrl shortcut and its Alt key. The keys are sent to the table, so they must
    // work while the focus is there.
    const std::function<void()> opens[] = {
        [&] { QTest::mouseClick(Button(Form, "CodeButton"), Qt::LeftButton); },
        [&] { QTest::keyClick(grid, Qt::Key_L, Qt::ControlModifier); },
        [&] { QTest::keyClick(grid, Qt::Key_O, Qt::AltModifier); },
    };
    for (const auto& open : opens) {
        // Adds the number of the way being tried, 0 to 2, to the message of a failure.
        SCOPED_TRACE(&open - opens);
        // Each way starts from a closed Code window. The form has to be active again too, because
        // the Code window took that from it and shortcuts reach only the active window.
        code->close();
        Form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
        open();
        // An Alt key clicks its button as an animation, a moment later.
        EXPECT_TRUE(QTest::qWaitFor([&] { return code->isVisible(); }, 2000));
        EXPECT_TRUE(listing->toPlainText().startsWith(QStringLiteral("Max_ZRN_IA32_1_c at 0x")))
            << listing->toPlainText().toStdString();
    }
    code->close();
}

// A dropped file's first copy is listed beside a built-in copy, before any
// runs the conditional-move one, in a Code window that opens only when asked.
TEST_F(InsightFormTest, ADropOfARoutineFileListsItsFirstCopyBesideABuiltInOne) {
    Form.show();
    // The first drop loads nothing, as with a file that is refused, and the second loads MyMax. In
    // neither case may the Code window open by itself.
    bool loads = false;
    // Takes the place of the program, which loads while the signal is handled: the bytes go to
    // Loaded, where the listing finds them, and the places to Records, which feeds the table. When
    // the signal returns the form can look for new copies.
    QObject::connect(&Form, &TInsightForm::RoutineFilesChosen, &Form, [&] {
        if (!loads)
            return;
        Loaded.Add({{"MyMax", {0x39, 0xD0, 0x0F, 0x4C, 0xC2, 0xC3}}});
        Records.PlaceLoadedCopies(LoadedAt48());
    });
    QTemporaryDir folder;
    QMimeData data;
    // The file need not exist: the form only passes on its path.
    data.setUrls({QUrl::fromLocalFile(folder.filePath(QStringLiteral("mymax.c")))});
    auto* code = Form.findChild<QWidget*>(QStringLiteral("CodeWindow"));
    for (const bool loading : {false, true}) {
        loads = loading;
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(&Form, &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&Form, &drop);
        EXPECT_FALSE(code->isVisible());
    }
    // The pair was chosen at the drop, so opening the window must show it without a copy having
    // been chosen in the table.
    QTest::mouseClick(Form.findChild<QPushButton*>(QStringLiteral("CodeButton")), Qt::LeftButton);
    ASSERT_TRUE(code->isVisible());
    const auto* left = Form.findChild<QPlainTextEdit*>(QStringLiteral("CodeLeftListing"));
    const auto* right = Form.findChild<QPlainTextEdit*>(QStringLiteral("CodeRightListing"));
    EXPECT_TRUE(left->toPlainText().startsWith(QStringLiteral("MyMax_a at 0x")))
        << left->toPlainText().toStdString();
    EXPECT_TRUE(left->toPlainText().contains(QStringLiteral("cmovl eax, edx")));
    // No run has been recorded, so there is no ranking to take the fastest built-in routine from.
    EXPECT_TRUE(right->toPlainText().startsWith(QStringLiteral("Max_ZRN_IA32_1_a at 0x")))
        << right->toPlainText().toStdString();
    code->close();
}
