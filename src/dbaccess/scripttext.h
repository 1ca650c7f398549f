#pragma once

#include <QByteArrayView>
#include <QString>

namespace dorvane {

// The text of an SQL script file: UTF-8 when it starts with the UTF-8 byte
// order mark (which is dropped) or is valid UTF-8 as a whole, else the
// program's single-byte code page, Windows-1250, in which any bytes read.
QString decodeScriptText(QByteArrayView bytes);

// Reads and decodes a script file; throws Error naming the file and the
// reason when it cannot be read.
QString readScriptFile(const QString &path);

} // namespace dorvane
