// The duel's figures: for three pairs, a row of duels, whether each duel's
// interval holds the median ratio of the row, how long each took and how many
// ended as ties; beside them, for the same pair under the same load, the
// spread of the best-slice ratio of sequential single runs (a Spread Test's
// way), as the reference a duel must beat.
//   bench_duel [duels per pair, 5] [sequential runs per candidate, 21]
//              [stretch ms, the program's] [least stretches, the program's]
#include "BenchSupport.h"

#include "runs/Duel.h"

#include <cstdlib>
#include <string>
#include <utility>

namespace {

struct TPair {
    const char* First;
    const char* Second;
};

void DuelRow(const TPair& pair, int duels, const TDuelSettings& settings) {
    const TDuelCandidate first{pair.First, DuelCandidateNamed(pair.First).Function};
    const TDuelCandidate second{pair.Second, DuelCandidateNamed(pair.Second).Function};
    std::vector<TDuelResult> results;
    for (int k = 0; k < duels; ++k) {
        results.push_back(RunDuel(first, second, RealServices().Clock, settings));
        std::printf("  %s (%d stretches)\n", DuelLine(results.back(), settings).c_str(),
                    results.back().Stretches);
    }
    std::vector<double> ratios, seconds, widths;
    int ties = 0;
    for (const TDuelResult& result : results) {
        ratios.push_back(result.Ratio);
        seconds.push_back(static_cast<double>(result.Nanoseconds) / 1e9);
        widths.push_back((result.Upper - result.Lower) / 2 / result.Ratio * 100);
        ties += result.Verdict == TDuelVerdict::dvTie;
    }
    const double median = Median(ratios);
    int holding = 0;
    for (const TDuelResult& result : results)
        holding += result.Lower <= median && median <= result.Upper;
    // Each five in a row against their own median.
    std::string fives;
    for (std::size_t group = 0; group + 5 <= results.size(); group += 5) {
        const auto begin = ratios.begin() + static_cast<std::ptrdiff_t>(group);
        const double groupMedian = Median(std::vector<double>(begin, begin + 5));
        int held = 0;
        for (std::size_t k = group; k < group + 5; ++k)
            held += results[k].Lower <= groupMedian && groupMedian <= results[k].Upper;
        fives += (fives.empty() ? "" : ", ") + std::to_string(held) + "/5";
    }
    std::printf("%s,%s: ratios %.4f-%.4f (median %.4f), %d of %d intervals hold the median "
                "(fives in a row: %s), half widths %.2f-%.2f%%, %.2f-%.2f s, %d ties\n",
                pair.First, pair.Second, *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()), median, holding, duels,
                fives.c_str(), *std::min_element(widths.begin(), widths.end()),
                *std::max_element(widths.begin(), widths.end()),
                *std::min_element(seconds.begin(), seconds.end()),
                *std::max_element(seconds.begin(), seconds.end()), ties);
}

// Sequential single runs, the two candidates in turn: the ratio of each
// neighbouring pair's best slices, and their spread.
void SequentialRow(const TPair& pair, int runs) {
    std::vector<double> ratios;
    const std::int64_t start = Now();
    for (int k = 0; k < runs; ++k) {
        ActiveMaxFunction = DuelCandidateNamed(pair.First).Function;
        const double first = SlicedBenchmarkRun(BenchmarkPassesPerSlice).Slices.BestSliceNsPerCall;
        ActiveMaxFunction = DuelCandidateNamed(pair.Second).Function;
        const double second = SlicedBenchmarkRun(BenchmarkPassesPerSlice).Slices.BestSliceNsPerCall;
        ratios.push_back(first / second);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("%s,%s sequential: %d pairs of runs in %.1f s, best-slice ratios %.4f-%.4f "
                "(median %.4f)\n",
                pair.First, pair.Second, runs, ElapsedSeconds(start), ratios.front(), ratios.back(),
                Median(ratios));
}

} // namespace

int main(int argc, char** argv) {
    const int duels = argc > 1 ? std::atoi(argv[1]) : 5;
    const int sequential = argc > 2 ? std::atoi(argv[2]) : 21;
    TDuelSettings settings;
    if (argc > 3)
        settings.StretchNanoseconds = std::atoll(argv[3]) * 1'000'000;
    if (argc > 4)
        settings.MinimumStretches = std::atoi(argv[4]);
    std::printf("stretches of %.0f ms, at least %d of them\n",
                static_cast<double>(settings.StretchNanoseconds) / 1e6, settings.MinimumStretches);
    InitializeCandidateLibrary();
    std::printf("load average at the start: %.2f\n",
                RealServices().Conditions.OneMinuteLoadAverage().value_or(-1));
    for (const TPair& pair : {TPair{"Max_ZRN_IA32_1_a", "Max_ZRN_IA32_1_b"},
                              TPair{"Max_ZRN_IA32_1_a", "Max_Ulk_IA32_1_a"},
                              TPair{"Max_ZRN_IA32_1_a", "Max_RTL_IA32_1_a"}}) {
        DuelRow(pair, duels, settings);
        if (sequential > 0)
            SequentialRow(pair, sequential);
    }
    std::printf("load average at the end: %.2f\n",
                RealServices().Conditions.OneMinuteLoadAverage().value_or(-1));
}
