#pragma once

#include "common/wholefile.h" // writeFileWhole, which the exports use

#include <QString>
#include <QStringList>

namespace dorvane {

class PageStore;

// The text exports read the text runs captured during layout.
//
// CSV: the runs of a page that share a line (their vertical middles fall
// within the line's first run) become one record, left to right; fields are
// quoted when they hold a comma, a quote or a line break.
QStringList csvLines(const PageStore &store);
void writeCsv(const PageStore &store, const QString &fileName);

// HTML: one block per page of the page's size, each text placed where it
// printed, in its size and weight.
QString htmlDocument(const PageStore &store);
void writeHtml(const PageStore &store, const QString &fileName);

} // namespace dorvane
