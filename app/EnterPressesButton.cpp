/*
 * Lets Enter click a focused push button through one event filter that all buttons of a form
 * share.
 */
#include "app/EnterPressesButton.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

namespace {

class TEnterPressesButton final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        // The keypad's Enter carries the keypad modifier, so that one is allowed; Ctrl+Enter
        // passes through.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // Repeats are swallowed without a click.
        if (!key->isAutoRepeat())
            static_cast<QPushButton*>(watched)->click();
        return true;
    }
};

} // namespace

void LetEnterPressFocusedButtons(QWidget& form) {
    // The form owns the filter.
    auto* filter = new TEnterPressesButton(&form);
    for (QPushButton* button : form.findChildren<QPushButton*>())
        button->installEventFilter(filter);
}
