#include "runs/ResultLog.h"

#include "LogTestSources.h"
#include "tests/support/MemoryLogFileSystem.h"

#include <gtest/gtest.h>

namespace {

const std::string LogName = "Benchmark.txt";
const std::vector<std::string> ReportLines{"Max_A_a\t4\t812", "Max_B_b\t8\t905"};
const std::string ReportBlock = "Max_A_a\t4\t812\r\nMax_B_b\t8\t905\r\n\r\n";

TEST(LogHeaderTest, LinesHaveTheirExactFormats) {
    EXPECT_EQ(FormatLogHeader1(TRunKind::rkBenchmark, "22.12.2026", "14:05:09", "kestle-bv",
                               "1.8.1", "-O2 %s"),
              "[22.12.2026 14:05:09] Running \"kestle-bv\" benchmark version 1.8.1 with "
              "compiler settings: \"-O2 %s\".");
    EXPECT_EQ(FormatLogHeader1(TRunKind::rkValidation, "1/2/26", "2:05:09 PM", "a b.exe", "", ""),
              "[1/2/26 2:05:09 PM] Running \"a b.exe\" validation version  with compiler "
              "settings: \"\".");
    EXPECT_EQ(FormatLogHeader2("Linux 6.1", "Zen 2 @ 3 GHz", "MMX SSE"),
              "OS: \"Linux 6.1\". CPU :\"Zen 2 @ 3 GHz / MMX SSE\".");
}

TEST(AppendLogBlockTest, NewLogHoldsOneBlockAndHeaderIsAskedInOrder) {
    TMemoryLogFileSystem files;
    TFakeHeaderSources header;
    AppendLogBlock(LogName, TRunKind::rkValidation, ReportLines, header.Sources(), files);

    // The date comes from the first reading, the time of day from the second.
    EXPECT_EQ(files.Files.at(LogName),
              TFakeHeaderSources::ExpectedHeader("validation") + ReportBlock);
    EXPECT_EQ(header.Calls, (std::vector<std::string>{"clock", "clock", "program", "version",
                                                      "build", "os", "cpu", "features"}));
}

TEST(AppendLogBlockTest, EmptyReportStillGivesHeaderAndEmptyLine) {
    TMemoryLogFileSystem files;
    TFakeHeaderSources header;
    AppendLogBlock(LogName, TRunKind::rkBenchmark, {}, header.Sources(), files);
    EXPECT_EQ(files.Files.at(LogName), TFakeHeaderSources::ExpectedHeader("benchmark") + "\r\n");
}

TEST(AppendLogBlockTest, BlocksAccumulateOldestFirst) {
    TMemoryLogFileSystem files;
    TFakeHeaderSources header;
    AppendLogBlock(LogName, TRunKind::rkBenchmark, ReportLines, header.Sources(), files);
    AppendLogBlock(LogName, TRunKind::rkBenchmark, {"Max_C_c\t0\t1000"}, header.Sources(), files);
    const std::string headerText = TFakeHeaderSources::ExpectedHeader("benchmark");
    EXPECT_EQ(files.Files.at(LogName),
              headerText + ReportBlock + headerText + "Max_C_c\t0\t1000\r\n\r\n");
}

TEST(AppendLogBlockTest, FailingHeaderSourceLeavesLogUntouched) {
    const std::vector<std::string> sourceNames{"clock", "program", "version", "build",
                                               "os",    "cpu",     "features"};
    for (const std::string& failing : sourceNames) {
        TMemoryLogFileSystem files;
        files.Files[LogName] = "earlier\r\n";
        TFakeHeaderSources header;
        TLogHeaderSources sources = header.Sources();
        const auto fail = [failing]() -> std::string { throw KestleError(failing + " failed"); };
        if (failing == "clock")
            sources.ReadClock = []() -> TLocalDateTime { throw KestleError("clock failed"); };
        else if (failing == "program")
            sources.ProgramFileName = fail;
        else if (failing == "version")
            sources.ProgramVersionText = fail;
        else if (failing == "build")
            sources.BuildSettingsText = fail;
        else if (failing == "os")
            sources.OsDescriptionText = fail;
        else if (failing == "cpu")
            sources.CpuDescriptionText = fail;
        else
            sources.CpuFeatureListText = fail;

        try {
            AppendLogBlock(LogName, TRunKind::rkBenchmark, ReportLines, sources, files);
            ADD_FAILURE() << "no error for a failing " << failing;
        } catch (const KestleError& error) {
            EXPECT_EQ(std::string(error.what()), failing + " failed");
        }
        EXPECT_EQ(files.Files.at(LogName), "earlier\r\n") << failing;
        EXPECT_EQ(files.Appends, 0) << failing;
    }
}

TEST(AppendLogBlockTest, FailingWriteReachesTheCallerWithItsMessage) {
    TMemoryLogFileSystem files;
    files.Files[LogName] = "earlier\r\n";
    files.FailAppends = true;
    TFakeHeaderSources header;
    try {
        AppendLogBlock(LogName, TRunKind::rkBenchmark, ReportLines, header.Sources(), files);
        ADD_FAILURE() << "the failing write was not raised";
    } catch (const KestleError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot write the log file \"Benchmark.txt\": No space left on device.");
    }
    EXPECT_EQ(files.Files.at(LogName), "earlier\r\n");
}

} // namespace
