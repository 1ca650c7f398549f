/*
 * Implements the system data template and the field value decoder. The decoder caches its field
 * index in prepare. In beginPrint it sets its caption to the decoded field text before the label's
 * own beginPrint runs, and it shows a fixed placeholder whenever it is painted.
 */
#include "report/ovqrlabel.h"

#include "reportengine/printcontext.h"
#include "reportengine/reportdata.h"

#include <QSignalBlocker>

namespace dorvane {

namespace {
// Matched without regard to case, so "[sysdata]" is found too; its length is what each replace
// removes.
const QLatin1String kSysDataTag("[SysData]");
}

TOvQRSysData::TOvQRSysData(Report *owner) : OvText(owner)
{
    setText(kSysDataTag);
}

QString TOvQRSysData::printText(PrintContext &context)
{
    // A text without the tag prints the value after it; the text itself is
    // the design's and stays as it is.
    QString out = text();
    if (!out.contains(kSysDataTag, Qt::CaseInsensitive))
        out += kSysDataTag;
    QString value;
    if (data() == SysDataKind::DetailCount || data() == SysDataKind::DetailNo)
        value = sysDataPlaceholder(data());
    else
        value = sysDataValue(context);
    // The tag is present by now, so the index is valid. E.g. "Page" with value 3 becomes "Page3",
    // and "Page [SysData] of" becomes "Page 3 of".
    out.replace(out.indexOf(kSysDataTag, 0, Qt::CaseInsensitive), kSysDataTag.size(), value);
    return out;
}

QString TOvQRSysData::designText() const
{
    const QString placeholder = sysDataPlaceholder(data());
    const qsizetype at = text().indexOf(kSysDataTag, 0, Qt::CaseInsensitive);
    if (at < 0)
        return text() + placeholder;
    QString out = text();
    return out.replace(at, kSysDataTag.size(), placeholder);
}

QString decodeValue(const QStringList &valueList, const QString &fieldText, bool caseSensitive)
{
    const QString wanted = caseSensitive ? fieldText : fieldText.toUpper();
    for (const QString &line : valueList) {
        const qsizetype semi = line.indexOf(u';');
        // A line without ";" has an empty key, so it matches only an empty field text and still
        // returns an empty text.
        QString key = semi < 0 ? QString() : line.left(semi);
        if (!caseSensitive)
            key = key.toUpper();
        if (key == wanted)
            return semi < 0 ? QString() : line.mid(semi + 1, 1000);
    }
    return QString();
}

TOvQRDBValueDecoder::TOvQRDBValueDecoder(Report *owner) : TOvQRLabel(owner) {}

void TOvQRDBValueDecoder::setDataField(const QString &name)
{
    if (name == m_dataField)
        return;
    m_dataField = name;
    if (!name.isEmpty()) {
        // One change signal for both settings.
        const QSignalBlocker quiet(this);
        setCaption(name);
    }
    emit changed();
}

void TOvQRDBValueDecoder::prepare(PrintContext &context)
{
    TOvQRLabel::prepare(context);
    const ReportData *d = effectiveData(dataSet());
    m_fieldIndex = d && !m_dataField.isEmpty() ? d->fieldIndex(m_dataField) : -1;
}

void TOvQRDBValueDecoder::beginPrint(PrintContext &context)
{
    const ReportData *d = effectiveData(dataSet());
    if (!d || m_fieldIndex < 0)
        setCaption(QString());
    else
        setCaption(
            decodeValue(valueList(), context.fieldDisplayText(d, m_fieldIndex), caseSensitive()));
    TOvQRLabel::beginPrint(context);
}

void TOvQRDBValueDecoder::paint(QPainter &painter, const QRect &area, const PaintOptions &options)
{
    // A placeholder of four letters shows where the decoded text goes.
    setCaption(QStringLiteral("AAAA"));
    TOvQRLabel::paint(painter, area, options);
}

} // namespace dorvane
