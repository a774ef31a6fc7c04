#include "runs/LogStamps.h"

#include "runs/RunTexts.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

namespace {

// Arabic-Indic and Extended Arabic-Indic digits, as some locales write
// numbers, in UTF-8: a lead byte and the trail byte of zero.
struct TDigitScript {
    unsigned char Lead;
    unsigned char Zero;
};
constexpr TDigitScript DigitScripts[] = {{0xD9, 0xA0}, {0xDB, 0xB0}};

// The marks that right-to-left locales put beside the numbers of a date,
// in UTF-8: left-to-right, right-to-left and Arabic letter mark.
constexpr std::string_view DirectionMarks[] = {"\xE2\x80\x8E", "\xE2\x80\x8F", "\xD8\x9C"};

// `text` with every digit as an ASCII digit and without direction marks.
std::string PlainDigits(std::string_view text) {
    std::string plain;
    for (std::size_t at = 0; at < text.size();) {
        const auto mark =
            std::find_if(std::begin(DirectionMarks), std::end(DirectionMarks),
                         [&](std::string_view m) { return text.substr(at, m.size()) == m; });
        if (mark != std::end(DirectionMarks)) {
            at += mark->size();
            continue;
        }
        const auto lead = static_cast<unsigned char>(text[at]);
        const auto trail = at + 1 < text.size() ? static_cast<unsigned char>(text[at + 1]) : 0;
        const auto script = std::find_if(
            std::begin(DigitScripts), std::end(DigitScripts), [&](const TDigitScript& s) {
                return s.Lead == lead && trail >= s.Zero && trail <= s.Zero + 9;
            });
        if (script != std::end(DigitScripts)) {
            plain += static_cast<char>('0' + (trail - script->Zero));
            at += 2;
            continue;
        }
        plain += text[at++];
    }
    return plain;
}

std::size_t NumbersIn(std::string_view word) {
    std::size_t numbers = 0;
    bool inNumber = false;
    for (char c : word) {
        if (IsDecimalDigit(c) && !inNumber)
            ++numbers;
        inNumber = IsDecimalDigit(c);
    }
    return numbers;
}

} // namespace

std::string StampDate(std::string_view stamp) {
    // The time of day is the first word with a colon or, in locales that
    // write none, the words of the stamp's last three numbers, hours, minutes
    // and seconds ("13時02分03秒"); words before it without a number are a
    // marker such as AM, not part of the date.
    std::vector<std::string_view> words;
    std::size_t start = 0;
    while (start < stamp.size()) {
        const auto blank = std::min(stamp.find(' ', start), stamp.size());
        if (blank > start)
            words.push_back(stamp.substr(start, blank - start));
        start = blank + 1;
    }
    const auto colon = std::find_if(words.begin(), words.end(), [](std::string_view word) {
        return word.find(':') != std::string_view::npos;
    });
    auto dateWords = static_cast<std::size_t>(colon - words.begin());
    constexpr std::size_t TimeNumbers = 3;
    if (colon == words.end())
        for (std::size_t numbers = 0; dateWords > 0 && numbers < TimeNumbers;)
            numbers += NumbersIn(PlainDigits(words[--dateWords]));
    while (dateWords > 0 && NumbersIn(PlainDigits(words[dateWords - 1])) == 0)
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
    // A year has two digits or four: a last number of one is a day, and
    // the year stands first.
    if (lastDigits == 1)
        return separator == '.' && !blanks ? std::vector<TDateOrder>{} : std::vector{YearMonthDay};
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

std::optional<TCalendarDate> ReadStampDate(std::string_view stampDate) {
    const std::string plain = PlainDigits(stampDate);
    const std::string_view date = plain;
    static constexpr std::string_view MonthNames[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                      "jul", "aug", "sep", "oct", "nov", "dec"};
    std::vector<std::string_view> numbers;
    int namedMonth = 0;
    char separator = 0;
    bool blanks = false;
    for (std::size_t at = 0; at < date.size();) {
        std::size_t end = at;
        if (IsDecimalDigit(date[at])) {
            while (end < date.size() && IsDecimalDigit(date[end]))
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
