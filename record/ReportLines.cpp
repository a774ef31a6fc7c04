/*
 * Changes the list in place and moves the revision with each change; clearing an empty list moves
 * nothing.
 */
#include "record/ReportLines.h"

#include <utility>

void TReportLines::Add(std::string line) {
    Lines_.push_back(std::move(line));
    ++Revision_;
}

void TReportLines::Exchange(int first, int second) {
    std::swap(Lines_.at(static_cast<std::size_t>(first)),
              Lines_.at(static_cast<std::size_t>(second)));
    ++Revision_;
}

void TReportLines::Reorder(const std::vector<int>& order) {
    std::vector<std::string> lines;
    lines.reserve(Lines_.size());
    // The line is moved out, so an index given twice would find it already gone.
    for (int index : order)
        lines.push_back(std::move(Lines_.at(static_cast<std::size_t>(index))));
    Lines_ = std::move(lines);
    ++Revision_;
}

void TReportLines::Clear() {
    if (Lines_.empty())
        return;
    Lines_.clear();
    ++Revision_;
}
