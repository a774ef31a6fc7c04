#pragma once
#include "app/MainUnit.h"
#include "candidates/KestleUnit.h"
#include "runs/Session.h"
#include "runs/SingleRuns.h"

#include <QApplication>

#include <memory>

// The main window as the program shows it, on the offscreen platform unless
// another one is asked for, with the single runs of its session.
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
    }
    ~TBenchWindow() { MainForm = nullptr; }

    TReportLines& Report() { return Form->Session().Report(); }
    IRunDisplay& Display() { return *Form; }
    TSingleRuns& SingleRuns() { return Form->Session().SingleRuns(); }

private:
    std::unique_ptr<QApplication> Application;
    std::unique_ptr<TMainForm> Form;
};
