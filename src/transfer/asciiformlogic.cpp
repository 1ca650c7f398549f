/*
 * Backs the text import and export window without the window itself. It provides the conversion
 * between plain text and "#code" notation for separators and trim characters, the field
 * definitions and defaults of the in-memory column table, the currency-format drop-down text and
 * its reverse parse, and the rules for which toolbar buttons are enabled.
 */
#include "transfer/asciiformlogic.h"

namespace dorvane {

QString toHashNotation(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Codes 0 to 32 and 127 are spelled out. For example, "a b" becomes "a#32b" and a tab
        // becomes "#9".
        if (c.unicode() <= 32 || c.unicode() == 127)
            out += u'#' + QString::number(c.unicode());
        else
            out += c;
    }
    return out;
}

QString fromHashNotation(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'#') {
            out += text[i];
            continue;
        }
        qsizetype end = i + 1;
        // Only ASCII digits extend the run, so every character handed to toInt is one it can read.
        while (end < text.size() && text[end].isDigit() && text[end].unicode() < 128)
            ++end;
        bool ok = false;
        // toInt reports failure when the digits overflow an int, so a very long run is kept as
        // typed.
        const int code = QStringView(text).mid(i + 1, end - i - 1).toInt(&ok);
        // Examples: "#65x" becomes "Ax"; "#300" and a lone "#" are copied unchanged.
        if (end == i + 1 || !ok || code >= 256) {
            // "#" alone, or a code no single character of the text has:
            // kept as typed.
            out += QStringView(text).mid(i, end - i);
        } else {
            out += QChar(code);
        }
        // Setting i to end - 1 makes the loop's ++i land on the first character after the digits.
        i = end - 1;
    }
    return out;
}

// The order here is the order newColumnValues() fills and the column table's records hold.
FieldDefs AsciiColumnTable::fieldDefs()
{
    return {
        FieldDef(QStringLiteral("Name"), FieldType::String, 31),
        FieldDef(QStringLiteral("Caption"), FieldType::String, 64),
        FieldDef(QStringLiteral("DataType"), FieldType::SmallInt),
        FieldDef(QStringLiteral("Width"), FieldType::Integer),
        FieldDef(QStringLiteral("TerminatedWith"), FieldType::String, 20),
        FieldDef(QStringLiteral("ImportBy"), FieldType::SmallInt),
        FieldDef(QStringLiteral("RemoveSpaces"), FieldType::Boolean),
        FieldDef(QStringLiteral("TrimLeft"), FieldType::Boolean),
        FieldDef(QStringLiteral("TrimRight"), FieldType::Boolean),
        FieldDef(QStringLiteral("TrimChar"), FieldType::String, 20),
        FieldDef(QStringLiteral("Alignment"), FieldType::SmallInt),
        FieldDef(QStringLiteral("DefaultVal"), FieldType::String, 64),
        FieldDef(QStringLiteral("StopOnError"), FieldType::Boolean),
    };
}

// There are thirteen values, one for each definition in fieldDefs(), at the same positions.
QVariantList AsciiColumnTable::newColumnValues()
{
    // Name, caption, type String, width 0, ended by a tab, cut at the
    // terminator... as a new column of a layout starts.
    return {QVariant(), QVariant(), 1,     0,    QStringLiteral("#9"),
            0,          false,      false, true, QStringLiteral("#32"),
            0,          QVariant(), true};
}

QStringList currencyFormatChoices(const TGlobalAsciiPty &layout, bool negative)
{
    const int count =
        negative ? CurrencySettings::kNegativeFormatCount : CurrencySettings::kFormatCount;
    QStringList choices;
    // Each entry starts with the code and a space, and currencyFormatCode reads that code back.
    for (int code = 0; code < count; ++code)
        choices << QStringLiteral("%1 %2").arg(code).arg(currencyFormatExample(
            code, negative, layout.currencySettings(), layout.formatSettings()));
    return choices;
}

int currencyFormatCode(const QString &choice, bool negative)
{
    const QString trimmed = choice.trimmed();
    qsizetype digits = 0;
    // Only the leading ASCII digits are read. For example, "3 $1,234.50-" gives 3. Text starting
    // with "-" or a letter yields no digits, toInt fails, and the result is -1.
    while (digits < trimmed.size() && trimmed[digits] >= u'0' && trimmed[digits] <= u'9')
        ++digits;
    bool ok = false;
    const int code = trimmed.left(digits).toInt(&ok);
    const int count =
        negative ? CurrencySettings::kNegativeFormatCount : CurrencySettings::kFormatCount;
    // A code at or beyond the count of the chosen list gives -1 as well.
    return ok && code < count ? code : -1;
}

bool importWouldBeLost(bool previewShowsMemory, bool importSaved, bool memoryHasRecords)
{
    return previewShowsMemory && !importSaved && memoryHasRecords;
}

AsciiButtonStates AsciiButtonStates::compute(bool previewHasData, bool previewIsMemory,
                                             bool previewIsDbTable, bool layoutHasColumns)
{
    AsciiButtonStates s;
    // Example: with data in the preview but no layout columns, only importFieldDefinitions is
    // enabled, plus search when the preview is not the memory table.
    s.importFieldDefinitions = previewHasData;
    s.importToMemory = s.importToDatabase = layoutHasColumns;
    s.search = previewHasData && !previewIsMemory;
    s.exportToDatabase = previewHasData && !previewIsDbTable && layoutHasColumns;
    s.exportToAscii = s.printTemplate = s.recordLength = previewHasData && layoutHasColumns;
    return s;
}

} // namespace dorvane
