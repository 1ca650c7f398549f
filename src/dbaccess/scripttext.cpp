/*
 * Turns the bytes of an SQL script into text. A UTF-8 byte order mark, or bytes that are valid
 * UTF-8 throughout, mean UTF-8; anything else is read in the system code page.
 */
#include "dbaccess/scripttext.h"

#include "common/codepage.h"
#include "common/errors.h"

#include <QFile>
#include <QStringDecoder>

namespace dorvane {

QString decodeScriptText(QByteArrayView bytes)
{
    static constexpr char kBom[] = "\xEF\xBB\xBF";
    if (bytes.startsWith(QByteArrayView(kBom, 3)))
        return QString::fromUtf8(bytes.sliced(3));
    // Because the whole buffer is decoded at once, one invalid sequence anywhere sends the entire
    // file to the fallback, not just that part.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return fromSystemCp(bytes);
}

QString readScriptFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read the file %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Cannot read the file %1: %2").arg(path, file.errorString()));
    return decodeScriptText(bytes);
}

} // namespace dorvane
