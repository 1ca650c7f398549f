/*
 * Paints the record view: its state column and title row through RecordViewHeader, and its caption
 * and value cells through paintCell. Every path ends in drawTitleCell or drawCell, and the state
 * column passes -1 as its column. drawCell first handles the cases with no data set or no rows. It
 * then picks colours and a font, lets onDrawCell draw the cell or change those choices, and
 * finally draws according to the column. drawStateImage draws the marker in the current record's
 * state cell, chosen by the data set's state.
 */
#include "controls/recordview.h"

#include "common/errors.h"
#include "controls/picturefield.h"
#include "engine/dataset.h"
#include "engine/field.h"

#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionFocusRect>

// The record view's painting: its cells and its headers.

namespace dorvane {

namespace {

// A cell drawn standing out: white on its left and top, black on its right
// and bottom.
void drawRaised(QPainter &painter, const QRect &rect, const QColor &face)
{
    // QRect's right() and bottom() lie on the last pixel inside the rect, so the black edges are
    // drawn on the cell's own last column and row.
    painter.fillRect(rect, face);
    painter.setPen(Qt::white);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(Qt::black);
    painter.drawLine(rect.topRight(), rect.bottomRight());
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
}

} // namespace

// The view's fixed cells: the vertical header is the state column, the
// horizontal one the title row.  Both paint through the view, so that the
// owner-drawing event sees every cell.
class RecordViewHeader : public QHeaderView
{
public:
    RecordViewHeader(Qt::Orientation orientation, TRecordView *view)
        : QHeaderView(orientation, view), m_view(view)
    {
        // Header sections ignore clicks and do not highlight with the selection; drawCell shows
        // selection and focus itself.
        setSectionsClickable(false);
        setHighlightSections(false);
        if (orientation == Qt::Vertical) {
            // A fixed width holds the state column at kRecordViewStateWidth whatever its contents,
            // and the minimum section size of 4 lets rows shrink to the heights set on them.
            setFixedWidth(kRecordViewStateWidth);
            setMinimumSectionSize(4);
        }
    }

    QSize sizeHint() const override
    {
        const QSize hint = QHeaderView::sizeHint();
        // Reports the fixed width in the hint as well, so layouts that use the hint agree with
        // setFixedWidth.
        return orientation() == Qt::Vertical ? QSize(kRecordViewStateWidth, hint.height()) : hint;
    }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        // save and restore keep the pen, brush and font set while drawing from carrying over into
        // the next section.
        painter->save();
        if (orientation() == Qt::Horizontal)
            m_view->drawTitleCell(*painter, logicalIndex, rect);
        else
            m_view->drawCell(*painter, -1, logicalIndex, rect, TRecordView::DrawFlag::Fixed);
        painter->restore();
    }

private:
    TRecordView *m_view;
};

QHeaderView *TRecordView::createHeader(Qt::Orientation orientation)
{
    return new RecordViewHeader(orientation, this);
}

// Painting ----------------------------------------------------------------------

bool TRecordView::paintCell(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    DrawState state;
    if (option.state & QStyle::State_Selected)
        state |= DrawFlag::Selected;
    // The focus frame also shows while the cell editor holds focus, so opening the editor does not
    // hide it.
    if (index == currentIndex() && (hasFocus() || (cellEditor() && cellEditor()->hasFocus())))
        state |= DrawFlag::Focused;
    painter->save();
    drawCell(*painter, index.column(), index.row(), option.rect, state);
    painter->restore();
    return true;
}

void TRecordView::drawTitleCell(QPainter &painter, int column, const QRect &rect) const
{
    const QColor face = palette().color(QPalette::Button);
    drawRaised(painter, rect, face);
    // Only the caption and value columns have titles; any other column gets an empty title.
    const QString text = column == kCaptionColumn ? m_col2Caption
                         : column == kValueColumn ? m_col3Caption
                                                  : QString();
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.setFont(font());
    painter.drawText(rect.adjusted(2, 2, -2, -2), Qt::AlignLeft | Qt::AlignVCenter, text);
}

void TRecordView::drawCell(QPainter &painter, int column, int row, const QRect &rect,
                           DrawState state) const
{
    // Stale fields are treated like having no data set.
    const bool active = !fieldsStale();
    const QColor face = palette().color(QPalette::Button);
    if (!active || m_rows.isEmpty()) {
        // No data set: the caption cell says so, raised; no fields shown:
        // it says so, plain.
        if (column == -1) {
            // In both empty cases the state column is a raised cell in its own colour.
            drawRaised(painter, rect, colour(m_col1Color));
        } else if (column == kCaptionColumn) {
            if (!active)
                drawRaised(painter, rect, face);
            else
                painter.fillRect(rect, colour(m_col2Color));
            painter.setPen(palette().color(QPalette::ButtonText));
            painter.drawText(rect.adjusted(2, 2, -2, -2), Qt::AlignLeft | Qt::AlignTop,
                             QStringLiteral("[]"));
        } else {
            painter.fillRect(rect, colour(m_col3Color));
        }
        return;
    }
    if (row < 0 || row >= m_rows.count())
        return;
    // At this point m_rows is non-empty and row is in range, so indexing is within bounds.
    Field *field = m_rows.rows()[row].def.field;
    QColor brush = colour(column == -1               ? m_col1Color
                          : column == kCaptionColumn ? m_col2Color
                                                     : m_col3Color);
    QFont cellFont = font();
    // Only the caption cell of a required field is restyled: m_reqFieldColor replaces the caption
    // colour, and each font style follows its flag, so Bold|Italic sets bold and italic and clears
    // underline and strike-out.
    if (column == kCaptionColumn && field->isRequired()) {
        brush = colour(m_reqFieldColor);
        cellFont.setBold(m_reqFontStyle.testFlag(FontStyle::Bold));
        cellFont.setItalic(m_reqFontStyle.testFlag(FontStyle::Italic));
        cellFont.setUnderline(m_reqFontStyle.testFlag(FontStyle::Underline));
        cellFont.setStrikeOut(m_reqFontStyle.testFlag(FontStyle::StrikeOut));
    }
    QColor text = palette().color(column == kValueColumn ? QPalette::Text : QPalette::ButtonText);
    painter.setBrush(brush);
    painter.setFont(cellFont);
    painter.setPen(text);
    // State cells always reach the handler flagged Fixed, including those painted through
    // paintCell.
    if (column == -1)
        state |= DrawFlag::Fixed;
    if (onDrawCell) {
        bool processed = false;
        onDrawCell(const_cast<TRecordView &>(*this), painter, column, row, rect, field, state,
                   processed);
        // When the handler sets processed, the cell is left exactly as the handler drew it.
        if (processed)
            return;
        // The handler may have chosen other colours or another font for
        // the view's own drawing.
        brush = painter.brush().color();
        text = painter.pen().color();
    }
    // Captions and plain values follow the view's word-wrap setting; memo values always wrap.
    const int wrap = wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine;
    const QRect textRect = rect.adjusted(2, 2, -2, -2);
    if (column == -1) {
        // Only the current record's row gets a flat cell with the state marker; every other state
        // cell is drawn raised.
        if (row == stateRow()) {
            painter.fillRect(rect, brush);
            drawStateImage(painter, rect);
        } else {
            drawRaised(painter, rect, brush);
        }
        return;
    }
    if (column == kCaptionColumn) {
        drawRaised(painter, rect, brush);
        const QString caption = m_rows.rows()[row].def.caption;
        painter.setPen(text);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic | wrap,
                         m_showFieldType ? captionWithFieldType(caption, *field) : caption);
        return;
    }
    const bool selected = state.testFlag(DrawFlag::Selected);
    // Selection overrides both the column colour and the handler's brush with the highlight
    // colour.
    painter.fillRect(rect, selected ? palette().color(QPalette::Highlight) : brush);
    // Invisible fields still get a filled cell, but no value and no focus frame.
    if (!field->isVisible())
        return;
    painter.setPen(selected ? palette().color(QPalette::HighlightedText) : text);
    // Errors are caught here so that the focus frame below is still drawn for a cell whose value
    // fails.
    try {
        if (isPictureField(field)) {
            DrawPictureField(painter, *field, rect, true);
        } else if (isMemoField(field)) {
            painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                             field->asString());
        } else {
            // Only the field's horizontal alignment is kept; the text always sits at the top.
            const Qt::Alignment horizontal = field->alignment() & Qt::AlignHorizontal_Mask;
            painter.drawText(textRect, int(horizontal) | Qt::AlignTop | wrap, field->text());
        }
    } catch (const Error &) {
        // A value that cannot be shown leaves its cell empty.
    }
    if (state.testFlag(DrawFlag::Focused)) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect.adjusted(1, 1, -1, -1);
        // The frame's background is the same colour the cell was just filled with, so the style
        // draws it against what is actually under it.
        focus.backgroundColor = selected ? palette().color(QPalette::Highlight) : brush;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

void TRecordView::drawStateImage(QPainter &painter, const QRect &rect) const
{
    DataSet *ds = dataSet();
    // Without an active data set, the current row's state cell keeps only its fill.
    if (!ds || !ds->isActive())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Every marker is placed relative to the cell's centre, so it stays centred whatever the row
    // height.
    const QPointF c = QRectF(rect).center();
    switch (ds->state()) {
    case DataSetState::Edit: {
        // A pencil leaning right, its point at the lower left.
        painter.translate(c);
        // With a -45 degree rotation, the local point (-5.5, 0) lands about (-3.9, 3.9) from the
        // centre, which is left and down on screen.
        painter.rotate(-45);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(40, 40, 40));
        // The body spans x from -2.5 to 4.5, and the point's triangle has its base on the body's
        // left end.
        painter.drawRect(QRectF(-2.5, -1.5, 7, 3));
        painter.setBrush(QColor(230, 190, 120));
        QPainterPath point;
        point.moveTo(-2.5, -1.5);
        point.lineTo(-5.5, 0);
        point.lineTo(-2.5, 1.5);
        point.closeSubpath();
        painter.drawPath(point);
        painter.setBrush(Qt::black);
        painter.drawEllipse(QPointF(-5, 0), 0.8, 0.8);
        break;
    }
    case DataSetState::Insert: {
        // A star of three strokes.
        painter.setPen(QPen(Qt::black, 1.4));
        painter.drawLine(QPointF(c.x(), c.y() - 4), QPointF(c.x(), c.y() + 4));
        painter.drawLine(QPointF(c.x() - 3.5, c.y() - 2), QPointF(c.x() + 3.5, c.y() + 2));
        painter.drawLine(QPointF(c.x() - 3.5, c.y() + 2), QPointF(c.x() + 3.5, c.y() - 2));
        break;
    }
    // Every state other than Edit and Insert shows the arrow.
    default: {
        // An arrow pointing at the record.
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        // The arrow's tip is 2.5 pixels right of centre, and its base is 2 pixels left of centre,
        // running from 4 pixels above to 4 pixels below.
        const QPointF arrow[3] = {QPointF(c.x() - 2, c.y() - 4), QPointF(c.x() + 2.5, c.y()),
                                  QPointF(c.x() - 2, c.y() + 4)};
        painter.drawPolygon(arrow, 3);
        break;
    }
    }
    painter.restore();
}

} // namespace dorvane
