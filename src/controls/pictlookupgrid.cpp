#include "controls/pictlookupgrid.h"

#include "controls/picturefield.h"
#include "engine/datasetmodel.h"
#include "engine/field.h"

#include <QPainter>

namespace dorvane {

TPictLookupGrid::TPictLookupGrid(QWidget *parent) : TDBLookupGrid(parent)
{
    setLinesPerRow(1);
}

void TPictLookupGrid::paintCell(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    Field *field = fieldAt(index.column());
    const bool picture = isPictureFieldType(field);
    const bool memo = isMemoField(field);
    if (linesPerRow() == 1 || !field || (!picture && !memo)) {
        TDBLookupGrid::paintCell(painter, option, index);
        return;
    }
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette &pal = option.palette;
    painter->save();
    painter->fillRect(option.rect, pal.color(selected ? QPalette::Highlight : QPalette::Base));
    painter->setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QRect inner = option.rect.adjusted(1, 1, -1, -1);
    const QVariant value = index.data(DataSetModel::ValueRole);
    if (picture)
        drawPictureValue(*painter, value.toByteArray(), inner, true);
    else
        painter->drawText(inner, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, value.toString());
    painter->restore();
}

} // namespace dorvane
