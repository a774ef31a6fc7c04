/*
 * Gives tests fixed regional settings in place of the user's own. Numbers are written and read
 * through the one separator taken at construction, so text from FormatFixed can go back through
 * ReadFloat; dates and times keep one layout.
 */
#pragma once
#include "platform/UserLocale.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

// Regional settings with a chosen decimal separator and a 24-hour clock.
class TFakeUserLocale : public IUserLocale {
public:
    explicit TFakeUserLocale(char decimalSeparator = '.') : Separator(decimalSeparator) {}

    std::string DecimalSeparator() const override { return std::string(1, Separator); }

    std::string FormatFixed(double value, int decimals) const override {
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
        std::string result = text;
        for (char& c : result)
            if (c == '.')
                c = Separator;
        return result;
    }

    std::optional<double> ReadFloat(const std::string& text) const override {
        std::string plain = text;
        for (char& c : plain) {
            // With a comma set, a point is refused before the comma becomes one: "1,5" reads as
            // 1.5, "1.5" gives nothing.
            if (c == '.' && Separator != '.')
                return std::nullopt;
            if (c == Separator)
                c = '.';
        }
        double value = 0;
        const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
        // The whole text must be a finite number: "1,5,2" leaves a rest behind, empty text is an
        // error, and from_chars itself would accept "inf".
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
        std::snprintf(text, sizeof text, "%d:%02d:%02d", time.Hour, time.Minute, time.Second);
        return text;
    }

private:
    char Separator;
};
