#include "app/WholeFile.h"

#include "platform/KestleError.h"
#include "platform/LocalText.h"

#include <QSaveFile>

void WriteWholeFile(const QString& fileName, const std::function<bool(QIODevice&)>& write) {
    QSaveFile file(fileName);
    // Where the folder takes no new file, an existing file is written in place.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        throw KestleError("Cannot create file \"" + ToLocalText(fileName) + "\". " +
                          ToLocalText(file.errorString()));
    // A full disk reports itself only as an unknown error.
    if (!write(file) || !file.commit())
        throw KestleError("Cannot write file \"" + ToLocalText(fileName) +
                          "\": the disk may be full or the file locked (" +
                          ToLocalText(file.errorString()) + ")");
}
