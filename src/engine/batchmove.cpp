#include "engine/batchmove.h"

#include "engine/connection.h"
#include "engine/database.h"
#include "engine/dataset.h"
#include "engine/field.h"
#include "engine/owntransaction.h"
#include "engine/recordsource.h"
#include "engine/rowwriter.h"
#include "engine/setasidetable.h"
#include "engine/table.h"
#include "engine/valueconvert.h"

#include <QDateTime>
#include <QFileInfo>
#include <QUuid>
#include <algorithm>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace dorvane {

namespace {
constexpr qint64 kPageRows = 512;
constexpr qint64 kChunkBytes = 32 << 20;
constexpr size_t kFirstAheadRows = 4096;

const char *kindWord(DatabaseErrorKind kind)
{
    switch (kind) {
    case DatabaseErrorKind::ValueTooLong:
        return "is too long for";
    case DatabaseErrorKind::OutOfRange:
        return "is out of range for";
    default:
        return "cannot be stored in";
    }
}

bool isProblem(DatabaseErrorKind kind)
{
    return kind == DatabaseErrorKind::ValueTooLong || kind == DatabaseErrorKind::OutOfRange ||
           kind == DatabaseErrorKind::InvalidValue;
}

} // namespace

struct BatchMove::Run
{
    BatchMove &m;
    Database *db = nullptr;
    Connection *conn = nullptr;
    QString finalName;  // the table the user sees
    QString targetName; // the table written (a temporary one when Copy replaces)
    bool created = false;
    bool replacing = false; // targetName is to take finalName's place
    std::optional<OwnTransaction> transaction;
    std::vector<Field *> sourceFields;
    FieldDefs destDefs;
    QStringList destNames;
    std::unique_ptr<RowWriter> writer;
    std::unique_ptr<Database> resultDb;
    std::unique_ptr<SetAsideTable> keyViolTable;
    std::unique_ptr<SetAsideTable> problemTable;
    std::vector<Record> chunk;
    std::vector<bool> chunkTrimmed; // rows of the chunk with a value cut to fit
    size_t chunkUsed = 0;
    size_t chunkLimit = 0; // rows the chunk takes before it is written
    size_t chunkMax = 0;   // the writer's chunk size, the largest limit
    // The chunk the writer was handed ahead (RowWriter::writeRowsAhead)
    // while the next one is read, kept till its outcome is known.
    bool ahead = false;
    std::vector<Record> pending;
    std::vector<bool> pendingTrimmed;
    size_t pendingUsed = 0;
    std::exception_ptr pendingFailure; // the write failed as it started
    // Text and bytes held by the chunk: it is written early when they grow
    // large, so that wide rows do not fill the memory.
    qint64 chunkBytes = 0;
    std::vector<bool> sized;         // columns of text or bytes
    std::vector<QMetaType> destMeta; // the value type of each column's field
    // Columns whose source field no other column reads: their values are
    // taken out of the rows read rather than copied (see addRow).
    std::vector<bool> movable;
    std::vector<bool> moved; // columns of the row in hand taken out of it
    const FormatSettings formats = FormatSettings::standard();
    qint64 done = 0;
    qint64 total = 0;
    int lastPercent = -1;

    explicit Run(BatchMove &move) : m(move) {}

    void prepare();
    void mapFields();
    void createCopy();
    void openResults();
    void moveRows();
    void addRow(Record &record);
    // The mapped source fields' values of a record read from the source,
    // with those addRow took out of it given back.
    Record sourceValues(Record &record, const Record &out);
    void flush();
    // Waits for the chunk handed ahead.
    void settle();
    // Counts rows[0, n) written once write() succeeds; when it fails as a
    // whole, writes them again row by row and sets aside those at fault.
    void writeChunk(const std::vector<Record> &rows, const std::vector<bool> &trimmed, size_t n,
                    const std::function<void()> &write);
    void setAside(const Record &row, const DatabaseError &why);
    void progress();
    void cleanUp();
};

BatchMove::BatchMove() = default;
BatchMove::~BatchMove() = default;

bool BatchMove::isBareTableName(const QString &name)
{
    const QString n = name.trimmed();
    const bool control =
        std::any_of(n.begin(), n.end(), [](QChar c) { return c.unicode() < 0x20; });
    return !n.isEmpty() && !control && !n.contains(u'/') && !n.contains(u'\\') &&
           !n.contains(QStringLiteral("..")) && n != u".";
}

QString BatchMove::resultFieldName(const QString &destinationField) const
{
    for (qsizetype i = 0; i < m_resultNames.size(); ++i) {
        if (m_resultNames[i].compare(destinationField, Qt::CaseInsensitive) == 0)
            return m_resultDefs[i].name;
    }
    return QString();
}

QList<QPair<QString, QString>> BatchMove::parseMappings(const QStringList &lines)
{
    QList<QPair<QString, QString>> pairs;
    QStringList seen;
    for (const QString &line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        const qsizetype eq = line.indexOf(u'=');
        const QString dest = (eq < 0 ? line : line.left(eq)).trimmed();
        const QString src = (eq < 0 ? line : line.mid(eq + 1)).trimmed();
        if (dest.isEmpty() || src.isEmpty())
            throw DatabaseError(QStringLiteral("Invalid field mapping \"%1\"").arg(line));
        if (seen.contains(dest, Qt::CaseInsensitive))
            throw DatabaseError(
                QStringLiteral("Destination field '%1' is mapped more than once").arg(dest));
        seen << dest;
        pairs.append({dest, src});
    }
    return pairs;
}

FieldDef BatchMove::adaptFieldDef(const FieldDef &def, Connection &connection,
                                  const QString &tableName, QStringList &taken, QString &change)
{
    FieldDef out = connection.storableFieldDef(tableName, def);
    const int limit = connection.maxFieldNameLength(tableName);
    QString name = out.name;
    if (limit > 0 && name.size() > limit)
        name.truncate(limit);
    // Unique among the names taken, with a number at the end when needed.
    for (int n = 1; taken.contains(name, Qt::CaseInsensitive); ++n) {
        const QString suffix = QString::number(n);
        QString base = out.name;
        if (limit > 0 && base.size() + suffix.size() > limit)
            base.truncate(qMax(0, limit - int(suffix.size())));
        name = base + suffix;
    }
    out.name = name;
    taken << name;
    QStringList parts;
    if (out.name != def.name)
        parts << QStringLiteral("renamed to %1").arg(out.name);
    if (out.type != def.type)
        parts << QStringLiteral("type %1 instead of %2")
                     .arg(fieldTypeName(out.type), fieldTypeName(def.type));
    else if (out.size != def.size && out.type == FieldType::String)
        parts << QStringLiteral("size %1 instead of %2").arg(out.size).arg(def.size);
    change = parts.isEmpty() ? QString()
                             : QStringLiteral("Field %1: %2").arg(def.name, parts.join(u", "));
    return out;
}

void BatchMove::execute()
{
    m_moved = m_trimmed = m_keyViol = m_problem = 0;
    m_fieldChanges.clear();
    m_resultDefs.clear();
    m_resultNames.clear();
    Run run(*this);
    try {
        run.prepare();
        run.moveRows();
    } catch (...) {
        run.cleanUp();
        throw;
    }
    if (m_result)
        m_result(*this);
}

void BatchMove::Run::prepare()
{
    if (!m.m_source)
        throw DatabaseError(QStringLiteral("The batch move has no source"));
    if (!m.m_destination)
        throw DatabaseError(QStringLiteral("The batch move has no destination table"));
    db = m.m_destination->database();
    if (!db)
        throw DatabaseError(
            QStringLiteral("Table %1 has no database").arg(m.m_destination->tableName()));
    if (!db->connect())
        throw DatabaseError(QStringLiteral("The login was cancelled"));
    conn = db->connection();
    finalName = m.m_destination->tableName().trimmed();
    if (m.m_mode == BatchMoveMode::Copy) {
        if (!isBareTableName(finalName))
            throw DatabaseError(QStringLiteral("\"%1\" is not a table name: give a name "
                                               "without a folder")
                                    .arg(finalName));
        m.m_destination->close();
    } else if (finalName.isEmpty() || !conn->tableExists(finalName)) {
        throw DatabaseError(QStringLiteral("Table '%1' does not exist").arg(finalName));
    }
    if (!m.m_source->isActive())
        m.m_source->open();
    mapFields();
    // Where a rollback takes a new table away again, the table is made in
    // the move's transaction: a failed or killed copy leaves nothing behind,
    // and a replaced table is either the old one or the new one.
    auto begin = [this] { transaction.emplace(*db); };
    const bool copy = m.m_mode == BatchMoveMode::Copy;
    if (copy && conn->createsTablesInTransactions())
        begin();
    if (copy)
        createCopy();
    else
        targetName = finalName;
    openResults();
    if (!transaction)
        begin();
    writer = conn->openRowWriter(targetName, destNames);
    destDefs = writer->fieldDefs();
}

void BatchMove::Run::mapFields()
{
    QList<QPair<QString, QString>> pairs = parseMappings(m.m_mappings);
    const FieldDefs existing =
        m.m_mode == BatchMoveMode::Copy ? FieldDefs() : conn->tableFieldDefs(finalName);
    if (pairs.isEmpty()) {
        for (int i = 0; i < m.m_source->fieldCount(); ++i) {
            const QString name = m.m_source->field(i)->fieldName();
            if (m.m_mode == BatchMoveMode::Copy || indexOfFieldDef(existing, name) >= 0)
                pairs.append({name, name});
        }
        if (pairs.isEmpty())
            throw DatabaseError(QStringLiteral("No field of the source has a field of its "
                                               "name in table %1")
                                    .arg(finalName));
    }
    for (const auto &[dest, src] : pairs) {
        Field *f = m.m_source->findField(src);
        if (!f)
            throw DatabaseError(QStringLiteral("Source field '%1' not found").arg(src));
        if (m.m_mode != BatchMoveMode::Copy) {
            const int at = indexOfFieldDef(existing, dest);
            if (at < 0)
                throw DatabaseError(
                    QStringLiteral("Field '%1' not found in table %2").arg(dest, finalName));
            destNames << existing[at].name;
        } else {
            destNames << dest;
        }
        sourceFields.push_back(f);
    }
}

void BatchMove::Run::createCopy()
{
    // The new table is built under a name of its own when one of the
    // wanted name exists, and takes its place only when the move succeeds.
    targetName = finalName;
    replacing = conn->tableExists(finalName);
    if (replacing) {
        // A name without an extension replaces the table it stands for, in
        // that table's format.
        if (QFileInfo(finalName).suffix().isEmpty()) {
            TableListOptions all;
            for (const QString &entry : conn->tableNames(all)) {
                if (QFileInfo(entry).completeBaseName().compare(finalName, Qt::CaseInsensitive) ==
                    0) {
                    finalName = entry;
                    break;
                }
            }
        }
    }
    FieldDefs defs;
    QStringList taken;
    for (size_t i = 0; i < sourceFields.size(); ++i) {
        const Field *f = sourceFields[i];
        FieldDef def(destNames[int(i)], f->dataType(), f->size(), false, f->precision());
        QString change;
        def = adaptFieldDef(def, *conn, finalName, taken, change);
        if (!change.isEmpty())
            m.m_fieldChanges << change;
        destNames[int(i)] = def.name;
        defs.append(def);
    }
    // The source's key as the new table's primary key, when it leads the
    // mapped fields (as Paradox keys must).
    IndexDefs indexes;
    const QStringList &keys = m.m_keyFields;
    bool leading = !keys.isEmpty() && keys.size() <= qsizetype(sourceFields.size());
    for (qsizetype i = 0; leading && i < keys.size(); ++i)
        leading = sourceFields[size_t(i)]->fieldName().compare(keys[i], Qt::CaseInsensitive) == 0;
    if (leading) {
        IndexDef key;
        key.fields = destNames.mid(0, keys.size()).join(u';');
        key.primary = true;
        key.unique = true;
        indexes.append(key);
    }
    if (replacing)
        targetName = conn->createReplacement(finalName, defs, indexes);
    else
        conn->createTable(targetName, defs, indexes);
    created = true;
}

void BatchMove::Run::openResults()
{
    const FieldDefs defs = conn->tableFieldDefs(targetName);
    for (const QString &name : destNames) {
        const int at = indexOfFieldDef(defs, name);
        m.m_resultDefs.append(defs[at]);
        m.m_resultNames << defs[at].name;
    }
    const bool keys = !m.m_keyViolPath.isEmpty() && !m.m_abortOnKeyViol;
    const bool problems = !m.m_problemPath.isEmpty() && !m.m_abortOnProblem;
    if (!keys && !problems)
        return;
    const QString dir = QFileInfo(keys ? m.m_keyViolPath : m.m_problemPath).absolutePath();
    resultDb = std::make_unique<Database>(db->session());
    resultDb->setDatabaseName(
        QStringLiteral("batchmove-results-%1").arg(QUuid::createUuid().toString(QUuid::Id128)));
    resultDb->setDriverName(QStringLiteral("STANDARD"));
    resultDb->setParams({QStringLiteral("PATH=") + dir});
    resultDb->setLoginPrompt(false);
    resultDb->connect();
    const QString probe = QFileInfo(keys ? m.m_keyViolPath : m.m_problemPath).fileName();
    const FieldDefs resultDefs = SetAsideTable::fieldsFor(*resultDb, probe, m.m_resultDefs);
    m.m_resultDefs = resultDefs;
    if (keys)
        keyViolTable = std::make_unique<SetAsideTable>(
            *resultDb, QFileInfo(m.m_keyViolPath).fileName(), resultDefs);
    if (problems)
        problemTable = std::make_unique<SetAsideTable>(
            *resultDb, QFileInfo(m.m_problemPath).fileName(), resultDefs);
}

void BatchMove::Run::moveRows()
{
    DataSet &src = *m.m_source;
    const qint64 count = src.recordCount();
    qint64 start = 0;
    if (m.m_recordCount > 0)
        start = qMax<qint64>(0, src.currentIndex());
    total = m.m_recordCount > 0 ? qMin(m.m_recordCount, count - start) : count;
    const int chunkRows = qMax(1, writer->chunkSize());
    // The chunk's records are made as rows first fill them: a copy of a few
    // rows does not pay for a hundred thousand.
    chunk.clear();
    chunkTrimmed.clear();
    chunkMax = size_t(chunkRows);
    // Rows read from the destination's own connection could not be read
    // while a write is left to it.
    ahead = chunkRows > 1 && writer->writesAhead() && src.database() != db;
    // The server waits for the first rows: the first chunks handed ahead
    // are small, and the next ones twice as large, up to the writer's.
    chunkLimit = ahead ? std::min(kFirstAheadRows, chunkMax) : chunkMax;
    for (const FieldDef &def : destDefs) {
        sized.push_back(isTextType(def.type) || isBinaryType(def.type));
        destMeta.push_back(valueMetaType(def.type));
    }
    for (const Field *f : sourceFields)
        movable.push_back(std::count(sourceFields.begin(), sourceFields.end(), f) == 1);
    moved.assign(sourceFields.size(), false);
    std::vector<Record> page;
    progress();
    for (qint64 at = 0; at < total;) {
        const qint64 want = qMin(kPageRows, total - at);
        const qint64 got = src.readRecords(start + at, want, page);
        if (got <= 0)
            break;
        for (qint64 i = 0; i < got; ++i)
            addRow(page[size_t(i)]);
        at += got;
        done = at;
        progress();
    }
    flush();
    settle();
    writer->finish();
    if (keyViolTable)
        keyViolTable->finish();
    if (problemTable)
        problemTable->finish();
    writer.reset();
    const bool inside = conn->createsTablesInTransactions();
    if (replacing && inside)
        conn->replaceTable(targetName, finalName);
    if (transaction) {
        transaction->commit();
        transaction.reset();
    }
    if (replacing && !inside)
        conn->replaceTable(targetName, finalName);
    created = false;
}

Record BatchMove::Run::sourceValues(Record &record, const Record &out)
{
    Record values(int(sourceFields.size()));
    for (size_t c = 0; c < sourceFields.size(); ++c) {
        if (moved[c])
            sourceFields[c]->valueIn(record) = out[int(c)];
        values[int(c)] = sourceFields[c]->valueIn(record);
    }
    return values;
}

void BatchMove::Run::addRow(Record &record)
{
    if (chunkUsed == chunk.size()) {
        chunk.emplace_back(int(sourceFields.size()));
        chunkTrimmed.push_back(false);
    }
    Record &out = chunk[chunkUsed];
    bool trimmed = false;
    const int width = int(sourceFields.size());
    std::fill(moved.begin(), moved.end(), false);
    for (int c = 0; c < width; ++c) {
        QVariant &v = out[c];
        QVariant &source = sourceFields[size_t(c)]->valueIn(record);
        const FieldDef &def = destDefs[c];
        // Values of the field's type already are taken as they are: out of
        // the row read where no other column wants them, which hands the
        // row the chunk's old value in exchange, so that the reader's next
        // text reuses that string instead of allocating one.
        const bool asIs = !source.isValid() || source.metaType() == destMeta[size_t(c)];
        if (asIs && movable[size_t(c)]) {
            v.swap(source);
            moved[size_t(c)] = true;
        } else if (asIs) {
            v = source;
        }
        if (!asIs || v.isValid()) {
            try {
                if (!asIs)
                    v = toFieldValue(source, def.type, formats);
            } catch (const ConvertError &e) {
                setAside(sourceValues(record, out),
                         DatabaseError(QStringLiteral("Field %1: %2").arg(def.name, e.message()),
                                       DatabaseErrorKind::InvalidValue));
                return;
            }
            DatabaseErrorKind kind = writer->checkValue(c, v);
            if (kind == DatabaseErrorKind::ValueTooLong && m.m_trim) {
                // The row read keeps the value as it was, for the
                // problem table.
                if (moved[size_t(c)]) {
                    source = v;
                    moved[size_t(c)] = false;
                }
                v = writer->trimValue(c, v);
                trimmed = true;
                kind = writer->checkValue(c, v);
            }
            if (kind != DatabaseErrorKind::General) {
                setAside(sourceValues(record, out),
                         DatabaseError(QStringLiteral("The value of field %1 %2 the field")
                                           .arg(def.name, QLatin1String(kindWord(kind))),
                                       kind));
                return;
            }
        }
    }
    for (int c = 0; c < width; ++c) {
        if (!sized[size_t(c)])
            continue;
        const QVariant &v = out[c];
        if (v.metaType() == QMetaType::fromType<QString>())
            chunkBytes += 2 * static_cast<const QString *>(v.constData())->size();
        else if (v.metaType() == QMetaType::fromType<QByteArray>())
            chunkBytes += static_cast<const QByteArray *>(v.constData())->size();
    }
    // Counted once the row is written: a cut row may still be set aside.
    chunkTrimmed[chunkUsed] = trimmed;
    if (++chunkUsed == chunkLimit || chunkBytes > kChunkBytes)
        flush();
}

void BatchMove::Run::flush()
{
    settle();
    if (chunkUsed == 0)
        return;
    const size_t n = chunkUsed;
    chunkUsed = 0;
    chunkBytes = 0;
    if (ahead && n > 1) {
        chunk.swap(pending);
        chunkTrimmed.swap(pendingTrimmed);
        pendingUsed = n;
        chunkLimit = std::min(chunkMax, 2 * chunkLimit);
        try {
            writer->writeRowsAhead(pending, 0, n);
        } catch (const DatabaseError &) {
            pendingFailure = std::current_exception();
        }
        return;
    }
    writeChunk(chunk, chunkTrimmed, n, [&] { writer->writeRows(chunk, 0, n); });
}

void BatchMove::Run::settle()
{
    if (pendingUsed == 0)
        return;
    const size_t n = std::exchange(pendingUsed, 0);
    writeChunk(pending, pendingTrimmed, n, [&] {
        if (pendingFailure)
            std::rethrow_exception(std::exchange(pendingFailure, nullptr));
        writer->settle();
    });
}

void BatchMove::Run::writeChunk(const std::vector<Record> &rows, const std::vector<bool> &trimmed,
                                size_t n, const std::function<void()> &write)
{
    try {
        write();
        m.m_moved += qint64(n);
        m.m_trimmed += std::count(trimmed.begin(), trimmed.begin() + qsizetype(n), true);
        return;
    } catch (const DatabaseError &e) {
        if (e.kind() == DatabaseErrorKind::General || n == 1) {
            if (n == 1) {
                if (e.kind() == DatabaseErrorKind::General)
                    throw;
                setAside(rows[0], e);
                return;
            }
            throw;
        }
    }
    // The chunk failed as a whole and wrote nothing: again row by row, to
    // find the rows at fault.
    for (size_t r = 0; r < n; ++r) {
        try {
            writer->writeRows(rows, r, 1);
            ++m.m_moved;
            if (trimmed[r])
                ++m.m_trimmed;
        } catch (const DatabaseError &e) {
            if (e.kind() == DatabaseErrorKind::General)
                throw;
            setAside(rows[r], e);
        }
    }
}

void BatchMove::Run::setAside(const Record &row, const DatabaseError &why)
{
    const bool key = why.kind() == DatabaseErrorKind::KeyViolation;
    if (!key && !isProblem(why.kind()))
        throw why;
    SetAsideTable *table = key ? keyViolTable.get() : problemTable.get();
    if (!table)
        throw DatabaseError(QStringLiteral("Record %1: %2").arg(done + 1).arg(why.message()),
                            why.kind());
    table->add(row);
    if (key)
        ++m.m_keyViol;
    else
        ++m.m_problem;
}

void BatchMove::Run::progress()
{
    if (!m.m_progress)
        return;
    const int percent = total > 0 ? int(done * 100 / total) : 100;
    if (percent == lastPercent && done != 0 && done < total)
        return;
    lastPercent = percent;
    if (!m.m_progress(percent, QString()))
        throw DatabaseError(QStringLiteral("The copy was cancelled; nothing was changed."));
}

void BatchMove::Run::cleanUp()
{
    writer.reset();
    transaction.reset();
    // Where the rollback did not take the new table away, it goes now.
    if (created) {
        try {
            if (conn->tableExists(targetName))
                conn->deleteTable(targetName);
        } catch (const DatabaseError &) {
        }
    }
}

} // namespace dorvane
