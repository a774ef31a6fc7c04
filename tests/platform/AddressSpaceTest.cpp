#include "platform/AddressSpace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>

namespace {

constexpr std::size_t MiB = 1024 * 1024;

std::size_t MappedBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0)
            return std::stoul(line.substr(7)) * 1024;
    return 0;
}

// Run in a child process, whose limits the test sets.
void CheckUnderALimitOf32MiBMore() {
    const rlimit limit{MappedBytes() + 32 * MiB, RLIM_INFINITY};
    setrlimit(RLIMIT_AS, &limit);
    const auto fits = AddressSpaceShortfall(16 * MiB);
    const auto shortfall = AddressSpaceShortfall(64 * MiB);
    std::fprintf(stderr, "%s\n", shortfall.value_or("").c_str());
    std::exit(!fits && shortfall ? 0 : 1);
}

void CheckNeedUnderAStackOf1MiB() {
    const rlimit stack{MiB, RLIM_INFINITY};
    setrlimit(RLIMIT_STACK, &stack);
    std::exit(ToolkitAddressSpaceNeed() == 26 * MiB ? 0 : 1);
}

// Under ulimit -v the toolkit cannot start its threads and waits for ever:
// the shortfall is found before, with the limit named.
TEST(AddressSpaceTest, ALimitWithoutRoomForTheWindowIsSaid) {
    EXPECT_EQ(AddressSpaceShortfall(64 * MiB), std::nullopt);
    EXPECT_EXIT(
        CheckUnderALimitOf32MiBMore(), testing::ExitedWithCode(0),
        "^Not enough memory to start: the address space is limited to [0-9]+ MiB \\(ulimit -v\\), "
        "and the window needs about 64 MiB more than the program has taken so far\\.");
}

TEST(AddressSpaceTest, TheToolkitsNeedFollowsTheStackSize) {
    EXPECT_EXIT(CheckNeedUnderAStackOf1MiB(), testing::ExitedWithCode(0), "");
}

} // namespace
