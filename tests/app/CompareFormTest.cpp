/*
 * Checks the compare window as a user meets it: the grid, the chart, the summary, the views
 * relative to a column, the exports, the dialogs and its behaviour on a screen. The fixture writes
 * logs to a scratch folder; a test hands them to the form and then reads the child widgets, found
 * by their object names. View 0 shows times, and view n shows ratios to column n, which is column
 * n - 1 of the grid. The last test checks that the insight window opens a single compare window of
 * its own.
 */
#include "AppTestSupport.h"

#include "app/CompareUnit.h"
#include "app/InsightUnit.h"
#include "candidates/KestleUnit.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeSystemTexts.h"
#include "tests/support/FakeUserLocale.h"
#include "tests/support/ThisSystem.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChartView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// The second candidate is slower, 857 against 853. It becomes the fastest only once the validation
// log below has failed the first.
const char EpycLog[] =
    "[22 Dec 2026 07:12:12] Running \"kestle-bv\" benchmark version 1.8.1 with compiler "
    "settings: \"R- Q- O+\".\r\n"
    "OS: \"Debian GNU/Linux 12 (bookworm)\". CPU :\"AMD EPYC (AuthenticAMD, type 0, family 0AF, "
    "model 01, stepping 1), 2445.4 MHz, 15 CPU cores, 1 physical CPUs / AMD MMX SSE SSE2 "
    "SSE3\".\r\n"
    "Max_Ulk_IA32_1_b\tC\t853\r\nMax_ZRN_IA32_1_b\t0\t857\r\n\r\n";
// The same machine as above but for the clock rate, 2501.0 instead of 2445.4 MHz. The two must
// still share one column, whose title then gives the range.
const char EpycValidationLog[] =
    "[22 Dec 2026 07:20:00] Running \"kestle-bv\" validation version 1.8.1 with compiler "
    "settings: \"R- Q- O+\".\r\n"
    "OS: \"Debian GNU/Linux 12 (bookworm)\". CPU :\"AMD EPYC (AuthenticAMD, type 0, family 0AF, "
    "model 01, stepping 1), 2501.0 MHz, 15 CPU cores, 1 physical CPUs / AMD MMX SSE SSE2 "
    "SSE3\".\r\n"
    "Max_Ulk_IA32_1_b\tFailed\r\nMax_ZRN_IA32_1_b\tPassed\r\n\r\n";
// Differs in form as well as in figures: a numeric date, bare line feeds and a decimal comma in
// the clock rate. The reader has to cope with all three.
const char NorthwoodLog[] =
    "[22.12.2026 14:05:09] Running \"kestle-bv\" benchmark version 1.8.1 with compiler "
    "settings: \"R- Q- O+\".\n"
    "OS: \"Linux 6.1\". CPU :\"Pentium 4 [Northwood] (GenuineIntel, type 0, family 00F, model "
    "02, stepping 9), 2793,4 MHz, 2 logical CPUs, 1 physical CPUs / Intel MMX SSE SSE2\".\n"
    "Max_Ulk_IA32_1_b\tC\t2000\nMax_ZRN_IA32_1_b\t0\t1714\n\n";

// A benchmark block of all 24 candidates on an EPYC of the given family and
// model, each a little slower than the one before.
std::string FullBlock(const char* familyAndModel, int firstMilliseconds) {
    std::string block =
        std::string("[22 Dec 2026 07:12:12] Running \"kestle-bv\" benchmark version 1.8.1 with "
                    "compiler settings: \"R- Q- O+\".\r\n"
                    "OS: \"Debian GNU/Linux 12 (bookworm)\". CPU :\"AMD EPYC (AuthenticAMD, type "
                    "0, ") +
        familyAndModel +
        ", stepping 1), 2445.4 MHz, 15 CPU cores, 1 physical CPUs / AMD MMX SSE SSE2 SSE3\".\r\n";
    // With 820 as the first figure, index 0 gets 820 ms, index 1 gets 857 and index 23 gets 820 +
    // 37 * 23 = 1671, so no two candidates tie.
    for (const TCandidate& candidate : CandidateTable)
        block += std::string(candidate.DisplayName) + "\t0\t" +
                 std::to_string(firstMilliseconds + 37 * candidate.Index) + "\r\n";
    // The empty line ends the block, as in the logs above.
    return block + "\r\n";
}

class CompareFormTest : public ::testing::Test {
protected:
    // Only writes the files. Each test chooses which of them the form reads, and in what order.
    void SetUp() override {
        Epyc = WriteLog("Kestle_1.8.1_Benchmark_Epyc.txt", EpycLog);
        EpycValidation = WriteLog("Kestle_1.8.1_Validation_Epyc.txt", EpycValidationLog);
        Northwood = WriteLog("Kestle_1.8.1_Benchmark_Northwood.txt", NorthwoodLog);
    }

    // Returns the full path, ready for AddLogs. The file is opened without text mode, so the line
    // ends stay as given. The name matters too: it can carry the placement.
    QString WriteLog(const char* name, const std::string& content) {
        const QString fileName = Folder.filePath(QLatin1String(name));
        QFile file(fileName);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content.data(), static_cast<qint64>(content.size()));
        return fileName;
    }

    // Two machines, each as linked and at line offset 32.
    QStringList TwoMachinesAtTwoPlacements() {
        // The two logs of a machine have the same header. Only the _L32 in the file name sets the
        // placement apart and gives the second log its own column.
        return {WriteLog("Kestle_1.8.1_Benchmark_Blended_SSE2_AMD_F25_M1.txt",
                         FullBlock("family 0AF, model 01", 820)),
                WriteLog("Kestle_1.8.1_Benchmark_Blended_SSE2_AMD_F25_M1_L32.txt",
                         FullBlock("family 0AF, model 01", 900)),
                WriteLog("Kestle_1.8.1_Benchmark_Blended_SSE2_AMD_F26_M2.txt",
                         FullBlock("family 0BF, model 02", 700)),
                WriteLog("Kestle_1.8.1_Benchmark_Blended_SSE2_AMD_F26_M2_L32.txt",
                         FullBlock("family 0BF, model 02", 710))};
    }

    // Relies on the view's object name; if the control is renamed in the form, this lookup has to
    // follow.
    QChart& Chart() { return *Form.findChild<QChartView*>(QStringLiteral("ChartView"))->chart(); }

    // The texts the chart shows, as drawn.
    QStringList ChartTexts() {
        // Gathers whole texts as they stand in the scene, so a label that was cut short does not
        // match the full name a test looks for. Hidden items are left out.
        QStringList texts;
        for (QGraphicsItem* item : Chart().scene()->items())
            if (auto* text = qgraphicsitem_cast<QGraphicsTextItem*>(item);
                text && text->isVisible())
                texts << text->toPlainText();
        return texts;
    }

    QTableWidget& Grid() { return *Form.findChild<QTableWidget*>(QStringLiteral("CompareGrid")); }
    // Rows are candidates, with a last row for the fastest. Both indices start at 0, while the
    // headings number the columns from 1.
    QTableWidgetItem& Cell(int row, int column) { return *Grid().item(row, column); }
    QString Summary() { return Form.findChild<QLabel*>(QStringLiteral("SummaryLabel"))->text(); }
    // The chart's first series has one bar set for each column of the grid, and in each set one
    // value for each candidate row.
    QBarSeries& Bars() {
        auto* view = Form.findChild<QChartView*>(QStringLiteral("ChartView"));
        auto* series = qobject_cast<QBarSeries*>(view->chart()->series().value(0));
        EXPECT_NE(series, nullptr);
        return *series;
    }
    // Sets the box and then calls the handler itself, so the view changes whichever signal of the
    // box the form listens to.
    void ChooseView(int index) {
        Form.findChild<QComboBox*>(QStringLiteral("ReferenceBox"))->setCurrentIndex(index);
        Form.ReferenceBoxChange();
    }

    // The order of the members counts: the application comes before the form, and the form,
    // declared last, is destroyed first.
    TWithApplication Application;
    QTemporaryDir Folder;
    QString Epyc, EpycValidation, Northwood;
    // The logs are files of a scratch folder, dropped and chosen as a user does.
    const TFakeUserLocale Locale;
    TCompareForm Form{{Locale, SystemLogReading(), SystemWholeFiles()}, TLocalStampForm(), {}};
};

TEST_F(CompareFormTest, TwoMachinesSideBySideWithTheFastestAndTheFailure) {
    // Three files but two columns: the benchmark and the validation of the EPYC meet in the first,
    // and the Pentium 4 takes the second.
    Form.AddLogs({Epyc, EpycValidation, Northwood});
    QTableWidget& grid = Grid();
    ASSERT_EQ(grid.columnCount(), 2);
    // Machines of two names need no more than their names; the whole title
    // is a hover away.
    EXPECT_EQ(grid.horizontalHeaderItem(0)->text(), "1: AMD EPYC");
    // The clock rate is not part of what tells machines apart. It is shown as the range over the
    // logs joined here, 2445.4-2501.0 MHz.
    EXPECT_EQ(grid.horizontalHeaderItem(0)->toolTip(),
              "AMD EPYC (AuthenticAMD, type 0, family 0AF, model 01, stepping 1), 15 CPU cores, 1 "
              "physical CPUs, 2445.4-2501.0 MHz; version 1.8.1; as linked; 2026-12-22\n"
              "AMD MMX SSE SSE2 SSE3");
    EXPECT_EQ(grid.horizontalHeaderItem(1)->text(), "2: Pentium 4 [Northwood]");
    // Rows in the candidate list's order, and a last row naming the fastest.
    ASSERT_EQ(grid.rowCount(), 3);
    // Both logs name the Ulk routine first, so this order cannot come from the files.
    EXPECT_EQ(grid.verticalHeaderItem(0)->text(), "Max_ZRN_IA32_1_b");
    EXPECT_EQ(grid.verticalHeaderItem(1)->text(), "Max_Ulk_IA32_1_b");
    EXPECT_EQ(grid.verticalHeaderItem(2)->text(), "Fastest implementation");

    EXPECT_EQ(Cell(0, 0).text(), "857 ms (1)");
    // The bold mark goes to 857 ms although 853 is less, because the faster candidate failed its
    // validation.
    EXPECT_TRUE(Cell(0, 0).font().bold());
    EXPECT_EQ(Cell(1, 0).text(), "853 ms (1) Failed");
    EXPECT_EQ(Cell(1, 0).foreground().color(), QColor(255, 0, 0));
    EXPECT_FALSE(Cell(1, 0).font().bold());
    // No validation log was read for this machine, so the cell gives no outcome at all.
    EXPECT_EQ(Cell(1, 1).text(), "2000 ms (1)");
    // The other failed: no one to tell ZRN from. One block each tells no leader.
    EXPECT_EQ(Cell(2, 0).text(), "Max_ZRN_IA32_1");
    // Two valid candidates with one block each are not enough to name a winner, so both are
    // listed. The last row names routines without the letter of the copy.
    EXPECT_EQ(Cell(2, 1).text(), "too few runs: Max_ZRN_IA32_1, Max_Ulk_IA32_1");
    EXPECT_EQ(Summary(), "3 logs read: 3 blocks.");
    EXPECT_EQ(Form.windowTitle(), "Compare Logs: 2 columns");

    QBarSeries& bars = Bars();
    ASSERT_EQ(bars.count(), 2);
    // The second bar set is the Pentium 4 and its value 0 is the first row, so the chart follows
    // the order of the grid.
    EXPECT_EQ(bars.barSets()[1]->at(0), 1714);
    EXPECT_EQ(bars.barSets()[1]->label(), "2: Pentium 4 [Northwood]");
}

TEST_F(CompareFormTest, RelativeViewAgainstTheChosenColumn) {
    Form.AddLogs({Epyc, Northwood});
    // Column 2, the Pentium 4, becomes the reference.
    ChooseView(2);
    // Below the ratio of the medians, the verdict on the lines: one block each.
    EXPECT_EQ(Cell(0, 0).text(), "0.50\ntoo few runs: at least 5 of each needed");
    EXPECT_EQ(Cell(0, 1).text(), "1.00");
    // 853 / 2000 = 0.4265, shown as 0.43. In the row above, 857 / 1714 is exactly one half.
    EXPECT_EQ(Cell(1, 0).text(), "0.43\ntoo few runs: at least 5 of each needed");
    // The mark goes to the smallest ratio only where the lines show it
    // faster: one against one shows nothing; the reference column has none.
    EXPECT_FALSE(Cell(1, 0).font().bold());
    EXPECT_FALSE(Cell(0, 0).font().bold());
    EXPECT_FALSE(Cell(0, 1).font().bold());
    EXPECT_FALSE(Cell(1, 1).font().bold());
    // Bars reach from 1, as fast as the reference, to the ratio.
    EXPECT_DOUBLE_EQ(Bars().barSets()[0]->at(0), 857.0 / 1714.0 - 1);
    // The reference's own ratio is 1, so its bar has no length. The EPYC's bar reaches from there
    // down to -0.5.
    EXPECT_EQ(Bars().barSets()[1]->at(0), 0);

    // Reading more logs keeps the chosen view.
    Form.AddLogs({EpycValidation});
    // Still a ratio and not a time, so the form kept the reference when it rebuilt the table.
    EXPECT_EQ(Cell(0, 1).text(), "1.00");
    ChooseView(0);
    EXPECT_EQ(Cell(0, 1).text(), "1714 ms (1)");
}

TEST_F(CompareFormTest, UnreadableLogsAreNamedAndTheOthersShown) {
    // A folder, a good log, a missing file and the good log once more: a failure must not stop the
    // files that follow it.
    Form.AddLogs({Folder.path(), Epyc, Folder.filePath("missing.txt"), Epyc});
    EXPECT_EQ(Grid().columnCount(), 1);
    // The log named twice counts once and is not reported as skipped. Each unreadable path has a
    // line of its own, in the order given, with the system's reason.
    EXPECT_EQ(Summary(), "1 log read: 1 block; 2 logs unreadable.\n"
                         "Cannot read the log file \"" +
                             Folder.path() +
                             "\": Is a directory.\n"
                             "Cannot read the log file \"" +
                             Folder.filePath("missing.txt") + "\": No such file or directory.");
}

TEST_F(CompareFormTest, LogsDroppedOnTheWindowAreRead) {
    QMimeData data;
    // Files arrive as local file addresses, the way a file manager hands them over, and not as
    // plain text.
    data.setUrls({QUrl::fromLocalFile(Epyc), QUrl::fromLocalFile(Northwood)});
    // The drop goes where the entering drag was accepted.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Form, &enter);
    // Without this acceptance a real drag would never lead to a drop, so it is checked for itself.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Form, &drop);
    EXPECT_EQ(Grid().columnCount(), 2);
}

TEST_F(CompareFormTest, TheDialogTakesSeveralFiles) {
    // Set up ahead of the click, which does not return while the dialog is open.
    AnswerNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        dialog->setDirectory(Folder.path());
        auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(nameEdit, nullptr);
        // Qt's dialog takes several names in one field if each is in quotes with a space between.
        // They are looked up in the directory set above.
        nameEdit->setText("\"Kestle_1.8.1_Benchmark_Epyc.txt\" "
                          "\"Kestle_1.8.1_Benchmark_Northwood.txt\"");
        // Called through QDialog, where accept is public; in QFileDialog it is protected.
        static_cast<QDialog*>(dialog)->accept();
    });
    Form.findChild<QPushButton*>(QStringLiteral("OpenLogsButton"))->click();
    EXPECT_EQ(Grid().columnCount(), 2);
}

TEST_F(CompareFormTest, ExportsWriteTheViewShown) {
    // The validation log is left out here, so 853 ms counts as the EPYC's best and its 857 goes
    // unmarked in the export.
    Form.AddLogs({Epyc, Northwood});
    const QString markdown = Folder.filePath("table.md");
    Form.ExportMarkdown(markdown);
    // The table was written in the view of times. The second export follows a change of view, so
    // it has to show ratios to column 1.
    ChooseView(1);
    const QString csv = Folder.filePath("table.csv");
    Form.ExportCsv(csv);

    QFile markdownFile(markdown);
    ASSERT_TRUE(markdownFile.open(QIODevice::ReadOnly));
    const QByteArray markdownText = markdownFile.readAll();
    // The asterisks are the bold mark of the grid: 1714 ms beats 2000 on the Pentium 4.
    EXPECT_TRUE(markdownText.contains("\n| Max_ZRN_IA32_1_b | 857 ms (1) | **1714 ms (1)** |\n"))
        << markdownText.toStdString();
    QFile csvFile(csv);
    ASSERT_TRUE(csvFile.open(QIODevice::ReadOnly));
    const QByteArray csvText = csvFile.readAll();
    // The ratio is written twice, rounded as in the grid and in full: 1714 / 857 is 2.00 and 2.
    EXPECT_TRUE(csvText.contains(",2026-12-22,2026-12-22,Max_ZRN_IA32_1_b,1714,1,0,0,0,yes,as "
                                 "linked,2.00,2,,,1,too few runs,,\r\n"))
        << csvText.toStdString();
}

TEST_F(CompareFormTest, TwoMachinesAtTwoPlacementsCanBeReadAtTheDefaultSize) {
    Form.AddLogs(TwoMachinesAtTwoPlacements());
    ASSERT_EQ(Grid().columnCount(), 4);
    // What differs: the family and the placement.
    const QStringList labels{"1: family 0AF; as linked", "2: family 0AF; line offset 32",
                             "3: family 0BF; as linked", "4: family 0BF; line offset 32"};
    // The heading puts the parts on separate lines, where the chart's label joins them with a
    // semicolon. The processor's name is left out because it is the same in all four.
    EXPECT_EQ(Grid().horizontalHeaderItem(1)->text(), "2: family 0AF\nline offset 32");
    EXPECT_EQ(Grid().horizontalHeaderItem(2)->text(), "3: family 0BF\nas linked");
    EXPECT_TRUE(Form.findChild<QComboBox*>(QStringLiteral("ReferenceBox"))
                    ->itemText(2)
                    .startsWith("Relative to 2: AMD EPYC (AuthenticAMD, type 0, family 0AF, model "
                                "01, stepping 1), 15 CPU cores, 1 physical CPUs, 2445.4 MHz; "
                                "version 1.8.1; line offset 32; "));

    // The designed size, and what is left of it on a screen 768 pixels high.
    for (const QSize size : {QSize(1000, 860), QSize(1000, 700)}) {
        // Resized while hidden, so the window comes up at the size under test.
        Form.resize(size);
        Form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
        // Pending layout and paint work has to be done before the chart's texts and the table's
        // height are read.
        QCoreApplication::processEvents();
        const QStringList shown = ChartTexts();
        for (const QString& label : labels)
            EXPECT_TRUE(shown.contains(label)) << label.toStdString() << " at " << size.height();
        for (const TCandidate& candidate : CandidateTable) {
            // The chart leaves out the four characters common to the names: Max_ZRN_IA32_1_b
            // appears as ZRN_IA32_1_b.
            const QString name =
                QString::fromLatin1(candidate.DisplayName.data() + 4,
                                    static_cast<qsizetype>(candidate.DisplayName.size() - 4));
            EXPECT_TRUE(shown.contains(name)) << name.toStdString() << " at " << size.height();
        }
        // The table keeps rows enough to read beside the chart.
        EXPECT_GE(Grid().height(), size.height() / 3) << size.height();
        const auto axes = Chart().axes(Qt::Horizontal);
        ASSERT_EQ(axes.size(), 1);
        EXPECT_FALSE(axes[0]->labelsTruncated());
        // Hidden again, so that the next size begins with a fresh show and its own wait for
        // exposure.
        Form.hide();
    }

    // A legend entry names its column in full on hovering.
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    const auto markers = Chart().legend()->markers();
    ASSERT_EQ(markers.size(), 4);
    // The signal is sent directly, without moving a mouse. Marker 1 belongs to the second column,
    // the one at line offset 32.
    emit markers[1]->hovered(true);
    EXPECT_EQ(QToolTip::text(),
              "AMD EPYC (AuthenticAMD, type 0, family 0AF, model 01, stepping 1), 15 CPU cores, 1 "
              "physical CPUs, 2445.4 MHz; version 1.8.1; line offset 32; 2026-12-22");
    emit markers[1]->hovered(false);
}

TEST_F(CompareFormTest, FiguresCarryTheUsersSeparatorAndExportsAPoint) {
    // The locale is handed over when a form is made, so this test needs a form of its own. The
    // locale is declared first and therefore outlives it.
    const TFakeUserLocale comma(",");
    TCompareForm form({comma, SystemLogReading(), SystemWholeFiles()}, TLocalStampForm(), {});
    // The tab is part of the search, so the time is what gets replaced and not a number elsewhere.
    // The stamp stays the same, yet the block counts as a second run because its lines differ.
    const QString later =
        WriteLog("Kestle_1.8.1_Benchmark_Epyc_Later.txt",
                 std::string(EpycLog).replace(std::string(EpycLog).find("\t857"), 4, "\t860"));
    form.AddLogs({Epyc, later, Northwood});
    auto& grid = *form.findChild<QTableWidget*>(QStringLiteral("CompareGrid"));
    // The median of 857 and 860 is 858.5, here with the user's comma.
    EXPECT_EQ(grid.item(0, 0)->text(), "858,5 ms (2)");
    EXPECT_TRUE(grid.horizontalHeaderItem(1)->toolTip().contains(", 2793,4 MHz;"));
    auto& box = *form.findChild<QComboBox*>(QStringLiteral("ReferenceBox"));
    EXPECT_TRUE(box.itemText(2).contains(", 2793,4 MHz;"));
    // Done by hand, since ChooseView acts on the fixture's form.
    box.setCurrentIndex(2);
    form.ReferenceBoxChange();
    EXPECT_EQ(grid.item(0, 0)->text(), "0,50\ntoo few runs: 5 of each needed");
    auto* chart = form.findChild<QChartView*>(QStringLiteral("ChartView"))->chart();
    // The axis carries texts of its own, so the marks can have the comma. The smallest ratio is
    // 853 / 2000 = 0.4265, so the marks begin at 0,4; they end at 1,0, the reference itself.
    auto* values = qobject_cast<QCategoryAxis*>(chart->axes(Qt::Vertical).value(0));
    ASSERT_NE(values, nullptr);
    // Marks at round ratios around 1, where the bars start.
    EXPECT_EQ(values->categoriesLabels(),
              (QStringList{"0,4", "0,5", "0,6", "0,7", "0,8", "0,9", "1,0"}));

    const QString csv = Folder.filePath("table.csv");
    form.ExportCsv(csv);
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The file has points despite the comma in the window. The ratio appears rounded and in full,
    // 858.5 / 1714 = 0.5008751458576429.
    EXPECT_TRUE(text.contains(",Max_ZRN_IA32_1_b,858.5,2,0,0,0,no,as "
                              "linked,0.50,0.5008751458576429,,,0.6666666666666666,too few "
                              "runs,,\r\n"))
        << text.toStdString();
    const QString markdown = Folder.filePath("table.md");
    form.ExportMarkdown(markdown);
    QFile markdownFile(markdown);
    ASSERT_TRUE(markdownFile.open(QIODevice::ReadOnly));
    const QByteArray table = markdownFile.readAll();
    // The log spells this rate 2793,4. It is read as a number and written with a point, whatever
    // the log or the user has.
    EXPECT_TRUE(table.contains(", 2793.4 MHz; version 1.8.1; as linked; 2026-12-22 (reference) |"))
        << table.toStdString();
    // A table row in Markdown must stay on one line, so the line break in the cell becomes a
    // semicolon.
    EXPECT_TRUE(
        table.contains("\n| Max_ZRN_IA32_1_b | 0.50; too few runs: 5 of each needed | 1.00 |\n"))
        << table.toStdString();
}

TEST_F(CompareFormTest, TheWindowFitsTheScreenAndAnswersEnterAndEscape) {
    // Measured before the first show, so the form must have fitted itself to the screen when it
    // was made.
    const QRect room = Form.screen()->availableGeometry();
    EXPECT_LE(Form.width(), room.width());
    EXPECT_LE(Form.height(), room.height());
    Form.show();
    // Keys are sent only once the window is active, as focus is not settled before that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
    auto* close = Form.findChild<QPushButton*>(QStringLiteral("CloseButton"));
    // The button's corner is translated into the form's coordinates, so this holds however deeply
    // the button is nested.
    EXPECT_TRUE(Form.rect().contains(QRect(close->mapTo(&Form, QPoint(0, 0)), close->size())));

    QTest::keyClick(&Form, Qt::Key_Escape);
    EXPECT_FALSE(Form.isVisible());

    // Escape only hid the window; it can be shown again and used on.
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
    // With the focus on the button, Return has to press it, which is not a matter of course for
    // buttons outside dialogs.
    close->setFocus();
    QTest::keyClick(close, Qt::Key_Return);
    EXPECT_FALSE(Form.isVisible());
}

// With nothing read there is nothing to chart or export; "Show" has its key.
TEST_F(CompareFormTest, EmptyItShowsNoAxesAndOffersNoExport) {
    for (const char* name : {"ExportCsvButton", "ExportMarkdownButton"})
        EXPECT_FALSE(Form.findChild<QPushButton*>(QLatin1String(name))->isEnabled()) << name;
    EXPECT_TRUE(Chart().axes().isEmpty());
    EXPECT_TRUE(Chart().series().isEmpty());
    QLabel* show = nullptr;
    // The label is found by its text, including the ampersand that marks its key, because that key
    // is what is being tested.
    for (QLabel* label : Form.findChildren<QLabel*>())
        if (label->text() == QStringLiteral("&Show:"))
            show = label;
    ASSERT_NE(show, nullptr);
    // A label's key moves the focus to its buddy, so without this link it would do nothing.
    EXPECT_EQ(show->buddy(), Form.findChild<QComboBox*>(QStringLiteral("ReferenceBox")));

    Form.AddLogs({Epyc, Northwood});
    for (const char* name : {"ExportCsvButton", "ExportMarkdownButton"})
        EXPECT_TRUE(Form.findChild<QPushButton*>(QLatin1String(name))->isEnabled()) << name;
    EXPECT_FALSE(Chart().axes().isEmpty());
}

// The columns share the table's whole width, each at least as wide as its
// contents, wide or narrow.
TEST_F(CompareFormTest, TheTableFillsItsWidth) {
    Form.AddLogs({Epyc, Northwood});
    Form.show();
    QCoreApplication::processEvents();
    const int opened = 1300;
    // The wide size comes first, then one at which the contents may need more room than the table
    // has.
    for (const int width : {opened, 700}) {
        Form.resize(width, Form.height());
        // The new width reaches the columns through events, so these have to be handled before
        // measuring.
        QCoreApplication::processEvents();
        QTableWidget& grid = Grid();
        int used = 0;
        for (int column = 0; column < grid.columnCount(); ++column) {
            // QTableView makes this method protected, while the base class leaves it public; the
            // cast picks that declaration and the call is still virtual.
            EXPECT_GE(grid.columnWidth(column),
                      static_cast<QAbstractItemView&>(grid).sizeHintForColumn(column));
            used += grid.columnWidth(column);
        }
        // One pixel is allowed for, as whole-pixel widths need not add up exactly.
        EXPECT_GE(used, grid.viewport()->width() - 1) << width;
        // At 700 the columns may exceed the table, since none shrinks below its contents. Only the
        // wide size has this upper limit.
        if (width == opened) {
            EXPECT_LE(used, grid.viewport()->width()) << "no wider than the table at first";
        }
    }
}

TEST(CompareFromInsightTest, TheInsightWindowOpensOneCompareWindow) {
    // No fixture here, so the application comes first. The insight window is declared after what
    // it is given and is destroyed before it.
    TWithApplication application;
    const TFakeUserLocale locale;
    TInsightRecords records{locale, LineMapAt(0x08049000)};
    const TFakeSystemTexts system;
    TFakeClock clock;
    TMemoryLogReading reading;
    const TCandidatePlacement candidates(SystemExecutableMemory());
    const TLoadedRoutines loaded(SystemExecutableMemory());
    TInsightForm insight(records, candidates, loaded, system, clock,
                         {locale, reading, SystemWholeFiles()});
    auto* button = insight.findChild<QPushButton*>(QStringLiteral("CompareButton"));
    ASSERT_NE(button, nullptr);
    // The second click has to bring back the window of the first, not make another.
    button->click();
    button->click();
    // The search covers the insight window's children, so finding the compare window here also
    // shows which window owns it.
    const auto compares = insight.findChildren<TCompareForm*>();
    ASSERT_EQ(compares.size(), 1);
    EXPECT_TRUE(compares[0]->isVisible());
    // Although it has a parent, it is a window of its own and not a panel inside the insight
    // window.
    EXPECT_TRUE(compares[0]->isWindow());
}

} // namespace
