#pragma once

#include "common/errors.h"
#include "engine/connection.h"
#include "engine/fielddef.h"
#include "engine/indexdef.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>

namespace dorvane {

class TableSource;

// Warnings collected while rows are read, each sentence once.
class LateWarnings
{
public:
    void add(const QString &warning)
    {
        const QMutexLocker lock(&m_mutex);
        if (!m_warnings.contains(warning))
            m_warnings.append(warning);
    }
    QStringList take()
    {
        const QMutexLocker lock(&m_mutex);
        return std::exchange(m_warnings, {});
    }

private:
    QMutex m_mutex;
    QStringList m_warnings;
};

// Where a directory database keeps what its tables share: the folder, the
// lock directory (the session's network control directory, or the folder
// itself), and whether it was opened read-only or exclusively.
struct DirectoryContext
{
    QString directory;
    QString lockDirectory;
    bool readOnly = false;
    bool exclusive = false;
    // How long a writer waits for another to finish with the folder before
    // it gives up ("LOCK TIMEOUT" of the alias, in seconds).
    int lockTimeoutMs = 10000;
    // The code page of table files that record none ("CODE PAGE" of the
    // alias, a Windows or DOS number); 0: none given.
    int codePage = 0;
    // Warnings tables find while their rows are read, after they opened (a
    // number no reading makes sense of): the connection hands them on with
    // those of opening (Connection::takeWarnings).  Shared by the copies of
    // one connection's context.
    std::shared_ptr<LateWarnings> lateWarnings = std::make_shared<LateWarnings>();
};

// One file format of a directory database (dBASE and FoxPro .dbf, Paradox
// .db).  The directory driver lists the folder, picks the format by the
// file's extension (or, for a name without one, the first format whose
// file exists) and hands it the full path of the table's main file.
class TableFormat
{
public:
    virtual ~TableFormat() = default;

    // "dBASE", "Paradox": shown in messages.
    virtual QString name() const = 0;
    // The extension of the table's main file, lower case without the dot:
    // "dbf", "db".
    virtual QString extension() const = 0;
    // Auxiliary files that belong to a table of this format (memo, index,
    // validity files): the table is copied, renamed and deleted with them.
    virtual QStringList companionFiles(const QString &tablePath) const = 0;

    // The definition nearest to def that create() takes, and the longest
    // field name it takes: used to make a table like one of another
    // database.
    virtual FieldDef storableFieldDef(const FieldDef &def) const = 0;
    virtual int maxFieldNameLength() const = 0;

    virtual FieldDefs fieldDefs(const QString &tablePath, const DirectoryContext &context) = 0;
    virtual IndexDefs indexDefs(const QString &tablePath, const DirectoryContext &context) = 0;

    // The referential-integrity rules the table's own files declare, with
    // the table as the dependant: the master as the files name it reduced
    // to a file name, this table's fields, and no master fields (they are
    // the master's key).  A rule whose fields do not resolve comes with
    // none, so that the caller can name it when it matters.
    virtual ReferentialRules declaredRules(const QString &tablePath,
                                           const DirectoryContext &context)
    {
        Q_UNUSED(tablePath);
        Q_UNUSED(context);
        return {};
    }
    virtual std::unique_ptr<TableSource> open(const QString &tablePath,
                                              const TableOpenOptions &options,
                                              const DirectoryContext &context) = 0;
    // Creates an empty table; throws DatabaseError naming a field whose type
    // the format cannot hold.  storedName is the table's name as its files
    // keep it inside (headers, memo and index files) where it is to differ
    // from the file name: a table made under a name of its own that will be
    // renamed to take another's place.  Empty: the file's base name.
    virtual void create(const QString &tablePath, const FieldDefs &fields, const IndexDefs &indexes,
                        const DirectoryContext &context, const QString &storedName) = 0;

    // Maintenance of an exclusively opened table.
    virtual void pack(const QString &tablePath, const DirectoryContext &context) = 0;
    virtual void regenerateIndexes(const QString &tablePath, const DirectoryContext &context) = 0;
};

// The error of a write that would give two records the same key of a
// unique index, worded alike for every format: the index and the table's
// file name.
inline DatabaseError keyViolationError(const QString &indexName, const QString &tableFile)
{
    return DatabaseError(
        QStringLiteral("Key violation in index %1 of table %2.").arg(indexName, tableFile),
        DatabaseErrorKind::KeyViolation);
}

} // namespace dorvane
