#include "platform/linux/SystemServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The real counters of this machine: either they count this thread's work,
// or the kernel refuses them and says why in words a user can act on. In
// the virtual machines the tool is built on it refuses them.
TEST(ThreadCounters, CountThisThreadOrSayWhyNot) {
    IThreadCounters& counters = SystemThreadCounters();
    const std::optional<std::string> refusal = counters.Start();
    volatile std::uint32_t sum = 0;
    for (std::uint32_t k = 0; k < 1'000'000; ++k)
        sum = sum + k;
    const std::optional<TCounterCounts> counts = counters.Stop();
    if (refusal) {
        EXPECT_FALSE(counts);
        const std::vector<std::string> reasons = {
            "the kernel offers no hardware performance counters here, as in most virtual "
            "machines",
            "the kernel refuses them to this program", "the kernel has no performance events"};
        EXPECT_TRUE(std::any_of(reasons.begin(), reasons.end(), [&](const std::string& reason) {
            return refusal->starts_with(reason);
        })) << *refusal;
        return;
    }
    ASSERT_TRUE(counts) << "the counters ran only part of the time";
    // A million rounds of a loop of several instructions, in user mode.
    EXPECT_GT(counts->Instructions, 3'000'000u);
    EXPECT_GT(counts->Cycles, 1'000'000u);
    EXPECT_LT(counts->BranchMisses, 100'000u);
    EXPECT_FALSE(counters.Stop()) << "nothing started";
}

} // namespace
