#pragma once

#include <QFont>
#include <QList>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

// The arithmetic of the input dialog's layout, apart from any window, so that
// it can be checked without showing one.  All sizes are pixels.
namespace dorvane::dlglayout {

// Gaps around the content of a page: columns start at x 12, controls at y 8.
inline constexpr int kColumnGap = 12;
inline constexpr int kTopMargin = 8;
inline constexpr int kButtonBandHeight = 25;
// What the content of a dialog with a notebook gets for its tabs and frame.
inline constexpr QSize kNotebookMargin{8, 28};
inline constexpr int kButtonWidth = 100;
// Controls taller than this are left out when a page measures its extent
// (a grid made to fill whatever room there is must not force scroll bars).
inline constexpr int kTallestMeasured = 3000;

// The height of "Ag" in the font: the height every default size starts from.
int textHeight(const QFont &font);
int textWidth(const QFont &font, const QString &text);

// An edit, combo or spin box is a little taller than its text.
int captionedEditHeight(int textHeight);

// A radio group: rows of choices (Columns to a row) plus its frame.
int radioGroupHeight(int textHeight, int choiceCount, int columns);

// The content of all pages: columns side by side with gaps, as tall as the
// tallest column.  A notebook adds its tabs and frame.
QSize contentSize(const QList<int> &columnWidths, int tallestColumnBottom, bool notebook);

// The header band's lines: the caption on one line when it fits the width,
// else split at the last blank that lets the first part fit.
QStringList headerLines(const QString &caption, const QFont &font, int width);
int headerHeight(int lineCount, int textHeight);

// Choices written as one string separated by ";".  Splitting stops at the
// first remainder that is empty or only blanks, so a trailing ";" adds
// nothing.
QStringList splitChoices(const QString &text);

// Accelerator letters of one dialog run: each caption gets the first letter
// A-Z (compared in capitals) that no earlier caption took.
class Accelerators
{
public:
    QString mark(const QString &caption);
    void reset() { m_used.clear(); }

private:
    QSet<QChar> m_used;
};

// Size of the window's client area against the desktop work area.
struct WindowFit
{
    QSize client;
    bool horizontalScroll = false;
    bool verticalScroll = false;
};

// content: the pages' content size; header: the header band's height;
// frame: what the window adds around its client area (borders, title bar);
// edgeMargin: twice the 3D edge width plus one.
WindowFit fitWindow(QSize content, int header, QSize workArea, QSize frame, int edgeMargin,
                    int scrollBarExtent);

} // namespace dorvane::dlglayout
