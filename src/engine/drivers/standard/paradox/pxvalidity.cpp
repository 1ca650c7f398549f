/*
 * Reads and writes a table's .val validity file, using only its required-field flags and its
 * referential-integrity rules. The whole file is loaded into memory, and callers test Reader::has
 * before each fixed read. readValidity returns an empty result at the first inconsistency rather
 * than throwing. The file holds a fixed header, then a run of variable-length checks, then a
 * footer describing the fields the checks refer to; the reference rules are found through an
 * offset in the header. writeValidity produces the smallest such file: one check per required
 * field, followed by the footer.
 */
#include "engine/drivers/standard/paradox/pxvalidity.h"

#include "common/codepage.h"
#include "engine/drivers/standard/paradox/pxfile.h"

#include <QFileInfo>

namespace dorvane::paradox {

namespace {

constexpr int kBodyStart = 0x35;
constexpr int kCheckHeader = 0x1D;
constexpr int kLookupSize = 0x1A + 0x36;
constexpr int kReferenceSize = 0x1E0;

// Bounds-checked view of the file's bytes.
struct Reader
{
    // A reference to the caller's buffer, which must outlive the Reader.
    const QByteArray &bytes;
    bool has(qint64 pos, qint64 length) const
    {
        // Negative positions and lengths fail, and so do ranges past the end: with 100 bytes,
        // has(98, 2) holds and has(99, 2) does not.
        return pos >= 0 && length >= 0 && pos + length <= bytes.size();
    }
    int u8(qint64 pos) const { return quint8(bytes[pos]); }
    int u16(qint64 pos) const { return le16(bytes.constData() + pos); }
    quint32 u32(qint64 pos) const { return le32(bytes.constData() + pos); }
    // Reads at most length bytes, cut at the first zero byte.
    QByteArray text(qint64 pos, int length) const
    {
        const QByteArray raw = bytes.mid(pos, length);
        const int end = raw.indexOf('\0');
        return end < 0 ? raw : raw.left(end);
    }
};

// Returns the first field whose name matches without regard to case, or -1.
int fieldByName(const PxHeader &table, const QString &name)
{
    for (int i = 0; i < table.fields.size(); ++i)
        if (table.fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The footer lists the fields the checks were written for: their order
// numbers, types and sizes, the table name and the field names.
bool readFooter(const Reader &r, qint64 pos, const CodePage *cp, QList<int> &sizes,
                QStringList &names)
{
    // The footer holds a count, then 2 × count bytes that are skipped, then count type/size pairs,
    // then a fixed block, then count zero-terminated names.
    if (!r.has(pos, 6))
        return false;
    const int count = r.u16(pos);
    // A count outside 1 to 255 makes the footer undecodable.
    if (count <= 0 || count > 255)
        return false;
    pos += 6 + 2 * count;
    if (!r.has(pos, 2 * count + 0x4F))
        return false;
    for (int i = 0; i < count; ++i) {
        const int type = r.u8(pos + 2 * i);
        const int size = r.u8(pos + 2 * i + 1);
        // For BCD the size slot holds the decimals (as writeValidity stores them), so the fixed
        // BCD size is used instead.
        sizes.append(type == int(PxType::Bcd) ? kBcdSize : size);
    }
    pos += 2 * count + 0x4F;
    for (int i = 0; i < count; ++i) {
        // A name without a terminating zero fails the whole footer.
        const qint64 end = r.bytes.indexOf('\0', pos);
        if (end < 0)
            return false;
        names.append(cp->decode(r.bytes.mid(pos, end - pos)));
        pos = end + 1;
    }
    return true;
}

} // namespace

PxValidity readValidity(const QString &tablePath, const PxHeader &table)
{
    PxValidity result;
    const QString path = siblingPath(tablePath, QStringLiteral("val"));
    if (!QFileInfo::exists(path))
        return result;
    QByteArray bytes;
    try {
        PxFile file;
        file.open(path, false);
        // Files over 16 MiB are not read and count as having no checks.
        if (file.size() > 16 * 1024 * 1024)
            return result;
        bytes = file.readAt(0, file.size());
    } catch (...) {
        return result;
    }
    const Reader r{bytes};
    if (!r.has(0, kBodyStart))
        return result;
    const CodePage *cp = codePageOf(table);
    // The byte at offset 2 holds the number of checks.
    const int checks = r.u8(2);
    QList<int> sizes;
    QStringList names;
    if (!readFooter(r, r.u32(9), cp, sizes, names))
        return result;

    // One flag per table field, false unless a check sets it. It reaches the result only after
    // every check has parsed, so a bad check leaves required empty.
    QList<bool> required(table.fields.size(), false);
    qint64 pos = kBodyStart;
    for (int i = 0; i < checks; ++i) {
        if (!r.has(pos, kCheckHeader))
            return result;
        // The first byte is the 1-based position of the field in the footer.
        const int order = r.u8(pos) - 1;
        if (order < 0 || order >= sizes.size())
            return result;
        const int valueSize = sizes[order];
        const int pictureSize = r.u8(pos + 1);
        const bool lookup = r.u32(pos + 4) != 0;
        // A check's length depends on its optional parts: each of three nonzero slots adds one
        // value of the field's size, a picture adds its stored length, and a lookup adds a fixed
        // block. For example, a BCD field with two value slots set takes kCheckHeader + 2 ×
        // kBcdSize bytes.
        qint64 next = pos + kCheckHeader;
        for (int offset : {0x0C, 0x10, 0x14})
            if (r.u32(pos + offset) != 0)
                next += valueSize;
        if (r.u32(pos + 0x18) != 0)
            next += pictureSize;
        if (lookup)
            next += kLookupSize;
        // Checks are matched to table fields by name, so a check for a field the table lacks is
        // stepped over.
        const int field = fieldByName(table, names[order]);
        if (field >= 0)
            required[field] = r.u8(pos + 0x1C) != 0;
        pos = next;
    }
    result.required = required;

    // An offset below kBodyStart, or one past the file, means there are no rules.
    const qint64 refs = r.u32(0x0D);
    if (refs >= kBodyStart && r.has(refs, 2)) {
        const int count = r.u16(refs);
        // At most 64 rules are read, and a truncated rule ends the list.
        for (int i = 0; i < count && i < 64; ++i) {
            const qint64 at = refs + 2 + qint64(i) * kReferenceSize;
            if (!r.has(at, kReferenceSize))
                break;
            PxReference ref;
            ref.name = cp->decode(r.text(at, 0x40));
            ref.masterTable = cp->decode(r.text(at + 0xD4, 0x72));
            ref.cascade = r.u32(at + 0x19A) == 1;
            const int fields = r.u16(at + 0x19E);
            // A rule is sound when it has 1 to 16 field numbers, all within the table. Otherwise
            // its fields are dropped and it is marked damaged.
            bool sound = fields > 0 && fields <= 16;
            for (int f = 0; sound && f < fields; ++f) {
                const int number = r.u16(at + 0x1A0 + 2 * f) - 1;
                sound = number >= 0 && number < table.fields.size();
                if (sound)
                    ref.fields.append(number);
            }
            ref.damaged = !sound;
            if (!sound)
                ref.fields.clear();
            // Rules without a master table name are left out.
            if (!ref.masterTable.isEmpty())
                result.references.append(ref);
        }
    }
    return result;
}

void writeValidity(const QString &tablePath, const PxHeader &table, const QList<bool> &required)
{
    const QString path = siblingPath(tablePath, QStringLiteral("val"));
    QList<int> checked;
    for (int i = 0; i < table.fields.size(); ++i)
        if (required.value(i, false))
            checked.append(i);
    // With no required field nothing is written, and any existing file is left untouched.
    if (checked.isEmpty())
        return;
    const CodePage *cp = codePageOf(table);
    const int count = int(table.fields.size());
    QByteArray bytes(kBodyStart, '\0');
    // The header starts with the table's change count, its version and the number of checks, each
    // cut to one byte.
    bytes[0] = char(table.changeCount);
    bytes[1] = char(table.version);
    bytes[2] = char(checked.size());
    for (int field : checked) {
        QByteArray check(kCheckHeader, '\0');
        check[0] = char(field + 1);
        // Each check holds only its 1-based field number and the required flag. Its option slots
        // stay zero, so it is exactly kCheckHeader bytes long, as readValidity steps it.
        check[0x1C] = 1;
        bytes.append(check);
    }
    // The footer begins where the checks end, and its offset is stored at byte 9.
    putLe32(bytes.data() + 9, quint32(bytes.size()));
    // Room for the count, the padding and the 1-based order numbers, then the type/size pairs; the
    // table name and the field names are appended after them.
    QByteArray footer(6 + 2 * count + 2 * count, '\0');
    putLe16(footer.data(), quint16(count));
    for (int i = 0; i < count; ++i) {
        const PxField &f = table.fields[i];
        putLe16(footer.data() + 6 + 2 * i, quint16(i + 1));
        footer[6 + 2 * count + 2 * i] = char(f.type);
        // For BCD the size slot holds the decimals, which readValidity maps back to kBcdSize.
        footer[6 + 2 * count + 2 * i + 1] = char(f.type == PxType::Bcd ? f.decimals : f.size);
    }
    // The name is cut to 0x4E bytes and padded to 0x4F, so it always ends with a zero byte.
    QByteArray name = cp->encodeTruncated(table.tableName, 0x4E);
    name.resize(0x4F, '\0');
    footer.append(name);
    for (const PxField &f : table.fields)
        footer.append(cp->encode(f.name)).append('\0');
    bytes.append(footer);
    PxFile file;
    file.open(path, true, true);
    file.writeAt(0, bytes);
    file.sync();
}

} // namespace dorvane::paradox
