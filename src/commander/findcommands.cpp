#include "commander/findcommands.h"

#include "commander/commanderpane.h"
#include "commander/dorvaneform.h"
#include "controls/finddlg.h"
#include "engine/query.h"
#include "engine/table.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

namespace dorvane {

FindCommands::FindCommands(TDorvaneForm &form) : QObject(&form), m_form(form)
{
    for (Pane &p : m_panes) {
        // Owned by the window, which holds the lookup areas rows may name.
        p.dialog = new TFindDlg(&form);
        p.dialog->setCaseSensitive(false);
        p.dialog->setLimitedFields(false);
    }
}

FindCommands::~FindCommands() = default;

int FindCommands::rowsPerPage(int screenWidth)
{
    switch (screenWidth) {
    case 640:
        return 14;
    case 800:
        return 19;
    case 1024:
        return 24;
    case 1280:
        return 29;
    default:
        return 35;
    }
}

FindState FindCommands::findState(int side) const
{
    const Pane &p = m_panes[size_t(side)];
    return p.hasPending ? p.pending : p.dialog->oldValues();
}

void FindCommands::restoreFindState(int side, const FindState &state)
{
    Pane &p = m_panes[size_t(side)];
    p.pending = state;
    p.hasPending = true;
    p.prepared = nullptr;
}

void FindCommands::LFindBtnClick(int side)
{
    m_form.SelectSide(side);
    CommanderPane &pane = m_form.paneData(side);
    DataSet *ds = pane.dataSet();
    if (!ds || !ds->isActive())
        return;
    Pane &p = m_panes[size_t(side)];
    TFindDlg &find = *p.dialog;
    const bool isTable = pane.showsTable();
    find.setAllowAdvancedFind(!isTable);
    find.setForFiltering(isTable);
    find.setDataSet(ds);
    find.setStartQuotationMark(pane.startQuote());
    find.setEndQuotationMark(pane.endQuote());

    const QString tableName = isTable ? pane.table().tableName() : QString();
    // A statement other than the one the last search left (the desktop
    // handed back another) has rows and base lines of its own.
    const QStringList statement = isTable ? QStringList() : pane.query().sql();
    if (p.prepared != ds || tableName != p.tableName || statement != p.searchedSql) {
        find.RowsFromDataSet(ds, false);
        if (p.hasPending) {
            find.setOldValues(p.pending);
            p.hasPending = false;
        }
        p.prepared = ds;
        p.tableName = tableName;
        // The query's own WHERE and HAVING lines, which every condition is
        // added to.
        p.baseWhere = isTable ? QString() : pane.query().sql().value(2);
        p.baseHaving = isTable ? QString() : pane.query().sql().value(4);
    }

    const QScreen *screen = m_form.screen() ? m_form.screen() : QGuiApplication::primaryScreen();
    const int perPage = rowsPerPage(screen ? screen->geometry().width() : 0);
    if (find.RowCount() > perPage) {
        for (int row = 0; row < find.RowCount(); row += perPage)
            find.Rows(row).pageName = QStringLiteral("Page #%1").arg(row / perPage).left(40);
    }
    if (find.RowCount() > 50) {
        QMessageBox::information(&m_form, QStringLiteral("Information"),
                                 QStringLiteral("There are more than 50 fields to show in find "
                                                "dialog. It will be shown only first 50 fields!"));
        while (find.RowCount() > 50)
            find.DeleteRow(find.RowCount() - 1);
    }

    p.searchedSql = statement;
    const bool found =
        isTable ? find.FindIn(ds, -1, QString()) : find.FindIn(ds, 2, p.baseWhere, p.baseHaving);
    if (!isTable)
        p.searchedSql = pane.query().sql();
    if (found)
        m_form.UpdateButtons();
}

} // namespace dorvane
