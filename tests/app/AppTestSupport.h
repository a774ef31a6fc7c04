#pragma once
#include "app/AboutUnit.h"
#include "app/CompareUnit.h"
#include "app/MainUnit.h"
#include "record/GuardedWholeFiles.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeSystemConditions.h"
#include "tests/support/FakeSystemTexts.h"
#include "tests/support/FakeThreadCounters.h"
#include "tests/support/FakeThreadScheduler.h"
#include "tests/support/FakeUserLocale.h"
#include "tests/support/MemoryBoundedFiles.h"
#include "tests/support/MemoryLogFileSystem.h"
#include "tests/support/MemoryLogReading.h"
#include "tests/support/RefusingExecutableMemory.h"
#include "tests/support/ThisSystem.h"

#include <QString>

#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <sstream>

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// The control of a window with the designed name `name`; a test fails
// where the window has none of that name and kind.
template <class TControl> TControl* Control(const QObject& window, const char* name) {
    auto* control = window.findChild<TControl*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

// The application object of the test program, made once, and the texts of
// the machine that the system-info unit reads.
void EnsureApplication();

// A fixture's first member, so that the application exists before its windows.
struct TWithApplication {
    TWithApplication() { EnsureApplication(); }
};

// The fakes that the windows work with: a point as the decimal separator, a
// clock that moves a millisecond per reading, logs in memory, fixed texts of
// the machine and a timed section that takes no time. The candidate block
// may be moved a few times.
struct TFakeServices {
    TFakeUserLocale Locale;
    TFakeClock Clock{0, 1'000'000};
    TFakeThreadScheduler Scheduler;
    TMemoryLogFileSystem LogFiles;
    std::ostringstream Console;
    std::ostringstream Output;
    TRefusingExecutableMemory ExecutableMemory{8};
    TFakeSystemConditions Conditions;
    TMemoryBoundedFiles RoutineFiles;
    TFakeThreadCounters Counters;
    TFakeSystemTexts System;
    TMemoryLogReading LogReading;
    // Real files, none of which may be a log, as the program entry guards
    // them: the tests read what the windows saved back from scratch folders.
    TGuardedWholeFiles WholeFiles{SystemWholeFiles(), SystemLogReading()};

    TMainFormServices ForMainForm();
    TWindowServices ForWindows() { return {Locale, LogReading, WholeFiles}; }
};

// A main window and About box as the program entry makes them, over fakes.
struct TWindows {
    TWindows();
    ~TWindows();
    TFakeServices Services;
    std::unique_ptr<TMainForm> Main;
    std::unique_ptr<TAboutForm> About;
};

// Calls `answer` with the next modal window once it is shown, so that a test
// can act in a dialog that a handler opened.
void AnswerNextModal(std::function<void(QWidget*)> answer);
