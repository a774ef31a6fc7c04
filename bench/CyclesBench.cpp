// Core cycles from the calibration slices, for Max_ZRN_IA32_1_a as linked:
// what the interleaved calibration costs, runs with it against runs without
// on the same data in alternate order; the cycles per call over the
// calibrated runs; and the calibrated core clock against the time-stamp
// counter's rate in the same runs; and how much of a calibration slice is
// the fixed cost of its counter reads, from slices of 64 and 128 rounds.
//
//   bench_cycles [rounds]

#include "BenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

constexpr int ZrnA = 8;

struct TRange {
    double Median, Min, Max;
};

TRange RangeOf(const std::vector<double>& values) {
    const auto [min, max] = std::minmax_element(values.begin(), values.end());
    return {Median(values), *min, *max};
}

void PrintRange(const char* what, const std::vector<double>& values, const char* unit) {
    const TRange range = RangeOf(values);
    std::printf("%-38s median %9.4f  range %9.4f - %9.4f %s (%+.2f%% .. %+.2f%% of the median)\n",
                what, range.Median, range.Min, range.Max, unit,
                100 * (range.Min / range.Median - 1), 100 * (range.Max / range.Median - 1));
}

// The fastest of `count` calibration slices of `rounds` rounds, between
// passes of one step.
std::uint64_t FastestCalibration(std::int32_t rounds, std::int32_t count) {
    const std::int32_t data[] = {5, 9};
    std::vector<std::uint64_t> stamps(static_cast<std::size_t>(SliceStampCount(count, 1)));
    std::vector<std::uint64_t> ticks(static_cast<std::size_t>(count));
    const TCalibrationSlices calibration{1, rounds, ticks.data()};
    TTimedResults results{};
    RunTimedSection(data, 2, count, &ActiveMaxFunction, &results, 1, stamps.data(), &calibration);
    return *std::min_element(ticks.begin(), ticks.end());
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 10;
    InitializeCandidateLibrary();
    SelectActiveFunction(ZrnA);
    const std::optional<double> loadBefore = RealServices().Conditions.OneMinuteLoadAverage();
    std::printf("%s as linked, %d rounds of a calibrated and an uncalibrated run on the same data, "
                "order alternating\n",
                std::string(CandidateTable[ZrnA].DisplayName).c_str(), rounds);

    std::vector<double> costs, bestSlices, shares, cycles, clocks, clockOverCounter;
    for (int round = 0; round < rounds; ++round) {
        const std::uint32_t state = RandomState;
        TSlicedBenchmarkRun calibrated{}, plain{};
        if (round % 2 == 0) {
            calibrated = SlicedBenchmarkRun(BenchmarkPassesPerSlice, true);
            RandomState = state;
            plain = SlicedBenchmarkRun(BenchmarkPassesPerSlice, false);
        } else {
            plain = SlicedBenchmarkRun(BenchmarkPassesPerSlice, false);
            RandomState = state;
            calibrated = SlicedBenchmarkRun(BenchmarkPassesPerSlice, true);
        }
        costs.push_back(calibrated.Milliseconds / plain.Milliseconds);
        bestSlices.push_back(calibrated.Slices.BestSliceNsPerCall /
                             plain.Slices.BestSliceNsPerCall);
        // The calibration slices' ticks: the run's ticks less the candidate's.
        const double runTicks =
            calibrated.Slices.TicksPerNanosecond * calibrated.Milliseconds * 1e6;
        shares.push_back(1 - calibrated.Slices.TicksPerCall * BenchmarkRepeatCount *
                                 CallsPerBenchmarkPass / runTicks);
        if (!calibrated.Slices.Cycles) {
            std::fprintf(stderr, "a calibrated run without cycles\n");
            continue;
        }
        cycles.push_back(calibrated.Slices.Cycles->BestSliceCyclesPerCall);
        clocks.push_back(calibrated.Slices.Cycles->ClockGHz);
        clockOverCounter.push_back(calibrated.Slices.Cycles->ClockGHz /
                                   calibrated.Slices.TicksPerNanosecond);
        std::printf("round %2d: calibrated %8.2f ms, plain %8.2f ms, %.4f cycles per call, "
                    "clock %.4f GHz, counter %.4f GHz\n",
                    round + 1, calibrated.Milliseconds, plain.Milliseconds, cycles.back(),
                    clocks.back(), calibrated.Slices.TicksPerNanosecond);
    }
    const std::optional<double> loadAfter = RealServices().Conditions.OneMinuteLoadAverage();
    std::printf("one-minute load average %.2f before, %.2f after\n", loadBefore.value_or(-1),
                loadAfter.value_or(-1));
    PrintRange("calibrated over plain run time", costs, "(target < 1.01)");
    PrintRange("calibrated over plain best slice", bestSlices, "");
    PrintRange("calibration slices' share of the run", shares, "(target < 0.01)");
    if (cycles.empty())
        return 1;
    PrintRange("best-slice cycles per call", cycles, "cycles");
    PrintRange("calibrated core clock", clocks, "GHz");
    PrintRange("core clock over counter rate", clockOverCounter, "");

    // Twice the rounds take twice the cycles: what is left over is the fixed
    // cost that the product's clock counts as additions.
    std::vector<double> fixedShares;
    for (int round = 0; round < rounds; ++round) {
        const auto once = static_cast<double>(FastestCalibration(64, 2000));
        const auto twice = static_cast<double>(FastestCalibration(128, 2000));
        fixedShares.push_back((2 * once - twice) / twice);
    }
    PrintRange("fixed cost in a slice of 128 rounds", fixedShares, "of its ticks");
    return 0;
}
