#include "candidates/KestleUnit.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    InitializeCandidateLibrary();
    QApplication application(argc, argv);
    QWidget window;
    window.show();
    return application.exec();
}
