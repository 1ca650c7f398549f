#pragma once

// The library tests name where outside input could make the program load
// one (markerlibrary/): loading it leaves the file $DORVANE_TEST_MARKER
// names, so a test sets that and shows that the file never appears.

#include <QDir>
#include <QString>

namespace dorvane::test {

inline QString markerLibrary()
{
    return QStringLiteral(DORVANE_MARKER_LIBRARY);
}

// Points the marker at dir/name for this process and the programs it
// starts; its path.
inline QString setMarker(const QDir &dir, const QString &name = QStringLiteral("loaded.marker"))
{
    const QString path = dir.filePath(name);
    qputenv("DORVANE_TEST_MARKER", path.toLocal8Bit());
    return path;
}

} // namespace dorvane::test
