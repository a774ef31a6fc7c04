// The cost of the window's progress position and repaint, as validation asks
// for them once per outer step (20 001 times per range), beside the work they
// report on: the small range's 20 001 x 20 001 comparisons, validated with a
// display that shows nothing. Two cases: positions that never change what the
// bar shows, and the small range itself, where the bar moves across the window.
//
//   bench_progress_repaint [rounds]

#include "app/MainUnit.h"
#include "candidates/KestleUnit.h"
#include "platform/ElapsedClock.h"
#include "platform/UserLocale.h"
#include "runs/RunDisplay.h"
#include "runs/TestRuns.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int Steps = 20001;

// Shows nothing.
class TSilentDisplay final : public IRunDisplay {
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
    int SelectedIndex() const override { return 0; }
    void SetSelectedIndex(int) override {}
    std::string CandidateName(int) const override { return {}; }
};

double MedianMicroseconds(const std::function<void()>& run, int rounds) {
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        const std::int64_t start = SystemElapsedClock().ElapsedNanoseconds();
        run();
        times.push_back(static_cast<double>(SystemElapsedClock().ElapsedNanoseconds() - start) /
                        1e3);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void MoveProgress(IRunDisplay& display, std::int32_t min, std::int32_t max, std::int32_t first) {
    display.SetProgressMin(min);
    display.SetProgressMax(max);
    for (std::int32_t i = first; i < first + Steps; ++i) {
        display.SetProgressPosition(i);
        display.Repaint();
    }
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    TMainForm form;
    form.show();
    QApplication::processEvents();
    TSilentDisplay silent;

    TReportLines report;
    TTestRuns silentRuns(report, silent, SystemUserLocale(), SystemElapsedClock());
    ActiveMaxFunction = LibraryMax;
    const double validation = MedianMicroseconds([&] { silentRuns.ValidateSmallRange(); }, rounds);

    struct TCase {
        const char* Name;
        std::int32_t Min, Max, First;
    };
    const TCase cases[] = {
        {"position unseen (range 0..2^31-1, steps at its end)", 0, 2147483647, 2147463646},
        {"small range (0..20000)", 0, 20000, 0},
    };
    std::printf("%-52s %11s %14s %9s\n", "20001 positions, each with a repaint", "window us",
                "validation us", "share %");
    for (const TCase& c : cases) {
        const double window = MedianMicroseconds(
            [&] { MoveProgress(form.Display(), c.Min, c.Max, c.First); }, rounds);
        std::printf("%-52s %11.0f %14.0f %9.2f\n", c.Name, window, validation,
                    100 * window / validation);
    }
    return 0;
}
