/*
 * Connects SQLite's virtual-table interface to the table files of a SqlOverDatabase. connect
 * declares a table's columns, and bestIndex chooses a scan plan and packs it into idxNum. filter
 * unpacks idxNum and SQLite's arguments into a ScanPlan and starts an OverCursor, while update
 * writes rows through OverTable. VTab keeps the column list seen at connect, and open and update
 * refuse to run once the table's fields differ. Every DatabaseError becomes an SQLite error with
 * its message; begin and rollback hand transactions to the database, whose folder journal does the
 * commit.
 */
#include "engine/drivers/standard/sqlover/overmodule.h"

#include "common/errors.h"
#include "common/vectorstate.h"
#include "engine/currency.h"
#include "engine/drivers/standard/sqlover/formattables.h"
#include "engine/drivers/standard/sqlover/overtable.h"
#include "engine/drivers/standard/sqlover/sqloverdatabase.h"
#include "engine/drivers/standard/sqlover/sqlovervalues.h"
#include "sqltext/sqlnames.h"

#include <cmath>
#include <sqlite3.h>

namespace dorvane::sqlover {

namespace {

// One per connected table: the path names it in database, and columns is the field list as
// declared to SQLite.
struct VTab : sqlite3_vtab
{
    SqlOverDatabase *database = nullptr;
    QString path;
    FieldDefs columns;
};

// The shared_ptr keeps the OverTable held for as long as the cursor is open.
struct VCursor : sqlite3_vtab_cursor
{
    std::shared_ptr<OverTable> table;
    std::unique_ptr<OverCursor> cursor;
    ScanPlan plan; // kept, with its storage, for the next lookup of a join
};

// Planner costs, in units of one row read in file order.  A key lookup
// costs a binary search; rows read through a key order of the table source
// (whole rows decoded) cost more than rows read field by field.
constexpr double kSeekCost = 4.0;
constexpr double kSourceRowCost = 3.0;
// Rows that an equality on part of a non-unique key finds, as SQLite
// itself assumes without statistics.
constexpr double kEqualRows = 10.0;

// idxNum: plan kind and key in the low byte, then the shape of the
// constraints handed to xFilter in this order: equalities, low, high.
constexpr int kPlanNatural = 0;
// kPlanRowId looks up one row by id; key kinds start at kPlanKeyBase, so key 0 is kind 2.
constexpr int kPlanRowId = 1;
constexpr int kPlanKeyBase = 2; // + key index

// Bits 0-7 hold the kind, 8-15 eqCount, and 16, 17 and 18 the low, high and reverse flags. For key
// 1 (kind 3) with 2 equalities and a low bound: 3 | 512 | 65536 = 66051. filter masks with 0xFF,
// so kind and eqCount must stay below 256.
int encodePlan(int kind, int eqCount, bool low, bool high, bool reverse)
{
    return kind | (eqCount << 8) | (low ? 1 << 16 : 0) | (high ? 1 << 17 : 0) |
           (reverse ? 1 << 18 : 0);
}

void setError(sqlite3_vtab *vtab, const QString &message)
{
    // Frees any earlier message first, so repeated errors do not leak.
    sqlite3_free(vtab->zErrMsg);
    vtab->zErrMsg = sqlite3_mprintf("%s", message.toUtf8().constData());
}

// Strips one pair of matching quotes and halves doubled inner quotes: 'it''s' becomes it's.
// Unquoted or mismatched text is only trimmed.
QString dequote(const char *arg)
{
    QString s = QString::fromUtf8(arg).trimmed();
    if (s.size() >= 2 && (s.front() == u'"' || s.front() == u'\'') && s.back() == s.front()) {
        const QChar q = s.front();
        s = s.mid(1, s.size() - 2);
        s.replace(QString(2, q), QString(q));
    }
    return s;
}

int connect(sqlite3 *db, void *aux, int argc, const char *const *argv, sqlite3_vtab **out,
            char **error)
{
    auto *database = static_cast<SqlOverDatabase *>(aux);
    // SQLite passes the module name, database name and table name first, so argv[3] is the first
    // module argument, the file path.
    if (argc < 4) {
        *error = sqlite3_mprintf("a table file must be named");
        return SQLITE_ERROR;
    }
    auto vtab = std::make_unique<VTab>();
    vtab->database = database;
    vtab->path = dequote(argv[3]);
    QStringList defs;
    try {
        const std::shared_ptr<OverTable> table = database->table(vtab->path);
        vtab->columns = table->columns();
        // types.value(i) yields an empty type when fewer types than columns are returned.
        const QStringList types = declaredTypes(table->shared()->source());
        for (int i = 0; i < vtab->columns.size(); ++i)
            defs.append(SqlNames::quoteAlways(vtab->columns[i].name) + u' ' + types.value(i));
    } catch (const DatabaseError &e) {
        *error = sqlite3_mprintf("%s", e.message().toUtf8().constData());
        return SQLITE_ERROR;
    }
    // A table without fields (a shapefile's without attributes) still has
    // rows to count: SQL needs a column, hidden from SELECT *, that is null.
    if (defs.isEmpty())
        defs.append(QStringLiteral("\"\" HIDDEN"));
    // SQLite ignores the table name in this statement, so x is only a placeholder.
    const QByteArray create = QStringLiteral("CREATE TABLE x(%1)").arg(defs.join(u", ")).toUtf8();
    const int rc = sqlite3_declare_vtab(db, create.constData());
    if (rc != SQLITE_OK) {
        *error = sqlite3_mprintf("%s", sqlite3_errmsg(db));
        return rc;
    }
    *out = vtab.release();
    return SQLITE_OK;
}

int disconnect(sqlite3_vtab *vtab)
{
    delete static_cast<VTab *>(vtab);
    return SQLITE_OK;
}

// One possible plan: which constraints feed filter, and its estimated rows and cost.
struct Candidate
{
    int kind = kPlanNatural;
    int eqCount = 0;
    int lowConstraint = -1;
    int highConstraint = -1;
    QList<int> eqConstraints;
    bool orderConsumed = false;
    bool reverse = false;
    bool unique = false;
    double rows = 0;
    double cost = 0;
};

// Whether the ORDER BY terms are the key's columns after the equalities,
// in the key's order, all one direction.
bool consumesOrder(const sqlite3_index_info *info, const KeyOrder &key, int eqCount, bool &reverse)
{
    if (info->nOrderBy == 0)
        return false;
    // next is the key column the next unfixed ORDER BY term must name; direction -1 means no term
    // seen yet. Key (a,b), equality on a, ORDER BY a, b: a is skipped as fixed and b must be
    // columns[1].
    int next = eqCount;
    int direction = -1;
    for (int t = 0; t < info->nOrderBy; ++t) {
        const auto &term = info->aOrderBy[t];
        // A column fixed by an equality does not change the order.
        bool fixed = false;
        for (int k = 0; k < eqCount; ++k)
            fixed = fixed || key.columns[k] == term.iColumn;
        if (fixed)
            continue;
        if (next >= key.columns.size() || key.columns[next] != term.iColumn || !key.ordered[next])
            return false;
        if (direction >= 0 && direction != int(term.desc))
            return false;
        direction = int(term.desc);
        ++next;
    }
    reverse = direction == 1;
    // A descending order is only consumed by a key that can be read in reverse.
    return !reverse || key.reversible;
}

int bestIndex(sqlite3_vtab *base, sqlite3_index_info *info)
{
    auto *vtab = static_cast<VTab *>(base);
    std::shared_ptr<OverTable> table;
    try {
        table = vtab->database->table(vtab->path);
    } catch (const DatabaseError &e) {
        setError(base, e.message());
        return SQLITE_ERROR;
    }
    // n is at least 1, so log2 stays positive: 1023 rows give seek = 4 * 10 = 40.
    const double n = double(qMax<qint64>(1, table->estimatedRows()));
    const double seek = kSeekCost * std::log2(n + 1);
    // Half of n log n: 1024 rows cost 1024 * 10 * 0.5 = 5120.
    auto sortCost = [](double rows) { return rows > 1 ? rows * std::log2(rows) * 0.5 : 0.0; };

    Candidate best;
    best.rows = n;
    // The fallback: read every row in file order and let SQLite sort if asked.
    best.cost = n + (info->nOrderBy > 0 ? sortCost(n) : 0);

    for (int c = 0; c < info->nConstraint; ++c) {
        const auto &con = info->aConstraint[c];
        // A usable equality on the row id always wins, and the key loop below then does not run.
        if (con.usable && con.iColumn == -1 && con.op == SQLITE_INDEX_CONSTRAINT_EQ) {
            Candidate rowid;
            rowid.kind = kPlanRowId;
            rowid.eqConstraints = {c};
            rowid.eqCount = 1;
            rowid.rows = 1;
            rowid.cost = seek;
            rowid.unique = true;
            rowid.orderConsumed = true; // one row is in every order
            best = rowid;
            break;
        }
    }

    const std::vector<KeyOrder> &keys = table->keys();
    for (size_t k = 0; k < keys.size() && best.kind != kPlanRowId; ++k) {
        const KeyOrder &key = keys[k];
        const bool viaSource = !key.indexName.isEmpty() && !key.direct;
        Candidate cand;
        cand.kind = kPlanKeyBase + int(k);
        // Collects the equality prefix: it stops at the first key column without a usable
        // equality.
        for (int col = 0; col < key.columns.size(); ++col) {
            int found = -1;
            for (int c = 0; c < info->nConstraint && found < 0; ++c) {
                const auto &con = info->aConstraint[c];
                if (con.usable && con.iColumn == key.columns[col] &&
                    con.op == SQLITE_INDEX_CONSTRAINT_EQ)
                    found = c;
            }
            if (found < 0)
                break;
            cand.eqConstraints.append(found);
        }
        cand.eqCount = int(cand.eqConstraints.size());
        // A range is only taken on the column right after the prefix, and only if that column is
        // rangeable; the first lower and first upper bound found are used.
        if (cand.eqCount < key.columns.size() && key.rangeable[cand.eqCount]) {
            const int column = key.columns[cand.eqCount];
            for (int c = 0; c < info->nConstraint; ++c) {
                const auto &con = info->aConstraint[c];
                if (!con.usable || con.iColumn != column)
                    continue;
                if ((con.op == SQLITE_INDEX_CONSTRAINT_GT ||
                     con.op == SQLITE_INDEX_CONSTRAINT_GE) &&
                    cand.lowConstraint < 0)
                    cand.lowConstraint = c;
                if ((con.op == SQLITE_INDEX_CONSTRAINT_LT ||
                     con.op == SQLITE_INDEX_CONSTRAINT_LE) &&
                    cand.highConstraint < 0)
                    cand.highConstraint = c;
            }
        }
        const bool ranged = cand.lowConstraint >= 0 || cand.highConstraint >= 0;
        cand.orderConsumed = consumesOrder(info, key, cand.eqCount, cand.reverse);
        // A key that narrows nothing and gives no order is not a candidate.
        if (cand.eqCount == 0 && !ranged && !cand.orderConsumed)
            continue;
        double rows = n;
        // Full equality on a unique key gives 1 row, a partial one min(n, 10); both bounds divide
        // by 16, one by 4. With n = 1000, a range alone gives 250 rows at about 40 + 250, below
        // the full scan's 1000.
        if (cand.eqCount == key.columns.size() && key.unique) {
            rows = 1;
            cand.unique = !viaSource;
        } else if (cand.eqCount > 0) {
            rows = qMin(n, kEqualRows);
        }
        if (cand.lowConstraint >= 0 && cand.highConstraint >= 0)
            rows /= 16;
        else if (ranged)
            rows /= 4;
        rows = qMax(1.0, rows);
        cand.rows = rows;
        cand.cost = (cand.eqCount > 0 || ranged ? seek : 0) +
                    rows * (viaSource ? kSourceRowCost : 1.0) +
                    (info->nOrderBy > 0 && !cand.orderConsumed ? sortCost(rows) : 0);
        if (cand.cost < best.cost)
            best = cand;
    }

    // argvIndex numbering follows filter's reading order: equalities, then low, then high.
    int argv = 1;
    for (int c : best.eqConstraints)
        info->aConstraintUsage[c].argvIndex = argv++;
    if (best.lowConstraint >= 0)
        info->aConstraintUsage[best.lowConstraint].argvIndex = argv++;
    if (best.highConstraint >= 0)
        info->aConstraintUsage[best.highConstraint].argvIndex = argv++;
    // Row ids are exact; everything else SQLite checks again, so that a
    // bound rounded to what a field holds, text looked up without regard
    // to case and blanks that a format's index keeps as zero never let a
    // wrong row through.
    if (best.kind == kPlanRowId)
        info->aConstraintUsage[best.eqConstraints.front()].omit = 1;
    info->idxNum = encodePlan(best.kind, best.eqCount, best.lowConstraint >= 0,
                              best.highConstraint >= 0, best.reverse);
    info->orderByConsumed = best.orderConsumed ? 1 : 0;
    // The figures exclude the sort, which SQLite adds itself.
    info->estimatedCost =
        best.cost - (info->nOrderBy > 0 && !best.orderConsumed ? sortCost(best.rows) : 0);
    info->estimatedRows = sqlite3_int64(best.rows);
    if (best.unique)
        info->idxFlags |= SQLITE_INDEX_SCAN_UNIQUE;
    return SQLITE_OK;
}

int open(sqlite3_vtab *base, sqlite3_vtab_cursor **out)
{
    auto *vtab = static_cast<VTab *>(base);
    try {
        auto cursor = std::make_unique<VCursor>();
        cursor->table = vtab->database->table(vtab->path);
        // A table whose fields changed since connect no longer matches the columns SQLite was told
        // of.
        if (cursor->table->columns() != vtab->columns)
            throw DatabaseError(
                QStringLiteral("The fields of table %1 have changed; run the statement again.")
                    .arg(vtab->path));
        // The statement begins before its cursor opens.
        cursor->table->beginStatement();
        cursor->cursor = cursor->table->openCursor();
        *out = cursor.release();
        return SQLITE_OK;
    } catch (const DatabaseError &e) {
        setError(base, e.message());
        return SQLITE_ERROR;
    }
}

int close(sqlite3_vtab_cursor *cursor)
{
    delete static_cast<VCursor *>(cursor);
    return SQLITE_OK;
}

int filter(sqlite3_vtab_cursor *base, int idxNum, const char *, int argc, sqlite3_value **argv)
{
    clearVectorUpperState();
    auto *cursor = static_cast<VCursor *>(base);
    // Unpacks the bits set by encodePlan.
    const int kind = idxNum & 0xFF;
    const int eqCount = (idxNum >> 8) & 0xFF;
    const bool low = idxNum & (1 << 16);
    const bool high = idxNum & (1 << 17);
    ScanPlan &plan = cursor->plan;
    // The plan is reused from the previous filter call, so every field is reset first.
    plan.kind = ScanPlan::Natural;
    plan.key = -1;
    plan.eq.clear();
    plan.low.reset();
    plan.high.reset();
    plan.rowId = 0;
    plan.empty = false;
    plan.reverse = idxNum & (1 << 18);
    try {
        if (kind == kPlanRowId) {
            plan.kind = ScanPlan::RowId;
            const int type = argc > 0 ? sqlite3_value_numeric_type(argv[0]) : SQLITE_NULL;
            // An integer id is used as it is, and a float only if whole: 7.0 finds row 7, while
            // 7.5, text or NULL give an empty scan.
            if (type == SQLITE_INTEGER)
                plan.rowId = sqlite3_value_int64(argv[0]);
            else if (type == SQLITE_FLOAT &&
                     sqlite3_value_double(argv[0]) == std::trunc(sqlite3_value_double(argv[0])))
                plan.rowId = sqlite3_int64(sqlite3_value_double(argv[0]));
            else
                plan.empty = true;
        } else if (kind >= kPlanKeyBase) {
            plan.kind = ScanPlan::Key;
            plan.key = kind - kPlanKeyBase;
            const KeyOrder &key = cursor->table->keys()[size_t(plan.key)];
            const FieldDefs &columns = cursor->table->columns();
            int arg = 0;
            // i and arg advance together, so a short argv ends the equalities early.
            for (int i = 0; i < eqCount && arg < argc; ++i, ++arg) {
                const auto value = fieldValueOf(argv[arg], columns[key.columns[i]].type);
                // NULL, and values no field of the type holds, equal nothing.
                if (!value || !value->isValid())
                    plan.empty = true;
                else
                    plan.eq.append(*value);
            }
            // Unknown when every key column already has an equality.
            const FieldType rangeType = eqCount < key.columns.size()
                                            ? columns[key.columns[eqCount]].type
                                            : FieldType::Unknown;
            for (bool isLow : {true, false}) {
                if (!(isLow ? low : high) || arg >= argc)
                    continue;
                sqlite3_value *v = argv[arg++];
                if (sqlite3_value_type(v) == SQLITE_NULL) {
                    plan.empty = true; // comparisons with NULL are never true
                    continue;
                }
                const auto value = fieldValueOf(v, rangeType);
                // A bound that cannot be turned into a field value is dropped, not made empty; the
                // scan widens and SQLite's own check of the constraint filters the rows.
                if (value && value->isValid())
                    (isLow ? plan.low : plan.high) = *value;
            }
        }
        cursor->cursor->start(plan);
        return SQLITE_OK;
    } catch (const DatabaseError &e) {
        setError(base->pVtab, e.message());
        return SQLITE_ERROR;
    }
}

int next(sqlite3_vtab_cursor *base)
{
    auto *cursor = static_cast<VCursor *>(base);
    try {
        cursor->cursor->next();
        // Whatever the row's reading called may have left it set.
        clearVectorUpperState();
        return SQLITE_OK;
    } catch (const DatabaseError &e) {
        setError(base->pVtab, e.message());
        return SQLITE_ERROR;
    }
}

int eof(sqlite3_vtab_cursor *base)
{
    return static_cast<VCursor *>(base)->cursor->atEnd() ? 1 : 0;
}

int column(sqlite3_vtab_cursor *base, sqlite3_context *ctx, int i)
{
    try {
        auto *cursor = static_cast<VCursor *>(base);
        // Index 0 of a table without fields is the hidden column declared in connect, always null.
        if (i >= static_cast<VTab *>(base->pVtab)->columns.size()) {
            sqlite3_result_null(ctx);
            return SQLITE_OK;
        }
        cursor->cursor->column(i, ctx);
        return SQLITE_OK;
    } catch (const DatabaseError &e) {
        const QByteArray message = e.message().toUtf8();
        // Column errors go through the context, since xColumn has no vtab message of its own.
        sqlite3_result_error(ctx, message.constData(), int(message.size()));
        return SQLITE_ERROR;
    }
}

int rowid(sqlite3_vtab_cursor *base, sqlite3_int64 *out)
{
    try {
        *out = static_cast<VCursor *>(base)->cursor->rowId();
        return SQLITE_OK;
    } catch (const DatabaseError &e) {
        setError(base->pVtab, e.message());
        return SQLITE_ERROR;
    }
}

// A value of an INSERT or UPDATE as the field holds it.  Amounts are
// rounded to what currency fields keep (unlike a lookup, where a value
// between two stored amounts equals none of them).
QVariant writeValue(sqlite3_value *value, const FieldDef &field)
{
    if (field.type == FieldType::Currency && sqlite3_value_type(value) != SQLITE_NULL) {
        const auto number = fieldValueOf(value, FieldType::Float);
        // Amounts are converted as floats; NULL, non-numbers and amounts beyond 9.0e14 in
        // magnitude fall through to the error below.
        if (number && number->isValid() && std::fabs(number->toDouble()) <= 9.0e14)
            return QVariant::fromValue(Currency::fromDouble(number->toDouble()));
    } else if (const auto v = fieldValueOf(value, field.type)) {
        return *v;
    }
    // The message quotes at most 40 bytes of the value's text.
    const QByteArray text(reinterpret_cast<const char *>(sqlite3_value_text(value)),
                          qMin(sqlite3_value_bytes(value), 40));
    throw DatabaseError(QStringLiteral("Field %1 cannot hold the value '%2'.")
                            .arg(field.name, QString::fromUtf8(text)));
}

// INSERT, UPDATE and DELETE: argv[0] is the row's id (NULL for an insert),
// argv[1] its new id, then the columns.
int update(sqlite3_vtab *base, int argc, sqlite3_value **argv, sqlite3_int64 *newRowId)
{
    auto *vtab = static_cast<VTab *>(base);
    try {
        const std::shared_ptr<OverTable> table = vtab->database->table(vtab->path);
        if (table->columns() != vtab->columns)
            throw DatabaseError(
                QStringLiteral("The fields of table %1 have changed; run the statement again.")
                    .arg(vtab->path));
        // beforeWrite is called before any row is changed.
        vtab->database->beforeWrite(vtab->path);
        const bool isInsert = sqlite3_value_type(argv[0]) == SQLITE_NULL;
        // SQLite passes a single argument only for DELETE.
        if (argc == 1) {
            table->deleteRow(sqlite3_value_int64(argv[0]));
            return SQLITE_OK;
        }
        // An insert may not choose its id and an update may not change it: UPDATE t SET rowid = 5
        // fails.
        if (isInsert ? sqlite3_value_type(argv[1]) != SQLITE_NULL
                     : sqlite3_value_int64(argv[0]) != sqlite3_value_int64(argv[1]))
            throw DatabaseError(
                QStringLiteral("The row ids of table files are given by the table."));
        const FieldDefs &columns = table->columns();
        Record values(int(columns.size()));
        // Fields with no argument keep Record's default value.
        for (int i = 0; i < columns.size() && i + 2 < argc; ++i)
            values[i] = writeValue(argv[i + 2], columns[i]);
        if (isInsert)
            *newRowId = table->insertRow(values);
        else
            table->updateRow(sqlite3_value_int64(argv[0]), values);
        return SQLITE_OK;
    } catch (const DatabaseError &e) {
        setError(base, e.message());
        return SQLITE_ERROR;
    }
}

// SQLite begins its transaction on a table the statement will write before
// the statement reads it: the folder's journal and the table's write lock
// are taken here, and held until the journal ends.  Commit and rollback of
// the files are the journal's, once SQLite's transaction is over.
int begin(sqlite3_vtab *base)
{
    auto *vtab = static_cast<VTab *>(base);
    try {
        vtab->database->beginTableWrite(vtab->path);
        return SQLITE_OK;
    } catch (const DatabaseError &e) {
        setError(base, e.message());
        return SQLITE_ERROR;
    }
}

// Used for both xSync and xCommit: nothing to do here, as the folder's journal commits the files.
int transactionEnd(sqlite3_vtab *)
{
    return SQLITE_OK;
}

int rollback(sqlite3_vtab *base)
{
    // The database's journal does the actual undo; this only reports that SQLite rolled back.
    static_cast<VTab *>(base)->database->tableRolledBack();
    return SQLITE_OK;
}

sqlite3_module makeModule()
{
    sqlite3_module m{};
    // xCreate and xConnect are the same, since a table is only a view of a file; xDestroy likewise
    // only frees the VTab.
    m.iVersion = 1;
    m.xCreate = connect;
    m.xConnect = connect;
    m.xBestIndex = bestIndex;
    m.xDisconnect = disconnect;
    m.xDestroy = disconnect;
    m.xOpen = open;
    m.xClose = close;
    m.xFilter = filter;
    m.xNext = next;
    m.xEof = eof;
    m.xColumn = column;
    m.xRowid = rowid;
    m.xUpdate = update;
    m.xBegin = begin;
    m.xSync = transactionEnd;
    m.xCommit = transactionEnd;
    m.xRollback = rollback;
    return m;
}

const sqlite3_module kModule = makeModule();

} // namespace

void registerOverModule(sqlite3 *db, SqlOverDatabase *database)
{
    // database becomes the aux pointer that connect receives; no destructor is given, so SQLite
    // never frees it.
    sqlite3_create_module_v2(db, kModuleName, &kModule, database, nullptr);
}

} // namespace dorvane::sqlover
