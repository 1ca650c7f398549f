/*
 * Copies records from one pane's data set into another pane's table in a transfer mode. Append and
 * Copy go through BatchMove. Update, Append/update and Delete are walked record by record and
 * matched by key in UpdateByKeys with the nested Update helper. Each Run first resets counters and
 * makes a temporary folder for the KeyViol and Problem set-aside tables. It then does the work,
 * fills Report when needed, and lets finishRun keep or drop that folder and copy the result tables
 * to m_keepIn on success. Callbacks show busy state and progress, and a false from progress
 * cancels.
 */
#include "transfer/batchmover.h"

#include "common/program.h"
#include "engine/batchmove.h"
#include "engine/connection.h"
#include "engine/database.h"
#include "engine/field.h"
#include "engine/owntransaction.h"
#include "engine/rowwriter.h"
#include "engine/setasidetable.h"
#include "engine/table.h"
#include "engine/valueconvert.h"
#include "transfer/resultexport.h"
#include "transfer/transfermode.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <optional>

namespace dorvane {

namespace {
const QString kKeyViolTable = QStringLiteral("KeyViol.db");
const QString kProblemTable = QStringLiteral("Problem.db");
// Once Report holds more lines than this, AddResultTable stops listing rows.
constexpr int kMaxReportLines = 30000;

// Whether a value equals what a field of type holds (see SameFieldValues).
bool sameValue(const QVariant &a, const QVariant &b, FieldType type)
{
    // An invalid QVariant and a null one both count as null. Two nulls are equal; null against a
    // value is not.
    const bool nullA = !a.isValid() || a.isNull();
    const bool nullB = !b.isValid() || b.isNull();
    if (nullA || nullB)
        return nullA == nullB;
    if (isTextType(type) && !isMemoType(type))
        return a.toString() == b.toString();
    if (isIntegerType(type))
        return a.toLongLong() == b.toLongLong();
    // Numeric values are compared as doubles after conversion, so for example a string "1.50" and
    // the number 1.5 match.
    if (isNumericType(type)) {
        const FormatSettings &fs = FormatSettings::standard();
        return toFieldValue(a, FieldType::Float, fs).toDouble() ==
               toFieldValue(b, FieldType::Float, fs).toDouble();
    }
    if (isDateTimeType(type)) {
        const FormatSettings &fs = FormatSettings::standard();
        // Date and time values are converted to the field type before comparing; a value that
        // cannot convert throws ConvertError.
        return toFieldValue(a, type, fs) == toFieldValue(b, type, fs);
    }
    if (type == FieldType::Boolean)
        return a.toBool() == b.toBool();
    // Cursor fields are always treated as equal, so they never make a record count as changed.
    if (type == FieldType::Cursor)
        return true;
    // Any type not handled above counts as different.
    return false;
}

} // namespace

TOvBatchMover::TOvBatchMover() = default;
TOvBatchMover::~TOvBatchMover() = default;

QString TOvBatchMover::keyViolTableName()
{
    return kKeyViolTable;
}

QString TOvBatchMover::problemTableName()
{
    return kProblemTable;
}

QString TOvBatchMover::resultDirectory() const
{
    // This is empty before the first run and after the folder has been dropped.
    return m_runDir ? m_runDir->path() : QString();
}

QStringList TOvBatchMover::resultTables() const
{
    QStringList tables;
    if (!m_runDir)
        return tables;
    // Only the set-aside tables that were actually written in the run folder are listed.
    for (const QString &name : {kKeyViolTable, kProblemTable}) {
        if (QFile::exists(QDir(m_runDir->path()).filePath(name)))
            tables << name;
    }
    return tables;
}

QStringList TOvBatchMover::resultTablesIn(const QString &directory) const
{
    QStringList found;
    for (const QString &name : resultTables()) {
        // Only names for which existingExportTable returns a path are collected.
        const QString existing = existingExportTable(QDir(directory).filePath(name));
        if (!existing.isEmpty())
            found << existing;
    }
    return found;
}

void TOvBatchMover::keepResultTables(const QString &directory, bool replace) const
{
    // The destination's session is used when there is one; otherwise a null session is passed.
    Session *session =
        m_destination && m_destination->database() ? m_destination->database()->session() : nullptr;
    for (const QString &name : resultTables()) {
        // The run folder is opened as a database once per table copied.
        std::unique_ptr<Database> db = SetAsideTable::openFolder(session, m_runDir->path());
        Table table;
        table.setDatabase(db.get());
        table.setTableName(name);
        table.setReadOnly(true);
        table.open();
        // Each table keeps its own file name in the target folder.
        exportResult(db->session(), table, QDir(directory).filePath(name), replace);
    }
}

QList<QPair<QString, qint64>> TOvBatchMover::counts() const
{
    QList<QPair<QString, qint64>> out{{QStringLiteral("Changed"), m_changed},
                                      {QStringLiteral("Moved"), m_moved}};
    // Example: a Copy run lists Changed, Moved, Key violation and Problem; a Delete run adds
    // Deleted after Moved.
    if (m_mode == tmDelete)
        out.append({QStringLiteral("Deleted"), m_deleted});
    out.append({QStringLiteral("Key violation"), m_keyViol});
    out.append({QStringLiteral("Problem"), m_problem});
    return out;
}

QString TOvBatchMover::summary() const
{
    QStringList parts;
    for (const auto &[label, n] : counts())
        parts << label + u' ' + QString::number(n);
    // Example: table Orders with three changes gives "Orders (mode name): Changed 3, Moved 0, Key
    // violation 0, Problem 0".
    QString line =
        QStringLiteral("%1 (%2): %3")
            .arg(m_tableName, transferModeName(m_mode), parts.join(QStringLiteral(", ")));
    if (m_trimmed > 0)
        line += QStringLiteral("; values cut to fit in %1").arg(m_trimmed);
    return line;
}

bool TOvBatchMover::progress(qint64 position, const QString &message)
{
    // True means go on. With no callback the run never stops here.
    return !m_callbacks.progress || m_callbacks.progress(position, message);
}

void TOvBatchMover::CopyFieldValues(const QList<QPair<Field *, Field *>> &sourceToDest)
{
    for (const auto &[src, dest] : sourceToDest) {
        // A null source clears the destination field rather than converting the null.
        if (src->isNull()) {
            dest->clear();
            continue;
        }
        // Cursor and Unknown destination fields are left untouched.
        if (dest->dataType() == FieldType::Cursor || dest->dataType() == FieldType::Unknown)
            continue;
        dest->setValue(toFieldValue(src->value(), dest->dataType(), FormatSettings::standard()));
    }
}

bool TOvBatchMover::SameFieldValues(const QList<Field *> &a, const QList<Field *> &b)
{
    // Pairs are compared up to the shorter list, each by the second list's field type. A
    // conversion failure counts as a difference.
    for (qsizetype i = 0; i < a.size() && i < b.size(); ++i) {
        try {
            if (!sameValue(a[i]->value(), b[i]->value(), b[i]->dataType()))
                return false;
        } catch (const ConvertError &) {
            return false;
        }
    }
    // Matching pairs are not enough: lists of two and three fields give false.
    return a.size() == b.size();
}

// Preference order is a primary index, then the table's current index if it is unique, then the
// first unique index. Expression indexes yield no fields and are passed over. With none of these,
// the result is empty.
QStringList TOvBatchMover::KeyFields(Table *table)
{
    const IndexDefs defs = table->indexDefs();
    auto fieldsOf = [](const IndexDef &d) {
        return d.expression.isEmpty() ? d.fieldList() : QStringList();
    };
    for (const IndexDef &d : defs) {
        if (d.primary && !fieldsOf(d).isEmpty())
            return fieldsOf(d);
    }
    if (!table->indexName().isEmpty()) {
        const int at = findIndexDef(defs, table->indexName());
        if (at >= 0 && defs[at].unique && !fieldsOf(defs[at]).isEmpty())
            return fieldsOf(defs[at]);
    }
    for (const IndexDef &d : defs) {
        if (d.unique && !fieldsOf(d).isEmpty())
            return fieldsOf(d);
    }
    return {};
}

void TOvBatchMover::startRun(Table *destination)
{
    // Everything a previous run left behind is reset, so counts and names belong to this run
    // alone.
    m_changed = m_moved = m_deleted = m_keyViol = m_problem = m_trimmed = 0;
    m_tableName.clear();
    m_fieldChanges.clear();
    m_resultKeyNames.clear();
    m_resultFieldNames.clear();
    m_destination = destination;
    // QTemporaryDir removes the folder when destroyed unless auto-remove is turned off, and
    // finishRun decides which.
    m_runDir = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                               QStringLiteral("/dorvane-transfer-XXXXXX"));
    if (!m_runDir->isValid())
        throw DatabaseError(QStringLiteral("Cannot make a folder for the result tables: %1")
                                .arg(m_runDir->errorString()));
}

void TOvBatchMover::finishRun(bool succeeded)
{
    // The guard runs even when keeping the tables throws, so the folder is always either dropped
    // or left on disk.
    struct Done
    {
        TOvBatchMover &m;
        ~Done()
        {
            // With DeleteResultTables the folder goes now. Otherwise it stays on disk after this
            // object is gone.
            if (m.DeleteResultTables)
                m.m_runDir.reset();
            else if (m.m_runDir)
                m.m_runDir->setAutoRemove(false);
        }
    } done{*this};
    // A failed run, or one with no keep folder, copies nothing.
    if (!succeeded || m_keepIn.isEmpty())
        return;
    try {
        keepResultTables(m_keepIn, true);
    } catch (const Error &e) {
        // The records are already committed at this point, so the message says so and names the
        // folder.
        throw DatabaseError(QStringLiteral("The records were copied, but the result tables "
                                           "could not be kept in %1: %2")
                                .arg(m_keepIn, e.message()));
    }
}

void TOvBatchMover::Run(bool trimBeforeUpdate, const QString &newTableName,
                        const QStringList &destFields, const QStringList &sourceFields, int mode,
                        Table *destination, DataSet *source)
{
    if (!destination || !source)
        throw DatabaseError(QStringLiteral("Both panes need a table to copy between"));
    // Field names are paired by position, so the lists must be the same length.
    if (destFields.size() != sourceFields.size())
        throw DatabaseError(QStringLiteral("The field mapping is damaged: %1 destination fields "
                                           "for %2 source fields")
                                .arg(destFields.size())
                                .arg(sourceFields.size()));
    if (!m_keepIn.isEmpty()) {
        // Checked before anything changes: a report must not name tables
        // that could not be kept.
        if (!QDir().mkpath(m_keepIn) || !QFileInfo(m_keepIn).isDir())
            throw DatabaseError(
                QStringLiteral("Cannot keep the result tables in %1: the folder cannot be made")
                    .arg(m_keepIn));
        if (!QFileInfo(m_keepIn).isWritable())
            throw DatabaseError(
                QStringLiteral("Cannot keep the result tables in %1: the folder cannot be "
                               "written to")
                    .arg(m_keepIn));
    }
    m_trim = trimBeforeUpdate;
    m_mode = mode;
    QStringList mappings;
    // Example: destFields {"Id"} with sourceFields {"Code"} gives "Id=Code".
    for (qsizetype i = 0; i < destFields.size(); ++i)
        mappings << destFields[i] + u'=' + sourceFields[i];
    if (m_callbacks.busy)
        m_callbacks.busy(true);
    // Declared before startRun, so busy is switched off on every exit, including throws.
    struct Cursor
    {
        const TransferCallbacks &c;
        ~Cursor()
        {
            if (c.busy)
                c.busy(false);
        }
    } cursor{m_callbacks};

    startRun(destination);
    try {
        // These three modes need key matching, so they take the record-by-record path.
        if (mode == tmUpdate || mode == tmAppendUpdate || mode == tmDelete) {
            UpdateByKeys(mappings, source, mode, destination);
        } else {
            BatchMove move;
            move.setMode(mode == tmCopy ? BatchMoveMode::Copy : BatchMoveMode::Append);
            if (mode == tmCopy) {
                // In Copy mode the destination Table object is closed and pointed at the trimmed
                // new table name before the move.
                destination->close();
                destination->setTableName(newTableName.trimmed());
            }
            move.setSource(source);
            move.setDestination(destination);
            move.setMappings(mappings);
            move.setRecordCount(RecordCount);
            // Key fields are passed only when the source is a table; a query source has none.
            if (auto *table = qobject_cast<Table *>(source))
                move.setKeyFields(KeyFields(table));
            move.setTrimValues(trimBeforeUpdate);
            const QDir dir(m_runDir->path());
            move.setKeyViolTableName(dir.filePath(kKeyViolTable));
            move.setProblemTableName(dir.filePath(kProblemTable));
            // Without set-aside tables, the first key violation or problem stops the move.
            move.setAbortOnKeyViol(!m_useKeyViolTables);
            move.setAbortOnProblem(!m_useKeyViolTables);
            if (m_callbacks.beginProgress)
                m_callbacks.beginProgress(QStringLiteral("Copying..."), 100);
            move.setProgressHandler(
                [this](int percent, const QString &message) { return progress(percent, message); });
            // This guard ends the progress display even when execute() throws.
            struct End
            {
                const TransferCallbacks &c;
                ~End()
                {
                    if (c.endProgress)
                        c.endProgress();
                }
            } end{m_callbacks};
            move.execute();
            // No record that was there changes in Append or Copy.
            m_moved = move.movedCount();
            m_trimmed = move.trimmedCount();
            m_keyViol = move.keyViolCount();
            m_problem = move.problemCount();
            m_fieldChanges = move.fieldChanges();
            for (const FieldDef &d : move.resultFieldDefs())
                m_resultFieldNames << d.name;
            // Key column names are looked up only outside Copy. Names the result tables lack come
            // back empty and are removed.
            if (mode != tmCopy) {
                for (const QString &k : KeyFields(destination))
                    m_resultKeyNames << move.resultFieldName(k);
                m_resultKeyNames.removeAll(QString());
            }
        }
        m_tableName = destination->tableName();
        // The report is built when RecordCount is 0, or when any record was set aside.
        if (RecordCount == 0 || m_keyViol > 0 || m_problem > 0)
            ShowReport();
    } catch (...) {
        // On failure nothing is copied to the keep folder, but the folder is still dropped or kept
        // as DeleteResultTables says.
        finishRun(false);
        throw;
    }
    finishRun(true);
}

// The walk of Update, Append / update and Delete.
struct TOvBatchMover::Update
{
    explicit Update(TOvBatchMover &mover) : m(mover) {}

    TOvBatchMover &m;
    Table *source = nullptr;
    Table *dest = nullptr;
    int mode = 0;
    QList<Field *> sourceKeys, destKeys;
    QList<Field *> sourceFields, destFields;
    QString destKeyList;
    std::unique_ptr<RowWriter> checker;
    std::unique_ptr<Database> resultDb;
    std::unique_ptr<SetAsideTable> keyViolTable, problemTable;
    FieldDefs destDefs;

    QVariantList values; // the converted source values of the current record

    // Converts and checks the current source record's values; false when
    // one does not fit (the record is set aside).
    bool prepareValues(const Record &raw, bool &trimmed);
    void setAside(bool key, const Record &raw);
    Record rawValues() const;
};

Record TOvBatchMover::Update::rawValues() const
{
    // These are the unconverted source values in mapping order; they are what goes into the
    // set-aside tables.
    Record r(int(sourceFields.size()));
    for (qsizetype i = 0; i < sourceFields.size(); ++i)
        r[int(i)] = sourceFields[i]->value();
    return r;
}

bool TOvBatchMover::Update::prepareValues(const Record &raw, bool &trimmed)
{
    values.clear();
    trimmed = false;
    for (int i = 0; i < raw.size(); ++i) {
        QVariant v = raw.at(i);
        const FieldType type = destFields[i]->dataType();
        // Null values, and those bound for Cursor or Unknown fields, pass through without
        // conversion or checking.
        if (v.isValid() && type != FieldType::Cursor && type != FieldType::Unknown) {
            try {
                v = toFieldValue(v, type, FormatSettings::standard());
            } catch (const ConvertError &) {
                setAside(false, raw);
                return false;
            }
            // A check result of General is the one that lets the value through.
            DatabaseErrorKind kind = checker->checkValue(i, v);
            // Example: a string too long for its field, with trimming on, is cut and checked
            // again, and trimmed is set so the record is counted once when posted.
            if (kind == DatabaseErrorKind::ValueTooLong && m.m_trim) {
                v = checker->trimValue(i, v);
                trimmed = true;
                kind = checker->checkValue(i, v);
            }
            if (kind != DatabaseErrorKind::General) {
                setAside(false, raw);
                return false;
            }
        }
        values << v;
    }
    return true;
}

void TOvBatchMover::Update::setAside(bool key, const Record &raw)
{
    // With no set-aside table the record cannot be set aside, so the walk stops with an error of
    // the matching kind.
    SetAsideTable *table = key ? keyViolTable.get() : problemTable.get();
    if (!table)
        throw DatabaseError(
            key ? QStringLiteral("Key violation at record %1").arg(source->recordNumber())
                : QStringLiteral("Record %1 holds a value that does not fit its "
                                 "destination field")
                      .arg(source->recordNumber()),
            key ? DatabaseErrorKind::KeyViolation : DatabaseErrorKind::ValueTooLong);
    table->add(raw);
    if (key)
        ++m.m_keyViol;
    else
        ++m.m_problem;
}

void TOvBatchMover::UpdateByKeys(const QStringList &mappings, DataSet *sourceSet, int mode,
                                 Table *destination)
{
    Update u(*this);
    u.mode = mode;
    u.dest = destination;
    // qobject_cast gives null for a source that is not a table, such as a query.
    u.source = qobject_cast<Table *>(sourceSet);
    if (!u.source)
        throw DatabaseError(QStringLiteral("%1 needs a table as its source: a query's records "
                                           "cannot be matched by key")
                                .arg(transferModeName(mode)));
    if (!u.dest->isActive())
        u.dest->open();
    if (!u.source->isActive())
        u.source->open();

    const QStringList sourceKeyNames = KeyFields(u.source);
    const QStringList destKeyNames = KeyFields(u.dest);
    // Matching by key needs a key on both sides; the message names the table that lacks one.
    if (sourceKeyNames.isEmpty() || destKeyNames.isEmpty())
        throw DatabaseError(
            QStringLiteral("Table %1 has no primary key or unique index: %2 "
                           "needs one on both tables")
                .arg(sourceKeyNames.isEmpty() ? u.source->tableName() : u.dest->tableName(),
                     transferModeName(mode)));
    if (sourceKeyNames.size() != destKeyNames.size())
        throw DatabaseError(QStringLiteral("The keys of %1 (%2) and %3 (%4) differ in length")
                                .arg(u.source->tableName(), sourceKeyNames.join(u';'),
                                     u.dest->tableName(), destKeyNames.join(u';')));
    for (const QString &k : sourceKeyNames)
        u.sourceKeys << u.source->fieldByName(k);
    for (const QString &k : destKeyNames)
        u.destKeys << u.dest->fieldByName(k);
    // The ";"-joined list is the field-list form that locate() takes for a composite key.
    u.destKeyList = destKeyNames.join(u';');
    QStringList destNames;
    // parseMappings gives destination and source name pairs.
    for (const auto &[d, s] : BatchMove::parseMappings(mappings)) {
        Field *sf = u.source->findField(s);
        if (!sf)
            throw DatabaseError(QStringLiteral("Source field '%1' not found").arg(s));
        Field *df = u.dest->findField(d);
        if (!df)
            throw DatabaseError(
                QStringLiteral("Field '%1' not found in table %2").arg(d, u.dest->tableName()));
        u.sourceFields << sf;
        u.destFields << df;
        destNames << df->fieldName();
        u.destDefs.append(
            FieldDef(df->fieldName(), df->dataType(), df->size(), false, df->precision()));
    }
    // Delete needs only the keys, so it may run with no fields mapped.
    if (u.sourceFields.isEmpty() && mode != tmDelete)
        throw DatabaseError(QStringLiteral("No fields are mapped"));

    Database *db = u.dest->database();
    // The checker is opened on the mapped names in mapping order, so its value index i matches
    // destFields[i].
    u.checker = db->connection()->openRowWriter(u.dest->tableName(), destNames);
    m_keyFields = destKeyNames;
    if (m_useKeyViolTables) {
        u.resultDb = SetAsideTable::openFolder(db->session(), m_runDir->path());
        // Both set-aside tables get the same definitions, derived from the mapped destination
        // fields.
        const FieldDefs defs = SetAsideTable::fieldsFor(*u.resultDb, kKeyViolTable, u.destDefs);
        u.keyViolTable = std::make_unique<SetAsideTable>(*u.resultDb, kKeyViolTable, defs);
        u.problemTable = std::make_unique<SetAsideTable>(*u.resultDb, kProblemTable, defs);
        for (const FieldDef &d : defs)
            m_resultFieldNames << d.name;
        // A key's result column is taken at its position in destNames. Keys that are not mapped
        // get no column.
        for (const QString &k : destKeyNames) {
            const qsizetype at = destNames.indexOf(k);
            if (at >= 0)
                m_resultKeyNames << defs[at].name;
        }
    }

    // Pending edits of the panes go first; the positions come back after.
    if (u.dest->state() == DataSetState::Edit || u.dest->state() == DataSetState::Insert)
        u.dest->post();
    // Controls are disabled for the walk; the bookmarks taken next restore both panes' positions
    // afterwards.
    u.source->disableControls();
    u.dest->disableControls();
    const Bookmark sourceMark = u.source->bookmark();
    const Bookmark destMark = u.dest->bookmark();
    std::optional<OwnTransaction> transaction;
    // Records are matched by key, so none is left out for standing above
    // the current one; a dropped row is the current record alone.
    const bool currentOnly = RecordCount == 1;
    // With currentOnly the total is 1, or 0 when the source has no records.
    const qint64 total =
        currentOnly ? qMin<qint64>(1, u.source->recordCount()) : u.source->recordCount();
    if (m_callbacks.beginProgress)
        m_callbacks.beginProgress(QStringLiteral("Working..."), total);
    // Runs on both success and failure. A failed return to a bookmark is ignored so the rest of
    // the restore still runs.
    auto restore = [&] {
        if (m_callbacks.endProgress)
            m_callbacks.endProgress();
        // The checker is released before positions and controls are restored.
        u.checker.reset();
        try {
            u.source->gotoBookmark(sourceMark);
        } catch (const Error &) {
        }
        try {
            u.dest->gotoBookmark(destMark);
        } catch (const Error &) {
        }
        u.dest->enableControls();
        u.source->enableControls();
    };
    try {
        // The transaction covers every edit, append, delete and set-aside write of the walk.
        transaction.emplace(*db);
        // With currentOnly, the walk starts at the source's current record instead of the first.
        if (!currentOnly)
            u.source->first();
        for (qint64 n = 0; n < total; ++n) {
            if (n > 0) {
                u.source->next();
                if (u.source->eof())
                    break;
            }
            // When the destination's current record already has the source key, no locate is
            // needed.
            bool found = !u.dest->isEmpty() && SameFieldValues(u.sourceKeys, u.destKeys);
            if (!found) {
                QVariantList key;
                for (Field *f : u.sourceKeys)
                    key << (isNumericType(f->dataType()) ? f->value() : QVariant(f->asString()));
                try {
                    // A single key is passed as a scalar, a composite key as a list of values.
                    found = u.dest->locate(u.destKeyList,
                                           key.size() == 1 ? key.first() : QVariant(key));
                } catch (const Error &) {
                    found = false;
                }
            }
            const Record raw = u.rawValues();
            bool trimmed = false;
            // Delete removes matched records only; source values are neither converted nor
            // checked.
            if (mode == tmDelete) {
                if (found) {
                    u.dest->deleteRecord();
                    ++m_deleted;
                }
            } else if ((found || mode == tmAppendUpdate) && u.prepareValues(raw, trimmed)) {
                // A matched record whose values are all equal is neither rewritten nor counted.
                bool same = false;
                if (found) {
                    same = true;
                    for (qsizetype i = 0; i < u.destFields.size() && same; ++i)
                        same = sameValue(u.values[i], u.destFields[i]->value(),
                                         u.destFields[i]->dataType());
                }
                if (!same) {
                    if (found)
                        u.dest->edit();
                    else
                        u.dest->append();
                    try {
                        for (qsizetype i = 0; i < u.destFields.size(); ++i)
                            u.destFields[i]->setValue(u.values[i]);
                        u.dest->post();
                        // A matched record counts as changed; an appended one counts as moved.
                        ++(found ? m_changed : m_moved);
                        if (trimmed)
                            ++m_trimmed;
                    } catch (const DatabaseError &e) {
                        u.dest->cancel();
                        if (e.kind() == DatabaseErrorKind::General || !m_useKeyViolTables)
                            throw;
                        u.setAside(e.kind() == DatabaseErrorKind::KeyViolation, raw);
                    }
                }
            }
            // A cancel throws, so the catch below drops the uncommitted transaction.
            if (!progress(n + 1))
                throw DatabaseError(QStringLiteral("The copy was cancelled; nothing was changed."));
        }
        // The set-aside tables are finished before the commit, so a failure there still lands in
        // the catch.
        if (u.keyViolTable)
            u.keyViolTable->finish();
        if (u.problemTable)
            u.problemTable->finish();
        transaction->commit();
    } catch (...) {
        // A pending edit is cancelled before the transaction is destroyed uncommitted. The refresh
        // then makes the destination show what is stored.
        if (u.dest->state() == DataSetState::Edit || u.dest->state() == DataSetState::Insert)
            u.dest->cancel();
        transaction.reset();
        try {
            u.dest->refresh();
        } catch (const Error &) {
        }
        restore();
        throw;
    }
    restore();
}

void TOvBatchMover::ShowReport()
{
    // Example: "Key violation records" is padded to 23 characters, then a tab and the count
    // follow.
    for (const auto &[label, n] : counts())
        Report << (label + QStringLiteral(" records")).leftJustified(23) + u'\t' +
                      QString::number(n);
    if (m_trimmed > 0)
        Report << QStringLiteral("Values were cut to fit in %1 of the records changed or moved")
                      .arg(m_trimmed);
    for (const QString &change : m_fieldChanges)
        Report << change;
    // Busy stays on while the set-aside tables are read into the report.
    if (m_callbacks.busy)
        m_callbacks.busy(true);
    AddResultTable(kKeyViolTable, QStringLiteral("Key violation errors: Key values"));
    AddResultTable(kProblemTable, QStringLiteral("Truncation problems: Key values"));
    if (m_callbacks.busy)
        m_callbacks.busy(false);
    Report << QString();
    // Where the tables can be looked at: while the report window is open,
    // or where they are kept.  A report read later (printed by the command
    // line) names no folder that is gone by then.
    const bool window = bool(m_callbacks.showReport);
    // The keep folder comes first. Without one, the run folder is named when it is not deleted.
    // Otherwise no folder is named.
    const QString kept = !m_keepIn.isEmpty()   ? m_keepIn
                         : !DeleteResultTables ? resultDirectory()
                                               : QString();
    auto where = [&](const QString &table, const QString &file) {
        // With a report window, the run folder is named, since it exists while the window is open.
        if (window)
            Report << QStringLiteral("%1 table is available at \"%2\" before close of this dialog")
                          .arg(table, resultDirectory());
        else if (!kept.isEmpty())
            Report << QStringLiteral("%1 table is kept as \"%2\"")
                          .arg(table, QDir(kept).filePath(file));
    };
    if (m_keyViol > 0)
        where(QStringLiteral("KeyViol"), kKeyViolTable);
    if (m_problem > 0)
        where(QStringLiteral("Problem"), kProblemTable);
    Report << QString()
           << QStringLiteral("%1 - %2").arg(programTitle(),
                                            QDate::currentDate().toString(Qt::ISODate));
    // The window is shown only when records were set aside.
    if ((m_keyViol > 0 || m_problem > 0) && m_callbacks.showReport)
        m_callbacks.showReport(Report, QStringLiteral("Errors"));
}

void TOvBatchMover::AddResultTable(const QString &tableName, const QString &title)
{
    // With no run, or no such table written, the report gets no section.
    if (!m_runDir || !QFile::exists(QDir(m_runDir->path()).filePath(tableName)))
        return;
    try {
        std::unique_ptr<Database> db = SetAsideTable::openFolder(
            m_destination && m_destination->database() ? m_destination->database()->session()
                                                       : nullptr,
            m_runDir->path());
        Table table;
        table.setDatabase(db.get());
        table.setTableName(tableName);
        table.open();
        const qint64 count = table.recordCount();
        if (count == 0)
            return;
        if (m_callbacks.beginProgress)
            m_callbacks.beginProgress(title, count);
        Report << QString() << title;
        QList<Field *> fields;
        // Rows show the key columns when they are known, or else every result field. The header
        // lists only the key names, so it is blank in the second case.
        const QStringList names =
            m_resultKeyNames.isEmpty() ? m_resultFieldNames : m_resultKeyNames;
        QString header;
        for (const QString &k : m_resultKeyNames)
            header += k + u'\t';
        Report << header;
        for (const QString &n : names) {
            if (Field *f = table.findField(n))
                fields << f;
        }
        qint64 n = 0;
        for (table.first(); !table.eof(); table.next()) {
            // Past the line limit, a note with the table's full record count ends the listing.
            if (Report.size() > kMaxReportLines) {
                Report << QString() << QStringLiteral("Too much problem records. [%1]").arg(count)
                       << QString();
                break;
            }
            QString line;
            for (Field *f : fields)
                line += f->asString() + u'\t';
            Report << line;
            // Its return value is not checked, so a cancel does not cut the listing short.
            progress(++n);
        }
        if (m_callbacks.endProgress)
            m_callbacks.endProgress();
    } catch (const Error &) {
        if (m_callbacks.endProgress)
            m_callbacks.endProgress();
    }
}

} // namespace dorvane
