#pragma once
#include "platform/Clock.h"

#include <optional>
#include <string>

// The user's regional settings: decimal separator, short date and long time
// formats, and the reading of numbers. Numbers are written and read without
// group separators.
class IUserLocale {
public:
    virtual ~IUserLocale() = default;
    virtual std::string DecimalSeparator() const = 0;
    // Fixed-point text with `decimals` digits after the decimal separator.
    virtual std::string FormatFixed(double value, int decimals) const = 0;
    // A decimal number in the user's format; nothing when the text is none.
    virtual std::optional<double> ReadFloat(const std::string& text) const = 0;
    virtual std::string FormatShortDate(const TCalendarDate& date) const = 0;
    // The long time format without fractions of a second or time zone.
    virtual std::string FormatLongTime(const TTimeOfDay& time) const = 0;
};
