/*
 * Gives tests regional formats that do not depend on the machine's settings. Numbers are written
 * and read with the same chosen separator, so text from FormatFixed can be read back by ReadFloat,
 * while dates and times follow fixed patterns.
 */
#pragma once
#include "platform/UserLocale.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

// Regional settings with a chosen decimal separator, a "DD.MM.YYYY" date and a
// 24-hour clock whose hour takes one digit or always two.
class TFakeUserLocale : public IUserLocale {
public:
    enum class THourDigits { AsNeeded, Two };

    explicit TFakeUserLocale(std::string decimalSeparator = ".",
                             THourDigits hourDigits = THourDigits::AsNeeded)
        : Separator(std::move(decimalSeparator)), HourDigits(hourDigits) {}

    std::string DecimalSeparator() const override { return Separator; }

    // Formats with a point, then swaps it for the separator: with ",", 1234.5 at two decimals
    // becomes "1234,50".
    std::string FormatFixed(double value, int decimals) const override {
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
        std::string result;
        for (const char* c = text; *c; ++c)
            result += *c == '.' ? Separator : std::string(1, *c);
        return result;
    }

    // Turns the separator into a point and lets from_chars parse the result: with ",", "1,5" gives
    // 1.5 and "1.5" gives nothing.
    std::optional<double> ReadFloat(const std::string& text) const override {
        std::string plain;
        for (std::size_t at = 0; at < text.size();) {
            // Tested before the plain point, so that "." is accepted when it is the separator
            // itself.
            if (text.compare(at, Separator.size(), Separator) == 0) {
                plain += '.';
                // Skips the whole separator, which may be several bytes long but must not be
                // empty, or the loop would stand still.
                at += Separator.size();
            } else if (text[at] == '.') {
                return std::nullopt;
            } else {
                plain += text[at++];
            }
        }
        double value = 0;
        const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
        // from_chars stops at the first character that does not fit, so "1,5x" and "1,2,3" are
        // refused by the end check; it also accepts "inf" and "nan", which isfinite refuses.
        if (error != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value))
            return std::nullopt;
        return value;
    }

    std::string FormatShortDate(const TCalendarDate& date) const override {
        char text[32];
        std::snprintf(text, sizeof text, "%02d.%02d.%04d", date.Day, date.Month, date.Year);
        return text;
    }

    std::string FormatLongTime(const TTimeOfDay& time) const override {
        char text[32];
        // The star takes the hour's width from the arguments: 9 o'clock gives "9:05:00" or
        // "09:05:00", while 14 looks the same either way.
        std::snprintf(text, sizeof text, "%0*d:%02d:%02d", HourDigits == THourDigits::Two ? 2 : 1,
                      time.Hour, time.Minute, time.Second);
        return text;
    }

private:
    std::string Separator;
    THourDigits HourDigits;
};
