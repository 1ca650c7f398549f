#include "engine/drivers/standard/paradox/pxfileswap.h"

#include "common/errors.h"
#include "engine/drivers/standard/paradox/pxfile.h"
#include "engine/drivers/standard/paradox/pxsecondary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace dorvane::paradox {

namespace {

constexpr char kMagic[] = "dorvane table swap 1";
constexpr qint64 kJournalLimit = 64 * 1024;

const char *const kExtensions[] = {"px", "mb"};

void syncPath(const QString &path, bool directory)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_CLOEXEC | (directory ? O_DIRECTORY : 0));
    if (fd < 0)
        throw DatabaseError(
            QStringLiteral("%1 cannot be saved to disk.").arg(QFileInfo(path).fileName()));
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0)
        throw DatabaseError(
            QStringLiteral("%1 cannot be saved to disk.").arg(QFileInfo(path).fileName()));
}

void renameFile(const QString &from, const QString &to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw DatabaseError(QStringLiteral("%1 cannot be replaced.").arg(QFileInfo(to).fileName()));
}

QString copyPrefix(const QString &tablePath)
{
    return QStringLiteral("~pk") + QFileInfo(tablePath).completeBaseName() + u'.';
}

// A journal names files of the table's folder only: a copy's name and the
// table's file it replaces, with the same extension.
bool validPair(const QString &tablePath, const QString &from, const QString &to)
{
    for (const QString &name : {from, to})
        if (name.isEmpty() || name.contains(u'/') || name.contains(QChar(0)) || name == u"." ||
            name == u"..")
            return false;
    const QFileInfo table(tablePath);
    const QFileInfo target(to);
    return from.startsWith(copyPrefix(tablePath)) &&
           target.completeBaseName().compare(table.completeBaseName(), Qt::CaseInsensitive) == 0 &&
           QFileInfo(from).suffix().compare(target.suffix(), Qt::CaseInsensitive) == 0;
}

} // namespace

QString copyPathOf(const QString &tablePath)
{
    const QFileInfo info(tablePath);
    return info.absolutePath() + u'/' + copyPrefix(tablePath) + info.suffix();
}

QString swapJournalPath(const QString &tablePath)
{
    return siblingPath(tablePath, QStringLiteral("~sw"));
}

PxFileSwap::PxFileSwap(const QString &tablePath, const QString &copyPath)
    : m_dir(QFileInfo(tablePath).absolutePath()), m_journalPath(swapJournalPath(tablePath))
{
    auto add = [&](const QString &from, const QString &to) {
        if (QFileInfo::exists(from))
            m_renames.append({QFileInfo(from).fileName(), QFileInfo(to).fileName()});
    };
    for (const QString &file : secondaryIndexFiles(copyPath))
        add(file, siblingPath(tablePath, QFileInfo(file).suffix()));
    for (const char *ext : kExtensions)
        add(siblingPath(copyPath, QLatin1String(ext)), siblingPath(tablePath, QLatin1String(ext)));
    // The table file last: until it moves, the old table is whole apart
    // from what the journal finishes.
    add(copyPath, tablePath);
}

void PxFileSwap::commit()
{
    for (const auto &[from, to] : m_renames)
        syncPath(m_dir + u'/' + from, false);
    QByteArray text(kMagic);
    text.append('\n');
    for (const auto &[from, to] : m_renames)
        text.append(QFile::encodeName(from) + '\t' + QFile::encodeName(to) + '\n');
    text.append("end\n");
    const QString temporary = m_journalPath + QStringLiteral(".tmp");
    {
        PxFile file;
        file.open(temporary, true, true);
        file.writeAt(0, text);
        file.sync();
    }
    renameFile(temporary, m_journalPath);
    syncPath(m_dir, true);
}

void PxFileSwap::rename(int first, int count)
{
    const int end = count < 0 ? renameCount() : qMin(renameCount(), first + count);
    for (int i = first; i < end; ++i) {
        const QString from = m_dir + u'/' + m_renames[i].first;
        if (QFileInfo::exists(from))
            renameFile(from, m_dir + u'/' + m_renames[i].second);
    }
}

void PxFileSwap::finish()
{
    syncPath(m_dir, true);
    QFile::remove(m_journalPath);
    syncPath(m_dir, true);
}

void recoverFileSwap(const QString &tablePath)
{
    const QString journal = swapJournalPath(tablePath);
    const QFileInfo table(tablePath);
    if (!QFileInfo::exists(journal)) {
        if (!QFileInfo::exists(copyPathOf(tablePath)))
            return;
        // A copy that never reached its journal: the table is still the
        // old one, whole.
        const QDir dir(table.absolutePath());
        const QString prefix = copyPrefix(tablePath);
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden))
            if (name.startsWith(prefix))
                QFile::remove(dir.filePath(name));
        return;
    }
    QFile file(journal);
    const auto unreadable = [&] {
        return DatabaseError(
            QStringLiteral("%1: an interrupted pack left a journal that cannot be read (%2).")
                .arg(table.fileName(), QFileInfo(journal).fileName()));
    };
    if (!file.open(QIODevice::ReadOnly) || file.size() > kJournalLimit)
        throw unreadable();
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.size() < 3 || lines.first() != kMagic || lines[lines.size() - 2] != "end" ||
        !lines.last().isEmpty())
        throw unreadable();
    QList<QPair<QString, QString>> renames;
    for (qsizetype i = 1; i < lines.size() - 2; ++i) {
        const QList<QByteArray> parts = lines[i].split('\t');
        if (parts.size() != 2)
            throw unreadable();
        const QString from = QFile::decodeName(parts[0]);
        const QString to = QFile::decodeName(parts[1]);
        if (!validPair(tablePath, from, to))
            throw unreadable();
        renames.append({from, to});
    }
    const QString dir = table.absolutePath();
    for (const auto &[from, to] : renames) {
        if (QFileInfo::exists(dir + u'/' + from))
            renameFile(dir + u'/' + from, dir + u'/' + to);
    }
    syncPath(dir, true);
    file.close();
    QFile::remove(journal);
    syncPath(dir, true);
}

} // namespace dorvane::paradox
