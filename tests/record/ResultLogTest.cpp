/*
 * Pins the text of a log block: its two header lines, the report lines and the closing empty line.
 * The header lines are first checked on their own with literal texts. The block tests then compare
 * whole blocks with ExpectedHeader, so they look at order and line ends.
 */
#include "record/ResultLog.h"

#include "tests/support/FixedLogHeader.h"

#include <gtest/gtest.h>

namespace {

// ReportBlock is ReportLines with \r\n after each line and one more for the empty line that closes
// the block, so the two must be changed together.
const std::vector<std::string> ReportLines{"Max_A_a\t4\t812", "Max_B_b\t8\t905"};
const std::string ReportBlock = "Max_A_a\t4\t812\r\nMax_B_b\t8\t905\r\n\r\n";

TEST(LogHeaderTest, LinesHaveTheirExactFormats) {
    // The %s in the build settings must come out unchanged, which shows that a field's text is not
    // taken as a format.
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
    // Empty fields keep the words, quotes and blanks around them: two blanks follow "version", and
    // the two empty CPU texts leave " / ".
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

TEST(ComposeLogBlockTest, BlockIsTheHeaderTheReportLinesAndAnEmptyLine) {
    EXPECT_EQ(ComposeLogBlock(TRunKind::rkValidation, FixedLogHeader(), ReportLines),
              ExpectedHeader("validation") + ReportBlock);
}

// A block without report lines still ends in its empty line, here a single \r\n after the header.
TEST(ComposeLogBlockTest, EmptyReportStillGivesHeaderAndEmptyLine) {
    EXPECT_EQ(ComposeLogBlock(TRunKind::rkBenchmark, FixedLogHeader(), {}),
              ExpectedHeader("benchmark") + "\r\n");
}

} // namespace
