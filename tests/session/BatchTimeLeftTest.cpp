#include "session/BatchTimeLeft.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TRunRecord RunOf(int candidate, std::int64_t milliseconds) {
    TRunRecord run;
    run.CandidateIndex = candidate;
    run.Milliseconds = milliseconds;
    return run;
}

TEST(SecondsLeftInBatchTest, EachStepTakesWhatItsCandidateTookAndAnUnknownOneTheAverage) {
    struct TCase {
        const char* Name;
        std::vector<TRunRecord> Before;
        std::vector<TRunRecord> OfBatch;
        std::vector<int> ToCome;
        double Seconds;
    };
    // Each run also warms up for a tenth of its time and pauses 50 ms before it.
    const TCase cases[] = {
        {"known candidates", {}, {RunOf(0, 1950), RunOf(1, 950)}, {1, 0, 1}, 4.385},
        {"a candidate's runs averaged", {}, {RunOf(0, 950), RunOf(0, 1950)}, {0, 0}, 3.29},
        {"candidates never run", {}, {RunOf(0, 1950), RunOf(1, 950)}, {2, 3}, 3.29},
        {"nothing to come", {}, {RunOf(0, 950)}, {}, 0.0},
        // A Bench Test after a Benchmark All: the slow first candidates do not
        // stand for the fast ones to come.
        {"runs before the batch",
         {RunOf(0, 2950), RunOf(1, 950), RunOf(2, 950)},
         {RunOf(0, 2950)},
         {1, 2, 1, 0},
         6.58},
        {"the batch's own runs first",
         {RunOf(0, 2950), RunOf(1, 1950)},
         {RunOf(0, 950), RunOf(1, 950)},
         {0, 1},
         2.19},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto seconds = SecondsLeftInBatch(c.ToCome, c.Before, c.OfBatch);
        ASSERT_TRUE(seconds);
        EXPECT_NEAR(*seconds, c.Seconds, 1e-9);
    }
}

// A validation batch records no runs: earlier benchmarks say nothing of it.
TEST(SecondsLeftInBatchTest, NoRunInTheBatchYetTellsNothing) {
    const std::vector<TRunRecord> before{RunOf(0, 950)};
    EXPECT_FALSE(SecondsLeftInBatch(std::vector<int>{0, 1}, before, {}));
}

} // namespace
