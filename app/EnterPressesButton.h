#pragma once
class QWidget;

// Enter (and the keypad's Enter) presses the focused push button of a form,
// as Space does: once per key press, not again while the key is held, so
// that a held key queues no further runs behind a long one.
void LetEnterPressFocusedButtons(QWidget& form);
