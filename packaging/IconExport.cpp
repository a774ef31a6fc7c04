// Writes the program's icon as the PNG files of the desktop's icon theme, so
// the desktop shows the same picture as the window: icon file, then pairs of
// size and output file.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 4 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: %s ICON SIZE PNG [SIZE PNG]...\n", argv[0]);
        return EXIT_FAILURE;
    }
    const QImage icon(QString::fromLocal8Bit(argv[1]));
    if (icon.isNull()) {
        std::fprintf(stderr, "cannot read the icon %s\n", argv[1]);
        return EXIT_FAILURE;
    }
    for (int i = 2; i + 1 < argc; i += 2) {
        const int size = std::atoi(argv[i]);
        // Pixel art stays crisp at whole multiples of the drawn size; other
        // sizes would drop or double single pins, so they are averaged.
        const bool wholeMultiple = size % icon.width() == 0;
        const QImage scaled =
            icon.scaled(size, size, Qt::IgnoreAspectRatio,
                        wholeMultiple ? Qt::FastTransformation : Qt::SmoothTransformation);
        const QString file = QString::fromLocal8Bit(argv[i + 1]);
        if (size <= 0 || !QDir().mkpath(QFileInfo(file).absolutePath()) ||
            !scaled.save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", argv[i + 1]);
            return EXIT_FAILURE;
        }
    }
    return EXIT_SUCCESS;
}
