/*
 * Holds the find dialog's rules: which operators each field row offers, what its value edit
 * accepts, and how one row's operator and value become a condition in either the engine's filter
 * language or SQL. rowCondition is the main path. It checks the operator, records what the row
 * remembers, and then builds a NULL test, a LIKE pattern or a plain comparison. valueExpression
 * reads the value in the field's type and writes it again as a literal, while fieldText and
 * sqlCompared shape the name side. Every non-static call reads the shared syntax and onCreateCond
 * members, and join combines the rows' texts.
 */
#include "dbaccess/findconditions.h"

#include "common/errors.h"
#include "engine/currency.h"
#include "engine/valueconvert.h"
#include "sqltext/sqlnames.h"

#include <QLocale>
#include <QRegularExpression>

namespace dorvane {

namespace {

const QString kDigits = QStringLiteral("0123456789");

bool isTextField(FieldType type)
{
    return isTextType(type);
}

// No literal can stand for a value of these; a row on such a field can
// only look for empty values.
bool hasNoValueForm(FieldType type)
{
    return isBinaryType(type) || type == FieldType::Cursor;
}

// The value without the blanks before it and without the quote characters
// a user may have typed around it.
QString stripDelimiters(const QString &value, QChar quote)
{
    qsizetype start = 0;
    while (start < value.size() && value.at(start).isSpace())
        ++start;
    QString body = value.mid(start);
    if (body.startsWith(quote))
        body.remove(0, 1);
    // Trailing blanks are skipped only to find a closing quote, and they stay when none is there:
    // with '"', '"ab ' gives 'ab ', while '"ab" ' gives 'ab'.
    qsizetype end = body.size();
    while (end > 0 && body.at(end - 1).isSpace())
        --end;
    if (end > 0 && body.at(end - 1) == quote)
        body.truncate(end - 1);
    return body;
}

QString filterString(QString text)
{
    // Each single quote is doubled before wrapping, so it's becomes 'it''s'.
    text.replace(u'\'', QStringLiteral("''"));
    return u'\'' + text + u'\'';
}

QString amPmLetters(const FormatSettings &fs)
{
    QString letters;
    for (const QString &word : {fs.timeAMString, fs.timePMString}) {
        for (const QChar c : word) {
            // Both cases of every letter of the AM and PM words are added once; "AM" and "PM" give
            // "AaMmPp".
            for (const QChar variant : {c.toUpper(), c.toLower()}) {
                if (!letters.contains(variant))
                    letters += variant;
            }
        }
    }
    return letters;
}

bool readBoolean(const QString &text, const QString &words)
{
    const QStringList own = words.split(u';');
    // The display words count only when the format has exactly two ';' parts. They are compared
    // trimmed and without regard to case, and a match on the first part means true. With no match,
    // valueToBool reads the text.
    if (own.size() == 2) {
        for (int i = 0; i < 2; ++i) {
            if (!own.at(i).trimmed().isEmpty() &&
                own.at(i).trimmed().compare(text.trimmed(), Qt::CaseInsensitive) == 0)
                return i == 0;
        }
    }
    return valueToBool(QVariant(text));
}

} // namespace

const QStringList &FindConditions::operators()
{
    // The empty first entry is the row's "no operator" choice. LIKE must stay last, because
    // operatorsFor removes the last entry.
    static const QStringList ops = {QString(),
                                    QStringLiteral("="),
                                    QStringLiteral(">"),
                                    QStringLiteral(">="),
                                    QStringLiteral("<="),
                                    QStringLiteral("<>"),
                                    QStringLiteral("<"),
                                    QStringLiteral("LIKE")};
    return ops;
}

QStringList FindConditions::operatorsFor(FieldType type)
{
    QStringList ops = operators();
    if (isNumericType(type) || type == FieldType::Boolean || isDateTimeType(type))
        ops.removeLast();
    return ops;
}

bool FindConditions::isSearchable(FieldType type, bool calculated, bool limitedFields)
{
    // Without limitedFields every field is searchable, calculated ones included.
    if (!limitedFields)
        return true;
    if (calculated)
        return false;
    switch (type) {
    case FieldType::Unknown:
    case FieldType::Bytes:
    case FieldType::VarBytes:
    case FieldType::Blob:
    case FieldType::Memo:
    case FieldType::Graphic:
    case FieldType::FmtMemo:
    case FieldType::ParadoxOle:
    case FieldType::DBaseOle:
    case FieldType::TypedBinary:
    case FieldType::Cursor:
        return false;
    default:
        return true;
    }
}

QString FindConditions::allowedChars(FieldType type, const FormatSettings &fs)
{
    // The double quote is there for "", which looks for empty values.
    const QString quote = QStringLiteral("\"");
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::AutoInc:
        return kDigits + u'-' + quote;
    case FieldType::Word:
        return kDigits + quote;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
        return kDigits + QStringLiteral("-+") + quote + fs.decimalSeparator;
    case FieldType::Date:
        return kDigits + quote + fs.dateSeparator + fs.timeSeparator;
    case FieldType::DateTime:
        // A date and a time as the settings write them: a blank between
        // them and the AM/PM words.
        return kDigits + quote + fs.dateSeparator + fs.timeSeparator + u' ' + amPmLetters(fs);
    case FieldType::Time:
        return kDigits + quote + fs.timeSeparator + u' ' + amPmLetters(fs);
    default:
        return QString();
    }
}

bool FindConditions::acceptsChar(FieldType type, QChar c, const FormatSettings &fs)
{
    // Control characters such as backspace always pass, so editing keys keep working in a
    // restricted edit.
    if (c.category() == QChar::Other_Control)
        return true;
    const QString allowed = allowedChars(type, fs);
    // An empty set, as for text types, means any character is accepted.
    return allowed.isEmpty() || allowed.contains(c);
}

int FindConditions::editWidth(FieldType type)
{
    const bool narrow = isNumericType(type) || type == FieldType::Boolean || isDateTimeType(type);
    return narrow ? 110 : 200;
}

QChar FindConditions::valueQuote(bool forFiltering)
{
    return forFiltering ? u'\'' : u'"';
}

bool FindConditions::isNullMarker(const QString &value)
{
    const QString t = value.trimmed();
    // Only an empty pair counts: "''" or "\"\"" after trimming, not a quoted blank such as "' '".
    return t == u"''" || t == u"\"\"";
}

QString FindConditions::filterName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_]*$"));
    // Words the filter language reads itself.
    static const QStringList words = {
        QStringLiteral("AND"),   QStringLiteral("OR"),    QStringLiteral("NOT"),
        QStringLiteral("NULL"),  QStringLiteral("TRUE"),  QStringLiteral("FALSE"),
        QStringLiteral("UPPER"), QStringLiteral("LOWER"), QStringLiteral("LIKE"),
        QStringLiteral("IS"),    QStringLiteral("IN")};
    const QString upper = name.toUpper();
    // A name stays bare only when it is a plain identifier once capitalised and is neither a
    // filter word nor a SQL reserved word; "and" becomes "\"AND\"" and "1st" becomes "\"1ST\"".
    if (plain.match(upper).hasMatch() && !words.contains(upper) && !SqlNames::isReservedWord(upper))
        return upper;
    // Double quotes inside the name are doubled in the quoted form.
    return u'"' + QString(upper).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

FindRowCondition FindConditions::rowCondition(const FindField &field, const QString &label,
                                              const FindRowValues &old, const QString &operation,
                                              const QString &value) const
{
    const bool filtering = syntax.forFiltering;
    FindRowCondition out;
    // Advanced rows apply only to SQL; in filtering mode such a row is built as a simple row from
    // operation and value.
    if (old.advanced && !filtering) {
        out.remembered = old;
        out.text = old.sqlText;
        // Only the target's clause is used here, since the advanced SQL text is kept as written.
        out.having =
            searchTarget(syntax.columns, field.name, field.name).clause == SqlClause::Having;
        if (onCreateCond) {
            // Only told: what the handler does to these changes nothing.
            QString name = field.name;
            QString op;
            QString expression = old.sqlText;
            onCreateCond(true, name, op, expression);
        }
        return out;
    }

    const QString op = operation.trimmed().toUpper();
    // With no operator the row gives an empty condition and default remembered values.
    if (op.isEmpty())
        return out;
    // The check uses the trimmed, capitalised operator; "like" on an Integer field throws because
    // operatorsFor removed LIKE.
    if (!operatorsFor(field.type).contains(op))
        throw ConvertError(QStringLiteral("Field \"%1\": %2 cannot be used on a field of type %3")
                               .arg(label, operation, fieldTypeName(field.type)));
    // Cut to the class limits and stored even when the value is empty, so the dialog can bring
    // back a chosen operator that had no value.
    out.remembered.operation = op.left(kMaxOperationLength);
    out.remembered.typedValue = value.left(kMaxValueLength);
    out.remembered.shownValue = out.remembered.typedValue;
    if (value.trimmed().isEmpty())
        return out;

    QString name = field.name;
    QString oper = op;
    QString expression;
    bool nullTest = false;
    // '' or "" with = or <> becomes a NULL test; with any other operator it goes on as an ordinary
    // value.
    if (isNullMarker(value) && (op == u"=" || op == u"<>")) {
        nullTest = true;
        expression = QStringLiteral("NULL");
        // SQL needs IS or IS NOT before NULL; the filter language keeps = and <>.
        if (!filtering)
            oper = op == u"=" ? QStringLiteral("IS") : QStringLiteral("IS NOT");
    } else if (op == u"LIKE") {
        if (hasNoValueForm(field.type))
            throw ConvertError(QStringLiteral("Field \"%1\" can only be searched for empty "
                                              "values (\"\")")
                                   .arg(label));
        QString pattern = stripDelimiters(value, valueQuote(filtering));
        // A pattern without '%' becomes a prefix search: abc becomes abc%.
        if (!pattern.contains(u'%'))
            pattern += u'%';
        // The filter language reads a trailing '*' as "starts with": a
        // pattern that asks only that keeps that simpler, indexable form.
        if (filtering && pattern.indexOf(u'%') == pattern.size() - 1 && !pattern.contains(u'_')) {
            oper = QStringLiteral("=");
            pattern = pattern.chopped(1) + u'*';
        }
        // The pattern goes through valueExpression too, so a case-blind text search capitalises it
        // in SQL or sets caseInsensitive for a filter.
        expression = valueExpression(field, label, pattern, out.caseInsensitive);
    } else {
        expression = valueExpression(field, label, stripDelimiters(value, valueQuote(filtering)),
                                     out.caseInsensitive);
    }

    // The hook may change name, operator and expression; the name it leaves is the one quoted
    // below.
    if (onCreateCond)
        onCreateCond(false, name, oper, expression);
    QString nameText = fieldText(name);
    if (!filtering) {
        // searchTarget may replace the quoted name with what a selected column computes, and tells
        // whether that column belongs in HAVING.
        const SearchTarget target = searchTarget(syntax.columns, name, nameText);
        nameText = target.expression;
        out.having = target.clause == SqlClause::Having;
    }
    if (!filtering)
        nameText = sqlCompared(nameText, field.type, syntax.caseSensitive, nullTest);
    out.text = nameText + u' ' + oper + u' ' + expression;
    return out;
}

QString FindConditions::sqlCompared(const QString &nameText, FieldType type, bool caseSensitive,
                                    bool nullTest)
{
    // UPPER() is added only for case-blind searches on text and never for NULL tests;
    // valueExpression capitalises the value to match.
    if (caseSensitive || nullTest || !isTextField(type))
        return nameText;
    return QStringLiteral("UPPER(") + nameText + u')';
}

QString FindConditions::fieldText(const QString &name) const
{
    return syntax.forFiltering ? filterName(name) : syntax.names.quoteName(name);
}

// body is the value without its delimiters.
QString FindConditions::valueExpression(const FindField &field, const QString &label,
                                        const QString &body, bool &caseInsensitive) const
{
    const bool filtering = syntax.forFiltering;
    const FieldType type = field.type;
    if (hasNoValueForm(type))
        throw ConvertError(
            QStringLiteral("Field \"%1\" can only be searched for empty values (\"\")").arg(label));
    // Fields of unknown type are quoted as text but never capitalised or marked case-blind.
    if (isTextField(type) || type == FieldType::Unknown) {
        QString text = body;
        if (isTextField(type) && !syntax.caseSensitive) {
            // A filter keeps the typed case and reports case-blindness through the flag, while SQL
            // capitalises the literal to pair with the UPPER() that sqlCompared adds.
            if (filtering)
                caseInsensitive = true;
            else
                text = text.toUpper();
        }
        return filtering ? filterString(text) : sqlLiteral(QVariant(text), syntax.literals);
    }
    try {
        if (type == FieldType::Boolean) {
            const bool value = readBoolean(body, field.booleanWords);
            if (filtering)
                return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            return sqlLiteral(QVariant(value), syntax.literals);
        }
        // toFieldValue reads the trimmed text under the format settings; the ConvertError it
        // raises when the text does not parse is caught below.
        const QVariant value = toFieldValue(QVariant(body.trimmed()), type, syntax.formats);
        if (type == FieldType::Currency)
            return value.value<Currency>().toString(u'.');
        if (isDateTimeType(type)) {
            if (filtering)
                return filterString(valueToText(value, type, syntax.formats));
            return sqlLiteral(value, syntax.literals);
        }
        if (type == FieldType::Float || type == FieldType::BCD) {
            // The shortest text that reads back as the same double, such as 0.1 rather than a
            // longer expansion.
            if (filtering)
                return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
            return sqlLiteral(value, syntax.literals);
        }
        // The remaining integer types are written as plain integers in both syntaxes.
        return QString::number(value.toLongLong());
    } catch (const ConvertError &e) {
        // Rethrown with the row's label so the dialog's message names the field.
        throw ConvertError(QStringLiteral("Field \"%1\": %2").arg(label, e.message()));
    }
}

QString FindConditions::windowText(const FindField &field, const QString &operation,
                                   const QString &value) const
{
    const QString op = operation.trimmed().toUpper();
    if (op.isEmpty() || value.trimmed().isEmpty())
        return QString();
    // The condition window shows IS NULL or IS NOT NULL after the bare field name, in either
    // syntax.
    if (isNullMarker(value) && (op == u"=" || op == u"<>"))
        return field.name +
               (op == u"=" ? QStringLiteral(" IS NULL") : QStringLiteral(" IS NOT NULL"));
    const QChar quote = valueQuote(syntax.forFiltering);
    const QString body = stripDelimiters(value, quote);
    QString expression;
    // Numbers and dates go in unquoted; anything else is quoted again with the mode's quote,
    // doubled inside, so in SQL a"b becomes "a""b".
    if (isNumericType(field.type) || isDateTimeType(field.type))
        expression = body.trimmed();
    else
        expression = quote + QString(body).replace(quote, QString(2, quote)) + quote;
    return field.name + u' ' + op + u' ' + expression;
}

JoinedConditions FindConditions::join(const QStringList &conditions)
{
    JoinedConditions out;
    QStringList wrapped;
    for (const QString &condition : conditions) {
        // Rows without a condition are dropped before wrapping, so no empty brackets appear.
        if (!condition.isEmpty())
            wrapped << u'(' + condition + u')';
    }
    out.text = wrapped.join(QStringLiteral(" AND "));
    QString line;
    for (const QString &w : std::as_const(wrapped)) {
        // The first condition always starts the first line, however long it is.
        if (line.isEmpty() && out.lines.isEmpty()) {
            line = w;
        } else if (line.size() + 5 + w.size() >= kLineLimit) {
            out.lines << line;
            // The new line begins "AND(" with no blank between the word and the bracket.
            line = QStringLiteral("AND") + w;
        } else {
            line += QStringLiteral(" AND ") + w;
        }
    }
    if (!line.isEmpty())
        out.lines << line;
    return out;
}

} // namespace dorvane
