#pragma once

#include "engine/fielddef.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace dorvane {

class DataSet;
class Table;

// How a batch move treats its destination.
enum class BatchMoveMode {
    Append, // the records are added to an existing table
    Copy,   // a new table of the destination's name is made from the mapped
            // fields and filled (replacing one of that name on success)
};

// Moves the records of a data set into a table by a field mapping, many at
// a time, and counts what happened.  Records whose key already exists go to
// a key-violation table, records with a value that does not fit its field
// (text too long, a number out of range, a value of the wrong kind) to a
// problem table; both are Paradox tables at the paths given, made anew by
// every run.  Without a table for them, or with the abort switch on, such a
// record stops the move.
//
// The move runs in a transaction of its own when the destination's database
// has none open: an error or a cancel rolls it back and leaves the
// destination as it was (a new table of Copy mode is removed again).  A
// transaction the caller opened is left open either way.
class BatchMove
{
public:
    // percent is 0 to 100, or -1 with a message instead; returning false
    // cancels the move.
    using ProgressHandler = std::function<bool(int percent, const QString &message)>;

    BatchMove();
    ~BatchMove();

    void setSource(DataSet *source) { m_source = source; }
    void setDestination(Table *destination) { m_destination = destination; }
    void setMode(BatchMoveMode mode) { m_mode = mode; }
    // DEST=SRC lines; a line without '=' names the same field on both
    // sides.  Empty: every source field into the destination field of its
    // name (Copy: every source field).
    void setMappings(const QStringList &lines) { m_mappings = lines; }
    // Copy: the source's key fields; when they are mapped as the leading
    // fields the new table gets them as its primary key.
    void setKeyFields(const QStringList &sourceFields) { m_keyFields = sourceFields; }
    // 0: every record from the first; n: up to n records from the source's
    // current one.
    void setRecordCount(qint64 count) { m_recordCount = count; }
    // Full paths of the result tables ("…/KeyViol.db"); empty for none.
    void setKeyViolTableName(const QString &path) { m_keyViolPath = path; }
    void setProblemTableName(const QString &path) { m_problemPath = path; }
    void setAbortOnKeyViol(bool abort) { m_abortOnKeyViol = abort; }
    void setAbortOnProblem(bool abort) { m_abortOnProblem = abort; }
    // Text and bytes too long for their field are cut and moved (the rows
    // written so are counted by trimmedCount); values that cannot be cut
    // still go to the problem table.
    void setTrimValues(bool trim) { m_trim = trim; }
    void setProgressHandler(ProgressHandler handler) { m_progress = std::move(handler); }
    // Called once at the end of a run that did not fail.
    void setResultHandler(std::function<void(const BatchMove &)> handler)
    {
        m_result = std::move(handler);
    }

    // Runs the move; throws DatabaseError (with nothing written) on failure
    // and on cancel.
    void execute();

    qint64 movedCount() const { return m_moved; }
    // Of the moved rows, those written with a value cut to fit.
    qint64 trimmedCount() const { return m_trimmed; }
    qint64 keyViolCount() const { return m_keyViol; }
    qint64 problemCount() const { return m_problem; }
    // The changes Copy made to field names and types, one sentence each.
    const QStringList &fieldChanges() const { return m_fieldChanges; }
    // The fields the result tables hold (the mapped destination fields, as
    // named there), in table order.
    const FieldDefs &resultFieldDefs() const { return m_resultDefs; }
    // The result table's field name of a destination field; empty when the
    // field was not mapped.
    QString resultFieldName(const QString &destinationField) const;

    // A table name alone: not empty, no folder, no "..", no control
    // characters (what Copy takes as the new table's name).
    static bool isBareTableName(const QString &name);
    // The (DEST, SRC) pairs of DEST=SRC lines; throws DatabaseError for an
    // empty name or a destination field named twice.
    static QList<QPair<QString, QString>> parseMappings(const QStringList &lines);
    // A field definition turned into one the table can take in tableName
    // of its database, names cut to its limit and kept unique among taken;
    // change receives a sentence when it differs.
    static FieldDef adaptFieldDef(const FieldDef &def, class Connection &connection,
                                  const QString &tableName, QStringList &taken, QString &change);

private:
    struct Run;
    friend struct Run;

    DataSet *m_source = nullptr;
    Table *m_destination = nullptr;
    BatchMoveMode m_mode = BatchMoveMode::Append;
    QStringList m_mappings;
    QStringList m_keyFields;
    qint64 m_recordCount = 0;
    QString m_keyViolPath;
    QString m_problemPath;
    bool m_abortOnKeyViol = true;
    bool m_abortOnProblem = true;
    bool m_trim = false;
    ProgressHandler m_progress;
    std::function<void(const BatchMove &)> m_result;

    qint64 m_moved = 0;
    qint64 m_trimmed = 0;
    qint64 m_keyViol = 0;
    qint64 m_problem = 0;
    QStringList m_fieldChanges;
    FieldDefs m_resultDefs;
    QStringList m_resultNames; // destination names, alike m_resultDefs
};

} // namespace dorvane
