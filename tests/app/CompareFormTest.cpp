#include "AppTestSupport.h"

#include "app/CompareUnit.h"
#include "app/InsightUnit.h"
#include "tests/support/FakeSystemTexts.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChartView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUrl>
#include <QValueAxis>

#include <gtest/gtest.h>

namespace {

const char EpycLog[] =
    "[22 Dec 2026 07:12:12] Running \"kestle-bv\" benchmark version 1.8.1 with compiler "
    "settings: \"R- Q- O+\".\r\n"
    "OS: \"Debian GNU/Linux 12 (bookworm)\". CPU :\"AMD EPYC (AuthenticAMD, type 0, family 0AF, "
    "model 01, stepping 1), 2445.4 MHz, 15 CPU cores, 1 physical CPUs / AMD MMX SSE SSE2 "
    "SSE3\".\r\n"
    "Max_Ulk_IA32_1_b\tC\t853\r\nMax_ZRN_IA32_1_b\t0\t857\r\n\r\n";
const char EpycValidationLog[] =
    "[22 Dec 2026 07:20:00] Running \"kestle-bv\" validation version 1.8.1 with compiler "
    "settings: \"R- Q- O+\".\r\n"
    "OS: \"Debian GNU/Linux 12 (bookworm)\". CPU :\"AMD EPYC (AuthenticAMD, type 0, family 0AF, "
    "model 01, stepping 1), 2501.0 MHz, 15 CPU cores, 1 physical CPUs / AMD MMX SSE SSE2 "
    "SSE3\".\r\n"
    "Max_Ulk_IA32_1_b\tFailed\r\nMax_ZRN_IA32_1_b\tPassed\r\n\r\n";
const char NorthwoodLog[] =
    "[22.12.2026 14:05:09] Running \"kestle-bv\" benchmark version 1.8.1 with compiler "
    "settings: \"R- Q- O+\".\n"
    "OS: \"Linux 6.1\". CPU :\"Pentium 4 [Northwood] (GenuineIntel, type 0, family 00F, model "
    "02, stepping 9), 2793,4 MHz, 2 logical CPUs, 1 physical CPUs / Intel MMX SSE SSE2\".\n"
    "Max_Ulk_IA32_1_b\tC\t2000\nMax_ZRN_IA32_1_b\t0\t1714\n\n";

class CompareFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        Epyc = WriteLog("Kestle_1.8.1_Benchmark_Epyc.txt", EpycLog);
        EpycValidation = WriteLog("Kestle_1.8.1_Validation_Epyc.txt", EpycValidationLog);
        Northwood = WriteLog("Kestle_1.8.1_Benchmark_Northwood.txt", NorthwoodLog);
    }

    QString WriteLog(const char* name, const char* content) {
        const QString fileName = Folder.filePath(QLatin1String(name));
        QFile file(fileName);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return fileName;
    }

    QTableWidget& Grid() { return *Form.findChild<QTableWidget*>(QStringLiteral("CompareGrid")); }
    QTableWidgetItem& Cell(int row, int column) { return *Grid().item(row, column); }
    QString Summary() { return Form.findChild<QLabel*>(QStringLiteral("SummaryLabel"))->text(); }
    QHorizontalBarSeries& Bars() {
        auto* view = Form.findChild<QChartView*>(QStringLiteral("ChartView"));
        return *qobject_cast<QHorizontalBarSeries*>(view->chart()->series().value(0));
    }
    void ChooseView(int index) {
        Form.findChild<QComboBox*>(QStringLiteral("ReferenceBox"))->setCurrentIndex(index);
        Form.ReferenceBoxChange();
    }

    TWithApplication Application;
    QTemporaryDir Folder;
    QString Epyc, EpycValidation, Northwood;
    TCompareForm Form;
};

TEST_F(CompareFormTest, TwoMachinesSideBySideWithTheFastestAndTheFailure) {
    Form.AddLogs({Epyc, EpycValidation, Northwood});
    QTableWidget& grid = Grid();
    ASSERT_EQ(grid.columnCount(), 2);
    EXPECT_EQ(grid.horizontalHeaderItem(0)->text(),
              "AMD EPYC (AuthenticAMD, type 0, family 0AF, model 01, stepping 1), 15 CPU cores, 1 "
              "physical CPUs, 2445.4-2501.0 MHz; version 1.8.1; as linked; 2026-12-22");
    EXPECT_TRUE(grid.horizontalHeaderItem(1)->text().startsWith("Pentium 4 [Northwood]"));
    // Rows in the candidate list's order, and a last row naming the fastest.
    ASSERT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(grid.verticalHeaderItem(0)->text(), "Max_ZRN_IA32_1_b");
    EXPECT_EQ(grid.verticalHeaderItem(1)->text(), "Max_Ulk_IA32_1_b");
    EXPECT_EQ(grid.verticalHeaderItem(2)->text(), "Fastest implementation");

    EXPECT_EQ(Cell(0, 0).text(), "857 ms (1)");
    EXPECT_TRUE(Cell(0, 0).font().bold());
    EXPECT_EQ(Cell(1, 0).text(), "853 ms (1) Failed");
    EXPECT_EQ(Cell(1, 0).foreground().color(), QColor(255, 0, 0));
    EXPECT_FALSE(Cell(1, 0).font().bold());
    EXPECT_EQ(Cell(1, 1).text(), "2000 ms (1)");
    EXPECT_EQ(Cell(2, 0).text(), "Max_ZRN_IA32_1");
    EXPECT_EQ(Cell(2, 1).text(), "Max_ZRN_IA32_1");
    EXPECT_EQ(Summary(), "3 logs read: 3 blocks.");
    EXPECT_EQ(Form.windowTitle(), "Compare Logs: 2 columns");

    QHorizontalBarSeries& bars = Bars();
    ASSERT_EQ(bars.count(), 2);
    EXPECT_EQ(bars.barSets()[1]->at(0), 1714);
}

TEST_F(CompareFormTest, RelativeViewAgainstTheChosenColumn) {
    Form.AddLogs({Epyc, Northwood});
    ChooseView(2);
    EXPECT_EQ(Cell(0, 0).text(), "0.50");
    EXPECT_EQ(Cell(0, 1).text(), "1.00");
    EXPECT_EQ(Cell(1, 0).text(), "0.43");
    // The mark follows the smallest ratio; the reference column has none.
    EXPECT_TRUE(Cell(1, 0).font().bold());
    EXPECT_FALSE(Cell(0, 0).font().bold());
    EXPECT_FALSE(Cell(0, 1).font().bold());
    EXPECT_FALSE(Cell(1, 1).font().bold());
    EXPECT_DOUBLE_EQ(Bars().barSets()[0]->at(0), 857.0 / 1714.0);

    // Reading more logs keeps the chosen view.
    Form.AddLogs({EpycValidation});
    EXPECT_EQ(Cell(0, 1).text(), "1.00");
    ChooseView(0);
    EXPECT_EQ(Cell(0, 1).text(), "1714 ms (1)");
}

TEST_F(CompareFormTest, UnreadableLogsAreNamedAndTheOthersShown) {
    Form.AddLogs({Folder.path(), Epyc, Folder.filePath("missing.txt"), Epyc});
    EXPECT_EQ(Grid().columnCount(), 1);
    EXPECT_EQ(Summary(), "1 log read: 1 block; 2 logs unreadable.\n"
                         "Cannot read the log file \"" +
                             Folder.path() +
                             "\": Is a directory.\n"
                             "Cannot read the log file \"" +
                             Folder.filePath("missing.txt") + "\": No such file or directory.");
}

TEST_F(CompareFormTest, LogsDroppedOnTheWindowAreRead) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(Epyc), QUrl::fromLocalFile(Northwood)});
    // The drop goes where the entering drag was accepted.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Form, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Form, &drop);
    EXPECT_EQ(Grid().columnCount(), 2);
}

TEST_F(CompareFormTest, TheDialogTakesSeveralFiles) {
    AnswerNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        dialog->setDirectory(Folder.path());
        auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(nameEdit, nullptr);
        nameEdit->setText("\"Kestle_1.8.1_Benchmark_Epyc.txt\" "
                          "\"Kestle_1.8.1_Benchmark_Northwood.txt\"");
        static_cast<QDialog*>(dialog)->accept();
    });
    Form.findChild<QPushButton*>(QStringLiteral("OpenLogsButton"))->click();
    EXPECT_EQ(Grid().columnCount(), 2);
}

TEST_F(CompareFormTest, ExportsWriteTheViewShown) {
    Form.AddLogs({Epyc, Northwood});
    const QString markdown = Folder.filePath("table.md");
    Form.ExportMarkdown(markdown);
    ChooseView(1);
    const QString csv = Folder.filePath("table.csv");
    Form.ExportCsv(csv);

    QFile markdownFile(markdown);
    ASSERT_TRUE(markdownFile.open(QIODevice::ReadOnly));
    const QByteArray markdownText = markdownFile.readAll();
    EXPECT_TRUE(markdownText.contains("\n| Max_ZRN_IA32_1_b | 857 ms (1) | **1714 ms (1)** |\n"))
        << markdownText.toStdString();
    QFile csvFile(csv);
    ASSERT_TRUE(csvFile.open(QIODevice::ReadOnly));
    const QByteArray csvText = csvFile.readAll();
    EXPECT_TRUE(
        csvText.contains(",2026-12-22,2026-12-22,Max_ZRN_IA32_1_b,1714,1,0,0,0,yes,as linked,2.00\r\n"))
        << csvText.toStdString();
}

TEST(CompareFromInsightTest, TheInsightWindowOpensOneCompareWindow) {
    TWithApplication application;
    TInsightRecords records{LineMapAt(0x08049000)};
    const TFakeSystemTexts system;
    TInsightForm insight(records, system);
    auto* button = insight.findChild<QPushButton*>(QStringLiteral("CompareButton"));
    ASSERT_NE(button, nullptr);
    button->click();
    button->click();
    const auto compares = insight.findChildren<TCompareForm*>();
    ASSERT_EQ(compares.size(), 1);
    EXPECT_TRUE(compares[0]->isVisible());
    EXPECT_TRUE(compares[0]->isWindow());
}

} // namespace
