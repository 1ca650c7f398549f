#pragma once

#include "dbaccess/userstore.h"
#include "designer/designercontroller.h"
#include "querydoc/querywindows.h"

#include <QDialog>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QStyle>
#include <functional>
#include <map>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QStatusBar;
class QTabBar;
class QToolBar;
class QToolButton;

namespace dorvane {

class RegistryStore;
class SplitterKeeper;
class TCanvasScrollBox;
class TIODialog;
class TInputDLG;
class TTableGrid;
class TTolmarDocs;
class TTolmarTable;
class TolmarGrid;
class WindowDialogs;
class WorkspaceStorage;

// What the window takes from the program around it.
struct DesignerWindowOptions
{
    // Opens a page of the help (a file of the help folder, "#anchor"
    // allowed); without it Help is hidden.
    std::function<void(QWidget *parent, const QString &page)> showHelp;
    // Where the splitter position is kept; the user's settings when null.
    RegistryStore *registry = nullptr;
    // Off: a statement that cannot be built when the window closes is only
    // reported by the return value (the caller shows the message itself).
    bool showClosingError = true;
    // The query module's windows: the commands whose window is missing stay
    // off (Print grouping, Create union, Database structure, Set all
    // relations, Properties).
    QueryWindows windows;
    // Who logged in on the launcher; the document store's rights follow it.
    // The store itself is the context's document alias and table: without
    // both, Open and Save stay off.
    UserSession user;
};

// The query designer: the tables combo and the tool bar, the table area
// with one table window per table of the active document and the relation
// arrows between them, and the QBE grid below.  A view of DesignerController,
// which holds the rules; the window shows, moves and asks.
class TTolmarDesignerForm : public QDialog
{
    Q_OBJECT

public:
    // The workspace is the caller's and stays with it.
    explicit TTolmarDesignerForm(TTolmarDocs &docs, QWidget *parent = nullptr,
                                 DesignerWindowOptions options = {});
    ~TTolmarDesignerForm() override;

    DesignerController &controller() const { return *m_controller; }
    TInputDLG &inputDialog() const { return *m_input; }

    // Shows the window modally (reload: the tables combo filled again).
    // When it closes the active document's statement is built once more;
    // false when it cannot be, after its message was shown.
    bool ShowDesigner(bool reload);
    // Prepares the window as ShowDesigner does without showing it.
    void prepare(bool reload);
    // The statement built when the window closed.
    const QStringList &closingSql() const { return m_closingSql; }
    // The message of a statement that could not be built when the window
    // closed; empty when it was.
    const QString &closingError() const { return m_closingError; }

    // Parts of the window.
    QComboBox *tablesCombo() const { return m_tablesCombo; }
    TCanvasScrollBox *tableArea() const { return m_tableArea; }
    QWidget *tableCanvas() const { return m_canvas; }
    TTableGrid *tableGrid(const TTolmarTable *table) const;
    TolmarGrid *tolmarGrid() const { return m_grid; }
    QTabBar *groupTabs() const { return m_groupTabs; }
    QTabBar *unionTabs() const { return m_unionTabs; }
    QSplitter *splitter() const { return m_splitter; }
    QString statusText() const;
    // A tool-bar command by its button's name ("NewDocBtn", ...).
    QAction *command(const QString &name) const;
    // The table menu last opened (it closes itself).
    QMenu *tableMenu() const { return m_tableMenu; }
    QMenu *gridMenu() const { return m_gridMenu; }
    QPlainTextEdit *resultMemo() const { return m_resultMemo; }
    // Open and Save of the document store, set up from the context before
    // each use; null when the context's database has no session.
    TIODialog *storeDialog() const { return m_storeDialog; }
    WorkspaceStorage *storage() const { return m_storage.get(); }
    // The context names the store's alias and table: Open and Save are on.
    bool storeConfigured() const;
    // Whether the program has the window of a tool-bar command (see
    // DesignerWindowOptions::windows).
    bool hasWindow(const QString &command) const;

    // The table area as it shows now, relation arrows included.
    QImage renderTableArea();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildToolBar();
    void buildTableArea();
    void buildGridPanel();
    void buildDebug();
    QAction *addCommand(const QString &name, const QString &hint, const QKeySequence &key,
                        QStyle::StandardPixmap icon, void (TTolmarDesignerForm::*slot)());

    // Table area
    void ShowTables();
    TTableGrid *CreateGrid(TTolmarTable *table);
    void fitCanvas();
    void paintArrows(QPainter &painter);
    TTableGrid *gridAt(const QPoint &globalPos, int *row) const;
    void fieldDragged(TTableGrid *source, const QPoint &globalPos);
    void fieldDropped(TTableGrid *source, const QPoint &globalPos);
    void tableDoubleClicked(TTableGrid *grid, int row, int column);
    void openTableMenu(TTableGrid *grid, const QPoint &globalPos);
    void tableHovered(int row, int column);
    void comboTextChanged(const QString &text);
    void toggleAreaMaximised();

    // QBE grid
    void refillGrid();
    void refreshTabs();
    void gridCellActivated(int column, int row);
    void gridHovered(int column, int row);
    void openGridMenu(const QPoint &pos);

    // Commands
    void changeActiveClick();
    void newDocClick();
    void delDocClick();
    void deleteAllDocsClick();
    void calcFieldClick();
    void sqlScriptClick();
    void groupClick();
    void unionClick();
    void databaseStructureClick();
    void setRelationsClick();
    // The rules of these tables applied to the active document without
    // the relations window; what was done shows in the status bar.
    void setRelationsOf(const std::vector<TTolmarTable *> &tables);
    void propertiesClick();
    void levelWindow(bool unionLevels);
    void helpClick();
    void closeClick();
    void debugClick();
    void createClick();
    void testSqlClick();
    void openClick();
    void saveClick();
    void configureStore();
    QString storeCaption() const;
    void refillTablesCombo();
    void cycleFocus(int step);

    void updateButtons();
    void updateCaption();
    void setStatus(const QString &text);

    TTolmarDocs &m_docs;
    DesignerWindowOptions m_options;
    std::unique_ptr<RegistryStore> m_ownRegistry;
    std::unique_ptr<SplitterKeeper> m_splitters;
    TInputDLG *m_input;
    std::unique_ptr<WindowDialogs> m_dialogs;
    std::unique_ptr<DesignerController> m_controller;
    TIODialog *m_storeDialog = nullptr;
    std::unique_ptr<WorkspaceStorage> m_storage;

    QToolBar *m_toolBar = nullptr;
    QComboBox *m_tablesCombo = nullptr;
    std::map<QString, QAction *> m_commands;
    QSplitter *m_splitter = nullptr;
    TCanvasScrollBox *m_tableArea = nullptr;
    QWidget *m_canvas = nullptr;
    std::map<const TTolmarTable *, TTableGrid *> m_tableGrids;
    QWidget *m_gridPanel = nullptr;
    QTabBar *m_groupTabs = nullptr;
    TolmarGrid *m_grid = nullptr;
    QTabBar *m_unionTabs = nullptr;
    QStatusBar *m_status = nullptr;
    QLabel *m_hint = nullptr;
    QPlainTextEdit *m_resultMemo = nullptr;
    QPushButton *m_createBtn = nullptr;
    QPushButton *m_testBtn = nullptr;
    QPointer<QMenu> m_tableMenu;
    QPointer<QMenu> m_gridMenu;
    bool m_applyToSelection = false;
    bool m_refreshingTabs = false;
    QStringList m_closingSql;
    QString m_closingError;
    QPointer<QWidget> m_structureWindow; // Database structure, while open
};

// The designer shown modally over parent on the workspace, for the
// desktop's hook: returns when the user closes it, the documents updated;
// false when the active document's statement could not be built (its
// message was shown unless options.showClosingError is off).
bool runDesignerWindow(TTolmarDocs &docs, QWidget *parent, DesignerWindowOptions options = {});

// The designer's Change of active document over a workspace, with the
// designer's own question window over parent: whether the user chose a
// document (the workspace in the order the user left it).
bool runActiveDocumentWindow(TTolmarDocs &docs, QWidget *parent);

} // namespace dorvane
