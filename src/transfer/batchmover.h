#pragma once

#include "engine/fielddef.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QTemporaryDir;

namespace dorvane {

class DataSet;
class Database;
class Field;
class Table;

// What a transfer shows while it runs, supplied by its owner (windows, or
// the command line).  Every member may be left empty.
struct TransferCallbacks
{
    // The hourglass on or off.
    std::function<void(bool busy)> busy;
    // A progress display with a caption counting to maximum; position
    // reports return false when the user cancelled.  message is set when
    // there is no count to show.
    std::function<void(const QString &caption, qint64 maximum)> beginProgress;
    std::function<bool(qint64 position, const QString &message)> progress;
    std::function<void()> endProgress;
    // The report of a run with records set aside, captioned "Errors"; the
    // result tables exist until it returns (see keepResultTables).
    std::function<void(const QStringList &lines, const QString &caption)> showReport;
};

// Moves records from a data set into a table by a field mapping in one of
// five modes (see transfermode.h) and reports what happened.  Append and
// Copy go through the engine's batch move; Update, Append / update and
// Delete walk the source record by record and match the destination by
// key.  Records whose key exists already, or with a value that does not
// fit its field, are set aside into KeyViol.db and Problem.db in a folder
// of the run's own, listed in the report, and removed afterwards unless
// kept (keepResultTables, setKeepResultsIn).
//
// Every run happens in one transaction of its own unless the destination's
// database has one open: an error or a cancel leaves the destination as it
// was.
class TOvBatchMover
{
public:
    TOvBatchMover();
    ~TOvBatchMover();

    // On: set-aside records go to the result tables; off: the first one
    // stops the run.
    void SetUseKeyViolTables(bool on) { m_useKeyViolTables = on; }
    bool UseKeyViolTables() const { return m_useKeyViolTables; }
    // Off keeps the result tables' folder after the report (see
    // resultDirectory); the next run makes a new one.
    bool DeleteResultTables = true;
    // 0: every record from the first; n: up to n records from the source's
    // current one (1 for a dropped row).  Update, Append / update and
    // Delete match by key, not by position: they take the current record
    // alone for 1 and walk the whole source from its first record for any
    // other count.
    qint64 RecordCount = 1;
    // The lines of the last report; the owner clears it before a run.
    QStringList Report;

    void setCallbacks(TransferCallbacks callbacks) { m_callbacks = std::move(callbacks); }
    // The folder the result tables are kept in after a run that did not
    // fail (the command line's --keep-results; made when missing, tables of
    // the same names replaced); empty for none.  A folder that cannot be
    // made or written stops the run before anything changes.
    void setKeepResultsIn(const QString &directory) { m_keepIn = directory; }

    // Runs a transfer.  newTableName is the table Copy makes (a bare name);
    // destFields and sourceFields pair position by position.  Throws
    // DatabaseError, with the destination as it was.
    void Run(bool trimBeforeUpdate, const QString &newTableName, const QStringList &destFields,
             const QStringList &sourceFields, int mode, Table *destination, DataSet *source);

    // Modes Update, Append / update and Delete (DEST=SRC mappings).
    void UpdateByKeys(const QStringList &mappings, DataSet *source, int mode, Table *destination);

    // Sets each destination field from its source field (null clears).
    static void CopyFieldValues(const QList<QPair<Field *, Field *>> &sourceToDest);
    // Whether the fields of a hold the values of those of b, pair by pair:
    // nulls equal only nulls; text compares with case, numbers as numbers,
    // dates as dates, booleans as booleans; large objects and bytes are
    // never equal.
    static bool SameFieldValues(const QList<Field *> &a, const QList<Field *> &b);
    // The key a table's records are matched by: its primary index, else the
    // unique index it is ordered by, else its first unique index; empty
    // when it has none.
    static QStringList KeyFields(Table *table);

    // Adds the counts and the set-aside records to Report and shows it when
    // records were set aside.
    void ShowReport();
    // The records of a result table under a title.
    void AddResultTable(const QString &tableName, const QString &title);

    // What happened to the records of the last run, each counted once:
    // existing records changed (Update, Append / update), records added,
    // records deleted, records set aside for their key or for a value that
    // does not fit.
    qint64 changedCount() const { return m_changed; }
    qint64 movedCount() const { return m_moved; }
    qint64 deletedCount() const { return m_deleted; }
    qint64 keyViolCount() const { return m_keyViol; }
    qint64 problemCount() const { return m_problem; }
    // Of the records changed or moved, those with a value cut to fit.
    qint64 trimmedCount() const { return m_trimmed; }
    // The counts of the last run in one line ("CUSTOMER (Append): Changed
    // 0, Moved 5, Key violation 0, Problem 0").
    QString summary() const;

    // The names of the result tables.
    static QString keyViolTableName();
    static QString problemTableName();
    // The folder of the last run's result tables (while it exists).
    QString resultDirectory() const;
    // The result tables of the last run, while their folder exists.
    QStringList resultTables() const;
    // Those of them that a copy into directory would replace.
    QStringList resultTablesIn(const QString &directory) const;
    // Writes the result tables into directory (which must exist) as tables
    // of their own, replacing tables of the same names only with replace.
    // Throws DatabaseError naming the table and the reason.
    void keepResultTables(const QString &directory, bool replace) const;

private:
    struct Update;
    void startRun(Table *destination);
    void finishRun(bool succeeded);
    // The count of each thing that happened, by its name ("Moved").
    QList<QPair<QString, qint64>> counts() const;
    bool progress(qint64 position, const QString &message = QString());

    bool m_useKeyViolTables = true;
    bool m_trim = false;
    int m_mode = 0;
    TransferCallbacks m_callbacks;
    QString m_keepIn;
    std::unique_ptr<QTemporaryDir> m_runDir;
    Table *m_destination = nullptr;
    QString m_tableName;            // the destination's, as the run ended
    QStringList m_keyFields;        // the destination's key fields
    QStringList m_resultKeyNames;   // their names in the result tables
    QStringList m_resultFieldNames; // every field of the result tables
    QStringList m_fieldChanges;
    qint64 m_changed = 0;
    qint64 m_moved = 0;
    qint64 m_deleted = 0;
    qint64 m_keyViol = 0;
    qint64 m_problem = 0;
    qint64 m_trimmed = 0;
};

} // namespace dorvane
