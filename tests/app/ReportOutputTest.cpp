/*
 * Drives the main window's save and print controls as a user would and checks the files, error
 * texts and PDF pages that come out. Lines go straight into the session's report, then a button
 * click or key press starts the action. A save dialog blocks that click, so each test hands its
 * answer to AnswerNextModal before triggering it, and the handler runs inside the call. Errors are
 * read from captured stderr, and files are compared byte for byte. Files to be saved go to a
 * temporary folder that each fixture test has to itself.
 */
#include "AppTestSupport.h"

#include "session/RunDisplay.h"
#include "session/Session.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Gives each test its own windows and folder, so report lines and files from one test can't reach
// the next.
class ReportOutputTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without its
    // folder.
    void SetUp() override { ASSERT_TRUE(Folder.isValid()); }

    void AddLines(const std::vector<std::string>& lines) {
        for (const std::string& line : lines)
            Form.Session().Report().Add(line);
    }

    // Clicks Save Results and, in the dialog, checks the proposal and then
    // types `fileName` and confirms it (or cancels when it is empty).
    void SaveThroughTheDialog(const QString& fileName) {
        // Set only inside the handler. The check after the click thus fails when no file dialog
        // came up, in which case the expectations in the lambda would never have run.
        bool proposed = false;
        AnswerNextModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            proposed = true;
            const QString programFolder = QCoreApplication::applicationDirPath();
            EXPECT_EQ(dialog->directory().absolutePath(), programFolder);
            // value(0) yields an empty string for an empty selection, so a dialog without a
            // proposal fails the comparison instead of indexing out of range.
            EXPECT_EQ(dialog->selectedFiles().value(0),
                      programFolder + QLatin1Char('/') +
                          QString::fromStdString(Form.Session().FileNames().ResultsFileName));
            EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("Text files (*.txt)"));
            EXPECT_EQ(dialog->nameFilters(),
                      QStringList{QStringLiteral("Text files (*.txt) (*.TXT)")});
            if (fileName.isEmpty()) {
                dialog->reject();
                return;
            }
            auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(nameEdit, nullptr);
            nameEdit->setText(fileName);
            // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call
            // is virtual, so the file dialog's own handling still runs.
            static_cast<QDialog*>(dialog)->accept();
        });
        // click() returns only once the dialog is closed, so the handler has to be registered
        // before it and its results can be read right after it.
        Control<QToolButton>(Form, "SaveResultsSpeedButton")->click();
        EXPECT_TRUE(proposed);
    }

    // Uses EXPECT because the ASSERT macros need a function returning void. If the file can't be
    // opened, the failure is recorded and the result is empty.
    static QByteArray Contents(const QString& fileName) {
        QFile file(fileName);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << fileName.toStdString();
        return file.readAll();
    }

    QString InFolder(const char* name) const { return Folder.filePath(QString::fromLatin1(name)); }

    TWindows Windows;
    // Bound to an object owned by Windows. Members are initialised in declaration order, so this
    // must stay below Windows.
    TMainForm& Form = *Windows.Main;
    QTemporaryDir Folder;
};

TEST_F(ReportOutputTest, SavesEveryLineWithCarriageReturnAndLineFeedAndProposesTheSameNameAgain) {
    // The byte E9 alone is not valid UTF-8. Expecting it unchanged in the file shows that the save
    // passes bytes through without converting them.
    AddLines({"Max_ZRN_IA32_1_b\t4\t1203", "Max_ZRN_IA32_1_b\tPassed", "no tab \xE9"});
    const QString first = InFolder("report.txt");
    SaveThroughTheDialog(first);
    EXPECT_EQ(
        Contents(first),
        QByteArray("Max_ZRN_IA32_1_b\t4\t1203\r\nMax_ZRN_IA32_1_b\tPassed\r\nno tab \xE9\r\n"));

    // The first save went to another folder under another name. The second pass through the helper
    // checks that the proposal is again the program folder and the session's file name.
    Control<QPushButton>(Form, "ClearButton")->click();
    const QString empty = InFolder("typed without extension");
    SaveThroughTheDialog(empty);
    // The file must exist under exactly the typed name, so no extension may be appended, and an
    // empty report still creates a file of zero bytes.
    ASSERT_TRUE(QFile::exists(empty));
    EXPECT_TRUE(Contents(empty).isEmpty());
}

TEST_F(ReportOutputTest, CancellingTheDialogWritesNothing) {
    AddLines({"line"});
    SaveThroughTheDialog(QString());
    EXPECT_TRUE(QDir(Folder.path()).isEmpty());
    EXPECT_EQ(Form.Session().Report().Count(), 1);
}

// Creating a file under /proc fails for every user, root included.
TEST_F(ReportOutputTest, ASaveThatCannotCreateTheFileShowsTheErrorAndLosesNothing) {
    AddLines({"Max_TQW_Pas_1_c\t12\t998"});
    Form.Repaint();
    const QString unwritable = QStringLiteral("/proc/kestle-report.txt");

    testing::internal::CaptureStderr();
    SaveThroughTheDialog(unwritable);
    const std::string shown = testing::internal::GetCapturedStderr();

    EXPECT_NE(shown.find("Cannot create file \"/proc/kestle-report.txt\""), std::string::npos)
        << shown;
    EXPECT_EQ(Form.Session().Report().Count(), 1);
    // Looks at the text on screen as well as the stored count, since a failed save must leave both
    // as they were.
    EXPECT_EQ(Control<QPlainTextEdit>(Form, "ReportRichEdit")->toPlainText(),
              QStringLiteral("Max_TQW_Pas_1_c\t12\t998"));
    // A second save in the same window shows that the failure leaves saving usable and the line
    // complete.
    const QString saved = InFolder("after.txt");
    SaveThroughTheDialog(saved);
    EXPECT_EQ(Contents(saved), QByteArray("Max_TQW_Pas_1_c\t12\t998\r\n"));
}

// A log of this program, by its name or its content, is never replaced by a
// saved report, even where the user confirmed the replacement; the refusal
// is shown and the report stays.
TEST_F(ReportOutputTest, ASaveOverALogShowsTheRefusalAndKeepsTheLog) {
    AddLines({"Max_TQW_Pas_1_c\t12\t998"});
    const QString named = InFolder("Kestle_1.8.1_Benchmark_Dothan_L32_Own.txt");
    const QString renamed = InFolder("old-results.txt");
    // Both files get these same bytes, so the first one matches by name and by content. The reason
    // expected for it below is the name, which therefore takes precedence.
    const QByteArray block("[22.12.2026 00:00:01] Running \"kestle-bv\" benchmark version 1.8.1 "
                           "with compiler settings: \"O2 i686\".\r\nOS: \"Linux 6.1\". CPU "
                           ":\"AMD EPYC / MMX SSE SSE2\".\r\n\r\n");
    for (const QString& log : {named, renamed}) {
        // The QFile is destroyed at the end of each pass, which flushes and closes it before the
        // dialog meets the file.
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(block);
    }
    for (const auto& [log, reason] :
         {std::pair{named, "its name is that of a log of this program, whose blocks the write "
                           "would replace."},
          std::pair{renamed, "it holds the blocks of a log of this program, which the write would "
                             "replace."}}) {
        // The init-capture gives the lambda a reference of its own, because C++17 doesn't let a
        // lambda capture a structured binding directly. It stays valid, as the handler runs during
        // the click in this same pass.
        AnswerNextModal([&log = log](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(log);
            // The dialog asks before it lets an existing file be replaced.
            AnswerNextModal([](QWidget* question) {
                auto* box = qobject_cast<QMessageBox*>(question);
                if (box == nullptr) {
                    ADD_FAILURE() << "no question before the replacement";
                    // Closes whatever came up instead, so that the nested modal loop ends and the
                    // test fails rather than hangs.
                    static_cast<QDialog*>(question)->reject();
                    return;
                }
                // With the replacement confirmed, the dialog no longer stands in the way, and what
                // keeps the log is the program's own refusal.
                box->button(QMessageBox::Yes)->click();
            });
            // The question appears inside this call, so its answer had to be registered first.
            static_cast<QDialog*>(dialog)->accept();
        });
        testing::internal::CaptureStderr();
        Control<QToolButton>(Form, "SaveResultsSpeedButton")->click();
        const std::string shown = testing::internal::GetCapturedStderr();
        EXPECT_NE(shown.find("Cannot write file \"" + log.toStdString() + "\": " + reason),
                  std::string::npos)
            << shown;
        EXPECT_EQ(Contents(log), block);
    }
    EXPECT_EQ(Form.Session().Report().Count(), 1);
}

// A file dialog writes the toolkit's settings file when destroyed: a window
// that never showed one, as in a batch run, leaves no settings behind.
TEST(SaveDialogSettingsTest, OnlyAWindowThatShowedTheSaveDialogWritesItsHistory) {
    EnsureApplication();
    QTemporaryDir settings;
    // Read before the redirection below, so the guard can put the user's path back.
    const QString userSettings =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    // Runs on every way out of the test. Being declared after the temporary folder, it is
    // destroyed first, so the settings path never points to a removed folder.
    const auto restore = qScopeGuard(
        [&] { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, userSettings); });
    const QString settingsFile = settings.filePath(QStringLiteral("QtProject.conf"));

    // Held by pointer so that the windows can be destroyed in mid-test. The file is checked after
    // reset() because it is written on destruction.
    auto unshown = std::make_unique<TWindows>();
    unshown->Main->Session().Report().Add("Max_ZRN_IA32_1_a\t0\t1000");
    unshown.reset();
    EXPECT_FALSE(QFile::exists(settingsFile));

    auto shown = std::make_unique<TWindows>();
    // Cancelling is enough: showing the dialog, not saving, is what brings the settings file
    // about.
    AnswerNextModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    Control<QToolButton>(*shown->Main, "SaveResultsSpeedButton")->click();
    shown.reset();
    EXPECT_TRUE(QFile::exists(settingsFile));
}

// The dialog opens in its detail view with every column's title whole and
// all columns inside the view; Ctrl+S opens it as the button does.
TEST_F(ReportOutputTest, CtrlSOpensTheSaveDialogWithItsColumnsWhole) {
    Form.show();
    Form.activateWindow();
    // A key press triggers a window's shortcut only while that window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
    bool opened = false;
    AnswerNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        opened = true;
        EXPECT_EQ(dialog->viewMode(), QFileDialog::Detail);
        auto* files = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(files, nullptr);
        // Lets pending layout and resize events run, so the widths read below are the settled
        // ones.
        QCoreApplication::processEvents();
        const QHeaderView* header = files->header();
        int total = 0;
        for (int column = 0; column < header->count(); ++column) {
            // A hidden section has size 0 and would fail the title check.
            if (header->isSectionHidden(column))
                continue;
            const QString title = files->model()->headerData(column, Qt::Horizontal).toString();
            EXPECT_GE(header->sectionSize(column), header->fontMetrics().horizontalAdvance(title))
                << title.toStdString();
            total += header->sectionSize(column);
        }
        EXPECT_LE(total, files->viewport()->width());
        dialog->reject();
    });
    QTest::keyClick(&Form, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(opened);
}

// Every button says what it does; the glyph buttons name their keys.
TEST_F(ReportOutputTest, EveryButtonHasATipAndCtrlPPrints) {
    for (const QAbstractButton* button : Form.findChildren<QAbstractButton*>())
        if (qobject_cast<const QRadioButton*>(button) == nullptr) {
            EXPECT_FALSE(button->toolTip().isEmpty()) << button->objectName().toStdString();
        }
    EXPECT_EQ(Control<QToolButton>(Form, "SaveResultsSpeedButton")->toolTip(),
              QStringLiteral("Save the report as a text file (Ctrl+S)"));
    EXPECT_EQ(Control<QToolButton>(Form, "PrintResultsSpeedButton")->toolTip(),
              QStringLiteral("Print the report on the default printer (Ctrl+P)"));
    // With a default printer, Ctrl+P would start a real print job. The tooltip checks above have
    // already run by then.
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "this machine has a default printer";
    Form.show();
    Form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
    testing::internal::CaptureStderr();
    QTest::keyClick(&Form, Qt::Key_P, Qt::ControlModifier);
    // Compares the whole of stderr, so any further message fails the test too.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "There is no default printer currently selected\n");
}

TEST_F(ReportOutputTest, PrintingWithoutADefaultPrinterIsAnError) {
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "this machine has a default printer";
    AddLines({"kept"});
    testing::internal::CaptureStderr();
    Control<QToolButton>(Form, "PrintResultsSpeedButton")->click();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "There is no default printer currently selected\n");
    EXPECT_EQ(Form.Session().Report().Count(), 1);
}

QString RunTool(const QString& tool, const QStringList& arguments) {
    QProcess process;
    process.start(tool, arguments);
    EXPECT_TRUE(process.waitForFinished()) << tool.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Sorting drops order and layout but keeps duplicates: "b\t4\na" becomes 4, a, b. Tabs, line ends
// and the form feeds between pages all count as separators.
QStringList Words(const QString& text) {
    QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    words.sort();
    return words;
}

// The printed pages carry the report's lines and nothing else, at the size
// the screen shows them.
TEST_F(ReportOutputTest, PrintsTheLinesAloneOnAsManyPagesAsNeeded) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    // Enough lines to overflow one page. The last, for i = 149, is "Max_Ulk_Pas_1_149", 5 and
    // 1149, as 149 % 16 is 5.
    constexpr int LineCount = 150;
    QString expected;
    for (int i = 0; i < LineCount; ++i) {
        const std::string line = "Max_Ulk_Pas_1_" + std::to_string(i) + "\t" +
                                 std::to_string(i % 16) + "\t" + std::to_string(1000 + i);
        Form.Session().Report().Add(line);
        expected += QString::fromStdString(line) + QLatin1Char('\n');
    }
    const QString pdf = InFolder("report.pdf");
    // PDF output goes to a file and needs no installed printer, so this test runs where the
    // default printer is missing.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);

    Form.PrintReport(printer);

    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Max Results"))))
        << info.toStdString();
    const auto pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    ASSERT_TRUE(pages.hasMatch());
    EXPECT_GE(pages.captured(1).toInt(), 2);

    // A page number or heading would appear as an extra word, and a line lost at a page break as
    // missing ones.
    EXPECT_EQ(Words(RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")})),
              Words(expected));

    // A word box of text that keeps its screen size of 11 pixels is some
    // 8 to 12 points high; laid out at the printer's resolution it would be
    // below one point.
    const QString boxes =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // Takes the first word box only. At 96 pixels per inch, 11 pixels are 8.25 points; at 1200
    // dots per inch they would be 0.66.
    const auto word =
        QRegularExpression(QStringLiteral("yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"([\\d.]+)\""))
            .match(boxes);
    ASSERT_TRUE(word.hasMatch());
    // For example, yMin 72.0 and yMax 81.6 give 9.6, which lies within the limits of 7 and 14.
    const double height = word.captured(2).toDouble() - word.captured(1).toDouble();
    EXPECT_GT(height, 7.0);
    EXPECT_LT(height, 14.0);
}

} // namespace
