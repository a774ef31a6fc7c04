#pragma once
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QLineEdit;
class QPushButton;
class QString;
class QWidget;

// Sizes are designed in pixels at 96 dots per inch, which Qt's logical
// pixels are.
constexpr double LogicalPixelsPerInch = 96;

constexpr QSize InfoBoxSize{121, 21};

// The forms' common look: button-face background and the small sans-serif
// face, 11 pixels high.
void ApplyFormLook(QWidget& form);

// Resizes a form to its designed size, or smaller where the screen it
// opens on has less room, so that its buttons stay on the screen.
void ResizeWithinScreen(QWidget& form, QSize designed);

// Tooltip background with tooltip text, as the result boxes show.
void ApplyInfoColours(QWidget& box);

// A read-only result box in tooltip colours that the Tab key passes by.
QLineEdit* MakeInfoBox(QWidget* parent, QPoint place);

// A button of that object name, by which the tests find it.
QPushButton* MakeNamedButton(const QString& text, const char* name, QWidget* parent);

// Where a window opens beside the main window, so that the two sit side by
// side on the free part of the screen: `Main` is where the main window's
// frame goes (moved to the screen's left edge where the room right of it is
// too small), `Beside` the new window's geometry, its frame taken to be as
// wide as `frame`: right of the main window, `wanted` or as much as fits,
// never narrower than `least` where the screen is that wide.
struct TSideBySide {
    QPoint Main;
    QRect Beside;
};
TSideBySide PlaceBeside(const QRect& mainFrame, const QMargins& frame, QSize wanted, int least,
                        const QRect& free);
