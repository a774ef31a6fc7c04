// Bench Tests in a row (five by default), headless, as the session runs them,
// the records emptied before each. After each: the ranking's first place and
// the leaders it cannot tell apart, and the verdicts on the copies of the
// branch-free implementations. Then how often the first place and the set of
// leaders agree with the first Bench Test's (ranking stability), and for each
// pair of copies how often it was called different: a copy that crosses a
// 64-byte line against one that does not (target: at least 4 of 5), and two
// that cross none (target: no more than 1 of 5).
//
//   bench_verdicts [bench-tests]

#include "BenchSupport.h"

#include "runs/Session.h"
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

} // namespace

int main(int argc, char** argv) {
    const int benchTests = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    InitializeCandidateLibrary();
    TFakeRunDisplay display;
    TSession session(display, SystemSessionPlatform(), ThisSystemTexts());

    std::vector<std::string> firsts;
    std::vector<std::set<std::string>> leaderSets;
    std::map<TPairKey, int> calledDifferent;
    for (int test = 0; test < benchTests; ++test) {
        session.Clear();
        const std::int64_t start = Now();
        session.BenchTest();
        const TInsightSnapshot snapshot = session.Insight().Snapshot();
        std::printf("Bench Test %d (%.0f s): %s\n", test + 1, ElapsedSeconds(start),
                    snapshot.Ranking.Conclusion.c_str());
        firsts.push_back(snapshot.Ranking.Entries.front().Implementation);
        std::set<std::string> leaders;
        for (int k = 0; k < snapshot.Ranking.LeadersIndistinguishable; ++k)
            leaders.insert(snapshot.Ranking.Entries[static_cast<std::size_t>(k)].Implementation);
        leaderSets.push_back(leaders);
        for (const TRankedImplementation& entry : snapshot.Ranking.Entries)
            std::printf("  %-16s %.4f ns per call, %d runs%s\n", entry.Implementation.c_str(),
                        entry.MedianBestSliceNsPerCall, entry.Runs,
                        entry.AgainstNext
                            ? (entry.AgainstNext->BeyondNoise ? ", beyond noise ahead of the next"
                                                              : ", not told apart from the next")
                            : "");
        for (const TImplementationVerdict& verdict : snapshot.Verdicts) {
            if (!BranchFree.contains(verdict.Implementation))
                continue;
            std::printf("  %s\n", verdict.Text.c_str());
            for (const TCopyComparison& pair : verdict.Pairs) {
                if (pair.SlowerCrossesLine && pair.FasterCrossesLine)
                    continue;
                const TPairKey key{verdict.Implementation,
                                   std::min(pair.SlowerCopy, pair.FasterCopy),
                                   std::max(pair.SlowerCopy, pair.FasterCopy),
                                   pair.SlowerCrossesLine != pair.FasterCrossesLine};
                calledDifferent[key] += pair.Test.BeyondNoise ? 1 : 0;
            }
        }
        std::fflush(stdout);
    }

    int sameFirst = 0, sameLeaders = 0;
    for (int test = 0; test < benchTests; ++test) {
        sameFirst += firsts[static_cast<std::size_t>(test)] == firsts.front() ? 1 : 0;
        sameLeaders += leaderSets[static_cast<std::size_t>(test)] == leaderSets.front() ? 1 : 0;
    }
    std::printf("\nranking: first place as in Bench Test 1 (%s) in %d of %d, the same set of "
                "leaders in %d of %d\n",
                firsts.front().c_str(), sameFirst, benchTests, sameLeaders, benchTests);
    std::printf("pairs of copies called different, of %d Bench Tests:\n", benchTests);
    for (const auto& [key, count] : calledDifferent)
        std::printf("  %-16s %c-%c  %-28s %d of %d (target %s)\n", key.Implementation.c_str(),
                    key.First, key.Second,
                    key.OneCrosses ? "one crosses a line" : "neither crosses a line", count,
                    benchTests, key.OneCrosses ? ">= 4" : "<= 1");
    std::printf("The machine is shared with other builds while this runs.\n");
    return 0;
}
