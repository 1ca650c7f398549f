#include "transfer/resultexport.h"

#include "common/errors.h"
#include "engine/batchmove.h"
#include "engine/connection.h"
#include "engine/database.h"
#include "engine/dataset.h"
#include "engine/table.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

namespace dorvane {

ResultExportReport exportResult(Session *session, DataSet &source, const QString &path,
                                const std::function<bool(int percent)> &progress)
{
    const QFileInfo target(path);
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

    Database copy(session);
    copy.setDatabaseName(QStringLiteral("___dbCopy"));
    copy.setDriverName(QStringLiteral("STANDARD"));
    copy.setParams({QStringLiteral("PATH=") + folder.absolutePath()});
    copy.setLoginPrompt(false);
    copy.connect();
    Connection *conn = copy.connection();

    const QString finalName = target.fileName();
    const QString tempName = QStringLiteral("tmp_%1.%2")
                                 .arg(QUuid::createUuid().toString(QUuid::Id128).left(12), suffix);
    Table destination;
    destination.setDatabase(&copy);
    destination.setTableName(tempName);

    BatchMove move;
    move.setSource(&source);
    move.setDestination(&destination);
    move.setMode(BatchMoveMode::Copy);
    move.setAbortOnKeyViol(false);
    move.setAbortOnProblem(false);
    if (progress)
        move.setProgressHandler(
            [&progress](int percent, const QString &) { return percent < 0 || progress(percent); });

    const Bookmark mark = source.bookmark();
    source.disableControls();
    ResultExportReport report;
    try {
        move.execute();
        if (move.problemCount() > 0 || move.keyViolCount() > 0)
            throw DatabaseError(QStringLiteral("%1: %2 rows could not be written")
                                    .arg(path)
                                    .arg(move.problemCount() + move.keyViolCount()));
        if (conn->tableExists(finalName))
            conn->deleteTable(finalName);
        conn->renameTable(tempName, finalName);
    } catch (const Error &e) {
        try {
            if (conn->tableExists(tempName))
                conn->deleteTable(tempName);
        } catch (const Error &) {
            // The error that stopped the export is the one to report.
        }
        source.enableControls();
        const QString message = e.message();
        if (message.contains(finalName) || message.contains(path))
            throw;
        throw DatabaseError(QStringLiteral("%1: %2").arg(path, message));
    }
    source.enableControls();
    try {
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
