// Logs grow past 2 GiB over the years; a 32-bit off_t would stop them there.
#define _FILE_OFFSET_BITS 64

#include "platform/LogFile.h"
#include "record/ResultLog.h"

#include "tests/support/FixedLogHeader.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ThisSystem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(LargeLogTest, LogLargerThanFourGigabytesIsAppendedWithoutBeingRead) {
    const TScratchFolder folder("large-log");
    const std::string logName = folder.Path + "/Benchmark.txt";
    // Past any 32-bit count of bytes; sparse, so that it costs no disk.
    constexpr std::int64_t EarlierSize = (std::int64_t{1} << 32) + 3;
    const int log = open(logName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(log, 0);
    ASSERT_EQ(pwrite(log, "end", 3, EarlierSize - 3), 3);

    SystemLogFileSystem().AppendBlock(
        logName, ComposeLogBlock(TRunKind::rkBenchmark, FixedLogHeader(), {"Max_A_a\t4\t812"}));
    const std::string expected =
        "end\r\n" + ExpectedHeader("benchmark") + "Max_A_a\t4\t812\r\n\r\n";
    std::string tail(expected.size(), '\0');
    EXPECT_EQ(pread(log, tail.data(), tail.size(), EarlierSize - 3),
              static_cast<ssize_t>(tail.size()));
    EXPECT_EQ(tail, expected);
    struct stat status;
    ASSERT_EQ(fstat(log, &status), 0);
    EXPECT_EQ(status.st_size, EarlierSize - 3 + static_cast<std::int64_t>(expected.size()));
    close(log);
}

} // namespace
