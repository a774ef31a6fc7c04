#pragma once
#include "app/MainUnit.h"
#include "candidates/KestleUnit.h"
#include "platform/ElapsedClock.h"
#include "platform/UserLocale.h"
#include "runs/TestRuns.h"

#include <QApplication>

#include <memory>

// The main window as the program shows it, on the offscreen platform unless
// another one is asked for, with test runs over its report and display.
class TBenchWindow {
public:
    TBenchWindow(int& argc, char** argv) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        InitializeCandidateLibrary();
        Application = std::make_unique<QApplication>(argc, argv);
        Form = std::make_unique<TMainForm>();
        MainForm = Form.get();
        Form->show();
        QApplication::processEvents();
        Runs = std::make_unique<TTestRuns>(Form->Report(), Form->Display(), SystemUserLocale(),
                                           SystemElapsedClock());
    }
    ~TBenchWindow() { MainForm = nullptr; }

    TReportLines& Report() { return Form->Report(); }
    IRunDisplay& Display() { return Form->Display(); }
    TTestRuns& TestRuns() { return *Runs; }

private:
    std::unique_ptr<QApplication> Application;
    std::unique_ptr<TMainForm> Form;
    std::unique_ptr<TTestRuns> Runs;
};
