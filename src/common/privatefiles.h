#pragma once

#include <QString>

namespace dorvane {

// Files that only their owner may read and write: the users table with its
// password hashes, the document store.  In a folder its group shares (one
// with the set-group-ID bit, so that new files take the folder's group)
// the group may too: 0660; anywhere else 0600.
int privateFileMode(const QString &folder);

// While one lives, the files this process makes get at most fileMode (0600
// or 0660) and the folders it makes the same with the search bits: the
// process's umask is set for that time and put back afterwards.  Files are
// made with their mode, never loosened and narrowed later, so that nobody
// else can open one in between.  The umask belongs to the whole process:
// the scope is for the program's one thread.
class PrivateFileScope
{
public:
    explicit PrivateFileScope(int fileMode);
    ~PrivateFileScope();
    PrivateFileScope(const PrivateFileScope &) = delete;
    PrivateFileScope &operator=(const PrivateFileScope &) = delete;

private:
    unsigned m_previous;
};

// Makes folder and the folders above it that are missing; the last one
// only its owner may enter (0700).  False when it cannot be made.
bool makePrivateFolder(const QString &folder);

// Who else than the user may change the files of folder: "everyone" when
// anybody may write to it, "the group NAME" when its group may and that
// group is not the user's own (the group named after the user that is his
// primary group), "its owner NAME" when it belongs to another user than the
// user or root.  Empty when nobody else may.
QString othersWhoMayWrite(const QString &folder);

} // namespace dorvane
