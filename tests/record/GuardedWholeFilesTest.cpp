#include "record/GuardedWholeFiles.h"

#include "platform/KestleError.h"
#include "record/ResultFiles.h"
#include "record/ResultLog.h"
#include "tests/support/FixedLogHeader.h"
#include "tests/support/MemoryLogReading.h"
#include "tests/support/MemoryWholeFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class GuardedWholeFilesTest : public ::testing::Test {
protected:
    // The message of the refusal, the same from the check and from the
    // write, which then writes nothing; empty where the file was written.
    std::string Refusal(const std::string& name) {
        std::string checked;
        try {
            Guarded.CheckReplaceable(name);
        } catch (const TRefusedRequest& error) {
            checked = error.what();
        }
        try {
            Guarded.Replace(name, "document");
            EXPECT_EQ(checked, "") << name << " was replaced";
        } catch (const TRefusedRequest& error) {
            EXPECT_EQ(checked, error.what());
            EXPECT_FALSE(Files.Files.count(name)) << name;
        }
        return checked;
    }

    TMemoryWholeFiles Files;
    TMemoryLogReading Reading;
    TGuardedWholeFiles Guarded{Files, Reading};
};

// Every name this program gives a log, whatever its version, kind,
// placement or routines, and whether or not the log exists yet.
TEST_F(GuardedWholeFilesTest, NoLogOfThisProgramIsReplacedByName) {
    for (const std::string name :
         {"Kestle_1.8.1_Benchmark_Blended_SSE2_AMD_F26_M2.txt",
          "logs/Kestle_0.9.0_Validation_Dothan_L32.txt", "Kestle_2.0.0_Benchmark_Dothan_L16.txt",
          "/home/me/Kestle_1.8.1_Benchmark_Dothan_L32_Own.txt",
          "Kestle_1.8.1_Validation_Dothan_Own.txt"}) {
        const std::size_t slash = name.rfind('/');
        EXPECT_EQ(Refusal(name), "Cannot write file \"" + name +
                                     "\": its name is that of a log of this program, whose "
                                     "blocks the write would replace.")
            << (slash == std::string::npos ? name : name.substr(slash + 1));
    }
    // A saved report's proposed name, a renamed copy and a document are no logs.
    for (const char* name :
         {"Kestle_1.8.1_Results_Dothan.txt", "Kestle_1.8.1_Benchmark_Dothan (1).txt", "run.json"})
        EXPECT_EQ(Refusal(name), "") << name;
}

// A log under a name of the user's is known by a block of this program in
// its first bytes: whole, cut short or of another version.
TEST_F(GuardedWholeFilesTest, NoLogOfThisProgramIsReplacedByContent) {
    const std::string block =
        ComposeLogBlock(TRunKind::rkBenchmark, FixedLogHeader(), {"Max_ZRN_IA32_1_a\t8\t812"});
    TLogHeader later = FixedLogHeader();
    later.ProgramVersion = "9.0.0";
    const std::string noise(100, 'x');
    Reading.Files = {
        {"whole.txt", block + block},
        {"cut.txt", block.substr(0, block.size() - 2)},
        {"later.txt", ComposeLogBlock(TRunKind::rkValidation, later, {"future line"})},
        {"after-noise.txt", noise + "\r\n" + block},
        {"report.txt", "Max_ZRN_IA32_1_a\t8\t812\r\nMax_ZRN_IA32_1_b\tC\t830\r\n"},
        {"run.json", "{\"format\": 2}"},
        {"far.txt", std::string(LogBlockSearchBytes, '\n') + block},
    };
    for (const char* name : {"whole.txt", "cut.txt", "later.txt", "after-noise.txt"})
        EXPECT_EQ(Refusal(name), "Cannot write file \"" + std::string(name) +
                                     "\": it holds the blocks of a log of this program, which "
                                     "the write would replace.");
    // A saved report, a document, a file still to be made and a block
    // beyond the first bytes read.
    for (const char* name : {"report.txt", "run.json", "new.json", "far.txt"})
        EXPECT_EQ(Refusal(name), "") << name;
}

} // namespace
