/*
 * Converts 8-bit locale text to toolkit strings and back, by explicit length.
 */
#include "app/LocalText.h"

QString FromLocalText(std::string_view text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToLocalText(const QString& text) {
    return text.toLocal8Bit().toStdString();
}
