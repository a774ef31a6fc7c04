/*
 * Estimates the rest of a batch by averaging the past runs of each candidate and adding up one
 * average per step to come. Runs of the current batch take precedence over earlier ones.
 */
#include "session/BatchTimeLeft.h"

#include "session/SingleRuns.h"

#include <map>

namespace {

// Average divides by Runs, so it needs at least one; AverageTimes creates an entry only when it
// adds a run to it.
struct TTaken {
    double Seconds = 0;
    int Runs = 0;
    double Average() const { return Seconds / Runs; }
};

// The untimed warm-up passes take as long as as many timed ones.
constexpr double WarmedRunShare =
    1 + static_cast<double>(BenchmarkWarmUpPasses) / BenchmarkRepeatCount;

std::map<int, TTaken> AverageTimes(std::span<const TRunRecord> runs) {
    std::map<int, TTaken> taken;
    for (const TRunRecord& run : runs) {
        TTaken& candidate = taken[run.CandidateIndex];
        // Summed in milliseconds, then divided into seconds: with a share of 1.1 and a pause of
        // 500 ms, a 2000 ms run counts as 2.7 s.
        candidate.Seconds += (static_cast<double>(run.Milliseconds) * WarmedRunShare +
                              static_cast<double>(BenchmarkSettlingNanoseconds) / 1e6) /
                             1000;
        ++candidate.Runs;
    }
    return taken;
}

} // namespace

std::optional<double> SecondsLeftInBatch(std::span<const int> candidatesToCome,
                                         std::span<const TRunRecord> runsBefore,
                                         std::span<const TRunRecord> runsOfBatch) {
    if (runsOfBatch.empty())
        return std::nullopt;
    std::map<int, TTaken> known = AverageTimes(runsOfBatch);
    known.merge(AverageTimes(runsBefore)); // keeps the batch's own where both have one
    double averages = 0;
    for (const auto& [index, candidate] : known)
        averages += candidate.Average();
    // Each candidate weighs the same however often it ran. The early return above keeps the size
    // from being 0.
    const double neverRun = averages / static_cast<double>(known.size());
    double seconds = 0;
    for (const int index : candidatesToCome) {
        const auto found = known.find(index);
        seconds += found == known.end() ? neverRun : found->second.Average();
    }
    return seconds;
}
