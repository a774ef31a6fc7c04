#pragma once
#include "BenchSupport.h"
#include "app/MainUnit.h"
#include "candidates/KestleUnit.h"
#include "session/Session.h"
#include "session/SingleRuns.h"
#include "sysinfo/SystemInfoUnit.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeSystemConditions.h"
#include "tests/support/FakeSystemTexts.h"
#include "tests/support/FakeThreadScheduler.h"
#include "tests/support/FakeUserLocale.h"
#include "tests/support/MemoryLogFileSystem.h"
#include "tests/support/MemoryLogReading.h"
#include "tests/support/RefusingExecutableMemory.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <sstream>
#include <utility>

// The main window as the program shows it, on the offscreen platform unless
// another one is asked for, with the single runs of its session. What the
// benches time is the window's own work: its session works on fakes, logs in
// memory; only the timed section and the files that Save Results writes are
// real.
class TBenchWindow {
public:
    TBenchWindow(int& argc, char** argv) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        InitializeCandidateLibrary();
        UseSystemTexts(System);
        Application = std::make_unique<QApplication>(argc, argv);
        Form_ = std::make_unique<TMainForm>(
            TMainFormServices{.Platform = {.Locale = Locale,
                                           .Clock = Clock,
                                           .Scheduler = Scheduler,
                                           .LogFiles = LogFiles,
                                           .Console = Console,
                                           .Output = Output,
                                           .ExecutableMemory = ExecutableMemory,
                                           .Conditions = Conditions,
                                           .RoutineFiles = RealServices().BoundedFiles,
                                           .Tools = SystemToolRuns(),
                                           .Counters = SystemThreadCounters()},
                              .System = System,
                              .LogReading = LogReading,
                              .WholeFiles = RealServices().WholeFiles,
                              .Sections = {}});
        MainForm = Form_.get();
        Form_->show();
        QApplication::processEvents();
    }
    ~TBenchWindow() { MainForm = nullptr; }

    TMainForm& Form() { return *Form_; }
    TReportLines& Report() { return Form_->Session().Report(); }
    IRunDisplay& Display() { return *Form_; }
    TSingleRuns& SingleRuns() { return Form_->Session().SingleRuns(); }

private:
    TFakeUserLocale Locale;
    TFakeClock Clock{0, 1'000'000};
    TFakeThreadScheduler Scheduler;
    TMemoryLogFileSystem LogFiles;
    std::ostringstream Console;
    std::ostringstream Output;
    TRefusingExecutableMemory ExecutableMemory;
    TFakeSystemConditions Conditions;
    TFakeSystemTexts System;
    TMemoryLogReading LogReading;
    std::unique_ptr<QApplication> Application;
    std::unique_ptr<TMainForm> Form_;
};

// Runs `work` while a timer ticks every 10 ms; returns the time it took and
// the longest gap between ticks, in milliseconds: how long the window let the
// window system wait at most.
template <class TWork> std::pair<double, double> TimedWithTicks(TWork work) {
    QTimer ticker;
    std::int64_t lastTick = Now();
    double longestGap = 0;
    const auto tick = [&] {
        const std::int64_t now = Now();
        longestGap = std::max(longestGap, static_cast<double>(now - lastTick) / 1e6);
        lastTick = now;
    };
    QObject::connect(&ticker, &QTimer::timeout, tick);
    ticker.start(10);
    const std::int64_t start = Now();
    lastTick = start;
    work();
    const double total = ElapsedSeconds(start) * 1000;
    tick();
    return {total, longestGap};
}
