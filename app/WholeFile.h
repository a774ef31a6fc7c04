#pragma once
#include "platform/WholeFile.h"

#include <QString>

#include <functional>

class QIODevice;

// Writes what `write` produces as a whole file of `files`: a failed write
// leaves an earlier file as it was. `write` returns whether it made
// everything. Raises with the file's name and the reason.
void WriteWholeFile(IWholeFiles& files, const QString& fileName,
                    const std::function<bool(QIODevice&)>& write);
