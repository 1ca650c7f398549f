#pragma once

#include "reportengine/stylegrid/stylesheet.h"

#include <QDateTime>
#include <QPageLayout>
#include <QString>

namespace dorvane {

class PageStore;
class TGlobalAsciiPty;

// The Print template of a layout: the template's name and the date as a
// heading, the layout's settings as caption and value pairs, one row per
// column (its position only when the record length is fixed), and the
// program title below.
StyleSheet layoutSheet(const TGlobalAsciiPty &layout, const QString &name,
                       const QDateTime &now = QDateTime::currentDateTime());

// The sheet laid out on pages in black and white; returns the page count.
int printLayoutSheet(const StyleSheet &sheet, QPageLayout::Orientation orientation,
                     PageStore &store);

} // namespace dorvane
