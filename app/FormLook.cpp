/*
 * Gives forms and result boxes their shared font and colours, and works out sizes and places that
 * fit the screen. PlaceBeside() only calculates; moving the windows is left to its caller.
 */
#include "app/FormLook.h"

#include <QFont>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {
constexpr int FormFontPixelSize = 11;
// The frame and title bar that a window manager adds around a window.
constexpr QSize WindowFrameAllowance{16, 40};
} // namespace

void ApplyFormLook(QWidget& form) {
    QFont font;
    // The condensed face keeps every candidate name inside the report's first
    // tab column at this size, as the designed face did.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans Condensed"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
                      QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(FormFontPixelSize);
    form.setFont(font);
    QPalette palette = form.palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    form.setPalette(palette);
}

void ApplyInfoColours(QWidget& box) {
    QPalette palette = box.palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::ToolTipBase));
    palette.setColor(QPalette::Text, palette.color(QPalette::ToolTipText));
    box.setPalette(palette);
}

QLineEdit* MakeInfoBox(QWidget* parent, QPoint place) {
    auto* box = new QLineEdit(parent);
    box->setGeometry(QRect(place, InfoBoxSize));
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::ClickFocus);
    ApplyInfoColours(*box);
    return box;
}

QPushButton* MakeNamedButton(const QString& text, const char* name, QWidget* parent) {
    auto* made = new QPushButton(text, parent);
    made->setObjectName(QLatin1String(name));
    return made;
}

void ResizeWithinScreen(QWidget& form, QSize designed) {
    const QScreen* screen = form.screen();
    if (screen == nullptr) {
        form.resize(designed);
        return;
    }
    const QSize room = screen->availableGeometry().size() - WindowFrameAllowance;
    // Each dimension is limited by itself: on a free area of 1024 by 768 the room is 1008 by 728,
    // so a form of 1000 by 860 opens at 1000 by 728.
    form.resize(designed.boundedTo(room));
}

// For example, with 1920 pixels free from 0, a main window at 900 that is 700 wide leaves 320. If
// 416 are needed, it moves to 0 and the new frame starts at 700.
TSideBySide PlaceBeside(const QRect& mainFrame, const QMargins& frame, QSize wanted, int least,
                        const QRect& free) {
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    const int leastWidth = least + frameWidth;
    // QRect::right() is one less than left plus width, so the edge is summed here.
    const int freeRight = free.left() + free.width();
    QPoint main = mainFrame.topLeft();
    int left = mainFrame.left() + mainFrame.width();
    if (freeRight - left < leastWidth) {
        // Never negative: a main window already past the left edge is not pushed right.
        const int shift = std::max(0, mainFrame.left() - free.left());
        main.setX(main.x() - shift);
        left -= shift;
        // Where the screen is narrower still, the new window covers as
        // little of the main window as its least width allows.
        left = std::max(free.left(), std::min(left, freeRight - leastWidth));
    }
    const int width = std::min(wanted.width() + frameWidth, freeRight - left);
    const int height = std::min(wanted.height() + frameHeight, free.height());
    // The height was limited first, so the upper bound is not below the lower one, as std::clamp()
    // requires.
    const int top = std::clamp(mainFrame.top(), free.top(), free.top() + free.height() - height);
    // A window's geometry in Qt excludes its frame, so the margins come off again.
    return {main, QRect(left + frame.left(), top + frame.top(), width - frameWidth,
                        height - frameHeight)};
}
