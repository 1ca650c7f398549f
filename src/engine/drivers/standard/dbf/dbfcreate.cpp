// New dBASE and FoxPro tables from the engine's field and index definitions.
#include "common/codepage.h"
#include "common/errors.h"
#include "engine/drivers/standard/dbf/dbfcodec.h"
#include "engine/drivers/standard/dbf/dbfcompanions.h"
#include "engine/drivers/standard/dbf/dbfformat.h"
#include "engine/drivers/standard/dbf/dbfindexfiles.h"
#include "engine/drivers/standard/dbf/dbfkeyrecord.h"
#include "engine/drivers/standard/dbf/dbfmemofile.h"
#include "engine/drivers/standard/filehandle.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

namespace dorvane {

namespace {

// Widest character field; storableDbfFieldDef turns wider strings into memo fields.
constexpr int kMaxCharWidth = 254;
// Widest N field in characters, with sign and decimal point counted as the width checks below
// count them.
constexpr int kMaxNumberWidth = 20;
// A dBASE name longer than this pushes the table to dBASE 7; a FoxPro name may not be longer.
constexpr int kShortName = 10;
constexpr int kLongName = 31;

// All refusals happen before any file is created, so a refusal leaves nothing behind.
[[noreturn]] void cannot(const QString &table, const QString &why)
{
    throw DatabaseError(QStringLiteral("Cannot create table %1: %2.").arg(table, why));
}

// Types that only the later table levels hold: dBASE 7 for dBASE, Visual
// FoxPro for FoxPro.
bool needsLaterLevel(const FieldDef &f, DbfFlavour flavour)
{
    // AutoInc and DateTime need the later level in either flavour. Currency and binary types need
    // it only in FoxPro, because dBASE stores them as 'N' and 'B' fields at its lower levels.
    switch (f.type) {
    case FieldType::AutoInc:
    case FieldType::DateTime:
        return true;
    case FieldType::Currency:
    case FieldType::Blob:
    case FieldType::Bytes:
    case FieldType::VarBytes:
    case FieldType::TypedBinary:
        return flavour == DbfFlavour::FoxPro;
    default:
        return false;
    }
}

// Maps one engine field to its stored form at an already chosen level. Memo-like fields are 4
// bytes in Visual FoxPro, where memoBlock reads a binary block number, and 10 characters of digits
// otherwise.
DbfField storedField(const FieldDef &def, DbfLevel level, const QString &table)
{
    const bool vfp = level == DbfLevel::VisualFoxPro;
    const bool fox = vfp || level == DbfLevel::FoxPro;
    const int memoWidth = vfp ? 4 : 10;
    DbfField f;
    f.name = def.name.toUpper();
    auto set = [&](char type, int length, int decimals = 0) {
        f.type = type;
        f.length = length;
        f.decimals = decimals;
    };
    switch (def.type) {
    case FieldType::String:
        if (def.size < 1 || def.size > kMaxCharWidth)
            cannot(table, QStringLiteral("field %1 needs a width from 1 to %2 characters")
                              .arg(def.name)
                              .arg(kMaxCharWidth));
        set('C', def.size);
        break;
    // Integer types become N fields wide enough for their range with a sign: 6 for SmallInt, 11
    // for Integer and 5 for Word.
    case FieldType::SmallInt:
        set('N', 6);
        break;
    case FieldType::Integer:
        set('N', 11);
        break;
    case FieldType::Word:
        set('N', 5);
        break;
    case FieldType::AutoInc:
        // Visual FoxPro keeps the counter in the field's flags and step, while other levels use
        // the '+' type; both start at 1.
        if (vfp) {
            set('I', 4);
            f.flags = kFoxFieldAutoInc;
            f.autoIncStep = 1;
        } else {
            set('+', 4);
        }
        f.autoIncNext = 1;
        break;
    case FieldType::Boolean:
        set('L', 1);
        break;
    case FieldType::Float:
    case FieldType::BCD: {
        // A float keeps the width and decimals it was read with; a BCD
        // field's precision is its digits and its size its decimals.
        int width =
            def.type == FieldType::Float ? def.size : def.precision + (def.size > 0 ? 2 : 1);
        // A BCD of 10 digits with 2 decimals gives width 12, room for sign and point; with no
        // decimals it gives width 11.
        int decimals = def.type == FieldType::Float ? def.precision : def.size;
        // A Float with no width gets the widest number with 4 decimals.
        if (width <= 0) {
            width = kMaxNumberWidth;
            decimals = 4;
        }
        // Decimals must leave room for a sign and a point: a width of 10 allows at most 8
        // decimals.
        if (width > kMaxNumberWidth || decimals < 0 || (decimals > 0 && decimals > width - 2))
            cannot(table, QStringLiteral("field %1 cannot be %2 wide with %3 decimals")
                              .arg(def.name)
                              .arg(width)
                              .arg(decimals));
        set('N', width, decimals);
        break;
    }
    case FieldType::Currency:
        if (vfp)
            set('Y', 8, 4);
        else
            set('N', kMaxNumberWidth, 4);
        break;
    case FieldType::Date:
        set('D', 8);
        break;
    // Only Visual FoxPro or dBASE 7 reach this case, since DateTime always raises the level.
    case FieldType::DateTime:
        set(vfp ? 'T' : '@', 8);
        break;
    case FieldType::Memo:
    case FieldType::FmtMemo:
        set('M', memoWidth);
        break;
    case FieldType::Graphic:
        set(fox ? 'P' : 'B', memoWidth);
        break;
    case FieldType::DBaseOle:
    case FieldType::ParadoxOle:
        set('G', memoWidth);
        break;
    case FieldType::Blob:
    case FieldType::Bytes:
    case FieldType::VarBytes:
    case FieldType::TypedBinary:
        // In Visual FoxPro, binary data goes in a memo field flagged binary; dBASE uses a
        // 10-character 'B' field.
        if (vfp) {
            set('M', 4);
            f.flags = kFoxFieldBinary;
        } else {
            set('B', 10);
        }
        break;
    // Types not listed are refused, for example Time, which storableDbfFieldDef turns into
    // DateTime first.
    default:
        cannot(table, QStringLiteral("a %1 table cannot hold field %2 of type %3")
                          .arg(fox ? QStringLiteral("FoxPro") : QStringLiteral("dBASE"), def.name,
                               fieldTypeName(def.type)));
    }
    // def is derived from the stored field and level, not copied from the request; expressionOf
    // tests this def's type.
    f.def = dbfFieldDef(f, level);
    return f;
}

// The key expression of an index given by fields: text fields concatenated
// as they are, other fields turned into text so that they concatenate too.
QString expressionOf(const IndexDef &index, const DbfStructure &s, const QString &table)
{
    // An explicit expression is used as given, unchecked here; KeyExpression parses it later.
    if (!index.expression.isEmpty())
        return index.expression;
    const QStringList names = index.fieldList();
    if (names.isEmpty())
        cannot(table, QStringLiteral("index %1 names no fields").arg(index.name));
    QStringList parts;
    for (const QString &name : names) {
        const int slot = s.fieldIndex(name);
        if (slot < 0)
            cannot(table, QStringLiteral("index %1 names unknown field %2").arg(index.name, name));
        const DbfField &f = s.fields[s.visible[slot]];
        QString part = f.name;
        // A single field keeps its own type, so the index sorts by it. With several fields, dates
        // become DTOS and numbers become STR with the field's width and decimals, so every part is
        // text: an Integer field QTY gives STR(QTY,11,0).
        if (names.size() > 1) {
            if (f.def.type == FieldType::Date)
                part = QStringLiteral("DTOS(%1)").arg(f.name);
            else if (isNumericType(f.def.type))
                part = QStringLiteral("STR(%1,%2,%3)").arg(f.name).arg(f.length).arg(f.decimals);
        }
        // UPPER wraps only string fields, and only for case-insensitive indexes.
        if (index.caseInsensitive && f.def.type == FieldType::String)
            part = QStringLiteral("UPPER(%1)").arg(part);
        parts.append(part);
    }
    return parts.join(u'+');
}

} // namespace

// Adjusts a definition so createDbfTable will accept it. The name is upper-cased and every
// character outside A–Z, 0–9 and underscore becomes an underscore, with F put in front of an empty
// name or one starting with a digit: "2nd-name" becomes "F2ND_NAME".
FieldDef storableDbfFieldDef(const FieldDef &def)
{
    FieldDef out = def;
    QString name = def.name.toUpper();
    for (QChar &c : name) {
        const char16_t u = c.unicode();
        if (!(u >= u'A' && u <= u'Z') && !(u >= u'0' && u <= u'9') && u != u'_')
            c = u'_';
    }
    if (name.isEmpty() || (name[0] >= u'0' && name[0] <= u'9'))
        name.prepend(u'F');
    out.name = name;
    switch (def.type) {
    case FieldType::String:
        // Strings wider than a character field can hold become memos; a width below 1 takes the
        // widest.
        if (def.size > kMaxCharWidth) {
            out.type = FieldType::Memo;
            out.size = 0;
        } else if (def.size < 1) {
            out.size = kMaxCharWidth;
        }
        break;
    case FieldType::Float:
        // A width of 0 takes the widest number with four decimals.
        if (def.size > 0) {
            // Decimals are clamped to 0–18 and the width to at least decimals plus 2, and at most
            // 20: size 5 with 4 decimals becomes size 6.
            out.precision = qBound(0, def.precision, kMaxNumberWidth - 2);
            out.size = qBound(out.precision > 0 ? out.precision + 2 : 1, def.size, kMaxNumberWidth);
        }
        break;
    case FieldType::BCD:
        // Its digits and a sign (and a point, with decimals) make the width.
        out.precision = def.precision > 0
                            ? qMin(def.precision, kMaxNumberWidth - (def.size > 0 ? 2 : 1))
                            : kMaxNumberWidth - 2;
        out.size = qBound(0, def.size, out.precision);
        break;
    // The numbers a copy brings along are kept (and the table needs no
    // later level).
    case FieldType::AutoInc:
        // Stored as a plain Integer, so copied values are kept and the table stays at the lower
        // level.
        out.type = FieldType::Integer;
        break;
    case FieldType::Time:
        // On the day the engine counts dates from, which reads back as the
        // time it was.
        out.type = FieldType::DateTime;
        out.size = 0;
        break;
    case FieldType::Unknown:
    case FieldType::Cursor:
        out.type = FieldType::Memo;
        out.size = 0;
        break;
    default:
        break;
    }
    return out;
}

// Validates the fields, chooses the level, builds the header and checks every index tag before
// writing anything. It then writes the empty table, its memo file and its production index. A
// scope guard removes every file already listed if any later step throws.
void createDbfTable(const QString &tablePath, const FieldDefs &fields, const IndexDefs &indexes,
                    DbfFlavour flavour, const QString &storedName)
{
    const QString table = QFileInfo(tablePath).fileName();
    if (QFileInfo::exists(tablePath))
        cannot(table, QStringLiteral("it already exists"));
    if (fields.isEmpty())
        cannot(table, QStringLiteral("a table needs at least one field"));

    // A letter or underscore first, then letters, digits or underscores; names differing only in
    // case count as duplicates.
    static const QRegularExpression validName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    bool later = false;
    bool longNames = false;
    for (int i = 0; i < fields.size(); ++i) {
        const FieldDef &f = fields[i];
        if (!validName.match(f.name).hasMatch())
            cannot(table, QStringLiteral("\"%1\" is not a valid field name").arg(f.name));
        for (int j = 0; j < i; ++j) {
            if (fields[j].name.compare(f.name, Qt::CaseInsensitive) == 0)
                cannot(table, QStringLiteral("field %1 appears twice").arg(f.name));
        }
        later = later || needsLaterLevel(f, flavour);
        longNames = longNames || f.name.size() > kShortName;
    }
    const bool dbase = flavour == DbfFlavour::DBase;
    const int maxName = dbase ? kLongName : kShortName;
    for (const FieldDef &f : fields) {
        if (f.name.size() > maxName)
            cannot(table, QStringLiteral("field name %1 is longer than %2 characters")
                              .arg(f.name)
                              .arg(maxName));
    }

    // dBASE rises to level 7 for later types or any name over 10 characters; FoxPro rises to
    // Visual FoxPro only for later types.
    DbfStructure s;
    if (dbase)
        s.level = later || longNames ? DbfLevel::DBase7 : DbfLevel::DBase4;
    else
        s.level = later ? DbfLevel::VisualFoxPro : DbfLevel::FoxPro;
    // New tables are always tagged with the system code page.
    s.codePage = CodePage::kSystem;
    s.languageDriver = languageDriverOfCodePage(s.codePage);
    bool memo = false;
    int nullable = 0;
    for (const FieldDef &f : fields) {
        s.fields.append(storedField(f, s.level, table));
        DbfField &stored = s.fields.back();
        memo = memo || stored.isMemo();
        // Visual FoxPro keeps nulls apart from zeros and blanks in a hidden
        // bit field; every field that may be null gets a bit there.
        if (s.level == DbfLevel::VisualFoxPro && !f.required && f.type != FieldType::AutoInc) {
            stored.flags |= kFoxFieldNullable;
            ++nullable;
        }
    }
    if (nullable > 0) {
        DbfField flags;
        flags.name = QStringLiteral("_NullFlags");
        flags.type = '0';
        // Bits rounded up to whole bytes: 9 nullable fields take 2 bytes. The hidden field comes
        // after all the visible fields.
        flags.length = (nullable + 7) / 8;
        flags.flags = kFoxFieldSystem | kFoxFieldBinary;
        s.fields.append(flags);
    }
    // The version byte and memo kind depend only on the level and on whether any field is stored
    // as memo.
    switch (s.level) {
    case DbfLevel::DBase7:
        s.version = memo ? 0x8C : 0x04;
        s.memoKind = memo ? DbfMemoKind::DBase4 : DbfMemoKind::None;
        break;
    case DbfLevel::VisualFoxPro:
        s.version = 0x30;
        s.tableFlags = memo ? 0x02 : 0x00;
        s.memoKind = memo ? DbfMemoKind::FoxPro : DbfMemoKind::None;
        break;
    case DbfLevel::FoxPro:
        s.version = memo ? 0xF5 : 0x03;
        s.memoKind = memo ? DbfMemoKind::FoxPro : DbfMemoKind::None;
        break;
    default:
        s.version = memo ? 0x8B : 0x03;
        s.memoKind = memo ? DbfMemoKind::DBase4 : DbfMemoKind::None;
        break;
    }
    // Built before the tags are known, so the flags byte at offset 28 is patched below once tags
    // exist.
    QByteArray header = buildDbfHeader(s);

    // The production index: a .mdx for dBASE, a compound .cdx for FoxPro,
    // one tag per index, checked before anything is written.
    const CodePage *cp = CodePage::byNumber(s.codePage);
    // byNumber can return null; the system code page stands in then.
    DbfCodec codec(s, cp ? *cp : CodePage::system());
    // Key expressions are evaluated on an all-blank record to find a text key's length.
    const QByteArray blank = codec.blankRecord();
    DbfKeyRecord blankRecord(codec);
    blankRecord.setRecord(blank.constData());
    const QString base =
        storedName.isEmpty() ? QFileInfo(tablePath).completeBaseName() : storedName;
    std::vector<IndexTagKeys> tags;
    for (const IndexDef &index : indexes) {
        IndexTagKeys t;
        // An unnamed index takes the table's stored base name, cut to the production tag length;
        // every name is upper-cased.
        t.tag.name = (index.name.isEmpty() ? base.left(kProductionTagName) : index.name).toUpper();
        // A primary index is always unique.
        t.tag.unique = index.unique || index.primary;
        t.tag.descending = index.descending;
        t.tag.expression = expressionOf(index, s, table);
        const KeyExpression key(t.tag.expression, dbfKeyFields(codec));
        t.singleField = key.isSingleField();
        switch (key.type()) {
        case KeyExpression::Type::Text:
            t.type = IndexTagKeys::Type::Text;
            // A text key is as long as its encoded value on a blank record, since fields keep
            // their blanks: NAME+CITY over widths 10 and 20 gives 30. The minimum is 1.
            t.keyLength =
                qMax<int>(1, int(codec.codePage().encode(key.evaluate(blankRecord).text).size()));
            break;
        case KeyExpression::Type::Number:
            t.type = IndexTagKeys::Type::Number;
            break;
        case KeyExpression::Type::Date:
            t.type = IndexTagKeys::Type::Date;
            break;
        case KeyExpression::Type::Logical:
            t.type = IndexTagKeys::Type::Logical;
            break;
        }
        const QString problem = dbase ? mdxTagProblem(t) : cdxTagProblem(t);
        if (!problem.isEmpty())
            cannot(table, problem);
        // Checked after upper-casing, so two unnamed indexes, or names differing only in case,
        // collide here.
        for (const IndexTagKeys &other : tags) {
            if (other.tag.name == t.tag.name)
                cannot(table, QStringLiteral("index %1 appears twice").arg(t.tag.name));
        }
        tags.push_back(std::move(t));
    }
    // The tag limit is enforced only for .mdx files here; cdxTagProblem checks single tags.
    if (dbase && tags.size() > size_t(kMdxMaxTags))
        cannot(table, QStringLiteral("a table holds at most %1 indexes").arg(kMdxMaxTags));
    if (!tags.empty()) {
        s.tableFlags |= 0x01;
        header[28] = char(s.tableFlags);
    }

    QStringList written;
    // Removes every listed file unless dismissed; it runs on any exception from the writes below.
    auto cleanup = qScopeGuard([&] {
        for (const QString &path : written)
            QFile::remove(path);
    });
    {
        // The handle closes at the end of this block, before any companion is created.
        FileHandle file = FileHandle::create(tablePath);
        written.append(tablePath);
        QByteArray bytes = header;
        // The header is followed directly by the end-of-file byte, with no records.
        bytes.append(char(0x1A));
        file.writeAt(0, bytes);
    }
    if (s.memoKind != DbfMemoKind::None) {
        const QString memoPath =
            newCompanionPath(tablePath, s.memoKind == DbfMemoKind::FoxPro ? QStringLiteral("fpt")
                                                                          : QStringLiteral("dbt"));
        // Listed before creation, so a partly written memo file is removed as well.
        written.append(memoPath);
        DbfMemoFile::create(memoPath, s.memoKind, base);
    }
    if (!tags.empty()) {
        const QString indexPath =
            newCompanionPath(tablePath, dbase ? QStringLiteral("mdx") : QStringLiteral("cdx"));
        written.append(indexPath);
        if (dbase)
            writeMdxFile(indexPath, base, tags);
        else
            writeCdxFile(indexPath, tags);
    }
    // Everything was written; keep the files.
    cleanup.dismiss();
}

} // namespace dorvane
