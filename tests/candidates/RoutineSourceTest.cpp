/*
 * Checks how a C or assembler source becomes a loaded routine: which names count as sources, which
 * command line is run and which error text each failure gives. The compile tests queue outcomes in
 * a fake tool runner, pass it with a command line to the compile function, then look at the
 * result, the error or the recorded runs. No compiler is started here: a successful outcome hands
 * back the bytes of an object read from disk, so the loading step has real input to work on.
 */
#include "candidates/RoutineSource.h"
#include "platform/KestleError.h"
#include "tests/support/FakeToolRuns.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

// Raises no error when the object cannot be opened: the stream then yields no bytes and the vector
// is empty.
std::vector<unsigned char> MaxInCObject() {
    std::ifstream file(KESTLE_MAX_IN_C_OBJECT, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Turns only KestleError into text; another type of exception escapes and fails the test. An
// unexpected success shows up as a mismatch against "no error".
std::string ErrorOf(const TRoutineCompiler& compiler, const std::string& fileName) {
    try {
        CompileRoutineFile(compiler, fileName);
    } catch (const KestleError& error) {
        return error.what();
    }
    return "no error";
}

TEST(RoutineSource, TellsSourcesByTheirNames) {
    // The folder in "dir.c/max.S" ends in .c as well, but it is the file's own ending that has to
    // count.
    for (const char* name : {"mymax.c", "max.s", "max.S", "dir.c/max.S"})
        EXPECT_TRUE(IsRoutineSource(name)) << name;
    // "c" has no dot and "max.sx" only starts like an accepted ending, so the whole ending must
    // match.
    for (const char* name : {"mymax.o", "max.txt", "max.cpp", "c", "max.sx"})
        EXPECT_FALSE(IsRoutineSource(name)) << name;
}

TEST(RoutineSource, CompilesAFileIntoItsFolderAndLoadsTheObject) {
    TFakeToolRuns tools;
    tools.Outcomes = {{TToolEnd::teExited, 0, "mymax.c:2: warning: unused\n", MaxInCObject()}};
    const TRoutineCompiler compiler{tools, "cc -m32 -O2 -fno-pie -c", std::chrono::seconds(5)};
    const TRoutineFileContent content = CompileRoutineFile(compiler, "/home/u/mymax.c");
    ASSERT_EQ(content.Routines.size(), 1u);
    EXPECT_EQ(content.Routines[0].Name, "MyMax");
    EXPECT_EQ(content.CompilerMessages, "mymax.c:2: warning: unused\n");
    ASSERT_EQ(tools.Runs.size(), 1u);
    const TToolRun& run = tools.Runs[0];
    // The command line is split at its blanks into five arguments; the source's full path, -o and
    // the bare output name follow.
    EXPECT_EQ(run.Arguments, (std::vector<std::string>{"cc", "-m32", "-O2", "-fno-pie", "-c",
                                                       "/home/u/mymax.c", "-o", "routine.o"}));
    EXPECT_TRUE(run.Inputs.empty()) << "the user's file is read where it is";
    EXPECT_EQ(run.OutputName, "routine.o");
    EXPECT_EQ(run.TimeLimit, std::chrono::seconds(5));
}

TEST(RoutineSource, TypedCIsTheFoldersOnlyInput) {
    TFakeToolRuns tools;
    tools.Outcomes = {{TToolEnd::teExited, 0, "", MaxInCObject()}};
    // The body is not valid C, which does no harm: the fake returns the prepared object whatever
    // the text says.
    const std::string source = "__attribute__((regparm(2))) int MyMax(int a, int b) { ... }";
    EXPECT_EQ(CompileRoutineText({tools, "gcc -m32 -O2 -fno-pie -c"}, source).Routines.size(), 1u);
    ASSERT_EQ(tools.Runs.size(), 1u);
    ASSERT_EQ(tools.Runs[0].Inputs.size(), 1u);
    EXPECT_EQ(tools.Runs[0].Inputs[0].Name, "routine.c");
    EXPECT_EQ(tools.Runs[0].Inputs[0].Content, source);
    // Arguments 0 to 4 are the words of the command line, so the source comes at index 5.
    EXPECT_EQ(tools.Runs[0].Arguments[5], "routine.c");
}

TEST(RoutineSource, SaysWhyNothingLoads) {
    struct TCase {
        TToolOutcome Outcome;
        std::string Error;
    };
    const TCase cases[] = {
        {{TToolEnd::teExited, 1, "x.c:1:5: error: expected ';' before '}' token\n", std::nullopt},
         "Cannot compile \"x.c\" (cc -m32 -O2 -fno-pie -c).\n"
         "x.c:1:5: error: expected ';' before '}' token\n"},
        {{TToolEnd::teExited, 1,
          "/usr/include/stdint.h:26:10: fatal error: bits/libc-header-start.h: No such file\n",
          std::nullopt},
         "Cannot compile \"x.c\" (cc -m32 -O2 -fno-pie -c): the compiler lacks 32-bit support, "
         "which Debian's gcc-multilib package gives gcc (g++-multilib g++) and libc6-dev-i386 "
         "clang.\n/usr/include/stdint.h:26:10: fatal error: bits/libc-header-start.h: No such "
         "file\n"},
        {{TToolEnd::teTimedOut, 0, "", std::nullopt},
         "Cannot compile \"x.c\": the compiler was stopped after 2 s (cc -m32 -O2 -fno-pie -c)."},
        {{TToolEnd::teNotFound, 0, "No such file or directory", std::nullopt},
         "Cannot compile \"x.c\": the compiler \"cc\" cannot be started (No such file or "
         "directory). Debian's gcc package gives gcc, its clang package clang; CC names "
         "another."},
        {{TToolEnd::teExited, 0, "", std::nullopt},
         "Cannot compile \"x.c\" (cc -m32 -O2 -fno-pie -c): the compiler wrote no object.\n"},
    };
    for (const TCase& testCase : cases) {
        TFakeToolRuns tools;
        // A new fake for each case keeps one case's outcome and runs out of the next.
        tools.Outcomes = {testCase.Outcome};
        EXPECT_EQ(ErrorOf({tools, "cc -m32 -O2 -fno-pie -c", std::chrono::seconds(2)}, "x.c"),
                  testCase.Error);
    }
    TFakeToolRuns tools;
    // Two blanks split into no words at all, so the error must come before a tool is run; the
    // check below sees that none was.
    EXPECT_EQ(ErrorOf({tools, "  "}, "x.c"),
              "The compiler's command line is empty; it is written as \"gcc -m32 -O2 -fno-pie "
              "-c\".");
    EXPECT_TRUE(tools.Runs.empty());
}

TEST(RoutineSource, WithoutCcGccThenClang) {
    if (std::getenv("CC"))
        GTEST_SKIP() << "CC is set: it names the compiler";
    TFakeToolRuns tools;
    // Outcomes are used in order: the first makes gcc missing, the second lets the next compiler
    // succeed, which gives two runs.
    tools.Outcomes = {{TToolEnd::teNotFound, 0, "No such file or directory", std::nullopt},
                      {TToolEnd::teExited, 0, "", MaxInCObject()}};
    EXPECT_EQ(DefaultCompilerCommand(), "gcc -m32 -O2 -fno-pie -c");
    EXPECT_EQ(CompileRoutineFile({tools, DefaultCompilerCommand()}, "/m.c").Routines.size(), 1u);
    ASSERT_EQ(tools.Runs.size(), 2u);
    EXPECT_EQ(tools.Runs[0].Arguments[0], "gcc");
    EXPECT_EQ(tools.Runs[1].Arguments[0], "clang");
}

} // namespace
