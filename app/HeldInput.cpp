/*
 * An application-wide event filter, installed for the object's lifetime, catches input at window
 * level and keeps clones of it in arrival order. StopConfirmed runs the event loop, so waiting
 * input passes through the filter, then looks at the flag that an Escape press sets there. The
 * destructor takes the filter out and posts the clones.
 */
#include "app/HeldInput.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QWindow>

namespace {

bool IsUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

} // namespace

TInputHeldDuringRun::TInputHeldDuringRun() {
    QCoreApplication::instance()->installEventFilter(this);
}

TInputHeldDuringRun::~TInputHeldDuringRun() {
    QCoreApplication::instance()->removeEventFilter(this);
    // postEvent takes ownership of the clone, hence release(). The QPointer is null where a window
    // was destroyed during the run; its clones are freed with Held.
    for (auto& [window, event] : Held)
        if (window)
            QCoreApplication::postEvent(window, event.release());
}

bool TInputHeldDuringRun::eventFilter(QObject* watched, QEvent* event) {
    // Input reaches a window before its widgets: held there, none of it acts.
    if (!watched->isWindowType() || !IsUserInput(event->type()))
        return false;
    const auto* key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event) : nullptr;
    if (key != nullptr && key->key() == Qt::Key_Escape) {
        EscapePressed = true;
        return true;
    }
    const bool escapeRelease = event->type() == QEvent::KeyRelease &&
                               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
    // The release of Escape is swallowed like its press, or the window would later get a release
    // without a press.
    if (!escapeRelease)
        Held.emplace_back(static_cast<QWindow*>(watched), event->clone());
    return true;
}

bool TInputHeldDuringRun::StopConfirmed(QWidget* parent, const QString& question) {
    QCoreApplication::processEvents();
    if (!EscapePressed)
        return false;
    // Cleared before asking, so that after a No the run goes on until Escape is pressed again.
    EscapePressed = false;
    // The question takes its own answer.
    QCoreApplication::instance()->removeEventFilter(this);
    const bool stop = QMessageBox::question(parent, QObject::tr("Stop"), question,
                                            QMessageBox::Yes | QMessageBox::No,
                                            QMessageBox::Yes) == QMessageBox::Yes;
    QCoreApplication::instance()->installEventFilter(this);
    return stop;
}
