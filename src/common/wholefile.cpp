#include "common/wholefile.h"

#include "common/errors.h"

#include <QFileInfo>
#include <QSaveFile>

namespace dorvane {

void writeFileWhole(const QString &fileName, const QByteArray &bytes)
{
    // The new file would be renamed over the link's target, wherever that
    // is: a link planted in a shared folder must not steer the write.
    if (QFileInfo(fileName).isSymLink())
        throw StreamError(QStringLiteral("Cannot write file \"%1\". It is a symbolic link; "
                                         "name the file itself.")
                              .arg(fileName));
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        throw StreamError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, f.errorString()));
    if (f.write(bytes) != bytes.size() || !f.flush() || f.size() != bytes.size()) {
        f.cancelWriting();
        throw StreamError(QStringLiteral("Cannot write file \"%1\". Not all of it could be "
                                         "written; the disk may be full.")
                              .arg(fileName));
    }
    if (!f.commit())
        throw StreamError(
            QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, f.errorString()));
}

} // namespace dorvane
