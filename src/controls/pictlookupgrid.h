#pragma once

#include "controls/dblookupgrid.h"

namespace dorvane {

// The panes' and the desktop's grid: with more than one line per row it
// draws pictures into their cells and memos word-wrapped.
class TPictLookupGrid : public TDBLookupGrid
{
    Q_OBJECT
public:
    explicit TPictLookupGrid(QWidget *parent = nullptr);

protected:
    void paintCell(QPainter *painter, const QStyleOptionViewItem &option,
                   const QModelIndex &index) const override;
};

} // namespace dorvane
