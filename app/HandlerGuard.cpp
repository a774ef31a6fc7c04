/*
 * Stops a handler's exception before it reaches Qt's event loop, and reports its text in a message
 * box or on standard error.
 */
#include "app/HandlerGuard.h"

#include "app/LocalText.h"
#include "app/PlatformChoice.h"
#include "platform/KestleError.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>

#include <cstdio>
#include <exception>

bool RunGuarded(const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (const std::exception& error) {
        ShowErrorMessage(error.what());
    }
    return false;
}

void ShowErrorMessage(const std::string& message) {
    // A message box that nobody sees would wait for ever.
    if (!PlatformShowsWindows(ToLocalText(QGuiApplication::platformName()))) {
        std::fprintf(stderr, "%s\n", message.c_str());
        std::fflush(stderr);
        return;
    }
    // The box is modal, so RunGuarded returns its false only after the user has closed it.
    QMessageBox::critical(QApplication::activeWindow(), QCoreApplication::applicationName(),
                          FromLocalText(message));
}
