/*
 * Turns single-byte table text into SQLite text and describes table files to SQL. Utf8Table
 * decodes each of the 256 byte values once through the code page and then translates text by
 * lookup. holdsWholeNumbers and declaredTypes pick each field's SQL column type, treating dBASE
 * number fields that hold whole numbers as integers. addIndexKeys builds key orders from
 * plain-field indexes. makeOverTable picks the dBASE or Paradox builder by the source's dynamic
 * type.
 */
#include "engine/drivers/standard/sqlover/formattables.h"

#include "common/codepage.h"
#include "common/errors.h"
#include "engine/drivers/standard/dbf/dbftable.h"
#include "engine/drivers/standard/paradox/paradoxsource.h"
#include "engine/drivers/standard/sqlover/sqlovervalues.h"

#include <sqlite3.h>

namespace dorvane::sqlover {

Utf8Table::Utf8Table(const CodePage &codePage)
{
    // Each byte value is decoded alone; its UTF-8 form is kept up to 4 bytes, with the count in
    // m_lengths, so result never has to decode again.
    for (int i = 0; i < 256; ++i) {
        const char byte = char(i);
        const QByteArray utf8 = codePage.decode(QByteArrayView(&byte, 1)).toUtf8();
        const int n = int(qMin<qsizetype>(utf8.size(), 4));
        for (int k = 0; k < n; ++k)
            m_bytes[size_t(i)][size_t(k)] = utf8[k];
        m_lengths[size_t(i)] = quint8(n);
    }
}

void Utf8Table::result(sqlite3_context *ctx, const char *bytes, int size)
{
    int i = 0;
    // Finds the longest pure-ASCII prefix, which needs no translation.
    while (i < size && quint8(bytes[i]) < 0x80)
        ++i;
    if (i == size) {
        // All-ASCII text already is UTF-8 and goes to SQLite without the buffer.
        sqlite3_result_text(ctx, bytes, size, SQLITE_TRANSIENT);
        return;
    }
    // No byte expands past 4 UTF-8 bytes, so size * 4 always fits: 10 bytes need at most 40. The
    // buffer only grows and is reused across calls.
    if (m_buffer.size() < qsizetype(size) * 4)
        m_buffer.resize(qsizetype(size) * 4);
    char *out = m_buffer.data();
    memcpy(out, bytes, size_t(i));
    char *p = out + i;
    for (; i < size; ++i) {
        const auto b = size_t(quint8(bytes[i]));
        const int n = m_lengths[b];
        for (int k = 0; k < n; ++k)
            *p++ = m_bytes[b][size_t(k)];
    }
    // SQLITE_TRANSIENT makes SQLite copy the text, so the next call may overwrite m_buffer.
    sqlite3_result_text(ctx, out, int(p - out), SQLITE_TRANSIENT);
}

bool holdsWholeNumbers(const DbfField &field)
{
    constexpr int kIntegerFieldWidth = 11;
    if (field.type != 'N' && field.type != 'F')
        return false;
    // BCD fields always count. Float fields count only without decimals and at most 11 wide:
    // N(10,0) is true, N(12,0) is false.
    return field.def.type == FieldType::BCD ||
           (field.def.type == FieldType::Float && field.decimals == 0 &&
            field.length <= kIntegerFieldWidth);
}

QStringList declaredTypes(TableSource &source)
{
    // dbf is null for other sources, so their fields are never marked as whole numbers.
    const auto *dbf = dynamic_cast<DbfTable *>(&source);
    const FieldDefs defs = source.fieldDefs();
    QStringList types;
    for (int i = 0; i < defs.size(); ++i)
        types.append(declaredType(defs[i], dbf && holdsWholeNumbers(dbf->codec().field(i))));
    return types;
}

void addIndexKeys(std::vector<KeyOrder> &keys, const FieldDefs &columns, const IndexDefs &indexes,
                  bool skipPrimary)
{
    for (const IndexDef &def : indexes) {
        // Skips the primary index when asked, expression indexes, and indexes naming no field.
        if ((skipPrimary && def.primary) || !def.expression.isEmpty() || def.fields.isEmpty())
            continue;
        KeyOrder key;
        key.indexName = def.name;
        bool ok = true;
        for (const QString &name : splitFieldList(def.fields)) {
            const int slot = indexOfFieldDef(columns, name);
            // A field missing from columns drops the whole index, not just that field.
            if (slot < 0) {
                ok = false;
                break;
            }
            const FieldType type = columns[slot].type;
            key.columns.append(slot);
            key.rangeable.append(!def.descending && (isNumericType(type) || isDateTimeType(type)));
            // No column is ever marked ordered, so consumesOrder never lets these keys satisfy an
            // ORDER BY term.
            key.ordered.append(false);
        }
        if (!ok || key.columns.isEmpty())
            continue;
        key.unique = def.unique || def.primary;
        keys.push_back(std::move(key));
    }
}

std::unique_ptr<OverTable> makeOverTable(std::unique_ptr<TableSource> source)
{
    if (auto *dbf = dynamic_cast<DbfTable *>(source.get()))
        return makeDbfOverTable(std::move(source), *dbf);
    if (auto *px = dynamic_cast<ParadoxSource *>(source.get()))
        return makeParadoxOverTable(std::move(source), *px);
    throw DatabaseError(QStringLiteral("This kind of table cannot be read by SQL."));
}

} // namespace dorvane::sqlover
