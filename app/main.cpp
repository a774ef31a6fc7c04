#include "app/AboutUnit.h"
#include "app/Glyphs.h"
#include "app/MainUnit.h"
#include "candidates/KestleUnit.h"
#include "cpuid/TarnwickCPUID.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv) {
    IdentifyProcessor();
    ClassifyTuningTarget();
    InitializeCandidateLibrary();

    QApplication application(argc, argv);
    application.setWindowIcon(QIcon(ProgramIconPixmap()));

    TMainForm mainForm;
    MainForm = &mainForm;
    TAboutForm aboutForm;
    AboutForm = &aboutForm;

    mainForm.show();
    application.exec();
    return 0;
}
