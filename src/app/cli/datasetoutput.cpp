/*
 * Parses the --format and --blobs option values and writes a data set as delimited text: a line of
 * field names, then the records read in batches. The QTextStream overload flushes the command's
 * stream, wraps stdout in a QFile and passes it to the QIODevice overload, so the rows bypass the
 * stream's encoding but still follow its earlier output.
 */
#include "datasetoutput.h"

#include "common/errors.h"
#include "engine/dataset.h"

#include <QFile>
#include <QTextStream>
#include <cstdio>
#include <vector>

namespace dorvane::cli {

bool isTsv(const QString &format)
{
    // An empty value means the default, CSV.
    if (format.isEmpty() || format == QLatin1String("csv"))
        return false;
    if (format == QLatin1String("tsv"))
        return true;
    throw Error(QStringLiteral("unknown format %1 (csv or tsv)").arg(format));
}

DelimitedWriter::Binary binaryOutput(const QString &option)
{
    // Without --blobs, a blob is written as its size alone.
    if (option.isEmpty())
        return DelimitedWriter::Binary::Size;
    if (option == QLatin1String("hex"))
        return DelimitedWriter::Binary::Hex;
    if (option == QLatin1String("base64"))
        return DelimitedWriter::Binary::Base64;
    throw Error(QStringLiteral("unknown blob output %1 (hex or base64)").arg(option));
}

void writeDataSet(DataSet &dataSet, QIODevice &device, bool tsv, DelimitedWriter::Binary binary)
{
    DelimitedWriter out(device, tsv ? DelimitedWriter::Format::Tsv : DelimitedWriter::Format::Csv);
    out.setBinary(binary);
    const int count = dataSet.fieldCount();
    QStringList names;
    for (int i = 0; i < count; ++i)
        names.append(dataSet.field(i)->fieldName());
    out.writeTexts(names);
    // Read in batches, as a grid would, without moving the current record;
    // the values of a table's own fields come first in each record.
    constexpr qint64 kBatch = 1024;
    std::vector<Record> records;
    // Each pass asks for the next 1024 records from offset first. For 2500 records the reads
    // return 1024, 1024 and 452, and the short read ends the loop. For exactly 2048, a third read
    // returns 0 and ends it.
    for (qint64 first = 0;; first += kBatch) {
        const qint64 read = dataSet.readRecords(first, kBatch, records);
        for (qint64 i = 0; i < read; ++i)
            out.writeRecord(records[size_t(i)], count);
        if (read < kBatch)
            break;
    }
    out.flush();
}

void writeDataSet(DataSet &dataSet, QTextStream &out, bool tsv, DelimitedWriter::Binary binary)
{
    // Rows go straight to the file, past the text stream's encoding.
    out.flush();
    QFile standardOutput;
    standardOutput.open(stdout, QIODevice::WriteOnly);
    writeDataSet(dataSet, standardOutput, tsv, binary);
}

} // namespace dorvane::cli
