#include "runs/LogReader.h"

#include "runs/RunTexts.h"
#include "sysinfo/ResultNames.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

namespace {

// Large enough for few system calls, small enough to be nothing beside the
// logs it passes through.
constexpr std::size_t ReadChunkSize = 64 * 1024;
// No line of a block comes near this; a longer one is garbage and only its
// first bytes are kept, so that a file without line ends costs no memory.
constexpr std::size_t LongestLine = 16 * 1024;
// Display names are short; a longer first field is no candidate's.
constexpr std::size_t LongestCandidateName = 64;

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The lines of a log, each without its line end.
class TLogLines {
public:
    explicit TLogLines(ILogSource& source) : Source(source), Chunk(ReadChunkSize) {}

    // The next line; false at the end of the log. A last line without a line
    // end is a line all the same.
    bool Next(std::string_view& line) {
        Carried.clear();
        bool carrying = false;
        for (;;) {
            if (Position == Filled && !Refill()) {
                if (!carrying)
                    return false;
                line = Carried;
                return true;
            }
            if (SkipLineFeed) {
                SkipLineFeed = false;
                if (Chunk[Position] == '\n' && ++Position == Filled)
                    continue;
            }
            const char* const begin = Chunk.data() + Position;
            const char* const end = Chunk.data() + Filled;
            const char* lineEnd = begin;
            while (lineEnd < end && *lineEnd != '\r' && *lineEnd != '\n')
                ++lineEnd;
            const auto length = static_cast<std::size_t>(lineEnd - begin);
            if (lineEnd == end) {
                Carry(begin, length);
                carrying = true;
                Position = Filled;
                continue;
            }
            Position += length + 1;
            SkipLineFeed = *lineEnd == '\r';
            if (carrying) {
                Carry(begin, length);
                line = Carried;
            } else {
                line = std::string_view(begin, std::min(length, LongestLine));
            }
            return true;
        }
    }

private:
    bool Refill() {
        Position = 0;
        Filled = Source.Read(Chunk.data(), Chunk.size());
        return Filled > 0;
    }

    void Carry(const char* data, std::size_t size) {
        Carried.append(data, std::min(size, LongestLine - std::min(LongestLine, Carried.size())));
    }

    ILogSource& Source;
    std::vector<char> Chunk;
    std::size_t Position = 0;
    std::size_t Filled = 0;
    // A CR ended the last line; an LF right after it belongs to the same end.
    bool SkipLineFeed = false;
    std::string Carried;
};

// The text between `open` and `close` at the start and end of `line`;
// nothing when `line` is not framed by them.
std::optional<std::string_view> Framed(std::string_view line, std::string_view open,
                                       std::string_view close) {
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

bool ReadHeaderLine1(std::string_view line, TLogBlockHeader& header) {
    const auto inside = Framed(line, "[", "\".");
    if (!inside)
        return false;
    const auto stamp = SplitFirst(*inside, "] Running \"");
    if (!stamp)
        return false;
    // The program's file name may hold anything; the run kind is the first
    // of the two phrases that follows it.
    const auto benchmark = SplitFirst(stamp->second, "\" benchmark version ");
    const auto validation = SplitFirst(stamp->second, "\" validation version ");
    const bool isBenchmark =
        benchmark && (!validation || benchmark->first.size() < validation->first.size());
    const auto& program = isBenchmark ? benchmark : validation;
    if (!program)
        return false;
    const auto version = SplitFirst(program->second, " with compiler settings: \"");
    if (!version)
        return false;
    header.RunKind = isBenchmark ? TRunKind::rkBenchmark : TRunKind::rkValidation;
    header.Stamp = stamp->first;
    header.ProgramFileName = program->first;
    header.ProgramVersion = version->first;
    header.BuildSettings = version->second;
    return true;
}

bool ReadHeaderLine2(std::string_view line, TLogBlockHeader& header) {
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
    header.OsDescription = os->first;
    header.CpuDescription = cpu->first;
    header.CpuFeatures = cpu->second;
    return true;
}

// Accepts exactly three numbers parted by dots and gives the first: "1.4.2" gives 1, while "1.4",
// "1.4.2b" and a number too large for an int give none.
std::optional<int> MajorVersion(std::string_view version) {
    int parts[3] = {};
    const char* position = version.data();
    const char* const end = version.data() + version.size();
    for (int part = 0; part < 3; ++part) {
        if (part > 0 && (position == end || *position++ != '.'))
            return std::nullopt;
        const auto [next, error] = std::from_chars(position, end, parts[part]);
        if (error != std::errc() || next == position)
            return std::nullopt;
        position = next;
    }
    if (position != end)
        return std::nullopt;
    return parts[0];
}

bool IsCandidateName(std::string_view name) {
    if (name.empty() || name.size() > LongestCandidateName)
        return false;
    for (char c : name)
        if (!(IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'))
            return false;
    return true;
}

std::optional<unsigned> ResidueDigit(std::string_view field) {
    if (field.size() != 1)
        return std::nullopt;
    const char c = field[0];
    if (IsDigit(c))
        return static_cast<unsigned>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<unsigned>(c - 'A' + 10);
    return std::nullopt;
}

// Whole milliseconds as a benchmark line writes them: digits only.
std::optional<std::uint32_t> Milliseconds(std::string_view field) {
    constexpr std::size_t MostDigits = 9;
    if (field.empty() || field.size() > MostDigits)
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : field) {
        if (!IsDigit(c))
            return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return value;
}

TBlockFigures& FiguresOf(std::string_view name, TLogBlock& block) {
    const auto found = block.Candidates.find(name);
    if (found != block.Candidates.end())
        return found->second;
    return block.Candidates.emplace(std::string(name), TBlockFigures{}).first->second;
}

// Adds one report line to its block; false when it is none of the lines
// that benchmarks, validations and alignment checks write.
bool AddReportLine(std::string_view line, TLogBlock& block) {
    const auto name = NameField(line);
    if (name.size() == line.size() || !IsCandidateName(name))
        return false;
    const auto rest = line.substr(name.size() + 1);
    const auto second = NameField(rest);
    const bool threeFields = second.size() < rest.size();
    const auto residue = ResidueDigit(second);
    const bool inBenchmarkBlock = block.Header.RunKind == TRunKind::rkBenchmark;
    if (threeFields) {
        const auto milliseconds = Milliseconds(rest.substr(second.size() + 1));
        if (!residue || !milliseconds)
            return false;
        TBlockFigures& figures = FiguresOf(name, block);
        figures.Residues |= static_cast<std::uint16_t>(1u << *residue);
        if (inBenchmarkBlock)
            AddMilliseconds(figures.Milliseconds, *milliseconds, 1);
        return true;
    }
    const bool passed = second == "Passed";
    if (!residue && !passed && second != "Failed")
        return false;
    TBlockFigures& figures = FiguresOf(name, block);
    if (residue)
        figures.Residues |= static_cast<std::uint16_t>(1u << *residue);
    else if (!inBenchmarkBlock)
        ++(passed ? figures.Passed : figures.Failed);
    return true;
}

// Follows the log line by line: outside a block, after a first header line,
// inside a block.
class TBlockSplitter {
public:
    TBlockSplitter(TLogReadCounts& counts, const std::function<void(const TLogBlock&)>& onBlock)
        : Counts(counts), OnBlock(onBlock) {}

    void Add(std::string_view line) {
        switch (State) {
        case TState::Outside:
            if (auto header = HeaderLine1(line))
                StartBlock(std::move(*header));
            else if (!line.empty())
                ++Counts.LinesOutsideBlocks;
            break;
        case TState::AfterHeader1:
            if (ReadHeaderLine2(line, Block.Header)) {
                State = TState::Inside;
                KnownVersion = IsKnownVersion(Block.Header.ProgramVersion);
                break;
            }
            ++Counts.LinesOutsideBlocks;
            State = TState::Outside;
            Add(line);
            break;
        case TState::Inside:
            if (line.empty()) {
                EndBlock();
            } else if (auto header = HeaderLine1(line)) {
                DropBlock();
                StartBlock(std::move(*header));
            } else if (KnownVersion && !AddReportLine(line, Block)) {
                ++UnknownLines;
            }
            break;
        }
    }

    // What is left at the end of the log was cut short.
    void Finish() {
        if (State == TState::Inside)
            DropBlock();
        else if (State == TState::AfterHeader1)
            ++Counts.LinesOutsideBlocks;
        State = TState::Outside;
    }

private:
    enum class TState { Outside, AfterHeader1, Inside };

    static std::optional<TLogBlockHeader> HeaderLine1(std::string_view line) {
        // Most lines are report lines; they are told apart by their first byte.
        if (line.empty() || line.front() != '[')
            return std::nullopt;
        TLogBlockHeader header;
        if (!ReadHeaderLine1(line, header))
            return std::nullopt;
        return header;
    }

    static bool IsKnownVersion(std::string_view version) {
        const auto major = MajorVersion(version);
        return major && *major <= KnownLogMajorVersion;
    }

    // The names stay from block to block, and their figures keep their
    // room, so that a log of many blocks costs few allocations.
    void StartBlock(TLogBlockHeader header) {
        Block.Header = std::move(header);
        for (auto& [name, figures] : Block.Candidates) {
            figures.Milliseconds.clear();
            figures.Residues = 0;
            figures.Passed = figures.Failed = 0;
        }
        UnknownLines = 0;
        State = TState::AfterHeader1;
    }

    void EndBlock() {
        State = TState::Outside;
        if (!KnownVersion) {
            ++Counts.OtherVersionBlocks;
            return;
        }
        ++Counts.Blocks;
        Counts.UnknownLines += UnknownLines;
        OnBlock(Block);
    }

    void DropBlock() {
        // A cut-short block of an unknown version counts once, under other versions and not as
        // truncated.
        ++(KnownVersion ? Counts.TruncatedBlocks : Counts.OtherVersionBlocks);
        State = TState::Outside;
    }

    TLogReadCounts& Counts;
    const std::function<void(const TLogBlock&)>& OnBlock;
    TState State = TState::Outside;
    TLogBlock Block;
    bool KnownVersion = false;
    std::uint64_t UnknownLines = 0;
};

} // namespace

void AddMilliseconds(TMillisecondCounts& counts, std::uint32_t milliseconds, std::uint64_t lines) {
    // The first entry not below the value is either its own or the place to insert: with 100 and
    // 120 present, 110 goes between them and 120 raises its count.
    const auto place = std::lower_bound(
        counts.begin(), counts.end(), milliseconds,
        [](const auto& count, std::uint32_t value) { return count.first < value; });
    if (place != counts.end() && place->first == milliseconds)
        place->second += lines;
    else
        counts.insert(place, {milliseconds, lines});
}

std::optional<TLogBlockHeader> ReadLogHeader(std::string_view line1, std::string_view line2) {
    TLogBlockHeader header;
    if (!ReadHeaderLine1(line1, header) || !ReadHeaderLine2(line2, header))
        return std::nullopt;
    return header;
}

std::string StampDate(std::string_view stamp) {
    // The time of day is the first word with a colon; words before it
    // without a digit are a marker such as AM, not part of the date.
    std::vector<std::string_view> words;
    std::size_t start = 0;
    while (start < stamp.size()) {
        const auto blank = std::min(stamp.find(' ', start), stamp.size());
        if (blank > start)
            words.push_back(stamp.substr(start, blank - start));
        start = blank + 1;
    }
    std::size_t dateWords = 0;
    while (dateWords < words.size() && words[dateWords].find(':') == std::string_view::npos)
        ++dateWords;
    if (dateWords == words.size())
        return std::string(stamp);
    auto hasDigit = [](std::string_view word) {
        return word.find_first_of("0123456789") != std::string_view::npos;
    };
    while (dateWords > 0 && !hasDigit(words[dateWords - 1]))
        --dateWords;
    if (dateWords == 0)
        return std::string(stamp);
    const char* const first = words.front().data();
    const char* const last = words[dateWords - 1].data() + words[dateWords - 1].size();
    return std::string(first, static_cast<std::size_t>(last - first));
}

namespace {

// The orders of day, month and year that a date of three numbers may be
// written in, as the locales' short formats write them: a four-digit year
// first is always followed by month and day, a year last after day and
// month, except that slashes also put the month first; a two-digit year may
// stand first or last, unless dots without blanks part the numbers.
enum class TDateOrder { YearMonthDay, DayMonthYear, MonthDayYear };

constexpr std::size_t YearDigits = 4;

int DigitsValue(std::string_view digits) {
    int number = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), number);
    return number;
}

std::vector<TDateOrder> PossibleOrders(std::size_t firstDigits, std::size_t lastDigits,
                                       char separator, bool blanks) {
    using enum TDateOrder;
    if (firstDigits == YearDigits)
        return {YearMonthDay};
    if (lastDigits == YearDigits)
        return separator == '/' ? std::vector{DayMonthYear, MonthDayYear}
                                : std::vector{DayMonthYear};
    if (lastDigits != 2)
        return {};
    if (separator == '.' && !blanks)
        return {DayMonthYear};
    if (separator == '/')
        return {YearMonthDay, DayMonthYear, MonthDayYear};
    return {YearMonthDay, DayMonthYear};
}

// The date the three numbers give in `order`; none where a field is out of
// range or a year has neither four digits nor two.
std::optional<TCalendarDate> InOrder(TDateOrder order,
                                     const std::vector<std::string_view>& numbers) {
    std::size_t year = 2, month = 1, day = 0;
    if (order == TDateOrder::YearMonthDay)
        year = 0, day = 2;
    else if (order == TDateOrder::MonthDayYear)
        month = 0, day = 1;
    const std::size_t yearDigits = numbers[year].size();
    if (yearDigits != 2 && yearDigits != YearDigits)
        return std::nullopt;
    const TCalendarDate date{DigitsValue(numbers[year]) + (yearDigits == 2 ? 2000 : 0),
                             DigitsValue(numbers[month]), DigitsValue(numbers[day])};
    if (date.Month < 1 || date.Month > 12 || date.Day < 1 || date.Day > 31)
        return std::nullopt;
    return date;
}

bool SameDate(const TCalendarDate& first, const TCalendarDate& second) {
    return first.Year == second.Year && first.Month == second.Month && first.Day == second.Day;
}

} // namespace

std::optional<TCalendarDate> ReadStampDate(std::string_view date) {
    static constexpr std::string_view MonthNames[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                      "jul", "aug", "sep", "oct", "nov", "dec"};
    std::vector<std::string_view> numbers;
    int namedMonth = 0;
    char separator = 0;
    bool blanks = false;
    for (std::size_t at = 0; at < date.size();) {
        std::size_t end = at;
        if (IsDigit(date[at])) {
            while (end < date.size() && IsDigit(date[end]))
                ++end;
            numbers.push_back(date.substr(at, end - at));
        } else if (std::isalpha(static_cast<unsigned char>(date[at]))) {
            std::string word;
            while (end < date.size() && std::isalpha(static_cast<unsigned char>(date[end])))
                word += static_cast<char>(std::tolower(static_cast<unsigned char>(date[end++])));
            for (int month = 0; month < 12; ++month)
                if (word.substr(0, 3) == MonthNames[month])
                    namedMonth = month + 1;
        } else {
            if (date[at] == ' ')
                blanks = true;
            else if (!separator)
                separator = date[at];
            end = at + 1;
        }
        at = end;
    }
    if (namedMonth && numbers.size() == 2) {
        const bool yearFirst = numbers[0].size() == YearDigits;
        if (numbers[yearFirst ? 0 : 1].size() != YearDigits)
            return std::nullopt;
        const int day = DigitsValue(numbers[yearFirst ? 1 : 0]);
        if (day < 1 || day > 31)
            return std::nullopt;
        return TCalendarDate{DigitsValue(numbers[yearFirst ? 0 : 1]), namedMonth, day};
    }
    if (namedMonth || numbers.size() != 3)
        return std::nullopt;
    // Read only where every order the form allows gives the same date.
    std::optional<TCalendarDate> read;
    for (const TDateOrder order :
         PossibleOrders(numbers[0].size(), numbers[2].size(), separator, blanks)) {
        const auto candidate = InOrder(order, numbers);
        if (!candidate)
            continue;
        if (read && !SameDate(*read, *candidate))
            return std::nullopt;
        read = candidate;
    }
    return read;
}

TMachineClock SplitCpuClock(std::string_view cpuDescription) {
    // The clock is written ", <digits><separator><digit> MHz" and followed
    // by the end or by the topology, which begins with a comma.
    constexpr std::string_view Unit = " MHz";
    for (auto unit = cpuDescription.rfind(Unit); unit != std::string_view::npos && unit > 0;
         unit = cpuDescription.rfind(Unit, unit - 1)) {
        const auto after = unit + Unit.size();
        if (after != cpuDescription.size() && cpuDescription[after] != ',')
            continue;
        const auto comma = cpuDescription.rfind(", ", unit);
        if (comma == std::string_view::npos)
            continue;
        const auto number = cpuDescription.substr(comma + 2, unit - comma - 2);
        if (number.size() < 3 || !IsDigit(number.back()) || IsDigit(number[number.size() - 2]))
            continue;
        const auto whole = number.substr(0, number.size() - 2);
        if (whole.find_first_not_of("0123456789") != std::string_view::npos)
            continue;
        const std::string plain = std::string(whole) + "." + number.back();
        double clock = 0;
        std::from_chars(plain.data(), plain.data() + plain.size(), clock);
        return {std::string(cpuDescription.substr(0, comma)) +
                    std::string(cpuDescription.substr(after)),
                clock};
    }
    return {std::string(cpuDescription), std::nullopt};
}

std::optional<TBlockPlacement> LogPlacement(std::string_view fileName) {
    const auto slash = fileName.rfind('/');
    const auto name =
        ReadLogFileName(slash == std::string_view::npos ? fileName : fileName.substr(slash + 1));
    if (!name)
        return std::nullopt;
    return name->LineOffset ? PlacementAtLineOffset(*name->LineOffset)
                            : TBlockPlacement::bpAsLinked;
}

void ReadLogBlocks(ILogSource& source, TLogReadCounts& counts,
                   const std::function<void(const TLogBlock&)>& onBlock) {
    TLogLines lines(source);
    TBlockSplitter splitter(counts, onBlock);
    std::string_view line;
    // If a read raises, Finish is skipped and the block still open is not counted.
    while (lines.Next(line))
        splitter.Add(line);
    splitter.Finish();
}
