// A routine loaded from a text listing against the built-in copy of the same
// bytes: the ZRN bytes, loaded at the built-in copy's address modulo 64, then
// benchmarked as a loaded copy is (the calling-rule check, the fault guard
// and its time limit, the benchmark's steps), alternating with the Benchmark
// of the built-in copy. Per round the best-slice and whole-run ratios of the
// loaded copy over the built-in one (in nanoseconds, and in the core cycles
// the benchmark's calibration slices give); then their ranges over the rounds.
//
//   bench_loaded_copy [rounds]

#include "BenchSupport.h"

#include "candidates/CandidatePlacement.h"
#include "candidates/LoadedCopies.h"
#include "candidates/RoutineFile.h"
#include "session/LoadedRuns.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

constexpr std::string_view Listing = "ZrnBytes: 39 c2 0f 4f c2 c3\n";
constexpr std::string_view BuiltIn = "Max_ZRN_IA32_1_a";

std::uint32_t AddressOf(TMaxFunction function) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(function));
}

struct TFigure {
    double BestSlice;
    double BestSliceCycles;
    double Milliseconds;
};

TFigure LastRun(const TSilentRuns& runs) {
    const TRunRecord& run = runs.Insight.Runs().back();
    const bool cycles = run.Slices && run.Slices->Cycles;
    return {run.Slices ? run.Slices->BestSliceNsPerCall : 0,
            cycles ? run.Slices->Cycles->BestSliceCyclesPerCall : 0,
            static_cast<double>(run.Milliseconds)};
}

void PrintRange(const char* what, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::printf("%s %.4f .. %.4f, median %.4f\n", what, values.front(), values.back(),
                values[values.size() / 2]);
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    const TCandidate* builtIn = nullptr;
    for (const TCandidate& candidate : CandidateTable)
        if (candidate.DisplayName == BuiltIn)
            builtIn = &candidate;
    const std::uint32_t builtInAddress = AddressOf(builtIn->Function);
    const unsigned inLine = builtInAddress % CacheLineSize;

    // The loaded copies lie at a line offset of the block's and a residue:
    // the one that matches the built-in copy's offset in its line.
    const auto bytes =
        std::span(reinterpret_cast<const unsigned char*>(Listing.data()), Listing.size());
    TLoadedRoutines loaded(RealServices().ExecutableMemory);
    loaded.Add(ReadRoutines(bytes).Routines);
    loaded.PlaceAt(*PlacementAtLineOffset(inLine / 16 * 16));
    const TLoadedCopy* copy = nullptr;
    for (const TLoadedCopy& placed : loaded.Copies())
        if (AddressOf(placed.Function) % CacheLineSize == inLine)
            copy = &placed;
    if (!copy) {
        std::fprintf(stderr, "no loaded copy lies at %u in its line\n", inLine);
        return 1;
    }
    std::printf("built-in %s at %08X, loaded %s at %08X: both %u bytes into a line\n",
                std::string(BuiltIn).c_str(), builtInAddress, copy->DisplayName.c_str(),
                AddressOf(copy->Function), inLine);

    TSilentRuns runs;
    TLoadedCopyRuns loadedRuns(runs.Runs);
    std::vector<double> bestRatios, cycleRatios, wholeRatios;
    for (int round = 0; round < rounds; ++round) {
        // Which of the two goes first alternates, so that neither always
        // follows the other.
        TFigure builtInFigure{}, loadedFigure{};
        for (int turn = 0; turn < 2; ++turn) {
            if ((round + turn) % 2 == 0) {
                ActiveMaxFunction = builtIn->Function;
                runs.Runs.RunBenchmark();
                builtInFigure = LastRun(runs);
            } else {
                const TLoadedCopyOutcome outcome = loadedRuns.Benchmark(*copy);
                if (outcome.Breach) {
                    std::fprintf(stderr, "the loaded copy failed: %s\n", outcome.Breach->c_str());
                    return 1;
                }
                loadedFigure = LastRun(runs);
            }
        }
        bestRatios.push_back(loadedFigure.BestSlice / builtInFigure.BestSlice);
        cycleRatios.push_back(loadedFigure.BestSliceCycles / builtInFigure.BestSliceCycles);
        wholeRatios.push_back(loadedFigure.Milliseconds / builtInFigure.Milliseconds);
        std::printf("round %d: best slice %.4f / %.4f ns per call = %.4f, %.3f / %.3f cycles "
                    "per call = %.4f; whole run %.0f / %.0f ms = %.4f\n",
                    round + 1, loadedFigure.BestSlice, builtInFigure.BestSlice, bestRatios.back(),
                    loadedFigure.BestSliceCycles, builtInFigure.BestSliceCycles, cycleRatios.back(),
                    loadedFigure.Milliseconds, builtInFigure.Milliseconds, wholeRatios.back());
    }
    PrintRange("best-slice ratio, loaded over built-in:", bestRatios);
    PrintRange("best-slice cycles ratio, loaded over built-in:", cycleRatios);
    PrintRange("whole-run ratio, loaded over built-in:", wholeRatios);
    return 0;
}
