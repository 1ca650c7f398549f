// Data set over ten million in-memory rows: open, last record, a random
// page of rows and a full scan through the cursor, each as a ratio of a
// plain scan over the same rows kept in a std::vector.  Also: heap
// allocations per record while scanning (the cursor path should make
// none) and the memory a grid model uses while it pages through every row.
//
//     bench_engine [rows]

#include "engine/connection.h"
#include "engine/database.h"
#include "engine/datalink.h"
#include "engine/datasetmodel.h"
#include "engine/recordsource.h"
#include "engine/session.h"
#include "engine/table.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

std::atomic<long long> g_allocations{0};

long long residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> parts = statm.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLongLong() * 4 : -1;
}

struct PlainRow
{
    qint32 id;
    char16_t code[8];
    qint64 amount;
    qint32 day;
};

template <typename F> double timeMs(F f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

void *operator new(std::size_t size)
{
    ++g_allocations;
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void *p) noexcept
{
    std::free(p);
}

void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}

int main(int argc, char **argv)
{
    using namespace dorvane;
    QCoreApplication app(argc, argv);
    const qint64 rows = argc > 1 ? QByteArray(argv[1]).toLongLong() : 10'000'000;
    std::printf("rows: %lld\n", rows);

    Session session;
    Database database(&session);
    database.setDriverName(QStringLiteral("MEMORY"));
    database.connect();
    Table table;
    table.setDatabase(&database);
    table.setTableName(QStringLiteral("BIG"));
    table.setFieldDefs({FieldDef("ID", FieldType::Integer), FieldDef("CODE", FieldType::String, 8),
                        FieldDef("AMOUNT", FieldType::Currency), FieldDef("DAY", FieldType::Date)});
    table.setIndexDefs(
        {IndexDef{QString(), QStringLiteral("ID"), true, true, false, false, QString()}});
    table.createTable();

    // Load through the driver directly: the benchmark is about reading.
    std::vector<PlainRow> plain(static_cast<size_t>(rows));
    const long long rssBeforeLoad = residentKiB();
    const double loadMs = timeMs([&] {
        std::unique_ptr<TableSource> src =
            database.connection()->openTable({QStringLiteral("BIG"), QString(), true, false});
        Record r(4);
        const QDate base(2000, 1, 1);
        for (qint64 i = 0; i < rows; ++i) {
            PlainRow &p = plain[size_t(i)];
            p.id = qint32(i);
            const QString code = QStringLiteral("C%1").arg(i % 10000000, 7, 10, QLatin1Char('0'));
            std::copy(code.utf16(), code.utf16() + 8, p.code);
            p.amount = (i * 37) % 100000;
            p.day = qint32(base.toJulianDay() + i % 3650);
            r[0] = p.id;
            r[1] = code;
            r[2] = QVariant::fromValue(Currency::fromRaw(p.amount));
            r[3] = QDate::fromJulianDay(p.day);
            src->insertRow(r);
        }
    });
    std::printf("load: %.0f ms, table and copy: %lld MiB\n", loadMs,
                (residentKiB() - rssBeforeLoad) / 1024);

    // Reference: a full scan of the plain vector.
    long long plainSum = 0;
    const double plainMs = timeMs([&] {
        for (const PlainRow &p : plain)
            plainSum += p.id + p.amount + p.code[7];
    });
    std::printf("reference scan of std::vector: %.2f ms (sum %lld)\n", plainMs, plainSum);
    const double reference = std::max(plainMs, 0.001);

    const double openMs = timeMs([&] { table.open(); });
    const double lastMs = timeMs([&] { table.last(); });
    const qint64 count = table.recordCount();

    std::vector<Record> page;
    constexpr int kPages = 100;
    QRandomGenerator random(42);
    const double pagesMs = timeMs([&] {
        for (int i = 0; i < kPages; ++i)
            table.readRecords(qint64(random.bounded(quint64(count))), 50, page);
    });

    Field *id = table.fieldByName(u"ID");
    Field *code = table.fieldByName(u"CODE");
    Field *amount = table.fieldByName(u"AMOUNT");
    long long cursorSum = 0;
    long long allocationsBefore = 0;
    long long allocationsAfter = 0;
    auto add = [&] {
        const QVariant &text = code->value();
        cursorSum += id->asInteger() + amount->asCurrency().raw() +
                     static_cast<const QString *>(text.constData())->at(7).unicode();
    };
    const double scanMs = timeMs([&] {
        table.first();
        add();
        allocationsBefore = g_allocations.load();
        for (table.next(); !table.eof(); table.next())
            add();
        allocationsAfter = g_allocations.load();
    });

    std::printf("open:         %10.3f ms  ratio %8.4f\n", openMs, openMs / reference);
    std::printf("last:         %10.3f ms  ratio %8.4f  (record %lld of %lld)\n", lastMs,
                lastMs / reference, table.recordNumber(), count);
    std::printf("random page:  %10.3f ms  ratio %8.4f  (50 rows, mean of %d)\n", pagesMs / kPages,
                pagesMs / kPages / reference, kPages);
    std::printf("full scan:    %10.3f ms  ratio %8.4f  (%s)\n", scanMs, scanMs / reference,
                cursorSum == plainSum ? "same sum" : "SUMS DIFFER");
    std::printf("allocations per record while scanning: %.4f\n",
                double(allocationsAfter - allocationsBefore) /
                    double(std::max<qint64>(count - 1, 1)));

    // A grid model paging through every row keeps a bounded cache.
    DataSource source(&table);
    DataSetModel model;
    model.setDataSource(&source);
    const long long rssBefore = residentKiB();
    long long peak = rssBefore;
    const double modelMs = timeMs([&] {
        for (int row = 0; row < model.rowCount(); row += 7) {
            model.index(row, 1).data();
            if (row % 1000003 == 0)
                peak = std::max(peak, residentKiB());
        }
    });
    std::printf(
        "grid model over every 7th row: %.0f ms, resident growth %lld KiB, cache pages %d\n",
        modelMs, std::max(peak, residentKiB()) - rssBefore, model.cachedPages());
    return cursorSum == plainSum ? 0 : 1;
}
