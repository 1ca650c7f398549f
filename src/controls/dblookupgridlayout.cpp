// The data grid's column layout: what it is, kept per table while the grid
// shows another, in the registry, and the sizes and moves that change it.
#include "common/errors.h"
#include "common/registrystore.h"
#include "controls/customlookuparea.h"
#include "controls/dblookupgrid.h"
#include "controls/gridrowmetrics.h"
#include "controls/gridrowwindow.h"
#include "controls/gridspinbutton.h"
#include "controls/inplaceedit.h"
#include "controls/lookupgrid.h"
#include "engine/datalink.h"
#include "engine/dataset.h"
#include "engine/datasetmodel.h"
#include "engine/field.h"
#include "engine/query.h"
#include "widgets/errorguard.h"
#include "widgets/windowkeys.h"
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyleOptionButton>

namespace dorvane {

// Walks the header in visual order, so the state lists the columns left to right as they are
// shown. Each column is named by its field, or by the model's header caption when it has no field,
// and carries its current width.
GridLayoutState TDBLookupGrid::currentLayout() const
{
    GridLayoutState state;
    state.linesPerRow = m_linesPerRow;
    const QHeaderView *header = horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        Field *field = fieldAt(logical);
        GridLayoutColumn c;
        c.hasField = field != nullptr;
        c.name =
            field ? field->fieldName() : m_model->headerData(logical, Qt::Horizontal).toString();
        c.width = header->sectionSize(logical);
        state.columns.append(c);
    }
    return state;
}

void TDBLookupGrid::applyLayout(const GridLayoutState &state)
{
    QHeaderView *header = horizontalHeader();
    // Snapshots the columns as shown, with their logical indices. applyGridLayout then reorders
    // and resizes that list against the saved state, and the result is replayed on the header.
    QList<GridColumnInfo> columns;
    QList<int> logicals;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        Field *field = fieldAt(logical);
        columns.append(GridColumnInfo{field ? field->fieldName() : QString(),
                                      m_model->headerData(logical, Qt::Horizontal).toString(),
                                      header->sectionSize(logical)});
        logicals.append(logical);
    }
    // applyGridLayout rewrites columns in place, so before keeps the shown order, and logicals[j]
    // stays paired with before[j].
    const QList<GridColumnInfo> before = columns;
    applyGridLayout(state, columns, header->sectionsMovable());
    // The flag is set only until this method returns, and the rollback resets it on any exit.
    const QScopedValueRollback restoring(m_layout.restoring(), true);
    // used marks columns already matched. Two columns with the same field name and caption, say
    // two unbound columns both captioned Total, each match a different entry, the first unused one
    // in order.
    std::vector<bool> used(size_t(before.size()), false);
    for (int k = 0; k < columns.size(); ++k) {
        // The column now at k, found again among the columns as they were.
        int j = 0;
        while (j < before.size() &&
               (used[size_t(j)] || before[j].fieldName != columns[k].fieldName ||
                before[j].caption != columns[k].caption))
            ++j;
        // A column of the result that matches nothing left over keeps its place and width.
        if (j == before.size())
            continue;
        used[size_t(j)] = true;
        const int logical = logicals[j];
        // The visual index is read again for each column because every earlier moveSection shifts
        // the positions of other sections.
        if (header->visualIndex(logical) != k)
            header->moveSection(header->visualIndex(logical), k);
        header->resizeSection(logical, columns[k].width);
    }
    // A saved count of zero or less leaves the rows as they are, and row heights are applied again
    // only when the count actually changes.
    if (state.linesPerRow > 0 && state.linesPerRow != m_linesPerRow) {
        m_linesPerRow = state.linesPerRow;
        applyRowHeights();
    }
}

QString TDBLookupGrid::layoutKey() const
{
    return m_layout.key();
}

void TDBLookupGrid::saveLayout()
{
    // Saving happens only when m_layout.savable accepts the current data set. The state is stored
    // under m_layout.key().
    if (!m_layout.savable(dataSet()))
        return;
    saveGridLayout(m_layout.registry(), m_layout.key(), currentLayout());
}

void TDBLookupGrid::restoreLayout()
{
    if (!m_layout.savable(dataSet()))
        return;
    const QString key = m_layout.key();
    std::optional<GridLayoutState> state = loadGridLayout(m_layout.registry(), key);
    if (!state)
        return;
    // A stored state without a positive line count is deleted from the registry instead of
    // applied, so it is not read again.
    if (state->linesPerRow <= 0) {
        m_layout.registry().deleteKey(key);
        return;
    }
    applyLayout(*state);
}

void TDBLookupGrid::setSaveLayoutToRegistry(bool on)
{
    if (on == m_layout.enabled())
        return;
    // Switching the setting either way reads the stored layout back at once. restoreLayout itself
    // returns early when savable refuses.
    m_layout.setEnabled(on);
    restoreLayout();
}

void TDBLookupGrid::columnResized(int logical, int, int newSize)
{
    if (m_layout.busy())
        return;
    // The new width is mirrored onto the column at the same visual position in m_syncGrid.
    // m_syncing here, and isSyncing on the other grid, keep the mirrored resize from echoing back.
    if (m_syncGrid && !m_syncing && !m_syncGrid->isSyncing()) {
        m_syncing = true;
        QHeaderView *other = m_syncGrid->horizontalHeader();
        const int visual = horizontalHeader()->visualIndex(logical);
        // The other grid may have fewer columns, and a position past its end is not mirrored.
        if (visual < other->count())
            other->resizeSection(other->logicalIndex(visual), newSize);
        m_syncing = false;
    }
    if (onColResized)
        onColResized(*this);
    saveLayout();
}

void TDBLookupGrid::columnMoved(int, int from, int to)
{
    if (m_layout.busy())
        return;
    if (m_syncGrid && !m_syncing && !m_syncGrid->isSyncing()) {
        m_syncing = true;
        // from and to are visual positions, handed unchanged to the other header, so both grids
        // move the same visual slots.
        m_syncGrid->horizontalHeader()->moveSection(from, to);
        m_syncing = false;
    }
    if (onColMoved)
        onColMoved(*this, from, to);
    saveLayout();
}

} // namespace dorvane
