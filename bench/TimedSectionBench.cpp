// The benchmark's timed section, as RunBenchmark runs and measures it, side
// by side with a plain hand-written loop making the same calls on the same
// data. Prints the median of the rounds' ratios per candidate; then what the
// slice stamps cost, from passes of one step stamped each against unstamped.
//
//   bench_timed_section [rounds]

#include "BenchSupport.h"

#include "measure/TimedSection.h"

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" void ReferenceTimedLoop(const std::int32_t* data, std::int32_t count,
                                   std::int32_t passes, const TMaxFunction* function,
                                   TTimedResults* results);

namespace {

double ProductMilliseconds(TSingleRuns& runs, const TReportLines& report) {
    runs.RunBenchmark();
    const std::string& line = report.Lines().back();
    return std::stod(line.substr(line.rfind('\t') + 1));
}

double ReferenceMilliseconds() {
    std::vector<std::int32_t> data(BenchmarkDataCount);
    for (std::int32_t& value : data)
        value = static_cast<std::int32_t>(DrawRandom(BenchmarkDataRange));
    TTimedResults results{};
    const std::int64_t start = Now();
    ReferenceTimedLoop(data.data(), BenchmarkDataCount, BenchmarkRepeatCount, &ActiveMaxFunction,
                       &results);
    const double milliseconds = ElapsedSeconds(start) * 1000;
    if (results.R3 != data[BenchmarkDataCount - 2])
        std::fprintf(stderr, "the reference loop computed %d\n", results.R3);
    return milliseconds;
}

// Nanoseconds that one stamp adds: a million passes of one step, stamped
// after every pass and only at both ends, side by side.
double StampNanoseconds() {
    constexpr std::int32_t Passes = 1'000'000;
    const std::int32_t data[] = {5, 9};
    std::vector<std::uint64_t> stamps(static_cast<std::size_t>(SliceStampCount(Passes, 1)));
    TTimedResults results{};
    const auto timed = [&](std::int32_t passesPerSlice) {
        const std::int64_t start = Now();
        RunTimedSection(data, 2, Passes, &ActiveMaxFunction, &results, passesPerSlice,
                        stamps.data(), nullptr);
        return static_cast<double>(Now() - start);
    };
    std::vector<double> differences;
    for (int round = 0; round < 9; ++round) {
        const double everyPass = timed(1);
        differences.push_back((everyPass - timed(Passes)) / Passes);
    }
    return Median(differences);
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    InitializeCandidateLibrary();
    TSilentRuns silent;

    std::printf("timed section: %d rounds, product then reference on alternate rounds\n", rounds);
    std::printf("%-18s %12s %12s %8s %8s %8s\n", "candidate", "product ms", "reference ms", "ratio",
                "min", "max");
    std::vector<double> allRatios;
    for (int index : {0, 4, 8, 12, 16, 20}) {
        SelectActiveFunction(index);
        std::vector<double> product, reference, ratios;
        for (int round = 0; round < rounds; ++round) {
            // Both loops get the same data: the generator is set back between them.
            const std::uint32_t state = RandomState;
            double productMs, referenceMs;
            if (round % 2 == 0) {
                productMs = ProductMilliseconds(silent.Runs, silent.Report);
                RandomState = state;
                referenceMs = ReferenceMilliseconds();
            } else {
                referenceMs = ReferenceMilliseconds();
                RandomState = state;
                productMs = ProductMilliseconds(silent.Runs, silent.Report);
            }
            product.push_back(productMs);
            reference.push_back(referenceMs);
            ratios.push_back(productMs / referenceMs);
        }
        allRatios.insert(allRatios.end(), ratios.begin(), ratios.end());
        std::printf(
            "%-18s %12.1f %12.1f %8.4f %8.4f %8.4f\n",
            std::string(CandidateTable[static_cast<std::size_t>(index)].DisplayName).c_str(),
            Median(product), Median(reference), Median(ratios),
            *std::min_element(ratios.begin(), ratios.end()),
            *std::max_element(ratios.begin(), ratios.end()));
    }
    std::printf("median ratio over all rounds: %.4f (target <= 1.02)\n", Median(allRatios));

    SelectActiveFunction(8);
    const double stampNs = StampNanoseconds();
    const int stamps = SliceStampCount(BenchmarkRepeatCount, BenchmarkPassesPerSlice);
    const double runNs = ProductMilliseconds(silent.Runs, silent.Report) * 1e6;
    std::printf("one stamp: %.1f ns; %d stamps a run: %.4f%% of a run of %s (target <= 0.1%%)\n",
                stampNs, stamps, 100 * stampNs * stamps / runNs,
                std::string(CandidateTable[8].DisplayName).c_str());
    return 0;
}
