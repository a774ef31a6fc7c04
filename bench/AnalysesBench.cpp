// The analyses that follow every benchmark (SortReport, ShowMaxSpread,
// ShowAlignmentSpread) and the window's repaints after them, on reports of
// 1000, 10 000 and 100 000 benchmark lines in time order with one new line
// appended (as the fastest, a middle or the slowest time), beside one
// benchmark run of the fastest candidate. Measured with a display that shows
// nothing and with the main window (offscreen), where the time includes the
// repaint that ends the handler: the report memo brought up to date and the
// panel painted.
//
//   bench_analyses [rounds]

#include "BenchSupport.h"
#include "BenchWindow.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

std::string BenchmarkLine(int candidate, int milliseconds) {
    const TCandidate& c = CandidateTable[static_cast<std::size_t>(candidate)];
    static const char Digits[] = "0123456789ABCDEF";
    return std::string(c.DisplayName) + '\t' + Digits[c.Residue] + '\t' +
           std::to_string(milliseconds);
}

// `count` lines in time order; the line a benchmark would add at `newTime`
// is returned.
std::string FillReport(TReportLines& report, int count, int newTime, std::mt19937& random) {
    std::uniform_int_distribution<int> candidate(0, CandidateCount - 1), time(800, 1600);
    std::vector<int> times(static_cast<std::size_t>(count));
    for (int& t : times)
        t = time(random);
    std::sort(times.begin(), times.end());
    report.Clear();
    for (int t : times)
        report.Add(BenchmarkLine(candidate(random), t));
    return BenchmarkLine(candidate(random), newTime);
}

double AnalysesMilliseconds(TSingleRuns& runs, IRunDisplay& display) {
    const std::int64_t start = Now();
    runs.SortReport();
    runs.ShowMaxSpread();
    runs.ShowAlignmentSpread();
    display.Repaint();
    return ElapsedSeconds(start) * 1000;
}

struct TFigures {
    std::vector<double> Milliseconds;
    void Add(double value) { Milliseconds.push_back(value); }
    double Least() const { return *std::min_element(Milliseconds.begin(), Milliseconds.end()); }
    double Most() const { return *std::max_element(Milliseconds.begin(), Milliseconds.end()); }
};

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    TBenchWindow window(argc, argv);
    TSilentRuns noDisplay;

    // The yardstick: one benchmark run of the fastest candidate.
    SelectActiveFunction(8);
    TFigures benchmark;
    for (int round = 0; round < rounds; ++round) {
        const std::int64_t start = Now();
        noDisplay.Runs.RunBenchmark();
        benchmark.Add(ElapsedSeconds(start) * 1000);
    }
    const double benchmarkMs = Median(benchmark.Milliseconds);
    std::printf("one benchmark run of Max_ZRN_IA32_1_a: %.1f ms (median of %d, %.1f-%.1f)\n",
                benchmarkMs, rounds, benchmark.Least(), benchmark.Most());

    struct TPlace {
        const char* Name;
        int Time;
    };
    const TPlace places[] = {{"fastest", 700}, {"middle", 1200}, {"slowest", 1700}};
    std::printf("%7s %-8s %14s %10s %14s %10s %16s\n", "lines", "new line", "no display ms",
                "% of run", "window ms", "% of run", "window range %");
    std::mt19937 random(20261222);
    for (int count : {1000, 10000, 100000}) {
        for (const TPlace& place : places) {
            TFigures silent, shown;
            for (int round = 0; round < rounds; ++round) {
                const std::string silentLine =
                    FillReport(noDisplay.Report, count, place.Time, random);
                noDisplay.Report.Add(silentLine);
                silent.Add(AnalysesMilliseconds(noDisplay.Runs, noDisplay.Display));
                const std::string shownLine =
                    FillReport(window.Report(), count, place.Time, random);
                window.Display().Repaint();
                window.Report().Add(shownLine);
                shown.Add(AnalysesMilliseconds(window.SingleRuns(), window.Display()));
            }
            std::printf("%7d %-8s %14.2f %9.2f%% %14.2f %9.2f%% %7.2f-%.2f%%\n", count + 1,
                        place.Name, Median(silent.Milliseconds),
                        100 * Median(silent.Milliseconds) / benchmarkMs, Median(shown.Milliseconds),
                        100 * Median(shown.Milliseconds) / benchmarkMs,
                        100 * shown.Least() / benchmarkMs, 100 * shown.Most() / benchmarkMs);
        }
    }
    return 0;
}
