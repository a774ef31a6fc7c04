/*
 * Checks how a start decides between showing a window, working offscreen and explaining why no
 * window can open. Arguments go through ReadCommandLineSwitches, and ChoosePlatform weighs the
 * result against a TDisplayEnvironment and a callback that says whether an X server answers, so
 * these choices are tested without a real server. ReadDisplayEnvironment and PlatformOptionProblem
 * are checked on the -platform option, and UnseenWindowReason on platforms without windows.
 * Messages are compared in full, so a change of wording has to be made here too.
 */
#include "app/PlatformChoice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TChoiceCase {
    std::vector<std::string> Arguments;
    // Rows fill this in the order QT_QPA_PLATFORM, DISPLAY, -platform option. The option is an
    // optional: {} means that it was not given.
    TDisplayEnvironment Environment;
    bool Reachable;
    bool Offscreen;
    // True when a NoWindowReason is expected. It is independent of Offscreen: "/B" without a
    // DISPLAY expects both, but with the platform "xcb" only the reason.
    bool Windowless;
};

TEST(PlatformChoiceTest, WorkWithoutAReachableDisplayGoesOffscreenAndAWindowAloneCannot) {
    // Rows differ in one input where possible, to pin precedence. With "offscreen" in the variable
    // and "xcb" as the option a reason is expected, so the option wins. "xcb:foo=1" still counts
    // as xcb, while the list "xcb;offscreen" yields neither result. "/b" works like "/B", but
    // "/Bx" is no batch switch.
    const TChoiceCase cases[] = {
        {{"/B"}, {"", "", {}}, false, true, true},
        {{"-v"}, {"", ":0", {}}, false, true, true},
        {{"/C", "/b"}, {"", ":0", {}}, true, false, false},
        // The user's own choice of platform stands; the X server's alone
        // without a server would abort in the toolkit, and is explained.
        {{"/B"}, {"xcb", "", {}}, false, false, true},
        {{"/V"}, {"offscreen", ":0", {}}, true, false, false},
        {{"-platform", "xcb", "/B"}, {"", "", "xcb"}, false, false, true},
        {{"-platform", "xcb", "/B"}, {"offscreen", ":0", "xcb"}, false, false, true},
        {{"/B"}, {"xcb:foo=1", ":5", {}}, false, false, true},
        {{"/B"}, {"xcb", ":0", {}}, true, false, false},
        {{"/B"}, {"xcb;offscreen", "", {}}, false, false, false},
        {{}, {"", "", "minimal"}, false, false, false},
        // The logs are deleted without a screen too; the window then cannot open.
        {{"/C"}, {"", "", {}}, false, true, true},
        // An interactive start needs the display; its absence is reported instead.
        {{}, {"", "", {}}, false, false, true},
        {{"/Bx"}, {"", ":0", {}}, false, false, true},
        {{}, {"", ":0", {}}, true, false, false},
    };
    for (const auto& example : cases) {
        std::vector<std::string> asked;
        const TPlatformChoice choice =
            ChoosePlatform(ReadCommandLineSwitches(example.Arguments), example.Environment,
                           [&](const std::string& display) {
                               // Records each probed display, so that the loop below can check
                               // that no other display than the row's own was asked for. A row
                               // that never probes passes that loop.
                               asked.push_back(display);
                               return example.Reachable;
                           });
        const std::string shown = testing::PrintToString(example.Arguments) +
                                  " DISPLAY=" + example.Environment.Display +
                                  " QT_QPA_PLATFORM=" + example.Environment.QtPlatform;
        EXPECT_EQ(choice.Offscreen, example.Offscreen) << shown;
        EXPECT_EQ(choice.NoWindowReason.has_value(), example.Windowless) << shown;
        for (const auto& display : asked)
            EXPECT_EQ(display, example.Environment.Display);
    }
}

TEST(PlatformChoiceTest, AMissingDisplayIsExplained) {
    // Stand in for the probe of the X server, with a fixed answer for whatever display they are
    // given.
    const auto never = [](const std::string&) { return false; };
    const auto always = [](const std::string&) { return true; };
    // The probe would say yes here, yet a reason is expected: an empty DISPLAY settles the matter
    // alone. value_or("") turns a missing reason into a plain text mismatch instead of an
    // exception.
    EXPECT_EQ(ChoosePlatform({}, {"", "", {}}, always).NoWindowReason.value_or(""),
              "No display to show the window on: DISPLAY is not set. Use -B or -V to run the "
              "benchmark or the validation without a screen.");
    EXPECT_EQ(ChoosePlatform({}, {"", ":7", {}}, never).NoWindowReason.value_or(""),
              "No display to show the window on: no X server answers at DISPLAY=:7. Use -B or "
              "-V to run without a screen.");
}

TEST(PlatformChoiceTest, AnXServerPlatformWithoutAServerIsExplained) {
    const auto never = [](const std::string&) { return false; };
    EXPECT_EQ(ChoosePlatform({}, {"xcb", ":7", {}}, never).NoWindowReason.value_or(""),
              "No display to show the window on: no X server answers at DISPLAY=:7, and the "
              "platform \"xcb\" was asked for. Choose the platform offscreen to run -B or -V "
              "without a screen.");
    // The platform comes from the option here and from the variable above; both must be named in
    // the message in the same way.
    EXPECT_EQ(ChoosePlatform({}, {"", "", "xcb"}, never).NoWindowReason.value_or(""),
              "No display to show the window on: DISPLAY is not set, and the platform \"xcb\" "
              "was asked for. Choose the platform offscreen to run -B or -V without a screen.");
}

// A start there with nothing to run would wait for ever unseen.
TEST(PlatformChoiceTest, PlatformsThatShowNoWindowLeaveNothingToRunWithoutABatch) {
    for (const char* unseen : {"offscreen", "minimal"}) {
        EXPECT_FALSE(PlatformShowsWindows(unseen));
        EXPECT_EQ(UnseenWindowReason(unseen).value_or(""),
                  "The platform " + std::string(unseen) +
                      " shows no window, and there is nothing to run without one. Use -B or -V "
                      "to run the benchmark or the validation without a screen.");
    }
    for (const char* shown : {"xcb", "wayland", "eglfs"}) {
        EXPECT_TRUE(PlatformShowsWindows(shown));
        EXPECT_EQ(UnseenWindowReason(shown), std::nullopt);
    }
}

TEST(PlatformChoiceTest, QtsPlatformOptionIsReadFromTheArguments) {
    // One and two dashes are both accepted, and the option must match as a whole word:
    // -platformtheme is not taken for -platform.
    EXPECT_EQ(ReadDisplayEnvironment({"-B", "-platform", "offscreen"}).PlatformOption, "offscreen");
    EXPECT_EQ(ReadDisplayEnvironment({"--platform", "xcb"}).PlatformOption, "xcb");
    EXPECT_EQ(ReadDisplayEnvironment({"-B", "-platformtheme", "gtk3"}).PlatformOption,
              std::nullopt);
    // Without an argument after it the option has no value, so the result is empty rather than an
    // empty name.
    EXPECT_EQ(ReadDisplayEnvironment({"-platform"}).PlatformOption, std::nullopt);
}

TEST(PlatformChoiceTest, APlatformOptionWithoutANameIsRefusedBeforeQtAborts) {
    // A following argument that is a switch is refused as a name. The message repeats the option
    // as typed and puts the swallowed switch into its example.
    EXPECT_EQ(PlatformOptionProblem({"-platform", "-B"}).value_or(""),
              "The option -platform takes the next argument, \"-B\", as the name of a platform. "
              "Give the name first, as in -platform offscreen -B.");
    EXPECT_EQ(PlatformOptionProblem({"/V", "--platform", "/V"}).value_or(""),
              "The option --platform takes the next argument, \"/V\", as the name of a platform. "
              "Give the name first, as in -platform offscreen /V.");
    EXPECT_EQ(PlatformOptionProblem({"-B", "-platform"}).value_or(""),
              "The option -platform needs the name of a platform after it, as in -platform "
              "offscreen.");
    // Only the value of -platform is examined: -B after -qwindowtitle is no problem, nor is an
    // empty argument list.
    for (const std::vector<std::string>& fine :
         {std::vector<std::string>{}, {"-platform", "offscreen", "-B"}, {"-qwindowtitle", "-B"}})
        EXPECT_EQ(PlatformOptionProblem(fine), std::nullopt) << testing::PrintToString(fine);
}

} // namespace
