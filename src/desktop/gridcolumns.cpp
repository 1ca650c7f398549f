// The results grid: its columns, the texts of decoded and looked-up cells,
// their pop-ups and the layout the document keeps.
#include "desktop/desktopcontroller.h"

#include "common/errors.h"
#include "desktop/desktopcommands.h"
#include "desktop/tolmardesktop.h"
#include "engine/database.h"
#include "engine/field.h"
#include "engine/query.h"
#include "querydoc/calculatedcolumns.h"
#include "querydoc/decodetext.h"
#include "querydoc/docrun.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"

namespace dorvane {

std::vector<DesktopGridColumn> DesktopController::gridColumns(int gridWidth)
{
    std::vector<DesktopGridColumn> result;
    TTolmarDoc *doc = activeDoc();
    if (!doc || !queryOpen())
        return result;
    const bool editable = canEdit();
    // One entry per result grid column. A width of -1 makes the column take the whole gridWidth,
    // and that width is stored back into the column's DisplayWidth so it stays afterwards.
    for (const ResultGridColumn &c : resultGridColumns(*doc)) {
        DesktopGridColumn g;
        g.column = c.column;
        g.field = c.field;
        g.title = c.title;
        g.dataAlignment = c.dataAlignment;
        g.dataColor = c.dataColor;
        g.titleAlignment = c.titleAlignment;
        g.titleColor = c.titleColor;
        if (c.width == -1)
            c.column->DisplayWidth = gridWidth;
        g.width = c.column->DisplayWidth;
        g.ellipsisButton = c.ellipsisButton;
        g.checkBox = c.column->Style.AsCheckBox;
        g.checkedText = c.column->Style.TrueValue;
        g.popup = c.popup;
        // A cell is read-only when the controller cannot edit, or when the field itself is
        // read-only or calculated.
        g.readOnly = !editable || c.field->isReadOnly() || c.field->isCalculated();
        result.push_back(g);
    }
    return result;
}

DesktopGridSettings DesktopController::gridSettings() const
{
    DesktopGridSettings s;
    // The grid is read-only when the launcher is read-only or the result cannot be edited. Line
    // settings come only from an active document.
    s.readOnly = m_launcher.readOnly() || !canEdit();
    if (const TTolmarDoc *doc = activeDoc()) {
        s.linesPerRow = doc->Props.RowCnt();
        s.columnResize = doc->Props.CResize;
    }
    return s;
}

QString DesktopController::cellText(Field *field, const QVariant &value)
{
    if (!field)
        return QString();
    // Plain display text is kept for columns that neither decode nor look up, and for columns
    // whose lookup already failed.
    const QString text = field->displayText(value);
    TTolmarColumn *column = columnOf(field);
    if (!column || (!column->Lookup.DoDecode && !column->Lookup.DoLookup) ||
        m_lookupFailed.contains(column))
        return text;
    try {
        // A null value is decoded from an empty text, not from displayText's rendering of it.
        return decodeText(column->Lookup, value.isValid() ? text : QString(),
                          m_launcher.context().Database);
    } catch (const Error &e) {
        // A lookup that throws is reported and recorded, and the cell falls back to its plain
        // text.
        lookupFailed(*column, e.message());
        return text;
    }
}

LookupPopupDescription DesktopController::lookupPopup(const DesktopGridColumn &column)
{
    if (!column.popup || !column.column || m_lookupFailed.contains(column.column))
        return {};
    try {
        return describeLookupControl(column.column->Lookup, column.column->ColumnId,
                                     m_launcher.context().Database);
    } catch (const Error &e) {
        lookupFailed(*column.column, e.message());
        return {};
    }
}

void DesktopController::lookupFailed(const TTolmarColumn &column, const QString &message)
{
    // The column's address enters the set, so cellText and lookupPopup skip this column from then
    // on instead of retrying. The column is marked even when no UI is attached to show the error.
    m_lookupFailed.insert(&column);
    const QString name = column.Caption.isEmpty() ? column.ColumnId : column.Caption;
    if (m_ui)
        m_ui->showError(QStringLiteral("The lookup table %1 of column %2 cannot be opened: %3")
                            .arg(column.Lookup.LookupTable, name, message));
}

QString DesktopController::recordViewFieldCaption() const
{
    const Query *q = query();
    // With no open result the caption reads "0 Field(s)".
    return QString::number(q && q->isActive() ? q->fieldCount() : 0) + QStringLiteral(" Field(s)");
}

void DesktopController::setLinesPerRow(int lines)
{
    if (TTolmarDoc *doc = activeDoc()) {
        // The document is marked unsaved only when the count actually changes.
        if (doc->Props.RowCnt() != lines) {
            doc->Props.SetRowCnt(lines);
            doc->Saved = false;
        }
    }
}

void DesktopController::saveGridLayout(const std::vector<int> &widths)
{
    Query *q = query();
    if (!q || !q->isActive())
        return;
    // Widths are matched by position: field i takes widths[i], and fields past the end get -1,
    // which gridColumns turns into the grid's width. For example, 3 widths for 5 fields leave
    // fields 3 and 4 at -1.
    for (int i = 0; i < q->fieldCount(); ++i) {
        if (TTolmarColumn *column = columnOf(q->field(i)))
            column->DisplayWidth = i < int(widths.size()) ? widths[size_t(i)] : -1;
    }
    // Saving the layout also drops any memo search matches and the filter they needed.
    resetMemoSearch();
}

void DesktopController::toggleRecordView()
{
    m_recordView = !m_recordView;
    emit recordViewToggled(m_recordView);
    UpdateDesktopButtons();
}

} // namespace dorvane
