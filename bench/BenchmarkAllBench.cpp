// Benchmark All with the window present (offscreen): how much of the run lies
// outside the 24 timed sections, their warm-ups and settling pauses (set-up, analyses,
// repaints, the log).
#include "BenchSupport.h"

#include "app/MainUnit.h"
#include "cpuid/TarnwickCPUID.h"
#include "session/Session.h"
#include "sysinfo/SystemInfoUnit.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::int64_t programStart = Now();
    IdentifyProcessor();
    ClassifyTuningTarget();
    InitializeCandidateLibrary();
    QApplication application(argc, argv);
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    TRealServices& real = RealServices();
    TMainForm form({.Platform = real.Platform,
                    .System = real.Texts,
                    .LogReading = real.LogReading,
                    .WholeFiles = real.WholeFiles,
                    .Sections = {}});
    form.show();
    QCoreApplication::processEvents();
    const double startUpSeconds = ElapsedSeconds(programStart);

    // The first processor description measures the clock once per run; its
    // busy waits are kept apart from the rest.
    std::int64_t start = Now();
    CpuDescriptionText();
    const double clockSeconds = ElapsedSeconds(start);

    start = Now();
    form.BenchmarkAllButtonClick();
    const double batchSeconds = ElapsedSeconds(start);

    double timedSeconds = 0;
    for (const std::string& line : form.Session().Report().Lines())
        timedSeconds += std::stod(line.substr(line.rfind('\t') + 1)) / 1000;
    // The runs' settling pauses are sleeps, not work: kept apart as well.
    const double settlingSeconds = static_cast<double>(CandidateCount) *
                                   static_cast<double>(BenchmarkSettlingNanoseconds) / 1e9;
    // The warm-ups make as many calls again as a tenth of the timed passes.
    const double warmUpSeconds = timedSeconds * BenchmarkWarmUpPasses / BenchmarkRepeatCount;
    const double outside =
        startUpSeconds + batchSeconds - timedSeconds - settlingSeconds - warmUpSeconds;
    std::printf("start-up %.3f s, clock measurement %.3f s (kept apart)\n", startUpSeconds,
                clockSeconds);
    std::printf("Benchmark All %.3f s, of it in the timed sections %.3f s, settling pauses "
                "%.3f s and warm-ups about %.3f s (kept apart)\n",
                batchSeconds, timedSeconds, settlingSeconds, warmUpSeconds);
    std::printf("outside the timed sections, warm-ups and pauses: %.3f s = %.2f%% of the run\n",
                outside,
                100 * outside / (startUpSeconds + batchSeconds - settlingSeconds - warmUpSeconds));
    return 0;
}
