#include "app/HandlerGuard.h"

#include "platform/KestleError.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>

#include <cstdio>
#include <exception>

void RunGuarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const KestleError& error) {
        ShowErrorMessage(error.what());
    } catch (const std::exception& error) {
        ShowErrorMessage(error.what());
    }
}

void ShowErrorMessage(const std::string& message) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        std::fprintf(stderr, "%s\n", message.c_str());
        std::fflush(stderr);
        return;
    }
    QMessageBox::critical(QApplication::activeWindow(), QCoreApplication::applicationName(),
                          QString::fromLocal8Bit(message));
}
