/*
 * Checks that the compare window finds results in folders, whether the folder is given by a call,
 * dropped on the window or chosen in the dialog. The fixture writes a small tree of real files in
 * a scratch folder, and the tests read the outcome from the window's grid and summary. One run is
 * there twice, as a log and as a document, so the tests also see that a run counts once however it
 * was stored.
 */
#include "AppTestSupport.h"

#include "app/CompareUnit.h"
#include "platform/KestleError.h"

#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Date, time, program, version, build, system and processor are the same as in the document below.
// Change one here and the two may no longer be taken for one run.
const char EpycLog[] =
    "[22 Dec 2026 07:12:12] Running \"kestle-bv\" benchmark version 1.8.1 with compiler "
    "settings: \"R- Q- O+\".\r\n"
    "OS: \"Debian GNU/Linux 12 (bookworm)\". CPU :\"AMD EPYC, 2445.4 MHz / AMD MMX SSE\".\r\n"
    "Max_ZRN_IA32_1_b\t0\t857\r\n\r\n";
// The same run's document, and another machine's.
const char EpycDocument[] = R"json({"format": 1, "run": "benchmark", "date": "22 Dec 2026",
    "time": "07:12:12", "program": "kestle-bv", "version": "1.8.1", "build": "R- Q- O+",
    "os": "Debian GNU/Linux 12 (bookworm)", "cpu": "AMD EPYC, 2445.4 MHz",
    "features": "AMD MMX SSE", "placement": "as linked", "candidates": [
    {"name": "Max_ZRN_IA32_1_b", "address": "08049030", "runs": [{"milliseconds": 857}],
     "validation": null}]})json";
// Another time, processor and placement, so this run gets a column of its own.
const char XeonDocument[] = R"json({"format": 1, "run": "benchmark", "date": "22 Dec 2026",
    "time": "08:00:00", "program": "kestle-bv", "version": "1.8.1", "build": "R- Q- O+",
    "os": "Linux 6.1", "cpu": "Intel Xeon, 3000.0 MHz", "features": "Intel MMX SSE",
    "placement": "line offset 32", "candidates": [
    {"name": "Max_ZRN_IA32_1_b", "address": "08049030", "runs": [{"milliseconds": 700}],
     "validation": null}]})json";

// A fleet's results: results/HOST/ with a log and its document each, and
// the fleet's own table beside them.
class CompareFolderTest : public ::testing::Test {
protected:
    // The form already exists by now, but it reads nothing until a test hands it a path. The
    // folder "empty" is made beside results, not under it, so a search of results does not meet
    // it.
    void SetUp() override {
        Write("results/epyc/Kestle_1.8.1_Benchmark_Epyc.txt", EpycLog);
        Write("results/epyc/benchmark_linked_run1.json", EpycDocument);
        Write("results/xeon/benchmark_L32_run1.json", XeonDocument);
        Write("results/fleet.md", "| Candidate |\n");
        ASSERT_TRUE(QDir(Folder.path()).mkpath(QStringLiteral("empty")));
    }

    // Makes the missing parent folders first, since opening a file for writing does not. The file
    // is closed on return, so its content is on disk before the form reads it.
    void Write(const char* name, const char* content) {
        const QString fileName = Folder.filePath(QLatin1String(name));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(fileName).path()));
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    int Columns() {
        return Form.findChild<QTableWidget*>(QStringLiteral("CompareGrid"))->columnCount();
    }
    QString Summary() { return Form.findChild<QLabel*>(QStringLiteral("SummaryLabel"))->text(); }

    // Three files give three blocks. The log and the document of the first machine are one run, so
    // one block is skipped and two columns remain. The table fleet.md is counted nowhere.
    static constexpr char ResultsRead[] =
        "1 log and 2 batch documents read: 3 blocks; skipped: 1 block already read.";

    // Members are built in this order and destroyed in reverse: the application has to exist
    // before the form, which is a widget, and the locale before the form that is given it.
    TWithApplication Application;
    QTemporaryDir Folder;
    // The results are files of a scratch folder, opened as a user opens them.
    const TFakeUserLocale Locale;
    TCompareForm Form{{Locale, SystemLogReading(), SystemWholeFiles()}, TLocalStampForm(), {}};
};

TEST_F(CompareFolderTest, AFolderGivesTheLogsAndDocumentsUnderIt) {
    // The files lie one level further down, so this works only if subfolders are searched too.
    Form.AddFolder(Folder.filePath(QStringLiteral("results")));
    EXPECT_EQ(Columns(), 2);
    EXPECT_TRUE(Summary().startsWith(QLatin1String(ResultsRead))) << Summary().toStdString();
    // Opened again, nothing is read twice.
    Form.AddFolder(Folder.filePath(QStringLiteral("results")));
    // The counts equal those of the first reading: known files add neither blocks nor skipped
    // ones.
    EXPECT_TRUE(Summary().startsWith(QLatin1String(ResultsRead))) << Summary().toStdString();
}

TEST_F(CompareFolderTest, AFolderWithoutResultsIsSaid) {
    const QString empty = Folder.filePath(QStringLiteral("empty"));
    // Caught by hand rather than with EXPECT_THROW, because the message is compared too. FAIL ends
    // the test if nothing is thrown.
    try {
        Form.AddFolder(empty);
        FAIL() << "no error";
    } catch (const KestleError& error) {
        EXPECT_EQ(error.what(), "The folder \"" + empty.toStdString() +
                                    "\" holds no log or batch document (no file named *.txt "
                                    "or *.json).");
    }
    EXPECT_EQ(Columns(), 0);
}

TEST_F(CompareFolderTest, AFolderDroppedOnTheWindowIsRead) {
    QMimeData data;
    // A folder and a single file in one drop. Together they hold the same three results as the
    // whole tree, hence the same summary.
    data.setUrls({QUrl::fromLocalFile(Folder.filePath(QStringLiteral("results/epyc"))),
                  QUrl::fromLocalFile(Folder.filePath(QStringLiteral("results/xeon/"
                                                                     "benchmark_L32_run1.json")))});
    // The entering drag is sent ahead of the drop, as in a real drag, and sendEvent handles each
    // before it returns.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Form, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Form, &drop);
    EXPECT_EQ(Columns(), 2);
    EXPECT_TRUE(Summary().startsWith(QLatin1String(ResultsRead))) << Summary().toStdString();
}

TEST_F(CompareFolderTest, TheFolderButtonAsksForAFolder) {
    // Must be set up before the click: the click returns only after the dialog closes, and until
    // then only the timer behind this call can act.
    AnswerNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        dialog->setDirectory(Folder.path());
        // The name of the input field in Qt's own file dialog; a native dialog would have no such
        // child.
        auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(nameEdit, nullptr);
        nameEdit->setText(QStringLiteral("results"));
        // QFileDialog makes accept protected. Through the base class it is public, and being
        // virtual it still runs the file dialog's version.
        static_cast<QDialog*>(dialog)->accept();
    });
    Form.findChild<QPushButton*>(QStringLiteral("OpenFolderButton"))->click();
    EXPECT_EQ(Columns(), 2);
}

} // namespace
