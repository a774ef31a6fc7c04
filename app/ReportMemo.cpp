/*
 * Compares the new lines with the shown ones from both ends and edits only the stretch between.
 * Show finds that stretch and picks the edits; Replace carries out each one on the document and
 * then on Shown. The two must stay in step, one text block for each line, because Replace finds
 * line n as block n.
 */
#include "app/ReportMemo.h"

#include "app/LocalText.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

QString JoinedLines(const std::vector<std::string>& lines, int from, int to) {
    QString text;
    for (int i = from; i < to; ++i) {
        if (i > from)
            text += QLatin1Char('\n');
        text += FromLocalText(lines[static_cast<std::size_t>(i)]);
    }
    return text;
}

} // namespace

TReportMemo::TReportMemo(QPlainTextEdit& memo) : Memo(memo) {
    // Every edit would stay on the undo stack of a memo that nobody edits.
    Memo.document()->setUndoRedoEnabled(false);
    // Starts the memo as empty as Shown is.
    Memo.clear();
}

void TReportMemo::Show(const std::vector<std::string>& lines) {
    const int shownCount = static_cast<int>(Shown.size());
    const int count = static_cast<int>(lines.size());
    const int prefix = static_cast<int>(
        std::mismatch(Shown.begin(), Shown.end(), lines.begin(), lines.end()).first -
        Shown.begin());
    // Stopping short of the prefix keeps a line from being counted twice: from A, A to A the
    // prefix is 1 and the suffix 0, so one line is deleted.
    const int suffix = static_cast<int>(
        std::mismatch(Shown.rbegin(), Shown.rend() - prefix, lines.rbegin(), lines.rend() - prefix)
            .first -
        Shown.rbegin());
    const auto shownAt = [this](int i) -> const std::string& {
        return Shown[static_cast<std::size_t>(i)];
    };
    const auto lineAt = [&lines](int i) -> const std::string& {
        return lines[static_cast<std::size_t>(i)];
    };
    const int shownEnd = shownCount - suffix, end = count - suffix;
    const int width = end - prefix;
    if (width > 1 && shownEnd - prefix == width) {
        // One line moved up (or down) past the others: two edits.
        const auto same = [&](int shownFrom, int from, int length) {
            const auto shown = Shown.begin() + shownFrom;
            return std::equal(shown, shown + length, lines.begin() + from);
        };
        // From A B C D to A D B C, prefix is 1 and width 3: D is deleted at 3, then inserted at 1.
        if (shownAt(shownEnd - 1) == lineAt(prefix) && same(prefix, prefix + 1, width - 1)) {
            Replace(shownEnd - 1, 1, lines, 0, 0);
            Replace(prefix, 0, lines, prefix, prefix + 1);
            return;
        }
        if (shownAt(prefix) == lineAt(end - 1) && same(prefix + 1, prefix, width - 1)) {
            Replace(prefix, 1, lines, 0, 0);
            // The index counts lines after the deletion: for A B C D to A C D B, B goes in at 3,
            // the end of the three left.
            Replace(end - 1, 0, lines, end - 1, end);
            return;
        }
    }
    if (prefix < shownEnd || prefix < end)
        Replace(prefix, shownEnd - prefix, lines, prefix, end);
}

void TReportMemo::Replace(int first, int count, const std::vector<std::string>& lines, int from,
                          int to) {
    QTextDocument& document = *Memo.document();
    QTextCursor cursor(&document);
    const int shownCount = static_cast<int>(Shown.size());
    QString text = JoinedLines(lines, from, to);
    if (first + count < shownCount) {
        // The lines and the line break after each: the next line stays.
        cursor.setPosition(document.findBlockByNumber(first).position());
        // A count of 0 selects nothing, which makes this a plain insertion before line first.
        cursor.setPosition(document.findBlockByNumber(first + count).position(),
                           QTextCursor::KeepAnchor);
        if (to > from)
            text += QLatin1Char('\n');
    } else if (first > 0) {
        // Up to the end, with the line break before the first of them.
        const QTextBlock before = document.findBlockByNumber(first - 1);
        // A block's length includes its line break, so this is the end of the previous line's
        // text. Removing the last lines thus leaves no empty line behind.
        cursor.setPosition(before.position() + before.length() - 1);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        if (to > from)
            text.prepend(QLatin1Char('\n'));
    } else {
        // Every shown line goes, or none was shown yet, so no neighbour needs a line break.
        cursor.select(QTextCursor::Document);
    }
    cursor.insertText(text);
    const auto at = Shown.begin() + first;
    Shown.erase(at, at + count);
    // begin() is taken again because the erase made the earlier iterator invalid.
    Shown.insert(Shown.begin() + first, lines.begin() + from, lines.begin() + to);
}
