/*
 * Checks that TReportMemo brings a QPlainTextEdit to a given list of lines by small edits rather
 * than by replacing the text. Each test calls Show with successive whole lists and looks at the
 * editor: its text, the size of the changes its document reports, and its scroll position.
 */
#include "app/ReportMemo.h"
#include "AppTestSupport.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TLines = std::vector<std::string>;

// Gives the text the editor should hold: one character per byte, and a line break between lines
// but none after the last.
QString Joined(const TLines& lines) {
    QStringList texts;
    for (const std::string& line : lines)
        texts << QString::fromLatin1(line);
    return texts.join(QLatin1Char('\n'));
}

struct ReportMemoTest : ::testing::Test {
    // Widgets need an application object, and Edit is built with each fixture, so this has to run
    // before the first fixture exists.
    static void SetUpTestSuite() { EnsureApplication(); }

    QPlainTextEdit Edit;
    // Holds on to Edit, which therefore has to be declared first.
    TReportMemo Memo{Edit};
};

TEST_F(ReportMemoTest, ShowsTheLinesAfterEveryKindOfChange) {
    struct TCase {
        const char* Change;
        TLines Before, After;
    };
    const TCase cases[] = {
        {"first lines", {}, {"a\t1", "b\t2", "c\t3"}},
        {"added", {"a", "b"}, {"a", "b", "c"}},
        {"added and sorted up", {"a", "b", "c"}, {"a", "x", "b", "c"}},
        {"added and sorted first", {"a", "b", "c"}, {"x", "a", "b", "c"}},
        {"moved up", {"a", "b", "c", "x"}, {"x", "a", "b", "c"}},
        {"moved down", {"x", "a", "b", "c"}, {"a", "b", "x", "c"}},
        {"moved to the end", {"x", "a", "b"}, {"a", "b", "x"}},
        {"exchanged", {"a", "b", "c", "d"}, {"a", "c", "b", "d"}},
        {"equal lines", {"a", "a", "b"}, {"a", "b", "a", "a"}},
        {"middle removed", {"a", "b", "c"}, {"a", "c"}},
        {"last removed", {"a", "b", "c"}, {"a", "b"}},
        {"all replaced", {"a", "b"}, {"c", "d", "e"}},
        {"cleared", {"a", "b"}, {}},
        {"empty lines", {"a", "", "b"}, {"", "a", "", "b", ""}},
    };
    for (const TCase& c : cases) {
        // One memo serves all cases, so this call is itself a change, from the previous case's
        // After to this Before.
        Memo.Show(c.Before);
        Memo.Show(c.After);
        SCOPED_TRACE(c.Change);
        EXPECT_EQ(Edit.toPlainText(), Joined(c.After));
        // A QTextDocument has one block even when it is empty, hence the minimum of 1 for the
        // "cleared" case.
        EXPECT_EQ(Edit.document()->blockCount(), std::max<std::size_t>(1, c.After.size()));
    }
}

// The sort puts a new line in its place: the memo's text changes by that
// line alone, however long the report.
TEST_F(ReportMemoTest, ALineAddedOrMovedIsOneSmallEdit) {
    TLines lines;
    for (int i = 0; i < 1000; ++i)
        lines.push_back("Max_ZRN_IA32_1_a\t8\t" + std::to_string(1000 + i));
    Memo.Show(lines);
    // Connected after the first Show, so that filling in the 1000 lines is not counted.
    QSignalSpy changes(Edit.document(), &QTextDocument::contentsChange);
    const std::string added = "Max_TQW_Pas_1_b\t4\t1";

    lines.push_back(added);
    Memo.Show(lines);
    lines.pop_back();
    lines.insert(lines.begin() + 10, added);
    Memo.Show(lines);

    EXPECT_EQ(Edit.toPlainText(), Joined(lines));
    int changed = 0;
    // contentsChange carries the position, the characters removed and the characters added; the
    // last two are summed.
    for (const QList<QVariant>& change : changes)
        changed += change.at(1).toInt() + change.at(2).toInt();
    // The added line has 19 characters, 20 with its line break. Appending costs 20 and moving 40,
    // so 60 in all against a limit of 80; rewriting the report would cost about 24,000.
    EXPECT_LE(changed, 4 * static_cast<int>(added.size() + 1));
}

// Where the user has scrolled to stays in view when lines come and move.
TEST_F(ReportMemoTest, KeepsTheScrollPosition) {
    Edit.resize(273, 361);
    Edit.show();
    TLines lines;
    for (int i = 0; i < 200; ++i)
        lines.push_back("Max_ZRN_IA32_1_a\t8\t" + std::to_string(1000 + i));
    Memo.Show(lines);
    // The scroll bar's range has to cover the new lines first, because setValue clamps to the
    // range.
    QCoreApplication::processEvents();
    QScrollBar& scrollBar = *Edit.verticalScrollBar();
    scrollBar.setValue(100);
    QCoreApplication::processEvents();
    // Reads the value back instead of assuming 100. At 0 the test would prove nothing, since a
    // reset to the top would look the same.
    const int shown = scrollBar.value();
    ASSERT_GT(shown, 0);

    lines.push_back("Max_ZRN_IA32_1_b\t0\t2000");
    Memo.Show(lines);
    // Moves the new line from the end to index 150: the copy goes in first, then the original is
    // dropped.
    lines.insert(lines.begin() + 150, lines.back());
    lines.pop_back();
    Memo.Show(lines);
    QCoreApplication::processEvents();

    EXPECT_EQ(scrollBar.value(), shown);
}

} // namespace
