/*
 * Every read and write of a field goes through its owning DataSet (fieldValue, setFieldValue), and
 * the as...() accessors convert with the valueconvert helpers under the data set's format
 * settings. Display text is built in appendDisplayText, which picks a rendering by field type: a
 * placeholder word for memos, graphics and blobs, booleanText for booleans, a cached NumberFormat
 * for numbers and the date helpers for dates. Reading a blob stream gives a QBuffer over a copy of
 * asBytes. Writing one gives a BlobWriter, which stores its buffer into the field when it closes.
 * widestTexts produces sample texts through the same display path for layout.
 */
#include "engine/field.h"

#include "common/errors.h"
#include "engine/dataset.h"
#include "engine/valueconvert.h"

#include <QBuffer>
#include <array>
#include <charconv>

namespace dorvane {

namespace {

// A blob stream opened for writing: the content goes into the field when
// the stream closes (or is destroyed).
class BlobWriter : public QBuffer
{
public:
    // The buffer is set before opening so that QBuffer opens over m_content; starting it with the
    // field's bytes lets Append and ReadWrite modes work on the existing content.
    BlobWriter(Field *field, const QByteArray &initial, QIODevice::OpenMode mode)
        : m_field(field), m_content(initial)
    {
        setBuffer(&m_content);
        QBuffer::open(mode);
    }
    // The qualified call runs this class's close, so content still open when the stream is
    // destroyed is stored into the field.
    ~BlobWriter() override { BlobWriter::close(); }

    void close() override
    {
        // An explicit close followed by the destructor's close stores the content only once.
        if (!isOpen())
            return;
        QBuffer::close();
        // Memo content is decoded from UTF-8 into text; every other type goes through setAsBytes,
        // which also decodes text types from UTF-8.
        if (isMemoType(m_field->dataType()))
            m_field->setValue(QString::fromUtf8(m_content));
        else
            m_field->setAsBytes(m_content);
    }

private:
    Field *m_field;
    QByteArray m_content;
};

// "Yes;No" gives "Yes" for true and "No" for false (semicolon at 3: left(3), mid(4)). A format
// with no semicolon gives the whole format for true and empty text for false. An empty format
// gives "True" or "False".
QString booleanText(const QString &format, bool value)
{
    if (format.isEmpty())
        return value ? QStringLiteral("True") : QStringLiteral("False");
    const qsizetype semicolon = format.indexOf(u';');
    if (semicolon < 0)
        return value ? format : QString();
    return value ? format.left(semicolon) : format.mid(semicolon + 1);
}

} // namespace

// Index and slot stay at -1 here; DataSet, a friend, places the field in its list and record.
Field::Field(DataSet *dataSet, const FieldDef &def, Kind kind)
    : m_dataSet(dataSet), m_name(def.name), m_type(def.type), m_kind(kind), m_size(def.size),
      m_precision(def.precision), m_required(def.required)
{}

int Field::displayWidth() const
{
    // A width set with setDisplayWidth (any value of 0 or more) wins over the type's default.
    if (m_displayWidth >= 0)
        return m_displayWidth;
    switch (m_type) {
    case FieldType::String:
        // A string with no declared size gets 20 characters.
        return m_size > 0 ? m_size : 20;
    case FieldType::SmallInt:
    case FieldType::Word:
        return 6;
    case FieldType::Integer:
    case FieldType::AutoInc:
        return 11;
    case FieldType::Boolean:
        return 5;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
        return 10;
    case FieldType::Date:
    case FieldType::Time:
        return 10;
    case FieldType::DateTime:
        return 18;
    default:
        return 10;
    }
}

int Field::fixedDecimals() const
{
    return dorvane::fixedDecimals(m_type, m_size, m_precision);
}

QStringList Field::widestTexts() const
{
    QStringList texts;
    // Builds the most negative number of that shape so the sign counts in the width: number(3, 2)
    // makes v = 999 and frac 0.9 then 0.99, and shows -999.99.
    auto number = [&](int intDigits, int decimals) {
        double v = 0;
        for (int i = 0; i < intDigits; ++i)
            v = v * 10 + 9;
        double frac = 0;
        for (int i = 0; i < decimals; ++i)
            frac = (frac + 9) / 10;
        texts.append(displayText(-(v + frac)));
    };
    switch (m_type) {
    case FieldType::SmallInt:
        texts.append(displayText(-32768));
        break;
    case FieldType::Word:
        texts.append(displayText(65535));
        break;
    case FieldType::Integer:
    case FieldType::AutoInc:
        texts.append(displayText(-2147483647));
        break;
    case FieldType::Float:
        // N(8,2): decimals 2, so 8 - 3 - 1 = 4 whole digits, and -9999.99 takes exactly 8
        // characters.
        if (m_size > 0) {
            const int decimals = std::max(0, m_precision);
            // The width holds the sign and the decimal point.
            number(std::max(1, m_size - (decimals > 0 ? decimals + 1 : 0) - 1), decimals);
        } else {
            // A Float with no size is sampled as 7 whole digits and 2 decimals.
            number(7, 2);
        }
        break;
    case FieldType::BCD:
        // A BCD keeps digits in precision and decimals in size: precision 10, size 2 gives 8 whole
        // digits and 2 decimals. With no precision it takes 9 whole digits.
        number(m_precision > 0 ? std::max(1, m_precision - m_size) : 9, std::max(0, m_size));
        break;
    case FieldType::Currency:
        number(9, 2);
        break;
    case FieldType::Boolean:
        texts << displayText(true) << displayText(false);
        break;
    case FieldType::Date:
    case FieldType::DateTime:
        // Every month (its name may be spelled out) and, through the 28th
        // of each, every day of the week.
        for (int month = 1; month <= 12; ++month) {
            // The 28th exists in every month, February of 2000 included.
            const QDate day(2000, month, 28);
            texts.append(m_type == FieldType::Date
                             ? displayText(day)
                             : displayText(QDateTime(day, QTime(23, 59, 59))));
        }
        // A 12 o'clock sample next to 23:59:59 gives a mask that shows the hour in 12-hour form a
        // two-digit hour to measure.
        if (m_type == FieldType::DateTime)
            texts.append(displayText(QDateTime(QDate(2000, 9, 28), QTime(12, 59, 59))));
        break;
    case FieldType::Time:
        texts << displayText(QTime(23, 59, 59)) << displayText(QTime(12, 59, 59));
        break;
    default:
        break;
    }
    return texts;
}

Qt::Alignment Field::alignment() const
{
    // An alignment set by setAlignment wins; otherwise numbers align right and everything else
    // left.
    if (m_alignmentSet)
        return m_alignment;
    return isNumericType(m_type) ? Qt::AlignRight : Qt::AlignLeft;
}

void Field::setVisible(bool visible)
{
    // Setting the same visibility again sends no layout notification.
    if (visible == m_visible)
        return;
    m_visible = visible;
    m_dataSet->notifyLayoutChanged();
}

bool Field::isNull() const
{
    // Null is an invalid QVariant, which is what clear stores.
    return !value().isValid();
}

void Field::clear()
{
    setValue(QVariant());
}

const QVariant &Field::value() const
{
    return m_dataSet->fieldValue(*this);
}

void Field::setValue(const QVariant &value)
{
    // The data set owns the record and does the state checks and conversion on writing.
    m_dataSet->setFieldValue(*this, value);
}

QString Field::asString() const
{
    return valueToText(value(), m_type, m_dataSet->formatSettings());
}

void Field::setAsString(const QString &text)
{
    // Empty text is never stored as a value; it makes the field null.
    if (text.isEmpty())
        clear();
    else
        setValue(text);
}

qint64 Field::asInteger() const
{
    const QVariant &v = value();
    if (!v.isValid())
        return 0;
    // An int, the type integer fields hold, is read directly; other types go through
    // valueToInteger. A null field reads as 0.
    if (v.metaType().id() == QMetaType::Int)
        return *static_cast<const int *>(v.constData());
    return valueToInteger(v, m_dataSet->formatSettings());
}

void Field::setAsInteger(qint64 value)
{
    setValue(value);
}

double Field::asFloat() const
{
    const QVariant &v = value();
    if (!v.isValid())
        return 0.0;
    // A stored double is read directly; a null field reads as 0.0.
    if (v.metaType().id() == QMetaType::Double)
        return *static_cast<const double *>(v.constData());
    return valueToFloat(v, m_dataSet->formatSettings());
}

void Field::setAsFloat(double value)
{
    setValue(value);
}

Currency Field::asCurrency() const
{
    const QVariant &v = value();
    if (!v.isValid())
        return Currency();
    return valueToCurrency(v, m_dataSet->formatSettings());
}

void Field::setAsCurrency(Currency value)
{
    setValue(QVariant::fromValue(value));
}

QDateTime Field::asDateTime() const
{
    const QVariant &v = value();
    if (!v.isValid())
        return QDateTime();
    return valueToDateTime(v, m_dataSet->formatSettings());
}

void Field::setAsDateTime(const QDateTime &value)
{
    // An invalid date-time is stored as null, not as an invalid QDateTime value.
    setValue(value.isValid() ? QVariant(value) : QVariant());
}

QDate Field::asDate() const
{
    // Built on asDateTime, so a null field gives an invalid QDate.
    return asDateTime().date();
}

bool Field::asBoolean() const
{
    const QVariant &v = value();
    // A null field reads as false.
    return v.isValid() && valueToBool(v);
}

void Field::setAsBoolean(bool value)
{
    setValue(value);
}

QByteArray Field::asBytes() const
{
    const QVariant &v = value();
    if (!v.isValid())
        return QByteArray();
    // Text values give their UTF-8 bytes, the reverse of setAsBytes for text types.
    if (v.metaType() == QMetaType::fromType<QString>())
        return v.toString().toUtf8();
    return valueToBytes(v);
}

void Field::setAsBytes(const QByteArray &value)
{
    if (isTextType(m_type))
        setValue(QString::fromUtf8(value));
    else
        setValue(value);
}

QStringList Field::asLines() const
{
    const QString text = asString();
    if (text.isEmpty())
        return QStringList();
    // Splitting on LF and dropping a trailing CR reads both CRLF and LF text: "a\r\nb" gives {"a",
    // "b"}. Empty text gives no lines rather than one empty line.
    QStringList lines = text.split(u'\n');
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return lines;
}

void Field::setAsLines(const QStringList &lines)
{
    // An empty list joins to "", which clears the field.
    setAsString(lines.join(QStringLiteral("\r\n")));
}

std::unique_ptr<QIODevice> Field::openBlob(QIODevice::OpenMode mode)
{
    if (mode & QIODevice::WriteOnly) {
        // The writable check comes first, so a field that cannot be written fails when the stream
        // opens, not when it closes.
        m_dataSet->checkWritable(*this);
        // Truncate starts the stream empty; any other write mode starts from the current content.
        const QByteArray initial = (mode & QIODevice::Truncate) ? QByteArray() : asBytes();
        return std::make_unique<BlobWriter>(this, initial, mode);
    }
    // A read stream works on a copy, so later changes to the field do not reach it.
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(asBytes());
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

QString Field::editText(const QVariant &v) const
{
    if (!v.isValid())
        return QString();
    const FormatSettings &fs = m_dataSet->formatSettings();
    // The edit format applies only to numeric types; dates and text always edit as plain text.
    if (!m_editFormat.isEmpty()) {
        if (isIntegerType(m_type))
            return formatInteger(m_editFormat, valueToInteger(v, fs), fs);
        if (isNumericType(m_type))
            return formatFloat(m_editFormat, valueToFloat(v, fs), fs);
    }
    return valueToText(v, m_type, fs);
}

QString Field::displayText(const QVariant &v) const
{
    return displayText(v, m_dataSet->formatSettings());
}

QString Field::displayText(const QVariant &v, const FormatSettings &fs) const
{
    QString out;
    appendDisplayText(out, v, fs);
    return out;
}

namespace {
// "0." and the decimals' zeros, made once for each number of decimals.
const QString &fixedDecimalsMask(int decimals)
{
    // Index 0 stays an empty string. Decimals are clamped to 0..64, so 2 gives "0.00" and 70 gives
    // the 64-zero mask.
    static const std::array<QString, 65> masks = [] {
        std::array<QString, 65> made;
        for (int d = 1; d < int(made.size()); ++d)
            made[size_t(d)] = QStringLiteral("0.") + QString(d, u'0');
        return made;
    }();
    return masks[size_t(qBound(0, decimals, int(masks.size()) - 1))];
}
} // namespace

const NumberFormat &Field::numberFormat(const QString &mask) const
{
    // The mask is parsed again only when it differs from the last one used; a mutable cache of one
    // lets const display calls keep it.
    if (m_numberFormat.mask() != mask)
        m_numberFormat = NumberFormat(mask);
    return m_numberFormat;
}

void Field::appendDisplayText(QString &out, const QVariant &v, const FormatSettings &fs) const
{
    const bool null = !v.isValid();
    // A memo holding exactly the missing-file marker shows that marker. Other memos show "(memo)"
    // when null and "(MEMO)" when they hold content.
    if (isMemoType(m_type)) {
        if (!null && v.metaType() == QMetaType::fromType<QString>() &&
            *static_cast<const QString *>(v.constData()) == QStringView(kMemoFileMissing))
            out += QStringView(kMemoFileMissing);
        else
            out += null ? u"(memo)" : u"(MEMO)";
        return;
    }
    // Graphic is checked before the general blob case because its code lies in the blob range.
    if (m_type == FieldType::Graphic) {
        out += null ? u"(graphic)" : u"(GRAPHIC)";
        return;
    }
    if (isBlobType(m_type)) {
        out += null ? u"(blob)" : u"(BLOB)";
        return;
    }
    // Null values of every other type show as nothing.
    if (null)
        return;
    if (m_type == FieldType::Boolean) {
        out += booleanText(m_displayFormat, valueToBool(v));
        return;
    }
    const auto appendWhole = [&](qint64 whole) {
        if (m_displayFormat.isEmpty()) {
            // 24 characters hold any qint64; the longest, with its sign, is 20.
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits, whole).ptr;
            out += QLatin1String(digits, end - digits);
        } else
            numberFormat(m_displayFormat).appendInteger(out, whole, fs);
    };
    if (isIntegerType(m_type)) {
        appendWhole(valueToInteger(v, fs));
        return;
    }
    // Currency with no display format shows thousands separators and two decimals, for example
    // 1,234.50.
    if (m_type == FieldType::Currency && m_displayFormat.isEmpty()) {
        static const QString money = QStringLiteral("#,##0.00");
        numberFormat(money).appendFloat(out, valueToFloat(v, fs), fs);
        return;
    }
    // Going through appendWhole rather than through a double keeps every digit above 2^53.
    if (m_type == FieldType::BCD && v.metaType().id() == QMetaType::LongLong) {
        // A whole number of 64 bits, shown exactly.
        appendWhole(v.toLongLong());
        return;
    }
    if (isNumericType(m_type)) {
        // A number of fixed decimals (N(8,2), NUMERIC(10,2)) shows them all.
        const int decimals = fixedDecimals();
        // With no display format, a fixed-decimals number takes the matching mask (N(8,2):
        // "0.00"). Otherwise the display format is used, even when it is empty.
        const QString &mask = m_displayFormat.isEmpty() && decimals > 0
                                  ? fixedDecimalsMask(decimals)
                                  : m_displayFormat;
        numberFormat(mask).appendFloat(out, valueToFloat(v, fs), fs);
        return;
    }
    const int id = v.metaType().id();
    // A display format takes each date-time type by its own path: dates through appendDate, times
    // through formatDateTime, anything else converted to a date-time first.
    if (isDateTimeType(m_type) && !m_displayFormat.isEmpty()) {
        if (id == QMetaType::QDate)
            appendDate(out, m_displayFormat, v.toDate(), fs);
        else if (id == QMetaType::QTime)
            out += formatDateTime(m_displayFormat, v.toTime(), fs);
        else
            out += formatDateTime(m_displayFormat, valueToDateTime(v, fs), fs);
        return;
    }
    // With no display format, strings are appended as they are and dates take the short date
    // format; everything else goes through valueToText.
    if (id == QMetaType::QString)
        out += *static_cast<const QString *>(v.constData());
    else if (id == QMetaType::QDate)
        appendDate(out, fs.shortDateFormat, *static_cast<const QDate *>(v.constData()), fs);
    else
        out += valueToText(v, m_type, fs);
}

void Field::assign(const Field &other)
{
    // Conversion to this field's type happens in the data set's setFieldValue.
    setValue(other.value());
}

} // namespace dorvane
