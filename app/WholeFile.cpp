/*
 * Gathers the whole content in memory first, so that `write` returning false or throwing means
 * Replace is not called.
 */
#include "app/WholeFile.h"

#include "app/LocalText.h"
#include "platform/KestleError.h"

#include <QBuffer>

#include <string_view>

void WriteWholeFile(IWholeFiles& files, const QString& fileName,
                    const std::function<bool(QIODevice&)>& write) {
    const std::string name = ToLocalText(fileName);
    // Refused before the content is made, which may take a while.
    files.CheckReplaceable(name);
    QBuffer content;
    content.open(QIODevice::WriteOnly);
    if (!write(content))
        throw KestleError("Cannot write file \"" + name + "\": its content could not be made.");
    const QByteArray& bytes = content.data();
    // The view points into the buffer's own bytes without copying them, so `content` must stay
    // alive and unchanged during the call.
    files.Replace(name,
                  std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}
