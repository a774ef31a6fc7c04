/*
 * Checks the exact text of a log block and where it goes, using logs held in memory. The first
 * test formats the two header lines directly; the others append whole blocks and compare the
 * complete file, so a stray or missing line end shows. The last one checks that a failed append
 * raises its error and keeps the old log.
 */
#include "runs/ResultLog.h"

#include "LogTestSources.h"
#include "platform/KestleError.h"
#include "tests/support/MemoryLogFileSystem.h"

#include <gtest/gtest.h>

namespace {

const std::string LogName = "Benchmark.txt";
const std::vector<std::string> ReportLines{"Max_A_a\t4\t812", "Max_B_b\t8\t905"};
// Each report line ends in CRLF, and an empty line closes the block.
const std::string ReportBlock = "Max_A_a\t4\t812\r\nMax_B_b\t8\t905\r\n\r\n";

TEST(LogHeaderTest, LinesHaveTheirExactFormats) {
    // The %s in the build settings must come out as it is, which shows that field texts are not
    // taken as format strings.
    const TLogHeader header{.ShortDate = "22.12.2026",
                            .LongTime = "14:05:09",
                            .ProgramFileName = "kestle-bv",
                            .ProgramVersion = "1.8.1",
                            .BuildSettings = "-O2 %s",
                            .OsDescription = "Linux 6.1",
                            .CpuDescription = "Zen 2 @ 3 GHz",
                            .CpuFeatures = "MMX SSE"};
    EXPECT_EQ(FormatLogHeader1(TRunKind::rkBenchmark, header),
              "[22.12.2026 14:05:09] Running \"kestle-bv\" benchmark version 1.8.1 with "
              "compiler settings: \"-O2 %s\".");
    EXPECT_EQ(FormatLogHeader2(header), "OS: \"Linux 6.1\". CPU :\"Zen 2 @ 3 GHz / MMX SSE\".");
    // Empty fields keep the quotes and spaces around them: "version" is followed by two spaces,
    // and the CPU part shrinks to " / ".
    const TLogHeader empty{.ShortDate = "1/2/26",
                           .LongTime = "2:05:09 PM",
                           .ProgramFileName = "a b.exe",
                           .ProgramVersion = "",
                           .BuildSettings = "",
                           .OsDescription = "",
                           .CpuDescription = "",
                           .CpuFeatures = ""};
    EXPECT_EQ(FormatLogHeader1(TRunKind::rkValidation, empty),
              "[1/2/26 2:05:09 PM] Running \"a b.exe\" validation version  with compiler "
              "settings: \"\".");
    EXPECT_EQ(FormatLogHeader2(empty), "OS: \"\". CPU :\" / \".");
}

TEST(AppendLogBlockTest, NewLogHoldsOneBlock) {
    TMemoryLogFileSystem files;
    AppendLogBlock(LogName, TRunKind::rkValidation, FixedLogHeader(), ReportLines, files);
    EXPECT_EQ(files.Files.at(LogName), ExpectedHeader("validation") + ReportBlock);
}

TEST(AppendLogBlockTest, EmptyReportStillGivesHeaderAndEmptyLine) {
    TMemoryLogFileSystem files;
    AppendLogBlock(LogName, TRunKind::rkBenchmark, FixedLogHeader(), {}, files);
    // With no report lines, the closing empty line follows the header directly.
    EXPECT_EQ(files.Files.at(LogName), ExpectedHeader("benchmark") + "\r\n");
}

TEST(AppendLogBlockTest, BlocksAccumulateOldestFirst) {
    TMemoryLogFileSystem files;
    AppendLogBlock(LogName, TRunKind::rkBenchmark, FixedLogHeader(), ReportLines, files);
    AppendLogBlock(LogName, TRunKind::rkBenchmark, FixedLogHeader(), {"Max_C_c\t0\t1000"}, files);
    const std::string headerText = ExpectedHeader("benchmark");
    // The old block's own empty line separates the two, so nothing is added between them.
    EXPECT_EQ(files.Files.at(LogName),
              headerText + ReportBlock + headerText + "Max_C_c\t0\t1000\r\n\r\n");
}

TEST(AppendLogBlockTest, FailingWriteReachesTheCallerWithItsMessage) {
    TMemoryLogFileSystem files;
    files.Files[LogName] = "earlier\r\n";
    files.FailAppends = true;
    try {
        AppendLogBlock(LogName, TRunKind::rkBenchmark, FixedLogHeader(), ReportLines, files);
        // Reached only if the append returned normally.
        ADD_FAILURE() << "the failing write was not raised";
    } catch (const KestleError& error) {
        // Turned into a std::string so that the texts are compared and not two pointers.
        EXPECT_EQ(std::string(error.what()),
                  "Cannot write the log file \"Benchmark.txt\": No space left on device.");
    }
    // The failed append must leave neither a partial block nor a shortened log.
    EXPECT_EQ(files.Files.at(LogName), "earlier\r\n");
}

} // namespace
