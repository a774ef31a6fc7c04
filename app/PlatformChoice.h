#pragma once
#include "session/CommandLineSwitches.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// What decides where the window can show.
struct TDisplayEnvironment {
    std::string QtPlatform; // QT_QPA_PLATFORM
    std::string Display;    // DISPLAY
    // The name given to Qt's own -platform option, when the arguments hold one.
    std::optional<std::string> PlatformOption;
};

// This process's variables and its arguments after the program's name.
TDisplayEnvironment ReadDisplayEnvironment(const std::vector<std::string>& arguments);

struct TPlatformChoice {
    // Nobody is at a screen, but the start has work without one.
    bool Offscreen = false;
    // Why no window can be shown, when none can.
    std::optional<std::string> NoWindowReason;
};

// A batch run or the deletion of the logs needs no one at the screen: without
// a reachable display it runs on the offscreen platform instead of failing.
// A platform the user named is kept; where it is the X server's alone and no
// server answers, the toolkit would abort, and the reason is given instead.
// The toolkit shows windows through an X server only, so a Wayland session
// counts as a display only through its X server.
TPlatformChoice ChoosePlatform(const TCommandLineSwitches& switches,
                               const TDisplayEnvironment& environment,
                               const std::function<bool(const std::string&)>& xServerReachable);

// Whether anyone can see the windows of the toolkit's platform `platformName`.
bool PlatformShowsWindows(const std::string& platformName);
// Why a start on `platformName` has nothing to do unless it runs a batch;
// nothing where the platform shows windows.
std::optional<std::string> UnseenWindowReason(const std::string& platformName);

// Why Qt would abort on its -platform option, given without a name or with
// one of the program's switches in the name's place; nothing when it would not.
std::optional<std::string> PlatformOptionProblem(const std::vector<std::string>& arguments);

// Puts the choice in place for the application object still to come.
void ApplyPlatformChoice(const TPlatformChoice& choice);
