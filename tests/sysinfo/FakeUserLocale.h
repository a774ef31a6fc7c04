/*
 * Lets a test choose the decimal separator and nothing else: the formatting methods return a fixed
 * text whatever they are given, and reading a number always yields no value.
 */
#pragma once
#include "platform/UserLocale.h"

// Regional settings that only know their decimal separator.
class TFakeUserLocale final : public IUserLocale {
public:
    explicit TFakeUserLocale(std::string separator) : Separator(std::move(separator)) {}
    std::string DecimalSeparator() const override { return Separator; }
    std::string FormatFixed(double, int) const override { return "unused"; }
    std::optional<double> ReadFloat(const std::string&) const override { return {}; }
    std::string FormatShortDate(const TCalendarDate&) const override { return "unused"; }
    std::string FormatLongTime(const TTimeOfDay&) const override { return "unused"; }

private:
    std::string Separator;
};
