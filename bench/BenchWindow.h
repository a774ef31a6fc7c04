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
        Form_ = std::make_unique<TMainForm>();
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
    std::unique_ptr<QApplication> Application;
    std::unique_ptr<TMainForm> Form_;
};
