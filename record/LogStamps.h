#pragma once
#include "platform/Clock.h"
#include "platform/UserLocale.h"
#include "record/LogHeader.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The stamp that opens a block's first header line: the writer's short date
// and long time, as its locale wrote them.

// The date of a stamp: the part before its time of day, without a
// morning or afternoon marker that some locales put first.
std::string StampDate(std::string_view stamp);

// The calendar date of a stamp's date where its form tells it: a month
// named ("22 Dec 2026"), or three numbers whose every order that the
// locales' short formats use for that form gives the same date ("22.12.26",
// "2026-12-22", "12/22/26", "26. 1. 5."); none for "05/06/26", which reads
// either way. Arabic-Indic digits read as digits, and the direction marks
// beside them are passed over.
std::optional<TCalendarDate> ReadStampDate(std::string_view date);

// How this program writes its stamps on this machine under the user's
// locale, as the locale's own writer shows it: the short date's three numbers
// in their order, with the text around them, their digits and whether day and
// month take two digits; the text around the numbers of the time of day,
// morning and afternoon; and the machine that the headers name. Locales write
// the same stamp in different orders ("1/5/26 1:02:03 PM" is 5 January in one
// and 1 May in another), but a block of this machine whose stamp has exactly
// this form is what this program wrote here. An empty form matches no block.
class TLocalStampForm {
public:
    TLocalStampForm() = default;
    // `machine`: the CPU description without its clock, as SplitCpuClock
    // gives a header's. Empty where the locale's short date is not three
    // numbers: a named month tells its date without it.
    TLocalStampForm(const IUserLocale& locale, std::string machine);

    // The date of a block of this machine whose whole stamp has exactly
    // this form; none for any other.
    std::optional<TCalendarDate> Read(const TLogBlockHeader& header) const;

private:
    enum class TField { Year, Month, Day };
    // The text before each number and after the last, and each number's digits.
    struct TShape {
        std::vector<std::string> Texts;
        std::vector<int> Scripts;
        bool operator==(const TShape&) const = default;
    };

    bool Known = false;
    std::string Machine;
    TShape DateShape;
    TField Fields[3] = {};
    std::size_t YearDigitCount = 0;
    bool TwoDigitMonth = false;
    bool TwoDigitDay = false;
    std::vector<TShape> TimeShapes;
};

// A block's calendar date: in the local form's order where the block has that
// form, otherwise only where its date's form tells it (ReadStampDate), so that
// a date of another locale's log is left unread rather than read wrongly.
std::optional<TCalendarDate> ReadBlockDate(const TLogBlockHeader& header,
                                           const TLocalStampForm& local);
