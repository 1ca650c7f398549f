#pragma once

// The text of a PDF file as pdftotext reads it in its layout mode, for
// tests that check what a written or printed PDF holds.  Callers check for
// the tool first with DORVANE_REQUIRE_TOOL("pdftotext").

#include <QString>
#include <QStringList>

namespace dorvane::support {

// The text of every page, each ending in a form feed.  When pdftotext
// cannot read the file, the calling test function is failed with what went
// wrong and the result is a null string.
QString pdfText(const QString &path);

// pdfText split into pages, without the empty piece after the last form
// feed; empty when the file could not be read.
QStringList pdfPages(const QString &path);

} // namespace dorvane::support
