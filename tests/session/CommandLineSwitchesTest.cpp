/*
 * Tests how a list of arguments becomes a TCommandLineSwitches, and what is said when it cannot.
 * Most tests are tables that pair argument lists with an expected field, warning list or message,
 * and parse each list afresh, so no state passes between cases. Switches and options that are
 * understood set fields, arguments that are no switch are ignored, some with a warning, and a
 * known option with an unusable value throws a KestleError whose text is compared in full.
 * RequestedBatchRun is tested on the parsed result and CommandLineHelpText on its own.
 */
#include "session/CommandLineSwitches.h"

#include "platform/KestleError.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

struct TSwitchCase {
    std::vector<std::string> Arguments;
    std::string Given; // letters of the switches found: C, B, V, H(elp), R(elease version)
};

// Folds five flags into one string, so that one comparison checks both what was found and what was
// not. The order is fixed here and not by the arguments: {"-V", "/C"} gives "CV". A new flag needs
// a letter here, or the table cannot notice it being set by mistake.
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

// C, B and V take a dash or a slash and either case, but must be the whole argument, so "/Bx" and
// "/B-" count for nothing. Help and version are stricter: the last row holds near misses of "-h",
// "--help" and "--version", such as "-H" and "/help", which find nothing. Repeats of a switch give
// one letter.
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
    {{"-h", "/X"}, "H"},
    {{"--version", "/C"}, "CR"},
    {{"--HELP", "-help", "/help", "--versions", "-version", "-H", "/h"}, ""},
};

TEST(CommandLineSwitchesTest, EveryArgumentIsExaminedAndOnlyExactSwitchesCount) {
    for (const auto& example : SwitchCases)
        EXPECT_EQ(GivenLetters(ReadCommandLineSwitches(example.Arguments)), example.Given)
            << testing::PrintToString(example.Arguments);
}

TEST(CommandLineSwitchesTest, CompareTakesEveryArgumentAfterItAsALog) {
    // CompareFiles is an optional list: absent means that no comparison was asked for, while
    // "--compare" with nothing after it gives a list that is present and empty. The two must stay
    // apart.
    EXPECT_FALSE(ReadCommandLineSwitches({"-B", "compare"}).CompareFiles);
    EXPECT_EQ(ReadCommandLineSwitches({"--compare"}).CompareFiles, std::vector<std::string>{});
    const TCommandLineSwitches switches =
        ReadCommandLineSwitches({"/C", "--compare", "a.txt", "-B", "--help"});
    EXPECT_EQ(switches.CompareFiles, (std::vector<std::string>{"a.txt", "-B", "--help"}));
    EXPECT_EQ(GivenLetters(switches), "C");
}

// --reference is an exception to the rule that what follows --compare is a file: it is taken out
// of the list, and the files keep their order. The same column given twice is accepted, as the
// third list shows; two different columns are an error, tested below.
TEST(CommandLineSwitchesTest, ReferenceNamesAColumnOfTheComparisonBeforeOrAmongItsFiles) {
    EXPECT_FALSE(ReadCommandLineSwitches({"--compare", "a.txt"}).CompareReference);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--reference=2", "--compare", "a.txt", "b.txt"},
          std::vector<std::string>{"--compare", "a.txt", "--reference=2", "b.txt"},
          std::vector<std::string>{"--reference=2", "--compare", "a.txt", "--reference=2",
                                   "b.txt"}}) {
        const TCommandLineSwitches switches = ReadCommandLineSwitches(arguments);
        EXPECT_EQ(switches.CompareReference, 2u);
        EXPECT_EQ(switches.CompareFiles, (std::vector<std::string>{"a.txt", "b.txt"}));
        EXPECT_TRUE(switches.UnknownOptionWarnings.empty());
    }
    const std::string written =
        "--reference=N makes --compare give each cell against column N, counted from 1";
    // Column 0 is refused because columns count from 1. The number means nothing without a
    // comparison, so a well-formed --reference=2 alone is an error too. In the last row one option
    // stands before --compare and one after it, and both are read before the conflict is reported.
    for (const auto& [arguments, message] :
         std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--reference=0", "--compare", "a.txt"}, written + ", not \"--reference=0\""},
             {{"--reference=x", "--compare", "a.txt"}, written + ", not \"--reference=x\""},
             {{"--compare", "a.txt", "--reference"}, written + ", not \"--reference\""},
             {{"--reference=2"}, written + ", and --compare was not given"},
             {{"--reference=1", "--compare", "--reference=2"},
              written + ", and only one column: 1 and 2 were given"}}) {
        try {
            ReadCommandLineSwitches(arguments);
            // Reached only if nothing was thrown; without it an accepted mistake would pass the
            // test unnoticed.
            ADD_FAILURE() << "no error for " << arguments.front();
        } catch (const KestleError& error) {
            EXPECT_EQ(std::string(error.what()), message);
        }
    }
}

TEST(CommandLineSwitchesTest, JsonGoesWithABatchAndNamesItsFile) {
    EXPECT_EQ(ReadCommandLineSwitches({"-B", "--json=run.json"}).JsonFileName, "run.json");
    // Only the first equals sign separates the option from its value, so "--json=a=b.json" names
    // the file "a=b.json".
    EXPECT_EQ(ReadCommandLineSwitches({"--json=a=b.json", "/v"}).JsonFileName, "a=b.json");
    EXPECT_FALSE(ReadCommandLineSwitches({"-B", "--jsonx=run.json"}).JsonFileName);
    EXPECT_EQ(ReadCommandLineSwitches({"--json=a.json", "-B", "--json=a.json"}).JsonFileName,
              "a.json");
    // A bare "--json" and an empty value get the same message. /C alone is no batch, so --json
    // beside it has no results to write. Naming one file twice was accepted above, but two
    // different names are refused, and the message quotes both in the order given.
    const std::pair<std::vector<std::string>, const char*> mistakes[] = {
        {{"-B", "--json"},
         "--json=FILE writes the results of -B or -V to FILE: the file name is missing"},
        {{"-B", "--json="},
         "--json=FILE writes the results of -B or -V to FILE: the file name is missing"},
        {{"--json=run.json", "/C"},
         "--json=FILE writes the results of -B or -V to FILE, and neither was given"},
        {{"-B", "--json=a.json", "--json=b.json"},
         "--json=FILE writes the results of -B or -V to FILE, and only one FILE: \"a.json\" and "
         "\"b.json\" were given"},
    };
    for (const auto& [arguments, message] : mistakes) {
        try {
            ReadCommandLineSwitches(arguments);
            ADD_FAILURE() << "no error for " << testing::PrintToString(arguments);
        } catch (const KestleError& error) {
            EXPECT_STREQ(error.what(), message);
        }
    }
}

TEST(CommandLineSwitchesTest, CandidatesAreRepeatableAndEachNamesAFile) {
    // Unlike --json, a second --candidates with another value adds to the list instead of being
    // refused. The order of the arguments is kept, and a space within a name is part of it.
    EXPECT_EQ(
        ReadCommandLineSwitches({"--candidates=a.o", "-B", "--candidates=b c.txt"}).CandidateFiles,
        (std::vector<std::string>{"a.o", "b c.txt"}));
    const TCommandLineSwitches misspelt = ReadCommandLineSwitches({"--candidate=a.o"});
    EXPECT_TRUE(misspelt.CandidateFiles.empty());
    EXPECT_EQ(misspelt.UnknownOptionWarnings.size(), 1u);
    for (const char* missing : {"--candidates", "--candidates="}) {
        try {
            ReadCommandLineSwitches({"-V", missing});
            ADD_FAILURE() << "no error for " << missing;
        } catch (const KestleError& error) {
            EXPECT_STREQ(error.what(), "--candidates=FILE loads the routines of FILE, an object "
                                       "or a text listing: the file name is missing");
        }
    }
    // After --compare it is one more file to compare.
    EXPECT_TRUE(ReadCommandLineSwitches({"--compare", "--candidates=a.o"}).CandidateFiles.empty());
    // The order decides: before --compare the option is recognised and clashes with the
    // comparison, which runs no routine; after it the same text is a file name and no error.
    try {
        ReadCommandLineSwitches({"--candidates=a.o", "--compare", "log.txt"});
        ADD_FAILURE() << "no error for --candidates beside --compare";
    } catch (const KestleError& error) {
        EXPECT_STREQ(error.what(), "--candidates=FILE loads the routines of FILE, an object or a "
                                   "text listing for a batch, a duel, a sweep or the window; "
                                   "--compare runs none");
    }
}

TEST(CommandLineSwitchesTest, BenchmarkWinsOverValidation) {
    // The benchmark is chosen although /V comes first, so the order of the arguments does not
    // matter. /C alone requests no run, and "/Bx" is no switch, hence the empty result in the last
    // line.
    EXPECT_EQ(RequestedBatchRun(ReadCommandLineSwitches({"/V", "/B"})), TRunKind::rkBenchmark);
    EXPECT_EQ(RequestedBatchRun(ReadCommandLineSwitches({"-v", "/c"})), TRunKind::rkValidation);
    EXPECT_EQ(RequestedBatchRun(ReadCommandLineSwitches({"/C", "/Bx"})), std::nullopt);
}

TEST(CommandLineSwitchesTest, LineOffsetPlacesTheBlockAndRejectsWhatIsNoOffset) {
    // Without the option the block stays where it was linked. Offset 0 is a placement of its own,
    // not the same as leaving the option out.
    const std::pair<std::vector<std::string>, TBlockPlacement> placed[] = {
        {{}, TBlockPlacement::bpAsLinked},
        {{"/B"}, TBlockPlacement::bpAsLinked},
        {{"--line-offset=0"}, TBlockPlacement::bpLineOffset0},
        {{"/C", "--line-offset=16", "/B"}, TBlockPlacement::bpLineOffset16},
        {{"--line-offset=32", "--line-offset=32"}, TBlockPlacement::bpLineOffset32},
        {{"--line-offset=48"}, TBlockPlacement::bpLineOffset48},
        // Not the option: ignored like any argument that is no switch.
        {{"--line-offsets=16", "-line-offset=16", "/line-offset=16"}, TBlockPlacement::bpAsLinked},
    };
    for (const auto& [arguments, placement] : placed)
        EXPECT_EQ(ReadCommandLineSwitches(arguments).Placement, placement)
            << testing::PrintToString(arguments);

    // The second member is the end of the message, after the sentence that these errors share. The
    // value must be one of the four numbers exactly as written: a sign, a space, a hexadecimal
    // form or a number too large is refused with the value quoted. "032" and "00" would be allowed
    // but for their leading zeros, so the message adds that hint.
    const std::pair<std::vector<std::string>, std::string> rejected[] = {
        {{"--line-offset=8"}, ", not \"8\""},
        {{"/B", "--line-offset=64"}, ", not \"64\""},
        {{"--line-offset=-16"}, ", not \"-16\""},
        {{"--line-offset=0x10"}, ", not \"0x10\""},
        {{"--line-offset= 16"}, ", not \" 16\""},
        {{"--line-offset="}, ", not \"\""},
        {{"--line-offset=99999999999999"}, ", not \"99999999999999\""},
        {{"--line-offset=032"}, ", not \"032\", written without leading zeros"},
        {{"--line-offset=00"}, ", not \"00\", written without leading zeros"},
        {{"--line-offset"}, ", written as --line-offset=32"},
        {{"--line-offset=16", "--line-offset=32"}, ", and only one of them: 16 and 32 were given"},
    };
    for (const auto& [arguments, rest] : rejected) {
        try {
            ReadCommandLineSwitches(arguments);
            ADD_FAILURE() << testing::PrintToString(arguments) << " was accepted";
        } catch (const KestleError& error) {
            EXPECT_EQ(error.what(), "--line-offset takes 0, 16, 32 or 48, the candidate block's "
                                    "offset in a 64-byte line" +
                                        rest);
        }
    }
}

TEST(CommandLineSwitchesTest, TimeLimitTakesWholeSecondsAboveZero) {
    EXPECT_EQ(ReadCommandLineSwitches({"-B"}).TimeLimitNanoseconds, std::nullopt);
    EXPECT_EQ(ReadCommandLineSwitches({"--time-limit=1", "-V"}).TimeLimitNanoseconds,
              1'000'000'000);
    EXPECT_EQ(ReadCommandLineSwitches({"--time-limit=86400"}).TimeLimitNanoseconds,
              86'400'000'000'000);
    // 0 and 86401 lie just outside the range on either side. The value of twenty digits exceeds
    // even 64 bits and must be refused, not wrapped round to a number within the range.
    const std::pair<std::vector<std::string>, std::string> rejected[] = {
        {{"--time-limit=0"}, ", not \"0\""},
        {{"--time-limit=-5"}, ", not \"-5\""},
        {{"--time-limit=1.5"}, ", not \"1.5\""},
        {{"--time-limit=abc"}, ", not \"abc\""},
        {{"--time-limit="}, ", not \"\""},
        {{"--time-limit=86401"}, ", not \"86401\""},
        {{"--time-limit=99999999999999999999"}, ", not \"99999999999999999999\""},
        {{"--time-limit"}, ", written as --time-limit=300"},
        {{"--time-limit=5", "--time-limit=10"}, ", and only one of them: 5 and 10 were given"},
    };
    for (const auto& [arguments, rest] : rejected) {
        try {
            ReadCommandLineSwitches(arguments);
            ADD_FAILURE() << testing::PrintToString(arguments) << " was accepted";
        } catch (const KestleError& error) {
            EXPECT_EQ(error.what(), "--time-limit=S takes the seconds that one validation or "
                                    "benchmark of a loaded copy may take, a whole number from 1 "
                                    "to 86400" +
                                        rest);
        }
    }
    const std::string help = CommandLineHelpText("kestle-bv", "1.8.1", "Blended_SSE2_AMD_F26_M2");
    EXPECT_NE(
        help.find("  --time-limit=S\n"
                  "             stop a loaded copy's validation or benchmark after S seconds\n"
                  "             (a whole number from 1 to 86400; 300 without it); once a copy\n"),
        std::string::npos);
    EXPECT_NE(help.find("_Own, which /C deletes only when --candidates is given too;"),
              std::string::npos);
}

// Where the logs go, under which names, and what the exit code says.
TEST(CommandLineSwitchesTest, HelpNamesTheLogsAndTheExitCodes) {
    const std::string help = CommandLineHelpText("kestle-bv", "1.8.1", "Blended_SSE2_AMD_F26_M2");
    EXPECT_NE(help.find("  -h, --help show this text and end\n"), std::string::npos);
    // The tail runs to the end of the text, so anything added after the exit codes fails here.
    // Without the heading, find gives npos and substr throws std::out_of_range, which fails the
    // test as well.
    const std::string tail = help.substr(help.find("\nLogs:"));
    EXPECT_EQ(tail,
              "\nLogs: Benchmark All and Validate All append one block each time to a log in\n"
              "the current folder, on this processor:\n"
              "  Kestle_1.8.1_Benchmark_Blended_SSE2_AMD_F26_M2.txt\n"
              "  Kestle_1.8.1_Validation_Blended_SSE2_AMD_F26_M2.txt\n"
              "The part after Benchmark_ or Validation_ is the processor's tuning target;\n"
              "a feature level (such as Blended_SSE2) goes on with the vendor, family and\n"
              "model, which the window's title leaves out.\n"
              "\n"
              "Exit codes:\n"
              "  0  the window was closed, or /B or /V ran to its end and wrote its log\n"
              "  1  the program could not do what was asked: no display for the window,\n"
              "     /B or /V failed without a display (the message is on standard error,\n"
              "     the log is left as it was), --json's FILE cannot be written,\n"
              "     --compare found no log in its files, or --help, --version, a duel or\n"
              "     --compare could not print what it prints\n"
              "  2  the command line asks for what cannot be, such as --line-offset=8,\n"
              "     a log as --json's FILE or a candidate that does not exist (said on\n"
              "     standard error; nothing runs), or there is nothing to run\n"
              "     where no window can be seen (/C still deletes the logs first), or a\n"
              "     --candidates FILE loads no routine, or --reference names a column\n"
              "     that the comparison does not have\n");
}

// A misspelt option changes the run without an error; it is said, and
// ignored as the switches' rule ignores every argument that is no switch.
TEST(CommandLineSwitchesTest, AnUnknownLongOptionIsSaidAndIgnored) {
    // Three hints are told apart. A known option in the wrong case is shown in lower case with its
    // value, so "--Json=run.json" suggests --json=run.json; a switch letter after two dashes is
    // given with its right spellings; another name is referred to --help. Warnings keep the order
    // of the arguments, and the last row shows that a name after --compare causes none.
    const std::pair<std::vector<std::string>, std::vector<std::string>> cases[] = {
        {{"--LINE-OFFSET=32", "/B"},
         {"the unknown option \"--LINE-OFFSET=32\" is ignored; options are written in lower "
          "case, as in --line-offset=32"}},
        {{"--B"}, {"the unknown option \"--B\" is ignored; the switch is written -B or /B"}},
        {{"--c", "--Json=run.json"},
         {"the unknown option \"--c\" is ignored; the switch is written -C or /C",
          "the unknown option \"--Json=run.json\" is ignored; options are written in lower "
          "case, as in --json=run.json"}},
        {{"--bench", "--help"},
         {"the unknown option \"--bench\" is ignored; --help lists the options"}},
        // The program's own options, the toolkit's with one dash or two (and
        // the value after those that take one), and what is no long option.
        {{"--line-offset=16", "--version", "--json=a.json", "-B"}, {}},
        {{"--platform", "offscreen", "-qwindowtitle", "--odd title", "--style=fusion", "--reverse",
          "--", "-x", "/--y", "file.txt"},
         {}},
        {{"--compare", "--unknown.txt"}, {}},
    };
    for (const auto& [arguments, warnings] : cases)
        EXPECT_EQ(ReadCommandLineSwitches(arguments).UnknownOptionWarnings, warnings)
            << testing::PrintToString(arguments);
    // The hint names the right spelling but is not acted on: the placement stays as linked, and
    // below no flag is set.
    EXPECT_EQ(ReadCommandLineSwitches({"--LINE-OFFSET=32"}).Placement, TBlockPlacement::bpAsLinked);
    EXPECT_EQ(GivenLetters(ReadCommandLineSwitches({"--B", "--V"})), "");
}

} // namespace
