/*
 * Turns the program's arguments into a TCommandLineSwitches, or raises KestleError with a sentence
 * that says how the option is written. ReadCommandLineSwitches goes through the arguments once
 * from left to right, with small readers for the options that carry a value; --compare ends the
 * pass, as it takes all that follows. Combinations that exclude or need one another are checked
 * after the loop, because options may come in any order. Other arguments are passed over, some
 * with a warning in the result. RequestedBatchRun then picks the batch from the finished switches,
 * and CommandLineHelpText tells the user the same rules.
 */
#include "session/CommandLineSwitches.h"

#include "platform/KestleError.h"
#include "session/Duel.h"

#include <charconv>
#include <string_view>
#include <utility>

namespace {

constexpr std::string_view LineOffsetOption = "--line-offset";
constexpr std::string_view LineOffsetTakes =
    "--line-offset takes 0, 16, 32 or 48, the candidate block's offset in a 64-byte line";

// Covers the letters a to z alone and does not depend on the locale; other characters come back
// unchanged.
char UpperCaseLetter(char letter) {
    return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
}

// The switch letter of "-X" or "/X", or 0 when the argument is no switch.
char SwitchLetter(const std::string& argument) {
    // The length of exactly two keeps long options and paths such as "/Ba" from being taken for a
    // switch. Which letters mean something is left to the caller.
    if (argument.size() != 2 || (argument[0] != '-' && argument[0] != '/'))
        return 0;
    return UpperCaseLetter(argument[1]);
}

// The placement that "--line-offset=N" asks for.
TBlockPlacement LineOffsetPlacement(std::string_view argument) {
    // The option without "=" has to be caught first: the substr below skips the "=" and would
    // start past the end of the argument.
    if (argument == LineOffsetOption)
        throw KestleError(std::string(LineOffsetTakes) + ", written as --line-offset=32");
    const std::string_view value = argument.substr(LineOffsetOption.size() + 1);
    unsigned offset = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), offset);
    // from_chars stops at the first character that is no digit, so the end is tested as well:
    // "16x" reads as 16 but stops before the x and is no number. An empty value fails with an
    // error.
    const bool number = error == std::errc() && end == value.data() + value.size();
    // "032" is no offset the logs' names carry: it might be meant as octal.
    const bool leadingZero = value.size() > 1 && value.front() == '0';
    // PlacementAtLineOffset decides which numbers are offsets. For "8" the value is a number, but
    // no placement comes back, and the error below quotes it. "016" does not get as far as that
    // call, and its error adds the hint on leading zeros.
    const std::optional<TBlockPlacement> placement =
        number && !leadingZero ? PlacementAtLineOffset(offset) : std::nullopt;
    if (!placement)
        throw KestleError(std::string(LineOffsetTakes) + ", not \"" + std::string(value) + "\"" +
                          (number && leadingZero ? ", written without leading zeros" : ""));
    return *placement;
}

bool IsLineOffsetOption(std::string_view argument) {
    // Equality is tested first: an argument that starts with the option and is not equal to it is
    // longer, so the character after the name exists. That character must be "=", which leaves out
    // a longer name such as "--line-offsets". The tests for the other options that may stand
    // without a value work the same way.
    return argument == LineOffsetOption ||
           (argument.starts_with(LineOffsetOption) && argument[LineOffsetOption.size()] == '=');
}

constexpr std::string_view JsonOption = "--json";
constexpr char JsonWritten[] = "--json=FILE writes the results of -B or -V to FILE";

bool IsJsonOption(std::string_view argument) {
    return argument == JsonOption ||
           (argument.starts_with(JsonOption) && argument[JsonOption.size()] == '=');
}

constexpr std::string_view ReferenceOption = "--reference";
constexpr char ReferenceWritten[] =
    "--reference=N makes --compare give each cell against column N, counted from 1";

bool IsReferenceOption(std::string_view argument) {
    return argument == ReferenceOption ||
           (argument.starts_with(ReferenceOption) && argument[ReferenceOption.size()] == '=');
}

std::size_t ReferenceColumnOf(std::string_view argument) {
    // "--reference" alone and "--reference=" both give an empty value here, so one error below
    // serves for both.
    const std::string_view value =
        argument.size() > ReferenceOption.size() ? argument.substr(ReferenceOption.size() + 1) : "";
    std::size_t column = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), column);
    // Columns count from 1, so 0 is refused like text that is no number. A minus sign is refused
    // by from_chars itself, as the type is unsigned, and so is a number too large for it.
    if (value.empty() || error != std::errc() || end != value.data() + value.size() || column == 0)
        throw KestleError(std::string(ReferenceWritten) + ", not \"" + std::string(argument) +
                          "\"");
    return column;
}

void SetReference(TCommandLineSwitches& switches, std::size_t column) {
    // The option can be met before --compare and among the files after it, and both places come
    // through here. The same column given twice passes; two different ones are refused, as neither
    // has precedence.
    if (switches.CompareReference && *switches.CompareReference != column)
        throw KestleError(std::string(ReferenceWritten) +
                          ", and only one column: " + std::to_string(*switches.CompareReference) +
                          " and " + std::to_string(column) + " were given");
    switches.CompareReference = column;
}

constexpr std::string_view DuelOption = "--duel=";
constexpr char DuelWritten[] = "--duel=NAME,NAME takes the names of two candidates";

// The two names of a --duel; the names themselves are checked against the
// list once it is known whether --candidates loads more.
std::pair<std::string, std::string> DuelNames(std::string_view argument) {
    const std::string_view names = argument.substr(DuelOption.size());
    const std::size_t comma = names.find(',');
    // Refuses a missing comma, an empty first name, an empty second name and a second comma, in
    // that order. In "A,B" the comma is at 1 and the size is 3, so it passes; in "A," the comma is
    // at 1 and the size is 2, so comma + 1 equals the size and it is refused.
    if (comma == std::string_view::npos || comma == 0 || comma + 1 == names.size() ||
        names.find(',', comma + 1) != std::string_view::npos)
        throw KestleError(std::string(DuelWritten) + ", not \"" + std::string(names) + "\"");
    std::pair<std::string, std::string> pair{names.substr(0, comma), names.substr(comma + 1)};
    if (pair.first == pair.second)
        throw KestleError(std::string(DuelWritten) + ", not one twice: \"" + std::string(names) +
                          "\" would time a candidate against itself");
    return pair;
}

// A duel writes no log and runs alone: a batch, a deletion of the logs or a
// comparison given beside it would otherwise be dropped without a word.
void RefuseWhatCannotGoWithADuel(const std::vector<std::string>& given) {
    if (given.empty())
        return;
    std::string list;
    // Quotes the arguments as they were typed and joins them as a sentence does: -b, /V and
    // --compare become "-b", "/V" and "--compare". The first takes no separator, the last takes
    // "and", those between take a comma.
    for (std::size_t i = 0; i < given.size(); ++i)
        list += (i == 0 ? "\"" : i + 1 == given.size() ? " and \"" : ", \"") + given[i] + "\"";
    throw KestleError("--duel=NAME,NAME runs on its own and writes no log: it cannot go with "
                      "/B, /V, /C or --compare, and " +
                      list + (given.size() == 1 ? " was" : " were") + " given");
}

constexpr std::string_view CodeOption = "--code";
constexpr char CodeWritten[] = "--code=NAME,NAME prints the listings of the copies named, or of "
                               "all with --code alone";

bool IsCodeOption(std::string_view argument) {
    return argument == CodeOption ||
           (argument.starts_with(CodeOption) && argument[CodeOption.size()] == '=');
}

std::vector<std::string> CodeNames(std::string_view argument) {
    std::vector<std::string> names;
    // An empty list stands for all copies. It comes from the option without "=" alone; "--code="
    // goes into the loop below and is refused for its empty name.
    if (argument == CodeOption)
        return names;
    std::string_view rest = argument.substr(CodeOption.size() + 1);
    // Takes one name off the front in each round. For "A,B" the first round adds A and leaves "B";
    // the second finds no comma, adds B and returns. A comma at the end leaves an empty rest, so
    // the next round raises the error instead of dropping it silently.
    while (true) {
        const std::size_t comma = rest.find(',');
        // Without a comma the count is npos, which substr takes as all that is left.
        const std::string_view name = rest.substr(0, comma);
        if (name.empty())
            throw KestleError(std::string(CodeWritten) + ", not \"" + std::string(argument) + "\"");
        names.emplace_back(name);
        if (comma == std::string_view::npos)
            return names;
        rest = rest.substr(comma + 1);
    }
}

constexpr std::string_view SyntaxOption = "--syntax";
constexpr char SyntaxTakes[] = "--syntax takes intel or att, how --code writes the instructions";

bool IsSyntaxOption(std::string_view argument) {
    return argument == SyntaxOption ||
           (argument.starts_with(SyntaxOption) && argument[SyntaxOption.size()] == '=');
}

TAsmSyntax SyntaxOf(std::string_view argument) {
    // Without a value the text is empty, matches neither name and ends in the error. The
    // comparison is exact, so "ATT" is refused too.
    const std::string_view value =
        argument.size() > SyntaxOption.size() ? argument.substr(SyntaxOption.size() + 1) : "";
    if (value == "intel")
        return TAsmSyntax::asIntel;
    if (value == "att")
        return TAsmSyntax::asAtt;
    throw KestleError(std::string(SyntaxTakes) + ", not \"" + std::string(value) + "\"");
}

// The listings are printed on their own: a batch, a duel or a comparison
// given beside them would otherwise be dropped without a word.
void RefuseWhatCannotGoWithCode(const TCommandLineSwitches& switches) {
    // Built from the switches already read and not from the arguments, so the message names the
    // usual form, "/B" even where "-b" was typed.
    std::vector<std::string> given;
    if (switches.BenchmarkAll)
        given.emplace_back("/B");
    if (switches.ValidateAll)
        given.emplace_back("/V");
    if (switches.Duel)
        given.emplace_back("--duel");
    if (switches.CompareFiles)
        given.emplace_back("--compare");
    if (switches.Sweep)
        given.emplace_back("--sweep");
    if (given.empty())
        return;
    std::string list;
    for (std::size_t i = 0; i < given.size(); ++i)
        list += (i == 0 ? "" : i + 1 == given.size() ? " and " : ", ") + given[i];
    throw KestleError("--code prints the copies' listings and runs nothing: it cannot go with /B, "
                      "/V, --duel, --compare or --sweep, and " +
                      list + (given.size() == 1 ? " was" : " were") + " given");
}

// A sweep, too, writes no log and runs alone.
void RefuseWhatCannotGoWithASweep(std::vector<std::string> given,
                                  const TCommandLineSwitches& switches) {
    // The list comes in by value with the switch letters and --compare as typed. The duel and the
    // listings are added here, since the loop that reads the arguments does not record them in it.
    if (switches.Duel)
        given.emplace_back("--duel");
    if (switches.CodeCopies)
        given.emplace_back("--code");
    if (given.empty())
        return;
    std::string list;
    for (std::size_t i = 0; i < given.size(); ++i)
        list += (i == 0 ? "\"" : i + 1 == given.size() ? " and \"" : ", \"") + given[i] + "\"";
    throw KestleError("--sweep runs on its own and writes no log: it cannot go with "
                      "/B, /V, /C, --compare, --duel or --code, and " +
                      list + (given.size() == 1 ? " was" : " were") + " given");
}

constexpr std::string_view CandidatesOption = "--candidates";
constexpr char CandidatesWritten[] =
    "--candidates=FILE loads the routines of FILE, an object or a text listing";

constexpr std::string_view TimeLimitOption = "--time-limit";
// The same number is written out in TimeLimitTakes and in the help text, and the three have to be
// changed together.
constexpr std::int64_t LongestTimeLimitSeconds = 86400;
constexpr char TimeLimitTakes[] = "--time-limit=S takes the seconds that one validation or "
                                  "benchmark of a loaded copy may take, a whole number from 1 "
                                  "to 86400";

bool IsTimeLimitOption(std::string_view argument) {
    return argument == TimeLimitOption ||
           (argument.starts_with(TimeLimitOption) && argument[TimeLimitOption.size()] == '=');
}

std::int64_t TimeLimitNanoseconds(std::string_view argument) {
    if (argument == TimeLimitOption)
        throw KestleError(std::string(TimeLimitTakes) + ", written as --time-limit=300");
    const std::string_view value = argument.substr(TimeLimitOption.size() + 1);
    std::int64_t seconds = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    // A signed type lets from_chars read "-5", which the lower bound then refuses; a number too
    // large for 64 bits comes back as an error. Leading zeros are accepted here, unlike in
    // --line-offset.
    if (error != std::errc() || end != value.data() + value.size() || seconds < 1 ||
        seconds > LongestTimeLimitSeconds)
        throw KestleError(std::string(TimeLimitTakes) + ", not \"" + std::string(value) + "\"");
    // Cannot overflow: the longest limit, 86400 seconds, gives 86,400,000,000,000 nanoseconds, far
    // below the largest 64-bit value. The range test above has to stay in front of it.
    return seconds * 1'000'000'000;
}

// Names without dashes or values, in lower case. An option that is read below but not entered here
// would work and still be reported as unknown.
constexpr std::string_view ProgramOptionNames[] = {
    "line-offset", "json",       "compare",   "help", "version", "duel",
    "candidates",  "time-limit", "reference", "code", "syntax",  "sweep"};
// The toolkit reads its own options with one dash or two; those that take the
// next argument as their value come first.
constexpr std::string_view ToolkitOptionsWithValue[] = {"platform",
                                                        "platformpluginpath",
                                                        "platformtheme",
                                                        "plugin",
                                                        "qwindowgeometry",
                                                        "geometry",
                                                        "qwindowicon",
                                                        "icon",
                                                        "qwindowtitle",
                                                        "title",
                                                        "session",
                                                        "display",
                                                        "name",
                                                        "style",
                                                        "stylesheet"};
constexpr std::string_view OtherToolkitOptions[] = {
    "reverse", "widgetcount", "testability", "qmljsdebugger", "nograb", "dograb", "sync"};

template <std::size_t N> bool Contains(const std::string_view (&names)[N], std::string_view name) {
    for (std::string_view known : names)
        if (known == name)
            return true;
    return false;
}

std::string LowerCase(std::string_view text) {
    std::string lower(text);
    // Changes A to Z alone, so the length stays the same and the result can be compared with the
    // lower-case names above.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// The name of "--name" or "--name=value"; nothing for what is written otherwise
// and for "--" alone.
std::optional<std::string_view> LongOptionName(std::string_view argument) {
    if (argument.size() <= 2 || !argument.starts_with("--"))
        return std::nullopt;
    // The count leaves out the two dashes that find has counted: in "--json=x" the "=" is at 6,
    // which gives the four letters of "json". Without "=" find returns npos, and npos - 2 is still
    // larger than any argument, so substr takes the rest.
    return argument.substr(2, argument.find('=') - 2);
}

bool TakesNextArgument(std::string_view argument) {
    if (!argument.starts_with('-'))
        return false;
    // The whole text after the dashes must be the name. "--style=x" therefore does not match: it
    // carries its value itself, and the next argument is an ordinary one.
    return Contains(ToolkitOptionsWithValue, argument.substr(argument.starts_with("--") ? 2 : 1));
}

// A long option the program does not know is ignored, as every argument that
// is no switch, but said: a misspelt option would otherwise change the run
// without a word.
std::optional<std::string> UnknownOptionWarning(std::string_view argument) {
    const std::optional<std::string_view> name = LongOptionName(argument);
    // The names are compared in the case they were typed, so "--JSON=x" is unknown here and gets
    // the hint on lower case below.
    if (!name || Contains(ProgramOptionNames, *name) || Contains(ToolkitOptionsWithValue, *name) ||
        Contains(OtherToolkitOptions, *name))
        return std::nullopt;
    std::string warning = "the unknown option \"" + std::string(argument) + "\" is ignored";
    const std::string lower = LowerCase(*name);
    // A switch letter written with two dashes, such as "--b", is not taken as the switch; the
    // warning shows the forms that are.
    if (lower == "c" || lower == "b" || lower == "v")
        return warning + "; the switch is written -" + UpperCaseLetter(lower[0]) + " or /" +
               UpperCaseLetter(lower[0]);
    // Puts the right name in front of what followed the typed one: for "--JSON=x" the name has
    // four letters, so the text from position 6, "=x", is kept and the hint reads --json=x.
    if (Contains(ProgramOptionNames, lower))
        return warning + "; options are written in lower case, as in --" + lower +
               std::string(argument.substr(2 + name->size()));
    return warning + "; --help lists the options";
}

} // namespace

TCommandLineSwitches ReadCommandLineSwitches(const std::vector<std::string>& arguments) {
    TCommandLineSwitches switches;
    switches.HasArguments = !arguments.empty();
    // Placement and CodeSyntax hold a value whether or not their options were given, so separate
    // flags remember that they were.
    bool lineOffsetGiven = false;
    bool syntaxGiven = false;
    // True while the argument at hand is the value of the toolkit option before it.
    bool toolkitValue = false;
    // Collects the switch letters and --compare as typed, for the errors of a duel and of a sweep.
    std::vector<std::string> notWithADuel;
    for (auto argument = arguments.begin(); argument != arguments.end(); ++argument) {
        if (*argument == "--compare") {
            // The list is created even when no file follows, because its presence is what says
            // that a comparison was asked for.
            auto& files = switches.CompareFiles.emplace();
            // Whatever follows --compare is a file name, even "/B" or "--json=x"; --reference is
            // the one option still read here. Other options must therefore stand before --compare.
            for (auto file = argument + 1; file != arguments.end(); ++file)
                if (IsReferenceOption(*file))
                    SetReference(switches, ReferenceColumnOf(*file));
                else
                    files.push_back(*file);
            notWithADuel.push_back(*argument);
            break;
        }
        // exchange hands back what the previous argument said and stores what this one says about
        // the next. In "-title --foo" the first sets the flag, so "--foo" is a title and gives no
        // warning. The flag holds back the warning alone; the tests below still see the argument.
        if (!std::exchange(toolkitValue, TakesNextArgument(*argument)))
            if (std::optional<std::string> warning = UnknownOptionWarning(*argument))
                switches.UnknownOptionWarnings.push_back(std::move(*warning));
        if (*argument == "--help" || *argument == "-h")
            switches.Help = true;
        else if (*argument == "--version")
            switches.Version = true;
        else if (IsLineOffsetOption(*argument)) {
            const TBlockPlacement placement = LineOffsetPlacement(*argument);
            // The first offset has nothing to be compared with, hence the flag. Repeating the same
            // offset is accepted; a different one is refused and both are named in bytes.
            if (lineOffsetGiven && placement != switches.Placement)
                throw KestleError(std::string(LineOffsetTakes) + ", and only one of them: " +
                                  std::to_string(*LineOffsetOf(switches.Placement)) + " and " +
                                  std::to_string(*LineOffsetOf(placement)) + " were given");
            switches.Placement = placement;
            lineOffsetGiven = true;
        } else if (IsJsonOption(*argument)) {
            // Covers both "--json" and "--json=", the latter being exactly one character longer
            // than the option's name. Past this test the file name has at least one character.
            if (argument->size() <= JsonOption.size() + 1)
                throw KestleError(std::string(JsonWritten) + ": the file name is missing");
            std::string fileName = argument->substr(JsonOption.size() + 1);
            if (switches.JsonFileName && *switches.JsonFileName != fileName)
                throw KestleError(std::string(JsonWritten) + ", and only one FILE: \"" +
                                  *switches.JsonFileName + "\" and \"" + fileName +
                                  "\" were given");
            switches.JsonFileName = std::move(fileName);
        } else if (*argument == CandidatesOption || (argument->starts_with(CandidatesOption) &&
                                                     (*argument)[CandidatesOption.size()] == '=')) {
            if (argument->size() <= CandidatesOption.size() + 1)
                throw KestleError(std::string(CandidatesWritten) + ": the file name is missing");
            // Each use adds a file, and the files keep the order in which they were given.
            switches.CandidateFiles.push_back(argument->substr(CandidatesOption.size() + 1));
        } else if (IsTimeLimitOption(*argument)) {
            const std::int64_t limit = TimeLimitNanoseconds(*argument);
            // Compared in nanoseconds but reported in seconds, the unit the user typed.
            if (switches.TimeLimitNanoseconds && *switches.TimeLimitNanoseconds != limit)
                throw KestleError(std::string(TimeLimitTakes) + ", and only one of them: " +
                                  std::to_string(*switches.TimeLimitNanoseconds / 1'000'000'000) +
                                  " and " + std::to_string(limit / 1'000'000'000) + " were given");
            switches.TimeLimitNanoseconds = limit;
        } else if (IsCodeOption(*argument)) {
            std::vector<std::string> names = CodeNames(*argument);
            // Names from several --code options are put together in order: --code=A --code=B asks
            // for both. An option without names adds nothing, yet it creates the list, and the
            // list's presence is what asks for the listings.
            auto& copies =
                switches.CodeCopies ? *switches.CodeCopies : switches.CodeCopies.emplace();
            copies.insert(copies.end(), names.begin(), names.end());
        } else if (IsSyntaxOption(*argument)) {
            switches.CodeSyntax = SyntaxOf(*argument);
            syntaxGiven = true;
        } else if (IsReferenceOption(*argument)) {
            SetReference(switches, ReferenceColumnOf(*argument));
        } else if (*argument == "--sweep") {
            switches.Sweep = true;
        } else if (argument->starts_with(DuelOption) || *argument == "--duel") {
            // "--duel" without "=" is read as "--duel=" so that DuelNames raises its usual error
            // for missing names.
            auto names = DuelNames(*argument == "--duel" ? DuelOption : *argument);
            // The order counts: "A,B" and "B,A" are different pairs and are refused together,
            // while the same pair twice passes.
            if (switches.Duel && *switches.Duel != names)
                throw KestleError(std::string(DuelWritten) + ", and only one pair: \"" +
                                  switches.Duel->first + "," + switches.Duel->second + "\" and \"" +
                                  names.first + "," + names.second + "\" were given");
            switches.Duel = std::move(names);
        }
        // Asked of every argument that reaches this point, including those handled above; long
        // options give 0 and "-h" gives H, and both fall through to the default.
        const char letter = SwitchLetter(*argument);
        if (letter == 'C' || letter == 'B' || letter == 'V')
            notWithADuel.push_back(*argument);
        switch (letter) {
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
    // The sweep is checked first, so a sweep beside a duel or --code is reported in the sweep's
    // words.
    if (switches.Sweep)
        RefuseWhatCannotGoWithASweep(notWithADuel, switches);
    if (switches.CodeCopies)
        RefuseWhatCannotGoWithCode(switches);
    if (switches.Duel) {
        RefuseWhatCannotGoWithADuel(notWithADuel);
        // The calls are made for their check of the names, and what they return is not used. With
        // files from --candidates the check cannot be made yet, because a name may belong to a
        // routine that is still to be loaded.
        if (switches.CandidateFiles.empty()) {
            DuelCandidateNamed(switches.Duel->first);
            DuelCandidateNamed(switches.Duel->second);
        }
    }
    // An option that depends on another is refused on its own, since it would otherwise have no
    // effect and the user would not learn of it.
    if (syntaxGiven && !switches.CodeCopies)
        throw KestleError(std::string(SyntaxTakes) + ", and --code was not given");
    if (switches.CompareReference && !switches.CompareFiles)
        throw KestleError(std::string(ReferenceWritten) + ", and --compare was not given");
    // A comparison reads logs and runs nothing: the routines would be loaded for nothing.
    if (switches.CompareFiles && !switches.CandidateFiles.empty())
        throw KestleError(std::string(CandidatesWritten) +
                          " for a batch, a duel, a sweep or the window; --compare runs none");
    // A document needs something that yields results. --help and --version let the option pass as
    // well, so asking for the help does not end in an error about --json.
    if (switches.JsonFileName && !switches.BenchmarkAll && !switches.ValidateAll &&
        !switches.Help && !switches.Version && !switches.CompareFiles && !switches.Duel &&
        !switches.CodeCopies && !switches.Sweep)
        throw KestleError(std::string(JsonWritten) + ", and neither was given");
    return switches;
}

std::optional<TRunKind> RequestedBatchRun(const TCommandLineSwitches& switches) {
    // Tested before validation: with both switches set the benchmark is run, as the help text
    // promises.
    if (switches.BenchmarkAll)
        return TRunKind::rkBenchmark;
    if (switches.ValidateAll)
        return TRunKind::rkValidation;
    return std::nullopt;
}

// The limits, offsets and option names in this text are typed by hand and not taken from the
// constants above, so a change to an option has to be made here too.
std::string CommandLineHelpText(const std::string& programFileName,
                                const std::string& programVersion, const std::string& targetText) {
    // The common start of both log names. The kind, the target and ".txt" are added near the end
    // of the text.
    const std::string log = "Kestle_" + programVersion + "_";
    // Neighbouring literals are joined before any + is applied, so each + has to have a
    // std::string on its left or right. Starting with the program's name makes the whole chain one
    // std::string.
    return "Usage: " + programFileName +
           " [/C] [/B | /V] [--line-offset=N] [--json=FILE] [--candidates=FILE]...\n"
           "       [--time-limit=S]\n"
           "       " +
           programFileName +
           " [--reference=N] --compare FILE...\n"
           "       " +
           programFileName +
           " --duel=NAME,NAME [--line-offset=N] [--json=FILE]\n"
           "       " +
           programFileName +
           " --code[=NAME,...] [--syntax=att] [--line-offset=N] [--candidates=FILE]...\n"
           "       [--json=FILE]\n"
           " --sweep [--line-offset=N] [--candidates=FILE]... [--json=FILE]\n"
           "Without switches the program opens its window for interactive use.\n"
           "  /C         delete this version's benchmark and validation logs first\n"
           "  /B         run Benchmark All, append it to the benchmark log, and end\n"
           "  /V         run Validate All, append it to the validation log, and end;\n"
           "             /B wins when both are given\n"
           "  --json=FILE\n"
           "             with /B, /V, --duel, --code or --sweep: also write the results\n"
           "             to FILE as JSON\n"
           "  --compare FILE...\n"
           "             print the results of logs and batch JSON documents side by side\n"
           "             as a Markdown table, and end\n"
           "  --reference=N\n"
           "             with --compare: give each cell against the same candidate in\n"
           "             column N (from 1) and the verdict on their runs\n"
           "  --duel=NAME,NAME\n"
           "             time two candidates against each other, slice by slice, until\n"
           "             the 95% interval of their ratio is within 0.5% (after 6 s at\n"
           "             least) or 30 s pass;\n"
           "             print one line (with --json=FILE also a document) and end;\n"
           "             no log is written; /B, /V, /C and --compare cannot go with it\n"
           "  --code[=NAME,...]\n"
           "             print the instructions of the copies named (of all without names)\n"
           "             where the block lies: address, offset in the line, bytes, and\n"
           "             the 16-, 32- and 64-byte boundaries; with --json=FILE also a\n"
           "             document; nothing runs; /B, /V, --duel and --compare cannot go\n"
           "             with it\n"
           "  --syntax=att\n"
           "             with --code: AT&T syntax instead of Intel's\n"
           "  --sweep    time the six implementations (a copy of each that crosses\n"
           "             no 64-byte line) and the loaded routines on data in which the\n"
           "             first value is the larger in 0, 1, 5, 10, 25, 50 and 100% of\n"
           "             the steps, all equal, and in a pattern of period 16; print the\n"
           "             cycles per call and where branching and branch-free ones cross,\n"
           "             and end; no log is written; /B, /V, /C, --compare and --duel\n"
           "             cannot go with it\n"
           "  --candidates=FILE\n"
           "             load the Max routines of FILE (an i386 ELF object, a text\n"
           "             listing \"NAME: HEX BYTES\", or C or assembly source, .c, .s or\n"
           "             .S, compiled first with \"$CC -m32 -O2 -fno-pie -c\", gcc or\n"
           "             clang without CC); may be repeated; /B or /V then\n"
           "             runs their copies after the 24, into logs whose names end in\n"
           "             _Own, which /C deletes only when --candidates is given too;\n"
           "             a loaded routine runs inside this program with your rights\n"
           "  --time-limit=S\n"
           "             stop a loaded copy's validation or benchmark after S seconds\n"
           "             (a whole number from 1 to 86400; 300 without it); once a copy\n"
           "             has timed out, the batch skips the other copies of its routine\n"
           "  -h, --help show this text and end\n"
           "  --version  show the program's version and end\n"
           "  --line-offset=N\n"
           "             place the candidate block N bytes into a 64-byte line, N being\n"
           "             0, 16, 32 or 48; its logs' names then end in _LN, and a duel\n"
           "             runs the copies that lie there\n"
           "Switches may be written with \"-\" or \"/\", in either case.\n"
           "Without a display, /B and /V run without a window.\n"
           "\n"
           "Logs: Benchmark All and Validate All append one block each time to a log in\n"
           "the current folder, on this processor:\n"
           "  " +
           log + "Benchmark_" + targetText +
           ".txt\n"
           "  " +
           log + "Validation_" + targetText +
           ".txt\n"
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
           "     that the comparison does not have\n";
}
