#pragma once

#include <QByteArray>
#include <QString>

namespace dorvane {

// Writes a file whole or not at all: beside it first, then renamed over it.
// A write that ends short (a full disk can end one without an error) is
// found by the size written; the old file then stays and StreamError names
// the file.  A symbolic link is refused, not written through.
void writeFileWhole(const QString &fileName, const QByteArray &bytes);

} // namespace dorvane
