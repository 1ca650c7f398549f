/*
 * Turns a report and its query document into plain text and writes it to a file. reportDefinition
 * appends one block to the dumped layout for each local calculated column that has a calculator.
 * exportReportDefinition converts that text to UTF-8, writes it through a QSaveFile and raises
 * Error when opening, writing or committing fails.
 */
#include "reportdesigner/reportexport.h"

#include "common/errors.h"
#include "querydoc/tolmarcalculator.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"
#include "report/reportdump.h"

#include <QRegularExpression>
#include <QSaveFile>

namespace dorvane {

QString reportDefinition(const Report &report, const TTolmarDoc &doc)
{
    QString out = dumpReport(report);
    // Windows, old Mac and Unix line ends all split alike, so a program stored with \r\n leaves no
    // stray \r on its lines.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    for (int i = 0; i < doc.ColumnCount(); ++i) {
        const TTolmarColumn *column = doc.Columns(i);
        const TTolmarCalculator *calculator = column->Calculator();
        if (column->Kind() != TTolmarColumn::LocalCalculated || !calculator)
            continue;
        out += QStringLiteral("Field:") + column->ColumnId + u'\n';
        // A calculator in SQL mode contributes its SQL statement, and any other mode contributes
        // its expression.
        const QString &program = calculator->Mode() == TTolmarCalculator::IsSQLexpr
                                     ? calculator->SQLExpr()
                                     : calculator->Expression();
        for (const QString &line : program.split(lineBreak))
            out += QStringLiteral("   ") + line + u'\n';
    }
    return out;
}

void exportReportDefinition(const Report &report, const TTolmarDoc &doc, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        throw Error(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = reportDefinition(report, doc).toUtf8();
    // A short write and a failed commit raise the same message, and an uncommitted QSaveFile
    // leaves the target file untouched.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw Error(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}

} // namespace dorvane
