#pragma once

#include "engine/text/delimitedtext.h"

#include <QString>

class QIODevice;
class QTextStream;

namespace dorvane {
class DataSet;
}

namespace dorvane::cli {

// "csv" (the default) or "tsv"; throws dorvane::Error for anything else.
bool isTsv(const QString &format);

// The value of --blobs: empty for the size alone, "hex" or "base64";
// throws dorvane::Error for anything else.
DelimitedWriter::Binary binaryOutput(const QString &option);

// Writes an open data set from its first record as delimited text: a line
// of field names, then one line per record (see DelimitedWriter).
void writeDataSet(DataSet &dataSet, QIODevice &device, bool tsv,
                  DelimitedWriter::Binary binary = DelimitedWriter::Binary::Size);
// The same to standard output, after what the command's stream holds.
void writeDataSet(DataSet &dataSet, QTextStream &out, bool tsv,
                  DelimitedWriter::Binary binary = DelimitedWriter::Binary::Size);

} // namespace dorvane::cli
