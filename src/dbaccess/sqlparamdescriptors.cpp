/*
 * Finds parameter descriptors in SQL text and replaces them with literals, cutting out optional
 * conditions whose value is empty. scanSqlParams walks the SQL tokens, recording each descriptor
 * and every tab, line feed or carriage return that lies between tokens. SqlParamPrompt's
 * constructor then gives each parameter a source: an earlier parameter of the same name, a line of
 * the given list, or a new field to ask for. rebuild uses the recorded breaks to cut back to an
 * opening tab and forward to a condition's end. It keeps its output as pieces, so breaks inside
 * inserted values are never taken for the SQL's own.
 */
#include "dbaccess/sqlparamdescriptors.h"

#include "common/displayformat.h"
#include "common/errors.h"
#include "sqltext/sqltokens.h"

#include <algorithm>

namespace dorvane {

namespace {

bool isBreak(QChar c)
{
    return c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

SqlParam readDescriptor(const SqlToken &token)
{
    SqlParam param;
    param.start = token.start;
    param.end = token.start + token.length;
    param.descriptor = token.text;
    // The fourth part may hold anything, semicolons included.
    QStringList parts = param.descriptor.split(QLatin1Char(';'));
    if (parts.size() > 4)
        parts = {parts[0], parts[1], parts[2], parts.mid(3).join(QLatin1Char(';'))};
    param.prompt = parts.value(0);
    // The type is capitalised and its blanks removed before lookup; a name that maps to no type
    // throws.
    QString typeName = parts.value(1).toUpper();
    typeName.remove(QLatin1Char(' '));
    const auto type = sqlValueTypeFromName(typeName);
    if (!type)
        throw ConvertError(QStringLiteral("Unknown data type ") + typeName);
    param.type = *type;
    param.name = parts.value(2).trimmed().toUpper();
    param.optional = parts.size() >= 4;
    return param;
}

// The last word of the text, leaving out trailing blanks and control
// characters, is the keyword and stands alone.
bool endsWithWord(const QString &text, QLatin1StringView word)
{
    qsizetype end = text.size();
    // Any character at or below the space counts as a trailing blank.
    while (end > 0 && text.at(end - 1) <= QLatin1Char(' '))
        --end;
    const qsizetype start = end - word.size();
    if (start < 0 || QStringView(text).mid(start, word.size()).compare(word, Qt::CaseInsensitive))
        return false;
    // "xWHERE" fails because the character before the word is not a blank, while a text that is
    // only "WHERE" passes.
    return start == 0 || text.at(start - 1) <= QLatin1Char(' ');
}

QString mustEnter(const QString &prompt, int number)
{
    // With no prompt the parameter is named by its number, so parameter 3 gives "C3".
    return QStringLiteral("You must enter value in \"%1\"")
        .arg(prompt.isEmpty() ? QStringLiteral("C%1").arg(number) : prompt);
}

} // namespace

SqlParamScan scanSqlParams(const QString &sql)
{
    // The same tokens the drivers read: what lies between two of them is
    // blanks only, and only there do tabs and line breaks count.
    SqlParamScan scan;
    // gap is the first position not yet searched for breaks; addBreaks covers only the text
    // between tokens, and the breaks come out in ascending order, which the lower_bound searches
    // below rely on.
    qsizetype gap = 0;
    const auto addBreaks = [&](qsizetype end) {
        for (; gap < end; ++gap)
            if (isBreak(sql.at(gap)))
                scan.breaks.append(gap);
    };
    for (const SqlToken &t : tokenizeSql(sql, SqlTokenize::KeepComments)) {
        addBreaks(t.start);
        gap = t.start + t.length;
        if (t.kind != SqlToken::Descriptor)
            continue;
        // The descriptor token must end in a quote that is not the first quote after the colon, so
        // a token holding only one quote throws.
        if (sql.at(gap - 1) != QLatin1Char('"') ||
            gap - 1 == sql.indexOf(QLatin1Char('"'), t.start))
            throw ConvertError(QStringLiteral("Unrecognizable param format ") + sql);
        // At most kMaxSqlParams (60) descriptors; the 61st throws.
        if (scan.params.size() >= kMaxSqlParams)
            throw ConvertError(QStringLiteral("Too many parameters"));
        scan.params.append(readDescriptor(t));
    }
    addBreaks(sql.size());
    return scan;
}

SqlParamPrompt::SqlParamPrompt(const QString &sql, SqlPromptMode mode,
                               const QStringList &rememberedValues, const QStringList &givenValues)
    : m_sql(sql), m_mode(mode), m_scan(scanSqlParams(sql))
{
    // Every given line must hold a semicolon, checked before any parameter, so a bad line fails
    // even if no parameter uses it.
    if (mode == SqlPromptMode::List) {
        for (const QString &line : givenValues)
            if (!line.contains(QLatin1Char(';')))
                throw ConvertError(
                    QStringLiteral("Illegal parameter format! Use format ParamName;ParamValue"));
    }
    // Returns the text after the first semicolon of the first line whose name part, trimmed and
    // capitalised, equals name; "from ;2020" matches FROM and gives "2020".
    auto listed = [](const QStringList &list, const QString &name) -> std::optional<QString> {
        for (const QString &line : list) {
            const qsizetype semicolon = line.indexOf(QLatin1Char(';'));
            if (semicolon >= 0 && line.left(semicolon).trimmed().toUpper() == name)
                return line.mid(semicolon + 1);
        }
        return std::nullopt;
    };

    const QList<SqlParam> &params = m_scan.params;
    for (int i = 0; i < params.size(); ++i) {
        const SqlParam &param = params.at(i);
        // An optional parameter is still required when it has no name or when the last break
        // before it is not a tab, since then nothing can be cut.
        const bool required =
            !param.optional || param.name.isEmpty() || !hasOpeningTab(param.start);
        // Parameters sharing a non-empty name reuse the first one's source, and the shared field
        // becomes required if any of them is; unnamed parameters never match.
        auto earlier = std::find_if(params.begin(), params.begin() + i, [&](const SqlParam &p) {
            return !param.name.isEmpty() && p.name == param.name;
        });
        if (earlier != params.begin() + i) {
            const Source shared = m_sources.at(int(earlier - params.begin()));
            if (shared.field >= 0)
                m_fields[shared.field].required = m_fields[shared.field].required || required;
            m_sources.append(shared);
            continue;
        }
        // In list mode a named parameter found in the given list takes that value and gets no
        // field; an unnamed one throws.
        if (mode == SqlPromptMode::List) {
            if (param.name.isEmpty())
                throw ConvertError(QStringLiteral("Parameter name is missing:") + param.descriptor);
            if (auto value = listed(givenValues, param.name)) {
                m_sources.append(Source{-1, *value});
                continue;
            }
        }
        SqlParamField field;
        // Named by the parameter's index, not the field's: if parameters 0 and 1 share a name,
        // parameter 2 gets the second field, named "C2".
        field.itemName = QStringLiteral("C%1").arg(i);
        field.prompt = param.prompt;
        field.type = param.type;
        field.name = param.name;
        field.required = required;
        if (!param.name.isEmpty())
            field.defaultText = listed(rememberedValues, param.name).value_or(QString());
        m_sources.append(Source{int(m_fields.size()), QString()});
        m_fields.append(field);
    }
}

bool SqlParamPrompt::needsDialog() const
{
    return m_mode == SqlPromptMode::Dialog ? hasParams() : !m_fields.isEmpty();
}

bool SqlParamPrompt::hasOpeningTab(qsizetype position) const
{
    const auto &breaks = m_scan.breaks;
    // The last break before position decides: a tab means the condition can be cut back to it, a
    // line break or no break means it cannot.
    auto after = std::lower_bound(breaks.begin(), breaks.end(), position);
    return after != breaks.begin() && m_sql.at(*(after - 1)) == QLatin1Char('\t');
}

qsizetype SqlParamPrompt::conditionEnd(qsizetype position) const
{
    const auto &breaks = m_scan.breaks;
    auto at = std::lower_bound(breaks.begin(), breaks.end(), position);
    if (at == breaks.end())
        return m_sql.size();
    // The first break at or after position ends the condition; a tab there is dropped with the
    // condition, a line break kept so the next line stays apart, and with no break the condition
    // runs to the end.
    return m_sql.at(*at) == QLatin1Char('\t') ? *at + 1 : *at;
}

// A stretch of the rebuilt text: a piece of the original SQL (origin is its
// offset there), a value's literal, or text put in by the rebuild itself.
struct SqlParamPrompt::Piece
{
    QString text;
    // Offset in m_sql, or -1 for text the rebuild put in; value marks a literal, skipped when
    // searching for tabs.
    qsizetype origin = -1;
    bool value = false;
};

QString SqlParamPrompt::rebuild(const QStringList &fieldValues, const SqlLiteralStyle &style,
                                const FormatSettings &fs) const
{
    const QList<SqlParam> &params = m_scan.params;
    if (params.isEmpty())
        return m_sql;
    const auto &breaks = m_scan.breaks;
    auto source = [&](qsizetype from, qsizetype to) {
        return Piece{m_sql.mid(from, to - from), from};
    };
    auto startOf = [&](int i) { return i < params.size() ? params.at(i).start : m_sql.size(); };

    // Back to the tab that opens the condition: only tabs and line breaks of
    // the SQL itself count, never characters inside a value.
    auto cutToOpeningTab = [&](QList<Piece> &out) {
        // Walks the pieces backwards; the first break found decides, a tab truncating there and
        // dropping all later pieces, a line break refusing the cut. Inserted " \t " pieces carry a
        // tab, so consecutive optional conditions still find their opening.
        for (qsizetype p = out.size() - 1; p >= 0; --p) {
            Piece &piece = out[p];
            if (piece.value)
                continue;
            qsizetype at = -1;
            if (piece.origin < 0) {
                at = piece.text.lastIndexOf(QLatin1Char('\t'));
            } else {
                auto it = std::lower_bound(breaks.begin(), breaks.end(),
                                           piece.origin + piece.text.size());
                // lower_bound on the piece's end leaves breaks before it; the last one counts only
                // if it lies inside this piece.
                if (it != breaks.begin() && *(it - 1) >= piece.origin)
                    at = *(it - 1) - piece.origin;
            }
            if (at < 0)
                continue;
            if (piece.text.at(at) != QLatin1Char('\t'))
                return false;
            piece.text.truncate(at);
            out.erase(out.begin() + p + 1, out.end());
            return true;
        }
        return false;
    };
    auto joined = [](const QList<Piece> &out) {
        QString text;
        for (const Piece &piece : out)
            text += piece.text;
        return text;
    };

    // The output starts with the SQL up to the first parameter's colon.
    QList<Piece> out{source(0, params.front().start)};
    for (int i = 0; i < params.size();) {
        const SqlParam &param = params.at(i);
        const Source &from = m_sources.at(i);
        const QString text = from.field >= 0 ? fieldValues.value(from.field) : from.listedValue;
        if (!text.isEmpty()) {
            const QString literal = sqlLiteral(parseSqlValue(text, param.type, fs), style);
            // Blanks around the literal keep it from running into the text on either side.
            out.append(Piece{QLatin1Char(' ') + literal + QLatin1Char(' '), -1, true});
            out.append(source(param.end, startOf(i + 1)));
            ++i;
            continue;
        }
        // An empty value must be cut out; with no opening tab it cannot be, and the prompt's "You
        // must enter value" error is thrown.
        if (!cutToOpeningTab(out))
            throw ConvertError(mustEnter(param.prompt, i));
        const QString kept = joined(out);
        // "... WHERE\t:"..."" with an empty value is cut back to "... WHERE", which ends with
        // WHERE and so gets " 1=1 " before the " \t ".
        if (endsWithWord(kept, QLatin1StringView("WHERE")) ||
            endsWithWord(kept, QLatin1StringView("HAVING")))
            out.append(Piece{QStringLiteral(" 1=1 ")});
        out.append(Piece{QStringLiteral(" \t ")});
        const qsizetype resume = conditionEnd(param.end);
        int next = i + 1;
        // Parameters starting inside the removed stretch are skipped along with it.
        while (next < params.size() && params.at(next).start < resume)
            ++next;
        out.append(source(resume, startOf(next)));
        i = next;
    }

    QString result = joined(out);
    // A text ending in the word HAVING loses those 6 letters and ends in a tab instead: "... GROUP
    // BY A HAVING " becomes "... GROUP BY A \t".
    if (endsWithWord(result, QLatin1StringView("HAVING"))) {
        qsizetype end = result.size();
        while (end > 0 && result.at(end - 1) <= QLatin1Char(' '))
            --end;
        result = result.left(end - 6) + QLatin1Char('\t');
    }
    return result;
}

QStringList SqlParamPrompt::givenWithAsked(const QStringList &givenValues,
                                           const QStringList &fieldValues) const
{
    // Given {"A;1"} and a field FROM answered "2020", the result is {"A;1", "FROM;2020"}; a
    // missing field value gives an empty text.
    QStringList result = givenValues;
    for (int f = 0; f < m_fields.size(); ++f)
        result << m_fields.at(f).name + QLatin1Char(';') + fieldValues.value(f);
    return result;
}

} // namespace dorvane
