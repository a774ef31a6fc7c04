// The cost of the window's progress position and repaint, as validation asks
// for them once per outer step (20 001 times per range), beside the same calls
// on a display that shows nothing. Three cases: positions that never change
// what the bar shows, positions of a range as long as the small range, and
// every position also changing a result box.
//
//   bench_progress_repaint [rounds]

#include "app/MainUnit.h"
#include "candidates/KestleUnit.h"
#include "platform/ElapsedClock.h"
#include "runs/RunDisplay.h"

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
    void SetProgressPosition(std::int32_t value) override { Position = value; }
    void Repaint() override {}
    int CandidateCount() const override { return ::CandidateCount; }
    int SelectedIndex() const override { return 0; }
    void SetSelectedIndex(int) override {}
    std::string CandidateName(int) const override { return {}; }
    std::int32_t Position = 0;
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

void Steps_(IRunDisplay& display, std::int32_t min, std::int32_t max, std::int32_t first,
            bool withText) {
    display.SetProgressMin(min);
    display.SetProgressMax(max);
    for (std::int32_t i = first; i < first + Steps; ++i) {
        display.SetProgressPosition(i);
        if (withText)
            display.SetText(TInfoBox::Address, std::to_string(i));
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

    struct TCase {
        const char* Name;
        std::int32_t Min, Max, First;
        bool WithText;
    };
    const TCase cases[] = {
        {"position unseen (range 0..2^31-1, steps at its end)", 0, 2147483647, 2147463646, false},
        {"small range (0..20000)", 0, 20000, 0, false},
        {"small range and a box's text each step", 0, 20000, 0, true},
    };
    std::printf("%-54s %12s %12s %8s\n", "20001 steps of position and repaint", "window us",
                "silent us", "ratio");
    for (const TCase& c : cases) {
        const double window = MedianMicroseconds(
            [&] { Steps_(form.Display(), c.Min, c.Max, c.First, c.WithText); }, rounds);
        const double reference =
            MedianMicroseconds([&] { Steps_(silent, c.Min, c.Max, c.First, c.WithText); }, rounds);
        std::printf("%-54s %12.0f %12.0f %8.1f\n", c.Name, window, reference, window / reference);
    }
    return 0;
}
