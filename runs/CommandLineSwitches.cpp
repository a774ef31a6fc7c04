#include "runs/CommandLineSwitches.h"

namespace {

char UpperCaseLetter(char letter) {
    return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
}

// The switch letter of "-X" or "/X", or 0 when the argument is no switch.
char SwitchLetter(const std::string& argument) {
    if (argument.size() != 2 || (argument[0] != '-' && argument[0] != '/'))
        return 0;
    return UpperCaseLetter(argument[1]);
}

} // namespace

TCommandLineSwitches ReadCommandLineSwitches(const std::vector<std::string>& arguments) {
    TCommandLineSwitches switches;
    switches.HasArguments = !arguments.empty();
    for (auto argument = arguments.begin(); argument != arguments.end(); ++argument) {
        if (*argument == "--compare") {
            switches.CompareFiles.emplace(argument + 1, arguments.end());
            break;
        }
        if (*argument == "--help")
            switches.Help = true;
        else if (*argument == "--version")
            switches.Version = true;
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
    return switches;
}

std::optional<TRunKind> RequestedBatchRun(const TCommandLineSwitches& switches) {
    if (switches.BenchmarkAll)
        return TRunKind::rkBenchmark;
    if (switches.ValidateAll)
        return TRunKind::rkValidation;
    return std::nullopt;
}

std::string CommandLineHelpText(const std::string& programFileName) {
    return "Usage: " + programFileName +
           " [/C] [/B | /V]\n"
           "Without switches the program opens its window for interactive use.\n"
           "  /C         delete this version's benchmark and validation logs first\n"
           "  /B         run Benchmark All, append it to the benchmark log, and end\n"
           "  /V         run Validate All, append it to the validation log, and end;\n"
           "             /B wins when both are given\n"
           "  --compare FILE...\n"
           "             print the logs' results side by side as a Markdown table, and end\n"
           "  --help     show this text and end\n"
           "  --version  show the program's version and end\n"
           "Switches may be written with \"-\" or \"/\", in either case.\n"
           "Without a display, /B and /V run without a window.\n";
}
