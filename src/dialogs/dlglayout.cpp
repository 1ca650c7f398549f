/*
 * Pixel arithmetic for the input dialog's layout, kept free of any window. QFontMetrics supplies
 * the text sizes, which set control and header heights. Column widths give the content size, and
 * fitWindow clamps content plus header to the work area and decides which scroll bars appear.
 * Accelerators is the one stateful part: its set of used letters lasts across mark calls until
 * reset, so captions marked between resets compete for letters.
 */
#include "dialogs/dlglayout.h"

#include "common/rounding.h"

#include <QFontMetrics>
#include <algorithm>

namespace dorvane::dlglayout {

int textHeight(const QFont &font)
{
    return QFontMetrics(font).height();
}

int textWidth(const QFont &font, const QString &text)
{
    return QFontMetrics(font).horizontalAdvance(text);
}

// The padding grows in steps with the text height: 16 gives 22, 30 gives 38 and 40 gives 50.
int captionedEditHeight(int textHeight)
{
    if (textHeight <= 22)
        return textHeight + 6;
    if (textHeight <= 35)
        return textHeight + 8;
    return textHeight + 10;
}

int radioGroupHeight(int textHeight, int choiceCount, int columns)
{
    const int h = std::max(textHeight, 13);
    const int cols = std::max(columns, 1);
    // This is ceiling division, and columns of 0 or less count as 1. For example, 5 choices in 2
    // columns make 3 rows.
    const int rows = choiceCount / cols + (choiceCount % cols != 0 ? 1 : 0);
    // Each row is the larger of h+3 and 1.2·h rounded half-even. With h 16 that is max(19, 19) =
    // 19, so 5 choices in 2 columns take 3·19+20 = 77.
    const int rowHeight = std::max<int>(h + 3, int(roundHalfEven(h * 1.2)));
    return rows * rowHeight + 20;
}

QSize contentSize(const QList<int> &columnWidths, int tallestColumnBottom, bool notebook)
{
    int width = kColumnGap;
    for (int w : columnWidths)
        width += w + kColumnGap;
    // The width is the leading gap plus each column and its trailing gap, plus 6. For example,
    // widths [100, 200] give 12+112+212+6 = 342.
    width += 6;
    int height = tallestColumnBottom + kTopMargin + 6;
    if (notebook) {
        width += kNotebookMargin.width();
        height += kNotebookMargin.height();
    }
    return QSize(width, height);
}

QStringList headerLines(const QString &caption, const QFont &font, int width)
{
    if (textWidth(font, caption) <= width)
        return {caption};
    // This walks the blanks from right to left and keeps the first prefix that fits. The second
    // part is not measured, so it may be wider than width. A blank at index 0 is never tried, and
    // if no prefix fits the caption stays whole.
    for (qsizetype i = caption.lastIndexOf(QLatin1Char(' ')); i > 0;
         i = caption.lastIndexOf(QLatin1Char(' '), i - 1)) {
        if (textWidth(font, caption.left(i)) <= width)
            return {caption.left(i), caption.mid(i + 1)};
    }
    return {caption};
}

int headerHeight(int lineCount, int textHeight)
{
    if (lineCount <= 0)
        return 0;
    // The first line is 1.2 times the text height, the rest are plain. Two lines at 16 give 19+16
    // = 35.
    return int(roundHalfEven(textHeight * 1.2)) + (lineCount - 1) * textHeight;
}

QStringList splitChoices(const QString &text)
{
    QStringList result;
    QString rest = text;
    // Only the remainder is tested for blanks, so inner parts stay untrimmed and may be empty.
    // "a;;b" gives "a", "" and "b", while "a;" gives just "a".
    while (!rest.trimmed().isEmpty()) {
        const qsizetype semicolon = rest.indexOf(QLatin1Char(';'));
        if (semicolon < 0) {
            result << rest;
            break;
        }
        result << rest.left(semicolon);
        rest = rest.mid(semicolon + 1);
    }
    return result;
}

QString Accelerators::mark(const QString &caption)
{
    for (qsizetype i = 0; i < caption.size(); ++i) {
        const QChar letter = caption.at(i).toUpper();
        // Only ASCII letters count, and case is ignored. After "File" takes F, "Find" becomes
        // "F&ind".
        if (letter < QLatin1Char('A') || letter > QLatin1Char('Z') || m_used.contains(letter))
            continue;
        m_used.insert(letter);
        return caption.left(i) + QLatin1Char('&') + caption.mid(i);
    }
    return caption;
}

WindowFit fitWindow(QSize content, int header, QSize workArea, QSize frame, int edgeMargin,
                    int scrollBarExtent)
{
    WindowFit fit;
    int width = content.width();
    int height = header + kButtonBandHeight + content.height();
    // The horizontal test comes first because a horizontal bar adds scrollBarExtent to the height,
    // and that extra height can push the window into vertical overflow.
    if (width + edgeMargin > workArea.width()) {
        width = workArea.width() - edgeMargin;
        fit.horizontalScroll = true;
        height += scrollBarExtent;
    }
    if (height + frame.height() > workArea.height()) {
        height = workArea.height() - frame.height();
        fit.verticalScroll = true;
        // The vertical bar widens the client only while the wider window, frame included, still
        // fits the work area. Otherwise the bar takes its room from the content.
        if (width + scrollBarExtent + frame.width() <= workArea.width())
            width += scrollBarExtent;
    }
    fit.client = QSize(width, height);
    return fit;
}

} // namespace dorvane::dlglayout
