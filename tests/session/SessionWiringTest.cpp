#include "session/Session.h"

#include "platform/OsVersion.h"
#include "platform/ProgramFile.h"
#include "sysinfo/SystemTexts.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeProcessorThreads.h"
#include "tests/support/FakeRunDisplay.h"
#include "tests/support/FakeSystemConditions.h"
#include "tests/support/FakeThreadCounters.h"
#include "tests/support/FakeThreadScheduler.h"
#include "tests/support/FakeToolRuns.h"
#include "tests/support/FakeUserLocale.h"
#include "tests/support/InstantTimedSection.h"
#include "tests/support/MemoryBoundedFiles.h"
#include "tests/support/MemoryLogFileSystem.h"
#include "tests/support/RecordedMachine.h"
#include "tests/support/RefusingExecutableMemory.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

class TDebianBookworm final : public IOsVersionSource {
public:
    TOsVersionInfo Read() const override {
        return LinuxVersionInfo("6.1.0-18-686-pae",
                                "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    }
};

// The real system texts over a recorded processor, a recorded system and this
// test program's own file, wired into a session as the program wires them:
// every text of the header comes from its own source, so a swap of any two
// shows in the literal lines.
TEST(SessionWiringTest, ABlockHeaderCarriesEachTextFromItsOwnSource) {
    const TRecordedPentiumIII pentiumIII;
    TFakeProcessorThreads threads;
    const TFakeUserLocale locale(".", TFakeUserLocale::THourDigits::Two);
    const TDebianBookworm bookworm;
    const TSystemTexts system({ProgramFileName(),
                               CpuIdentity,
                               TuningTarget,
                               bookworm,
                               {[] { return 798.66e6; }, threads, locale}});
    TFakeRunDisplay display;
    TFakeClock clock(0, 1'000'000, {{{2026, 12, 22}, {14, 5, 9}}});
    TFakeThreadScheduler scheduler;
    TMemoryLogFileSystem logFiles;
    std::ostringstream console;
    std::ostringstream output;
    TRefusingExecutableMemory executableMemory{4};
    TMemoryBoundedFiles routineFiles;
    TFakeSystemConditions conditions;
    TFakeThreadCounters counters;
    TSession session(display,
                     {.Locale = locale,
                      .Clock = clock,
                      .Scheduler = scheduler,
                      .LogFiles = logFiles,
                      .Console = console,
                      .Output = output,
                      .ExecutableMemory = executableMemory,
                      .Conditions = conditions,
                      .RoutineFiles = routineFiles,
                      .Tools = NoToolRuns(),
                      .Counters = counters},
                     system, InstantTimedSection);
    display.SelectionHandler = [&session](int index) { session.SelectCandidate(index); };

    session.BenchmarkAll();
    ActiveMaxFunction = LibraryMax;

    const std::string logName = "Kestle_1.8.1_Benchmark_Blended_SSE_Intel_F6_M8.txt";
    ASSERT_EQ(logFiles.Files.count(logName), 1u);
    const std::string& log = logFiles.Files.at(logName);
    const std::string build = KESTLE_SANITIZED_BUILD ? "R+ Q+ O-" : "R- Q- O+";
    EXPECT_EQ(
        log.substr(0, log.find("\r\n") + 2),
        "[22.12.2026 14:05:09] Running \"session_test\" benchmark version 1.8.1 with compiler "
        "settings: \"" +
            build + "\".\r\n");
    const std::size_t second = log.find("\r\n") + 2;
    EXPECT_EQ(log.substr(second, log.find("\r\n", second) + 2 - second),
              "OS: \"Debian GNU/Linux 12 (bookworm) (Linux.6.1.0) 6.1.0-18-686-pae\". CPU :\"Intel "
              "Pentium III [Coppermine] (GenuineIntel, type 0, family 6, model 8, stepping 6), "
              "798.7 MHz / Intel MMX SSE\".\r\n");
}

} // namespace
