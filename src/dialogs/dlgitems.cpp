#include "dialogs/dlgitems.h"

#include "common/displayformat.h"
#include "common/errors.h"
#include "dbaccess/sqlvalueinput.h"
#include "dialogs/dlglayout.h"
#include "dialogs/inputdlg.h"
#include "sqltext/sqlliteral.h"

namespace dorvane {

namespace {

const QDate kDayZero(1899, 12, 30);

QString mustEnter(const TDLGItem &item)
{
    return QStringLiteral("You must enter value in \"%1\"").arg(item.displayName());
}

QString lessThan(const TDLGItem &item, const QString &limit)
{
    return QStringLiteral("Value in \"%1\"\r is less than %2").arg(item.caption, limit);
}

QString greaterThan(const TDLGItem &item, const QString &limit)
{
    return QStringLiteral("Value in \"%1\"\r is greater than %2").arg(item.caption, limit);
}

QString dateText(double dayNumber, const FormatSettings &fs)
{
    return formatDateTime(fs.shortDateFormat, dateTimeOfDayNumber(dayNumber).date(), fs);
}

} // namespace

double dayNumberOf(const QDateTime &value)
{
    return double(kDayZero.daysTo(value.date())) + value.time().msecsSinceStartOfDay() / 86400000.0;
}

QDateTime dateTimeOfDayNumber(double dayNumber)
{
    const double days = std::floor(dayNumber);
    const int msecs = int(std::llround((dayNumber - days) * 86400000.0));
    return QDateTime(kDayZero.addDays(qint64(days)), QTime(0, 0)).addMSecs(msecs);
}

TDLGItem::~TDLGItem() = default;

void TDLGItem::setCtrlName(const QString &name)
{
    if (m_dialog && !name.isEmpty()) {
        const TDLGItem *other = m_dialog->findItem(name);
        if (other && other != this)
            throw ConvertError(QStringLiteral("Duplicated name [%1]").arg(name));
    }
    m_ctrlName = name;
}

void TDLGItem::setVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    if (m_dialog)
        m_dialog->layoutTab(tab);
}

void TDLGItem::setHint(const QString &hint)
{
    m_hint = hint;
    if (!hint.isEmpty())
        showHint = true;
}

QFont TDLGItem::font() const
{
    if (m_font)
        return *m_font;
    return m_dialog ? m_dialog->ctrlFont() : QFont();
}

void TDLGItem::setFont(const QFont &font)
{
    m_font = font;
}

void TDLGItem::setUseParentFont(bool use)
{
    if (use)
        m_font.reset();
    else if (!m_font)
        m_font = font();
}

void TDLGItem::setHeight(int height)
{
    const int diff = height - m_height;
    m_height = height;
    if (diff != 0 && m_dialog && m_visible)
        m_dialog->shiftBelow(this, diff);
}

QString TDLGItem::takeValueText()
{
    QString text = m_valueText;
    if (hidesValue()) {
        m_valueText.fill(QChar(0));
        m_valueText.clear();
    }
    return text;
}

QString TDLGItem::validate(const FormatSettings &) const
{
    return QString();
}

QString TDLGItem::displayName() const
{
    return caption.isEmpty() ? m_ctrlName : caption;
}

void TDLGItem::dropControl()
{
    m_control = nullptr;
}

int TSpinItem::placedHeight(int, int textHeight) const
{
    return dlglayout::captionedEditHeight(textHeight);
}

int TLabelItem::placedHeight(int height, int) const
{
    return singleBorder ? height + 6 : height;
}

int TRadioItem::placedHeight(int, int textHeight) const
{
    return dlglayout::radioGroupHeight(textHeight, int(items.size()), columns);
}

QString TRadioItem::validate(const FormatSettings &) const
{
    bool ok = false;
    if (required && (m_valueText.toInt(&ok) < 0 || !ok))
        return mustEnter(*this);
    return QString();
}

int TCheckItem::placedHeight(int height, int) const
{
    return std::max(height, 13);
}

int TComboItem::placedHeight(int, int textHeight) const
{
    return dlglayout::captionedEditHeight(textHeight);
}

QString TComboItem::validate(const FormatSettings &) const
{
    if (required && m_valueText.isEmpty())
        return mustEnter(*this);
    return QString();
}

int TEditItem::placedHeight(int height, int textHeight) const
{
    return multiline ? height : dlglayout::captionedEditHeight(textHeight);
}

// Every value that is there is checked against its type and limits; only
// emptiness is the business of the required flag.  A limit set alone counts
// on its own.
QString TEditItem::validate(const FormatSettings &fs) const
{
    const QString &text = m_valueText;
    if (text.isEmpty())
        return required ? mustEnter(*this) : QString();
    if (dataType == TDNumeric) {
        const auto value = parseFloat(text, fs);
        if (!value)
            return QStringLiteral("You must enter a numeric value in \r\"%1\"").arg(caption);
        if (limitMin && *value < min)
            return lessThan(*this, formatFloat(QStringLiteral("0.0000"), min, fs));
        if (limitMax && *value > max)
            return greaterThan(*this, formatFloat(QStringLiteral("0.0000"), max, fs));
    } else if (dataType == TDDate) {
        const auto value = text.size() < 5 ? std::nullopt : parseTypedDateTime(text, fs);
        if (!value)
            return QStringLiteral("You must enter date in \r\"%1\"").arg(caption);
        const double day = dayNumberOf(*value);
        if (limitMax && day > max)
            return greaterThan(*this, dateText(max, fs));
        if (limitMin && day < min)
            return lessThan(*this, dateText(min, fs));
    }
    return QString();
}

QString TEditItem::minMaxHint(const FormatSettings &fs) const
{
    auto show = [&](double v) {
        if (dataType == TDDate)
            return dateText(v, fs);
        return formatFloat(decimals > 0 ? QStringLiteral("0.") + QString(decimals, QLatin1Char('0'))
                                        : QStringLiteral("0"),
                           v, fs);
    };
    QString hint;
    if (limitMin)
        hint += QStringLiteral(" Min:=") + show(min);
    if (limitMax)
        hint += QStringLiteral(" Max:=") + show(max);
    return hint;
}

void TEditItem::setShowEditButton(bool show)
{
    m_showEditButton = show;
    if (show && editButtonWidth == 0)
        editButtonWidth = 20;
}

int TMemoItem::placedHeight(int, int textHeight) const
{
    return textHeight * memoLinesCount;
}

QString TMemoItem::validate(const FormatSettings &) const
{
    if (required && m_valueText.isEmpty())
        return mustEnter(*this);
    return QString();
}

int TLineItem::placedHeight(int, int) const
{
    return 6;
}

QString TListBoxItem::validate(const FormatSettings &) const
{
    if (required && m_valueText.isEmpty())
        return mustEnter(*this);
    return QString();
}

} // namespace dorvane
