/*
 * Lays out a printable sheet describing an ASCII template. It has a title row with the date, the
 * template's settings as caption and value cells four to a row, the record length, a table of the
 * template's columns, and the program title as the last row. Widths are given in pixels and turned
 * into columns of 16 pixels; each PutText returns the column after the cell it wrote, which putRow
 * and the settings loop use to place the next cell. printLayoutSheet prints a finished sheet in
 * black and white.
 */
#include "transfer/printing/layoutsheet.h"

#include "common/program.h"
#include "reportengine/pagestore.h"
#include "reportengine/stylegrid/myprint.h"
#include "transfer/ascii/asciilayout.h"

#include <QHash>

namespace dorvane {

namespace {

// Widths in screen pixels; the sheet's columns are narrow steps of them.
constexpr int kStep = 16;
// A caption and its value take 272 pixels, so four pairs need 1088 pixels.
constexpr int kCaptionWidth = 160;
constexpr int kValueWidth = 112;
constexpr int kPairsPerRow = 4;

// The settings in the order the template prints them, row by row.
const char *const kSettingsOrder[] = {
    "Header lines count",
    "Currency symbol",
    "Date separator",
    "Time separator",
    "Skip empty lines",
    "Currency format",
    "Short date format",
    "AM text",
    "Case sensitive",
    "Negative currency format",
    "Long date",
    "PM text",
    "Skip lines starting with..",
    "Thousand separator",
    "Short time format",
    "Lines starting with..",
    "Decimal separator",
    "Long time format",
    "Skip lines containing..",
    "Decimals count",
    "Lines containing..",
};

// The columns of the column table: head and width; Default is not printed.
struct ColumnHead
{
    int index; // in LayoutTexts::heads
    int width;
};
// Entry 4 is printed only for fixed-length layouts. All twelve widths add up to 1056 pixels, or
// 992 without entry 4.
const ColumnHead kColumnHeads[] = {{0, 128}, {1, 128}, {2, 96}, {3, 80}, {4, 64},  {5, 80},
                                   {6, 96},  {7, 112}, {8, 80}, {9, 64}, {10, 64}, {11, 64}};

// framed draws all four sides of each cell; the transparent styles are left without a frame.
TPrintStyle style(const char *name, int size, bool bold, bool framed, TColor cell,
                  int align = TPrintStyle::Left)
{
    TPrintStyle s;
    s.StyleName = QString::fromLatin1(name);
    s.Font.setSize(size);
    s.Font.bold = bold;
    s.HAlignment = align;
    s.CellColor = cell;
    if (framed)
        s.FrameStyle = FrameLeft | FrameRight | FrameUpper | FrameLower;
    return s;
}

} // namespace

StyleSheet layoutSheet(const TGlobalAsciiPty &layout, const QString &name, const QDateTime &now)
{
    const LayoutTexts table = layoutTexts(layout);
    int tableWidth = 0;
    for (const ColumnHead &h : kColumnHeads)
        if (h.index != 4 || table.fixedLength)
            tableWidth += h.width;
    // Both table widths, 1056 and 992, are below the 1088 the settings need, so the sheet is 1088
    // pixels, which is 68 columns.
    const int width = std::max(tableWidth, kPairsPerRow * (kCaptionWidth + kValueWidth));
    // The 21 settings take (21 + 3) / 4 = 6 rows.
    const int settingRows = (int(std::size(kSettingsOrder)) + kPairsPerRow - 1) / kPairsPerRow;

    StyleSheet sheet(width / kStep, 0);
    sheet.setDefaultColumnWidth(kStep);
    sheet.addStyle(style("Title", 14, true, false, TPrintStyle::kTransparent));
    sheet.addStyle(style("Date", 8, false, false, TPrintStyle::kTransparent, TPrintStyle::Right));
    sheet.addStyle(style("Caption", 9, true, true, colors::clSilver));
    sheet.addStyle(style("Value", 9, false, true, colors::clWhite));
    sheet.addStyle(style("Footer", 8, false, false, TPrintStyle::kTransparent));
    // FindStyle gives a reference, so setting italic here changes the Footer style the sheet
    // keeps.
    TPrintStyle &footer = sheet.FindStyle(QStringLiteral("Footer"));
    footer.Font.italic = true;
    // Heading, a gap, the settings and the record length, a gap, the
    // column table, a gap and the footer.
    const int tableTop = 2 + settingRows + 2;
    sheet.setRowCount(tableTop + 1 + int(table.rows.size()) + 2);
    sheet.PutHeader(sheet.columnCount(), 0, Picture(), QStringLiteral("Template: ") + name,
                    QStringLiteral("Date"), QStringLiteral("Title"), QString(), now);

    QHash<QString, QString> values;
    // A setting missing from the template gets an empty value cell, since QHash::value returns an
    // empty string for an absent key.
    for (const auto &[caption, value] : table.settings)
        values.insert(caption, value);
    int i = 0;
    for (const char *caption : kSettingsOrder) {
        const QString c = QString::fromLatin1(caption);
        const int row = 2 + i / kPairsPerRow;
        // Setting i = 5 goes to row 3, column 272 / 16 = 17, the second pair of that row.
        const int column = (i % kPairsPerRow) * (kCaptionWidth + kValueWidth) / kStep;
        const int next = sheet.PutText(column, row, kCaptionWidth, QStringLiteral("Caption"), c);
        sheet.PutText(next, row, kValueWidth, QStringLiteral("Value"), values.value(c));
        ++i;
    }
    // The record length goes in the row just after the settings, across the whole width.
    sheet.PutText(0, 2 + settingRows, width, QStringLiteral("Footer"), table.recordLength);

    auto putRow = [&](int row, const QStringList &texts, const QString &styleName) {
        int column = 0;
        for (const ColumnHead &h : kColumnHeads) {
            if (h.index == 4 && !table.fixedLength)
                continue;
            // texts.value gives an empty string for an index past the end of a short row, so such
            // cells print blank.
            column = sheet.PutText(column, row, h.width, styleName, texts.value(h.index));
        }
    };
    putRow(tableTop, table.heads, QStringLiteral("Caption"));
    for (int r = 0; r < table.rows.size(); ++r)
        putRow(tableTop + 1 + r, table.rows[r], QStringLiteral("Value"));
    // The program title takes the last row, after the gap row below the column table.
    sheet.PutText(0, sheet.rowCount() - 1, width, QStringLiteral("Footer"), programTitle());
    sheet.FitRows();
    return sheet;
}

int printLayoutSheet(const StyleSheet &sheet, QPageLayout::Orientation orientation,
                     PageStore &store)
{
    TMyPrint job;
    job.blackAndWhite = true;
    return job.PrintGrid(sheet, orientation, store);
}

} // namespace dorvane
