/*
 * Turns the program's arguments into one TCommandLineSwitches and derives from it which batch run
 * is asked for. Each argument is tried as a long option and then as a one-letter switch; one that
 * is neither is passed over without a message. Values are checked as they are met, but whether
 * --json has a run to go with is decided after the loop, because switches may come in any order. A
 * bad value raises KestleError, so the caller gets no half-filled result.
 */
#include "runs/CommandLineSwitches.h"

#include "platform/KestleError.h"

#include <charconv>
#include <string_view>

namespace {

constexpr std::string_view LineOffsetOption = "--line-offset";
// Has no full stop, since each error that uses it appends its own ending.
constexpr std::string_view LineOffsetTakes =
    "--line-offset takes 0, 16, 32 or 48, the candidate block's offset in a 64-byte line";

char UpperCaseLetter(char letter) {
    return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
}

// The switch letter of "-X" or "/X", or 0 when the argument is no switch.
char SwitchLetter(const std::string& argument) {
    // Exactly two characters, so "/BV" is not read as two switches, and the long options give 0
    // here.
    if (argument.size() != 2 || (argument[0] != '-' && argument[0] != '/'))
        return 0;
    return UpperCaseLetter(argument[1]);
}

// The placement that "--line-offset=N" asks for.
TBlockPlacement LineOffsetPlacement(std::string_view argument) {
    // The bare option has no "=" to skip; it must be refused before the substr below, which would
    // start past its end.
    if (argument == LineOffsetOption)
        throw KestleError(std::string(LineOffsetTakes) + ", written as --line-offset=32");
    const std::string_view value = argument.substr(LineOffsetOption.size() + 1);
    long offset = -1;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), offset);
    // from_chars stops at the first character that is no digit, so the end is compared too: "32k"
    // parses as 32 but leaves the "k" and is refused. An empty value, as in "--line-offset=",
    // fails with an error code.
    const std::optional<TBlockPlacement> placement =
        error == std::errc() && end == value.data() + value.size() ? PlacementAtLineOffset(offset)
                                                                   : std::nullopt;
    if (!placement)
        throw KestleError(std::string(LineOffsetTakes) + ", not \"" + std::string(value) + "\"");
    return *placement;
}

bool IsLineOffsetOption(std::string_view argument) {
    // The equality test comes first, so when the index is reached the argument is longer than the
    // option. Asking for "=" there keeps a longer word such as "--line-offsets" from matching.
    return argument == LineOffsetOption ||
           (argument.starts_with(LineOffsetOption) && argument[LineOffsetOption.size()] == '=');
}

constexpr std::string_view JsonOption = "--json";
constexpr char JsonWritten[] = "--json=FILE writes the results of -B or -V to FILE";

bool IsJsonOption(std::string_view argument) {
    return argument == JsonOption ||
           (argument.starts_with(JsonOption) && argument[JsonOption.size()] == '=');
}

} // namespace

TCommandLineSwitches ReadCommandLineSwitches(const std::vector<std::string>& arguments) {
    TCommandLineSwitches switches;
    switches.HasArguments = !arguments.empty();
    bool lineOffsetGiven = false;
    for (auto argument = arguments.begin(); argument != arguments.end(); ++argument) {
        // Takes everything after it as file names, even text that looks like a switch: in
        // "--compare a.txt /B" the "/B" is a file. With nothing after it CompareFiles holds an
        // empty list, which still differs from not being given. Switches before it stay in force.
        if (*argument == "--compare") {
            switches.CompareFiles.emplace(argument + 1, arguments.end());
            break;
        }
        if (*argument == "--help" || *argument == "-h")
            switches.Help = true;
        else if (*argument == "--version")
            switches.Version = true;
        else if (IsLineOffsetOption(*argument)) {
            const TBlockPlacement placement = LineOffsetPlacement(*argument);
            // The flag is needed because Placement has a value before any option is read. The same
            // offset given twice passes; 16 and then 32 is refused, with both named in the
            // message.
            if (lineOffsetGiven && placement != switches.Placement)
                throw KestleError(std::string(LineOffsetTakes) + ", and only one of them: " +
                                  std::to_string(*LineOffsetOf(switches.Placement)) + " and " +
                                  std::to_string(*LineOffsetOf(placement)) + " were given");
            switches.Placement = placement;
            lineOffsetGiven = true;
        } else if (IsJsonOption(*argument)) {
            // Covers both "--json" and "--json=", 6 and 7 characters long. When the option is
            // given more than once, the last file name stands.
            if (argument->size() <= JsonOption.size() + 1)
                throw KestleError(std::string(JsonWritten) + ": the file name is missing");
            switches.JsonFileName = argument->substr(JsonOption.size() + 1);
        }
        // Reached for the long options as well; they have no switch letter and fall to the
        // default.
        switch (SwitchLetter(*argument)) {
        case 'C':
            switches.ClearLogs = true;
            break;
        case 'B':
            switches.BenchmarkAll = true;
            break;
        case 'V':
            switches.ValidateAll = true;
            break;
        default:
            break;
        }
    }
    // Waits for the whole command line, so that "--json=FILE /B" is as good as "/B --json=FILE".
    // Help, version and compare lift the demand for a batch run.
    if (switches.JsonFileName && !switches.BenchmarkAll && !switches.ValidateAll &&
        !switches.Help && !switches.Version && !switches.CompareFiles)
        throw KestleError(std::string(JsonWritten) + ", and neither was given");
    return switches;
}

std::optional<TRunKind> RequestedBatchRun(const TCommandLineSwitches& switches) {
    // Asked first, which is what makes /B win over /V. With neither, the empty result means that
    // no batch run was requested.
    if (switches.BenchmarkAll)
        return TRunKind::rkBenchmark;
    if (switches.ValidateAll)
        return TRunKind::rkValidation;
    return std::nullopt;
}

// Repeats in words what the code above decides, such as the offsets allowed and which switch wins,
// so a change to the switches must be made here too.
std::string CommandLineHelpText(const std::string& programFileName,
                                const std::string& programVersion) {
    // The start shared by both log names; the text below adds the kind of run and the target to
    // it.
    const std::string log = "Kestle_" + programVersion + "_";
    return "Usage: " + programFileName +
           " [/C] [/B | /V] [--line-offset=N] [--json=FILE]\n"
           "       " +
           programFileName +
           " --compare FILE...\n"
           "Without switches the program opens its window for interactive use.\n"
           "  /C         delete this version's benchmark and validation logs first\n"
           "  /B         run Benchmark All, append it to the benchmark log, and end\n"
           "  /V         run Validate All, append it to the validation log, and end;\n"
           "             /B wins when both are given\n"
           "  --json=FILE\n"
           "             with /B or /V: also write the run's results to FILE as JSON\n"
           "  --compare FILE...\n"
           "             print the logs' results side by side as a Markdown table, and end\n"
           "  -h, --help show this text and end\n"
           "  --version  show the program's version and end\n"
           "  --line-offset=N\n"
           "             place the candidate block N bytes into a 64-byte line, N being\n"
           "             0, 16, 32 or 48; its logs' names then end in _LN\n"
           "Switches may be written with \"-\" or \"/\", in either case.\n"
           "Without a display, /B and /V run without a window.\n"
           "\n"
           "Logs: Benchmark All and Validate All append one block each time to a log in\n"
           "the current folder:\n"
           "  " +
           log +
           "Benchmark_<target>.txt\n"
           "  " +
           log +
           "Validation_<target>.txt\n"
           "<target> is the processor's tuning target, as the window's title names it.\n"
           "\n"
           "Exit codes:\n"
           "  0  the window was closed, or /B or /V ran to its end and wrote its log\n"
           "  1  the program could not do what was asked: no display for the window,\n"
           "     /B or /V failed without a display (the message is on standard error,\n"
           "     the log is left as it was), or --compare could read none of its logs\n"
           "  2  the command line asks for what cannot be, such as --line-offset=8\n"
           "     (said on standard error; nothing runs)\n";
}
