#pragma once
#include "candidates/CandidatePlacement.h"
#include "listing/CodeListing.h"
#include "record/ResultLog.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The switches given on the command line. C, B and V are written "-X" or
// "/X" in either case; anything else, "/Bench", "--B" or a file name, is no
// switch and is ignored. Every argument counts, in any order, repeated or not.
struct TCommandLineSwitches {
    bool ClearLogs = false;    // C
    bool BenchmarkAll = false; // B
    bool ValidateAll = false;  // V
    bool Help = false;         // --help or -h
    bool Version = false;      // --version
    bool HasArguments = false; // any argument at all, a switch or not
    // --json=FILE: with B or V, the batch's results also go to FILE as JSON.
    std::optional<std::string> JsonFileName;
    // --compare: the arguments after it are logs to compare, and nothing else runs.
    std::optional<std::vector<std::string>> CompareFiles;
    // --reference=N, before or among the files of --compare: the comparison
    // relative to its column N, counted from 1.
    std::optional<std::size_t> CompareReference;
    // --duel=NAME,NAME: the two candidates of a duel, and nothing else runs.
    std::optional<std::pair<std::string, std::string>> Duel;
    // --code or --code=NAME,NAME...: the listings of the copies (of all
    // when no name is given), and nothing else runs.
    std::optional<std::vector<std::string>> CodeCopies;
    // --syntax=intel or --syntax=att: how --code writes the instructions.
    TAsmSyntax CodeSyntax = TAsmSyntax::asIntel;
    // --sweep: the data sweep, and nothing else runs.
    bool Sweep = false;
    // --candidates=FILE, repeatable: files of routines to load before the batch.
    std::vector<std::string> CandidateFiles;
    // --time-limit=S: how long one validation or benchmark of a loaded copy may take.
    std::optional<std::int64_t> TimeLimitNanoseconds;
    // --line-offset=N: the candidate block N bytes into a 64-byte line.
    TBlockPlacement Placement = TBlockPlacement::bpAsLinked;
    // What to say of each argument written as a long option that is neither
    // the program's nor the toolkit's; such an argument is ignored all the same.
    std::vector<std::string> UnknownOptionWarnings;
};

// The arguments after the program's name. Raises KestleError, saying how it is
// written, for an option given wrongly: a --line-offset whose value is not 0,
// 16, 32 or 48, written so, or that is given twice with two values, a --json
// without its file name, without B, V or --duel or given twice with two files,
// a --duel without two candidates' names, with one name twice, given twice
// with two pairs or given with B, V, C or --compare, a --sweep given with
// B, V, C, --compare or --duel, a --time-limit that is
// not a whole number of seconds from 1 to 86400 or given twice with two, a
// --reference whose value is no whole number from 1, that is given twice
// with two values or without --compare, a --code given with B, V, --duel or
// --compare or with an empty name, a --syntax that is neither intel nor att
// or without --code.
TCommandLineSwitches ReadCommandLineSwitches(const std::vector<std::string>& arguments);

// The batch run that the switches start, if any: B before V.
std::optional<TRunKind> RequestedBatchRun(const TCommandLineSwitches& switches);

// What --help prints: the switches, where the logs go and the exit codes.
// `targetText`: this processor's tuning target as the logs' names carry it.
std::string CommandLineHelpText(const std::string& programFileName,
                                const std::string& programVersion, const std::string& targetText);
