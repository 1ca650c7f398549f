// Recovery of a folder's transaction journal: a journal that a crash left
// is undone, one that is cut short or padded with zeros as far as it is
// whole; a journal planted in the folder (pointing out of it, made for
// another folder, forged or huge) is refused with a message, changes no
// file and costs no more memory than a record.
#include "common/errors.h"
#include "engine/drivers/standard/sqlover/folderjournal.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <fcntl.h>
#include <new>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dorvane;

namespace {

// This is the size of T.DB and of the victim file. The simulated crash overwrites bytes 70000 to
// 70099, well inside it.
constexpr qint64 kTableSize = 200000;

// Byte i is seed plus (i*7 mod 251), cut to a char: with seed 'a', byte 1 is 'h'. The same
// arguments always give the same bytes, so a file can be checked against a fresh pattern after
// recovery.
QByteArray pattern(qint64 size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(seed + i * 7 % 251);
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // Returns true only when the file opened and every byte was written.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file reads as empty, so it cannot be told apart from an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray native(const QString &path)
{
    // Gives the path as bytes in the local file-name encoding, for the POSIX calls.
    return QFile::encodeName(path);
}

// The files directly in a folder, by name; the journal's folder apart.
QMap<QString, QByteArray> filesOf(const QString &dir)
{
    QMap<QString, QByteArray> files;
    const QDir d(dir);
    // Hidden entries are included so dot files count. A symbolic link to a file is listed, and is
    // read through to its target.
    for (const QString &name : d.entryList(QDir::Files | QDir::Hidden))
        files.insert(name, readFile(d.filePath(name)));
    return files;
}

// A folder with a table of two files, T.DB and T.PX.
void makeTable(const QString &folder)
{
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFile(folder + u"/T.DB"_qs, pattern(kTableSize, 'a')));
    QVERIFY(writeFile(folder + u"/T.PX"_qs, pattern(1000, 'k')));
}

// A process that dies in a transaction: it overwrites bytes of T.DB and cuts
// T.PX to nothing, and leaves the journal behind.
void crashIn(const QString &folder)
{
    // The transaction runs in a forked child so its process really ends without cleanup: _exit
    // skips destructors and the heap FolderJournal, leaving the journal as a crash would. The
    // child exits 2 when it cannot change a file and 1 when the journal throws.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        try {
            auto *journal = new FolderJournal(folder); // never destroyed: a crash
            journal->touchTable(folder + u"/T.DB"_qs, {});
            // Each file is handed to the journal before it is changed.
            journal->beforeChange(folder + u"/T.DB"_qs, -1, 70000, 100);
            QFile table(folder + u"/T.DB"_qs);
            if (!table.open(QIODevice::ReadWrite) || !table.seek(70000) ||
                table.write(QByteArray(100, 'X')) != 100)
                ::_exit(2);
            table.close();
            journal->beforeChange(folder + u"/T.PX"_qs, -1, 0, -1);
            if (!QFile::resize(folder + u"/T.PX"_qs, 0))
                ::_exit(2);
            ::_exit(0);
        } catch (...) {
        }
        ::_exit(1);
    }
    int status = -1;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // Exit status 0 means both changes landed, so recovery has something to undo.
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QVERIFY(QFileInfo::exists(folder + u"/.dorvane-journal/journal"_qs));
}

// Journals written by hand, the way someone who plants one would.
quint64 fnv(const QByteArray &bytes)
{
    // A 64-bit FNV-1a style hash: each byte is xored in, then the value is multiplied by the
    // prime. fileRecord appends it to a hand-written record.
    quint64 h = 14695981039346656037ull;
    for (const char c : bytes) {
        h ^= quint8(c);
        h *= 1099511628211ull;
    }
    return h;
}

// Appends value as its sizeof(T) bytes in little-endian order, whatever the host's byte order.
template <typename T> void put(QByteArray &out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

QByteArray headerFor(const QString &folder)
{
    // The header names the folder by device and inode number, then by its canonical path after a
    // 16-bit length. A journal copied from another folder therefore carries that folder's numbers
    // and path.
    struct stat st;
    ::stat(native(folder).constData(), &st);
    QByteArray out("DORVJRN2");
    put(out, quint64(st.st_dev));
    put(out, quint64(st.st_ino));
    const QByteArray path = native(QFileInfo(folder).canonicalFilePath());
    put(out, quint16(path.size()));
    return out + path;
}

QByteArray fileRecord(const QByteArray &name, quint64 inode)
{
    QByteArray payload;
    // The payload ends with the file's name after a 16-bit length. Both inode fields take the
    // given inode, which in the tests below is the victim's.
    put(payload, quint32(1));
    put(payload, quint8(1));
    put(payload, qint64(0));
    put(payload, inode);
    put(payload, inode);
    put(payload, quint16(name.size()));
    payload += name;
    QByteArray record;
    put(record, quint8('F'));
    put(record, quint32(payload.size()));
    record += payload;
    // The hash covers the tag, the 32-bit payload length and the payload.
    put(record, fnv(record));
    return record;
}

struct Outcome
{
    // The exit code is also -1 when no child ran or it did not exit normally, and 3 when the
    // memory cap could not be set or the message could not be written.
    int exitCode = -1; // 0 undone, 1 DatabaseError, 2 out of memory
    QString message;
};

// Recovers in a child whose address space is a few hundred MB larger than
// what it starts with: reading a journal whole would not fit.
Outcome recoverInChild(const QString &folder)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        QByteArray message;
        int code = 3;
        long pages = 0;
        // The first field of statm is the process's total size in pages.
        if (FILE *f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(f);
        }
        // For example, 50000 pages of 4096 bytes is about 195 MiB, so the cap becomes about 451
        // MiB. A 40 GiB journal read whole would then throw bad_alloc (code 2) instead of giving
        // the refusal the tests expect.
        const rlim_t limit = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (256u << 20);
        const struct rlimit rl = {limit, limit};
        // Without a known size, no cap is set and recovery is not run, so the code stays 3.
        if (pages > 0 && ::setrlimit(RLIMIT_AS, &rl) == 0) {
            try {
                FolderJournal::recover(folder);
                code = 0;
            } catch (const DatabaseError &e) {
                message = e.message().toUtf8();
                code = 1;
            } catch (const std::bad_alloc &) {
                code = 2;
            }
        }
        // The message travels through a pipe because the child's memory is gone after _exit. An
        // empty message writes nothing.
        if (::write(fds[1], message.constData(), size_t(message.size())) < 0)
            code = 3;
        ::_exit(code);
    }
    ::close(fds[1]);
    Outcome outcome;
    QByteArray message;
    char buffer[4096];
    ssize_t n;
    // Reading to end of file before waiting keeps a child with a long message from blocking on a
    // full pipe. End of file arrives only because the parent closed its own write end first and
    // the child's closes at exit.
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        message.append(buffer, n);
    ::close(fds[0]);
    int status = -1;
    // When fork failed, child is -1: nothing is waited for and exitCode stays -1.
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
        outcome.exitCode = WEXITSTATUS(status);
    outcome.message = QString::fromUtf8(message);
    return outcome;
}

} // namespace

// Each test builds its folders in a fresh QTemporaryDir, so crashes and planted files never reach
// another test.
class TestFolderJournal : public QObject
{
    Q_OBJECT

private slots:
    void plantedJournalIsRefused_data()
    {
        // Each row names how the journal is planted and a phrase that the refusal message must
        // contain.
        QTest::addColumn<QString>("plant");
        QTest::addColumn<QString>("complaint");
        QTest::newRow("kept copy is a symbolic link out of the folder")
            << u"kept symlink"_qs << u"is a symbolic link"_qs;
        QTest::newRow("kept copy is a hard link to a file out of the folder")
            << u"kept hard link"_qs << u"is not the file it kept"_qs;
        QTest::newRow("table is a symbolic link out of the folder, no kept copy")
            << u"table symlink"_qs << u"is a symbolic link"_qs;
        QTest::newRow("journal is a symbolic link")
            << u"journal symlink"_qs << u"it is a symbolic link"_qs;
        QTest::newRow("journal folder is a symbolic link")
            << u"journal folder symlink"_qs << u"is a symbolic link"_qs;
        QTest::newRow("name ..") << u"name .."_qs << u"outside the folder (\"..\")"_qs;
        QTest::newRow("name with a slash")
            << u"name with slash"_qs << u"outside the folder (\"../outside/victim\")"_qs;
        QTest::newRow("random header") << u"random"_qs << u"header is not that of a journal"_qs;
        QTest::newRow("older format") << u"older"_qs << u"older version"_qs;
        QTest::newRow("made for another folder")
            << u"other folder"_qs << u"made for another folder"_qs;
        QTest::newRow("huge sparse journal") << u"huge"_qs << u"header is not that of a journal"_qs;
        // 4294967040 is 0xFFFFFF00, the length that the planted record claims.
        QTest::newRow("record claims more bytes than there are")
            << u"long record"_qs << u"claims 4294967040 bytes"_qs;
        // 4242 is the owner that the test gives the journal with chown.
        QTest::newRow("journal of another user") << u"other user"_qs << u"belongs to user 4242"_qs;
    }

    // Plants one journal per data row, then checks that recovery in a capped child refuses it with
    // exit code 1. The message must name both the complaint and the journal file.
    void plantedJournalIsRefused()
    {
        QFETCH(QString, plant);
        QFETCH(QString, complaint);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString folder = root.filePath(u"folder"_qs);
        const QString outside = root.filePath(u"outside"_qs);
        const QString victim = outside + u"/victim"_qs;
        const QString journalDir = folder + u"/.dorvane-journal"_qs;
        const QString journal = journalDir + u"/journal"_qs;
        makeTable(folder);
        QVERIFY(QDir().mkpath(outside));
        QVERIFY(writeFile(victim, pattern(kTableSize, 'v')));
        struct stat victimStat;
        QCOMPARE(::stat(native(victim).constData(), &victimStat), 0);

        // Writes a hand-made journal where recovery looks for one, creating its folder first.
        const auto planted = [&](const QByteArray &bytes) {
            return QDir().mkpath(journalDir) && writeFile(journal, bytes);
        };
        if (plant == u"kept symlink") {
            crashIn(folder);
            // The crash leaves the kept copy f1 in the journal folder. Replacing it with a link
            // aims any restore at the victim.
            QVERIFY(QFile::remove(journalDir + u"/f1"_qs));
            QVERIFY(QFile::link(victim, journalDir + u"/f1"_qs));
        } else if (plant == u"kept hard link") {
            crashIn(folder);
            QVERIFY(QFile::remove(journalDir + u"/f1"_qs));
            // A hard link shares the victim's inode, so unlike a symbolic link it looks like a
            // plain file. The refusal has to come from it not being the file the journal kept.
            QCOMPARE(::link(native(victim).constData(), native(journalDir + u"/f1"_qs).constData()),
                     0);
        } else if (plant == u"table symlink") {
            crashIn(folder);
            QVERIFY(QFile::remove(journalDir + u"/f1"_qs));
            // With f1 gone, the table itself is swapped for a link to the victim.
            QVERIFY(QFile::remove(folder + u"/T.DB"_qs));
            QVERIFY(QFile::link(victim, folder + u"/T.DB"_qs));
        } else if (plant == u"journal symlink") {
            crashIn(folder);
            // The real journal moves outside, and a link to it takes its place.
            QVERIFY(QFile::rename(journal, outside + u"/journal"_qs));
            QVERIFY(QFile::link(outside + u"/journal"_qs, journal));
        } else if (plant == u"journal folder symlink") {
            crashIn(folder);
            QVERIFY(QFile::rename(journalDir, outside + u"/journal-folder"_qs));
            QVERIFY(QFile::link(outside + u"/journal-folder"_qs, journalDir));
        } else if (plant == u"name ..") {
            // This is a well-formed header for this folder, followed by one record whose name
            // climbs out of the folder.
            QVERIFY(planted(headerFor(folder) + fileRecord("..", victimStat.st_ino)));
        } else if (plant == u"name with slash") {
            QVERIFY(
                planted(headerFor(folder) + fileRecord("../outside/victim", victimStat.st_ino)));
        } else if (plant == u"random") {
            // 4096 pattern bytes with no header at all.
            QVERIFY(planted(pattern(4096, 'r')));
        } else if (plant == u"older") {
            QVERIFY(planted(QByteArray("DORVJRN1") + pattern(4096, 'r')));
        } else if (plant == u"other folder") {
            const QString other = root.filePath(u"other"_qs);
            makeTable(other);
            // A real journal of another folder is copied in, so its header carries that folder's
            // device, inode and path.
            crashIn(other);
            QVERIFY(QDir().mkpath(journalDir));
            QVERIFY(QFile::copy(other + u"/.dorvane-journal/journal"_qs, journal));
        } else if (plant == u"huge") {
            QVERIFY(planted({}));
            // 40 GiB (40 << 30 bytes) of zeros, sparse so it uses no disk space. Under the child's
            // cap, reading it whole would fail with out of memory rather than the expected
            // refusal.
            QVERIFY(QFile::resize(journal, 40ll << 30)); // sparse: no disk used
        } else if (plant == u"long record") {
            QByteArray record;
            put(record, quint8('F'));
            put(record, quint32(0xFFFFFF00u));
            // The record's length runs far past the 100 bytes that follow it.
            QVERIFY(planted(headerFor(folder) + record + pattern(100, 'z')));
        } else if (plant == u"other user") {
            if (::geteuid() != 0)
                QSKIP("Giving a file to another user takes root.");
            crashIn(folder);
            // chown needs root. The journal stays as the crash wrote it, but now belongs to user
            // 4242.
            QCOMPARE(::chown(native(journal).constData(), 4242, 4242), 0);
        }

        // Snapshots are taken after planting: recovery must leave both folders and the journal's
        // size exactly as they are.
        const QMap<QString, QByteArray> folderBefore = filesOf(folder);
        const QMap<QString, QByteArray> outsideBefore = filesOf(outside);
        const qint64 journalSize = QFileInfo(journal).size();
        const Outcome outcome = recoverInChild(folder);
        QCOMPARE(outcome.exitCode, 1);
        QVERIFY2(outcome.message.contains(complaint), qPrintable(outcome.message));
        // The message must also name the journal, written with native separators.
        QVERIFY2(outcome.message.contains(QDir::toNativeSeparators(journal)),
                 qPrintable(outcome.message));
        QCOMPARE(filesOf(outside), outsideBefore);
        QCOMPARE(filesOf(folder), folderBefore);
        QCOMPARE(QFileInfo(journal).size(), journalSize);
    }

    // A crash while a record was being appended leaves it cut short, or
    // (where a file system extends the file before its data lands) leaves
    // zeros: the journal ends before it, and the rest is undone.
    void crashJournalIsUndoneUpToItsTornEnd_data()
    {
        QTest::addColumn<QString>("tail");
        QTest::newRow("whole") << QString();
        QTest::newRow("half a record") << u"half"_qs;
        QTest::newRow("40 GB of zeros") << u"zeros"_qs;
    }

    void crashJournalIsUndoneUpToItsTornEnd()
    {
        QFETCH(QString, tail);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString folder = root.filePath(u"folder"_qs);
        const QString journal = folder + u"/.dorvane-journal/journal"_qs;
        makeTable(folder);
        const QMap<QString, QByteArray> before = filesOf(folder);
        crashIn(folder);
        QVERIFY(filesOf(folder) != before);
        // Appends a 'P' record that claims 5000 payload bytes but has only 100 after it, like an
        // append cut short.
        if (tail == u"half") {
            QFile f(journal);
            QVERIFY(f.open(QIODevice::Append));
            QByteArray record;
            put(record, quint8('P'));
            put(record, quint32(5000));
            f.write(record + pattern(100, 'h'));
        } else if (tail == u"zeros") {
            // Extends the journal with 40 GiB of zeros after its last whole record.
            QVERIFY(QFile::resize(journal, 40ll << 30));
        }

        const Outcome outcome = recoverInChild(folder);
        // Exit 0 means recovery stopped at the torn end instead of refusing or running out of
        // memory.
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(filesOf(folder), before);
        // Recovery removes the journal folder once it has undone the changes.
        QVERIFY(!QFileInfo::exists(folder + u"/.dorvane-journal"_qs));
    }

    // Whoever may write into the folder makes its journal folder before a
    // transaction starts, open to all, with links where the journal's files
    // go: the transaction writes none of the files they point to, and
    // keeps its journal only in a folder nobody else may write into.
    void plantedJournalFolderIsNotWrittenThrough()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString folder = root.filePath(u"folder"_qs);
        const QString victim = root.filePath(u"victim"_qs);
        makeTable(folder);
        QVERIFY(writeFile(victim, pattern(1000, 'v')));
        const QString journalDir = folder + u"/.dorvane-journal"_qs;
        QVERIFY(QDir().mkpath(journalDir));
        // Mode 0777 lets any user add entries to the folder.
        QCOMPARE(::chmod(native(journalDir).constData(), 0777), 0);
        // Links sit where the journal's new file (named with this process id) and its kept copies
        // f1 and f2 would be created.
        for (const QString &name :
             {QStringLiteral("journal.new-%1").arg(::getpid()), u"f1"_qs, u"f2"_qs})
            QVERIFY(QFile::link(victim, journalDir + u'/' + name));
        {
            FolderJournal journal(folder);
            struct stat st;
            QCOMPARE(::stat(native(journalDir).constData(), &st), 0);
            // 022 are the group and other write bits, so opening the journal has left a folder no
            // one else may write into.
            QCOMPARE(st.st_mode & 022, mode_t(0));
            journal.touchTable(folder + u"/T.DB"_qs, {});
            journal.beforeChange(folder + u"/T.DB"_qs, -1, 0, 100);
            // Rolling back undoes the 100 bytes and ends the transaction.
            journal.rollback();
        }
        QCOMPARE(readFile(victim), pattern(1000, 'v'));
        QCOMPARE(readFile(folder + u"/T.DB"_qs), pattern(kTableSize, 'a'));
        QVERIFY(!QFileInfo::exists(journalDir));

        // A journal folder of another user that holds something is his:
        // no transaction starts in it.
        if (::geteuid() != 0)
            QSKIP("only root can give the journal folder to another user here");
        QVERIFY(QDir().mkpath(journalDir));
        QVERIFY(QFile::link(victim, journalDir + u"/left"_qs));
        // lchown gives the link itself, not the victim it points to, to user 65534.
        QCOMPARE(::lchown(native(journalDir + u"/left"_qs).constData(), 65534, 65534), 0);
        QCOMPARE(::chown(native(journalDir).constData(), 65534, 65534), 0);
        QString message;
        try {
            // Opening a journal here must throw.
            FolderJournal journal(folder);
        } catch (const DatabaseError &e) {
            message = e.message();
        }
        QVERIFY2(message.contains(u"belongs to user 65534"_qs), qPrintable(message));
        QCOMPARE(readFile(victim), pattern(1000, 'v'));
    }

    // A journal keeps bytes of the files it touches: a private table's are
    // no more readable in it than in the table.
    void journalIsNoWiderThanItsFiles()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString folder = root.filePath(u"folder"_qs);
        makeTable(folder);
        // Mode 0600 lets only the owner read T.DB.
        QCOMPARE(::chmod(native(folder + u"/T.DB"_qs).constData(), 0600), 0);
        FolderJournal journal(folder);
        journal.touchTable(folder + u"/T.DB"_qs, {});
        journal.beforeChange(folder + u"/T.DB"_qs, -1, 0, 100);
        struct stat st;
        QCOMPARE(::stat(native(folder + u"/.dorvane-journal/journal"_qs).constData(), &st), 0);
        // 077 covers every group and other bit, so the journal that holds T.DB's bytes is no more
        // readable than T.DB.
        QCOMPARE(st.st_mode & 077, mode_t(0));
        journal.rollback();
    }

    // The journal could not put a linked file back without following the
    // link out of the folder, so a transaction refuses to change one.
    void symlinkedTableIsNotKept()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString folder = root.filePath(u"folder"_qs);
        const QString victim = root.filePath(u"victim"_qs);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeFile(victim, pattern(1000, 'v')));
        QVERIFY(QFile::link(victim, folder + u"/T.DB"_qs));
        FolderJournal journal(folder);
        QString message;
        try {
            // Touching the linked table throws instead of keeping the victim's bytes.
            journal.touchTable(folder + u"/T.DB"_qs, {});
        } catch (const DatabaseError &e) {
            message = e.message();
        }
        QVERIFY2(message.contains(u"symbolic link"_qs), qPrintable(message));
        // Rolling back after the refusal must still leave both the victim and the link as they
        // were.
        journal.rollback();
        QCOMPARE(readFile(victim), pattern(1000, 'v'));
        QVERIFY(QFileInfo(folder + u"/T.DB"_qs).isSymLink());
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestFolderJournal)
#include "tst_folderjournal.moc"
