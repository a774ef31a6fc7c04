// The line effect moved with the block. At each of the four line offsets, the
// order of a Bench Test over the copies of the branch-free implementations
// (ZRN_IA32, Ulk_Pas, Ulk_IA32): per copy whether the line map says it crosses
// a 64-byte line and its median best-slice figure, beside the median of the
// copies of its implementation that cross none, as a ratio; then how often a
// crossing copy is slower than every clear copy of its implementation, as the
// map would predict where crossing costs, as it did on AMD family 25. Last,
// what a call of the branching implementations costs at each offset,
// measured the same way. Pinned to one processor, which steadies
// the slice figures on these shared machines.
//
//   bench_placement [bench-test-cycles] [branching-runs]

#include "BenchSupport.h"

#include "candidates/CandidatePlacement.h"
#include "judge/LineMap.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

constexpr std::int32_t PassesPerSlice = 20;
const int BranchFree[] = {8, 9, 10, 11, 16, 17, 18, 19, 20, 21, 22, 23};
const int Branching[] = {0, 1, 2, 3, 4, 5, 6, 7, 12, 13, 14, 15};

std::uint32_t AddressOf(const unsigned char* code) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(code));
}

// The best-slice figures of each candidate, by index.
using TFigures = std::map<int, std::vector<double>>;

void Run(const TCandidatePlacement& placement, int index, TFigures& figures) {
    placement.SelectActiveFunction(index);
    figures[index].push_back(SlicedBenchmarkRun(PassesPerSlice).Slices.BestSliceNsPerCall);
}

// A Bench Test's order over `indices`: each cycle forward over them all, then
// the cycle's own extra run, then backward.
TFigures BenchTestOrder(const TCandidatePlacement& placement, const std::vector<int>& indices,
                        int cycles) {
    TFigures figures;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        for (const int index : indices)
            Run(placement, index, figures);
        Run(placement, indices[static_cast<std::size_t>(cycle) % indices.size()], figures);
        for (auto index = indices.rbegin(); index != indices.rend(); ++index)
            Run(placement, *index, figures);
    }
    return figures;
}

struct TPredictionCount {
    int Crossing = 0;
    int SlowerThanEveryClearCopy = 0;
};

// Prints every copy of `indices` and counts the crossing copies that are slower
// than every clear copy of their implementation.
TPredictionCount PrintCopies(const std::vector<int>& indices, const TFigures& figures,
                             const TLineMap& map) {
    TPredictionCount count;
    for (const int index : indices) {
        const TCandidate& candidate = CandidateTable[static_cast<std::size_t>(index)];
        std::vector<double> clearMedians;
        double slowestClear = 0;
        for (const int other : indices) {
            const TCandidate& sibling = CandidateTable[static_cast<std::size_t>(other)];
            if (sibling.Implementation != candidate.Implementation ||
                map[static_cast<std::size_t>(other)].CrossesLine)
                continue;
            clearMedians.push_back(Median(figures.at(other)));
            slowestClear = std::max(slowestClear, clearMedians.back());
        }
        const TLinePlacement& line = map[static_cast<std::size_t>(index)];
        const double median = Median(figures.at(index));
        const double ratio = clearMedians.empty() ? 0 : median / Median(clearMedians);
        std::printf("  %-18s off %2u %-7s runs %d  best slice %.4f ns  /clear %.3f\n",
                    std::string(candidate.DisplayName).c_str(), line.OffsetInLine,
                    line.CrossesLine ? "crosses" : "clear",
                    static_cast<int>(figures.at(index).size()), median, ratio);
        if (line.CrossesLine && !clearMedians.empty()) {
            ++count.Crossing;
            if (median > slowestClear)
                ++count.SlowerThanEveryClearCopy;
        }
    }
    return count;
}

} // namespace

int main(int argc, char** argv) {
    const int cycles = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int branchingRuns = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    InitializeCandidateLibrary();
    cpu_set_t all;
    sched_getaffinity(0, sizeof all, &all);
    PinToCurrentProcessor(true, all);
    TCandidatePlacement placement(RealServices().ExecutableMemory);
    std::printf("the block as linked starts at offset %u of its line\n",
                AddressOf(placement.Block().Start) % 64);

    TPredictionCount total;
    for (const TBlockPlacement at : BlockPlacements) {
        if (at == TBlockPlacement::bpAsLinked)
            continue;
        placement.PlaceAt(at);
        const TLineMap map = LineMapAt(AddressOf(placement.Block().Start));
        const std::vector<int> branchFree(std::begin(BranchFree), std::end(BranchFree));
        std::printf("\nblock at offset %u: Bench Test order, %d cycles, branch-free copies\n",
                    *LineOffsetOf(at), cycles);
        const TPredictionCount count =
            PrintCopies(branchFree, BenchTestOrder(placement, branchFree, cycles), map);
        std::printf("  crossing copies slower than every clear copy: %d of %d\n",
                    count.SlowerThanEveryClearCopy, count.Crossing);
        total.Crossing += count.Crossing;
        total.SlowerThanEveryClearCopy += count.SlowerThanEveryClearCopy;

        std::printf("block at offset %u: branching copies, %d runs each\n", *LineOffsetOf(at),
                    branchingRuns);
        TFigures figures;
        for (int run = 0; run < branchingRuns; ++run)
            for (const int index : Branching)
                Run(placement, index, figures);
        PrintCopies(std::vector<int>(std::begin(Branching), std::end(Branching)), figures, map);
        std::fflush(stdout);
    }
    std::printf("\nover the four offsets: %d of %d crossing branch-free copies were slower than "
                "every clear copy of their implementation\n",
                total.SlowerThanEveryClearCopy, total.Crossing);
    return 0;
}
