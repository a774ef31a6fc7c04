/*
 * Supplies the log tests with a header whose texts are fixed, together with the text it must
 * produce. Sources() wraps the fixed values in callbacks that note their names in Calls, and the
 * clock callback counts its own entries there to choose the next reading.
 */
#pragma once
#include "runs/ResultLog.h"
#include "tests/support/FakeUserLocale.h"

#include <cstddef>
#include <string>
#include <vector>

// Header sources with fixed texts; the clock hands out its readings in turn
// and records what was asked, in order, in Calls.
struct TFakeHeaderSources {
    TFakeUserLocale Locale{".", TFakeUserLocale::THourDigits::Two};
    // The readings lie on either side of midnight. ExpectedHeader takes its date from the first
    // and its time from the second, hence 22.12.2026 with 00:00:01.
    std::vector<TLocalDateTime> ClockReadings{{{2026, 12, 22}, {23, 59, 59, 999}},
                                              {{2026, 12, 23}, {0, 0, 1, 0}}};
    std::vector<std::string> Calls;

    // The callbacks keep a pointer to this object, so it must outlive them and stay in place.
    TLogHeaderSources Sources() {
        auto text = [this](std::string name, std::string value) {
            return [this, name, value] {
                Calls.push_back(name);
                return value;
            };
        };
        return {Locale,
                [this] {
                    // Chosen before the call is recorded, so the count covers earlier readings
                    // only. The remainder wraps round: a third reading is the first again, and a
                    // second append gets the same header.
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
