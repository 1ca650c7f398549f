#pragma once

#include "common/displayformat.h"
#include "engine/currency.h"
#include "engine/fielddef.h"
#include "engine/record.h"

#include <QDateTime>
#include <QIODevice>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace dorvane {

class DataSet;

// One column of an open data set, reading and writing the data set's
// current record (or the record being calculated or filtered).  Fields are
// made by their data set: default fields, one per field definition, live
// while the data set is open; persistent fields (createField,
// createCalculatedField) keep their settings across opens.
//
// Values: value() is the QVariant the record holds (see valueMetaType);
// the as...() accessors convert, throwing ConvertError when they cannot.
// Writing needs the data set in edit or insert state (calculated fields: in
// calculation) and throws DatabaseError otherwise.
class Field
{
public:
    enum class Kind { Data, Calculated };

    DataSet *dataSet() const { return m_dataSet; }
    const QString &fieldName() const { return m_name; }
    FieldType dataType() const { return m_type; }
    Kind kind() const { return m_kind; }
    bool isCalculated() const { return m_kind == Kind::Calculated; }
    // Position in the data set's field list.
    int index() const { return m_index; }
    int size() const { return m_size; }
    int precision() const { return m_precision; }

    QString displayLabel() const { return m_displayLabel.isEmpty() ? m_name : m_displayLabel; }
    void setDisplayLabel(const QString &label) { m_displayLabel = label; }
    // Characters the field shows in; defaults by type and size.
    int displayWidth() const;
    void setDisplayWidth(int width) { m_displayWidth = width; }
    // Set by setDisplayWidth rather than taken from the type.
    bool hasOwnDisplayWidth() const { return m_displayWidth >= 0; }
    // The decimals a number always shows (N(8,2): 2); -1 when it has none
    // fixed.
    int fixedDecimals() const;
    // The widest texts the field shows in its display format (the longest
    // number its size allows, every month of a date); empty for strings
    // and memos, whose width is their length.
    QStringList widestTexts() const;
    Qt::Alignment alignment() const;
    void setAlignment(Qt::Alignment alignment)
    {
        m_alignment = alignment;
        m_alignmentSet = true;
    }
    // Masks of the display-format language (numbers, dates, times); a
    // boolean field's format is "true text;false text".
    const QString &displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &format) { m_displayFormat = format; }
    const QString &editFormat() const { return m_editFormat; }
    void setEditFormat(const QString &format) { m_editFormat = format; }
    const QString &editMask() const { return m_editMask; }
    void setEditMask(const QString &mask) { m_editMask = mask; }
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);
    qintptr tag() const { return m_tag; }
    void setTag(qintptr tag) { m_tag = tag; }
    bool isRequired() const { return m_required; }
    void setRequired(bool required) { m_required = required; }
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

    bool isNull() const;
    void clear();
    const QVariant &value() const;
    void setValue(const QVariant &value);

    // Plain text (no display format); setting "" clears the field.
    QString asString() const;
    void setAsString(const QString &text);
    qint64 asInteger() const;
    void setAsInteger(qint64 value);
    double asFloat() const;
    void setAsFloat(double value);
    Currency asCurrency() const;
    void setAsCurrency(Currency value);
    QDateTime asDateTime() const;
    void setAsDateTime(const QDateTime &value);
    QDate asDate() const;
    bool asBoolean() const;
    void setAsBoolean(bool value);
    QByteArray asBytes() const;
    void setAsBytes(const QByteArray &value);
    // Memo and text content as lines.
    QStringList asLines() const;
    void setAsLines(const QStringList &lines);
    // A stream over a blob's content.  Reading streams a copy; a stream
    // opened for writing stores its content into the field when it closes.
    std::unique_ptr<QIODevice> openBlob(QIODevice::OpenMode mode);

    // The value as shown (display format) and as edited (edit format).
    QString text() const { return displayText(value()); }
    QString editText() const { return editText(value()); }
    // Reads typed text: numbers and dates in the data set's settings; empty
    // text clears the field.
    void setText(const QString &text) { setAsString(text); }
    // The display text of any value of this field (grids paint rows that
    // are not the current record this way).
    QString displayText(const QVariant &value) const;
    // The same under other separators and date formats than the data
    // set's (a text file's layout).
    QString displayText(const QVariant &value, const FormatSettings &fs) const;
    // displayText written onto the end of out: a writer of many rows keeps
    // one buffer and this field's number mask read once.
    void appendDisplayText(QString &out, const QVariant &value, const FormatSettings &fs) const;
    QString editText(const QVariant &value) const;
    // This field's value in another record of its data set (rows read with
    // DataSet::readRecords).
    const QVariant &valueIn(const Record &record) const { return record.at(m_slot); }
    QVariant &valueIn(Record &record) const { return record[m_slot]; }

    // Copies the other field's value, converting it to this field's type.
    void assign(const Field &other);

private:
    friend class DataSet;
    Field(DataSet *dataSet, const FieldDef &def, Kind kind);

    DataSet *m_dataSet;
    QString m_name;
    FieldType m_type;
    Kind m_kind;
    int m_size;
    int m_precision;
    int m_index = -1;
    int m_slot = -1;     // record slot the value lives in
    int m_sourceNo = -1; // field definition number in the source, -1 for calculated
    bool m_persistent = false;
    QString m_displayLabel;
    int m_displayWidth = -1;
    Qt::Alignment m_alignment;
    bool m_alignmentSet = false;
    QString m_displayFormat;
    // The number mask displayText used last, kept read (see numberFormat).
    mutable NumberFormat m_numberFormat;
    const NumberFormat &numberFormat(const QString &mask) const;
    QString m_editFormat;
    QString m_editMask;
    bool m_visible = true;
    qintptr m_tag = 0;
    bool m_required = false;
    bool m_readOnly = false;
};

} // namespace dorvane
