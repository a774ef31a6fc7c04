// What a benchmark's first slices cost after a change of candidate: runs of
// the program's own benchmark steps, each candidate right after a
// predecessor's whole run, as in a Benchmark All. Per predecessor, the
// candidate's ticks per call in its slices 0-9, 10-99 and 100-399 (the median
// of each range) against those of its later slices, and the whole run against
// its second half; with no warm-up and with the program's, side by side.
//   bench_first_slices [rounds, 3] [warm-up passes to try besides none, the program's]
#include "BenchSupport.h"

#include "session/Duel.h"

#include <cstdlib>
#include <string>

namespace {

// Ticks per call of each slice, the calibration slices taken out.
std::vector<double> SliceTicksPerCall(const TSlicedRun& run) {
    std::vector<double> perCall;
    for (std::size_t k = 1; k < run.Stamps.size(); ++k) {
        double ticks = static_cast<double>(run.Stamps[k] - run.Stamps[k - 1]);
        const auto between = static_cast<std::size_t>(run.SlicesPerCalibration);
        if (!run.CalibrationTicks.empty() && k % between == 0 &&
            k / between <= run.CalibrationTicks.size())
            ticks -= static_cast<double>(run.CalibrationTicks[k / between - 1]);
        perCall.push_back(ticks / (run.PassesPerSlice * run.CallsPerPass));
    }
    return perCall;
}

double MedianOf(const std::vector<double>& values, std::size_t from, std::size_t to) {
    return Median(std::vector<double>(values.begin() + static_cast<std::ptrdiff_t>(from),
                                      values.begin() + static_cast<std::ptrdiff_t>(to)));
}

double MeanOf(const std::vector<double>& values, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t k = from; k < to; ++k)
        sum += values[k];
    return sum / static_cast<double>(to - from);
}

struct TCase {
    const char* Predecessor;
    const char* Candidate;
};

// Per case and range, what the rounds gave.
struct TFigures {
    std::vector<double> First10, To100, To400, Whole;
    std::vector<double> LaterTicks;
};

std::string Range(const std::vector<double>& values, double scale = 1) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f-%.3f",
                  *std::min_element(values.begin(), values.end()) * scale,
                  *std::max_element(values.begin(), values.end()) * scale);
    return text;
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::vector<std::int32_t> warmUps{0};
    for (int k = 2; k < argc; ++k)
        warmUps.push_back(std::atoi(argv[k]));
    if (warmUps.size() == 1)
        warmUps.push_back(BenchmarkWarmUpPasses);
    InitializeCandidateLibrary();
    std::printf("%s; load average at the start %.2f\n", ProcessorNamed().c_str(),
                RealServices().Conditions.OneMinuteLoadAverage().value_or(-1));
    const TCase cases[] = {{"Max_ZRN_IA32_1_a", "Max_ZRN_IA32_1_a"},
                           {"Max_ZRN_IA32_1_b", "Max_ZRN_IA32_1_a"},
                           {"Max_RTL_IA32_1_a", "Max_ZRN_IA32_1_a"},
                           {"Max_ZRN_IA32_1_a", "Max_RTL_IA32_1_a"},
                           {"Max_RTL_IA32_1_a", "Max_RTL_IA32_1_a"}};
    std::vector<std::vector<TFigures>> figures(warmUps.size(),
                                               std::vector<TFigures>(std::size(cases)));
    TSilentRuns silent;
    const auto runOf = [&](std::int32_t warmUpPasses, const char* name) {
        TSingleRuns runs(silent.Report, silent.Insight, silent.Display, RealServices().Locale,
                         RealServices().Clock, RealServices().Conditions,
                         RealServices().Platform.Counters, RunTimedSection, warmUpPasses);
        ActiveMaxFunction = DuelCandidateNamed(name).Function;
        TPreparedBenchmark run = runs.PrepareBenchmark(name);
        runs.TimeBenchmark(run);
        runs.FinishBenchmark(run);
        return run;
    };
    // Ways and cases in turn, so that the host's drift meets them alike.
    for (int round = 0; round < rounds; ++round)
        for (std::size_t way = 0; way < warmUps.size(); ++way)
            for (std::size_t c = 0; c < std::size(cases); ++c) {
                runOf(warmUps[way], cases[c].Predecessor);
                const TPreparedBenchmark run = runOf(warmUps[way], cases[c].Candidate);
                const std::vector<double> slices = SliceTicksPerCall(run.Sliced);
                const double later = MedianOf(slices, 400, slices.size());
                TFigures& f = figures[way][c];
                f.First10.push_back(MedianOf(slices, 0, 10) / later);
                f.To100.push_back(MedianOf(slices, 10, 100) / later);
                f.To400.push_back(MedianOf(slices, 100, 400) / later);
                f.Whole.push_back(MeanOf(slices, 0, slices.size()) /
                                  MeanOf(slices, slices.size() / 2, slices.size()));
                f.LaterTicks.push_back(later);
            }
    std::printf("per case, over %d rounds: slices 0-9, 10-99 and 100-399 against slices 400 on "
                "(medians), the whole run against its second half (means)\n",
                rounds);
    for (std::size_t way = 0; way < warmUps.size(); ++way) {
        std::printf("warm-up of %d passes:\n", warmUps[way]);
        for (std::size_t c = 0; c < std::size(cases); ++c) {
            const TFigures& f = figures[way][c];
            std::printf("  %s after %s: %s | %s | %s; whole %s; later %s ticks a call\n",
                        cases[c].Candidate, cases[c].Predecessor, Range(f.First10).c_str(),
                        Range(f.To100).c_str(), Range(f.To400).c_str(), Range(f.Whole).c_str(),
                        Range(f.LaterTicks).c_str());
        }
    }
}
