#pragma once

#include "commander/panelogic.h"
#include "commander/panewidgets.h"

#include <QWidget>
#include <array>
#include <memory>

class QCheckBox;
class QProgressBar;
class QSplitter;
class QToolButton;

namespace dorvane {

class CommanderPane;
class RegistryStore;
class FindCommands;
class MaintenanceCommands;
class RecordViewCommands;
class Session;
class SplitterKeeper;
class TFormSizer;
class TMyExceptionDlg;
class TolmarCommands;
struct QueryWindows;
class TransferCommands;

// The commander: two panes, each browsing one database, over two grids.
// This class lays the window out and keeps track of the current pane; what
// the pane commands do lives in the pane and command classes beside it.
class TDorvaneForm : public QWidget
{
    Q_OBJECT
public:
    // The window browses the session's databases; without one it makes its
    // own, on the user's alias catalog with every driver.
    explicit TDorvaneForm(RegistryStore &registry, Session *session = nullptr,
                          QWidget *parent = nullptr);
    ~TDorvaneForm() override;

    Session &session() const { return *m_session; }
    CommanderPane &paneData(int side) const { return *m_paneData[size_t(side)]; }

    // The program's first argument: a table file opens in the left pane, a
    // database file too; anything else only keeps the left pane from being
    // restored.  Read when the window is first shown.
    void setStartArgument(const QString &argument) { m_startArgument = argument; }

    // Pane commands.  Each makes its pane current first.
    void LoadAliases();
    void RefreshAliasBtnClick();
    void LAliasDblClick(int side);
    void LtablesDblClick(int side);
    void LBrowseClick(int side);
    void OpenDatabaseByPath(int side, const QString &path);
    // A folder or database file opens as a database; a table file opens
    // its folder and the table.
    void openPathInPane(int side, const QString &path);
    // Opens a table of the pane's table list as a double click does; false
    // when the list has no such table.
    bool openTableInPane(int side, const QString &tableName);
    void UpdateButtons();
    // The button rules of a pane before buttons whose windows are not part
    // of the program yet are left off.
    PaneButtons buttonRules(int side) const;
    // The pane buttons whose windows the program has: the query desktop
    // and the relations window come from the query module's windows.
    PaneButtons windowsThere() const;
    // The query module's windows, handed to the Tolmar button's launcher.
    void setQueryWindows(QueryWindows windows);
    int copyMode() const;
    TransferCommands &transfer() const { return *m_transfer; }
    MaintenanceCommands &maintenance() const { return *m_maintenance; }
    RecordViewCommands &recordViews() const { return *m_recordViews; }
    FindCommands &find() const { return *m_find; }
    TolmarCommands &tolmar() const { return *m_tolmar; }

    // The two panes' state in the registry.
    void SaveState();
    // Restores the shared flags, the right pane and, when asked, the left
    // pane.  Returns the problems met (also shown to the user when the
    // window is visible).
    QStringList RestoreState(bool withLeftPane);

    // 0 for a control of the left pane, 1 for the right; any other control
    // raises "Cannot find component`s panel".
    int SideOf(const QObject *control) const;
    // Makes a pane current and marks it.
    void SelectSide(int side);
    // The pane's Relations button: the open table's rules in their window.
    void RRelBtnClick(int side);
    int currentSide() const { return m_current; }
    PaneWidgets &pane(int side) { return m_panes[side]; }
    PaneWidgets &current() { return m_panes[m_current < 0 ? 0 : m_current]; }

    bool ShiftFlag() const { return m_shiftFlag; }
    bool tablesMaximized() const { return m_tablesMaximized; }
    QCheckBox *systemTablesChk() const { return m_systemTablesChk; }
    QProgressBar *progressBar() const { return m_progressBar; }
    QLabel *batchModeLabel() const { return m_batchModeLabel; }
    QSplitter *gridSplitter() const { return m_gridSplitter; }
    QSplitter *commandSplitter() const { return m_commandSplitter; }
    TMyExceptionDlg *exceptionDlg() const { return m_exceptionDlg; }

    void MaxTablesBtnClick();
    // Starts the external table tool named in the settings ("TableTool")
    // with both panes' table files.
    void DBDShowBtnClick();
    QToolButton *dbdShowBtn() const { return m_dbdShowBtn; }
    void AboutBtnClick();
    // The window of text file imports and exports, on the current pane's
    // data.
    void AsciiBtnClick();
    void helpBtnClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildHeader();
    void buildPane(int side);
    void buildGrids();
    void ActiveControlChanged(QWidget *old, QWidget *now);
    void GridSplitterPosChanged();
    void connectPane(int side);
    void openStartArgument();
    void NavigatorRefresh(int side);
    void showProblems(const QStringList &problems, const QString &caption);
    void showStatusPanel();

    static constexpr int kStatusPanelHeight = 38;

    std::unique_ptr<Session> m_ownSession;
    Session *m_session = nullptr;
    std::array<std::unique_ptr<CommanderPane>, 2> m_paneData;
    QString m_startArgument;
    QString m_tableTool;
    TransferCommands *m_transfer = nullptr;
    MaintenanceCommands *m_maintenance = nullptr;
    RecordViewCommands *m_recordViews = nullptr;
    FindCommands *m_find = nullptr;
    TolmarCommands *m_tolmar = nullptr;

    RegistryStore &m_registry;
    std::unique_ptr<SplitterKeeper> m_splitters;
    std::unique_ptr<TFormSizer> m_formSizer;
    TMyExceptionDlg *m_exceptionDlg = nullptr;

    std::array<PaneWidgets, 2> m_panes;
    int m_current = -1;
    const QWidget *m_lastControl = nullptr;
    bool m_shiftFlag = false;
    bool m_tablesMaximized = false;
    bool m_firstShow = true;

    QWidget *m_headerPanel = nullptr;
    QToolButton *m_maxTablesBtn = nullptr;
    QLabel *m_batchModeLabel = nullptr;
    QCheckBox *m_systemTablesChk = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QToolButton *m_dbdShowBtn = nullptr;
    QToolButton *m_helpBtn = nullptr;
    QToolButton *m_asciiBtn = nullptr;
    QToolButton *m_refreshAliasBtn = nullptr;
    QToolButton *m_aboutBtn = nullptr;
    QToolButton *m_closeBtn = nullptr;
    QWidget *m_ctrlPanel = nullptr;
    QSplitter *m_commandSplitter = nullptr;
    QWidget *m_gridsPanel = nullptr;
    QSplitter *m_gridSplitter = nullptr;
    QWidget *m_statusPanel = nullptr;
};

} // namespace dorvane
