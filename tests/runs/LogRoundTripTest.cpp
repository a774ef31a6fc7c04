#include "platform/UserLocale.h"
#include "platform/qt/SystemUserLocale.h"
#include "runs/LogReader.h"
#include "runs/LogStamps.h"
#include "runs/ResultLog.h"

#include "tests/support/FixedLogHeader.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cstdlib>
#include <tuple>

// Log blocks written under the locale that the environment selects, each
// suite in a process of its own, and read back by the logs' reader.

namespace {

// A day and month of 12 or less read both ways in some forms; each case
// says whether the locale's form tells its date.
struct TStampCase {
    TCalendarDate Date;
    TTimeOfDay Time;
    bool DateRead;
};

using TDate = std::tuple<int, int, int>;

void ExpectRoundTrip(const char* localeName, const std::vector<TStampCase>& cases) {
    ASSERT_EQ(QLocale::system().name(), localeName);
    const IUserLocale& locale = SystemUserLocale();
    std::string log;
    std::vector<std::string> shortDates;
    for (const TStampCase& c : cases) {
        TLogHeader header = FixedLogHeader();
        header.ShortDate = locale.FormatShortDate(c.Date);
        header.LongTime = locale.FormatLongTime(c.Time);
        shortDates.push_back(header.ShortDate);
        log += ComposeLogBlock(TRunKind::rkBenchmark, header, {"Max_ZRN_IA32_1_a\t8\t812"});
    }
    TTextLogSource source(log);
    TLogReadCounts counts;
    std::size_t block = 0;
    ReadLogBlocks(source, counts, [&](const TLogBlock& read) {
        ASSERT_LT(block, cases.size());
        const TStampCase& c = cases[block];
        const std::string date = StampDate(read.Header.Stamp);
        EXPECT_EQ(date, shortDates[block]) << read.Header.Stamp;
        const auto calendar = ReadStampDate(date);
        if (c.DateRead) {
            ASSERT_TRUE(calendar) << date;
            EXPECT_EQ(TDate(calendar->Year, calendar->Month, calendar->Day),
                      TDate(c.Date.Year, c.Date.Month, c.Date.Day))
                << date;
        } else {
            EXPECT_FALSE(calendar) << date;
        }
        EXPECT_EQ(read.Candidates.at("Max_ZRN_IA32_1_a").Milliseconds.size(), 1u);
        ++block;
    });
    EXPECT_EQ(counts.Blocks, cases.size());
    EXPECT_EQ(counts.TruncatedBlocks + counts.OtherVersionBlocks + counts.LinesOutsideBlocks +
                  counts.UnknownLines,
              0u);
}

constexpr TTimeOfDay Midnight{0, 0, 27}, Afternoon{13, 2, 3}, LastSecond{23, 59, 59};

// Every date read: the form tells the order.
std::vector<TStampCase> AllRead() {
    return {{{2026, 1, 5}, Midnight, true},
            {{2026, 12, 22}, Afternoon, true},
            {{2026, 6, 5}, LastSecond, true},
            {{2027, 11, 30}, Afternoon, true},
            {{2030, 2, 28}, Midnight, true}};
}

TEST(CLocale, NamedMonth) {
    ExpectRoundTrip("C", AllRead());
}

TEST(DecimalCommaLocale, DotsWithoutBlanks) {
    ExpectRoundTrip("de_DE", AllRead());
}

TEST(JapaneseLocale, YearFirstAndATimeWithoutColons) {
    ExpectRoundTrip("ja_JP", AllRead());
}

TEST(PersianLocale, PersianDigitsYearFirst) {
    ExpectRoundTrip("fa_IR", AllRead());
}

// "1/5/26" is also the form that writes the day first ("d/M/yy").
TEST(TwelveHourLocale, MonthFirstReadWhereTheNumbersAllowOneDate) {
    ExpectRoundTrip("en_US", {{{2026, 1, 5}, Midnight, false},
                              {{2026, 12, 22}, Afternoon, true},
                              {{2026, 6, 5}, LastSecond, false},
                              {{2027, 11, 30}, Afternoon, true},
                              {{2030, 2, 28}, Midnight, true}});
}

// "26. 12. 22." is also the form that writes the day first ("d. M. yy.");
// a one-digit day last tells the year first.
TEST(KoreanLocale, YearFirstReadWhereTheNumbersAllowOneDate) {
    ExpectRoundTrip("ko_KR", {{{2026, 1, 5}, Midnight, true},
                              {{2026, 12, 22}, Afternoon, false},
                              {{2026, 6, 5}, LastSecond, true},
                              {{2027, 11, 30}, Afternoon, false},
                              {{2030, 2, 28}, Midnight, false}});
}

// Arabic-Indic digits with right-to-left marks; a year last after slashes
// may follow the day or the month.
TEST(ArabicLocale, DayFirstReadWhereTheNumbersAllowOneDate) {
    ExpectRoundTrip("ar_EG", {{{2026, 1, 5}, Midnight, false},
                              {{2026, 12, 22}, Afternoon, true},
                              {{2026, 6, 5}, LastSecond, false},
                              {{2027, 11, 30}, Afternoon, true},
                              {{2030, 2, 28}, Midnight, true}});
}

} // namespace
