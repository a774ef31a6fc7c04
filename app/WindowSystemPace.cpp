#include "app/WindowSystemPace.h"

#include <QCoreApplication>

namespace {
constexpr qint64 AnswerIntervalMilliseconds = 40;
}

void TWindowSystemPace::Restart() {
    SinceAnswered.start();
}

void TWindowSystemPace::AnswerWhenDue() {
    if (SinceAnswered.isValid() && SinceAnswered.elapsed() < AnswerIntervalMilliseconds)
        return;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    SinceAnswered.start();
}
