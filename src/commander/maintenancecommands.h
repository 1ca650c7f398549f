#pragma once

#include "engine/indexdef.h"

#include <QObject>
#include <QString>

class QWidget;

namespace dorvane {

class TDorvaneForm;
class TInputDLG;

// The commander's table maintenance: the index window of a pane's table
// (switching its index, and the repair of its folder), Delete All, and
// handing both panes' tables to the external table tool.  What these do to
// the data lives in tablemaintenance.h; this class asks and shows.
class MaintenanceCommands : public QObject
{
    Q_OBJECT
public:
    explicit MaintenanceCommands(TDorvaneForm &form);
    ~MaintenanceCommands() override;

    // The window's input dialog, reused by its small dialogs.
    TInputDLG &IDLG() const { return *m_idlg; }

    // The index window of a pane's table; OK switches the table to the
    // index chosen.
    void LIndexInfoBtnClick(int side);
    // The index window's events: the lower lists follow the index chosen;
    // the repair button repairs the pane's folder.
    void IDLGShow(TInputDLG &dialog);
    void IDLGCtrlClick(TInputDLG &dialog, QWidget *control, const QString &value,
                       const QString &name);
    // Reindexes and packs every table of the folder the index window's
    // pane shows, after asking; over is the window the progress shows on.
    void RepairDatabase(QWidget *over);

    // Deletes every record of a pane's data set, after asking.
    void LDelAllClick(int side);

    // Starts tool with the table files of both panes (left first) as its
    // arguments; the panes let go of those tables first.
    void DBDShowBtnClick(const QString &tool);

    // The Index info button's hint for a pane: its table's index
    // description, empty when the pane shows no table.
    QString indexHint(int side) const;

private:
    void fillIndexLists(TInputDLG &dialog, const QString &entry);

    TDorvaneForm &m_form;
    TInputDLG *m_idlg;
    // The pane the index window was opened for, and its table's indexes.
    int m_side = 0;
    IndexDefs m_indexDefs;
};

} // namespace dorvane
