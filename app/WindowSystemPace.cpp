#include "app/WindowSystemPace.h"

#include <QCoreApplication>

namespace {
// Checked only between steps of the work, so an event may wait the interval,
// the step in progress and the answer itself: at 40 ms it waited 40.3-41.4 ms
// during validation. This keeps it within 40.
constexpr qint64 AnswerIntervalMilliseconds = 35;
} // namespace

void TWindowSystemPace::Restart() {
    SinceAnswered.start();
}

void TWindowSystemPace::AnswerWhenDue() {
    if (SinceAnswered.isValid() && SinceAnswered.elapsed() < AnswerIntervalMilliseconds)
        return;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    SinceAnswered.start();
}
