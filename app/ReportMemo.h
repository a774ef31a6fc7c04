#pragma once
#include <string>
#include <vector>

class QPlainTextEdit;

// Keeps a memo showing the report's lines by editing only the lines that
// changed since it last showed them, so that bringing it up to date costs
// about the same whatever the report's length: a line added, or moved to its
// place by the sort, is one edit of the memo's text.
class TReportMemo {
public:
    explicit TReportMemo(QPlainTextEdit& memo);

    void Show(const std::vector<std::string>& lines);

private:
    // Puts `lines` in place of the shown lines [first, first + count).
    void Replace(int first, int count, const std::vector<std::string>& lines, int from, int to);

    QPlainTextEdit& Memo;
    std::vector<std::string> Shown;
};
