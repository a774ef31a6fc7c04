// The ranking and the spreads against a plain reading of their rules, kept
// here: the exchange sort of adjacent lines and the walk over every pair of
// lines, on thousands of random reports.

#include "judge/InsightModel.h"
#include "platform/KestleError.h"
#include "session/SingleRuns.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeRunDisplay.h"
#include "tests/support/FakeSystemConditions.h"
#include "tests/support/FakeThreadCounters.h"
#include "tests/support/FakeUserLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>

namespace {

using TLines = std::vector<std::string>;

// Every write and repaint, in order, as one list that two runs can compare.
class TRecordingDisplay : public TFakeRunDisplay {
public:
    // Calls the base first, so that the fake keeps its own record of the texts, then logs the
    // write. The box goes in as its number, so the same text written to another box makes the two
    // lists differ.
    void SetText(TInfoBox box, const std::string& text) override {
        TFakeRunDisplay::SetText(box, text);
        Events.push_back("text " + std::to_string(static_cast<int>(box)) + " " + text);
    }
    void SetColour(TInfoBox box, TColour colour) override {
        TFakeRunDisplay::SetColour(box, colour);
        Events.push_back("colour " + std::to_string(static_cast<int>(box)) + " " +
                         std::to_string(colour.Red) + "," + std::to_string(colour.Green) + "," +
                         std::to_string(colour.Blue));
    }
    // Repaints go in the same list as the writes, so a repaint that comes before a write instead
    // of after it shows up as a difference.
    void Repaint() override {
        TFakeRunDisplay::Repaint();
        Events.emplace_back("repaint");
    }
    // The display never empties this list; whoever reuses a display for a second analysis must
    // clear it first.
    TLines Events;
};

// Reads "nan" as a NaN, which no comparison holds for.
class TNanReadingLocale : public TFakeUserLocale {
public:
    // A NaN passes through the reference without an error: its sum with another value is not equal
    // to zero, and its spread is not greater than the maximum, so the pair is skipped.
    std::optional<double> ReadFloat(const std::string& text) const override {
        if (text == "nan")
            return std::numeric_limits<double>::quiet_NaN();
        return TFakeUserLocale::ReadFloat(text);
    }
};

// --- The reference ---------------------------------------------------------

std::string_view NameOf(std::string_view line) {
    // Without a tab, find gives npos and substr returns the whole line, so such a line is its own
    // name.
    return line.substr(0, line.find('\t'));
}

std::string_view ValueOf(std::string_view line) {
    // Takes what follows the last tab, so "name\tC\t900" gives "900" and "name\tPassed" gives
    // "Passed". The view points into the caller's line and must not outlive it.
    const auto tab = line.rfind('\t');
    return tab == std::string_view::npos ? line : line.substr(tab + 1);
}

// The sort refuses a text that is no number and quotes it in the error, whereas the spreads below
// count such a text as 0.
double SortValueOf(const IUserLocale& locale, const std::string& line) {
    const std::string text(ValueOf(line));
    if (const std::optional<double> value = locale.ReadFloat(text))
        return *value;
    throw KestleError("'" + text + "' is not a valid floating point value");
}

// Passes over the lines until one pass exchanges nothing. Only a strictly smaller neighbour moves
// forward, so equal values keep their order. A NaN is never exchanged, so no line crosses it. The
// lines are sorted in place, so an error leaves the exchanges made up to then, and a report of one
// line is never read as a number.
void ReferenceSort(TLines& lines, const IUserLocale& locale) {
    bool exchanged;
    do {
        exchanged = false;
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            // The line at i is read before its neighbour. When neither is a number, this decides
            // which of the two texts the error quotes.
            const double current = SortValueOf(locale, lines[i]);
            if (SortValueOf(locale, lines[i + 1]) < current) {
                exchanged = true;
                std::swap(lines[i], lines[i + 1]);
            }
        }
    } while (exchanged);
}

// The difference as a percentage of the mean: 1000 and 1100 give 10000 / 1050, about 9.52. A sum
// of zero raises one of two errors: 0 and 0 the invalid operation, 5 and -5 the division by zero.
// A negative sum gives a spread of zero or less, which can't become a new maximum.
double ReferenceSpread(double first, double second) {
    if (first + second == 0)
        throw KestleError(first == 0 ? "Invalid floating point operation"
                                     : "Floating point division by zero");
    // Volatile has the result stored and read back as a double, so that any wider intermediate
    // precision is gone before it is compared with the maximum and the colour limits.
    const volatile double spread = 100 * std::fabs(first - second) / ((first + second) / 2);
    return spread;
}

bool SameCandidate(const std::string& first, const std::string& second) {
    return NameOf(first) == NameOf(second);
}

// Drops the last two characters, such as "_a", and compares the rest. Names of up to two
// characters all leave an empty rest, so "a", "b" and "_d" count as copies of each other. The
// empty name matches nothing, because it has no copy letter.
bool CopiesOfOneImplementation(const std::string& first, const std::string& second) {
    const auto implementation = [](std::string_view name) {
        return name.size() < 2 ? std::string_view() : name.substr(0, name.size() - 2);
    };
    // The empty check must come first: back() on an empty view is undefined.
    const auto isCopy = [](std::string_view name) {
        return !name.empty() && std::string_view("abcd").find(name.back()) != std::string::npos;
    };
    const std::string_view a = NameOf(first), b = NameOf(second);
    return implementation(a) == implementation(b) && isCopy(a) && isCopy(b);
}

enum class TAnalysis { MaxSpread, AlignmentSpread };

// Visits the pairs by first line, then by second, and writes only when a spread is greater than
// the largest so far, so a tie stays with the earlier pair. As the maximum starts at 0, equal
// values show nothing. An error from a pair ends the walk and leaves on display what was written
// before it.
void ReferenceShowSpread(TAnalysis analysis, const TLines& lines, const IUserLocale& locale,
                         IRunDisplay& display) {
    double maximum = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
        for (std::size_t j = i + 1; j < lines.size(); ++j) {
            // Unrelated pairs are dropped before their values are read, so two zeros under
            // different implementations raise no error.
            if (!(analysis == TAnalysis::MaxSpread ? SameCandidate(lines[i], lines[j])
                                                   : CopiesOfOneImplementation(lines[i], lines[j])))
                continue;
            // The cut to five characters comes before the reading, so "123461" counts and shows as
            // 12346.
            const std::string t1(ValueOf(lines[i]).substr(0, 5));
            const std::string t2(ValueOf(lines[j]).substr(0, 5));
            const double spread =
                ReferenceSpread(locale.ReadFloat(t1).value_or(0), locale.ReadFloat(t2).value_or(0));
            // Written as a negated "greater than" so that a NaN spread is skipped as well; "spread
            // <= maximum" would let it through.
            if (!(spread > maximum))
                continue;
            maximum = spread;
            display.SetText(TInfoBox::Bench1, t1);
            display.SetText(TInfoBox::Bench2, t2);
            if (analysis == TAnalysis::MaxSpread) {
                display.SetText(TInfoBox::MaxSpreadBenchPercentage, locale.FormatFixed(spread, 1));
                display.SetText(TInfoBox::FunctionName, std::string(NameOf(lines[i])));
                // Both limits belong to the better colour: exactly 2 is green and exactly 5 is
                // yellow. The alignment analysis sets no colour.
                display.SetColour(TInfoBox::MaxSpreadBenchPercentage, spread <= 2   ? clResultGreen
                                                                      : spread <= 5 ? clResultYellow
                                                                                    : clResultRed);
            } else {
                display.SetText(TInfoBox::AlignMaxSpreadBenchPercentage,
                                locale.FormatFixed(spread, 1));
                display.SetText(TInfoBox::AlignFunctionName1, std::string(NameOf(lines[i])));
                display.SetText(TInfoBox::AlignFunctionName2, std::string(NameOf(lines[j])));
            }
            display.Repaint();
        }
}

// --- Random reports ----------------------------------------------------------

// Names that share candidates and implementations, copy letters outside a-d
// and names shorter than a copy suffix.
const char* const Names[] = {"Max_ZRN_IA32_1_a",
                             "Max_ZRN_IA32_1_b",
                             "Max_ZRN_IA32_1_c",
                             "Max_ZRN_IA32_1_d",
                             "Max_ZRN_IA32_1_e",
                             "Max_ZRN_IA32_1_A",
                             "Max_TQW_Pas_1_a",
                             "Max_TQW_Pas_1_c",
                             "a",
                             "b",
                             "",
                             "_d"};

// The fixed seed repeats the same reports on each run with the same standard library. Since all
// draws come from one generator, adding or removing a draw changes every report after it.
struct TReportMaker {
    std::mt19937 Random{20261222};
    // How many of the Names, counted from the front, may be drawn: from 1 to 12, the length of
    // that array.
    int NameCount = 12;

    // Gives 0 to count - 1, so count must be at least 1.
    int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(Random); }
    bool Chance(int percent) { return Pick(100) < percent; }

    // Mostly whole times from a narrow band (ties, equal spreads), with
    // six-digit times that the spreads cut to five characters, zeros, and now
    // and then values that only the pair-by-pair walk may take.
    std::string Value(bool anyNumber) {
        // One draw is checked against rising limits, so each share is the gap between two of them:
        // 0 to 54 gives 995 to 1006, 55 to 69 gives 1 to 4, and so on, with the last ten in a
        // hundred left for the special values.
        const int kind = Pick(100);
        if (kind < 55)
            return std::to_string(995 + Pick(12));
        if (kind < 70)
            return std::to_string(1 + Pick(4));
        if (kind < 80)
            return std::to_string(123450 + Pick(12));
        if (kind < 86)
            return "0";
        if (kind < 90)
            return std::string("0") + std::to_string(995 + Pick(12)); // a leading zero
        if (!anyNumber)
            return std::to_string(1000 + Pick(3));
        const char* const others[] = {"-5", "5", "12.5", "0.25", "-0", "2,5", "nan", "1e3"};
        return others[Pick(8)];
    }

    std::string Line(bool anyNumber) {
        const std::string name = Names[Pick(NameCount)];
        // One line in ten has no middle field and one in ten has no tab; the other eight have all
        // three fields.
        switch (Pick(10)) {
        case 0:
            return name + "\t" + Value(anyNumber); // like a validation line
        case 1:
            return Value(anyNumber); // no tab: the whole line is name and value
        default:
            return name + "\t" + "0123456789ABCDEF"[Pick(16)] + "\t" + Value(anyNumber);
        }
    }

    TLines Report(int count) {
        // Drawn once for the report and not for each line, so about 85 in 100 reports hold no
        // special value at all.
        const bool anyNumber = Chance(15);
        TLines lines;
        for (int i = 0; i < count; ++i)
            lines.push_back(Line(anyNumber));
        // A text that reads as no number, placed early, late or at the end.
        if (count > 0 && Chance(25)) {
            // The clamps keep each place inside short reports: with one line all four are 0, with
            // two lines they are 0, 1, 0 and 1.
            const int places[] = {0, std::min(1, count - 1), std::max(0, count - 2), count - 1};
            const char* const texts[] = {"Passed", "Failed", "C"};
            lines[static_cast<std::size_t>(places[Pick(4)])] =
                std::string(Names[Pick(NameCount)]) + "\t" + texts[Pick(3)];
        }
        return lines;
    }
};

// The empty string stands for no error, so comparing two results checks both whether an error came
// and what it said. Other exception types pass through and fail the test.
std::string ErrorOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const KestleError& error) {
        return error.what();
    }
    return {};
}

std::string Shown(const TLines& lines) {
    std::ostringstream text;
    for (const std::string& line : lines)
        text << line << "\n";
    return text.str();
}

// Runs the three analyses on `lines` as the program and as the reference,
// the spreads both on the report as given and on the sorted report.
void ExpectSameAsReference(const TLines& lines, const IUserLocale& locale) {
    SCOPED_TRACE(Shown(lines));
    TFakeClock clock(0, 1);
    TReportLines report;
    TInsightRecords insight(locale);
    TRecordingDisplay display;
    TFakeSystemConditions conditions;
    TFakeThreadCounters counters;
    TSingleRuns runs(report, insight, display, locale, clock, conditions, counters);
    const auto load = [&report](const TLines& content) {
        report.Clear();
        for (const std::string& line : content)
            report.Add(line);
    };

    TLines expectedOrder = lines;
    // When the sort fails, expectedOrder holds the half-sorted lines, and the program's report
    // must match those too.
    const std::string expectedSortError = ErrorOf([&] { ReferenceSort(expectedOrder, locale); });
    load(lines);
    EXPECT_EQ(ErrorOf([&] { runs.SortReport(); }), expectedSortError);
    EXPECT_EQ(report.Lines(), expectedOrder);

    for (const TLines& content : {lines, expectedOrder})
        for (const TAnalysis analysis : {TAnalysis::MaxSpread, TAnalysis::AlignmentSpread}) {
            TRecordingDisplay expected;
            const std::string expectedError =
                ErrorOf([&] { ReferenceShowSpread(analysis, content, locale, expected); });
            load(content);
            // This display serves all four analyses, while `expected` is new for each, so its
            // events are cleared here.
            display.Events.clear();
            EXPECT_EQ(ErrorOf([&] {
                          if (analysis == TAnalysis::MaxSpread)
                              runs.ShowMaxSpread();
                          else
                              runs.ShowAlignmentSpread();
                      }),
                      expectedError);
            // Checked after an error as well: what was shown before it has to match in content and
            // order.
            EXPECT_EQ(display.Events, expected.Events);
        }
}

TEST(RankingDifferential, SmallRandomReportsMatchTheReference) {
    TReportMaker maker;
    const TFakeUserLocale point(".");
    const TFakeUserLocale comma(",");
    const TNanReadingLocale nanReading;
    // The point locale is listed twice, so it gets half of the draws.
    const IUserLocale* const locales[] = {&point, &point, &comma, &nanReading};
    for (int report = 0; report < 2000 && !::testing::Test::HasFailure(); ++report)
        ExpectSameAsReference(maker.Report(maker.Pick(30)), *locales[maker.Pick(4)]);
}

// Long groups of the four copies of one implementation, where most lines set
// no new largest spread and the search skips far ahead.
TEST(RankingDifferential, LongRandomReportsMatchTheReference) {
    TReportMaker maker;
    // Limits the names to the first four, the copies a to d of one implementation, so nearly all
    // pairs count for the alignment spread; 299 lines make 44551 pairs.
    maker.NameCount = 4;
    const TFakeUserLocale point(".");
    for (int report = 0; report < 8 && !::testing::Test::HasFailure(); ++report)
        ExpectSameAsReference(maker.Report(100 + maker.Pick(200)), point);
}

} // namespace
