/*
 * Works out from the environment and the arguments whether a window can show, and words the reason
 * when it cannot. ReadDisplayEnvironment collects the inputs, ChoosePlatform weighs them against
 * the requested work, and ApplyPlatformChoice writes the outcome to the environment.
 * PlatformOptionProblem checks the raw arguments on its own, ahead of that. The X server is asked
 * through a function passed in, and only ApplyPlatformChoice changes anything outside its own
 * result.
 */
#include "app/PlatformChoice.h"

#include <algorithm>
#include <cstdlib>

namespace {

std::string Variable(const char* name) {
    // getenv gives null for an unset variable, which a std::string must not be built from; unset
    // and empty therefore look the same to the callers.
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Qt reads its options with one dash or two.
bool IsPlatformOption(const std::string& argument) {
    return argument == "-platform" || argument == "--platform";
}

} // namespace

TDisplayEnvironment ReadDisplayEnvironment(const std::vector<std::string>& arguments) {
    TDisplayEnvironment environment{Variable("QT_QPA_PLATFORM"), Variable("DISPLAY"), {}};
    // The bound leaves out an option that stands last, with no name to read after it. Of several
    // options the last one wins.
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i)
        if (IsPlatformOption(arguments[i]))
            environment.PlatformOption = arguments[i + 1];
    return environment;
}

namespace {

// Why no X server can show the window, when none can.
std::optional<std::string>
MissingDisplay(const std::string& display,
               const std::function<bool(const std::string&)>& xServerReachable) {
    // Tested first, so that the server check is never called with an empty name.
    if (display.empty())
        return "DISPLAY is not set";
    if (!xServerReachable(display))
        return "no X server answers at DISPLAY=" + display;
    return std::nullopt;
}

// Whether every platform of a list such as "xcb;offscreen" is the X server's:
// the toolkit aborts when none of them loads.
bool OnlyXServerPlatforms(const std::string& platforms) {
    std::size_t start = 0;
    // With <= the empty entry after a closing semicolon is looked at too: "xcb;" gives "xcb", then
    // "", and so false. Plain "xcb" leaves start at 4, past its size of 3, and gives true.
    while (start <= platforms.size()) {
        const std::size_t end = std::min(platforms.find(';', start), platforms.size());
        const std::string entry = platforms.substr(start, end - start);
        // Options after a colon do not count: "xcb:name" compares as "xcb".
        if (entry.substr(0, entry.find(':')) != "xcb")
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

TPlatformChoice ChoosePlatform(const TCommandLineSwitches& switches,
                               const TDisplayEnvironment& environment,
                               const std::function<bool(const std::string&)>& xServerReachable) {
    // The option outranks the variable even when its name is empty, which then counts as no
    // platform named.
    const std::string named = environment.PlatformOption.value_or(environment.QtPlatform);
    if (!named.empty()) {
        // One entry of another platform is enough to leave the choice to the toolkit, without
        // asking the X server.
        if (!OnlyXServerPlatforms(named))
            return {};
        if (const auto missing = MissingDisplay(environment.Display, xServerReachable))
            return {false, "No display to show the window on: " + *missing +
                               ", and the platform \"" + named +
                               "\" was asked for. Choose the platform offscreen to run -B or "
                               "-V without a screen."};
        return {};
    }
    const auto missing = MissingDisplay(environment.Display, xServerReachable);
    if (!missing)
        return {};
    const std::string reason =
        environment.Display.empty()
            ? "No display to show the window on: DISPLAY is not set. Use -B or -V to run "
              "the benchmark or the validation without a screen."
            : "No display to show the window on: " + *missing +
                  ". Use -B or -V to run without a screen.";
    // The reason is filled in even when Offscreen is true, so a caller must test both fields
    // before it gives up.
    return {RequestedBatchRun(switches).has_value() || switches.ClearLogs, reason};
}

bool PlatformShowsWindows(const std::string& platformName) {
    return platformName != "offscreen" && platformName != "minimal";
}

std::optional<std::string> UnseenWindowReason(const std::string& platformName) {
    if (PlatformShowsWindows(platformName))
        return std::nullopt;
    return "The platform " + platformName +
           " shows no window, and there is nothing to run without one. Use -B or -V to run the "
           "benchmark or the validation without a screen.";
}

std::optional<std::string> PlatformOptionProblem(const std::vector<std::string>& arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (!IsPlatformOption(arguments[i]))
            continue;
        if (i + 1 == arguments.size())
            return "The option " + arguments[i] +
                   " needs the name of a platform after it, as in -platform offscreen.";
        const std::string& name = arguments[i + 1];
        // A name that starts like a switch is refused: "-platform -B" is answered with the order
        // "-platform offscreen -B".
        if (!name.empty() && (name[0] == '-' || name[0] == '/'))
            return "The option " + arguments[i] + " takes the next argument, \"" + name +
                   "\", as the name of a platform. Give the name first, as in -platform "
                   "offscreen " +
                   name + ".";
    }
    return std::nullopt;
}

void ApplyPlatformChoice(const TPlatformChoice& choice) {
    // The 1 overwrites a variable already set. This must run before the QApplication is
    // constructed, which reads it.
    if (choice.Offscreen)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
}
