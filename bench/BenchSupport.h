#pragma once
#include "candidates/KestleUnit.h"
#include "runs/RunDisplay.h"

#include "platform/ElapsedClock.h"
#include "platform/UserLocale.h"
#include "runs/Statistics.h"
#include "runs/TestRuns.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// What the bench programs share: timing, and runs over a display that shows
// nothing.

inline double ElapsedSeconds(std::int64_t fromNanoseconds) {
    return static_cast<double>(SystemElapsedClock().ElapsedNanoseconds() - fromNanoseconds) / 1e9;
}

inline std::int64_t Now() {
    return SystemElapsedClock().ElapsedNanoseconds();
}

// Shows nothing; selecting runs the selection handler as the window does.
class TSilentDisplay : public IRunDisplay {
public:
    void SetText(TInfoBox, const std::string&) override {}
    std::string Text(TInfoBox) const override { return {}; }
    void SetColour(TInfoBox, TColour) override {}
    void SetCaption(TRunButton, const std::string&) override {}
    void SetProgressMin(std::int32_t) override {}
    void SetProgressMax(std::int32_t) override {}
    void SetProgressPosition(std::int32_t) override {}
    void Repaint() override {}
    int CandidateCount() const override { return ::CandidateCount; }
    int SelectedIndex() const override { return Selected; }
    void SetSelectedIndex(int index) override {
        if (index == Selected)
            return;
        Selected = index;
        SelectActiveFunction(index);
    }
    std::string CandidateName(int index) const override {
        return std::string(CandidateTable.at(static_cast<std::size_t>(index)).DisplayName);
    }

private:
    int Selected = 0;
};

// Test runs over their own report and a display that shows nothing.
struct TSilentRuns {
    TReportLines Report;
    TSilentDisplay Display;
    TTestRuns Runs{Report, Display, SystemUserLocale(), SystemElapsedClock()};
};
