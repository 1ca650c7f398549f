#pragma once

// Helpers shared by the Paradox table tests: a scratch folder as a
// directory database, and the independent reader (pxread.py).

#include "engine/drivers/standard/paradox/paradoxformat.h"
#include "engine/drivers/standard/paradox/paradoxsource.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

namespace pxtest {

inline dorvane::DirectoryContext context(const QTemporaryDir &dir, bool exclusive = false)
{
    dorvane::DirectoryContext c;
    c.directory = dir.path();
    c.lockDirectory = dir.path();
    c.exclusive = exclusive;
    return c;
}

inline dorvane::IndexDef primaryKey(const QString &fields)
{
    dorvane::IndexDef index;
    index.fields = fields;
    index.primary = true;
    index.unique = true;
    return index;
}

inline std::unique_ptr<dorvane::TableSource> open(const QString &path,
                                                  const dorvane::DirectoryContext &c)
{
    return dorvane::makeParadoxFormat()->open(path, dorvane::TableOpenOptions(), c);
}

inline dorvane::Record readAt(dorvane::TableSource &t, qint64 position)
{
    dorvane::Record r(int(t.fieldDefs().size()));
    if (!t.readRow(position, r))
        r = dorvane::Record();
    return r;
}

// Runs the independent reader; error holds its complaint when it fails.
inline QJsonObject readIndependently(const QString &path, QString &error)
{
    const QString reader = qEnvironmentVariable("DORVANE_PX_READER");
    QString python = qEnvironmentVariable("DORVANE_PYTHON");
    if (python.isEmpty())
        python = QStringLiteral("python3");
    if (reader.isEmpty()) {
        error = QStringLiteral("DORVANE_PX_READER is not set");
        return {};
    }
    QProcess p;
    p.start(python, {reader, path});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        error = QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

} // namespace pxtest
