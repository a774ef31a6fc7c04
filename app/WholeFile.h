#pragma once
#include <QString>

#include <functional>

class QIODevice;

// Writes a file beside the old one and puts it in its place only when whole,
// so a failed write leaves an earlier file as it was; where the folder takes
// no new file, an existing file is written in place. `write` returns whether
// it wrote everything. Raises with the file's name and the reason.
void WriteWholeFile(const QString& fileName, const std::function<bool(QIODevice&)>& write);
