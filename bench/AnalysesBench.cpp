// The analyses that follow every benchmark (SortReport, ShowMaxSpread,
// ShowAlignmentSpread) on reports of 200, 1000 and 5000 benchmark lines,
// each time with a new line appended to a report in time order, beside one
// benchmark run of the fastest candidate. Measured with a display that shows
// nothing and with the main window (offscreen); there the first repaint after
// the report changed lays out the report memo anew, which is most of the
// window's share.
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

// `count` lines in time order, then one more at `newTime`.
void FillReport(TReportLines& report, int count, int newTime, std::mt19937& random) {
    std::uniform_int_distribution<int> candidate(0, CandidateCount - 1), time(800, 1600);
    std::vector<int> times(static_cast<std::size_t>(count));
    for (int& t : times)
        t = time(random);
    std::sort(times.begin(), times.end());
    report.Clear();
    for (int t : times)
        report.Add(BenchmarkLine(candidate(random), t));
    report.Add(BenchmarkLine(candidate(random), newTime));
}

double AnalysesMilliseconds(TSingleRuns& runs) {
    const std::int64_t start = Now();
    runs.SortReport();
    runs.ShowMaxSpread();
    runs.ShowAlignmentSpread();
    return ElapsedSeconds(start) * 1000;
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    TBenchWindow window(argc, argv);
    TSilentRuns noDisplay;

    // The yardstick: one benchmark run of the fastest candidate.
    SelectActiveFunction(8);
    std::vector<double> benchmark;
    for (int round = 0; round < rounds; ++round) {
        const std::int64_t start = Now();
        noDisplay.Runs.RunBenchmark();
        benchmark.push_back(ElapsedSeconds(start) * 1000);
    }
    const double benchmarkMs = Median(benchmark);
    std::printf("one benchmark run of Max_ZRN_IA32_1_a: %.1f ms (median of %d)\n", benchmarkMs,
                rounds);

    struct TPlace {
        const char* Name;
        int Time;
    };
    const TPlace places[] = {{"fastest", 700}, {"middle", 1200}, {"slowest", 1700}};
    std::printf("%6s %-8s %14s %10s %14s %10s\n", "lines", "new line", "no display ms", "% of run",
                "window ms", "% of run");
    std::mt19937 random(20261222);
    for (int count : {200, 1000, 5000}) {
        for (const TPlace& place : places) {
            std::vector<double> silent, shown;
            for (int round = 0; round < rounds; ++round) {
                FillReport(noDisplay.Report, count, place.Time, random);
                silent.push_back(AnalysesMilliseconds(noDisplay.Runs));
                FillReport(window.Report(), count, place.Time, random);
                window.Display().Repaint();
                shown.push_back(AnalysesMilliseconds(window.SingleRuns()));
            }
            std::printf("%6d %-8s %14.2f %9.2f%% %14.2f %9.2f%%\n", count + 1, place.Name,
                        Median(silent), 100 * Median(silent) / benchmarkMs, Median(shown),
                        100 * Median(shown) / benchmarkMs);
        }
    }
    return 0;
}
