// The duel against the Benchmark: rounds of one Benchmark All (the 24 in the
// list's order, through the program's own benchmark steps) and one duel of
// each pair, in turn, so that the host's drift meets both alike. Per pair,
// every duel's ratio against the median over the Benchmark Alls of the two
// candidates' best-slice ratio, how many duels' intervals hold the median of
// the duels' ratios, their half widths and seconds; the Benchmark's ratio by
// whole-run milliseconds beside it.
//   bench_duel [rounds, 5] [stretch ms, the program's] [least stretches, the program's]
#include "BenchSupport.h"

#include "session/Duel.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

struct TPair {
    const char* First;
    const char* Second;
    bool BranchFree;
};

const TPair Pairs[] = {
    {"Max_ZRN_IA32_1_a", "Max_RTL_IA32_1_a", false},
    {"Max_ZRN_IA32_1_a", "Max_TQW_IA32_1_a", false},
    {"Max_RTL_IA32_1_a", "Max_TQW_Pas_1_a", false},
    {"Max_ZRN_IA32_1_a", "Max_ZRN_IA32_1_b", true},
    {"Max_ZRN_IA32_1_a", "Max_Ulk_IA32_1_a", true},
};

int IndexNamed(const char* name) {
    return static_cast<int>(&DuelCandidateNamed(name) - CandidateTable.data());
}

// One Benchmark All's figures per candidate of the list.
struct TBatchFigures {
    std::vector<double> BestSliceNs, MedianSliceNs, Milliseconds;
};

TBatchFigures BenchmarkAll(TSilentRuns& silent) {
    TBatchFigures figures;
    // The display's selection names the run; the candidate is made active
    // here, since a selection that does not change calls no handler.
    for (int index = 0; index < CandidateCount; ++index) {
        SelectActiveFunction(index);
        silent.Display.SetSelectedIndex(index);
        silent.Runs.RunBenchmark();
        const TRunRecord& record = silent.Insight.Runs().back();
        figures.BestSliceNs.push_back(record.Slices ? record.Slices->BestSliceNsPerCall : 0);
        figures.MedianSliceNs.push_back(record.Slices ? record.Slices->MedianSliceNsPerCall : 0);
        figures.Milliseconds.push_back(static_cast<double>(record.Milliseconds));
    }
    return figures;
}

double Percent(double ratio, double reference) {
    return 100 * (ratio / reference - 1);
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    TDuelSettings settings;
    if (argc > 2)
        settings.StretchNanoseconds = std::atoll(argv[2]) * 1'000'000;
    if (argc > 3)
        settings.MinimumStretches = std::atoi(argv[3]);
    InitializeCandidateLibrary();
    std::printf("%s; stretches of %.0f ms, at least %d of them; load average at the start %.2f\n",
                ProcessorNamed().c_str(), static_cast<double>(settings.StretchNanoseconds) / 1e6,
                settings.MinimumStretches,
                RealServices().Conditions.OneMinuteLoadAverage().value_or(-1));

    TSilentRuns silent;
    std::vector<TBatchFigures> batches;
    std::vector<std::vector<TDuelResult>> duels(std::size(Pairs));
    for (int round = 0; round < rounds; ++round) {
        const std::int64_t start = Now();
        batches.push_back(BenchmarkAll(silent));
        std::printf("round %d: Benchmark All in %.1f s\n", round + 1, ElapsedSeconds(start));
        for (std::size_t p = 0; p < std::size(Pairs); ++p) {
            const TDuelCandidate first{Pairs[p].First, DuelCandidateNamed(Pairs[p].First).Function};
            const TDuelCandidate second{Pairs[p].Second,
                                        DuelCandidateNamed(Pairs[p].Second).Function};
            duels[p].push_back(RunDuel(first, second, RealServices().Clock, settings));
            std::printf("  %s\n", DuelLine(duels[p].back(), settings).c_str());
        }
    }

    for (std::size_t p = 0; p < std::size(Pairs); ++p) {
        const TPair& pair = Pairs[p];
        const auto first = static_cast<std::size_t>(IndexNamed(pair.First));
        const auto second = static_cast<std::size_t>(IndexNamed(pair.Second));
        std::vector<double> bestSlice, medianSlice, milliseconds;
        for (const TBatchFigures& batch : batches) {
            bestSlice.push_back(batch.BestSliceNs[first] / batch.BestSliceNs[second]);
            medianSlice.push_back(batch.MedianSliceNs[first] / batch.MedianSliceNs[second]);
            milliseconds.push_back(batch.Milliseconds[first] / batch.Milliseconds[second]);
        }
        const double reference = Median(bestSlice);
        std::vector<double> ratios;
        for (const TDuelResult& result : duels[p])
            ratios.push_back(result.Ratio);
        const double duelMedian = Median(ratios);
        int holding = 0, withinTwo = 0;
        std::string offsets;
        double widest = 0, longest = 0;
        for (const TDuelResult& result : duels[p]) {
            holding += result.Lower <= duelMedian && duelMedian <= result.Upper;
            withinTwo += std::abs(Percent(result.Ratio, reference)) <= 2;
            char offset[16];
            std::snprintf(offset, sizeof offset, "%+.2f", Percent(result.Ratio, reference));
            if (!offsets.empty())
                offsets += ' ';
            offsets += offset;
            widest = std::max(widest, (result.Upper - result.Lower) / 2 / result.Ratio * 100);
            longest = std::max(longest, static_cast<double>(result.Nanoseconds) / 1e9);
        }
        const auto range = [](const std::vector<double>& values) {
            char text[64];
            std::snprintf(text, sizeof text, "%.4f (%.4f-%.4f)", Median(values),
                          *std::min_element(values.begin(), values.end()),
                          *std::max_element(values.begin(), values.end()));
            return std::string(text);
        };
        std::printf("%s,%s%s:\n  Benchmark ratios, median (range) over the Benchmark Alls: best "
                    "slices %s, median slices %s, milliseconds %s\n  duels %.4f-%.4f (median "
                    "%.4f), each against "
                    "the Benchmark's median %s%%: %d of %zu within 2%%; %d of %zu intervals hold "
                    "the duels' median; half widths up to %.2f%%, up to %.1f s\n",
                    pair.First, pair.Second, pair.BranchFree ? " (branch-free)" : "",
                    range(bestSlice).c_str(), range(medianSlice).c_str(),
                    range(milliseconds).c_str(), *std::min_element(ratios.begin(), ratios.end()),
                    *std::max_element(ratios.begin(), ratios.end()), duelMedian, offsets.c_str(),
                    withinTwo, ratios.size(), holding, ratios.size(), widest, longest);
    }
    std::printf("load average at the end: %.2f\n",
                RealServices().Conditions.OneMinuteLoadAverage().value_or(-1));
}
