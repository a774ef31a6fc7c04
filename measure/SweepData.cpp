/*
 * Builds the value arrays of a data sweep and measures how often a value is larger than its
 * successor. SweepData first has a flag drawn for every step, then walks from a start value, down
 * where the flag is set and up elsewhere. Flags and moves come from the caller's one generator, so
 * the order of the draws is part of the result.
 */
#include "measure/SweepData.h"

#include "measure/RunRecord.h"

#include <algorithm>
#include <cmath>
#include <numeric>

const std::vector<TSweepDataSet>& SweepDataSets() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // good.
    static const std::vector<TSweepDataSet> sets = [] {
        std::vector<TSweepDataSet> made;
        for (int percent : {0, 1, 5, 10, 25, 50, 100})
            made.push_back(
                {TSweepDataKind::sdShare, percent / 100.0, std::to_string(percent) + "%"});
        made.push_back({TSweepDataKind::sdEqual, 0, "equal"});
        made.push_back({TSweepDataKind::sdPeriodic, 0.5, "period " + std::to_string(SweepPeriod)});
        return made;
    }();
    return sets;
}

namespace {

// Which steps have the first value the larger.
std::vector<bool> FirstLargerSteps(const TSweepDataSet& set, std::size_t steps,
                                   TSweepRandom& random) {
    std::vector<bool> first(steps, false);
    if (set.Kind == TSweepDataKind::sdPeriodic) {
        // Exactly 8 of the 16 flags are set; a last, cut-off repetition can shift the overall
        // share from one half.
        std::vector<bool> pattern(SweepPeriod, false);
        std::fill(pattern.begin(), pattern.begin() + SweepPeriod / 2, true);
        std::shuffle(pattern.begin(), pattern.end(), random);
        for (std::size_t k = 0; k < steps; ++k)
            first[k] = pattern[k % SweepPeriod];
        return first;
    }
    // Shuffling distinct indexes and taking the first few hits no step twice, so the count is
    // exact: 0.05 of 99 steps is 4.95, rounded to 5.
    std::vector<std::size_t> places(steps);
    std::iota(places.begin(), places.end(), std::size_t{0});
    std::shuffle(places.begin(), places.end(), random);
    const auto larger =
        static_cast<std::size_t>(std::llround(set.Share * static_cast<double>(steps)));
    for (std::size_t k = 0; k < larger; ++k)
        first[places[k]] = true;
    return first;
}

} // namespace

std::vector<std::int32_t> SweepData(const TSweepDataSet& set, int count, TSweepRandom& random) {
    const auto size = static_cast<std::size_t>(std::max(count, 0));
    // Fewer than two values have no step, and steps would be 0 as a divisor below.
    if (set.Kind == TSweepDataKind::sdEqual || size < 2) {
        std::uniform_int_distribution<std::int32_t> value(0, BenchmarkDataRange - 1);
        return std::vector<std::int32_t>(size, value(random));
    }
    const std::size_t steps = size - 1;
    const std::vector<bool> firstLarger = FirstLargerSteps(set, steps, random);
    const auto downs =
        static_cast<std::int64_t>(std::count(firstLarger.begin(), firstLarger.end(), true));
    // With a top value of 100 and 4 steps a move is at most 25; two downs start at 50, and the
    // walk stays within 0 to 100.
    const std::int64_t largestMove = std::max<std::int64_t>(
        1, static_cast<std::int64_t>(BenchmarkDataRange - 1) / static_cast<std::int64_t>(steps));
    std::uniform_int_distribution<std::int64_t> move(1, largestMove);
    // Starting as high as all the downward moves could go, no value leaves the range.
    std::int64_t value = downs * largestMove;
    std::vector<std::int32_t> data;
    data.reserve(size);
    data.push_back(static_cast<std::int32_t>(value));
    for (std::size_t k = 0; k < steps; ++k) {
        // A move is at least 1, so neighbours never tie.
        value += firstLarger[k] ? -move(random) : move(random);
        data.push_back(static_cast<std::int32_t>(value));
    }
    return data;
}

double FirstLargerShare(const std::vector<std::int32_t>& data) {
    if (data.size() < 2)
        return 0;
    // Equal neighbours do not count as larger.
    std::size_t larger = 0;
    for (std::size_t k = 0; k + 1 < data.size(); ++k)
        if (data[k] > data[k + 1])
            ++larger;
    return static_cast<double>(larger) / static_cast<double>(data.size() - 1);
}
