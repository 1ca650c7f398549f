/*
 * Maps the calculated-field dialog's choice lists to field types and back, and sets a calculated
 * column's cell styles from its data type. kTypes holds the types in the same order as typeChoices
 * lists their captions, so an index into one is an index into the other; typeIndex and typeOfIndex
 * both go through it.
 */
#include "designer/calcfieldtype.h"

#include "querydoc/tolmarcolumn.h"
#include "report/powers.h"

namespace dorvane::calcfieldtype {

namespace {

// clang-format off
const FieldType kTypes[] = {FieldType::Float, FieldType::Integer, FieldType::Date,
                            FieldType::String, FieldType::Boolean};
// clang-format on

} // namespace

QStringList kindChoices()
{
    return {QStringLiteral("Local Calculated"), QStringLiteral("SQL Calculated")};
}

QStringList typeChoices()
{
    return {QStringLiteral("Floating number"), QStringLiteral("Integer"), QStringLiteral("date"),
            QStringLiteral("string"), QStringLiteral("logical")};
}

int typeIndex(FieldType type)
{
    // Linear search over the five listed types; e.g. FieldType::String gives 3, while a type not
    // in kTypes, such as Currency or BCD, gives -1.
    for (int i = 0; i < int(std::size(kTypes)); ++i) {
        if (kTypes[i] == type)
            return i;
    }
    return -1;
}

FieldType typeOfIndex(int index)
{
    // An index outside the list, such as -1 for no selection, falls back to Float instead of
    // failing.
    if (index < 0 || index >= int(std::size(kTypes)))
        return FieldType::Float;
    return kTypes[index];
}

QString editCaption(const TTolmarColumn &column)
{
    return column.ColumnId + QStringLiteral(" Type of calculated field");
}

void applyTypeStyles(TTolmarColumn &column)
{
    const FieldType type = fieldTypeFromCode(column.DataType);
    TextAlignment alignment = TextAlignment::Left;
    if (isNumericType(type) || isDateTimeType(type))
        alignment = TextAlignment::Right;
    else if (type == FieldType::Boolean)
        alignment = TextAlignment::Center;
    // A type that is neither integer, BCD, float nor currency keeps an empty display format.
    QString display;
    if (isIntegerType(type) || type == FieldType::BCD)
        display = QStringLiteral("0");
    else if (type == FieldType::Float || type == FieldType::Currency)
        display = QStringLiteral(",#0.00");
    const QString edit = isNumericType(type) ? QStringLiteral("#") : QString();
    // The title, data and total styles all get the same alignment and formats.
    for (TCellStyle *style :
         {&column.Style.TitleStyle, &column.Style.DataStyle, &column.Style.TotalStyle}) {
        style->ArtPower.Alignment = alignment;
        style->DisplayFormat = display;
        style->EditFormat = edit;
    }
}

} // namespace dorvane::calcfieldtype
