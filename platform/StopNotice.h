#pragma once
#include <string_view>

// What a stop by SIGINT or SIGTERM would lose: a batch started from the
// command line keeps the text up to date, and the handler writes it to
// standard error before the process ends as the signal ends it. The first
// call installs the handler; an empty text says nothing.
void SetStopNotice(std::string_view text);
