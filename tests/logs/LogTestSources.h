#pragma once
#include "runs/ResultLog.h"

#include <cstdio>
#include <string>
#include <vector>

// A locale with fixed formats: "DD.MM.YYYY" and "HH:MM:SS".
class TFixedFormatLocale : public IUserLocale {
public:
    std::string DecimalSeparator() const override { return "."; }
    std::string FormatFixed(double value, int decimals) const override {
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
        return text;
    }
    std::optional<double> ReadFloat(const std::string&) const override { return std::nullopt; }
    std::string FormatShortDate(const TCalendarDate& date) const override {
        char text[32];
        std::snprintf(text, sizeof text, "%02d.%02d.%04d", date.Day, date.Month, date.Year);
        return text;
    }
    std::string FormatLongTime(const TTimeOfDay& time) const override {
        char text[32];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.Hour, time.Minute, time.Second);
        return text;
    }
};

// Header sources with fixed texts; the clock hands out its readings in turn
// and records what was asked, in order, in Calls.
struct TFakeHeaderSources {
    TFixedFormatLocale Locale;
    std::vector<TLocalDateTime> ClockReadings{{{2026, 12, 22}, {23, 59, 59, 999}},
                                              {{2026, 12, 23}, {0, 0, 1, 0}}};
    std::vector<std::string> Calls;

    TLogHeaderSources Sources() {
        auto text = [this](std::string name, std::string value) {
            return [this, name, value] {
                Calls.push_back(name);
                return value;
            };
        };
        return {Locale,
                [this] {
                    const TLocalDateTime reading =
                        ClockReadings.at(ClockReadCount() % ClockReadings.size());
                    Calls.push_back("clock");
                    return reading;
                },
                text("program", "kestle-bv"),
                text("version", "1.8.1"),
                text("build", "O2 i686"),
                text("os", "Linux 6.1"),
                text("cpu", "AMD EPYC"),
                text("features", "MMX SSE SSE2")};
    }

    static std::string ExpectedHeader(const std::string& runKind) {
        return "[22.12.2026 00:00:01] Running \"kestle-bv\" " + runKind +
               " version 1.8.1 with compiler settings: \"O2 i686\".\r\n"
               "OS: \"Linux 6.1\". CPU :\"AMD EPYC / MMX SSE SSE2\".\r\n";
    }

private:
    std::size_t ClockReadCount() const {
        std::size_t count = 0;
        for (const auto& call : Calls)
            count += call == "clock";
        return count;
    }
};
