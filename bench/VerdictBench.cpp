// Bench Tests in a row (five by default), headless, as the session runs them,
// the records emptied before each, taken in turn with the benchmark's settling
// pause and without it (a clock that does not sleep), so that both ways meet
// the same host. After each: the ranking's first place and the leaders it
// cannot tell apart, and the verdicts on the copies of the branch-free
// implementations with each pair's p-value. Then per way how often the first
// place and the set of leaders agree with the first Bench Test's (ranking
// stability), and for each pair of copies how often it was called different:
// a copy that crosses a 64-byte line against one that does not (target where
// crossing costs, as on AMD family 25: at least 4 of 5; on family 26 no cost
// was measured), and two that cross none (target: no more than 1 of 5).
// At a line offset the block is placed there first: at 32 two copies of
// Ulk_Pas cross a line; as linked two may, depending on the link.
//
//   bench_verdicts [bench-tests] [line-offset]

#include "BenchSupport.h"

#include "session/Session.h"
#include "sysinfo/SystemTexts.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

namespace {

const std::set<std::string> BranchFree = {"Max_ZRN_IA32_1", "Max_Ulk_Pas_1", "Max_Ulk_IA32_1"};

struct TPairKey {
    std::string Implementation;
    char First, Second; // in letter order
    bool OneCrosses;
    auto operator<=>(const TPairKey&) const = default;
};

// The system's clock without the pause.
class TUnsettledClock final : public IClock {
public:
    std::int64_t MonotonicNanoseconds() override {
        return RealServices().Clock.MonotonicNanoseconds();
    }
    TLocalDateTime LocalDateTime() override { return RealServices().Clock.LocalDateTime(); }
    void SleepFor(std::int64_t) override {}
};

struct TWayResults {
    std::vector<std::string> Firsts;
    std::vector<std::set<std::string>> LeaderSets;
    std::map<TPairKey, int> CalledDifferent;
};

void BenchTestOnce(TSession& session, TWayResults& results) {
    session.Clear();
    const std::int64_t start = Now();
    session.BenchTest();
    const TInsightSnapshot snapshot = session.Insight().Snapshot();
    std::printf("  (%.0f s) %s\n", ElapsedSeconds(start), snapshot.Ranking.Conclusion.c_str());
    results.Firsts.push_back(snapshot.Ranking.Entries.front().Implementation);
    std::set<std::string> leaders;
    for (int k = 0; k < snapshot.Ranking.LeadersIndistinguishable; ++k)
        leaders.insert(snapshot.Ranking.Entries[static_cast<std::size_t>(k)].Implementation);
    results.LeaderSets.push_back(leaders);
    for (const TRankedImplementation& entry : snapshot.Ranking.Entries)
        std::printf("  %-16s %.4f ns per call, %d runs%s\n", entry.Implementation.c_str(),
                    entry.MedianBestSliceNsPerCall, entry.Runs,
                    entry.AgainstNext ? (", against the next: " +
                                         std::string(VerdictKey(entry.AgainstNext->Verdict)))
                                            .c_str()
                                      : "");
    for (const TImplementationVerdict& verdict : snapshot.Verdicts) {
        if (!BranchFree.contains(verdict.Implementation))
            continue;
        std::printf("  %s\n", verdict.Text.c_str());
        for (const TCopyComparison& pair : verdict.Pairs) {
            if (pair.SlowerCrossesLine && pair.FasterCrossesLine)
                continue;
            const TPairKey key{verdict.Implementation, std::min(pair.SlowerCopy, pair.FasterCopy),
                               std::max(pair.SlowerCopy, pair.FasterCopy),
                               pair.SlowerCrossesLine != pair.FasterCrossesLine};
            results.CalledDifferent[key] += Differs(pair.Test) ? 1 : 0;
            std::printf("    %c-%c %s p = %.4f, %c slower by %.1f%%\n", key.First, key.Second,
                        key.OneCrosses ? "one crosses," : "clear,      ", pair.Test.PValue,
                        pair.SlowerCopy, 100 * (pair.Test.MedianRatio - 1));
        }
    }
    std::fflush(stdout);
}

void PrintCounts(const char* way, const TWayResults& results) {
    const int benchTests = static_cast<int>(results.Firsts.size());
    int sameFirst = 0, sameLeaders = 0;
    for (int test = 0; test < benchTests; ++test) {
        sameFirst += results.Firsts[static_cast<std::size_t>(test)] == results.Firsts.front();
        sameLeaders +=
            results.LeaderSets[static_cast<std::size_t>(test)] == results.LeaderSets.front();
    }
    std::printf("\n%s: ranking: first place as in Bench Test 1 (%s) in %d of %d, the same set "
                "of leaders in %d of %d\n",
                way, results.Firsts.front().c_str(), sameFirst, benchTests, sameLeaders,
                benchTests);
    std::printf("%s: pairs of copies called different, of %d Bench Tests:\n", way, benchTests);
    for (const auto& [key, count] : results.CalledDifferent)
        std::printf("  %-16s %c-%c  %-28s %d of %d (target %s)\n", key.Implementation.c_str(),
                    key.First, key.Second,
                    key.OneCrosses ? "one crosses a line" : "neither crosses a line", count,
                    benchTests, key.OneCrosses ? ">= 4 where crossing costs" : "<= 1");
}

} // namespace

int main(int argc, char** argv) {
    const int benchTests = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::optional<TBlockPlacement> placement =
        argc > 2 ? PlacementAtLineOffset(std::strtoul(argv[2], nullptr, 10))
                 : TBlockPlacement::bpAsLinked;
    if (!placement) {
        std::fprintf(stderr, "the line offset is 0, 16, 32 or 48\n");
        return 2;
    }
    InitializeCandidateLibrary();
    TFakeRunDisplay display;
    const TSessionPlatform& system = RealServices().Platform;
    TUnsettledClock unsettledClock;
    const TSessionPlatform unsettled{.Locale = system.Locale,
                                     .Clock = unsettledClock,
                                     .Scheduler = system.Scheduler,
                                     .LogFiles = system.LogFiles,
                                     .Console = system.Console,
                                     .Output = system.Output,
                                     .ExecutableMemory = system.ExecutableMemory,
                                     .Conditions = system.Conditions,
                                     .RoutineFiles = system.RoutineFiles,
                                     .Tools = system.Tools,
                                     .Counters = system.Counters};
    TSession settledSession(display, system, RealServices().Texts);
    TSession unsettledSession(display, unsettled, RealServices().Texts);
    settledSession.PlaceBlock(*placement);
    unsettledSession.PlaceBlock(*placement);

    TWayResults settled, without;
    for (int test = 0; test < benchTests; ++test) {
        // In turn, so that neither way always meets the host first.
        for (int turn = 0; turn < 2; ++turn) {
            const bool settledNow = (test + turn) % 2 == 0;
            std::printf("Bench Test %d, %s:\n", test + 1,
                        settledNow ? "settling pauses" : "no pauses");
            BenchTestOnce(settledNow ? settledSession : unsettledSession,
                          settledNow ? settled : without);
        }
    }
    PrintCounts("settling pauses", settled);
    PrintCounts("no pauses", without);
    std::printf("The machine is shared with other builds while this runs.\n");
    return 0;
}
