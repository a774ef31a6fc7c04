/*
 * Runs real programs through SystemToolRuns and checks how each run ended, what it printed and
 * what file it handed back. The fixture points TMPDIR at a scratch folder before each test, so an
 * empty folder afterwards shows that the run removed its own. The last test goes one layer up and
 * has CompileRoutineText drive a real compiler through the same runs.
 */
#include "candidates/RoutineSource.h"
#include "platform/KestleError.h"
#include "platform/linux/SystemServices.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// TMPDIR pointed at a scratch folder for one test, so that what the runs
// leave there, or not, can be seen.
class ToolRunsTest : public testing::Test {
protected:
    ToolRunsTest() : Scratch("tool-runs") {
        const char* old = std::getenv("TMPDIR");
        // Copied at once, because the setenv below may invalidate the pointer. An empty optional
        // means the variable was not set, which differs from set to nothing.
        if (old)
            OldTmpDir = old;
        setenv("TMPDIR", Scratch.Path.c_str(), 1);
    }
    // The body runs before the members are destroyed, so TMPDIR no longer names the scratch folder
    // when that is removed.
    ~ToolRunsTest() override {
        if (OldTmpDir)
            setenv("TMPDIR", OldTmpDir->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    bool ScratchIsEmpty() const { return std::filesystem::is_empty(Scratch.Path); }

    TScratchFolder Scratch;
    std::optional<std::string> OldTmpDir;
};

// The script finds in.txt by its bare name, which shows that it starts inside the folder of the
// run, and its pwd comes back as the output file. Messages holds standard output and standard
// error together.
TEST_F(ToolRunsTest, RunsInAFolderOfItsOwnAndRemovesIt) {
    const TToolOutcome outcome =
        SystemToolRuns().Run({{"sh", "-c", "cat in.txt; echo said >&2; pwd > out.bin"},
                              {{"in.txt", "typed\n"}},
                              "out.bin",
                              1000,
                              std::chrono::seconds(10)});
    EXPECT_EQ(outcome.End, TToolEnd::teExited);
    EXPECT_EQ(outcome.ExitCode, 0);
    EXPECT_EQ(outcome.Messages, "typed\nsaid\n");
    ASSERT_TRUE(outcome.Output);
    const std::string folder(outcome.Output->begin(), outcome.Output->end());
    EXPECT_TRUE(folder.starts_with(Scratch.Path + "/kestle-bv-")) << folder;
    EXPECT_TRUE(ScratchIsEmpty());
}

// The shell starts a sleep of its own and waits for it. With a limit of 300 milliseconds, a run
// that waited for that grandchild would take 30 seconds and miss the bound of ten.
TEST_F(ToolRunsTest, StopsAToolThatHangsAtItsLimit) {
    const auto start = std::chrono::steady_clock::now();
    const TToolOutcome outcome = SystemToolRuns().Run(
        {{"sh", "-c", "sleep 30 & wait"}, {}, "none", 0, std::chrono::milliseconds(300)});
    EXPECT_EQ(outcome.End, TToolEnd::teTimedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_FALSE(outcome.Output);
    EXPECT_TRUE(ScratchIsEmpty());
}

TEST_F(ToolRunsTest, SaysAToolThatIsNotThere) {
    const TToolOutcome outcome =
        SystemToolRuns().Run({{"kestle-no-such-compiler"}, {}, "none", 0, std::chrono::seconds(5)});
    EXPECT_EQ(outcome.End, TToolEnd::teNotFound);
    EXPECT_TRUE(ScratchIsEmpty());
}

// One real compile of a tiny routine by the suite's own compiler.
TEST_F(ToolRunsTest, CompilesATinyCRoutine) {
    const TRoutineCompiler compiler{SystemToolRuns(), "gcc -m32 -O2 -fno-pie -c"};
    TRoutineFileContent content;
    try {
        content = CompileRoutineText(
            compiler,
            "__attribute__((regparm(2))) int Tiny(int a, int b) { return a > b ? a : b; }\n");
    } catch (const KestleError& error) {
        // Many machines lack 32-bit support, so a failure of this correct routine skips the test.
        // The broken one below is reached only when the compiler works.
        GTEST_SKIP() << "no 32-bit C compiler here: " << error.what();
    }
    ASSERT_EQ(content.Routines.size(), 1u);
    EXPECT_EQ(content.Routines[0].Name, "Tiny");
    EXPECT_TRUE(ScratchIsEmpty());
    try {
        CompileRoutineText(compiler, "int Broken(int a { return a; }\n");
        ADD_FAILURE() << "a syntax error compiled";
    } catch (const KestleError& error) {
        // The parenthesis is missing in the first line of the text, and the message must lead the
        // user to that line.
        EXPECT_NE(std::string(error.what()).find("routine.c:1:"), std::string::npos)
            << error.what();
    }
    EXPECT_TRUE(ScratchIsEmpty());
}

} // namespace
