#pragma once
#include <QString>
#include <QStringList>

// The logs and batch documents under a folder, as a fleet's results/HOST/
// hold them: the files named *.txt or *.json in it and in its subfolders,
// in the order of their paths. Links to folders are not followed, so that a
// loop of links cannot hold the window. Raises KestleError naming the folder
// when it holds none.
QStringList ResultFilesIn(const QString& folder);
