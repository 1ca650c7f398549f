/*
 * Turns the header bytes of a .dbf table into a DbfStructure, and builds the header bytes for a
 * new table. parseDbfStructure reads the 32-byte prefix and maps the version byte to a family and
 * memo kind. It settles the code page through resolveCodePage, then walks the field descriptors
 * and corrects widths and offsets against the record length. Each field gets its engine FieldDef
 * from dbfFieldDef. buildDbfHeader goes the other way, laying out descriptors, offsets and lengths
 * from the fields' names, types, widths and decimals. Both finish the same way: they mark hidden
 * fields, fill visible and, for Visual FoxPro, number the _NullFlags bits.
 */
#include "engine/drivers/standard/dbf/dbfstructure.h"

#include "common/codepage.h"
#include "common/errors.h"
#include "engine/drivers/standard/dbf/dbfbytes.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <numeric>

namespace dorvane {

namespace {

// Bytes per field descriptor in every family except dBASE 7.
constexpr int kDescriptorSize = 32;
// dBASE 7 descriptors: a 32-byte name room, then the type at byte 32, the width at 33, the
// decimals at 34 and the next autoincrement value at 40.
constexpr int kDescriptorSize7 = 48;
constexpr int kHeaderPrefix7 = 68; // 32 + language driver name (32) + 4
// Bytes that follow the descriptor end mark in a Visual FoxPro header; buildDbfHeader reserves
// them and leaves them zero.
constexpr int kFoxBacklink = 263;  // Visual FoxPro: path of the database container

// One row of kLanguageDrivers: a value of header byte 29 and the code page that
// codePageOfLanguageDriver returns for it.
struct LanguageDriver
{
    quint8 id;
    int codePage;
};

// The code-page marks of the language-driver byte as dBASE and FoxPro write
// them.  Several marks share a code page (they differ in collation only).
constexpr LanguageDriver kLanguageDrivers[] = {
    {0x01, 437},   {0x02, 850},   {0x03, 1252}, {0x04, 10000}, {0x08, 865},  {0x09, 437},
    {0x0A, 850},   {0x0B, 437},   {0x0D, 437},  {0x0E, 850},   {0x0F, 437},  {0x10, 850},
    {0x11, 437},   {0x12, 850},   {0x13, 932},  {0x14, 850},   {0x15, 437},  {0x16, 850},
    {0x17, 865},   {0x18, 437},   {0x19, 437},  {0x1A, 850},   {0x1B, 437},  {0x1C, 863},
    {0x1D, 850},   {0x1F, 852},   {0x22, 852},  {0x23, 852},   {0x24, 860},  {0x25, 850},
    {0x26, 866},   {0x37, 850},   {0x40, 852},  {0x4D, 936},   {0x4E, 949},  {0x4F, 950},
    {0x50, 874},   {0x57, 1252},  {0x58, 1252}, {0x59, 1252},  {0x64, 852},  {0x65, 866},
    {0x66, 865},   {0x67, 861},   {0x68, 895},  {0x69, 620},   {0x6A, 737},  {0x6B, 857},
    {0x6C, 863},   {0x78, 950},   {0x79, 949},  {0x7A, 936},   {0x7B, 932},  {0x7C, 874},
    {0x7D, 1255},  {0x7E, 1256},  {0x86, 737},  {0x87, 852},   {0x88, 857},  {0x96, 10007},
    {0x97, 10029}, {0x98, 10006}, {0xC8, 1250}, {0xC9, 1251},  {0xCA, 1254}, {0xCB, 1253},
    {0xCC, 1257},
};

// Every reading failure goes through here, so each message names the file; because it throws,
// callers need no return after it.
[[noreturn]] void fail(const QString &fileName, const QString &what)
{
    throw DatabaseError(QStringLiteral("Cannot read table %1: %2.").arg(fileName, what));
}

struct VersionInfo
{
    DbfLevel level;
    DbfMemoKind memo;
};

// Returns false for any byte not listed, and parseDbfStructure turns that into an error. The memo
// kind given here is only a first guess: parseDbfStructure settles it later from the fields it
// finds. Example: 0x83 gives DBase3 with a .dbt memo, and 0x03 gives the same family without one.
bool versionInfo(quint8 version, VersionInfo &info)
{
    switch (version) {
    case 0x02:
    case 0xFB:
        // 0x02 and 0xFB share the FoxPro family; only 0xFB brings an .fpt memo.
        info = {DbfLevel::FoxPro, version == 0xFB ? DbfMemoKind::FoxPro : DbfMemoKind::None};
        return true;
    case 0x03:
        info = {DbfLevel::DBase3, DbfMemoKind::None};
        return true;
    case 0x04:
        info = {DbfLevel::DBase7, DbfMemoKind::None};
        return true;
    case 0x05:
    case 0x43:
    case 0x63:
        info = {DbfLevel::DBase4, DbfMemoKind::None};
        return true;
    case 0x83:
        info = {DbfLevel::DBase3, DbfMemoKind::DBase3};
        return true;
    case 0x7B:
    case 0x8B:
    case 0xCB:
        info = {DbfLevel::DBase4, DbfMemoKind::DBase4};
        return true;
    case 0x8C:
        info = {DbfLevel::DBase7, DbfMemoKind::DBase4};
        return true;
    case 0x30:
    case 0x31:
    case 0x32:
        info = {DbfLevel::VisualFoxPro, DbfMemoKind::None};
        return true;
    case 0xF5:
        info = {DbfLevel::FoxPro, DbfMemoKind::FoxPro};
        return true;
    default:
        return false;
    }
}

// A field name's bytes up to its NUL.
QByteArray fieldNameBytes(const uchar *data, int maxLength)
{
    // Stops at the first NUL or at maxLength, so a name that fills its whole room (11 bytes, or 32
    // in dBASE 7) without a NUL is still bounded.
    int n = 0;
    while (n < maxLength && data[n] != '\0')
        ++n;
    return QByteArray(reinterpret_cast<const char *>(data), n);
}

// A name of text: not empty, no control characters.  Bytes above 0x7F are
// letters of the table's code page.
bool usableName(const QByteArray &name)
{
    // A name of blanks only counts as empty, so a descriptor filled with spaces is refused.
    if (name.trimmed().isEmpty())
        return false;
    // Any control byte, or DEL, means the bytes are not a name; parseDbfStructure then reports the
    // header as damaged.
    for (char c : name) {
        if (uchar(c) < 0x20 || uchar(c) == 0x7F)
            return false;
    }
    return true;
}

// dBASE II put a 16-bit record count where later versions keep the date,
// and its field descriptors from byte 8 on, where later versions keep the
// header length: version 2, a date of month and day at bytes 3 and 4, and
// a field name at byte 8.
bool looksLikeDBase2(const QByteArray &head, qint64 fileSize)
{
    const auto *p = reinterpret_cast<const uchar *>(head.constData());
    // parseDbfStructure has already checked that head holds 32 bytes, so p[0] can be read before
    // the size test.
    if (p[0] != 0x02 || head.size() < 20 || fileSize < 521)
        return false;
    // Bytes 3 and 4 must read as a month (1 to 12) and a day (1 to 31).
    if (p[3] < 1 || p[3] > 12 || p[4] < 1 || p[4] > 31)
        return false;
    return (p[8] >= 'A' && p[8] <= 'Z') || (p[8] >= 'a' && p[8] <= 'z');
}

// The code page of a table: see DbfCodePageSource.
void resolveCodePage(DbfStructure &s, const DbfReadSettings &settings, const QString &fileName)
{
    // Looked up before the branches, and used only when no .cpg page is given. Example: a .cpg
    // naming 1251 beats a 0x57 mark (1252), and that mark in turn beats the folder's default.
    const int fromDriver = codePageOfLanguageDriver(s.languageDriver);
    if (settings.cpgCodePage > 0) {
        s.codePage = settings.cpgCodePage;
        s.codePageSource = DbfCodePageSource::CpgFile;
    } else if (fromDriver > 0) {
        s.codePage = fromDriver;
        s.codePageSource = DbfCodePageSource::LanguageDriver;
    } else if (settings.folderCodePage > 0 && CodePage::byNumber(settings.folderCodePage)) {
        s.codePage = settings.folderCodePage;
        s.codePageSource = DbfCodePageSource::Folder;
    } else {
        // The last resort. codePageSource Assumed is what DbfTable::openFiles checks before
        // refusing text writes; the warning below tells which of the two cases led here.
        s.codePage = CodePage::kSystem;
        s.codePageSource = DbfCodePageSource::Assumed;
        // Zero means no mark was recorded; any other byte reaching here is a mark that
        // kLanguageDrivers does not list.
        if (s.languageDriver == 0)
            s.warnings.append(
                QStringLiteral("%1: code page not recorded; shown as Windows-1250.").arg(fileName));
        else
            s.warnings.append(QStringLiteral("%1: code page mark 0x%2 of its header is unknown; "
                                             "shown as Windows-1250.")
                                  .arg(fileName)
                                  .arg(s.languageDriver, 2, 16, QLatin1Char('0')));
    }
}

// Assigns the _NullFlags bits in field order: a variable-length field takes
// one bit for "shorter than its width", then a nullable field one for null.
void assignNullBits(DbfStructure &s)
{
    // Example: fields V, nullable N, C and nullable V get bits as follows: the first V takes 0,
    // the N takes 1, the C takes none, and the last V takes 2 for its length and 3 for null.
    int bit = 0;
    for (DbfField &f : s.fields) {
        // Hidden fields, _NullFlags itself among them, take no bits.
        if (f.hidden)
            continue;
        if (f.type == 'V' || f.type == 'Q')
            f.varLengthBit = bit++;
        if (f.flags & kFoxFieldNullable)
            f.nullBit = bit++;
    }
    // With no _NullFlags field, or one too narrow for the bits (a 1-byte field holds 8), every
    // field goes back to -1 so that no bit is read.
    if (s.nullFlagsField < 0 || bit > s.fields[s.nullFlagsField].length * 8) {
        // Without room for the bits the flags cannot be trusted.
        for (DbfField &f : s.fields)
            f.varLengthBit = f.nullBit = -1;
    }
}

} // namespace

bool DbfField::isUntranslated() const
{
    // Only C and V fields carry this flag meaning; a binary M field becomes a Blob in dbfFieldDef
    // instead.
    return (type == 'C' || type == 'V') && (flags & kFoxFieldBinary);
}

bool DbfField::isMemo() const
{
    // For 'B' the answer depends on def, so dbfFieldDef must already have run. A dBASE B of width
    // 10 is a memo; a Visual FoxPro B is a double and is not.
    switch (type) {
    case 'M':
    case 'G':
    case 'P':
    case 'W':
        return true;
    case 'B':
        return def.type != FieldType::Float;
    default:
        return false;
    }
}

FieldDefs DbfStructure::fieldDefs() const
{
    // Definitions come in visible order, so the engine's field numbers are indexes into visible,
    // not into fields.
    FieldDefs defs;
    defs.reserve(visible.size());
    for (int i : visible)
        defs.append(fields[i].def);
    return defs;
}

int DbfStructure::fieldIndex(QStringView name) const
{
    // Returns the position within visible, which is the engine's field number, not an index into
    // fields. Names compare case-insensitively and the first match wins.
    for (int i = 0; i < visible.size(); ++i) {
        if (fields[visible[i]].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int codePageOfLanguageDriver(quint8 driver)
{
    // A linear search over kLanguageDrivers; any byte not listed, 0 included, gives 0.
    for (const LanguageDriver &d : kLanguageDrivers) {
        if (d.id == driver)
            return d.codePage;
    }
    return 0;
}

quint8 languageDriverOfCodePage(int codePage)
{
    // The Windows marks first: they are what dBASE for Windows and FoxPro
    // write, and what other readers look for.
    for (quint8 id : {quint8(0xC8), quint8(0xC9), quint8(0x03), quint8(0xCB), quint8(0xCA),
                      quint8(0x7D), quint8(0x7E), quint8(0xCC)}) {
        if (codePageOfLanguageDriver(id) == codePage)
            return id;
    }
    // Other pages take the first mark the table lists for them; for example, 437 gives 0x01.
    for (const LanguageDriver &d : kLanguageDrivers) {
        if (d.codePage == codePage)
            return d.id;
    }
    return 0;
}

FieldDef dbfFieldDef(const DbfField &f, DbfLevel level)
{
    // Only a Visual FoxPro or FoxPro flag byte can set this; other families leave flags 0, so
    // their M fields stay Memo.
    const bool binary = f.flags & kFoxFieldBinary;
    switch (f.type) {
    case 'C':
    case 'V':
        // The binary flag of Visual FoxPro says "no code-page translation":
        // still text, read byte for character (see DbfField::isUntranslated).
        return FieldDef(f.name, FieldType::String, f.length);
    case 'Q':
        return FieldDef(f.name, FieldType::VarBytes, f.length);
    // The width picks the engine type. N(4,0) is SmallInt and N(9,0) is Integer. N(10,0) to
    // N(15,0), and any field with decimals, is Float. N(16,0) and wider is BCD.
    case 'N':
    case 'F':
        if (f.decimals == 0 && f.length <= 4)
            return FieldDef(f.name, FieldType::SmallInt);
        if (f.decimals == 0 && f.length <= 9)
            return FieldDef(f.name, FieldType::Integer);
        // A double holds every whole number of 15 digits; wider ones reach
        // 64 bits, exact as BCD values without decimals are carried (see
        // valueconvert.h).
        if (f.decimals == 0 && f.length > 15)
            return FieldDef(f.name, FieldType::BCD, 0, false, f.length);
        return FieldDef(f.name, FieldType::Float, f.length, false, f.decimals);
    case 'D':
        return FieldDef(f.name, FieldType::Date);
    case 'L':
        return FieldDef(f.name, FieldType::Boolean);
    case 'M':
        return FieldDef(f.name, binary ? FieldType::Blob : FieldType::Memo);
    case 'B':
        // A Visual FoxPro B is always a double. In other families a B of width 8 is also taken as
        // a double, and any other width as a binary memo (see isMemo).
        if (level == DbfLevel::VisualFoxPro || f.length == 8)
            return FieldDef(f.name, FieldType::Float, 0, false, f.decimals);
        return FieldDef(f.name, FieldType::Blob);
    case 'G':
        return FieldDef(f.name, FieldType::DBaseOle);
    case 'P':
        return FieldDef(f.name, FieldType::Graphic);
    case 'W':
        return FieldDef(f.name, FieldType::Blob);
    case 'I':
        // Both autoincrement bits must be set; one alone leaves a plain Integer.
        if ((f.flags & kFoxFieldAutoInc) == kFoxFieldAutoInc)
            return FieldDef(f.name, FieldType::AutoInc);
        return FieldDef(f.name, FieldType::Integer);
    case '+':
        return FieldDef(f.name, FieldType::AutoInc);
    case 'O':
        return FieldDef(f.name, FieldType::Float);
    case '@':
    case 'T':
        return FieldDef(f.name, FieldType::DateTime);
    case 'Y':
        return FieldDef(f.name, FieldType::Currency);
    default:
        // A type this layer does not know: its bytes, kept as they are.
        return FieldDef(f.name, FieldType::Bytes, f.length);
    }
}

// The order of steps matters. The code page is settled before the descriptors so that names decode
// in it, widths are corrected before offsets are laid out, and defs are made only after widths are
// final.
DbfStructure parseDbfStructure(const QByteArray &head, qint64 fileSize, const QString &fileName,
                               const DbfReadSettings &settings)
{
    if (head.size() < 32 || fileSize < 32)
        fail(fileName, QStringLiteral("the file is too short for a table header"));
    const auto *p = reinterpret_cast<const uchar *>(head.constData());

    DbfStructure s;
    s.version = p[0];
    VersionInfo info;
    if (!versionInfo(s.version, info))
        fail(fileName,
             QStringLiteral("unknown table version 0x%1").arg(s.version, 2, 16, QLatin1Char('0')));
    s.level = info.level;
    s.memoKind = info.memo;

    // A two-digit year: 79 reads as 2079 and 80 as 1980. An impossible month or day leaves
    // lastUpdate invalid rather than failing.
    int year = p[1];
    year += year < 80 ? 2000 : 1900;
    s.lastUpdate = QDate(year, p[2], p[3]);
    s.recordCount = readLe32(p + 4);
    s.headerLength = readLe16(p + 8);
    s.recordLength = readLe16(p + 10);
    s.tableFlags = p[28];
    s.languageDriver = p[29];
    resolveCodePage(s, settings, fileName);
    // codePage may be a number CodePage does not know, for example one from a .cpg file; names
    // then decode in the program's code page.
    const CodePage *cp = CodePage::byNumber(s.codePage);
    if (!cp)
        cp = &CodePage::system();

    const bool level7 = s.level == DbfLevel::DBase7;
    const int descSize = level7 ? kDescriptorSize7 : kDescriptorSize;
    const int first = level7 ? kHeaderPrefix7 : 32;
    // The header must hold at least the prefix plus one end byte (33 bytes, or 69 for dBASE 7) and
    // must fit in the file. Only when it fails is the dBASE II shape tested, to give a clearer
    // message.
    if (s.headerLength < first + 1 || s.headerLength > fileSize) {
        if (looksLikeDBase2(head, fileSize))
            fail(fileName, QStringLiteral("dBASE II tables are not supported"));
        fail(fileName, QStringLiteral("the header length %1 is out of range").arg(s.headerLength));
    }
    if (s.recordLength < 1)
        fail(fileName, QStringLiteral("the record length %1 is out of range").arg(s.recordLength));
    // Descriptors are read straight from head, so head must reach the full claimed header length.
    if (head.size() < s.headerLength)
        fail(fileName, QStringLiteral("the header is cut short"));

    // The descriptors.  The list ends at a carriage return (some writers put
    // a line feed), or where the header ends: a list that fills the header,
    // or leaves only its last byte for the end mark, whatever that byte is.
    QList<int> storedOffsets;
    QList<int> narrowLengths; // C fields: the width without the decimals byte
    int pos = first;
    // The last header byte is held back for the end mark. Example: a 97-byte header reads
    // descriptors at 32 and 64 and stops at 96, whatever byte lies there.
    while (pos < s.headerLength - 1 && p[pos] != 0x0D && p[pos] != 0x0A) {
        // A descriptor must fit whole inside the header.
        if (pos + descSize > s.headerLength)
            fail(fileName, QStringLiteral("a field descriptor is cut short"));
        const uchar *d = p + pos;
        const int nameRoom = level7 ? 32 : 11;
        DbfField f;
        f.descriptorOffset = pos;
        f.type = char(level7 ? d[32] : d[11]);
        const QByteArray rawName = fieldNameBytes(d, nameRoom);
        // The type must be a printable ASCII letter or sign; space is excluded.
        if (!usableName(rawName) || uchar(f.type) <= 0x20 || uchar(f.type) >= 0x7F)
            fail(fileName, QStringLiteral("the header is damaged: field descriptor %1 has type "
                                          "0x%2 and %3")
                               .arg(s.fields.size() + 1)
                               .arg(uchar(f.type), 2, 16, QLatin1Char('0'))
                               .arg(rawName.isEmpty() ? QStringLiteral("no name")
                                                      : QStringLiteral("a name that is no text")));
        // Trimmed after decoding, so the padding spaces of the name room are not part of the name.
        f.name = cp->decode(rawName).trimmed();
        int narrow = 0;
        if (level7) {
            f.length = d[33];
            f.decimals = d[34];
            f.autoIncNext = readLe32(d + 40);
        } else {
            f.length = d[16];
            f.decimals = d[17];
            if (s.level == DbfLevel::VisualFoxPro || s.level == DbfLevel::FoxPro) {
                f.flags = d[18];
                f.autoIncNext = readLe32(d + 19);
                f.autoIncStep = d[23];
            }
            // Long character fields keep the high byte of their length in
            // the decimals byte (decided below, for the whole record).
            if (f.type == 'C' && s.level != DbfLevel::VisualFoxPro && f.decimals > 0) {
                narrow = f.length;
                f.length += f.decimals * 256;
                f.decimals = 0;
            }
        }
        if (f.length <= 0)
            fail(fileName, QStringLiteral("field %1 has no width").arg(f.name));
        // dBASE 7 descriptors carry no displacement here. Their 0 would fail the stored test
        // below, which only Visual FoxPro uses anyway.
        storedOffsets.append(level7 ? 0 : int(readLe32(d + 12)));
        narrowLengths.append(narrow);
        s.fields.append(f);
        pos += descSize;
    }

    // A spreadsheet export writes C(8) with 2 in the decimals byte: where
    // the long widths do not fit the record and the plain ones do, the
    // plain ones are meant.
    int wide = 1;
    int plain = 1;
    for (int i = 0; i < s.fields.size(); ++i) {
        wide += s.fields[i].length;
        plain += narrowLengths[i] > 0 ? narrowLengths[i] : s.fields[i].length;
    }
    if (wide > s.recordLength && plain <= s.recordLength) {
        for (int i = 0; i < s.fields.size(); ++i) {
            DbfField &f = s.fields[i];
            if (narrowLengths[i] == 0)
                continue;
            s.warnings.append(QStringLiteral("%1: field %2 is read %3 characters wide; its "
                                             "descriptor's decimals byte would make it %4, "
                                             "more than the record holds.")
                                  .arg(fileName, f.name)
                                  .arg(narrowLengths[i])
                                  .arg(f.length));
            // Gives back the decimals byte that was folded into the width: (520 - 8) / 256 = 2.
            f.decimals = (f.length - narrowLengths[i]) / 256;
            f.length = narrowLengths[i];
        }
    }

    // Where fields lie in the record: Visual FoxPro stores each field's
    // displacement, other writers leave it to the order of the fields.
    // One rule serves the whole table: the stored displacements when every
    // field has one that fits, else the order.
    bool stored = s.level == DbfLevel::VisualFoxPro && !s.fields.isEmpty();
    for (int i = 0; stored && i < s.fields.size(); ++i)
        stored = storedOffsets[i] >= 1 && storedOffsets[i] + s.fields[i].length <= s.recordLength;
    int offset = 1;
    for (int i = 0; i < s.fields.size(); ++i) {
        DbfField &f = s.fields[i];
        // With stored displacements offset only tracks each field's end for the bounds check; with
        // computed ones it is also where the next field starts.
        f.offset = stored ? storedOffsets[i] : offset;
        offset = f.offset + f.length;
        if (offset > s.recordLength)
            fail(fileName, QStringLiteral("field %1 lies beyond the record length").arg(f.name));
    }
    // Stored displacements may come in any order, so the fields are sorted by them and only
    // neighbours are compared. Example: a C(10) at 1 and a field at 5 overlap in bytes 5 to 10.
    if (stored) {
        QList<int> order(s.fields.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(),
                  [&](int a, int b) { return s.fields[a].offset < s.fields[b].offset; });
        for (int i = 1; i < order.size(); ++i) {
            const DbfField &before = s.fields[order[i - 1]];
            const DbfField &after = s.fields[order[i]];
            if (before.offset + before.length > after.offset)
                fail(fileName,
                     QStringLiteral("fields %1 and %2 overlap in the record (bytes %3-%4 and "
                                    "%5-%6)")
                         .arg(before.name, after.name)
                         .arg(before.offset)
                         .arg(before.offset + before.length - 1)
                         .arg(after.offset)
                         .arg(after.offset + after.length - 1));
        }
    }

    for (int i = 0; i < s.fields.size(); ++i) {
        DbfField &f = s.fields[i];
        // Type '0' is hidden in every family; the system flag comes only from FoxPro descriptors.
        f.hidden = f.type == '0' || (f.flags & kFoxFieldSystem);
        // Only a '0' field named _NullFlags counts; if several match, the last one wins.
        if (f.type == '0' && f.name.compare(u"_NullFlags", Qt::CaseInsensitive) == 0)
            s.nullFlagsField = i;
        // The definition depends on the level and on the corrected widths, so it is made only now.
        f.def = dbfFieldDef(f, s.level);
        if (!f.hidden)
            s.visible.append(i);
    }

    // Only Visual FoxPro numbers null bits; the fields of other levels keep -1.
    if (s.level == DbfLevel::VisualFoxPro)
        assignNullBits(s);

    // The fields overrule the version byte. With no memo fields there is no memo file. Memo fields
    // under a byte that names no memo get the family's usual kind: .fpt for FoxPro levels, dBASE
    // IV .dbt for the rest.
    bool memoFields = false;
    for (const DbfField &f : s.fields)
        memoFields = memoFields || f.isMemo();
    if (!memoFields)
        s.memoKind = DbfMemoKind::None;
    else if (s.memoKind == DbfMemoKind::None)
        s.memoKind = s.level == DbfLevel::FoxPro || s.level == DbfLevel::VisualFoxPro
                         ? DbfMemoKind::FoxPro
                         : DbfMemoKind::DBase4;
    return s;
}

// Descriptors are written one after another, so offsets always follow field order. headerLength,
// recordLength, offsets, descriptorOffset, def, hidden, nullFlagsField, the null bits and visible
// are all overwritten. Example: three dBASE III C(10) fields give a 32 + 96 + 1 = 129-byte header
// and a 31-byte record.
QByteArray buildDbfHeader(DbfStructure &s)
{
    const bool level7 = s.level == DbfLevel::DBase7;
    const bool vfp = s.level == DbfLevel::VisualFoxPro;
    const int descSize = level7 ? kDescriptorSize7 : kDescriptorSize;
    const int first = level7 ? kHeaderPrefix7 : 32;
    s.headerLength = first + int(s.fields.size()) * descSize + 1 + (vfp ? kFoxBacklink : 0);

    QByteArray h(s.headerLength, '\0');
    auto *p = reinterpret_cast<uchar *>(h.data());
    p[0] = s.version;
    // A structure without a date is stamped with today; byte 1 counts years from 1900.
    const QDate today = s.lastUpdate.isValid() ? s.lastUpdate : QDate::currentDate();
    p[1] = uchar(today.year() - 1900);
    p[2] = uchar(today.month());
    p[3] = uchar(today.day());
    writeLe32(p + 4, s.recordCount);
    writeLe16(p + 8, quint16(s.headerLength));
    p[28] = s.tableFlags;
    p[29] = s.languageDriver;

    int offset = 1;
    int pos = first;
    for (DbfField &f : s.fields) {
        f.offset = offset;
        f.descriptorOffset = pos;
        uchar *d = p + pos;
        // Names are written as Latin-1, not in the table's code page. They are cut to 10 or 31
        // bytes, so the zeroed buffer leaves at least one NUL after each name.
        const QByteArray name = f.name.toLatin1();
        if (level7) {
            memcpy(d, name.constData(), size_t(qMin<qsizetype>(name.size(), 31)));
            d[32] = uchar(f.type);
            d[33] = uchar(f.length);
            d[34] = uchar(f.decimals);
            writeLe32(d + 40, f.autoIncNext);
        } else {
            memcpy(d, name.constData(), size_t(qMin<qsizetype>(name.size(), 10)));
            d[11] = uchar(f.type);
            // Visual FoxPro gets each field's displacement written, which parseDbfStructure reads
            // back as the stored offsets.
            if (vfp)
                writeLe32(d + 12, quint32(offset));
            // Uses the long-width form that parseDbfStructure reads: C(300) is stored as 44 with 1
            // in the decimals byte.
            if (f.type == 'C' && f.length > 255 && !vfp) {
                d[16] = uchar(f.length & 0xFF);
                d[17] = uchar(f.length >> 8);
            } else {
                d[16] = uchar(f.length);
                d[17] = uchar(f.decimals);
            }
            if (vfp) {
                d[18] = f.flags;
                writeLe32(d + 19, f.autoIncNext);
                d[23] = f.autoIncStep;
            }
        }
        offset += f.length;
        pos += descSize;
        f.def = dbfFieldDef(f, s.level);
    }
    // The end mark follows the last descriptor; the Visual FoxPro backlink bytes after it stay
    // zero.
    p[pos] = 0x0D;
    s.recordLength = offset;
    s.nullFlagsField = -1;
    for (int i = 0; i < s.fields.size(); ++i) {
        DbfField &f = s.fields[i];
        f.hidden = f.type == '0' || (f.flags & kFoxFieldSystem);
        // Here any '0' field becomes the null-flags field, whatever its name, and the last one
        // wins.
        if (f.type == '0')
            s.nullFlagsField = i;
    }
    if (vfp)
        assignNullBits(s);
    // Byte 10 is written only now, after the widths have been summed into recordLength.
    writeLe16(p + 10, quint16(s.recordLength));
    // Rebuilt from scratch, because fields may have been added, removed or reordered since the
    // last parse.
    s.visible.clear();
    for (int i = 0; i < s.fields.size(); ++i) {
        if (!s.fields[i].hidden)
            s.visible.append(i);
    }
    return h;
}

} // namespace dorvane
