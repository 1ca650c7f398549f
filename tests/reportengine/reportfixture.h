#pragma once

// Small data sets and report skeletons shared by the report engine tests.
#include "reportengine/page.h"
#include "reportengine/pagestore.h"
#include "reportengine/report.h"
#include "reportengine/reportdata.h"
#include "reportengine/reportlabel.h"

#include <QStringList>
#include <algorithm>

namespace fixture {

using namespace dorvane;

// REGION, CITY, AMOUNT, PRICE: two regions, three cities, amounts 43 in all.
inline void fillSales(MemoryReportData &data, int rows = 5)
{
    data.addColumn(QStringLiteral("REGION"), FieldType::String);
    data.addColumn(QStringLiteral("CITY"), FieldType::String);
    data.addColumn(QStringLiteral("AMOUNT"), FieldType::Integer);
    data.addColumn(QStringLiteral("PRICE"), FieldType::Float);
    const QVector<QVector<QVariant>> all = {
        {QStringLiteral("N"), QStringLiteral("A"), 10, 1.25},
        {QStringLiteral("N"), QStringLiteral("A"), 20, 2.5},
        {QStringLiteral("N"), QStringLiteral("B"), 5, 0.75},
        {QStringLiteral("S"), QStringLiteral("C"), 7, 10.0},
        {QStringLiteral("S"), QStringLiteral("C"), 1, 0.5},
    };
    for (int i = 0; i < rows && i < all.size(); ++i)
        data.addRow(all.at(i));
}

// An expression control filling its band.
inline ReportExpr *addExpr(Report &report, ReportBand *band, const QString &expression,
                           bool reset = false)
{
    auto *e = report.createPrintable<ReportExpr>(band);
    e->setExpression(expression);
    e->setResetAfterPrint(reset);
    e->setBounds(0, 0, 30, 4);
    return e;
}

// The texts of a page: by column (left edge), then top to bottom; " / "
// where a new column starts.
inline QString pageText(const Page &page)
{
    QVector<TextRun> runs = page.texts;
    std::stable_sort(runs.begin(), runs.end(), [](const TextRun &a, const TextRun &b) {
        if (a.rect.left() != b.rect.left())
            return a.rect.left() < b.rect.left();
        return a.rect.top() < b.rect.top();
    });
    QString out;
    for (qsizetype i = 0; i < runs.size(); ++i) {
        if (i > 0)
            out += runs.at(i).rect.left() != runs.at(i - 1).rect.left() ? QStringLiteral(" / ")
                                                                        : QStringLiteral(" ");
        out += runs.at(i).text;
    }
    return out;
}

inline QStringList pageTexts(const PageStore &store)
{
    QStringList pages;
    for (int i = 0; i < store.pageCount(); ++i)
        pages.append(pageText(store.page(i)));
    return pages;
}

} // namespace fixture
