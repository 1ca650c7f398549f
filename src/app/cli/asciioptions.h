#pragma once

#include "transfer/ascii/asciilayout.h"

#include <QString>

namespace dorvane {
class DataSet;
}

namespace dorvane::cli {

struct CliArgs;

// A stored layout: the layout file at that path, else the template of that
// name.  Throws dorvane::Error when it is neither, StreamError when the
// file is no layout.
TGlobalAsciiPty loadLayout(const QString &fileOrName);

// The layout of an import or export: --layout LAYOUT, else one made from
// the data set's fields, each column ended by --delimiter TEXT (a tab by
// default) or, with --fixed, of fixed width.  Columns ended by a text are
// written as the values are and not trimmed when read.
TGlobalAsciiPty layoutFromOptions(const CliArgs &args, DataSet &dataSet);

// --delimiter's text; a character may be written as '#' and its code (#9
// a tab, #59 a semicolon), as the layout editor shows it.
QString delimiterText(const QString &option);

// cp1250 or utf-8 (and auto when allowed).
AsciiEncoding encodingOf(const QString &option, bool allowAuto);

// A whole number of at least 0 for an option.
qint64 countOf(const QString &option, const QString &text);

} // namespace dorvane::cli
