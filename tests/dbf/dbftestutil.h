#pragma once

// Helpers of the dBASE tests: table files written byte by byte from the
// published layouts (so that reading is tested against files this layer did
// not write), rows read back through a source, and python3-dbfread as an
// independent reader of the files we write.

#include "engine/connection.h"
#include "engine/drivers/standard/sqlover/directorydriver.h"
#include "engine/recordsource.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QtEndian>

namespace dbftest {

struct FieldSpec
{
    QByteArray name;
    char type;
    int length;
    int decimals = 0;
    quint8 flags = 0; // FoxPro field flags
};

inline QByteArray le16(int v)
{
    QByteArray b(2, '\0');
    qToLittleEndian<quint16>(quint16(v), b.data());
    return b;
}

inline QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(v, b.data());
    return b;
}

inline QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian<quint32>(v, b.data());
    return b;
}

inline QByteArray le64(quint64 v)
{
    QByteArray b(8, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

inline QByteArray be64(quint64 v)
{
    QByteArray b(8, '\0');
    qToBigEndian(v, b.data());
    return b;
}

// A table file: header, descriptors (32 bytes, or 48 for dBASE 7), records
// given as their bytes after the deletion flag, each with its flag.
struct TableImage
{
    quint8 version = 0x03;
    quint8 languageDriver = 0;
    quint8 tableFlags = 0;
    bool level7 = false;
    bool visualFoxPro = false;
    QList<FieldSpec> fields;
    QList<QByteArray> records; // including the leading ' ' or '*'

    int recordLength() const
    {
        int n = 1;
        for (const FieldSpec &f : fields)
            n += f.length;
        return n;
    }

    QByteArray bytes() const
    {
        const int descSize = level7 ? 48 : 32;
        const int first = level7 ? 68 : 32;
        const int headerLength =
            first + int(fields.size()) * descSize + 1 + (visualFoxPro ? 263 : 0);
        QByteArray h(first, '\0');
        h[0] = char(version);
        h[1] = char(124); // 2024
        h[2] = 5;
        h[3] = 17;
        h.replace(4, 4, le32(quint32(records.size())));
        h.replace(8, 2, le16(headerLength));
        h.replace(10, 2, le16(recordLength()));
        h[28] = char(tableFlags);
        h[29] = char(languageDriver);
        int offset = 1;
        for (const FieldSpec &f : fields) {
            QByteArray d(descSize, '\0');
            if (level7) {
                d.replace(0, f.name.size(), f.name);
                d[32] = f.type;
                d[33] = char(f.length);
                d[34] = char(f.decimals);
            } else {
                d.replace(0, f.name.size(), f.name);
                d[11] = f.type;
                if (visualFoxPro)
                    d.replace(12, 4, le32(quint32(offset)));
                d[16] = char(f.length);
                d[17] = char(f.decimals);
                d[18] = char(f.flags);
            }
            offset += f.length;
            h.append(d);
        }
        h.append('\r');
        if (visualFoxPro)
            h.append(QByteArray(263, '\0'));
        for (const QByteArray &r : records) {
            Q_ASSERT(r.size() == recordLength());
            h.append(r);
        }
        h.append('\x1a');
        return h;
    }
};

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    f.write(bytes);
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Blank-padded text of a fixed width.
inline QByteArray pad(const QByteArray &text, int width, char fill = ' ')
{
    QByteArray b = text.left(width);
    b.append(QByteArray(width - b.size(), fill));
    return b;
}

inline QByteArray rightAligned(const QByteArray &text, int width)
{
    return QByteArray(width - text.size(), ' ') + text;
}

inline std::unique_ptr<dorvane::Connection>
connectDirectory(const QString &path, const QString &driver = QStringLiteral("STANDARD"),
                 const QStringList &extra = {})
{
    dorvane::DirectoryDriver d(driver, driver == u"FOXPRO" ? dorvane::DbfFlavour::FoxPro
                                                           : dorvane::DbfFlavour::DBase);
    dorvane::ConnectParams params;
    params.driverName = driver;
    params.params = QStringList{QStringLiteral("PATH=") + path} + extra;
    return d.connect(params);
}

inline std::unique_ptr<dorvane::TableSource> openTable(dorvane::Connection &c, const QString &name,
                                                       bool readOnly = false,
                                                       bool exclusive = false)
{
    dorvane::TableOpenOptions o;
    o.tableName = name;
    o.readOnly = readOnly;
    o.exclusive = exclusive;
    return c.openTable(o);
}

// Every row of a source in its current order.
inline QList<QVariantList> readAll(dorvane::RecordSource &source)
{
    QList<QVariantList> rows;
    const int n = int(source.fieldDefs().size());
    dorvane::Record r(n);
    for (qint64 i = 0; source.readRow(i, r); ++i) {
        QVariantList row;
        for (int j = 0; j < n; ++j)
            row.append(r[j]);
        rows.append(row);
    }
    return rows;
}

inline QVariantList column(const QList<QVariantList> &rows, int index)
{
    QVariantList out;
    for (const QVariantList &r : rows)
        out.append(r.value(index));
    return out;
}

inline dorvane::Record record(const QVariantList &values)
{
    dorvane::Record r(int(values.size()));
    for (int i = 0; i < values.size(); ++i)
        r[i] = values[i];
    return r;
}

// The records of a table as python3-dbfread reads them, one JSON object per
// record: dates as ISO text, memos as text, binary values as hex.
inline QJsonArray dbfreadRecords(const QString &path, bool includeDeleted = false)
{
    static const char *const script = R"(
import sys, json, datetime, decimal
from dbfread import DBF
table = DBF(sys.argv[1], char_decode_errors='strict', load=True)
def plain(v):
    if isinstance(v, (datetime.date, datetime.datetime)):
        return v.isoformat()
    if isinstance(v, decimal.Decimal):
        return float(v)
    if isinstance(v, bytes):
        return 'hex:' + v.hex()
    return v
rows = table.deleted if sys.argv[2] == '1' else table.records
out = {'encoding': table.encoding, 'records': [{k: plain(v) for k, v in r.items()} for r in rows]}
print(json.dumps(out))
)";
    QString python = QStringLiteral("/usr/bin/python3");
    if (!QFileInfo::exists(python))
        python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    QProcess p;
    p.start(python, {QStringLiteral("-c"), QString::fromLatin1(script), path,
                     includeDeleted ? QStringLiteral("1") : QStringLiteral("0")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning().noquote() << "dbfread failed:" << p.readAllStandardError();
        return QJsonArray();
    }
    const QJsonObject doc = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    return doc.value(QStringLiteral("records")).toArray();
}

// A production index file (.mdx, .cdx) as tests/dbf/indexfiles.py reads
// it: an independent reader that walks each tag's tree and checks its
// shape.  types names the key types of .cdx tags that are not text
// ("SCORE=N").  The result holds "tags" and "errors".
inline QJsonObject indexFileContents(const QString &path, const QStringList &types = {})
{
    const QString script = QFINDTESTDATA("indexfiles.py");
    QString python = QStringLiteral("/usr/bin/python3");
    if (!QFileInfo::exists(python))
        python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    QProcess p;
    p.start(python, QStringList{script, path} + types);
    if (script.isEmpty() || !p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning().noquote() << "indexfiles.py failed:" << p.readAllStandardError();
        return QJsonObject{{QStringLiteral("errors"), QJsonArray{QStringLiteral("no reader")}}};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// One tag of indexFileContents, or an empty object.
inline QJsonObject indexFileTag(const QJsonObject &contents, const QString &name)
{
    for (const QJsonValue &t : contents.value(QStringLiteral("tags")).toArray()) {
        if (t.toObject().value(QStringLiteral("name")).toString() == name)
            return t.toObject();
    }
    return QJsonObject();
}

// The record numbers of a tag's keys, in the file's order.
inline QList<int> indexFileRecords(const QJsonObject &tag)
{
    QList<int> out;
    for (const QJsonValue &k : tag.value(QStringLiteral("keys")).toArray())
        out.append(k.toArray().at(1).toInt());
    return out;
}

} // namespace dbftest
