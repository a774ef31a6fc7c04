#pragma once
#include "platform/Clock.h"

#include <optional>
#include <string>
#include <string_view>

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
