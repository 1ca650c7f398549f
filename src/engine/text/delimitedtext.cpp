/*
 * Turns text into CSV fields and reads CSV or TSV text back into rows of fields. readDelimited
 * picks a reader by format, and each reader returns one QStringList per row. Both readers keep a
 * null QString for an absent value apart from an empty text.
 */
#include "engine/text/delimitedtext.h"

#include "common/errors.h"

namespace dorvane {

QString csvField(QStringView text, bool quoteEmpty)
{
    // Without quoteEmpty, an empty text comes back unquoted.
    bool quote = quoteEmpty && text.isEmpty();
    for (QChar c : text) {
        if (c == u',' || c == u'"' || c == u'\n' || c == u'\r') {
            quote = true;
            break;
        }
    }
    if (!quote)
        return text.toString();
    QString out;
    // The two extra places are for the enclosing marks; doubled marks may grow it further, as a"b
    // becomes "a""b".
    out.reserve(text.size() + 2);
    out += u'"';
    for (QChar c : text) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
    return out;
}

namespace {

QList<QStringList> readCsv(QStringView s)
{
    QList<QStringList> rows;
    QStringList row;
    const qsizetype n = s.size();
    qsizetype i = 0;
    // One field per turn; i stands at its first character.
    while (i < n) {
        QString field;
        if (s[i] == u'"') {
            const qsizetype open = i++;
            field = QString(0, QChar()); // quoted: empty, never null
            for (;;) {
                if (i >= n)
                    throw DatabaseError(
                        QStringLiteral("The quotation mark at character %1 is never closed.")
                            .arg(open + 1));
                if (s[i] == u'"') {
                    // Inside quotes, a doubled mark stands for one literal mark.
                    if (i + 1 < n && s[i + 1] == u'"') {
                        field += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += s[i++];
            }
            // Anything between the closing mark and the delimiter is kept.
            while (i < n && s[i] != u',' && s[i] != u'\n' && s[i] != u'\r')
                field += s[i++];
        } else {
            const qsizetype start = i;
            while (i < n && s[i] != u',' && s[i] != u'\n' && s[i] != u'\r')
                ++i;
            // An empty unquoted field keeps the default null QString.
            if (i > start)
                field = s.mid(start, i - start).toString();
        }
        row.append(field);
        if (i < n && s[i] == u',') {
            ++i;
            // A comma before a line break or the end adds a null last field, so "a,\n" reads as
            // ["a", null]. Otherwise reading goes on to the next field of the same row.
            if (i == n || s[i] == u'\n' || s[i] == u'\r')
                row.append(QString()); // a last empty field
            else
                continue;
        }
        // CR, LF or CRLF ends the row. An empty line gives a row of one null field, and a final
        // line break leaves no row behind, since i reaches n.
        if (i < n && s[i] == u'\r')
            ++i;
        if (i < n && s[i] == u'\n')
            ++i;
        rows.append(std::exchange(row, {}));
    }
    return rows;
}

QList<QStringList> readTsv(QStringView s)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool any = false; // the field holds something
    auto endField = [&] {
        row.append(any ? field : QString());
        field.clear();
        any = false;
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'\t') {
            endField();
        } else if (c == u'\n' || c == u'\r') {
            // CRLF counts as a single break.
            if (c == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n')
                ++i;
            endField();
            rows.append(std::exchange(row, {}));
        } else if (c == u'\\' && i + 1 < s.size()) {
            const QChar e = s[++i];
            field += e == u't'   ? QChar(u'\t')
                     : e == u'n' ? QChar(u'\n')
                     : e == u'r' ? QChar(u'\r')
                                 : e;
            any = true;
        } else {
            field += c;
            any = true;
        }
    }
    // Emits a last row that lacks a line break. After a final break, row is empty and any false,
    // so no empty row is added.
    if (any || !row.isEmpty()) {
        endField();
        rows.append(row);
    }
    return rows;
}

} // namespace

QList<QStringList> readDelimited(QStringView text, DelimitedFormat format)
{
    // Any format other than Csv reads as TSV.
    return format == DelimitedFormat::Csv ? readCsv(text) : readTsv(text);
}

} // namespace dorvane
