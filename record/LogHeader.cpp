/*
 * Writes the two header lines of a log block and takes them apart again by searching for the same
 * fixed phrases. Reading strips the frame of a line first, then splits the inside at one phrase
 * after another, and gives up at the first that is missing. The pieces are views into the line
 * until they are stored in the header's strings. SplitCpuClock works apart from this, on a CPU
 * description already read.
 */
#include "record/LogHeader.h"

#include "record/RunTexts.h"

#include <charconv>
#include <utility>

namespace {

const char* RunKindName(TRunKind runKind) {
    return runKind == TRunKind::rkBenchmark ? "benchmark" : "validation";
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The text between `open` and `close` at the start and end of `line`;
// nothing when `line` is not framed by them.
std::optional<std::string_view> Framed(std::string_view line, std::string_view open,
                                       std::string_view close) {
    // The lengths are compared first because the two frames could share a character: OS: ". has 6
    // characters and matches both the 5 of the opening and the 2 of the close, and the length
    // taken below would wrap around.
    if (line.size() < open.size() + close.size() || !StartsWith(line, open) ||
        !EndsWith(line, close))
        return std::nullopt;
    return line.substr(open.size(), line.size() - open.size() - close.size());
}

using TSplitText = std::optional<std::pair<std::string_view, std::string_view>>;

// The text before and after the `separator` found at `at`; nothing when
// none was found.
TSplitText SplitAround(std::string_view text, std::size_t at, std::string_view separator) {
    if (at == std::string_view::npos)
        return std::nullopt;
    return std::pair{text.substr(0, at), text.substr(at + separator.size())};
}

TSplitText SplitFirst(std::string_view text, std::string_view separator) {
    return SplitAround(text, text.find(separator), separator);
}

TSplitText SplitLast(std::string_view text, std::string_view separator) {
    return SplitAround(text, text.rfind(separator), separator);
}

} // namespace

std::string FormatLogHeader1(TRunKind runKind, const TLogHeader& header) {
    // ReadLogHeaderLine1 searches for these very phrases, blanks and quotes included, so a change
    // here makes it refuse the new lines unless it changes too.
    return "[" + header.ShortDate + " " + header.LongTime + "] Running \"" +
           header.ProgramFileName + "\" " + RunKindName(runKind) + " version " +
           header.ProgramVersion + " with compiler settings: \"" + header.BuildSettings + "\".";
}

std::string FormatLogHeader2(const TLogHeader& header) {
    // The blank before the colon in "CPU :" is part of what ReadLogHeaderLine2 looks for.
    return "OS: \"" + header.OsDescription + "\". CPU :\"" + header.CpuDescription + " / " +
           header.CpuFeatures + "\".";
}

std::optional<TLogBlockHeader> ReadLogHeaderLine1(std::string_view line) {
    const auto inside = Framed(line, "[", "\".");
    if (!inside)
        return std::nullopt;
    const auto stamp = SplitFirst(*inside, "] Running \"");
    if (!stamp)
        return std::nullopt;
    // The program's file name may hold anything; the run kind is the first
    // of the two phrases that follows it.
    const auto benchmark = SplitFirst(stamp->second, "\" benchmark version ");
    const auto validation = SplitFirst(stamp->second, "\" validation version ");
    // The shorter text before the phrase marks the earlier phrase. A validation of a program named
    // x" benchmark version y would still be cut at the benchmark phrase, as that comes first.
    const bool isBenchmark =
        benchmark && (!validation || benchmark->first.size() < validation->first.size());
    // With neither phrase found this is the empty validation split, which the next check refuses.
    const auto& program = isBenchmark ? benchmark : validation;
    if (!program)
        return std::nullopt;
    const auto version = SplitFirst(program->second, " with compiler settings: \"");
    if (!version)
        return std::nullopt;
    TLogBlockHeader header;
    header.RunKind = isBenchmark ? TRunKind::rkBenchmark : TRunKind::rkValidation;
    header.Stamp = stamp->first;
    header.ProgramFileName = program->first;
    header.ProgramVersion = version->first;
    // The settings are all that remains up to the closing frame, so they may hold quotes
    // themselves.
    header.BuildSettings = version->second;
    return header;
}

bool ReadLogHeaderLine2(std::string_view line, TLogBlockHeader& header) {
    const auto inside = Framed(line, "OS: \"", "\".");
    if (!inside)
        return false;
    const auto os = SplitFirst(*inside, "\". CPU :\"");
    if (!os)
        return false;
    // The description names the processor in words of its maker; the
    // feature list after the last slash is made of short names only.
    const auto cpu = SplitLast(os->second, " / ");
    if (!cpu)
        return false;
    // The header is touched only after every split has succeeded, so a refused line leaves it as
    // it was.
    header.OsDescription = os->first;
    header.CpuDescription = cpu->first;
    header.CpuFeatures = cpu->second;
    return true;
}

std::optional<TLogBlockHeader> ReadLogHeader(std::string_view line1, std::string_view line2) {
    auto header = ReadLogHeaderLine1(line1);
    // The second line fills the header that the first one made, so it is read only when the first
    // was accepted.
    if (!header || !ReadLogHeaderLine2(line2, *header))
        return std::nullopt;
    return header;
}

TMachineClock SplitCpuClock(std::string_view cpuDescription) {
    // The clock is written ", <digits><separator><digit> MHz" and followed
    // by the end or by the topology, which begins with a comma.
    constexpr std::string_view Unit = " MHz";
    // Goes from the last " MHz" to the left until one has the form of a clock. The test for 0
    // keeps unit - 1 from wrapping around to a search of the whole text.
    for (auto unit = cpuDescription.rfind(Unit); unit != std::string_view::npos && unit > 0;
         unit = cpuDescription.rfind(Unit, unit - 1)) {
        const auto after = unit + Unit.size();
        if (after != cpuDescription.size() && cpuDescription[after] != ',')
            continue;
        // The blank belongs to the search, so a decimal comma as in "3600,5" is not taken for the
        // start of the clock.
        const auto comma = cpuDescription.rfind(", ", unit);
        if (comma == std::string_view::npos)
            continue;
        const auto number = cpuDescription.substr(comma + 2, unit - comma - 2);
        // At least one digit, one separator and one digit. The separator may be any single byte
        // that is no digit, as it depends on the writer's locale.
        if (number.size() < 3 || !IsDecimalDigit(number.back()) ||
            IsDecimalDigit(number[number.size() - 2]))
            continue;
        const auto whole = number.substr(0, number.size() - 2);
        if (whole.find_first_not_of("0123456789") != std::string_view::npos)
            continue;
        // from_chars reads a point only, whatever the locale, so the number is put together anew
        // with one.
        const std::string plain = std::string(whole) + "." + number.back();
        double clock = 0;
        std::from_chars(plain.data(), plain.data() + plain.size(), clock);
        // "X, 3600,5 MHz, 8 cores" gives the machine "X, 8 cores" and the clock 3600.5, so runs
        // with different clocks share one machine text.
        return {std::string(cpuDescription.substr(0, comma)) +
                    std::string(cpuDescription.substr(after)),
                clock};
    }
    return {std::string(cpuDescription), std::nullopt};
}
