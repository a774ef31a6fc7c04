/*
 * Tests the data sweep in two halves: the generated inputs against the definition of each data
 * set, and the order in which candidates are timed on them. For the second half the timed section
 * is replaced by copies that run no candidate but note who was called and write made-up stamps, so
 * the expected cycles are known in advance. Those copies share the globals Ran and Slower, which a
 * test must set before the run it inspects. Fixed seeds and a fake clock keep the results
 * repeatable.
 */
#include "measure/DataSweep.h"

#include "measure/RunRecord.h"
#include "tests/support/FakeClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

namespace {

TEST(SweepData, EachSetAgainstItsDefinition) {
    const std::vector<TSweepDataSet>& sets = SweepDataSets();
    std::vector<std::string> names;
    for (const TSweepDataSet& set : sets)
        names.push_back(set.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"0%", "1%", "5%", "10%", "25%", "50%", "100%",
                                               "equal", "period 16"}));
    TSweepRandom random(7);
    // Two values make a single step, the smallest data that has a share at all; 17 make 16 steps
    // and 401 make 400.
    for (int count : {2, 17, 401, BenchmarkDataCount}) {
        for (const TSweepDataSet& set : sets) {
            const std::vector<std::int32_t> data = SweepData(set, count, random);
            ASSERT_EQ(data.size(), static_cast<std::size_t>(count)) << set.Name;
            // The sign is tested first, as a negative value would turn into a large unsigned one
            // in the cast.
            EXPECT_TRUE(std::all_of(data.begin(), data.end(), [](std::int32_t v) {
                return v >= 0 && static_cast<std::uint32_t>(v) < BenchmarkDataRange;
            })) << set.Name;
            const double share = FirstLargerShare(data);
            switch (set.Kind) {
            case TSweepDataKind::sdEqual:
                EXPECT_EQ(std::count(data.begin(), data.end(), data.front()), count) << set.Name;
                break;
            case TSweepDataKind::sdPeriodic:
                // Compares each step's direction with the one a period later. The bound keeps the
                // last index read inside the data and leaves nothing to compare when the data is
                // too short.
                for (std::size_t k = 0; k + SweepPeriod + 1 < data.size(); ++k)
                    ASSERT_EQ(data[k] > data[k + 1],
                              data[k + SweepPeriod] > data[k + SweepPeriod + 1])
                        << "step " << k;
                // Below this count there is not one whole period of steps, and the share need not
                // be near a half.
                if (count > SweepPeriod) {
                    EXPECT_NEAR(share, 0.5, 0.5 / SweepPeriod + 1e-9) << count;
                }
                break;
            case TSweepDataKind::sdShare:
                // Exactly the nearest whole count of steps, which at 10000
                // values lies within 0.5% of the share asked.
                EXPECT_NEAR(share, set.Share, 0.5 / (count - 1) + 1e-9) << set.Name << " " << count;
                if (count == BenchmarkDataCount) {
                    EXPECT_NEAR(share, set.Share, 0.005) << set.Name;
                }
                // No step is a tie, so the rest are ascents: 0% is ascending.
                for (std::size_t k = 0; k + 1 < data.size(); ++k)
                    ASSERT_NE(data[k], data[k + 1]) << set.Name << " step " << k;
                break;
            }
        }
    }
}

TEST(SweepData, PlacesAreDrawnAnew) {
    TSweepRandom random(11);
    // Picked by position, so the name is checked next; a reordered table would otherwise test
    // another share unnoticed.
    const TSweepDataSet& tenth = SweepDataSets()[3];
    ASSERT_EQ(tenth.Name, "10%");
    const auto places = [](const std::vector<std::int32_t>& data) {
        std::vector<std::size_t> found;
        for (std::size_t k = 0; k + 1 < data.size(); ++k)
            if (data[k] > data[k + 1])
                found.push_back(k);
        return found;
    };
    // Both calls draw from the same generator, which has moved on by the second, so the falls land
    // elsewhere. At 10% of 999 steps there are about 100 of them.
    const std::vector<std::size_t> first = places(SweepData(tenth, 1000, random));
    EXPECT_NE(first, places(SweepData(tenth, 1000, random)));
    // Not all at the start: spread over the data.
    EXPECT_GT(first.back(), 500u);
}

// Copies of the section that note which copy ran which candidate and stamp
// slices of a length each candidate has: a thousand ticks a call for the
// first, two thousand for the second, calibration at a tick a cycle.
std::vector<std::pair<int, const TMaxFunction*>> Ran;
// Compared by address, not by what the function does, so it must point at the very element given
// to the sweep.
const TMaxFunction* Slower = nullptr;

// The copy's number is a template argument because a plain function pointer has no room for state;
// each number yields a function of its own.
template <int Copy>
void NotingCopy(const std::int32_t*, std::int32_t, std::int32_t passes,
                const TMaxFunction* function, TTimedResults* results, std::int32_t passesPerSlice,
                std::uint64_t* stamps, const TCalibrationSlices* calibration) {
    *results = {};
    // A call without stamps is not a timed run and leaves no entry in Ran.
    if (stamps == nullptr)
        return;
    Ran.emplace_back(Copy, function);
    const double perCall = function == Slower ? 2000 : 1000;
    // Ticks for one slice: cycles per call, times calls per pass, times passes per slice. Dividing
    // back gives exactly the 1000 or 2000 the test expects.
    const auto sliceTicks =
        static_cast<std::uint64_t>(perCall * CallsPerBenchmarkPass * passesPerSlice);
    std::uint64_t now = 1000;
    const int slices = passes / passesPerSlice;
    // Writes one stamp more than there are slices, since a slice is the difference between two
    // neighbours.
    for (int k = 0; k <= slices; ++k, now += sliceTicks)
        stamps[k] = now;
    // One calibration reading for each SlicesBetween slices. Its ticks equal the number of adds
    // done, which makes a tick worth one cycle.
    if (calibration != nullptr)
        for (int k = 0; k < slices / calibration->SlicesBetween; ++k)
            calibration->Ticks[k] =
                static_cast<std::uint64_t>(calibration->Rounds) * CalibrationAddsPerRound;
}

// Expands the index sequence into one NotingCopy per position, so the place in the array is also
// the number noted.
template <std::size_t... Copies> TTimedSectionCopies NotingCopies(std::index_sequence<Copies...>) {
    return {NotingCopy<static_cast<int>(Copies)>...};
}

// Two separate functions with the same results, so that the candidates differ in address alone.
// With regparm(2) on 32-bit x86 both arguments arrive in registers.
std::int32_t __attribute__((regparm(2))) First(std::int32_t a, std::int32_t b) {
    return a > b ? a : b;
}
std::int32_t __attribute__((regparm(2))) Second(std::int32_t a, std::int32_t b) {
    return a < b ? b : a;
}

TEST(DataSweep, InterleavesEachCandidateThroughItsOwnCopy) {
    const std::vector<TSweepCandidate> candidates{{"First", First}, {"Second", Second}};
    Ran.clear();
    // Has to be set before the sweep, and `candidates` must not be resized afterwards or the
    // address would no longer match.
    Slower = &candidates[1].Function;
    TFakeClock clock(0, 1'000'000);
    TSweepRandom random(3);
    TSweepSettings settings;
    settings.Rounds = 3;
    settings.SlicesPerRun = 16;
    const TSweepSamples samples =
        RunDataSweep(candidates, NotingCopies(std::make_index_sequence<TimedSectionCopyCount>()),
                     clock, random, settings);
    ASSERT_EQ(samples.Sets.size(), SweepDataSets().size());
    // Two candidates in three rounds make six runs per set. The check is an ASSERT because the
    // loop below indexes Ran by that six.
    ASSERT_EQ(Ran.size(), samples.Sets.size() * 6);
    // Per data set: first, second; second, first; first, second.
    for (std::size_t s = 0; s < samples.Sets.size(); ++s) {
        const auto at = [&](std::size_t k) { return Ran[s * 6 + k].first; };
        EXPECT_EQ((std::vector<int>{at(0), at(1), at(2), at(3), at(4), at(5)}),
                  (std::vector<int>{0, 1, 1, 0, 0, 1}));
        ASSERT_EQ(samples.BestSliceCycles[s].size(), 2u);
        // Checks the whole way from stamps through calibration to cycles per call, within 0.1%.
        for (double cycles : samples.BestSliceCycles[s][0])
            EXPECT_NEAR(cycles, 1000, 1);
        for (double cycles : samples.BestSliceCycles[s][1])
            EXPECT_NEAR(cycles, 2000, 2);
        // One best slice is kept per round, not one for the whole sweep.
        EXPECT_EQ(samples.BestSliceCycles[s][1].size(), 3u);
    }
    // Candidate and copy must agree throughout: the first always runs in copy 0 and the second in
    // copy 1, whatever the order of the round.
    for (const auto& [copy, function] : Ran)
        EXPECT_EQ(function, &candidates[static_cast<std::size_t>(copy)].Function);
}

// Records each report and asks for a stop once two have come in, so the answer depends on
// BetweenSets being called before StopAsked.
class TStoppingProgress final : public ISweepProgress {
public:
    void BetweenSets(int setsDone, int) override { Told.push_back(setsDone); }
    bool StopAsked() override { return Told.size() == 2; }
    std::vector<int> Told;
};

TEST(DataSweep, StopsBetweenDataSetsWhenAsked) {
    const std::vector<TSweepCandidate> candidates{{"First", First}};
    TFakeClock clock(0, 1'000'000);
    TSweepRandom random(3);
    TSweepSettings settings;
    settings.Rounds = 1;
    settings.SlicesPerRun = 16;
    TStoppingProgress progress;
    const TSweepSamples samples =
        RunDataSweep(candidates, NotingCopies(std::make_index_sequence<TimedSectionCopyCount>()),
                     clock, random, settings, &progress);
    // The count passed is of sets done, so it starts at 1, and no third report follows the request
    // to stop.
    EXPECT_EQ(progress.Told, (std::vector<int>{1, 2}));
    EXPECT_TRUE(samples.Stopped);
    // The sets finished before the stop are kept, and those not reached are left out rather than
    // listed empty.
    EXPECT_EQ(samples.Sets.size(), 2u);
}

} // namespace
