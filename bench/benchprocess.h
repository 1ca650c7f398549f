#pragma once

// What a benchmark reads of its own process.

#include <QByteArray>
#include <QFile>

namespace dorvane::benchprocess {

// Resident memory of this process in kilobytes; -1 when unknown.
inline qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace dorvane::benchprocess
