/*
 * Checks how command line arguments become switches and how the switches choose a batch run. The
 * first test walks a table and reduces each result to a string of letters; the others cover
 * --compare, which swallows the rest of the line, and the choice between two requested runs.
 */
#include "runs/CommandLineSwitches.h"

#include <gtest/gtest.h>

namespace {

struct TSwitchCase {
    std::vector<std::string> Arguments;
    std::string Given; // letters of the switches found: C, B, V, H(elp), R(elease version)
};

// Letters come in this fixed order, not in argument order, so {"-V", "/C"} gives "CV".
std::string GivenLetters(const TCommandLineSwitches& switches) {
    std::string letters;
    if (switches.ClearLogs)
        letters += 'C';
    if (switches.BenchmarkAll)
        letters += 'B';
    if (switches.ValidateAll)
        letters += 'V';
    if (switches.Help)
        letters += 'H';
    if (switches.Version)
        letters += 'R';
    return letters;
}

// One-letter switches take / or - and either case, and repeating them changes nothing. The long
// forms need two dashes and lower case.
const TSwitchCase SwitchCases[] = {
    {{}, ""},
    {{"/B"}, "B"},
    {{"-B"}, "B"},
    {{"/b"}, "B"},
    {{"-b"}, "B"},
    {{"/c", "/b"}, "CB"},
    {{"-V", "/C"}, "CV"},
    {{"/V", "/B"}, "BV"},
    {{"/B", "/B", "-b"}, "B"},
    {{"B", "/Bench", "--B", "/B-", "/Bx", "-", "/", "//B", "/X", "log.txt", ""}, ""},
    {{"notes.txt", "-v"}, "V"},
    {{"--help"}, "H"},
    {{"--version", "/C"}, "CR"},
    {{"--HELP", "-help", "/help", "--versions", "-version"}, ""},
};

TEST(CommandLineSwitchesTest, EveryArgumentIsExaminedAndOnlyExactSwitchesCount) {
    for (const auto& example : SwitchCases)
        EXPECT_EQ(GivenLetters(ReadCommandLineSwitches(example.Arguments)), example.Given)
            << testing::PrintToString(example.Arguments);
}

TEST(CommandLineSwitchesTest, CompareTakesEveryArgumentAfterItAsALog) {
    EXPECT_FALSE(ReadCommandLineSwitches({"-B", "compare"}).CompareFiles);
    // A bare --compare gives an empty list, which differs from the unset value above.
    EXPECT_EQ(ReadCommandLineSwitches({"--compare"}).CompareFiles, std::vector<std::string>{});
    const TCommandLineSwitches switches =
        ReadCommandLineSwitches({"/C", "--compare", "a.txt", "-B", "--help"});
    EXPECT_EQ(switches.CompareFiles, (std::vector<std::string>{"a.txt", "-B", "--help"}));
    EXPECT_EQ(GivenLetters(switches), "C");
}

TEST(CommandLineSwitchesTest, BenchmarkWinsOverValidation) {
    // Order does not matter: /V comes first here and still loses.
    EXPECT_EQ(RequestedBatchRun(ReadCommandLineSwitches({"/V", "/B"})), TRunKind::rkBenchmark);
    EXPECT_EQ(RequestedBatchRun(ReadCommandLineSwitches({"-v", "/c"})), TRunKind::rkValidation);
    EXPECT_EQ(RequestedBatchRun(ReadCommandLineSwitches({"/C", "/Bx"})), std::nullopt);
}

} // namespace
