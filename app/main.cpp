#include "app/AboutUnit.h"
#include "app/Glyphs.h"
#include "app/LocalText.h"
#include "app/MainUnit.h"
#include "app/PlatformChoice.h"
#include "app/ProgramRunSections.h"
#include "candidates/KestleUnit.h"
#include "cpuid/TarnwickCPUID.h"
#include "platform/AddressSpace.h"
#include "platform/KestleError.h"
#include "platform/ProgramFile.h"
#include "platform/XServer.h"
#include "platform/linux/SystemServices.h"
#include "platform/qt/SystemUserLocale.h"
#include "record/GuardedWholeFiles.h"
#include "session/CandidateFiles.h"
#include "session/CodeCommand.h"
#include "session/CommandLineSwitches.h"
#include "session/CompareCommand.h"
#include "session/Duel.h"
#include "session/Session.h"
#include "session/SweepCommand.h"
#include "sysinfo/CpuClock.h"
#include "sysinfo/ResultNames.h"
#include "sysinfo/SystemInfoUnit.h"
#include "sysinfo/SystemTexts.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

// A command line that asks for what cannot be: said on standard error, and nothing runs.
constexpr int BadCommandLineExitCode = 2;

// Prints the whole answer to a question such as --help: one that could not
// be printed, to a closed or full standard output, is said and fails.
int PrintAnswer(const std::string& text) {
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "%s: Cannot write to standard output: %s.\n",
                     ProgramFileBareName().c_str(), std::strerror(errno));
        return 1;
    }
    return 0;
}

// The application object, the windows and the message loop.
int RunWindow(int& argc, char** argv, const TCommandLineSwitches& switches,
              const TPlatformChoice& platform, const ISystemTexts& systemTexts,
              IWholeFiles& wholeFiles) {
    QApplication application(argc, argv);
    application.setWindowIcon(QIcon(ProgramIconPixmap()));
    // Chosen or fallen back to, a platform that shows no window leaves a
    // start without a batch nothing to do but end.
    const std::optional<std::string> noWindowReason =
        platform.NoWindowReason ? platform.NoWindowReason
                                : UnseenWindowReason(ToLocalText(QGuiApplication::platformName()));

    const TLinuxSystemConditions conditions;
    const TMainFormServices services{.Platform = {.Locale = SystemUserLocale(),
                                                  .Clock = SystemClock(),
                                                  .Scheduler = SystemThreadScheduler(),
                                                  .LogFiles = SystemLogFileSystem(),
                                                  .Console = std::cerr,
                                                  .Output = std::cout,
                                                  .ExecutableMemory = SystemExecutableMemory(),
                                                  .Conditions = conditions,
                                                  .RoutineFiles = SystemBoundedFiles(),
                                                  .Tools = SystemToolRuns(),
                                                  .Counters = SystemThreadCounters()},
                                     .System = systemTexts,
                                     .LogReading = SystemLogReading(),
                                     .WholeFiles = wholeFiles,
                                     .Sections = ProgramRunSections()};
    TMainForm mainForm(services, switches, noWindowReason);
    MainForm = &mainForm;
    if (switches.Placement != TBlockPlacement::bpAsLinked) {
        try {
            mainForm.Session().PlaceBlock(switches.Placement);
        } catch (const KestleError& error) {
            std::fprintf(stderr, "%s: %s\n", ProgramFileBareName().c_str(), error.what());
            return 1;
        }
    }
    if (switches.TimeLimitNanoseconds)
        mainForm.Session().SetLoadedRunLimit(*switches.TimeLimitNanoseconds);
    // Before the batch: a file that loads nothing leaves nothing to run.
    if (!LoadCandidateFiles(mainForm.Session(), switches.CandidateFiles, std::cerr,
                            ProgramFileBareName()))
        return BadCommandLineExitCode;
    std::optional<TAboutForm> aboutForm;

    mainForm.show();
    // Nothing of the About box shows before it is asked for: it is made once
    // the event loop runs, after the main window went to the screen.
    QTimer::singleShot(0, &mainForm, [&aboutForm] {
        aboutForm.emplace();
        AboutForm = &*aboutForm;
    });
    // 0 when the window is closed or a batch run ends the program; 1 when a
    // batch run without a screen failed; 2 when a start without one had no batch.
    return application.exec();
}

} // namespace

int main(int argc, char** argv) {
    // A write past the file-size limit (ulimit -f) then fails with "File too
    // large" and is reported, where the signal would end the program unheard.
    std::signal(SIGXFSZ, SIG_IGN);
    // Progress lines are for whoever reads them: a reader that went away must
    // not end the batch before its log is written.
    std::signal(SIGPIPE, SIG_IGN);
    // The one place that chooses the real services; everything below is handed them.
    TCpuClock cpuClock(SystemClock());
    UseCpuClock(cpuClock);
    const TSystemTexts systemTexts({ProgramFileName(),
                                    CpuIdentity,
                                    TuningTarget,
                                    SystemOsVersion(),
                                    {CpuClockHz, SystemProcessorThreads(), SystemUserLocale()}});
    UseSystemTexts(systemTexts);
    // Read before the application object takes its own options out of them.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // Every whole-file write of the program, none of which replaces a log.
    TGuardedWholeFiles wholeFiles(SystemWholeFiles(), SystemLogReading());
    TCommandLineSwitches switches;
    try {
        switches = ReadCommandLineSwitches(arguments);
    } catch (const KestleError& error) {
        std::fprintf(stderr, "%s: %s\n", ProgramFileBareName().c_str(), error.what());
        return BadCommandLineExitCode;
    }
    for (const std::string& warning : switches.UnknownOptionWarnings)
        std::fprintf(stderr, "%s: %s.\n", ProgramFileBareName().c_str(), warning.c_str());
    IdentifyProcessor();
    ClassifyTuningTarget();
    // Answered before any window or display is needed.
    if (switches.Help)
        return PrintAnswer(CommandLineHelpText(ProgramFileBareName(), ProgramVersionText(),
                                               TuningTargetText(TuningTarget, CpuIdentity)));
    if (switches.Version)
        return PrintAnswer(ProgramFileBareName() + " " + ProgramVersionText() + "\n");
    if (switches.CompareFiles)
        return RunCompareCommand(*switches.CompareFiles, switches.CompareReference, std::cout,
                                 std::cerr, SystemLogReading(),
                                 TLocalStampForm(SystemUserLocale(), systemTexts.CpuMachineText()),
                                 ThisBuildOf(systemTexts));
    if (switches.Sweep) {
        // A sweep, as a duel, needs no window.
        InitializeCandidateLibrary();
        try {
            RunSweepCommand(switches,
                            {SystemClock(), std::cout, std::cerr, wholeFiles,
                             SystemExecutableMemory(), SystemBoundedFiles(), SystemToolRuns()},
                            ProgramRunSections());
            return 0;
        } catch (const KestleError& error) {
            std::fprintf(stderr, "%s: %s\n", ProgramFileBareName().c_str(), error.what());
            return dynamic_cast<const TRefusedRequest*>(&error) ? BadCommandLineExitCode : 1;
        }
    }
    if (switches.Duel) {
        // A duel needs no window: it runs before any display is looked for.
        InitializeCandidateLibrary();
        try {
            RunDuelCommand(switches,
                           {SystemClock(), std::cout, std::cerr, wholeFiles,
                            SystemExecutableMemory(), SystemBoundedFiles(), SystemToolRuns()});
            return 0;
        } catch (const KestleError& error) {
            std::fprintf(stderr, "%s: %s\n", ProgramFileBareName().c_str(), error.what());
            return dynamic_cast<const TRefusedRequest*>(&error) ? BadCommandLineExitCode : 1;
        }
    }
    if (switches.CodeCopies) {
        InitializeCandidateLibrary();
        try {
            RunCodeCommand(switches, {std::cout, std::cerr, wholeFiles, SystemExecutableMemory(),
                                      SystemBoundedFiles(), SystemToolRuns()});
            return 0;
        } catch (const KestleError& error) {
            std::fprintf(stderr, "%s: %s\n", ProgramFileBareName().c_str(), error.what());
            return dynamic_cast<const TRefusedRequest*>(&error) ? BadCommandLineExitCode : 1;
        }
    }
    // Where the toolkit would abort, say why instead.
    if (const auto problem = PlatformOptionProblem(arguments)) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return 1;
    }
    const TPlatformChoice platform =
        ChoosePlatform(switches, ReadDisplayEnvironment(arguments), XServerReachable);
    if (platform.NoWindowReason && !platform.Offscreen) {
        std::fprintf(stderr, "%s\n", platform.NoWindowReason->c_str());
        return 1;
    }
    ApplyPlatformChoice(platform);
    // Where the toolkit could not start its threads it would wait unseen for
    // ever or crash: say so while the program still can.
    if (const auto shortfall = AddressSpaceShortfall(ToolkitAddressSpaceNeed())) {
        std::fprintf(stderr, "%s: %s\n", ProgramFileBareName().c_str(), shortfall->c_str());
        return 1;
    }

    InitializeCandidateLibrary();

    try {
        return RunWindow(argc, argv, switches, platform, systemTexts, wholeFiles);
    } catch (const std::bad_alloc&) {
        // Memory that ran out outside the handlers, which report it themselves.
        std::fprintf(stderr, "%s: Not enough memory to go on.\n", ProgramFileBareName().c_str());
        return 1;
    }
}
