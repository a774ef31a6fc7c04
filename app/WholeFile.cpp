#include "app/WholeFile.h"

#include "platform/KestleError.h"

#include <QSaveFile>

void WriteWholeFile(const QString& fileName, const std::function<bool(QIODevice&)>& write) {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw KestleError("Cannot create file \"" + fileName.toStdString() + "\". " +
                          file.errorString().toStdString());
    // A full disk reports itself only as an unknown error.
    if (!write(file) || !file.commit())
        throw KestleError("Cannot write file \"" + fileName.toStdString() +
                          "\": the disk may be full (" + file.errorString().toStdString() + ")");
}
