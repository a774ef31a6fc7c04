#pragma once
#include <QElapsedTimer>

// Long work on the user-interface thread takes the window system's own events
// (exposures and paints, the desktop's ping, a close request) at its
// refreshes, within 40 ms of each other and never user input: a window that
// another one uncovered is painted again and the desktop does not mark it as
// not responding, while clicks wait for the work's end. The interval keeps the
// cost out of validation's 241 476 refreshes.
class TWindowSystemPace {
public:
    // The interval starts anew, as at the beginning of the work.
    void Restart();
    // Takes the waiting events when the interval has passed since the last time.
    void AnswerWhenDue();

private:
    QElapsedTimer SinceAnswered;
};
