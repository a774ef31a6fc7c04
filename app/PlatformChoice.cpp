#include "app/PlatformChoice.h"

#include <cstdlib>

namespace {

std::string Variable(const char* name) {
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
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i)
        if (IsPlatformOption(arguments[i]))
            environment.PlatformOption = arguments[i + 1];
    return environment;
}

TPlatformChoice ChoosePlatform(const TCommandLineSwitches& switches,
                               const TDisplayEnvironment& environment,
                               const std::function<bool(const std::string&)>& xServerReachable) {
    if (!environment.QtPlatform.empty() || environment.PlatformOption)
        return {};
    std::string reason;
    if (environment.Display.empty())
        reason = "No display to show the window on: DISPLAY is not set. Use -B or -V to run "
                 "the benchmark or the validation without a screen.";
    else if (!xServerReachable(environment.Display))
        reason = "No display to show the window on: no X server answers at DISPLAY=" +
                 environment.Display + ". Use -B or -V to run without a screen.";
    else
        return {};
    return {RequestedBatchRun(switches).has_value() || switches.ClearLogs, reason};
}

std::optional<std::string> PlatformOptionProblem(const std::vector<std::string>& arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (!IsPlatformOption(arguments[i]))
            continue;
        if (i + 1 == arguments.size())
            return "The option " + arguments[i] +
                   " needs the name of a platform after it, as in -platform offscreen.";
        const std::string& name = arguments[i + 1];
        if (!name.empty() && (name[0] == '-' || name[0] == '/'))
            return "The option " + arguments[i] + " takes the next argument, \"" + name +
                   "\", as the name of a platform. Give the name first, as in -platform "
                   "offscreen " +
                   name + ".";
    }
    return std::nullopt;
}

void ApplyPlatformChoice(const TPlatformChoice& choice) {
    if (choice.Offscreen)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
}
