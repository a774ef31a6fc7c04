#pragma once
#include "app/AboutUnit.h"
#include "app/MainUnit.h"

#include <QString>

#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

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

// The application object of the test program, made once.
void EnsureApplication();

// A fixture's first member, so that the application exists before its windows.
struct TWithApplication {
    TWithApplication() { EnsureApplication(); }
};

// A main window and About box as the program entry makes them.
struct TWindows {
    TWindows();
    ~TWindows();
    std::unique_ptr<TMainForm> Main;
    std::unique_ptr<TAboutForm> About;
};

// Calls `answer` with the next modal window once it is shown, so that a test
// can act in a dialog that a handler opened.
void AnswerNextModal(std::function<void(QWidget*)> answer);
