/*
 * Keeps the layout of a text import and export: line-skipping rules, the number, currency, date
 * and time formats, and one column definition per field. The layout is written to a binary stream
 * in one fixed field order and read back from it. It can be built from a data set's fields, turned
 * into field definitions for a table, and described as text rows. During an import, skipsLine
 * filters each line, cutLine splits a kept line into one piece per column, and textToValue trims
 * each piece and converts it by its field type. ReadLayout checks the flags, counts, enumerations
 * and widths it reads, and replaces the layout only after the whole stream has been read.
 */
#include "transfer/ascii/asciilayout.h"

#include "common/codepage.h"
#include "common/errors.h"
#include "common/rounding.h"
#include "common/streams.h"
#include "engine/dataset.h"
#include "engine/field.h"
#include "engine/table.h"
#include "engine/valueconvert.h"
#include "transfer/ascii/asciireader.h"
#include "transfer/asciiformlogic.h"

#include <QLocale>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <limits>

namespace dorvane {

namespace {

// The bytes a column takes in the stream when its strings are empty: a
// count read from a damaged stream is checked against it before anything
// is allocated.
constexpr qint64 kMinColumnBytes = 1 + 1 + 4 + 4 + 1 + 4 + 3 + 1 + 4 + 1 + 1;

// Accepts type codes from 1 to 11, plus AutoInc. ReadLayout and LayoutFromDataSet both use it, so
// a column of another type is neither read from a stream nor taken from a data set's fields.
bool isLayoutType(FieldType type)
{
    const int code = fieldTypeCode(type);
    return (code >= 1 && code <= 11) || type == FieldType::AutoInc;
}

// A character of the layout is one byte of the system code page.
void writeChar(QChar c, QIODevice &stream)
{
    // A character the code page cannot encode gives an empty array and is written as '?'. Only the
    // first byte is ever written, so each character takes exactly one byte and ReadLayout stays in
    // step with the stream.
    const QByteArray bytes = toSystemCp(QStringView(&c, 1));
    WriteByte(bytes.isEmpty() ? quint8('?') : quint8(bytes.at(0)), stream);
}

QChar readChar(QIODevice &stream)
{
    // A byte that decodes to nothing gives a null QChar instead of an error; the byte is consumed
    // either way.
    const char byte = char(ReadByte(stream));
    const QString text = fromSystemCp(QByteArrayView(&byte, 1));
    return text.isEmpty() ? QChar() : text.front();
}

// Flags are written as 0 and 1; another byte means the stream is no layout.
bool readFlag(QIODevice &stream)
{
    const quint8 b = ReadByte(stream);
    if (b > 1)
        throwStreamReadError();
    return b == 1;
}

// Both ends are inclusive. ReadLayout uses this for every count and every code it casts to an
// enumeration, so an out-of-range code never becomes an enum value.
qint32 readInRange(QIODevice &stream, qint32 low, qint32 high)
{
    const qint32 v = ReadInt32(stream);
    if (v < low || v > high)
        throwStreamReadError();
    return v;
}

// Walks the short date format and puts a date separator wherever its
// letter changes, taking the text's characters one for one ("31122024"
// under dd/mm/yyyy reads as 31/12/2024); a text shorter than the format
// is filled with blanks.
QString regroupDate(QStringView text, const QString &format, QChar separator)
{
    QString out;
    qsizetype at = 0;
    QChar previous;
    for (const QChar f : format) {
        if (!f.isLetter())
            continue;
        const QChar letter = f.toLower();
        // The first letter never gets a separator, because previous is still null. Each later
        // change of letter adds exactly one separator, whatever the format itself used between its
        // groups.
        if (!previous.isNull() && letter != previous)
            out += separator;
        previous = letter;
        // Text beyond the format's letters is dropped, and missing characters become blanks:
        // "3112" under dd/mm/yyyy gives "31/12/" followed by four blanks.
        out += at < text.size() ? text[at] : QChar(u' ');
        ++at;
    }
    return out;
}

// A layout's columns fit in the longest line the reader reads, each and
// all together: a damaged or hostile layout would otherwise have every
// exported value padded to its width, and an import's buffer sized by it.
void checkWidths(const QList<TImportFieldDef> &columns)
{
    constexpr qint64 longest = TAsciiReader::kMaxLineBytes;
    qint64 total = 0;
    for (const TImportFieldDef &c : columns) {
        // The sum is kept in 64 bits, so many wide columns cannot overflow before the check. The
        // first column that passes the limit, alone or together with those before it, is named in
        // the error.
        total += c.Width;
        if (c.Width > longest)
            throw ConvertError(
                QStringLiteral("Column %1 is %2 characters wide; a line holds at most %3")
                    .arg(c.Name)
                    .arg(c.Width)
                    .arg(longest));
        if (total > longest)
            throw ConvertError(QStringLiteral("The columns up to %1 are %2 characters wide "
                                              "together; a line holds at most %3")
                                   .arg(c.Name)
                                   .arg(total)
                                   .arg(longest));
    }
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("Yes") : QStringLiteral("No");
}

QString alignmentName(AsciiAlign alignment)
{
    switch (alignment) {
    case AsciiAlign::Right:
        return QStringLiteral("Right justify");
    case AsciiAlign::Center:
        return QStringLiteral("Center");
    default:
        return QStringLiteral("Left justify");
    }
}

} // namespace

// Delegates with the default QLocale, so a new layout starts from the current default locale's
// formats.
TGlobalAsciiPty::TGlobalAsciiPty() : TGlobalAsciiPty(QLocale()) {}

TGlobalAsciiPty::TGlobalAsciiPty(const QLocale &locale)
{
    setFormats(FormatSettings::fromLocale(locale), CurrencySettings::fromLocale(locale));
    // Locales group digits with no-break and narrow blanks, which a layout
    // (one byte of the code page) cannot always hold: a plain blank then.
    for (QChar *c : {&ThSep, &DecSep, &DateSep, &TimeSep}) {
        if (c->isSpace())
            *c = u' ';
    }
}

// Only these fields of the layout are carried over; any other member of FormatSettings keeps its
// default. sameLayout compares formats through this method and currencySettings.
FormatSettings TGlobalAsciiPty::formatSettings() const
{
    FormatSettings fs;
    fs.decimalSeparator = DecSep;
    fs.thousandSeparator = ThSep;
    fs.dateSeparator = DateSep;
    fs.timeSeparator = TimeSep;
    fs.shortDateFormat = ShortDate;
    fs.longDateFormat = LongDate;
    fs.shortTimeFormat = ShortTime;
    fs.longTimeFormat = LongTime;
    fs.timeAMString = TimeAM;
    fs.timePMString = TimePM;
    return fs;
}

CurrencySettings TGlobalAsciiPty::currencySettings() const
{
    CurrencySettings cs;
    cs.symbol = CurrStr;
    cs.format = CurrFmt;
    cs.negativeFormat = NegCurrFmt;
    cs.decimals = Decimals;
    return cs;
}

// The locale constructor calls this before it replaces blank separators, so the replacement
// applies to the locale's values.
void TGlobalAsciiPty::setFormats(const FormatSettings &fs, const CurrencySettings &cs)
{
    DecSep = fs.decimalSeparator;
    ThSep = fs.thousandSeparator;
    DateSep = fs.dateSeparator;
    TimeSep = fs.timeSeparator;
    ShortDate = fs.shortDateFormat;
    LongDate = fs.longDateFormat;
    ShortTime = fs.shortTimeFormat;
    LongTime = fs.longTimeFormat;
    TimeAM = fs.timeAMString;
    TimePM = fs.timePMString;
    CurrStr = cs.symbol;
    CurrFmt = cs.format;
    NegCurrFmt = cs.negativeFormat;
    Decimals = cs.decimals;
}

// The order of the writes is the stream format. ReadLayout reads the same fields in the same
// order, so a field added to one must be added to the other at the same place.
void TGlobalAsciiPty::WriteLayout(QIODevice &s) const
{
    // The version written is always 1, and ReadLayout reads it without checking it.
    WriteInt32(1, s);
    WriteBool(EmptyLines, s);
    WriteBool(StartWith, s);
    WriteBool(CaseSen, s);
    WriteShortStr(StartWithStr, s);
    WriteBool(Contain, s);
    WriteShortStr(ContainStr, s);
    WriteInt32(HeaderSpan, s);
    WriteShortStr(CurrStr, s);
    WriteInt32(CurrFmt, s);
    WriteInt32(NegCurrFmt, s);
    writeChar(ThSep, s);
    writeChar(DecSep, s);
    WriteInt32(Decimals, s);
    writeChar(DateSep, s);
    WriteShortStr(ShortDate, s);
    WriteShortStr(LongDate, s);
    writeChar(TimeSep, s);
    WriteShortStr(TimeAM, s);
    WriteShortStr(TimePM, s);
    WriteShortStr(ShortTime, s);
    WriteShortStr(LongTime, s);
    // The count is stored minus one, so an empty layout writes -1; ReadLayout adds the one back.
    WriteInt32(qint32(Columns.size()) - 1, s);
    for (const TImportFieldDef &c : Columns) {
        WriteShortStr(c.Name, s);
        WriteShortStr(c.Caption, s);
        WriteInt32(fieldTypeCode(c.DataType), s);
        WriteInt32(c.Width, s);
        WriteShortStr(c.TerminatedWith, s);
        WriteInt32(int(c.ImportBy), s);
        WriteBool(c.RemoveSpaces, s);
        WriteBool(c.TrimLeft, s);
        WriteBool(c.TrimRight, s);
        writeChar(c.TrimChar, s);
        WriteInt32(int(c.Alignment), s);
        WriteShortStr(c.DefaultVal, s);
        WriteBool(c.StopOnError, s);
    }
}

void TGlobalAsciiPty::ReadLayout(QIODevice &s)
{
    // Read into a copy, so that a damaged stream leaves this layout alone.
    TGlobalAsciiPty l = *this;
    ReadInt32(s); // the version, always 1
    l.EmptyLines = readFlag(s);
    l.StartWith = readFlag(s);
    l.CaseSen = readFlag(s);
    l.StartWithStr = ReadShortStr(s);
    l.Contain = readFlag(s);
    l.ContainStr = ReadShortStr(s);
    // Header lines and column widths may be any non-negative 32-bit value here; widths are bounded
    // afterwards by checkWidths.
    l.HeaderSpan = readInRange(s, 0, std::numeric_limits<qint32>::max());
    l.CurrStr = ReadShortStr(s);
    l.CurrFmt = readInRange(s, 0, CurrencySettings::kFormatCount - 1);
    l.NegCurrFmt = readInRange(s, 0, CurrencySettings::kNegativeFormatCount - 1);
    l.ThSep = readChar(s);
    l.DecSep = readChar(s);
    l.Decimals = readInRange(s, 0, 15);
    l.DateSep = readChar(s);
    l.ShortDate = ReadShortStr(s);
    l.LongDate = ReadShortStr(s);
    l.TimeSep = readChar(s);
    l.TimeAM = ReadShortStr(s);
    l.TimePM = ReadShortStr(s);
    l.ShortTime = ReadShortStr(s);
    l.LongTime = ReadShortStr(s);
    // The count is widened to 64 bits before the one is added, so the largest int32 cannot wrap,
    // and any negative stored value below -1 is rejected. When bytesLeft gives a size, the columns
    // must fit in it at kMinColumnBytes each: 100 columns need at least 2500 bytes. When it gives
    // a negative value, at most 65536 columns are allowed. Memory is reserved only after this
    // check.
    const qint64 count = qint64(ReadInt32(s)) + 1;
    const qint64 left = bytesLeft(s);
    if (count < 0 || (left >= 0 && count * kMinColumnBytes > left) || (left < 0 && count > 65536))
        throwStreamReadError();
    l.Columns.clear();
    l.Columns.reserve(count);
    for (qint64 i = 0; i < count; ++i) {
        TImportFieldDef c;
        c.Name = ReadShortStr(s);
        c.Caption = ReadShortStr(s);
        // The code must first lie between 1 and AutoInc's code, and must then also pass
        // isLayoutType, so a code inside that span that is no layout type is rejected as well.
        c.DataType = FieldType(readInRange(s, 1, fieldTypeCode(FieldType::AutoInc)));
        if (!isLayoutType(c.DataType))
            throwStreamReadError();
        c.Width = readInRange(s, 0, std::numeric_limits<qint32>::max());
        c.TerminatedWith = ReadShortStr(s);
        // ImportBy takes only 0 or 1 and Alignment only 0 to 2, the codes cast to the two
        // enumerations here.
        c.ImportBy = AsciiCut(readInRange(s, 0, 1));
        c.RemoveSpaces = readFlag(s);
        c.TrimLeft = readFlag(s);
        c.TrimRight = readFlag(s);
        c.TrimChar = readChar(s);
        c.Alignment = AsciiAlign(readInRange(s, 0, 2));
        c.DefaultVal = ReadShortStr(s);
        c.StopOnError = readFlag(s);
        l.Columns.append(c);
    }
    // Widths are checked only after every column has been read. A ConvertError here, like a stream
    // error above, leaves *this as it was, since the move is the last step.
    checkWidths(l.Columns);
    *this = std::move(l);
}

bool TGlobalAsciiPty::sameLayout(const TGlobalAsciiPty &o) const
{
    // Compares every setting the stream holds except the version. Formats are compared through
    // formatSettings and currencySettings, and columns through TImportFieldDef's own equality.
    return EmptyLines == o.EmptyLines && CaseSen == o.CaseSen && StartWith == o.StartWith &&
           StartWithStr == o.StartWithStr && Contain == o.Contain && ContainStr == o.ContainStr &&
           HeaderSpan == o.HeaderSpan && formatSettings() == o.formatSettings() &&
           currencySettings() == o.currencySettings() && Columns == o.Columns;
}

void TGlobalAsciiPty::LayoutFromDataSet(DataSet &dataSet)
{
    // A closed data set is opened only long enough to read its fields and is then closed again; an
    // already active one stays open.
    const bool wasActive = dataSet.isActive();
    if (!wasActive)
        dataSet.open();
    QList<TImportFieldDef> columns;
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        const Field *f = dataSet.field(i);
        const FieldType type = f->dataType();
        // Fields of other types are skipped, so there may be fewer columns than fields.
        if (!isLayoutType(type))
            continue;
        TImportFieldDef c;
        c.DataType = type;
        c.Name = f->fieldName();
        c.Caption = f->displayLabel();
        const Qt::Alignment a = f->alignment();
        c.Alignment = (a & Qt::AlignRight)     ? AsciiAlign::Right
                      : (a & Qt::AlignHCenter) ? AsciiAlign::Center
                                               : AsciiAlign::Left;
        // Strings take their field size and booleans their display width; the other types get
        // fixed widths by type.
        switch (type) {
        case FieldType::String:
            c.Width = f->size();
            break;
        case FieldType::SmallInt:
        case FieldType::Word:
            c.Width = 6;
            break;
        case FieldType::Integer:
        case FieldType::AutoInc:
            c.Width = 11;
            break;
        case FieldType::Float:
        case FieldType::Currency:
        case FieldType::BCD:
            c.Width = 20;
            break;
        case FieldType::Date:
        case FieldType::Time:
        case FieldType::DateTime:
            c.Width = 22;
            break;
        default: // Boolean
            c.Width = f->displayWidth();
            break;
        }
        c.TerminatedWith = QStringLiteral("\t");
        c.ImportBy = AsciiCut::ColumnWidth;
        // A column trims the side its alignment pads: left-aligned trims only the right,
        // right-aligned trims only the left, and centered trims both.
        c.TrimLeft = c.Alignment != AsciiAlign::Left;
        c.TrimRight = c.Alignment != AsciiAlign::Right;
        columns.append(c);
    }
    if (!wasActive)
        dataSet.close();
    // Only the columns are replaced; the format and skip settings are left as they were.
    Columns = columns;
}

FieldDefs TGlobalAsciiPty::FieldDefsFromLayout() const
{
    FieldDefs defs;
    for (const TImportFieldDef &c : Columns) {
        // A BCD field's size is its count of decimals, which a table made
        // by a copy takes from its source's field; here the layout's, so
        // that no amount is rounded on its way in.
        const int size = c.DataType == FieldType::String && c.Width > 0 ? c.Width
                         : c.DataType == FieldType::BCD                 ? Decimals
                                                                        : 0;
        defs.append(FieldDef(c.Name, c.DataType, size));
    }
    return defs;
}

// Closes the table, then rebuilds its fields and field definitions from the columns with no index
// definitions. A caption replaces the display label only when it is not empty.
void TGlobalAsciiPty::CreateFieldsFromLayout(Table &table) const
{
    table.close();
    table.clearFields();
    table.setFieldDefs(FieldDefsFromLayout());
    table.setIndexDefs({});
    for (const TImportFieldDef &c : Columns) {
        Field *f = table.createField(c.Name);
        if (!c.Caption.isEmpty())
            f->setDisplayLabel(c.Caption);
    }
}

int TGlobalAsciiPty::EstimatedLineLength() const
{
    // A rough line size that, unlike RecordLength, uses the width only for strings. A String of
    // width 30 and a Date give 32 + 40 = 72. Types outside the switch add nothing.
    int length = 0;
    for (const TImportFieldDef &c : Columns) {
        switch (c.DataType) {
        case FieldType::String:
            length += c.Width + 2;
            break;
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::Word:
        case FieldType::AutoInc:
            length += 15;
            break;
        case FieldType::Boolean:
            length += 10;
            break;
        case FieldType::Float:
        case FieldType::Currency:
        case FieldType::BCD:
            length += 20;
            break;
        case FieldType::Date:
        case FieldType::Time:
        case FieldType::DateTime:
            length += 40;
            break;
        default:
            break;
        }
    }
    return length;
}

int TGlobalAsciiPty::RecordLength() const
{
    // Only a fixed-width layout has a record length, so any terminator column throws; layoutTexts
    // catches this. The sum is kept in 64 bits and clamped to int's maximum.
    qint64 length = 0;
    for (const TImportFieldDef &c : Columns) {
        if (c.ImportBy == AsciiCut::Terminator)
            throw Error(QString::fromLatin1(kVariableLengthError));
        length += c.Width;
    }
    return int(qMin<qint64>(length, std::numeric_limits<int>::max()));
}

void TGlobalAsciiPty::checkForImport() const
{
    // The checks run in this order, so the first problem found is the one reported. A name of
    // blanks only counts as nameless.
    if (Columns.isEmpty())
        throw Error(QString::fromLatin1(kNoColumnsError));
    for (const TImportFieldDef &c : Columns) {
        if (c.Name.trimmed().isEmpty())
            throw Error(QString::fromLatin1(kNamelessColumnError));
    }
    if (ThSep == DecSep)
        throw Error(QStringLiteral("The thousand separator and the decimal separator must "
                                   "differ"));
    for (const TImportFieldDef &c : Columns) {
        if (c.ImportBy == AsciiCut::Terminator && c.TerminatedWith.isEmpty())
            throw Error(
                QStringLiteral("Column %1 ends at its terminator, which is empty").arg(c.Name));
    }
}

bool TGlobalAsciiPty::skipsLine(QStringView line) const
{
    // A line of blanks only, the empty line included, is skipped when EmptyLines is set; only the
    // blank character counts, not tabs. The prefix and substring rules apply only when their text
    // is not empty, and both follow CaseSen.
    if (EmptyLines && std::all_of(line.begin(), line.end(), [](QChar c) { return c == u' '; }))
        return true;
    const Qt::CaseSensitivity cs = CaseSen ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (StartWith && !StartWithStr.isEmpty() && line.startsWith(StartWithStr, cs))
        return true;
    return Contain && !ContainStr.isEmpty() && line.contains(ContainStr, cs);
}

QStringList TGlobalAsciiPty::cutLine(QStringView line) const
{
    // Holds one piece per column, with up to 32 kept on the stack. Each piece is copied into a
    // QString, so the result does not depend on line staying alive.
    QVarLengthArray<QStringView, 32> pieces(Columns.size());
    cutLine(line, pieces.data());
    QStringList texts;
    texts.reserve(pieces.size());
    for (const QStringView piece : pieces)
        texts.append(piece.toString());
    return texts;
}

void TGlobalAsciiPty::cutLine(QStringView line, QStringView *pieces) const
{
    // Cuts from left to right, each column taking from what is left. A fixed-width column takes
    // its width or the whole rest if that is shorter, and a negative width counts as 0. With
    // widths 3 and 2, "abcdefg" gives "abc" and "de", and "fg" goes to no column.
    QStringView rest = line;
    const qsizetype last = Columns.size() - 1;
    for (qsizetype i = 0; i <= last; ++i) {
        const TImportFieldDef &c = Columns[i];
        if (c.ImportBy == AsciiCut::ColumnWidth) {
            const qsizetype n = qMin<qsizetype>(qMax(0, c.Width), rest.size());
            pieces[i] = rest.left(n);
            rest = rest.mid(n);
            continue;
        }
        // A one-character terminator is searched for as a character, and an empty terminator never
        // matches. The terminator is consumed: with a tab, "a\tb" gives the piece "a" and leaves
        // "b".
        const qsizetype at = c.TerminatedWith.size() == 1 ? rest.indexOf(c.TerminatedWith.front())
                             : c.TerminatedWith.isEmpty() ? -1
                                                          : rest.indexOf(c.TerminatedWith);
        if (at >= 0) {
            pieces[i] = rest.left(at);
            rest = rest.mid(at + c.TerminatedWith.size());
        } else if (i == last) {
            pieces[i] = rest;
            rest = QStringView();
        } else {
            // Not found: this column is empty, and the next starts on the
            // same rest.
            pieces[i] = QStringView();
        }
    }
}

namespace {

QVariant dateOrTime(const TGlobalAsciiPty &l, QStringView text, FieldType type,
                    const FormatSettings &fs, int currentYear);

QVariant convertText(const TGlobalAsciiPty &l, QStringView text, FieldType type,
                     const FormatSettings &fs, const CurrencySettings &cs, int currentYear)
{
    // Numbers are read without their thousands separators.
    QString withoutThousands;
    // Copies and strips the separator only when it occurs, so the usual case returns the original
    // view without allocating.
    auto number = [&]() -> QStringView {
        if (!text.contains(fs.thousandSeparator))
            return text;
        withoutThousands = text.toString();
        withoutThousands.remove(fs.thousandSeparator);
        return withoutThousands;
    };
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::FmtMemo:
        return text.toString();
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc: {
        const std::optional<double> d = parseFloat(number(), fs);
        // Integers are parsed as floating point, so "1.5" is accepted and then rounded by
        // roundHalfEven. Magnitudes of 9.2e18 or more are rejected before the cast to qint64,
        // which keeps that cast within range.
        if (!d || !std::isfinite(*d) || std::fabs(*d) >= 9.2e18)
            throw ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
        return toFieldValue(qint64(roundHalfEven(*d)), type, fs);
    }
    case FieldType::Float:
    case FieldType::BCD: {
        const std::optional<double> d = parseFloat(number(), fs);
        if (!d)
            throw ConvertError(
                QStringLiteral("'%1' is not a valid floating point value").arg(text));
        return *d;
    }
    case FieldType::Currency: {
        const std::optional<Currency> c = parseCurrency(number().toString(), cs, fs);
        if (!c)
            throw ConvertError(
                QStringLiteral("'%1' is not a valid floating point value").arg(text));
        return QVariant::fromValue(*c);
    }
    case FieldType::Boolean:
        return valueToBool(text.toString());
    case FieldType::Date:
    case FieldType::Time:
        return dateOrTime(l, text, type, fs, currentYear);
    default:
        return toFieldValue(text.toString(), type, fs);
    }
}

// Dates and times by the layout's formats, as the engine reads them but
// without a local date-time made and taken apart again for every value.
QVariant dateOrTime(const TGlobalAsciiPty &l, QStringView text, FieldType type,
                    const FormatSettings &fs, int currentYear)
{
    QString regrouped;
    if (type == FieldType::Date) {
        // Digits alone are a date packed at fixed places ("31122024");
        // a text with other separators than the layout's (a month name,
        // ISO dashes) is read as it is.
        if (!l.ShortDate.isEmpty() && !text.contains(l.DateSep) &&
            std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); })) {
            regrouped = regroupDate(text, l.ShortDate, l.DateSep);
            text = regrouped;
        }
        // Dates try only the short date format here. Times try the long time format first and then
        // the short one.
        if (auto f = parseDateAndTime(fs.shortDateFormat, text, fs, currentYear))
            return f->date;
    } else {
        for (const QString &mask : {fs.longTimeFormat, fs.shortTimeFormat}) {
            if (auto f = parseDateAndTime(mask, text, fs, currentYear))
                return f->time;
        }
    }
    // Other forms (ISO) and the error are the engine's.
    return toFieldValue(text.toString(), type, fs);
}

} // namespace

QVariant TGlobalAsciiPty::textToValue(const TImportFieldDef &column, QStringView text,
                                      FieldType fieldType, const FormatSettings &fs,
                                      const CurrencySettings &cs, int currentYear) const
{
    // The piece is cleaned in a fixed order: blanks are removed first, then TrimChar is stripped
    // from the left, then from the right. With RemoveSpaces, both trims and '*', "**1 234**" gives
    // "1234".
    QStringView t = text;
    QString withoutSpaces;
    if (column.RemoveSpaces && t.contains(u' ')) {
        withoutSpaces = t.toString();
        withoutSpaces.remove(u' ');
        t = withoutSpaces;
    }
    if (column.TrimLeft) {
        qsizetype from = 0;
        while (from < t.size() && t[from] == column.TrimChar)
            ++from;
        t = t.mid(from);
    }
    if (column.TrimRight) {
        qsizetype to = t.size();
        while (to > 0 && t[to - 1] == column.TrimChar)
            --to;
        t = t.left(to);
    }
    QVariant value;
    // An empty piece leaves the value invalid. DefaultVal is then converted by the same rules but
    // without trimming, and so is a piece that converts to no value. A conversion error from a
    // malformed piece propagates, so the default does not cover it.
    if (!t.isEmpty())
        value = convertText(*this, t, fieldType, fs, cs, currentYear);
    if (!value.isValid() && !column.DefaultVal.isEmpty())
        value = convertText(*this, column.DefaultVal, fieldType, fs, cs, currentYear);
    return value;
}

LayoutTexts layoutTexts(const TGlobalAsciiPty &l)
{
    // The code is clamped into range only to pick the example, while the shown number is the
    // stored code.
    auto example = [&l](int code, bool negative) {
        const int last =
            (negative ? CurrencySettings::kNegativeFormatCount : CurrencySettings::kFormatCount) -
            1;
        return QStringLiteral("%1 %2").arg(code).arg(currencyFormatExample(
            qBound(0, code, last), negative, l.currencySettings(), l.formatSettings()));
    };
    // Separators and the trim character go through toHashNotation, as terminators do in the rows.
    auto ch = [](QChar c) { return toHashNotation(QString(c)); };
    LayoutTexts t;
    auto pair = [&t](const char *caption, const QString &value) {
        t.settings.append({QString::fromLatin1(caption), value});
    };
    pair("Header lines count", QString::number(l.HeaderSpan));
    pair("Skip empty lines", yesNo(l.EmptyLines));
    pair("Case sensitive", yesNo(l.CaseSen));
    pair("Skip lines starting with..", yesNo(l.StartWith));
    pair("Lines starting with..", l.StartWithStr);
    pair("Skip lines containing..", yesNo(l.Contain));
    pair("Lines containing..", l.ContainStr);
    pair("Currency symbol", l.CurrStr);
    pair("Currency format", example(l.CurrFmt, false));
    pair("Negative currency format", example(l.NegCurrFmt, true));
    pair("Thousand separator", ch(l.ThSep));
    pair("Decimal separator", ch(l.DecSep));
    pair("Decimals count", QString::number(l.Decimals));
    pair("Date separator", ch(l.DateSep));
    pair("Short date format", l.ShortDate);
    pair("Long date", l.LongDate);
    pair("Time separator", ch(l.TimeSep));
    pair("AM text", l.TimeAM);
    pair("PM text", l.TimePM);
    pair("Short time format", l.ShortTime);
    pair("Long time format", l.LongTime);
    // A layout with a terminator column has no record length. The error's message is shown
    // instead, and fixedLength is cleared, which leaves the position cells blank.
    try {
        t.recordLength = QStringLiteral("Record length=") + QString::number(l.RecordLength());
    } catch (const Error &e) {
        t.fixedLength = false;
        t.recordLength = e.message();
    }
    t.heads = QStringList{QStringLiteral("Field name"),     QStringLiteral("Field caption"),
                          QStringLiteral("Data type"),      QStringLiteral("Column width"),
                          QStringLiteral("Position"),       QStringLiteral("Alignment"),
                          QStringLiteral("Col terminator"), QStringLiteral("Import by.."),
                          QStringLiteral("Remove sp."),     QStringLiteral("Tr. left"),
                          QStringLiteral("Tr. Right"),      QStringLiteral("Tr. Char"),
                          QStringLiteral("Default")};
    // Positions are 1-based running sums of widths: widths 3, 5 and 2 give positions 1, 4 and 9.
    int position = 1;
    for (const TImportFieldDef &c : l.Columns) {
        QStringList cells;
        cells << c.Name << c.Caption << fieldTypeName(c.DataType) << QString::number(c.Width)
              << (t.fixedLength ? QString::number(position) : QString())
              << alignmentName(c.Alignment) << toHashNotation(c.TerminatedWith)
              << (c.ImportBy == AsciiCut::Terminator ? QStringLiteral("column terminator")
                                                     : QStringLiteral("Column width"))
              << yesNo(c.RemoveSpaces) << yesNo(c.TrimLeft) << yesNo(c.TrimRight) << ch(c.TrimChar)
              << c.DefaultVal;
        t.rows.append(cells);
        position += c.Width;
    }
    return t;
}

QStringList describeLayout(const TGlobalAsciiPty &l)
{
    // Gives one caption-tab-value line per setting, then the record-length line, a blank line, the
    // tab-joined heads and one tab-joined line per column.
    const LayoutTexts t = layoutTexts(l);
    QStringList lines;
    for (const auto &[caption, value] : t.settings)
        lines << caption + u'\t' + value;
    lines << t.recordLength << QString() << t.heads.join(u'\t');
    for (const QStringList &row : t.rows)
        lines << row.join(u'\t');
    return lines;
}

} // namespace dorvane
