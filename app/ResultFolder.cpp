/*
 * Walks the folder tree, collects the matching paths and raises instead of returning an empty
 * list.
 */
#include "app/ResultFolder.h"

#include "app/LocalText.h"
#include "platform/KestleError.h"

#include <QDirIterator>

QStringList ResultFilesIn(const QString& folder) {
    QStringList fileNames;
    QDirIterator files(folder, {QStringLiteral("*.txt"), QStringLiteral("*.json")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext())
        fileNames << files.next();
    if (fileNames.isEmpty())
        throw KestleError("The folder \"" + ToLocalText(folder) +
                          "\" holds no log or batch document (no file named *.txt or *.json).");
    // QDirIterator promises no order. The sort compares text, so run10.txt comes before run2.txt.
    fileNames.sort();
    return fileNames;
}
