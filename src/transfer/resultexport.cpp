/*
 * Copies an open result into a Paradox or dBASE table named by `path`. `exportResult` checks the
 * extension, the folder and the session before touching anything. It then opens the folder as a
 * temporary standard database under the session and runs a copy-mode batch move from the source
 * into a table of that file name. The source's cursor is restored afterwards, and the report
 * collects the row count and the mover's notes on changed fields. `existingExportTable` finds, in
 * any letter case, the file such an export would meet.
 */
#include "transfer/resultexport.h"

#include "common/errors.h"
#include "engine/batchmove.h"
#include "engine/connection.h"
#include "engine/database.h"
#include "engine/dataset.h"
#include "engine/table.h"

#include <QDir>
#include <QFileInfo>

namespace dorvane {

// Compares every file name in the folder, hidden ones included, with the target's name
// case-insensitively. It returns the spelling found on disk: for ".../Orders.DB" with "orders.db"
// present, the result is "orders.db". A folder that is missing or unreadable lists nothing, so the
// result is empty.
QString existingExportTable(const QString &path)
{
    const QFileInfo target(path);
    for (const QString &entry : target.absoluteDir().entryList(QDir::Files | QDir::Hidden)) {
        if (entry.compare(target.fileName(), Qt::CaseInsensitive) == 0)
            return entry;
    }
    return QString();
}

ResultExportReport exportResult(Session *session, DataSet &source, const QString &path,
                                bool replace, const std::function<bool(int percent)> &progress)
{
    const QFileInfo target(path);
    // Lower-cased, so "OUT.DBF" is accepted like "out.dbf". A file without an extension fails
    // here.
    const QString suffix = target.suffix().toLower();
    if (suffix != QLatin1String("db") && suffix != QLatin1String("dbf"))
        throw DatabaseError(
            QStringLiteral("%1: data can be exported only to a Paradox (.db) or dBASE (.dbf) table")
                .arg(path));
    if (!source.isActive())
        throw DatabaseError(QStringLiteral("%1: the result to export is not open").arg(path));
    const QDir folder = target.absoluteDir();
    const QFileInfo folderInfo(folder.absolutePath());
    if (!folderInfo.isDir())
        throw DatabaseError(
            QStringLiteral("%1: the folder %2 does not exist").arg(path, folder.absolutePath()));
    if (!folderInfo.isWritable())
        throw DatabaseError(QStringLiteral("%1: the folder %2 cannot be written to")
                                .arg(path, folder.absolutePath()));
    if (!session)
        throw DatabaseError(QStringLiteral("%1: no session to open the folder in").arg(path));

    // The database lives only for this call and points its PATH at the target folder, so the table
    // is addressed by its bare file name. Login prompting is off, so connecting never stops to
    // ask.
    Database copy(session);
    copy.setDatabaseName(QStringLiteral("___dbCopy"));
    copy.setDriverName(QStringLiteral("STANDARD"));
    copy.setParams({QStringLiteral("PATH=") + folder.absolutePath()});
    copy.setLoginPrompt(false);
    copy.connect();
    Connection *conn = copy.connection();

    const QString finalName = target.fileName();
    // Without `replace`, an existing table is refused before the move starts. With `replace`, the
    // copy-mode move is left to deal with it.
    if (!replace && conn->tableExists(finalName))
        throw DatabaseError(QStringLiteral("%1: the table exists already").arg(path));
    Table destination;
    destination.setDatabase(&copy);
    destination.setTableName(finalName);

    BatchMove move;
    move.setSource(&source);
    move.setDestination(&destination);
    move.setMode(BatchMoveMode::Copy);
    if (progress)
        move.setProgressHandler(
            [&progress](int percent, const QString &) { return percent < 0 || progress(percent); });

    // Taken before the move walks the source, so the row the user stood on can be found again
    // afterwards.
    const Bookmark mark = source.bookmark();
    source.disableControls();
    ResultExportReport report;
    try {
        // A row that cannot be written stops the move, which then leaves
        // the folder as it was.
        move.execute();
    } catch (const Error &e) {
        source.enableControls();
        const QString message = e.message();
        // A message that already names the table or the path passes through unchanged. Otherwise
        // it gets the path in front: "field too long" becomes "C:/out/a.db: field too long".
        if (message.contains(finalName) || message.contains(path))
            throw;
        throw DatabaseError(QStringLiteral("%1: %2").arg(path, message));
    }
    source.enableControls();
    try {
        // Restoring the position is best effort. A bookmark that no longer holds, or a failing
        // jump, leaves the cursor wherever the move left it.
        if (source.bookmarkValid(mark))
            source.gotoBookmark(mark);
    } catch (const Error &) {
    }
    report.rows = move.movedCount();
    for (QString change : move.fieldChanges())
        report.fieldChanges << change;
    return report;
}

} // namespace dorvane
