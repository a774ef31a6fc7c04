// How steady the figures of one branch-free candidate are: series of runs of
// Max_ZRN_IA32_1_a (21 by default, a Spread Test's count), each series under
// one way of running. Per series the whole runs' spread (the report's
// measure: 100 |max - min| / mean of the two) and the spreads of the best
// and median slices, side by side; per way of running, the range of those
// spreads over the series and how far two estimators over the runs of a
// series lie apart from series to series: the median and the lowest of the
// best slices.
//
//   bench_slice_stability [series] [runs]

#include "BenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int ZrnA = 8;

struct TWay {
    const char* Name;
    std::int32_t PassesPerSlice;
    bool WarmUp;
    bool Pinned;
};

double Spread(const std::vector<double>& values) {
    const auto [min, max] = std::minmax_element(values.begin(), values.end());
    return 100 * (*max - *min) / ((*max + *min) / 2);
}

} // namespace

int main(int argc, char** argv) {
    const int seriesCount = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    // 21: a Spread Test's count.
    const int runCount = argc > 2 ? std::max(2, std::atoi(argv[2])) : 21;
    InitializeCandidateLibrary();
    SelectActiveFunction(ZrnA);
    cpu_set_t all;
    sched_getaffinity(0, sizeof all, &all);

    // Earlier rounds found a warm-up run and pinning of little help, 100
    // passes a slice worse than 20 and 5 better; 1 pass a slice no better than 2.
    const TWay ways[] = {
        {"20 passes a slice", 20, false, false}, {"5 passes a slice", 5, false, false},
        {"2 passes a slice", 2, false, false},   {"5 passes, warm-up", 5, true, false},
        {"5 passes, pinned", 5, false, true},    {"2 passes, pinned", 2, false, true},
    };
    std::printf("%s, %d series of %d runs per way, ways taken in turn\n",
                std::string(CandidateTable[ZrnA].DisplayName).c_str(), seriesCount, runCount);
    std::printf("%-28s %6s %9s %9s %9s %9s %12s %12s\n", "way", "series", "whole %", "best %",
                "median %", "interf.", "best ns med", "best ns min");
    struct TWayResults {
        std::vector<double> Whole, Best, MedianSlice, BestMedians, BestMins;
    };
    std::vector<TWayResults> results(std::size(ways));
    for (int series = 0; series < seriesCount; ++series)
        for (std::size_t w = 0; w < std::size(ways); ++w) {
            const TWay& way = ways[w];
            PinToCurrentProcessor(way.Pinned, all);
            if (way.WarmUp)
                SlicedBenchmarkRun(way.PassesPerSlice);
            std::vector<double> whole, best, median, interference;
            for (int run = 0; run < runCount; ++run) {
                const TSlicedBenchmarkRun figures = SlicedBenchmarkRun(way.PassesPerSlice);
                whole.push_back(figures.Milliseconds);
                best.push_back(figures.Slices.BestSliceNsPerCall);
                median.push_back(figures.Slices.MedianSliceNsPerCall);
                interference.push_back(figures.Slices.InterferenceShare);
            }
            results[w].Whole.push_back(Spread(whole));
            results[w].Best.push_back(Spread(best));
            results[w].MedianSlice.push_back(Spread(median));
            results[w].BestMedians.push_back(Median(best));
            results[w].BestMins.push_back(*std::min_element(best.begin(), best.end()));
            std::printf("%-28s %6d %9.2f %9.2f %9.2f %8.1f%% %12.4f %12.4f\n", way.Name, series + 1,
                        Spread(whole), Spread(best), Spread(median), 100 * Median(interference),
                        Median(best), results[w].BestMins.back());
            std::fflush(stdout);
        }
    PinToCurrentProcessor(false, all);

    std::printf("\nranges over the series (spread in %%, min-max)\n");
    std::printf("%-28s %15s %15s %15s %14s %14s\n", "way", "whole", "best slice", "median slice",
                "medians apart", "lowest apart");
    for (std::size_t w = 0; w < std::size(ways); ++w) {
        const auto range = [](const std::vector<double>& v) {
            const auto [min, max] = std::minmax_element(v.begin(), v.end());
            return std::to_string(*min).substr(0, 5) + "-" + std::to_string(*max).substr(0, 5);
        };
        std::printf("%-28s %15s %15s %15s %13.2f%% %13.2f%%\n", ways[w].Name,
                    range(results[w].Whole).c_str(), range(results[w].Best).c_str(),
                    range(results[w].MedianSlice).c_str(), Spread(results[w].BestMedians),
                    Spread(results[w].BestMins));
    }
    std::printf("target: best slice <= 2%%. The machine is shared with other builds.\n");
    return 0;
}
