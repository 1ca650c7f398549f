#include "common/privatefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dorvane {

namespace {

bool statOf(const QString &path, struct stat &st)
{
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace

int privateFileMode(const QString &folder)
{
    struct stat st;
    return statOf(folder, st) && S_ISDIR(st.st_mode) && (st.st_mode & S_ISGID) ? 0660 : 0600;
}

PrivateFileScope::PrivateFileScope(int fileMode)
{
    // Folders keep the search bit where they may be read.
    const int folderMode = fileMode | ((fileMode & 0444) >> 2);
    m_previous = unsigned(::umask(mode_t(~folderMode & 0777)));
}

PrivateFileScope::~PrivateFileScope()
{
    ::umask(mode_t(m_previous));
}

bool makePrivateFolder(const QString &folder)
{
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    if (QFileInfo(clean).isDir())
        return true;
    const QString above = QFileInfo(clean).absolutePath();
    if (!QDir().mkpath(above))
        return false;
    // Made with its mode: no moment in which others may look in.
    return ::mkdir(QFile::encodeName(clean).constData(), 0700) == 0 || QFileInfo(clean).isDir();
}

QString othersWhoMayWrite(const QString &folder)
{
    struct stat st;
    if (!statOf(folder, st))
        return QString();
    if (st.st_mode & S_IWOTH)
        return QStringLiteral("everyone");
    const uid_t me = ::geteuid();
    if (st.st_mode & S_IWGRP) {
        const struct passwd *user = ::getpwuid(me);
        const struct group *group = ::getgrgid(st.st_gid);
        const QString groupName =
            group ? QString::fromLocal8Bit(group->gr_name) : QString::number(st.st_gid);
        const bool ownGroup = user && group && user->pw_gid == st.st_gid &&
                              groupName == QString::fromLocal8Bit(user->pw_name);
        if (!ownGroup)
            return QStringLiteral("the group ") + groupName;
    }
    if (st.st_uid != me && st.st_uid != 0 && (st.st_mode & S_IWUSR)) {
        const struct passwd *owner = ::getpwuid(st.st_uid);
        return QStringLiteral("its owner ") +
               (owner ? QString::fromLocal8Bit(owner->pw_name) : QString::number(st.st_uid));
    }
    return QString();
}

} // namespace dorvane
