#include "app/Glyphs.h"

#include "platform/KestleError.h"

#include <QBitmap>
#include <QImage>
#include <QImageReader>

namespace {
// Read by the toolkit's own XPM reader alone: left to find the format, the
// reader loaded every image plugin to ask it, a cost of the start-up.
QImage ReadXpm(const QString& resourcePath) {
    QImageReader reader(resourcePath, "XPM");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}
} // namespace

QIcon TwoImageGlyph(const QString& resourcePath) {
    const QImage strip = ReadXpm(resourcePath);
    if (strip.isNull() || strip.width() != 2 * strip.height())
        throw KestleError("Glyph " + resourcePath.toStdString() + " is not a strip of two images");
    const QColor transparent = strip.pixelColor(0, strip.height() - 1);
    QPixmap pixmap = QPixmap::fromImage(strip);
    pixmap.setMask(pixmap.createMaskFromColor(transparent, Qt::MaskInColor));
    const int side = strip.height();
    QIcon glyph;
    glyph.addPixmap(pixmap.copy(0, 0, side, side), QIcon::Normal);
    glyph.addPixmap(pixmap.copy(side, 0, side, side), QIcon::Disabled);
    return glyph;
}

QPixmap ProgramIconPixmap() {
    return QPixmap::fromImage(ReadXpm(QStringLiteral(":/images/ProgramIcon.xpm")));
}
