#include "runs/RunTexts.h"
#include "runs/TestRuns.h"

#include "platform/KestleError.h"
#include "platform/UserLocale.h"

#include <cmath>
#include <optional>

int CharPosition(char c, std::string_view text) {
    const auto found = text.find(c);
    return found == std::string_view::npos ? 0 : static_cast<int>(found) + 1;
}

namespace {

// The spreads read at most this many characters of a value field.
constexpr std::size_t SpreadTextLength = 5;
// Spreads in percent up to these limits show green, then yellow; above, red.
constexpr double GreenSpreadLimit = 2;
constexpr double YellowSpreadLimit = 5;
constexpr int SpreadDecimals = 1;

// Plain digits, what benchmark lines carry, read the same in every locale.
// Reading them directly keeps the sort's repeated passes cheap; anything else
// goes to the locale.
std::optional<double> ReadPlainDigits(std::string_view text) {
    constexpr std::size_t ExactDigits = 15;
    if (text.empty() || text.size() > ExactDigits)
        return std::nullopt;
    double value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<double> ReadNumber(const IUserLocale& locale, std::string_view text) {
    if (const auto digits = ReadPlainDigits(text))
        return digits;
    return locale.ReadFloat(std::string(text));
}

double ReadSortValue(const IUserLocale& locale, const std::string& line) {
    const std::string_view field = ValueField(line);
    if (const auto value = ReadNumber(locale, field))
        return *value;
    throw KestleError("'" + std::string(field) + "' is not a valid floating point value");
}

std::string_view SpreadText(std::string_view line) {
    return ValueField(line).substr(0, SpreadTextLength);
}

double SpreadPercent(double first, double second) {
    const double mean = (first + second) / 2;
    const double difference = std::fabs(first - second);
    if (mean == 0)
        throw KestleError(difference == 0 ? "Invalid floating point operation"
                                          : "Floating point division by zero");
    // The x87 unit keeps 80 bits in its registers; the store rounds the
    // spread to a double, so that equal spreads compare equal.
    const volatile double spread = 100 * difference / mean;
    return spread;
}

TColour SpreadColour(double spread) {
    if (spread <= GreenSpreadLimit)
        return clResultGreen;
    if (spread <= YellowSpreadLimit)
        return clResultYellow;
    return clResultRed;
}

struct TSpreadPair {
    std::string_view FirstName, SecondName;
    std::string_view FirstText, SecondText;
    double Spread;
};

// Walks the pairs of lines (i < j, both ascending) whose names `related`
// accepts, and lets `show` display every spread above the largest so far,
// then repaints. A text that reads as no number counts as 0.
template <class TRelated, class TShow>
void ShowLargestSpread(const TReportLines& report, const IUserLocale& locale, IRunDisplay& display,
                       TRelated related, TShow show) {
    const int count = report.Count();
    if (count < 2)
        return;
    double maximum = 0;
    for (int i = 0; i < count; ++i) {
        const std::string& first = report.Get(i);
        const std::string_view firstName = NameField(first);
        for (int j = i + 1; j < count; ++j) {
            const std::string& second = report.Get(j);
            const std::string_view secondName = NameField(second);
            if (!related(firstName, secondName))
                continue;
            const std::string_view firstText = SpreadText(first);
            const std::string_view secondText = SpreadText(second);
            const double spread = SpreadPercent(ReadNumber(locale, firstText).value_or(0),
                                                ReadNumber(locale, secondText).value_or(0));
            if (spread > maximum) {
                maximum = spread;
                show(TSpreadPair{firstName, secondName, firstText, secondText, spread});
                display.Repaint();
            }
        }
    }
}

bool IsCopyLetter(std::string_view name) {
    return !name.empty() && name.back() >= 'a' && name.back() <= 'd';
}

} // namespace

void TTestRuns::SortReport() {
    bool exchanged;
    do {
        exchanged = false;
        for (int i = 0; i + 1 < Report.Count(); ++i) {
            const double current = ReadSortValue(Locale, Report.Get(i));
            const double next = ReadSortValue(Locale, Report.Get(i + 1));
            if (next < current) {
                exchanged = true;
                Report.Exchange(i, i + 1);
            }
        }
    } while (exchanged);
}

void TTestRuns::ShowMaxSpread() {
    ShowLargestSpread(
        Report, Locale, Display,
        [](std::string_view first, std::string_view second) { return first == second; },
        [this](const TSpreadPair& pair) {
            Display.SetText(TInfoBox::Bench1, std::string(pair.FirstText));
            Display.SetText(TInfoBox::Bench2, std::string(pair.SecondText));
            Display.SetText(TInfoBox::MaxSpreadBenchPercentage,
                            Locale.FormatFixed(pair.Spread, SpreadDecimals));
            Display.SetText(TInfoBox::FunctionName, std::string(pair.FirstName));
            Display.SetColour(TInfoBox::MaxSpreadBenchPercentage, SpreadColour(pair.Spread));
        });
}

void TTestRuns::ShowAlignmentSpread() {
    ShowLargestSpread(
        Report, Locale, Display,
        [](std::string_view first, std::string_view second) {
            return ImplementationName(first) == ImplementationName(second) && IsCopyLetter(first) &&
                   IsCopyLetter(second);
        },
        [this](const TSpreadPair& pair) {
            Display.SetText(TInfoBox::Bench1, std::string(pair.FirstText));
            Display.SetText(TInfoBox::Bench2, std::string(pair.SecondText));
            Display.SetText(TInfoBox::AlignMaxSpreadBenchPercentage,
                            Locale.FormatFixed(pair.Spread, SpreadDecimals));
            Display.SetText(TInfoBox::AlignFunctionName1, std::string(pair.FirstName));
            Display.SetText(TInfoBox::AlignFunctionName2, std::string(pair.SecondName));
        });
}
