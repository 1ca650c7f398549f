// Totals of a numeric column over every row, and the local calculation
// switches that choose them.
#include "desktop/desktopcontroller.h"

#include "common/errors.h"
#include "desktop/desktopcommands.h"
#include "desktop/tolmardesktop.h"
#include "engine/database.h"
#include "engine/field.h"
#include "engine/query.h"
#include "querydoc/calculatedcolumns.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"

namespace dorvane {

// Builds the switches by position, so this order must match the order of the members of
// TotalsSwitches.
TotalsSwitches DesktopController::switchesOf(const TTolmarColumn &column)
{
    const TLookupProps &l = column.Lookup;
    return {l.Sum, l.Min, l.Max, l.Avg, l.Cnt, l.Null, l.Zero};
}

// One CRLF-ended line per total, always in the order Sum, Min, Max, Avg, Count. A switched-off
// Sum, Min, Max or Avg still leaves an empty line, while Count is left out entirely when off.
QString DesktopController::totalsText(const FieldTotals &totals, const TotalsSwitches &switches)
{
    QString text;
    auto line = [&text](bool on, const char *name, const std::optional<double> &value) {
        if (on) {
            text += QLatin1String(name) + QStringLiteral("=\t");
            // A switched-on total with no value (every row null) shows its name with nothing after
            // the tab. Values print with five decimals, e.g. 2.5 as 2.50000.
            if (value)
                text += QString::number(*value, 'f', 5);
        }
        text += QStringLiteral("\r\n");
    };
    line(switches.sum, "Sum", totals.sum);
    line(switches.min, "Min", totals.min);
    line(switches.max, "Max", totals.max);
    // Zeros left out of the average leave the sum as it is.
    std::optional<double> avg = totals.avg;
    // Example: count 10, nullCount 2, zeroCount 3, sum 25 gives avg 25/8 = 3.125 normally and 25/5
    // = 5 with zeros skipped. When every row is null or zero the average is left empty.
    if (switches.skipZeros && avg) {
        const qint64 values = totals.count - totals.nullCount - totals.zeroCount;
        avg = values > 0 ? std::optional<double>(totals.sum / double(values)) : std::nullopt;
    }
    line(switches.avg, "Avg", avg);
    // Count starts from all rows, nulls included, and each skip switch subtracts its own count.
    // skipNulls affects nothing else, because the average already leaves nulls out.
    if (switches.cnt) {
        qint64 count = totals.count;
        if (switches.skipNulls)
            count -= totals.nullCount;
        if (switches.skipZeros)
            count -= totals.zeroCount;
        text += QStringLiteral("Count=\t") + QString::number(count) + QStringLiteral("\r\n");
    }
    return text;
}

// Fills m_totals for asked and marks the active document's totals as done. While the query is
// closed it does nothing, so totals() then finds no entry.
void DesktopController::computeTotals(Field *asked)
{
    Query *q = query();
    if (!q || !q->isActive())
        return;
    // The database totals the asked column alone in one statement; a scan
    // reads every row once, so it totals every numeric column at once.
    std::vector<FieldTotals> one(1);
    // The statement path appends to the cache, so columns totalled earlier stay cached. The scan
    // path below replaces the whole cache.
    if (totalsByStatement({asked}, one)) {
        m_totals.emplace_back(asked, one.front());
        if (TTolmarDoc *doc = activeDoc())
            doc->TotalsDone = true;
        return;
    }
    m_totals.clear();
    std::vector<Field *> fields;
    // Only numeric columns are collected, and the scan totals each of them, not just asked.
    for (int i = 0; i < q->fieldCount(); ++i) {
        if (isNumericType(q->field(i)->dataType()))
            fields.push_back(q->field(i));
    }
    std::vector<FieldTotals> totals(fields.size());
    scanResult(*q, QStringLiteral("Totals..."), [&](const Record &record) {
        for (size_t f = 0; f < fields.size(); ++f) {
            FieldTotals &t = totals[f];
            // count includes null rows. sum, min and max use non-null values only, and zeros still
            // take part in all three.
            ++t.count;
            const QVariant &v = fields[f]->valueIn(record);
            if (!v.isValid()) {
                ++t.nullCount;
                continue;
            }
            const double value = v.toDouble();
            t.sum += value;
            if (!t.min || value < *t.min)
                t.min = value;
            if (!t.max || value > *t.max)
                t.max = value;
            if (value == 0)
                ++t.zeroCount;
        }
    });
    for (size_t f = 0; f < fields.size(); ++f) {
        FieldTotals &t = totals[f];
        // The average is over non-null values with zeros included, e.g. values 4, 0 and null give
        // count 3 and avg 4/2 = 2.
        const qint64 values = t.count - t.nullCount;
        if (values > 0)
            t.avg = t.sum / double(values);
        m_totals.emplace_back(fields[f], t);
    }
    if (TTolmarDoc *doc = activeDoc())
        doc->TotalsDone = true;
}

// The totals of a result that holds exactly the rows of its statement, by
// one aggregate statement over it in the database: no row travels.  A
// filtered result, calculated fields, parameters still bound, or a
// database that refuses the statement leave it to the scan.
bool DesktopController::totalsByStatement(const std::vector<Field *> &fields,
                                          std::vector<FieldTotals> &totals)
{
    Query *q = query();
    Database *database = q ? q->database() : nullptr;
    if (!database || !database->isConnected() || q->isFiltered() ||
        q->state() != DataSetState::Browse || !q->params().isEmpty())
        return false;
    for (int i = 0; i < q->fieldCount(); ++i) {
        if (q->field(i)->isCalculated())
            return false;
    }
    try {
        const SqlStyle style = database->sqlStyle();
        // Column 0 of the aggregate row is the row count. Each field then takes five columns
        // starting at 1 + 5*f: SUM, MIN, MAX, COUNT of non-null values and the number of zeros.
        // For f = 1 these are columns 6 to 10.
        QStringList parts{QStringLiteral("COUNT(*)")};
        for (const Field *field : fields) {
            const QString name = QStringLiteral("R_.") + style.quoteName(field->fieldName());
            parts << QStringLiteral("SUM(%1)").arg(name) << QStringLiteral("MIN(%1)").arg(name)
                  << QStringLiteral("MAX(%1)").arg(name) << QStringLiteral("COUNT(%1)").arg(name)
                  << QStringLiteral("SUM(CASE WHEN %1 = 0 THEN 1 ELSE 0 END)").arg(name);
        }
        Query aggregate;
        aggregate.setDatabase(database);
        // The result's own statement becomes a derived table named R_, which is why every name
        // above is prefixed with R_. and quoted in the database's style.
        aggregate.setSqlText(QStringLiteral("SELECT ") + parts.join(QStringLiteral(", ")) +
                             QStringLiteral(" FROM (") + q->sqlText() + QStringLiteral(") R_"));
        aggregate.open();
        const qint64 rows = aggregate.field(0)->asInteger();
        for (size_t f = 0; f < fields.size(); ++f) {
            FieldTotals &t = totals[f];
            const int at = 1 + int(f) * 5;
            t.count = rows;
            const qint64 values = aggregate.field(at + 3)->asInteger();
            // COUNT of a column skips nulls, so rows minus it is the null count, e.g. 10 rows with
            // COUNT 7 give nullCount 3.
            t.nullCount = rows - values;
            t.zeroCount = aggregate.field(at + 4)->asInteger();
            // With no non-null value, sum, min, max and avg are left as they were, just as the
            // scan leaves them for an all-null column.
            if (values > 0) {
                t.sum = aggregate.field(at)->asFloat();
                t.min = aggregate.field(at + 1)->asFloat();
                t.max = aggregate.field(at + 2)->asFloat();
                t.avg = t.sum / double(values);
            }
        }
    } catch (const Error &) {
        // Any Error resets the partly filled totals, so the scan starts from empty ones.
        totals.assign(fields.size(), FieldTotals());
        return false;
    }
    return true;
}

// Returns the cached totals of a numeric field of the open result, computing them at most once per
// call. It returns nullptr when the field, document or result is missing, when the field is not
// numeric, or when computing produced no entry for the field.
const FieldTotals *DesktopController::totals(Field *field)
{
    TTolmarDoc *doc = activeDoc();
    if (!field || !doc || !queryOpen() || !isNumericType(field->dataType()))
        return nullptr;
    // While TotalsDone is false the cached entries belong to an earlier result, so they are
    // dropped before the lookup.
    if (!doc->TotalsDone)
        m_totals.clear();
    // Pass 0 looks up the field and then computes; pass 1 only looks up again, so a second miss
    // returns nullptr instead of computing again.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto &entry : m_totals) {
            if (entry.first == field)
                return &entry.second;
        }
        if (pass == 0)
            computeTotals(field);
    }
    return nullptr;
}

QString DesktopController::showTotals(Field *field)
{
    const TTolmarColumn *column = columnOf(field);
    if (!column || !field || !queryOpen() || !isNumericType(field->dataType()))
        return QString();
    const TotalsSwitches switches = switchesOf(*column);
    QString text;
    // Only the five totals count here; the two skip switches on their own choose nothing to show.
    if (!switches.sum && !switches.min && !switches.max && !switches.avg && !switches.cnt) {
        // Nothing to compute: the user hears how to choose.
        text = QStringLiteral("No totals chosen: double-click the column title to choose them");
    } else {
        const FieldTotals *t = totals(field);
        if (!t)
            return QString();
        text = totalsText(*t, switches);
    }
    // The text is returned whether or not a window is there to show it.
    if (m_ui)
        m_ui->showTotalsHint(text);
    return text;
}

// Lets the user choose the column's switches. Returns true only when the dialog was accepted.
bool DesktopController::localCalculation(Field *field)
{
    TTolmarColumn *column = columnOf(field);
    TTolmarDoc *doc = activeDoc();
    if (!column || !doc || !queryOpen())
        return false;
    // Only these field types open the dialog; every other type returns false.
    switch (field->dataType()) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
    case FieldType::AutoInc:
        break;
    default:
        return false;
    }
    const auto &dialog = m_launcher.windows().totalsDialog;
    if (!dialog)
        return false;
    // The column's field name (or the result field's name when the column has none), then a colon
    // and the column caption, e.g. AMOUNT:Total amount.
    const QString windowCaption =
        (column->FieldName.isEmpty() ? field->fieldName() : column->FieldName) + u':' +
        column->Caption;
    if (!dialog(*column, windowCaption))
        return false;
    // An accepted dialog counts as a change to the document, and the cached totals are cleared
    // before the next request.
    doc->Saved = false;
    clearTotals();
    return true;
}

} // namespace dorvane
