// The cost of the window's progress position and repaint, as validation asks
// for them once per outer step (20 001 times per range), beside the work they
// report on: the small range's 20 001 x 20 001 comparisons, validated with a
// display that shows nothing. Two cases: positions that never change what the
// bar shows, and the small range itself, where the bar moves across the window.
//
//   bench_progress_repaint [rounds]

#include "BenchSupport.h"
#include "BenchWindow.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr int Steps = 20001;

double MedianMicroseconds(const std::function<void()>& run, int rounds) {
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        const std::int64_t start = Now();
        run();
        times.push_back(ElapsedSeconds(start) * 1e6);
    }
    return Median(times);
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
    TBenchWindow window(argc, argv);
    TSilentRuns noDisplay;
    ActiveMaxFunction = LibraryMax;
    const double validation =
        MedianMicroseconds([&] { noDisplay.Runs.ValidateSmallRange(); }, rounds);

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
        const double shown = MedianMicroseconds(
            [&] { MoveProgress(window.Display(), c.Min, c.Max, c.First); }, rounds);
        std::printf("%-52s %11.0f %14.0f %9.2f\n", c.Name, shown, validation,
                    100 * shown / validation);
    }
    return 0;
}
