/*
 * Defines the "print" command, which writes a table as a banded list report to PDF. Rows reach the
 * report in one of two ways. They come straight from the open table through DataSetReportData when
 * no grouping is asked for or when an index keeps each group's rows together. When grouping has no
 * such index, they are copied into MemoryReportData and stably sorted on the group field. The
 * group and sum fields are checked against the opened table before writeListReportPdf is called.
 */
#include "builtincommands.h"

#include "cliargs.h"
#include "clisession.h"
#include "common/errors.h"
#include "engine/field.h"
#include "engine/fieldtype.h"
#include "engine/table.h"
#include "reportengine/datasetreportdata.h"
#include "reportengine/listreport.h"
#include "reportengine/reportdata.h"

#include <QDir>
#include <algorithm>

namespace dorvane::cli {

namespace {

// The index that keeps the rows of one group together: one whose first
// field is the group field.
QString indexLeadingWith(Table &table, const QString &field)
{
    // Only plain field indexes count: an expression index is skipped, the first match in indexDefs
    // order wins, and the field name compares without case.
    for (const IndexDef &ix : table.indexDefs()) {
        const QStringList fields = ix.fieldList();
        if (ix.expression.isEmpty() && !fields.isEmpty() &&
            fields.first().compare(field, Qt::CaseInsensitive) == 0)
            return ix.name;
    }
    return QString();
}

// Sort order for the in-memory path: an invalid QVariant (null) comes before every value, and two
// nulls compare equal.
bool lessValue(const QVariant &a, const QVariant &b)
{
    if (!a.isValid() || !b.isValid())
        return !a.isValid() && b.isValid(); // nulls first
    // An unordered comparison result, as between values that cannot be compared, counts as not
    // less.
    return QVariant::compare(a, b) == QPartialOrdering::Less;
}

// The rows of an open table, in memory, in the order of one field (rows
// with equal values keep the table's order).
void loadSorted(Table &table, const QString &sortField, MemoryReportData &data)
{
    const Field *key = table.findField(sortField);
    if (!key)
        throw Error(QStringLiteral("Field '%1' not found").arg(sortField));
    // The field's position is used to reach the key in each row vector, whose columns follow the
    // table's field order.
    const int keyNo = key->index();
    for (int i = 0; i < table.fieldCount(); ++i)
        data.addColumn(table.field(i)->fieldName(), table.field(i)->dataType());
    QVector<QVector<QVariant>> rows;
    // The whole table is read into memory before any sorting happens.
    for (table.first(); !table.eof(); table.next()) {
        QVector<QVariant> row;
        row.reserve(table.fieldCount());
        for (int i = 0; i < table.fieldCount(); ++i)
            row.append(table.field(i)->value());
        rows.append(std::move(row));
    }
    // stable_sort keeps the table's read order among equal keys, so two rows with CUSTNO 7 stay in
    // the order the table gave them.
    std::stable_sort(rows.begin(), rows.end(), [keyNo](const auto &a, const auto &b) {
        return lessValue(a[keyNo], b[keyNo]);
    });
    for (auto &row : rows)
        data.addRow(std::move(row));
}

} // namespace

// A table printed to PDF as a banded report: title, column headers, the
// records, optionally grouped by one field with sums per group, page
// numbers and grand totals.
Command printCommand()
{
    Command c;
    c.name = QStringLiteral("print");
    c.usage = QStringLiteral("ALIAS TABLE --pdf FILE [--group FIELD] [--sum FIELD]... "
                             "[--title TEXT] [--index NAME] [--landscape]");
    c.summary = QStringLiteral("print a table as a report to a PDF file");
    c.example = QStringLiteral(
        "dorvane-cli print ~/demo ORDERS --pdf orders.pdf --group CUSTNO --sum AMOUNT");
    c.needsGui = true;
    c.run = [usage = QStringLiteral("dorvane-cli print ") + c.usage](const QStringList &args,
                                                                     QTextStream &out) {
        const CliArgs a = CliArgs::parse(args, usage, 2,
                                         {QStringLiteral("--pdf"), QStringLiteral("--group"),
                                          QStringLiteral("--sum"), QStringLiteral("--title"),
                                          QStringLiteral("--index")},
                                         {QStringLiteral("--landscape")});
        const QString pdf = a.value(QStringLiteral("--pdf"));
        if (pdf.isEmpty())
            throw Error(QStringLiteral("usage: ") + usage);
        ListReportOptions options;
        // The title defaults to the table name.
        options.title = a.value(QStringLiteral("--title"), a.positional[1]);
        options.groupField = a.value(QStringLiteral("--group"));
        // "--sum A,B --sum C" gives A, B and C, and empty pieces such as the one in "A,,B" are
        // dropped.
        for (const QString &sum : a.all(QStringLiteral("--sum")))
            options.sumFields.append(sum.split(u',', Qt::SkipEmptyParts));
        options.landscape = a.isSet(QStringLiteral("--landscape"));

        CliSession cli;
        Table table;
        table.setDatabase(&cli.open(a.positional[0]));
        table.setTableName(a.positional[1]);
        table.setReadOnly(true);
        QString index = a.value(QStringLiteral("--index"));
        bool sortInMemory = false;
        // An explicit --index is used as given. Only when grouping without one is an index looked
        // up (before open, from indexDefs), and when none leads with the group field the rows are
        // sorted in memory instead.
        if (!options.groupField.isEmpty() && index.isEmpty()) {
            index = indexLeadingWith(table, options.groupField);
            sortInMemory = index.isEmpty();
        }
        // An empty name leaves the table in its default order.
        table.setIndexName(index);
        table.open();
        if (!options.groupField.isEmpty() && !table.findField(options.groupField))
            throw Error(QStringLiteral("Field '%1' not found").arg(options.groupField));
        for (const QString &sum : std::as_const(options.sumFields)) {
            const Field *field = table.findField(sum);
            if (!field)
                throw Error(QStringLiteral("Field '%1' not found").arg(sum));
            // Each --sum field must exist and be numeric, and the check happens before any page is
            // drawn.
            if (!isNumericType(field->dataType()))
                throw Error(QStringLiteral("Field '%1' is not a number field and cannot be summed")
                                .arg(sum));
        }

        int pages = 0;
        // Both paths pass the same options and file name, and writeListReportPdf returns the page
        // count that is printed.
        if (sortInMemory) {
            MemoryReportData data(a.positional[1]);
            loadSorted(table, options.groupField, data);
            pages = writeListReportPdf(data, options, pdf);
        } else {
            DataSetReportData data(table, a.positional[1]);
            pages = writeListReportPdf(data, options, pdf);
        }
        out << QDir::toNativeSeparators(pdf) << ": " << pages << (pages == 1 ? " page" : " pages")
            << '\n';
        return 0;
    };
    return c;
}

} // namespace dorvane::cli
