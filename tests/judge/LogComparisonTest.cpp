/*
 * Feeds benchmark log texts to the log reader and checks what comes out at each stage: header
 * fields, dates, block counts, table cells, column titles, Markdown, CSV, and the compare
 * command's streams and exit codes. The fixtures are built from the header constants by Lines and
 * mostly reach CompareLogFiles through an in-memory reading; the table in its result then goes to
 * the exporters. Machine, program version and the placement told by the file name decide a block's
 * column, so the file names are test input too. Many expectations hold whole texts, so a change of
 * wording, rounding or order shows up here.
 */
#include "judge/LogComparison.h"
#include "judge/ComparisonExport.h"
#include "record/LogStamps.h"
#include "session/CompareCommand.h"

#include "tests/support/FakeUserLocale.h"
#include "tests/support/MemoryLogReading.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ThisSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <tuple>

namespace {

// Header lines as this machine wrote them, and as others would.
const std::string EpycBenchmark =
    "[22 Dec 2026 07:12:12] Running \"kestle-bv\" benchmark version 1.8.1 with compiler "
    "settings: \"R- Q- O+\".";
// The same run as EpycBenchmark a day later: blocks under both headers share a column, whose title
// then spans two dates.
const std::string EpycLaterBenchmark =
    "[23 Dec 2026 08:00:00] Running \"kestle-bv\" benchmark version 1.8.1 with compiler "
    "settings: \"R- Q- O+\".";
// A validation of the same program version, so its Passed and Failed lines join the benchmark's
// column on that machine instead of opening another.
const std::string EpycValidation =
    "[22 Dec 2026 07:20:00] Running \"kestle-bv\" validation version 1.8.1 with compiler "
    "settings: \"R- Q- O+\".";
// The machine's name in a column is this CPU description without the clock; the list after the
// slash is split off as the features.
const std::string EpycCpu =
    "OS: \"Debian GNU/Linux 12 (bookworm) (Linux.6.18.44) 6.18.44-fc-v4990\". CPU :\"AMD EPYC "
    "(AuthenticAMD, type 0, family 0AF, model 01, stepping 1), 2445.4 MHz, 15 CPU cores, 1 "
    "physical CPUs / AMD MMX SSE SSE2 SSE3\".";
// Differs from EpycCpu in the clock alone, 3001.0 for 2445.4 MHz. That must not open a second
// column; the title shows the span of clocks instead.
const std::string EpycOtherClock =
    "OS: \"Debian GNU/Linux 12 (bookworm) (Linux.6.18.44) 6.18.44-fc-v4990\". CPU :\"AMD EPYC "
    "(AuthenticAMD, type 0, family 0AF, model 01, stepping 1), 3001.0 MHz, 15 CPU cores, 1 "
    "physical CPUs / AMD MMX SSE SSE2 SSE3\".";
// The date is that of the Epyc run, written with dots and the day first: both must come out as
// 2026-12-22 in titles and CSV.
const std::string NorthwoodBenchmark =
    "[22.12.2026 14:05:09] Running \"kestle-bv\" benchmark version 1.8.1 with compiler "
    "settings: \"R- Q- O+\".";
// The clock has a decimal comma, which must be read as 2793.4, and the brackets are part of the
// CPU's name.
const std::string NorthwoodCpu =
    "OS: \"Linux 6.1\". CPU :\"Pentium 4 [Northwood] (GenuineIntel, type 0, family 00F, model "
    "02, stepping 9), 2793,4 MHz, 2 logical CPUs, 1 physical CPUs / Intel MMX SSE SSE2\".";
// A newer version that is still read, unlike 2.0.0 below, but gets a column of its own beside
// 1.8.1.
const std::string EpycNext =
    "[22 Dec 2026 09:00:00] Running \"kestle-bv\" benchmark version 1.9.0 with compiler "
    "settings: \"R- Q- O+\".";
// Version 2.0.0 makes the reader skip the block as a whole: its times reach no cell, and the block
// is counted under other versions.
const std::string FutureFormat =
    "[22 Dec 2026 09:30:00] Running \"kestle-bv\" benchmark version 2.0.0 with compiler "
    "settings: \"R- Q- O+\".";

// Ends each entry with the given line end, the last one too. An empty last entry therefore writes
// the empty line that closes a block; leaving it out gives a truncated block.
std::string Lines(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
    std::string text;
    for (const std::string& line : lines)
        text += line + end;
    return text;
}

// The empty last entry closes the block, so copies of this text can be joined to each other or to
// other blocks by plain concatenation.
const std::string EpycBlock = Lines({EpycBenchmark, EpycCpu, "Max_Ulk_IA32_1_b\tC\t853",
                                     "Max_ZRN_IA32_1_b\t0\t857", "Max_RTL_IA32_1_a\t0\t1303", ""});

// A plain aggregate, so that a case can state its five numbers in braces. They go by position and
// share one type: moving a field would change what the rows of ReadCases mean without a compile
// error.
struct TCountsSeen {
    std::uint64_t Blocks, Truncated, OtherVersion, Outside, Unknown;
    bool operator==(const TCountsSeen&) const = default;
};

// The braces fill TCountsSeen by position, so the order here has to follow its declaration.
TCountsSeen Seen(const TLogReadCounts& counts) {
    return {counts.Blocks, counts.TruncatedBlocks, counts.OtherVersionBlocks,
            counts.LinesOutsideBlocks, counts.UnknownLines};
}

// GoogleTest finds this function through the namespace of its argument and calls it for failure
// messages, so it must stay in the namespace of TCountsSeen. Without it a mismatch would print as
// raw bytes.
void PrintTo(const TCountsSeen& c, std::ostream* out) {
    *out << "{blocks " << c.Blocks << ", truncated " << c.Truncated << ", other version "
         << c.OtherVersion << ", outside " << c.Outside << ", unknown " << c.Unknown << "}";
}

// Compares logs given as texts. The made-up names are numbered from 0 in the order of the logs and
// carry no offset suffix, so the blocks count as linked. The default stamp form knows no locale,
// which leaves the dates to the reading that serves any machine.
TLogComparison Compare(const std::vector<std::string>& logs,
                       std::size_t pieceSize = TMemoryLogReading::Unlimited) {
    TMemoryLogReading files;
    files.PieceSize = pieceSize;
    std::vector<std::string> names;
    for (const std::string& log : logs) {
        // Named as the program names the logs of a block as linked.
        names.push_back("Kestle_1.8.1_Benchmark_Target" + std::to_string(names.size()) + ".txt");
        files.Files[names.back()] = log;
    }
    return CompareLogFiles(names, files, TLocalStampForm());
}

// The cell of a candidate in a column, as the window shows it.
std::string Cell(const TComparisonTable& table, const std::string& candidate, std::size_t column) {
    // A candidate without a row gives "no row" rather than a failure, so cases without a readable
    // block can state that as their expectation. For a row that exists, at() throws if the column
    // does not.
    for (std::size_t row = 0; row < table.Candidates.size(); ++row)
        if (table.Candidates[row] == candidate)
            return CellText(table.Cells[row].at(column));
    return "no row";
}

// One fixture with what it must give. The order of the fields is the order of the braces in
// ReadCases.
struct TReadCase {
    const char* What;
    std::vector<std::string> Logs;
    // In the order blocks, truncated, other version, outside, unknown. Blocks holds the finished
    // ones that were read, so a log with one finished and one truncated block gives 1 and 1.
    TCountsSeen Counts;
    // Zero when the logs hold no finished block of a readable version; ZrnCell is then "no row".
    std::size_t Columns;
    // The cell of Max_ZRN_IA32_1_b in the first column.
    std::string ZrnCell;
};

// The bracket in a cell counts blocks, not lines: times of 857 and 901 in one block give their
// median as "879 ms (1)", in two blocks as "879 ms (2)". Empty lines between blocks count nowhere,
// so the garbage case has four lines outside: the word, the stray bytes, the candidate line
// without a header and the unended tail. A header line without its second line counts as outside
// together with the candidate line after it, which makes 2. The case of unknown lines has ten
// candidate lines, of which the first alone is valid, hence 9.
const TReadCase ReadCases[] = {
    {"CR LF", {EpycBlock}, {1, 0, 0, 0, 0}, 1, "857 ms (1)"},
    {"lone LF",
     {Lines({EpycBenchmark, EpycCpu, "Max_ZRN_IA32_1_b\t0\t857", ""}, "\n")},
     {1, 0, 0, 0, 0},
     1,
     "857 ms (1)"},
    {"lone CR",
     {Lines({EpycBenchmark, EpycCpu, "Max_ZRN_IA32_1_b\t0\t857", ""}, "\r")},
     {1, 0, 0, 0, 0},
     1,
     "857 ms (1)"},
    {"line ends mixed in one block",
     {EpycBenchmark + "\r" + EpycCpu + "\n" + "Max_ZRN_IA32_1_b\t0\t857\r\n\n"},
     {1, 0, 0, 0, 0},
     1,
     "857 ms (1)"},
    {"an empty line ends a block, even as LF CR",
     {EpycBenchmark + "\n" + EpycCpu + "\nMax_ZRN_IA32_1_b\t0\t857\n\r"},
     {1, 0, 0, 0, 0},
     1,
     "857 ms (1)"},
    {"last block truncated at the end of the log",
     {EpycBlock + Lines({EpycLaterBenchmark, EpycCpu, "Max_ZRN_IA32_1_b\t0\t900"})},
     {1, 1, 0, 0, 0},
     1,
     "857 ms (1)"},
    {"last line torn by a killed writer, the next run on a fresh line",
     {Lines({EpycLaterBenchmark, EpycCpu}) + "Max_ZRN_IA32_1_b\t0\t9" + "\r\n" + EpycBlock},
     {1, 1, 0, 0, 0},
     1,
     "857 ms (1)"},
    {"torn in the first header line",
     {"[23 Dec 2026 08:00:00] Running \"kes\r\n" + EpycBlock},
     {1, 0, 0, 1, 0},
     1,
     "857 ms (1)"},
    {"first header line without the second",
     {Lines({EpycBenchmark, "Max_ZRN_IA32_1_b\t0\t1", ""}) + EpycBlock},
     {1, 0, 0, 2, 0},
     1,
     "857 ms (1)"},
    {"garbage before, between and after blocks",
     {"garbage\r\n\r\n" + EpycBlock + std::string("\x01\xFF\xFE\r\nMax_ZRN_IA32_1_b\t0\t1\r\n") +
      EpycBlock + "PK\x03\x04"},
     {2, 0, 0, 4, 0},
     1,
     "857 ms (2)"},
    {"unknown lines inside a block",
     {Lines({EpycBenchmark, EpycCpu, "Max_ZRN_IA32_1_b\t0\t857", "Max_ZRN_IA32_1_b\tx\t857",
             "Max_ZRN_IA32_1_b\t0\t-857", "Max_ZRN_IA32_1_b\t0\t85 7", "Max ZRN\t0\t857",
             "\tPassed", "Max_ZRN_IA32_1_b\tPassed\t1", "Max_ZRN_IA32_1_b\t0\t1234567890",
             "Max_ZRN_IA32_1_b", "Max_ZRN_IA32_1_b\tC\t1\t2", ""})},
     {1, 0, 0, 0, 9},
     1,
     "857 ms (1)"},
    {"address digits 0 to 9 and A to F, in upper case",
     {Lines({EpycBenchmark, EpycCpu, "Max_ZRN_IA32_1_b\t0\t857", "Max_ZRN_IA32_1_b\tF\t901",
             "Max_ZRN_IA32_1_b\tf\t1", ""})},
     {1, 0, 0, 0, 1},
     1,
     "879 ms (1)"},
    {"a block of a newer format and one whose version is no version",
     {Lines({FutureFormat, EpycCpu, "Max_ZRN_IA32_1_b\t0\t1", "",
             "[22 Dec 2026 09:40:00] Running \"kestle-bv\" benchmark version x with compiler "
             "settings: \"\".",
             EpycCpu, "Max_ZRN_IA32_1_b\t0\t1", ""}) +
      EpycBlock},
     {1, 0, 2, 0, 0},
     1,
     "857 ms (1)"},
    {"a truncated block of a newer format counts as of another version",
     {Lines({FutureFormat, EpycCpu, "Max_ZRN_IA32_1_b\t0\t1"})},
     {0, 0, 1, 0, 0},
     0,
     "no row"},
    {"empty log", {""}, {0, 0, 0, 0, 0}, 0, "no row"},
    {"a line of 100 000 bytes without a line end",
     {std::string(100000, 'x')},
     {0, 0, 0, 1, 0},
     0,
     "no row"},
    {"two machines",
     {EpycBlock, Lines({NorthwoodBenchmark, NorthwoodCpu, "Max_ZRN_IA32_1_b\t0\t2100", ""})},
     {2, 0, 0, 0, 0},
     2,
     "857 ms (1)"},
    {"one machine at two clocks is one column",
     {EpycBlock, Lines({EpycLaterBenchmark, EpycOtherClock, "Max_ZRN_IA32_1_b\t0\t901", ""})},
     {2, 0, 0, 0, 0},
     1,
     "879 ms (2)"},
    {"two versions on one machine",
     {EpycBlock + Lines({EpycNext, EpycCpu, "Max_ZRN_IA32_1_b\t0\t700", ""})},
     {2, 0, 0, 0, 0},
     2,
     "857 ms (1)"},
};

// The result must be the same at each piece size, so the reader may not depend on where a read
// stops. At one byte even the CR and LF of a single line end arrive apart and must still count as
// one.
TEST(LogReaderTest, EachFixtureGivesItsCountsAndCells) {
    // Pieces of 1 to 3 bytes put each line end across a read boundary somewhere.
    for (const std::size_t pieceSize :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, TMemoryLogReading::Unlimited}) {
        for (const TReadCase& example : ReadCases) {
            // Each pair of case and piece size gets a fresh reading, so a failure points at that
            // pair alone.
            const TLogComparison comparison = Compare(example.Logs, pieceSize);
            const auto context =
                std::string(example.What) + ", pieces of " + std::to_string(pieceSize);
            EXPECT_EQ(Seen(comparison.Counts), example.Counts) << context;
            EXPECT_EQ(comparison.Table.Columns.size(), example.Columns) << context;
            // With no column there is no candidate row either, so Cell returns before it looks up
            // column 0.
            EXPECT_EQ(Cell(comparison.Table, "Max_ZRN_IA32_1_b", 0), example.ZrnCell) << context;
            // A log counts as read even when it is empty or holds nothing but garbage.
            EXPECT_EQ(comparison.LogsRead, example.Logs.size()) << context;
            EXPECT_TRUE(comparison.Unreadable.empty()) << context;
        }
    }
}

// Takes the two header lines apart directly, without a log around them, and also covers pairs that
// must be refused.
TEST(LogReaderTest, HeaderFieldsAreReadBack) {
    const auto header = ReadLogHeader(NorthwoodBenchmark, NorthwoodCpu);
    // Stops the test here if the header was refused, as the lines below dereference the optional.
    ASSERT_TRUE(header);
    EXPECT_EQ(header->RunKind, TRunKind::rkBenchmark);
    // The stamp is kept as written; turning it into a date is a separate step, tested below.
    EXPECT_EQ(header->Stamp, "22.12.2026 14:05:09");
    EXPECT_EQ(header->ProgramFileName, "kestle-bv");
    EXPECT_EQ(header->ProgramVersion, "1.8.1");
    EXPECT_EQ(header->BuildSettings, "R- Q- O+");
    EXPECT_EQ(header->OsDescription, "Linux 6.1");
    // The description ends before the slash and still holds the clock with its decimal comma,
    // since SplitCpuClock takes that out later.
    EXPECT_EQ(header->CpuDescription, "Pentium 4 [Northwood] (GenuineIntel, type 0, family 00F, "
                                      "model 02, stepping 9), 2793,4 MHz, 2 logical CPUs, 1 "
                                      "physical CPUs");
    EXPECT_EQ(header->CpuFeatures, "Intel MMX SSE SSE2");

    // A program named with the other run kind's phrase is still read by the first.
    const auto odd = ReadLogHeader("[1/2/26 2:05:09 PM] Running \"a\" validation version b\" "
                                   "benchmark version 1.8.1 with compiler settings: \"\".",
                                   "OS: \"\". CPU :\"x / \".");
    ASSERT_TRUE(odd);
    // The text holds " validation version " before " benchmark version ", and the earlier phrase
    // decides both the run kind and where the program's name ends.
    EXPECT_EQ(odd->RunKind, TRunKind::rkValidation);
    EXPECT_EQ(odd->ProgramFileName, "a");
    // Without the slash that starts the feature list the second line is no header line, and the
    // pair is refused.
    EXPECT_FALSE(ReadLogHeader(EpycBenchmark, "OS: \"x\". CPU :\"no feature list\"."));
    // One blank after the closing full stop is enough for a refusal: the line must match to its
    // very end.
    EXPECT_FALSE(ReadLogHeader(EpycBenchmark + " ", EpycCpu));
}

// Covers three steps in turn: cutting the time off a stamp, reading the remaining text as a date,
// and splitting the clock from a CPU description.
TEST(LogReaderTest, DatesAndClocksOfRecordedStamps) {
    // StampDate works on the text and need not understand the date. It also drops a day-half mark
    // in front of the time, as in "26. 12. 22. PM 2:05:09", and returns a stamp without a time
    // unchanged.
    const std::pair<const char*, const char*> stamps[] = {
        {"22 Dec 2026 07:12:12", "22 Dec 2026"},
        {"22.12.2026 00:00:01", "22.12.2026"},
        {"12/22/26 2:05:09 PM", "12/22/26"},
        {"26. 12. 22. PM 2:05:09", "26. 12. 22."},
        {"no time at all", "no time at all"},
        {"2026/01/05 13時02分03秒", "2026/01/05"},
        {"5.1.2026 13.02.03", "5.1.2026"},
        {"26. 1. 5. 오후 1시 2분 3초", "26. 1. 5."},
        {"٥‏/١‏/٢٠٢٦ ١:٠٢:٠٣ م", "٥‏/١‏/٢٠٢٦"},
    };
    for (const auto& [stamp, date] : stamps)
        EXPECT_EQ(StampDate(stamp), date) << stamp;

    using TDate = std::optional<std::tuple<int, int, int>>;
    // The rule is to give a date only if one reading is possible. "25/12/2026" can be nothing but
    // 25 December, while "05/06/2026" may be June or May. With a two-digit year that year may also
    // stand first: "25/12/26" could be 2026-12-25 or 2025-12-26 and is refused, "12/31/26" leaves
    // the month-first order alone. Likewise "31-12-05" may be 2031-12-05 or 31 December 2005, but
    // no month has 32 days, so "32-12-05" must be 2032-12-05.
    const std::pair<const char*, TDate> dates[] = {
        {"22 Dec 2026", std::tuple{2026, 12, 22}},
        {"Dec 22, 2026", std::tuple{2026, 12, 22}},
        {"2026-12-22", std::tuple{2026, 12, 22}},
        {"22.12.2026", std::tuple{2026, 12, 22}},
        {"05.06.2026", std::tuple{2026, 6, 5}},
        {"12/22/2026", std::tuple{2026, 12, 22}},
        {"12/22/26", std::tuple{2026, 12, 22}},
        {"2026. 12. 22.", std::tuple{2026, 12, 22}},
        // A year has two digits or four: a one-digit last number is the day.
        {"26. 1. 5.", std::tuple{2026, 1, 5}},
        {"26/1/5", std::tuple{2026, 1, 5}},
        {"5.1.5", std::nullopt},
        // Arabic-Indic digits, with the right-to-left marks beside them.
        {"\xd9\xa2\xd9\xa2\xe2\x80\x8f/\xd9\xa1\xd9\xa2\xe2\x80\x8f/"
         "\xd9\xa2\xd9\xa0\xd9\xa2\xd9\xa6",
         std::tuple{2026, 12, 22}},
        {"\xdb\xb2\xdb\xb0\xdb\xb2\xdb\xb6/\xdb\xb1/\xdb\xb5", std::tuple{2026, 1, 5}},
        // Dots without blanks put the day first whatever the year's digits.
        {"22.12.26", std::tuple{2026, 12, 22}},
        {"05.06.26", std::tuple{2026, 6, 5}},
        // Forms that locales write in more than one order are read only
        // where the numbers allow one date.
        {"26. 12. 22.", std::nullopt},
        {"05/06/2026", std::nullopt},
        {"25/12/2026", std::tuple{2026, 12, 25}},
        {"05/06/26", std::nullopt},
        {"25/12/26", std::nullopt},
        {"12/31/26", std::tuple{2026, 12, 31}},
        {"26-12-05", std::nullopt},
        {"31-12-05", std::nullopt},
        {"32-12-05", std::tuple{2032, 12, 5}},
        {"13/13/2026", std::nullopt},
        {"5.6.2026.7", std::nullopt},
        {"22 Dec 26", std::nullopt},
        {"32 Dec 2026", std::nullopt},
        {"Dec 2026", std::nullopt},
        {"today", std::nullopt},
    };
    // The text goes into the failure message, as the numbers alone would not tell which row
    // failed.
    for (const auto& [text, expected] : dates) {
        const auto read = ReadStampDate(text);
        // Brings the result into the form of the table, where nullopt stands for a refused text,
        // so read and refused dates share one expectation.
        EXPECT_EQ(read ? TDate(std::tuple{read->Year, read->Month, read->Day}) : std::nullopt,
                  expected)
            << text;
    }

    // ClockMHz is empty where the description holds no clock; Machine must then equal the
    // description.
    struct TClockCase {
        const char* Description;
        const char* Machine;
        std::optional<double> ClockMHz;
    };
    // The clock goes together with the comma before it, whether it stands in the middle or at the
    // end, so no double comma is left. "2 MHz" inside a brand name is not set off by commas and
    // stays.
    const TClockCase clocks[] = {
        {"AMD EPYC (AuthenticAMD, type 0, family 0AF, model 01, stepping 1), 2445.4 MHz, 15 CPU "
         "cores, 1 physical CPUs",
         "AMD EPYC (AuthenticAMD, type 0, family 0AF, model 01, stepping 1), 15 CPU cores, 1 "
         "physical CPUs",
         2445.4},
        {"Intel Pentium III [Coppermine] (GenuineIntel, type 0, family 6, model 8, stepping 6), "
         "798,7 MHz",
         "Intel Pentium III [Coppermine] (GenuineIntel, type 0, family 6, model 8, stepping 6)",
         798.7},
        {"Brand 2 MHz edition", "Brand 2 MHz edition", std::nullopt},
    };
    for (const TClockCase& example : clocks) {
        const TMachineClock split = SplitCpuClock(example.Description);
        EXPECT_EQ(split.Machine, example.Machine);
        // The comparison is exact: "798,7" must give the same double as the literal 798.7.
        EXPECT_EQ(split.ClockMHz, example.ClockMHz) << example.Description;
    }
}

// Three blocks in two logs meet in one column. The times come from the benchmark blocks, the
// verdicts from the validation, and both show in the same cell.
TEST(LogComparisonTest, MediansValidationsAndTheFastest) {
    // Ulk both fails and passes here, and the failure must win whatever follows it. TQW passes
    // without having a time anywhere, so its cell is the verdict alone.
    const std::string validation = Lines(
        {EpycValidation, EpycCpu, "Max_ZRN_IA32_1_b\t0\t1", "Max_ZRN_IA32_1_b\tPassed",
         "Max_Ulk_IA32_1_b\tFailed", "Max_Ulk_IA32_1_b\tPassed", "Max_TQW_IA32_1_a\tPassed", ""});
    // ZRN has two lines in this block and one in EpycBlock: 857, 900 and 910 give the median 900
    // over two blocks. A median of the blocks' own medians would be 881.
    const std::string later = Lines({EpycLaterBenchmark, EpycOtherClock, "Max_ZRN_IA32_1_b\t0\t900",
                                     "Max_ZRN_IA32_1_b\t0\t910", "Max_Ulk_IA32_1_b\tC\t700", ""});
    const TLogComparison comparison = Compare({EpycBlock + later, validation});
    const TComparisonTable& table = comparison.Table;
    // Checked before the cells, since the lookups below need the column to exist.
    ASSERT_EQ(table.Columns.size(), 1u);
    // The median over the lines of the column's blocks; the count is of blocks.
    EXPECT_EQ(Cell(table, "Max_ZRN_IA32_1_b", 0), "900 ms (2)");
    // An even number of lines takes the mean of the middle two: (853 + 700) / 2 = 776.5.
    EXPECT_EQ(Cell(table, "Max_Ulk_IA32_1_b", 0), "776.5 ms (2) Failed");
    EXPECT_EQ(Cell(table, "Max_TQW_IA32_1_a", 0), "Passed");
    // The benchmark line copied into the validation block counts nothing.
    EXPECT_EQ(table.Columns[0].Blocks, 3u);
    // A candidate that failed is no recommendation, however fast.
    EXPECT_EQ(table.Columns[0].FastestImplementations, std::vector<std::string>{"Max_ZRN_IA32_1"});
    // The block of the 23rd was read before the validation of the 22nd.
    EXPECT_EQ(
        ColumnTitle(table.Columns[0]),
        "AMD EPYC (AuthenticAMD, type 0, family 0AF, model 01, stepping 1), 15 CPU cores, 1 "
        "physical CPUs, 2445.4-3001.0 MHz; version 1.8.1; as linked; 2026-12-22 to 2026-12-23");
    // Neither the order read, which begins with Ulk, nor the alphabet, which puts Ulk before ZRN:
    // known candidates have an order of their own in the program.
    EXPECT_EQ(table.Candidates, (std::vector<std::string>{"Max_RTL_IA32_1_a", "Max_TQW_IA32_1_a",
                                                          "Max_ZRN_IA32_1_b", "Max_Ulk_IA32_1_b"}));
}

// A tie at the lowest median recommends each implementation that reaches it, not the first one
// found.
TEST(LogComparisonTest, EqualMediansOfTwoImplementationsAreBothFastest) {
    // ZRN reaches 800 ms with two copies but must be named once. Ulk counts by its better copy:
    // 800 of copy b, not 900 of copy a.
    const TLogComparison comparison = Compare({Lines(
        {EpycBenchmark, EpycCpu, "Max_ZRN_IA32_1_b\t0\t800", "Max_ZRN_IA32_1_c\tC\t800",
         "Max_Ulk_IA32_1_b\tC\t800", "Max_Ulk_IA32_1_a\t8\t900", "Max_Other_z\t4\t800", ""})});
    const TComparisonTable& table = comparison.Table;
    // The names are the candidates without their last part, in the order of the rows.
    EXPECT_EQ(table.Columns[0].FastestImplementations,
              (std::vector<std::string>{"Max_ZRN_IA32_1", "Max_Ulk_IA32_1", "Max_Other"}));
    // Names this program does not know come last.
    EXPECT_EQ(table.Candidates.back(), "Max_Other_z");
    EXPECT_TRUE(table.Cells[0][0].Fastest);
    // Row 2 is the copy of Ulk at 900 ms. The mark goes to single copies, so it stays unmarked
    // although its implementation is among the fastest.
    EXPECT_FALSE(table.Cells[2][0].Fastest);
}

// The blocks are alike but for the time, so what separates the columns here is the file name
// alone.
TEST(LogComparisonTest, EachPlacementOfTheBlockHasItsOwnColumn) {
    // The time is different in each file, so that a cell shows which files went into its column.
    const auto block = [](const char* milliseconds) {
        return Lines(
            {EpycBenchmark, EpycCpu, std::string("Max_ZRN_IA32_1_b\t0\t") + milliseconds, ""});
    };
    TMemoryLogReading files;
    files.Files["Kestle_1.8.1_Benchmark_Epyc.txt"] = block("800");
    // The folder in front must not hide the suffix: this log and the one of the same name without
    // a folder belong to one column.
    files.Files["/logs/Kestle_1.8.1_Benchmark_Epyc_L32.txt"] = block("900");
    files.Files["Kestle_1.8.1_Benchmark_Epyc_L32.txt"] = block("1000");
    // Names that do not tell the placement: renamed, or an offset no block takes.
    files.Files["lab-pc.txt"] = block("700");
    // The name has the form of an offset suffix, but 8 is not an offset that the block can take.
    // It therefore counts as unknown and not as linked.
    files.Files["Kestle_1.8.1_Benchmark_Epyc_L8.txt"] = block("600");
    const TLogComparison comparison = CompareLogFiles(
        {"Kestle_1.8.1_Benchmark_Epyc.txt", "/logs/Kestle_1.8.1_Benchmark_Epyc_L32.txt",
         "Kestle_1.8.1_Benchmark_Epyc_L32.txt", "lab-pc.txt", "Kestle_1.8.1_Benchmark_Epyc_L8.txt"},
        files, TLocalStampForm());
    const TComparisonTable& table = comparison.Table;
    // Five logs make three columns: one as linked, two at offset 32 and two of unknown placement.
    ASSERT_EQ(table.Columns.size(), 3u);
    EXPECT_EQ(table.Columns[0].Placement, TBlockPlacement::bpAsLinked);
    EXPECT_EQ(table.Columns[1].Placement, TBlockPlacement::bpLineOffset32);
    // Unknown is an empty optional, not a value of the enumeration, so it cannot be mistaken for a
    // placement.
    EXPECT_EQ(table.Columns[2].Placement, std::nullopt);
    EXPECT_EQ(Cell(table, "Max_ZRN_IA32_1_b", 0), "800 ms (1)");
    // The mean of 900 and 1000, which shows that both logs at offset 32 were joined.
    EXPECT_EQ(Cell(table, "Max_ZRN_IA32_1_b", 1), "950 ms (2)");
    // The mean of 700 and 600, from the renamed log and the one with the impossible offset.
    EXPECT_EQ(Cell(table, "Max_ZRN_IA32_1_b", 2), "650 ms (2)");
    const std::string machine = "AMD EPYC (AuthenticAMD, type 0, family 0AF, model 01, stepping "
                                "1), 15 CPU cores, 1 physical CPUs, 2445.4 MHz; version 1.8.1; ";
    EXPECT_EQ(ColumnTitle(table.Columns[1]), machine + "line offset 32; 2026-12-22");
    EXPECT_EQ(ColumnTitle(table.Columns[2]), machine + "placement unknown; 2026-12-22");
}

// Blocks as linked of this very build lay where its linker put the block:
// the titles name that offset, and the summary says where a column at that
// offset measured the same copies at the same addresses. Another build of
// the version may have put it elsewhere.
TEST(LogComparisonTest, AsLinkedNamesItsOffsetOnThisBuild) {
    TMemoryLogReading files;
    // Both files hold the same text, so any difference between the two columns comes from the
    // placement.
    files.Files["Kestle_1.8.1_Benchmark_Epyc.txt"] = EpycBlock;
    files.Files["Kestle_1.8.1_Benchmark_Epyc_L32.txt"] = EpycBlock;
    const std::vector<std::string> names{"Kestle_1.8.1_Benchmark_Epyc.txt",
                                         "Kestle_1.8.1_Benchmark_Epyc_L32.txt"};
    const std::string machine = "AMD EPYC (AuthenticAMD, type 0, family 0AF, model 01, stepping "
                                "1), 15 CPU cores, 1 physical CPUs, 2445.4 MHz; version 1.8.1; ";
    // The build is described by its version, its compiler settings and the line offset of its
    // block. Version and settings here equal those in the log's header, which is what lets the
    // offset be named.
    const TLogComparison same =
        CompareLogFiles(names, files, TLocalStampForm(), TThisBuild{"1.8.1", "R- Q- O+", 32});
    // The offset is added to the words "as linked"; the column does not merge with the one at
    // offset 32, though both lie alike.
    EXPECT_EQ(ColumnTitle(same.Table.Columns[0]),
              machine + "as linked (line offset 32 on this build); 2026-12-22");
    EXPECT_EQ(ColumnShortNames(same.Table)[0].Run, "as linked (line offset 32 on this build)");
    EXPECT_EQ(ColumnTitle(same.Table.Columns[1]), machine + "line offset 32; 2026-12-22");
    EXPECT_EQ(ComparisonSummary(same),
              "2 logs read: 2 blocks. On this build the block as linked lies at line offset 32: "
              "as linked and line offset 32 place every copy alike.");
    // The CSV is for other programs, so the remark on this build stays out of the placement field.
    EXPECT_NE(ComparisonCsv(same.Table).find(",as linked\r\n"), std::string::npos)
        << "the CSV keeps its values";

    // At offset 16 there is no second column that lies like the linked one, so the summary has
    // nothing to add.
    const TLogComparison apart =
        CompareLogFiles(names, files, TLocalStampForm(), TThisBuild{"1.8.1", "R- Q- O+", 16});
    EXPECT_EQ(ComparisonSummary(apart), "2 logs read: 2 blocks.");
    // One build differs in the settings and one in the version; either is enough to keep the
    // offset out of the title.
    for (const TThisBuild& other :
         {TThisBuild{"1.8.1", "R+ Q- O+", 32}, TThisBuild{"1.9.0", "R- Q- O+", 32}}) {
        const TLogComparison elsewhere = CompareLogFiles(names, files, TLocalStampForm(), other);
        EXPECT_EQ(ColumnTitle(elsewhere.Table.Columns[0]), machine + "as linked; 2026-12-22");
        EXPECT_EQ(ComparisonSummary(elsewhere), "2 logs read: 2 blocks.");
    }
}

// Uses real files instead of the in-memory reading, since folders, rights and pipes are matters of
// the system. One bad name must not end the run: the log among them is still compared.
TEST(LogComparisonTest, MissingLogsAndFoldersAreNamedAndTheRestIsRead) {
    const TScratchFolder scratch("compare");
    const std::string folder = scratch.Path;
    const std::string log = folder + "/Kestle_1.8.1_Benchmark_Dothan.txt";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // rights and the state of the file are taken.
    std::ofstream(log, std::ios::binary) << EpycBlock;
    // A log the user may only read is read all the same, and left as it was.
    chmod(log.c_str(), 0444);
    struct stat before {};
    stat(log.c_str(), &before);

    // A pipe under a log's name must not hang the reading.
    const std::string pipe = folder + "/pipe.txt";
    // Opening a pipe for reading normally waits for a writer, and there is none here, so the
    // file's kind has to be found out without such a wait.
    mkfifo(pipe.c_str(), 0600);

    // The readable log stands between bad names, which shows that reading goes on after a failure.
    // The failures are reported in the order of the names.
    const TLogComparison comparison = CompareLogFiles({folder, log, folder + "/missing.txt", pipe},
                                                      SystemLogReading(), TLocalStampForm());
    EXPECT_EQ(comparison.LogsRead, 1u);
    EXPECT_EQ(comparison.Table.Columns.size(), 1u);
    // Asserted because the checks below index the list.
    ASSERT_EQ(comparison.Unreadable.size(), 3u);
    EXPECT_EQ(comparison.Unreadable[2].Message,
              "Cannot read the log file \"" + pipe + "\": it is not a regular file.");
    EXPECT_EQ(comparison.Unreadable[0].FileName, folder);
    EXPECT_EQ(comparison.Unreadable[0].Message,
              "Cannot read the log file \"" + folder + "\": Is a directory.");
    EXPECT_EQ(comparison.Unreadable[1].Message, "Cannot read the log file \"" + folder +
                                                    "/missing.txt\": No such file or directory.");
    // Folder, missing file and pipe are counted together as unreadable logs, while "1 log read"
    // counts the others.
    EXPECT_EQ(ComparisonSummary(comparison), "1 log read: 1 block; 3 logs unreadable.");

    struct stat after {};
    stat(log.c_str(), &after);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mode, before.st_mode);
    // The log and the pipe are the two entries: the reading has left no further file in the
    // folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              2);
}

// Short dates with the month first and no leading zeros, as one locale
// writes them and another writes the day first.
class TMonthFirstLocale final : public TFakeUserLocale {
public:
    // Gives 5 January 2026 as "1/5/26". The year is its last two digits without padding.
    std::string FormatShortDate(const TCalendarDate& date) const override {
        return std::to_string(date.Month) + "/" + std::to_string(date.Day) + "/" +
               std::to_string(date.Year % 100);
    }
};

// "6/5/26" alone may be June or May. If the block was recorded on this machine, the user's locale
// settles the order; the cases change the machine and the locale to show that both must fit.
TEST(LogComparisonTest, StampsOfThisMachineInTheLocalFormAreDatedInItsOrder) {
    const auto header = [](const char* stamp) {
        return "[" + std::string(stamp) +
               "] Running \"kestle-bv\" benchmark version 1.8.1 with compiler settings: \"R- Q- "
               "O+\".";
    };
    TMemoryLogReading files;
    // The later date comes first in the log. Dates that are understood are sorted, so January
    // leads; texts that are not keep the order in which they were read.
    files.Files["log.txt"] =
        Lines({header("6/5/26 8:00:00"), EpycCpu, "Max_ZRN_IA32_1_b\t0\t857", "",
               header("1/5/26 7:12:12"), EpycCpu, "Max_ZRN_IA32_1_b\t0\t857", ""});
    // Given without the clock, yet it has to match blocks whose header names 2445.4 MHz.
    const std::string epyc = "AMD EPYC (AuthenticAMD, type 0, family 0AF, model 01, stepping 1), "
                             "15 CPU cores, 1 physical CPUs";
    const TMonthFirstLocale locale;
    struct TCase {
        TLocalStampForm Form;
        const char* FirstDate;
        const char* LastDate;
    };
    // The first case has the right machine and a locale that writes such dates. The others lack in
    // turn the locale, the right machine and a locale whose form fits, and each falls back to the
    // text of the stamps.
    const TCase cases[] = {
        {TLocalStampForm(locale, epyc), "2026-01-05", "2026-06-05"},
        // As written, in the order read: the form alone does not tell them.
        {TLocalStampForm(), "6/5/26", "1/5/26"},
        {TLocalStampForm(locale, "Intel Xeon, 8 CPU cores"), "6/5/26", "1/5/26"},
        {TLocalStampForm(TFakeUserLocale(), epyc), "6/5/26", "1/5/26"},
    };
    for (const TCase& c : cases) {
        // Copies the column, because the comparison it comes from is a temporary that ends with
        // this statement.
        const TComparisonColumn column =
            CompareLogFiles({"log.txt"}, files, c.Form).Table.Columns.at(0);
        EXPECT_EQ(column.FirstDate, c.FirstDate);
        EXPECT_EQ(column.LastDate, c.LastDate);
    }
}

// A form without leading zeros reads only what it writes: "01/05/26", as a
// day-first locale writes 1 May, is left to the reading of any machine's
// stamps, where its numbers give no one date.
TEST(LogComparisonTest, TheLocalFormReadsNoLeadingZerosItDoesNotWrite) {
    const TLocalStampForm form(TMonthFirstLocale(), "AMD EPYC");
    using TDate = std::optional<std::tuple<int, int, int>>;
    // "1/5/26" depends on the local form, as its numbers alone allow several dates. "12/25/26" has
    // one possible reading in any case.
    const struct {
        const char* Stamp;
        TDate Date;
    } cases[] = {
        {"1/5/26 7:12:12", std::tuple{2026, 1, 5}},
        {"12/25/26 7:12:12", std::tuple{2026, 12, 25}},
        {"01/05/26 7:12:12", std::nullopt},
        {"1/05/26 7:12:12", std::nullopt},
    };
    for (const auto& c : cases) {
        TLogBlockHeader header;
        header.Stamp = c.Stamp;
        // The same name as in the form above. With another one the stamps would count as those of
        // a foreign machine, and the local form would not be tried.
        header.CpuDescription = "AMD EPYC";
        // Called on a bare header, without a log, so the test sees the date of one block and not
        // the range of a column.
        const auto read = ReadBlockDate(header, form);
        const TDate date = read ? TDate{{read->Year, read->Month, read->Day}} : std::nullopt;
        EXPECT_EQ(date, c.Date) << c.Stamp;
    }
}

// What was read before a failure still counts, and the log is reported as unreadable as well.
TEST(LogComparisonTest, ReadFailingHalfwayKeepsTheBlocksBefore) {
    TMemoryLogReading files;
    files.Files["log.txt"] = EpycBlock + EpycBlock + EpycBlock;
    // Ten bytes into the second block, so one block is complete and the next is cut within its
    // first header line.
    files.FailReadAfter = EpycBlock.size() + 10;
    // Small enough that the first block takes many reads, so the failure comes after several good
    // ones.
    files.PieceSize = 16;
    const TLogComparison comparison = CompareLogFiles({"log.txt"}, files, TLocalStampForm());
    EXPECT_EQ(comparison.Counts.Blocks, 1u);
    ASSERT_EQ(comparison.Unreadable.size(), 1u);
    // The message is the one given by the reading itself, passed on unchanged.
    EXPECT_EQ(comparison.Unreadable[0].Message, "read failed");
    EXPECT_EQ(Cell(comparison.Table, "Max_ZRN_IA32_1_b", 0), "857 ms (1)");
}

// The summary lists the kinds of skipped input in a fixed order, not in the order they occur: the
// line outside comes first in the log and last in the text.
TEST(LogComparisonTest, SummaryNamesWhatWasSkipped) {
    // The last block lacks its empty line and so is truncated; the unknown line in it is not
    // mentioned in the summary. The second log is empty but counts among the two read.
    const TLogComparison comparison =
        Compare({"junk\r\n" + EpycBlock + Lines({FutureFormat, EpycCpu, ""}) +
                     Lines({EpycBenchmark, EpycCpu, "what?", "Max_ZRN_IA32_1_b\t0\t1"}),
                 ""});
    EXPECT_EQ(ComparisonSummary(comparison),
              "2 logs read: 1 block; skipped: 1 truncated block, 1 block of another version, 1 "
              "line outside blocks.");
}

// Two machines, the second without one candidate, the first with a failure.
TLogComparison TwoMachines() {
    // Ulk has the lowest time on the first machine, 853 ms, but failed there, so ZRN with 857 is
    // the fastest. On the second machine Ulk has neither a time nor a verdict, which gives an
    // empty cell.
    return Compare({Lines({EpycBenchmark, EpycCpu, "Max_ZRN_IA32_1_b\t0\t857",
                           "Max_Ulk_IA32_1_b\tC\t853", "Max_TQW_IA32_1_a\t4\t1700", ""}) +
                        Lines({EpycValidation, EpycCpu, "Max_Ulk_IA32_1_b\tFailed", ""}),
                    Lines({NorthwoodBenchmark, NorthwoodCpu, "Max_ZRN_IA32_1_b\t0\t2100",
                           "Max_TQW_IA32_1_a\t4\t1050", ""})});
}

// Checks the whole table in milliseconds first, then parts of the view relative to a reference
// column.
TEST(ComparisonExportTest, MarkdownOfTwoMachines) {
    const TComparisonTable table = TwoMachines().Table;
    EXPECT_EQ(
        ComparisonMarkdown(table),
        "| Candidate | AMD EPYC (AuthenticAMD, type 0, family 0AF, model 01, stepping 1), 15 CPU "
        "cores, 1 physical CPUs, 2445.4 MHz; version 1.8.1; as linked; 2026-12-22 | Pentium 4 "
        "[Northwood] (GenuineIntel, type 0, family 00F, model 02, stepping 9), 2 logical CPUs, 1 "
        "physical CPUs, 2793.4 MHz; version 1.8.1; as linked; 2026-12-22 |\n"
        "| --- | ---: | ---: |\n"
        "| Max_TQW_IA32_1_a | 1700 ms (1) | **1050 ms (1)** |\n"
        "| Max_ZRN_IA32_1_b | **857 ms (1)** | 2100 ms (1) |\n"
        "| Max_Ulk_IA32_1_b | 853 ms (1) Failed |  |\n"
        "| Fastest implementation | too few runs: Max_ZRN_IA32_1, Max_TQW_IA32_1 | too few runs: "
        "Max_TQW_IA32_1, Max_ZRN_IA32_1 |\n");
    // The reference counts from 0 here, so 1 is the Pentium. The ratios divide by its medians:
    // 1700 / 1050 = 1.62 and 857 / 2100 = 0.41.
    const std::string relative = ComparisonMarkdown(table, 1);
    EXPECT_NE(relative.find("2026-12-22 (reference) |\n"), std::string::npos);
    // Every ratio of the reference column is 1: none is marked.
    // One line against one: nothing is told, and nothing marked.
    EXPECT_NE(relative.find("| Max_TQW_IA32_1_a | 1.62; too few runs: at least 5 of each needed | "
                            "1.00 |\n"),
              std::string::npos);
    EXPECT_NE(relative.find("| Max_ZRN_IA32_1_b | 0.41; too few runs: at least 5 of each needed | "
                            "1.00 |\n"),
              std::string::npos);
    // The reference has no time for Ulk, so there is nothing to divide by and both cells stay
    // empty, the failure mark included.
    EXPECT_NE(relative.find("| Max_Ulk_IA32_1_b |  |  |\n"), std::string::npos);
}

// The ratios on the Pentium are 800 / 400 = 2.00, 900 / 1800 = 0.50, 200 / 1000 = 0.20 and 1006 /
// 2000 = 0.503, shown as 0.50.
TEST(ComparisonExportTest, RelativeViewMarksNoRatioThatItsLinesDoNotShowFaster) {
    // TQW is the faster on the Pentium, but gains far less over the EPYC
    // than ZRN does; the Ulk copy that failed is no candidate for the mark;
    // and one line against one shows no candidate faster.
    const TComparisonTable table =
        Compare(
            {Lines({EpycBenchmark, EpycCpu, "Max_TQW_IA32_1_a\t4\t400", "Max_ZRN_IA32_1_b\t0\t1800",
                    "Max_Ulk_IA32_1_b\tC\t1000", "Max_Ulk_IA32_1_c\t0\t2000", ""}),
             Lines({NorthwoodBenchmark, NorthwoodCpu, "Max_TQW_IA32_1_a\t4\t800",
                    "Max_ZRN_IA32_1_b\t0\t900", "Max_Ulk_IA32_1_b\tC\t200",
                    "Max_Ulk_IA32_1_c\t0\t1006", "", EpycValidation, NorthwoodCpu,
                    "Max_Ulk_IA32_1_b\tFailed", ""})})
            .Table;
    ASSERT_EQ(table.Columns.size(), 2u);
    const std::string relative = ComparisonMarkdown(table, 0);
    // With n lines against n the smallest p-value is 2 / C(2n, n): 2 / 70 = 0.029 for four and 2 /
    // 252 = 0.008 for five. Several candidates are tested together here, which lowers the limit
    // below 0.05 / 1, so four would not do.
    const std::string fewRuns = "; too few runs: at least 5 of each needed |\n";
    EXPECT_NE(relative.find("| Max_TQW_IA32_1_a | 1.00 | 2.00" + fewRuns), std::string::npos)
        << relative;
    EXPECT_NE(relative.find("| Max_ZRN_IA32_1_b | 1.00 | 0.50" + fewRuns), std::string::npos);
    EXPECT_NE(relative.find("| Max_Ulk_IA32_1_b | 1.00 | 0.20" + fewRuns), std::string::npos);
    EXPECT_NE(relative.find("| Max_Ulk_IA32_1_c | 1.00 | 0.50" + fewRuns), std::string::npos);
    // The milliseconds mark the lowest median as before.
    const TCellVerdicts verdicts = CellVerdicts(table, 0);
    // Without verdicts the mark follows the medians: among the copies that did not fail, 800 ms is
    // the lowest on the Pentium.
    EXPECT_TRUE(MarkedFastest(table, 0, 1, nullptr));
    EXPECT_FALSE(MarkedFastest(table, 0, 1, &verdicts));
    EXPECT_FALSE(MarkedFastest(table, 1, 1, &verdicts));
}

// A short name takes as little of the description as separates the machines, and names the run
// only where one machine has several columns.
TEST(ComparisonExportTest, ShortNamesTellTheColumnsApart) {
    // Builds the header from a CPU description and a version, so that a case can vary one of them
    // while the rest stays equal.
    const auto block = [](const std::string& processor, const std::string& version = "1.8.1") {
        return Lines({"[22 Dec 2026 07:12:12] Running \"kestle-bv\" benchmark version " + version +
                          " with compiler settings: \"R- Q- O+\".",
                      "OS: \"Linux\". CPU :\"" + processor + " / AMD MMX\".",
                      "Max_ZRN_IA32_1_b\t0\t857", ""});
    };
    const std::string zen3 = "AMD EPYC (AuthenticAMD, type 0, family 0AF, model 01, stepping 1), "
                             "2445.4 MHz, 15 CPU cores, 1 physical CPUs";
    // Differs from zen3 in the number of cores alone, so its family cannot tell the two apart.
    const std::string zen3Small = "AMD EPYC (AuthenticAMD, type 0, family 0AF, model 01, stepping "
                                  "1), 2445.4 MHz, 4 CPU cores, 1 physical CPUs";
    const std::string zen5 = "AMD EPYC (AuthenticAMD, type 0, family 0BF, model 02, stepping 1), "
                             "2596.0 MHz, 15 CPU cores, 1 physical CPUs";
    const std::string pentium = "Pentium 4 [Northwood] (GenuineIntel, type 0, family 00F, model "
                                "02, stepping 9), 2793,4 MHz, 2 logical CPUs, 1 physical CPUs";
    using TNames = std::vector<std::pair<std::string, std::string>>;
    struct TCase {
        const char* What;
        std::vector<std::string> Logs;
        TNames Names;
    };
    // The name in front of the brackets is used while it tells all columns apart. If all share it,
    // it is dropped for the first part that differs; if some share it, it stays and the part is
    // added. Two machines of one family need a further part, the cores. In the last case the first
    // description has nothing but its name once the clock is gone, so the name has to do.
    const TCase cases[] = {
        {"two names",
         {block(zen3), block(pentium)},
         {{"AMD EPYC", ""}, {"Pentium 4 [Northwood]", ""}}},
        {"one name shared", {block(zen3), block(zen5)}, {{"family 0AF", ""}, {"family 0BF", ""}}},
        {"the first part that tells each apart",
         {block(zen3), block(zen3Small), block(zen5)},
         {{"family 0AF, 15 CPU cores", ""}, {"family 0AF, 4 CPU cores", ""}, {"family 0BF", ""}}},
        {"a name shared by some",
         {block(zen3), block(zen5), block(pentium)},
         {{"AMD EPYC, family 0AF", ""},
          {"AMD EPYC, family 0BF", ""},
          {"Pentium 4 [Northwood]", ""}}},
        {"two versions of one machine",
         {block(zen3), block(zen3, "1.9.0")},
         {{"AMD EPYC", "version 1.8.1"}, {"AMD EPYC", "version 1.9.0"}}},
        {"a description without brackets",
         {block("Odd CPU, 800.0 MHz"), block("Odd CPU, 2 cores")},
         {{"Odd CPU", ""}, {"2 cores", ""}}},
    };
    for (const TCase& example : cases) {
        TNames names;
        for (const TColumnShortName& name : ColumnShortNames(Compare(example.Logs).Table))
            names.emplace_back(name.Machine, name.Run);
        EXPECT_EQ(names, example.Names) << example.What;
    }

    // One machine at two placements.
    TMemoryLogReading files;
    files.Files["Kestle_1.8.1_Benchmark_Epyc.txt"] = block(zen3);
    files.Files["Kestle_1.8.1_Benchmark_Epyc_L32.txt"] = block(zen3);
    // The name tells no placement, so this block makes a third column on the same machine.
    files.Files["renamed.txt"] = block(zen3);
    const auto placed =
        ColumnShortNames(CompareLogFiles({"Kestle_1.8.1_Benchmark_Epyc.txt",
                                          "Kestle_1.8.1_Benchmark_Epyc_L32.txt", "renamed.txt"},
                                         files, TLocalStampForm())
                             .Table);
    ASSERT_EQ(placed.size(), 3u);
    // All three columns are one machine, so its plain name is enough and the run carries the
    // difference.
    EXPECT_EQ(placed[0].Machine, "AMD EPYC");
    EXPECT_EQ(placed[0].Run, "as linked");
    EXPECT_EQ(placed[1].Run, "line offset 32");
    EXPECT_EQ(placed[2].Run, "placement unknown");

    // The prefix goes only if something is left after it: "Max_" alone stays whole, as does a name
    // that does not begin with it.
    EXPECT_EQ(CandidateShortName("Max_ZRN_IA32_1_b"), "ZRN_IA32_1_b");
    EXPECT_EQ(CandidateShortName("Other_a"), "Other_a");
    EXPECT_EQ(CandidateShortName("Max_"), "Max_");
}

// Six blocks a machine: the lines against the reference column's give the
// Hodges-Lehmann ratio with its interval and the p-value, in the window's
// text, in Markdown and in CSV. Six against six wholly apart: p = 2 / C(12, 6),
// and the interval from the 6th smallest of the 36 ratios to the 6th largest.
TEST(ComparisonExportTest, VerdictsAgainstTheReferenceCarryTheirRatioAndInterval) {
    std::string epyc, northwood;
    // The times are out of order on purpose of the test: the median and the ranks must not rely on
    // the order read. ZRN has 850 to 855, RTL the same 1300 in each block.
    for (const char* milliseconds : {"850", "852", "855", "853", "851", "854"})
        epyc += Lines({EpycBenchmark, EpycCpu, std::string("Max_ZRN_IA32_1_b\t0\t") + milliseconds,
                       "Max_RTL_IA32_1_a\t0\t1300", ""});
    // Each time of ZRN here is above each one on the EPYC, which is the case of samples wholly
    // apart. RTL is one millisecond slower throughout.
    for (const char* milliseconds : {"1000", "1010", "1005", "1002", "1008", "1003"})
        northwood += Lines({NorthwoodBenchmark, NorthwoodCpu,
                            std::string("Max_ZRN_IA32_1_b\t0\t") + milliseconds,
                            "Max_RTL_IA32_1_a\t0\t1301", ""});
    const TComparisonTable table = Compare({epyc, northwood}).Table;
    // Fixes which row the indexes below mean: 0 is RTL, 1 is ZRN.
    ASSERT_EQ(table.Candidates[0], "Max_RTL_IA32_1_a");
    ASSERT_EQ(table.Candidates[1], "Max_ZRN_IA32_1_b");
    // Verdicts belong to one reference column, so each direction needs its own set.
    const TCellVerdicts againstFirst = CellVerdicts(table, 0);
    const TCellVerdicts againstSecond = CellVerdicts(table, 1);
    // Both ways the slower takes 17.8% longer; the family of two holds one
    // finding, whose interval is of 1 - 0.05 / 2 (the same ranks here).
    EXPECT_EQ(CellVerdictText(againstFirst, 1, 1, ","), "17,8% slower (17,3-18,4%)");
    // The percentage is taken from the slower side in both directions, so swapping the reference
    // turns "slower" into "faster" and leaves the figures alone.
    EXPECT_EQ(CellVerdictText(againstSecond, 1, 0), "17.8% faster (17.3-18.4%)");
    // Every line alike, one millisecond apart: found, but within the margin.
    EXPECT_EQ(CellVerdictText(againstFirst, 0, 1), "a tie (0.1-0.1%, within the 3% margin)");
    // The reference column is not compared with itself, so its cell has no verdict.
    EXPECT_EQ(CellVerdictText(againstFirst, 1, 0), "");
    // Only a ratio shown faster is marked.
    EXPECT_TRUE(MarkedFastest(table, 1, 0, &againstSecond));
    // RTL has the lower time on the EPYC, 1300 against 1301, but a tie earns no mark.
    EXPECT_FALSE(MarkedFastest(table, 0, 0, &againstSecond));

    const std::string markdown = ComparisonMarkdown(table, 0);
    // 1.18 is the ratio of the medians, 1004 / 852.5 = 1.178. The 17.8% after it comes from the
    // Hodges-Lehmann ratio, a separate figure that need not agree with it.
    EXPECT_NE(markdown.find("| Max_ZRN_IA32_1_b | 1.00 | 1.18; 17.8% slower (17.3-18.4%) |\n"),
              std::string::npos)
        << markdown;
    const std::string csv = ComparisonCsv(table, 0);
    // 1004 is the median of the six times, the mean of 1003 and 1005. The relative value is
    // rounded as in the window, while ratio, bounds and p-value keep their full digits; 2 / 924
    // gives the 0.00216 here.
    EXPECT_NE(csv.find("Max_ZRN_IA32_1_b,1004,6,0,0,0,yes,as linked,1.18,1.1784040016365822,"
                       "1.1733021077283372,1.1840562719812426,0.0021645021645021645,differs,"
                       "1.1733021077283372,1.1840562719812426\r\n"),
              std::string::npos)
        << csv;
}

// The decimal separator is an argument that defaults to a point. A median of 857 and 860 has a
// decimal place to show it with.
TEST(ComparisonExportTest, WindowFiguresTakeTheGivenSeparator) {
    const TComparisonTable table =
        Compare({EpycBlock,
                 Lines({EpycLaterBenchmark, EpycOtherClock, "Max_ZRN_IA32_1_b\t0\t860", ""})})
            .Table;
    EXPECT_EQ(CellText(table.Cells[1][0], ","), "858,5 ms (2)");
    EXPECT_EQ(CellText(table.Cells[1][0]), "858.5 ms (2)");
    // Row 1, column 0, against column 0 itself: the ratio of the reference to itself is 1 and
    // still takes the separator.
    EXPECT_EQ(RelativeCellText(table, 1, 0, 0, ","), "1,00");
    EXPECT_NE(ColumnTitle(table.Columns[0], ",").find(", 2445,4-3001,0 MHz;"), std::string::npos);
}

// The CPU's name and the stamp both hold a bar, which would otherwise start a new cell. The stamp
// is no date that can be read, so it is shown as written, cut before the time.
TEST(ComparisonExportTest, MarkdownEscapesWhatWouldBreakTheTable) {
    const TComparisonTable table =
        Compare({Lines({"[1|2 3:4] Running \"a\" benchmark version 1.8.1 with compiler settings: "
                        "\"\".",
                        "OS: \"\". CPU :\"Odd | CPU *x* / f\".", "Max_A_a\t0\t1", ""})})
            .Table;
    // The bold marks of the fastest cell are the exporter's own and stay unescaped, as do the
    // underscores of the candidate.
    EXPECT_EQ(ComparisonMarkdown(table),
              "| Candidate | Odd \\| CPU \\*x\\*; version 1.8.1; as linked; 1\\|2 |\n"
              "| --- | ---: |\n"
              "| Max_A_a | **1 ms (1)** |\n"
              "| Fastest implementation | Max_A |\n");
}

// Checks the order of the fields by whole records, with empty fields where a value does not exist,
// so that each record keeps the same number of commas.
TEST(ComparisonExportTest, CsvHasARecordPerCell) {
    const TComparisonTable table = TwoMachines().Table;
    const std::string csv = ComparisonCsv(table, 0);
    // The machine is quoted for its commas, while the features hold none and stand bare. The two
    // equal dates are the first and the last.
    const std::string epyc =
        "\"AMD EPYC (AuthenticAMD, type 0, family 0AF, model 01, stepping 1), "
        "15 CPU cores, 1 physical CPUs\",AMD MMX SSE SSE2 SSE3,1.8.1,2026-12-22,"
        "2026-12-22,";
    // The substring runs through the first line end, so the header is compared with its CR LF.
    EXPECT_EQ(csv.substr(0, csv.find("\r\n") + 2),
              "machine,features,version,first_date,last_date,candidate,median_ms,blocks,passed,"
              "failed,residues,fastest,placement,relative,ratio,ratio_low,ratio_high,"
              "p_value,verdict,family_ratio_low,family_ratio_high\r\n");
    // The reference column has no verdict; one line against one, no interval.
    EXPECT_NE(
        csv.find("\r\n" + epyc + "Max_ZRN_IA32_1_b,857,1,0,0,0,yes,as linked,1.00,,,,,,,\r\n"),
        std::string::npos);
    // The residue digit C of the log line goes to the residues field. The failure sets failed to 1
    // and fastest to no, though 853 is the lowest time.
    EXPECT_NE(csv.find("\r\n" + epyc + "Max_Ulk_IA32_1_b,853,1,0,1,C,no,as linked,1.00,,,,,,,\r\n"),
              std::string::npos);
    // A candidate that was not measured on a machine still gets its record, with zero counts and
    // an empty median.
    EXPECT_NE(csv.find(",2026-12-22,2026-12-22,Max_Ulk_IA32_1_b,,0,0,0,,no,as linked,,,,,,,,\r\n"),
              std::string::npos);
    // 2100 / 857 = 2.45. The ratio and the p-value are given even with too few runs; the bounds,
    // which one line against one cannot give, stay empty.
    EXPECT_NE(csv.find(",2026-12-22,2026-12-22,Max_ZRN_IA32_1_b,2100,1,0,0,0,no,as linked,2.45,"
                       "2.4504084014002334,,,1,too few runs,,\r\n"),
              std::string::npos)
        << csv;
    // A header record and one record per candidate and machine.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 3 * 2);
}

TEST(ComparisonExportTest, CsvQuotesFieldsThatHoldCommasQuotesOrLineBreaks) {
    // A lone CR needs quotes as much as a lone LF does, and quotes inside a field are doubled. A
    // blank alone needs none, as the last case shows.
    const struct {
        const char* Machine;
        const char* Field;
    } cases[] = {
        {"Odd, CPU", "\"Odd, CPU\""}, {"Odd \"CPU\"", "\"Odd \"\"CPU\"\"\""},
        {"Odd\nCPU", "\"Odd\nCPU\""}, {"Odd\rCPU", "\"Odd\rCPU\""},
        {"Odd CPU", "Odd CPU"},
    };
    for (const auto& c : cases) {
        // A new table for each case, since the next line changes it.
        TComparisonTable table = TwoMachines().Table;
        // Set in the table and not through a log, as a line break in a log would end the header
        // line before it could reach the name.
        table.Columns[0].Machine = c.Machine;
        const std::string csv = ComparisonCsv(table);
        EXPECT_NE(csv.find("\r\n" + std::string(c.Field) + ",AMD MMX SSE SSE2 SSE3,"),
                  std::string::npos)
            << csv;
    }
}

// The table alone goes to standard output, so it can be redirected without the messages. A run
// succeeds if at least one block was found, even if other files failed.
TEST(CompareCommandTest, MarkdownOnStandardOutputAndTheRestOnStandardError) {
    TMemoryLogReading files;
    files.Files["a.txt"] = EpycBlock + "junk\r\n";
    struct TCase {
        std::vector<std::string> Files;
        int ExitCode;
        bool TablePrinted;
        std::string Errors;
    };
    // The errors come before the summary, which stands last when there is a table. Without a block
    // the closing line says instead why there is nothing to compare.
    const TCase cases[] = {
        {{"a.txt"}, 0, true, "1 log read: 1 block; skipped: 1 line outside blocks.\n"},
        {{"b.txt", "a.txt"},
         0,
         true,
         "Cannot read the log file \"b.txt\": No such file or directory.\n1 log read: 1 block; "
         "skipped: 1 line outside blocks; 1 log unreadable.\n"},
        {{"b.txt"},
         1,
         false,
         "Cannot read the log file \"b.txt\": No such file or directory.\nNo log could be read: "
         "nothing to compare.\n"},
        {{}, 1, false, "--compare needs the log files to compare.\n"},
        // Files that hold no block are named; with none that holds one there
        // is nothing to compare.
        {{"shot.png", "empty.txt"},
         1,
         false,
         "No log block in \"shot.png\".\nNo log block in \"empty.txt\".\nNo file held a log "
         "block: nothing to compare.\n"},
        {{"empty.txt", "a.txt"},
         0,
         true,
         "No log block in \"empty.txt\".\n2 logs read: 1 block; skipped: 1 line outside "
         "blocks.\n"},
        // A document whose values are no batch's is refused, not unreadable.
        {{"a.txt", "odd.json", "b.txt"},
         0,
         true,
         "Cannot read the batch document \"odd.json\": \"run\" is missing or not a text.\nCannot "
         "read the log file \"b.txt\": No such file or directory.\n1 log "
         "read: 1 block; skipped: 1 line outside blocks; 1 log unreadable; 1 batch document "
         "refused.\n"},
    };
    // The content is a JSON document without the fields of a batch, which is counted as refused
    // and does not end the run.
    files.Files["odd.json"] = "{\"format\": 7}";
    // The explicit length keeps the zero bytes, at which a string made from the bare literal would
    // stop.
    files.Files["shot.png"] = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    files.Files["empty.txt"] = "";
    for (const TCase& example : cases) {
        std::ostringstream out, err;
        EXPECT_EQ(
            RunCompareCommand(example.Files, std::nullopt, out, err, files, TLocalStampForm(), {}),
            example.ExitCode)
            << testing::PrintToString(example.Files);
        // A find from the back limited to position 0 tests for the beginning of the text without
        // searching the rest.
        EXPECT_EQ(out.str().rfind("| Candidate | AMD EPYC", 0) == 0, example.TablePrinted);
        // The whole text is compared, so a message too many fails as well as one missing.
        EXPECT_EQ(err.str(), example.Errors);
    }
}

// Logs of other machines may hold texts in another encoding; the table
// stays UTF-8, each stray byte shown as U+FFFD.
TEST(CompareCommandTest, TheTableIsUtf8WhateverTheLogsHold) {
    TMemoryLogReading files;
    std::string latin = EpycBlock;
    // The first match is in the CPU line, as the line before it does not name the CPU. In UTF-8
    // the byte C9 needs a continuation byte after it and FF is never valid, so each becomes one
    // replacement character while the letters between stay.
    latin.replace(latin.find("AMD EPYC"), 8, "AMD \xC9PYC\xFF");
    files.Files["a.txt"] = latin;
    std::ostringstream out, err;
    EXPECT_EQ(RunCompareCommand({"a.txt"}, std::nullopt, out, err, files, TLocalStampForm(), {}),
              0);
    EXPECT_TRUE(out.str().starts_with("| Candidate | AMD \xEF\xBF\xBDPYC\xEF\xBF\xBD"))
        << out.str();
}

// A closed standard output, or a pipe whose reader went away, took no table.
TEST(CompareCommandTest, AnOutputThatTakesNothingIsAFailure) {
    TMemoryLogReading files;
    files.Files["a.txt"] = EpycBlock;
    std::ostringstream out, err;
    // With badbit set, what is written to the stream is dropped, which stands in for an output
    // that cannot be written.
    out.setstate(std::ios::badbit);
    EXPECT_EQ(RunCompareCommand({"a.txt"}, std::nullopt, out, err, files, TLocalStampForm(), {}),
              1);
    // The summary of the comparison is not printed either: the failure is the one message.
    EXPECT_EQ(err.str(), "Cannot write the comparison to standard output.\n");
}

// Against a reference column the table gives every cell's verdict; a column
// the table does not have prints nothing, with exit code 2.
TEST(CompareCommandTest, AReferenceColumnGivesTheVerdictsAndMustExist) {
    TMemoryLogReading files;
    files.Files["a.txt"] = EpycBlock;
    // Twice the 857 ms of the EPYC, so the ratio comes out as an even 0.50.
    files.Files["b.txt"] =
        Lines({NorthwoodBenchmark, NorthwoodCpu, "Max_ZRN_IA32_1_b\t0\t1714", ""});
    std::ostringstream out, err;
    // The command counts columns from 1, so 2 is the second, while ComparisonMarkdown and
    // ComparisonCsv count from 0. ZRN alone was measured on both machines; with a single test the
    // limit is 0.05, and 2 / C(8, 4) = 0.029 is below it, hence four lines and not five.
    EXPECT_EQ(RunCompareCommand({"a.txt", "b.txt"}, 2, out, err, files, TLocalStampForm(), {}), 0);
    // One cell, one test: four lines of each could show a difference.
    EXPECT_NE(out.str().find("| Max_ZRN_IA32_1_b | 0.50; too few runs: at least 4 of each needed | "
                             "1.00 |\n"),
              std::string::npos)
        << out.str();
    std::ostringstream noOut, noErr;
    // One past the last column. The logs are read first, since the number of columns is known only
    // from them.
    EXPECT_EQ(RunCompareCommand({"a.txt", "b.txt"}, 3, noOut, noErr, files, TLocalStampForm(), {}),
              2);
    EXPECT_EQ(noOut.str(), "");
    EXPECT_EQ(noErr.str(), "--reference=3: the comparison has 2 columns, numbered from 1.\n");
}

} // namespace
