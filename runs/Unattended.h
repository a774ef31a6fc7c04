#pragma once
#include "runs/CommandLineSwitches.h"

#include <functional>
#include <optional>
#include <string>

// The environment variables that decide where the window can show.
struct TDisplayEnvironment {
    std::string QtPlatform; // QT_QPA_PLATFORM
    std::string Display;    // DISPLAY
};

TDisplayEnvironment ReadDisplayEnvironment();

// Whether an X server answers at `display` (":0", "unix:1.0", "host:10"),
// without speaking its protocol.
bool XServerReachable(const std::string& display);

// A batch run from the command line needs no one at the screen: without a
// reachable display it runs on the offscreen platform instead of failing.
// A platform the user named is kept; an interactive start is left alone.
bool ShouldRunOffscreen(const TCommandLineSwitches& switches,
                        const TDisplayEnvironment& environment,
                        const std::function<bool(const std::string&)>& xServerReachable);

// Why the window cannot be shown, when the toolkit would find no X server
// to show it on; nothing when it can be shown (or the user named a platform).
std::optional<std::string>
MissingDisplayMessage(const TDisplayEnvironment& environment,
                      const std::function<bool(const std::string&)>& xServerReachable);

// Applies ShouldRunOffscreen to this process, before the application object
// exists; returns whether it chose the offscreen platform.
bool ChooseOffscreenPlatformWhenHeadless(const TCommandLineSwitches& switches);

// The line written to standard error when a batch run has finished a
// candidate: its place, its name and its result, from its report line.
std::string FormatProgressLine(TRunKind runKind, const std::string& reportLine, int done,
                               int count);
