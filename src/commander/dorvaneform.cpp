/*
 * Builds and runs the two-pane commander window: a header of global buttons, two command panels
 * with alias and table lists, and two grids below with their record strips and status bars. Each
 * side's widgets live in a PaneWidgets entry and its data in a CommanderPane; the button handlers
 * pick the side, make it current with SelectSide and call the pane or one of the shared command
 * objects. UpdateButtons derives every command button's state from both panes' status, the copy
 * mode and which external windows the program has handed over. State is saved to the registry on
 * close and restored, or replaced by a start argument, once the window is first shown; Shift held
 * at close or start skips the save or the restore.
 */
#include "commander/dorvaneform.h"

#include "commander/browsedialog.h"

#include "commander/commanderpane.h"
#include "commander/dorvanestate.h"
#include "commander/findcommands.h"
#include "commander/helpwindow.h"
#include "commander/logindialog.h"
#include "commander/maintenancecommands.h"
#include "commander/recordviewcommands.h"
#include "commander/tolmarcommands.h"
#include "commander/transfercommands.h"
#include "common/errors.h"
#include "common/program.h"
#include "common/registrystore.h"
#include "controls/dblookupgrid.h"
#include "controls/mynavigator.h"
#include "controls/myrecordcount.h"
#include "controls/pictlookupgrid.h"
#include "controls/recordview.h"
#include "dbaccess/databasekind.h"
#include "desktop/tolmardesktop.h"
#include "engine/aliascatalog.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/session.h"
#include "querydoc/ui/workspacestorage.h"
#include "transfer/ui/asciiimportform.h"
#include "widgets/errorguard.h"
#include "widgets/exceptiondlg.h"
#include "widgets/placeholderlabel.h"
#include "widgets/windowhelpers.h"
#include "widgets/windowkeys.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace dorvane {

namespace {

// A dBASE or Paradox table file, by its name in any letter case (the
// folder's table of that name); a SQLite database named .db is a database
// file.
bool isTableFile(const QString &path)
{
    // A path is a table file only when it is not a folder, is of standard kind and does not open
    // with the SQLite driver; a SQLite file that ends in .db is therefore opened as a database.
    return !QFileInfo(path).isDir() && KindOfFile(path) == dkStandard &&
           connectionForPath(path).driverName != QLatin1String("SQLITE");
}

QString paneName(int side, const char *name)
{
    // E.g. paneName(0, "Grid") gives "LGrid" and paneName(1, "Grid") gives "RGrid".
    return QLatin1Char(side == 0 ? 'L' : 'R') + QLatin1String(name);
}

// Lime text on black with a single border: the labels that show where a
// pane is.  While a label has nothing to show, a grey hint says so.
QLabel *statusLabel(QWidget *parent, const QString &name, const QString &placeholder = QString())
{
    // PlaceholderLabel shows the grey hint while its text is empty, e.g. "No table" before a table
    // is open.
    auto *label = new PlaceholderLabel(parent);
    label->setPlaceholderText(placeholder);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameShape(QFrame::Box);
    label->setAutoFillBackground(true);
    QPalette p = label->palette();
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::WindowText, QColor(0x00, 0xFF, 0x00));
    label->setPalette(p);
    return label;
}

template <typename Button = QPushButton>
Button *button(QWidget *parent, const QString &name, const QString &caption, const QString &hint)
{
    auto *b = new Button(parent);
    b->setText(caption);
    b->setObjectName(name);
    b->setToolTip(hint);
    // Tab focus only: a mouse click runs the button without taking focus from the grid or list the
    // user was in.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

QLabel *captionPanel(QWidget *parent, const QString &name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Raised);
    return label;
}

} // namespace

TDorvaneForm::TDorvaneForm(RegistryStore &registry, Session *session, QWidget *parent)
    : QWidget(parent), m_registry(registry),
      m_splitters(std::make_unique<SplitterKeeper>(registry)),
      m_formSizer(std::make_unique<TFormSizer>(this))
{
    setObjectName(QStringLiteral("DorvaneForm"));
    if (!session) {
        // Without a session from the caller the form loads or creates the alias catalog and owns
        // the session; RefreshAliasBtnClick reloads the catalog only in this case.
        m_ownSession = std::make_unique<Session>(AliasCatalog::loadOrCreate());
        registerBuiltinDrivers(m_ownSession->drivers());
        session = m_ownSession.get();
    }
    m_session = session;
    setWindowTitle(programTitle());
    resize(648, 488);
    m_exceptionDlg = new TMyExceptionDlg(this);
    m_exceptionDlg->setObjectName(QStringLiteral("ExceptionDlg"));
    m_exceptionDlg->FormCaption = applicationTitle();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildHeader();
    layout->addWidget(m_headerPanel);

    m_ctrlPanel = new QWidget(this);
    m_ctrlPanel->setObjectName(QStringLiteral("CtrlPanel"));
    m_ctrlPanel->setFixedHeight(169);
    m_commandSplitter = new QSplitter(Qt::Horizontal, m_ctrlPanel);
    m_commandSplitter->setObjectName(QStringLiteral("CommandSplitter"));
    m_commandSplitter->setHandleWidth(4);
    auto *ctrlLayout = new QHBoxLayout(m_ctrlPanel);
    ctrlLayout->setContentsMargins(0, 0, 0, 0);
    ctrlLayout->addWidget(m_commandSplitter);
    buildPane(0);
    buildPane(1);
    layout->addWidget(m_ctrlPanel);

    buildGrids();
    layout->addWidget(m_gridsPanel, 1);

    // Buttons whose windows are not part of the program yet stay disabled;
    // UpdateButtons keeps the others in step.
    for (int side : {0, 1}) {
        // Only Browse and the record view switch start enabled; the other command buttons wait for
        // UpdateButtons.
        for (QWidget *w : m_panes[side].commandPanel->findChildren<QPushButton *>())
            w->setEnabled(w == m_panes[side].browseBtn || w == m_panes[side].recViewBtn);
        // connectPane runs after both panes' widgets and the grids exist, since it attaches the
        // grids and creates the shared command objects.
        connectPane(side);
    }
    // The table tool button stays off until showEvent finds a tool named in the settings.
    m_dbdShowBtn->setEnabled(false);

    // Keys for the header's buttons: help, refreshing the aliases,
    // maximising the tables.
    for (const auto &[key, slot] :
         std::initializer_list<std::pair<QKeySequence, void (TDorvaneForm::*)()>>{
             {QKeySequence(Qt::Key_F1), &TDorvaneForm::helpBtnClick},
             {QKeySequence(Qt::CTRL | Qt::Key_R), &TDorvaneForm::RefreshAliasBtnClick},
             {QKeySequence(Qt::CTRL | Qt::Key_M), &TDorvaneForm::MaxTablesBtnClick},
             {QKeySequence(Qt::CTRL | Qt::Key_T), &TDorvaneForm::AsciiBtnClick}}) {
        auto *shortcut = new QShortcut(key, this);
        // guarded wraps each handler so its errors are handled as in the button connections.
        connect(shortcut, &QShortcut::activated, this, guarded(this, slot));
    }
    m_helpBtn->setToolTip(QStringLiteral("Help (F1)"));
    m_refreshAliasBtn->setToolTip(QStringLiteral("Refresh aliases (Ctrl+R)"));

    // Key preview: the form sees every key of the application first.
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this,
            guarded(this, &TDorvaneForm::ActiveControlChanged));

    m_formSizer->FitToWorkArea();
    // Fixed widths were designed for a 640-pixel screen; scale them to this
    // one, with the button panels kept to 150 pixels.
    const double factor = width() / 640.0;
    ScaleWidths(m_ctrlPanel, factor);
    // The handle width is set again after scaling so the splitter handle stays 4 pixels.
    m_commandSplitter->setHandleWidth(4);
    ScaleWidths(m_headerPanel, factor);
    ScaleWidths(m_gridsPanel, factor);
    for (PaneWidgets &p : m_panes)
        p.buttonPanel->setFixedWidth(std::min(150, p.buttonPanel->width()));
    m_gridSplitter->setHandleWidth(4);
    // Both panes start equally wide.
    m_commandSplitter->setSizes({width() / 2, width() / 2});
    m_gridSplitter->setSizes({width() / 2, width() / 2});
}

TDorvaneForm::~TDorvaneForm()
{
    // Removed first, so no event reaches the filter while the members it reads are being
    // destroyed.
    qApp->removeEventFilter(this);
    // The grids let go of the panes' data sources before those go.
    for (PaneWidgets &p : m_panes) {
        // The grids, navigators and counters are child widgets that outlive this body, so they are
        // detached before the panes, whose data sources they point to, are reset.
        p.grid->setDataSource(nullptr);
        p.navigator->setDataSource(nullptr);
        p.recCount->setDataSource(nullptr);
    }
    for (auto &pane : m_paneData)
        pane.reset();
}

void TDorvaneForm::buildHeader()
{
    m_headerPanel = new QWidget(this);
    m_headerPanel->setObjectName(QStringLiteral("HeaderPanel"));
    m_headerPanel->setFixedHeight(24);
    auto *h = new QHBoxLayout(m_headerPanel);
    h->setContentsMargins(2, 0, 2, 0);
    m_maxTablesBtn =
        button<QToolButton>(m_headerPanel, QStringLiteral("MaxTablesBtn"), QStringLiteral("\u25B2"),
                            QStringLiteral("Minimize / Maximize tables"));
    m_maxTablesBtn->setCheckable(true);
    m_maxTablesBtn->setFixedWidth(24);
    // A Qt click flips the check first, and MaxTablesBtnClick computes the new state from the old
    // one, so the lambda flips it back before calling.
    connect(m_maxTablesBtn, &QToolButton::clicked, this, guarded(this, [this] {
                // The click already toggled the button; the handler toggles it itself.
                m_maxTablesBtn->setChecked(!m_maxTablesBtn->isChecked());
                MaxTablesBtnClick();
            }));
    m_batchModeLabel = statusLabel(m_headerPanel, QStringLiteral("BatchModeLabel"));
    m_batchModeLabel->setToolTip(QStringLiteral("Copy mode"));
    // "Append" is only the initial text of the copy mode label.
    m_batchModeLabel->setText(QStringLiteral("Append"));
    m_batchModeLabel->setMinimumWidth(90);
    m_systemTablesChk = new QCheckBox(QStringLiteral("System tables"), m_headerPanel);
    m_systemTablesChk->setObjectName(QStringLiteral("SystemTablesChk"));
    m_systemTablesChk->setToolTip(QStringLiteral("Tables with metadata"));
    m_progressBar = new QProgressBar(m_headerPanel);
    m_progressBar->setObjectName(QStringLiteral("ProgressBar"));
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(false);
    m_dbdShowBtn =
        button<QToolButton>(m_headerPanel, QStringLiteral("DBDShowBtn"), QStringLiteral("DBD"),
                            QStringLiteral("Launch Database Desktop"));
    m_asciiBtn =
        button<QToolButton>(m_headerPanel, QStringLiteral("AsciiBtn"), QStringLiteral("Text files"),
                            QStringLiteral("Import and export of text files (Ctrl+T)"));
    connect(m_asciiBtn, &QToolButton::clicked, this, guarded(this, &TDorvaneForm::AsciiBtnClick));
    m_helpBtn = button<QToolButton>(m_headerPanel, QStringLiteral("helpBtn"),
                                    QStringLiteral("Help"), QString());
    m_refreshAliasBtn =
        button<QToolButton>(m_headerPanel, QStringLiteral("RefreshAliasBtn"),
                            QStringLiteral("Refresh"), QStringLiteral("Refresh aliases"));
    m_aboutBtn = button<QToolButton>(m_headerPanel, QStringLiteral("AboutBtn"),
                                     QStringLiteral("&About"), QString());
    m_closeBtn = button<QToolButton>(m_headerPanel, QStringLiteral("CloseBtn"),
                                     QStringLiteral("&Close"), QString());
    connect(m_helpBtn, &QToolButton::clicked, this, guarded(this, &TDorvaneForm::helpBtnClick));
    connect(m_aboutBtn, &QToolButton::clicked, this, guarded(this, &TDorvaneForm::AboutBtnClick));
    connect(m_refreshAliasBtn, &QToolButton::clicked, this,
            guarded(this, &TDorvaneForm::RefreshAliasBtnClick));
    connect(m_dbdShowBtn, &QToolButton::clicked, this,
            guarded(this, &TDorvaneForm::DBDShowBtnClick));
    // Close goes through QWidget::close, so it reaches closeEvent and its post and save steps.
    connect(m_closeBtn, &QToolButton::clicked, this, guarded(this, &QWidget::close));
    h->addWidget(m_maxTablesBtn);
    h->addWidget(m_batchModeLabel);
    h->addWidget(m_systemTablesChk);
    h->addWidget(m_progressBar, 1);
    for (QToolButton *b :
         {m_asciiBtn, m_dbdShowBtn, m_helpBtn, m_refreshAliasBtn, m_aboutBtn, m_closeBtn})
        h->addWidget(b);
}

void TDorvaneForm::buildPane(int side)
{
    PaneWidgets &p = m_panes[side];
    p.side = side;
    const bool left = side == 0;
    const QString other = left ? QStringLiteral("right") : QStringLiteral("left");
    const QString self = left ? QStringLiteral("left") : QStringLiteral("right");

    p.commandPanel = new QWidget(m_commandSplitter);
    p.commandPanel->setObjectName(left ? QStringLiteral("LeftCommandPanel")
                                       : QStringLiteral("RightCommandPanel"));
    m_commandSplitter->addWidget(p.commandPanel);

    // Eight command buttons; Fast copy sits left of Copy all on one row.
    p.buttonPanel = new QWidget(p.commandPanel);
    p.buttonPanel->setObjectName(paneName(side, "ButtonPanel"));
    p.buttonPanel->setFixedWidth(98);
    p.browseBtn = button(p.buttonPanel, paneName(side, "BrowseBtn"),
                         left ? QStringLiteral("&Browse") : QStringLiteral("B&rowse"),
                         QStringLiteral("Browse database"));
    p.fastCopyBtn = button(
        p.buttonPanel, paneName(side, "FastCopyBtn"),
        left ? QStringLiteral(">") : QStringLiteral("<"),
        QStringLiteral(
            "Fast copy table on the %1 to the table on the %2 if:\r\n- Both tables are open\r\n"
            "- All fields in the %1 table can be automatically mapped to the fields in the %2 "
            "table")
            .arg(self, other));
    // The fast copy arrow is 18 pixels wide and shares one row with Copy all, which takes the
    // rest.
    p.fastCopyBtn->setFixedWidth(18);
    p.copyBtn = button(p.buttonPanel, paneName(side, "CopyBtn"),
                       left ? QStringLiteral("C&opy all") : QStringLiteral("Co&py all"),
                       QStringLiteral("Copy all records to the %1 table").arg(other));
    p.findBtn = button(p.buttonPanel, paneName(side, "FindBtn"),
                       left ? QStringLiteral("F&ind") : QStringLiteral("Fi&nd"),
                       QStringLiteral("Filter records in the %1 table").arg(self));
    p.deleteAllBtn = button(p.buttonPanel, paneName(side, "DeleteAllBtn"),
                            left ? QStringLiteral("&Delete All") : QStringLiteral("D&elete All"),
                            QStringLiteral("Delete all records in the %1 table").arg(self));
    p.tolmarBtn = button(p.buttonPanel, paneName(side, "TolmarBtn"),
                         left ? QStringLiteral("&Tolmar") : QStringLiteral("Tol&mar"),
                         QStringLiteral("Tolmar for the %1 database").arg(self));
    p.indexInfoBtn =
        button(p.buttonPanel, paneName(side, "IndexInfoBtn"),
               left ? QStringLiteral("Index info") : QStringLiteral("Index inf&o"), QString());
    p.relBtn = button(p.buttonPanel, paneName(side, "RelBtn"), QStringLiteral("Relations"),
                      QStringLiteral("Referential integrity information"));
    auto *bl = new QVBoxLayout(p.buttonPanel);
    bl->setContentsMargins(1, 1, 1, 1);
    bl->setSpacing(1);
    bl->addWidget(p.browseBtn);
    auto *copyRow = new QHBoxLayout;
    copyRow->setSpacing(1);
    copyRow->addWidget(p.fastCopyBtn);
    copyRow->addWidget(p.copyBtn, 1);
    bl->addLayout(copyRow);
    for (QPushButton *b : {p.findBtn, p.deleteAllBtn, p.tolmarBtn, p.indexInfoBtn, p.relBtn})
        bl->addWidget(b);
    bl->addStretch();

    // The record strip: counter left, navigator right.  The data controls
    // that fill it take their place when they are attached.
    p.ctrlPanel = new QFrame(p.commandPanel);
    p.ctrlPanel->setObjectName(paneName(side, "CtrlPanel"));
    p.ctrlPanel->setFrameShape(QFrame::Panel);
    p.ctrlPanel->setFrameShadow(QFrame::Raised);
    p.ctrlPanel->setFixedHeight(17);
    p.ctrlPanel->setAutoFillBackground(true);
    auto *cl = new QHBoxLayout(p.ctrlPanel);
    cl->setContentsMargins(1, 0, 1, 0);
    p.recCount = new TMyRecordCount(p.ctrlPanel);
    p.recCount->setObjectName(paneName(side, "RecCount"));
    // The mask string is passed to the counter as is; it is also the tooltip text shown in
    // eventFilter after substitution.
    p.recCount->setMask(QStringLiteral("#R / #N"));
    p.recCount->setAllowDblClick(true);
    p.navigator = new TMyNavigator(p.ctrlPanel);
    p.navigator->setObjectName(paneName(side, "Navigator"));
    p.navigator->setMoveBy(50);
    p.navigator->setShowHints(true);
    cl->addWidget(p.recCount, 1);
    cl->addWidget(p.navigator);

    // The database panel: aliases, tables, and the path strip.
    p.dbInfoPanel = new QWidget(p.commandPanel);
    p.dbInfoPanel->setObjectName(paneName(side, "DBInfoPanel"));
    auto *aliasPanel = new QWidget(p.dbInfoPanel);
    aliasPanel->setObjectName(paneName(side, "AliasPanel"));
    p.aliasesCaptPanel =
        captionPanel(aliasPanel, paneName(side, "AliasesCaptPanel"), QStringLiteral(" Aliases:"));
    p.alias = new QListWidget(aliasPanel);
    p.alias->setObjectName(paneName(side, "Alias"));
    // Both lists sort themselves, so the order in which items are added does not matter.
    p.alias->setSortingEnabled(true);
    p.alias->setToolTip(QStringLiteral("Double click to open database"));
    p.activeTable =
        statusLabel(aliasPanel, paneName(side, "ActiveTable"), QStringLiteral("No table"));
    p.activeTable->setFixedHeight(20);
    auto *al = new QVBoxLayout(aliasPanel);
    al->setContentsMargins(0, 0, 0, 0);
    al->setSpacing(0);
    al->addWidget(p.aliasesCaptPanel);
    al->addWidget(p.alias, 1);
    al->addWidget(p.activeTable);

    auto *tablesPanel = new QWidget(p.dbInfoPanel);
    tablesPanel->setObjectName(paneName(side, "TablesPanel"));
    tablesPanel->setMinimumWidth(118);
    p.tablesCaptPanel =
        captionPanel(tablesPanel, paneName(side, "TablesCaptPanel"), QStringLiteral(" Tables:"));
    p.tables = new QListWidget(tablesPanel);
    // The table list names are "Ltables" and "Rtables", unlike the other pane widgets built by
    // paneName.
    p.tables->setObjectName(side == 0 ? QStringLiteral("Ltables") : QStringLiteral("Rtables"));
    p.tables->setSortingEnabled(true);
    p.tables->setToolTip(QStringLiteral("Double click to open table"));
    auto *tl = new QVBoxLayout(tablesPanel);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(0);
    tl->addWidget(p.tablesCaptPanel);
    tl->addWidget(p.tables, 1);

    auto *pathStrip = new QWidget(p.dbInfoPanel);
    pathStrip->setFixedHeight(22);
    p.recViewBtn = button(pathStrip, paneName(side, "RecViewBtn"), QStringLiteral("\u2630"),
                          QStringLiteral("Grid / Record View switch"));
    p.recViewBtn->setCheckable(true);
    p.recViewBtn->setFixedWidth(24);
    p.dbPathLabel =
        statusLabel(pathStrip, paneName(side, "DBPathLabel"), QStringLiteral("No database"));
    auto *pl = new QHBoxLayout(pathStrip);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->setSpacing(1);
    pl->addWidget(p.recViewBtn);
    pl->addWidget(p.dbPathLabel, 1);

    auto *top = new QHBoxLayout;
    top->setSpacing(1);
    // The alias column takes half of the database panel.
    top->addWidget(aliasPanel, 1);
    top->addWidget(tablesPanel, 1);
    auto *dl = new QVBoxLayout(p.dbInfoPanel);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->setSpacing(1);
    dl->addLayout(top, 1);
    dl->addWidget(pathStrip);

    auto *upper = new QHBoxLayout;
    upper->setSpacing(1);
    upper->addWidget(p.buttonPanel);
    upper->addWidget(p.dbInfoPanel, 1);
    auto *panelLayout = new QVBoxLayout(p.commandPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    panelLayout->addLayout(upper, 1);
    panelLayout->addWidget(p.ctrlPanel);
}

void TDorvaneForm::buildGrids()
{
    m_gridsPanel = new QWidget(this);
    m_gridsPanel->setObjectName(QStringLiteral("GridsPanel"));
    m_gridSplitter = new QSplitter(Qt::Horizontal, m_gridsPanel);
    m_gridSplitter->setObjectName(QStringLiteral("GridSplitter"));
    m_gridSplitter->setHandleWidth(4);
    m_statusPanel = new QWidget(m_gridsPanel);
    m_statusPanel->setObjectName(QStringLiteral("StatusPanel"));
    m_statusPanel->setFixedHeight(kStatusPanelHeight);
    // The status panel starts hidden; showStatusPanel shows it while the tables are maximized or a
    // status bar has a message.
    m_statusPanel->hide();
    auto *sl = new QHBoxLayout(m_statusPanel);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->setSpacing(0);

    for (int side : {0, 1}) {
        PaneWidgets &p = m_panes[side];
        p.gridPanel = new QWidget(m_gridSplitter);
        p.gridPanel->setObjectName(side == 0 ? QStringLiteral("LeftPanel")
                                             : QStringLiteral("RightPanel"));
        m_gridSplitter->addWidget(p.gridPanel);
        // Pictures and memo texts show in their cells.
        p.grid = new TPictLookupGrid(p.gridPanel);
        p.grid->setObjectName(paneName(side, "Grid"));
        p.grid->setRightButtonMaximize(true);
        p.grid->setRowResize(false);
        p.grid->setFocusPolicy(Qt::StrongFocus);
        // The record view takes its place when it is part of the window.
        p.grid->setToolTip(
            QStringLiteral("Use right mouse button to maximize table\r\n"
                           "You can copy one row by dragging it from one table to the other"));
        p.recView = new TRecordView(p.gridPanel);
        p.recView->setObjectName(paneName(side, "RecView"));
        p.recView->setShowFieldType(true);
        p.recView->setFixedColWidth(170); // names with their types
        p.recView->setSaveLayoutToRegistry(true);
        p.recView->setRightButtonMaximize(true);
        p.recView->setFocusPolicy(Qt::StrongFocus);
        p.recView->setToolTip(
            QStringLiteral("You can copy this record by dragging it to the other table"));
        p.recView->hide();
        auto *gl = new QVBoxLayout(p.gridPanel);
        gl->setContentsMargins(0, 0, 0, 0);
        gl->addWidget(p.grid);
        gl->addWidget(p.recView);

        p.statusPanel = new QWidget(m_statusPanel);
        p.statusPanel->setObjectName(paneName(side, "StatusPanel"));
        auto *spl = new QVBoxLayout(p.statusPanel);
        spl->setContentsMargins(0, 0, 0, 0);
        spl->setSpacing(0);
        spl->addStretch();
        p.statusBar = new QStatusBar(p.statusPanel);
        p.statusBar->setObjectName(paneName(side, "StatusBar"));
        p.statusBar->setSizeGripEnabled(false);
        p.statusPath = new QLabel(p.statusBar);
        p.statusPath->setMinimumWidth(200);
        p.statusTable = new QLabel(p.statusBar);
        p.statusTable->setMinimumWidth(50);
        p.statusBar->addWidget(p.statusPath);
        p.statusBar->addWidget(p.statusTable);
        spl->addWidget(p.statusBar);
        sl->addWidget(p.statusPanel, 1);
        // Every message change, including the one when a message times out, re-decides whether the
        // panel is shown.
        connect(p.statusBar, &QStatusBar::messageChanged, this, [this] { showStatusPanel(); });
    }
    connect(m_gridSplitter, &QSplitter::splitterMoved, this,
            guarded(this, &TDorvaneForm::GridSplitterPosChanged));
    connect(m_commandSplitter, &QSplitter::splitterMoved, this,
            guarded(this, [this] { m_splitters->SaveSplitterPos(this, m_commandSplitter); }));

    auto *layout = new QVBoxLayout(m_gridsPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_gridSplitter, 1);
    layout->addWidget(m_statusPanel);
}

int TDorvaneForm::SideOf(const QObject *control) const
{
    for (int side : {0, 1}) {
        const PaneWidgets &p = m_panes[side];
        const QObject *members[] = {
            p.browseBtn,        p.fastCopyBtn,  p.copyBtn,    p.findBtn,   p.deleteAllBtn,
            p.tolmarBtn,        p.indexInfoBtn, p.recCount,   p.alias,     p.tables,
            p.activeTable,      p.dbPathLabel,  p.grid,       p.navigator, p.tablesCaptPanel,
            p.aliasesCaptPanel, p.recView,      p.recViewBtn, p.relBtn,    p.statusBar};
        // Null members are skipped, so a widget not built yet never matches.
        for (const QObject *m : members)
            if (m && m == control)
                return side;
    }
    // A control that belongs to neither pane is signalled with an Error, which
    // ActiveControlChanged uses to climb to the parent.
    throw Error(QStringLiteral("Cannot find component`s panel"));
}

void TDorvaneForm::SelectSide(int side)
{
    m_current = side;
    // The current pane's record strip in the active-caption colours, the
    // other one black on silver.
    for (int s : {0, 1}) {
        QFrame *strip = m_panes[s].ctrlPanel;
        QPalette pal = strip->palette();
        if (s == side) {
            // The current pane's strip takes the active highlight colours, the other one black on
            // silver.
            pal.setColor(QPalette::Window, palette().color(QPalette::Active, QPalette::Highlight));
            pal.setColor(QPalette::WindowText,
                         palette().color(QPalette::Active, QPalette::HighlightedText));
        } else {
            pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
            pal.setColor(QPalette::WindowText, Qt::black);
        }
        strip->setPalette(pal);
        // The palette is also set on the strip's direct children, the counter and the navigator,
        // so they take its colours too.
        for (QWidget *child : strip->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            child->setPalette(pal);
    }
}

void TDorvaneForm::ActiveControlChanged(QWidget *, QWidget *now)
{
    // Repeated focus on the same control does no work.
    if (!now || now == m_lastControl)
        return;
    // Focus inside a pane's grid or record view counts for that pane.
    const QWidget *w = now;
    while (w && w != this) {
        try {
            // SideOf throws for a widget of neither pane; the catch moves up to its parent, so
            // focus inside a grid's viewport or editor counts for that grid's side.
            const int side = SideOf(w);
            SelectSide(side);
            // m_lastControl changes only when a pane was found; focus on a header widget leaves
            // the current pane as it was.
            m_lastControl = now;
            return;
        } catch (const Error &) {
            w = w->parentWidget();
        }
    }
}

bool TDorvaneForm::eventFilter(QObject *watched, QEvent *event)
{
    // A record counter's hint is what it shows at that moment.
    if (event->type() == QEvent::ToolTip) {
        for (PaneWidgets &p : m_panes) {
            if (watched == p.recCount)
                p.recCount->setToolTip(p.recCount->text());
        }
    }
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto *widget = qobject_cast<QWidget *>(watched);
        // Only keys for widgets in this window count, so keys typed in other windows leave the
        // flag alone.
        if (widget && widget->window() == this) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (event->type() == QEvent::KeyPress)
                m_shiftFlag =
                    key->modifiers().testFlag(Qt::ShiftModifier) || key->key() == Qt::Key_Shift;
            else
                m_shiftFlag = false;
        }
    }
    // The filter never consumes an event; it only observes.
    return QWidget::eventFilter(watched, event);
}

// Tab and Shift+Tab move between the panes, as in other commanders: to the
// other pane's grid when a table is open there, else its table list, else
// its alias list.
bool TDorvaneForm::focusNextPrevChild(bool)
{
    // The direction is ignored: Tab and Shift+Tab both go to the other pane, and with no current
    // pane yet the left pane is the target.
    const int from = m_current < 0 ? 1 : m_current;
    const PaneWidgets &to = m_panes[1 - from];
    QWidget *target = nullptr;
    // A visible, enabled record view wins; then the grid if the tables are maximized or a data set
    // is open; then a non-empty table list; then the alias list.
    if (to.recView->isVisible() && to.recView->isEnabled() &&
        to.recView->focusPolicy() != Qt::NoFocus)
        target = to.recView;
    else if (m_tablesMaximized || to.dataSetOpen)
        target = to.grid;
    else if (to.tables->count() > 0)
        target = to.tables;
    else
        target = to.alias;
    // With the tables maximized the lists are hidden, so the grid is taken instead.
    if (!target->isVisible())
        target = to.grid;
    target->setFocus(Qt::TabFocusReason);
    // SelectSide is called directly, not through the focus change, so the pane turns current even
    // when focus did not move.
    SelectSide(1 - from);
    return true;
}

void TDorvaneForm::showStatusPanel()
{
    // With the tables maximized the panel holds the record strips above
    // the status bars; otherwise it shows only while a status bar has a
    // message (a copy's counts, a warning), so that the message is seen.
    bool message = false;
    for (PaneWidgets &p : m_panes) {
        // A message takes the place of the path and the table, also when
        // it came while the panel was hidden.
        const bool has = !p.statusBar->currentMessage().isEmpty();
        // Path and table labels are hidden per pane only while that pane's bar has a message.
        p.statusPath->setVisible(!has);
        p.statusTable->setVisible(!has);
        message = message || has;
    }
    // Maximized, the panel keeps its fixed height to hold the record strips; otherwise it is as
    // high as a status bar.
    m_statusPanel->setFixedHeight(m_tablesMaximized ? kStatusPanelHeight
                                                    : m_panes[0].statusBar->sizeHint().height());
    m_statusPanel->setVisible(m_tablesMaximized || message);
}

void TDorvaneForm::MaxTablesBtnClick()
{
    // The new state is the opposite of the current check. For example, with the button unchecked
    // it becomes true, and the check and the down arrow follow.
    m_tablesMaximized = !m_maxTablesBtn->isChecked();
    m_maxTablesBtn->setChecked(m_tablesMaximized);
    m_maxTablesBtn->setText(m_tablesMaximized ? QStringLiteral("\u25BC")
                                              : QStringLiteral("\u25B2"));
    // The status panel is shown or hidden before the strips move into it.
    showStatusPanel();
    m_ctrlPanel->setVisible(!m_tablesMaximized);
    // The record strips move below the grids while the tables are maximized.
    for (int side : {0, 1}) {
        PaneWidgets &p = m_panes[side];
        if (m_tablesMaximized) {
            p.ctrlPanel->setFrameShape(QFrame::NoFrame);
            // insertWidget reparents the strip into the status panel, above the status bar;
            // addWidget below puts it back at the bottom of the command panel.
            static_cast<QVBoxLayout *>(p.statusPanel->layout())->insertWidget(0, p.ctrlPanel);
        } else {
            p.ctrlPanel->setFrameShape(QFrame::Panel);
            static_cast<QVBoxLayout *>(p.commandPanel->layout())->addWidget(p.ctrlPanel);
        }
        // Moving a widget between layouts can leave it hidden, so each strip is shown again.
        p.ctrlPanel->show();
    }
}

void TDorvaneForm::AsciiBtnClick()
{
    // The current pane's data, when it shows some, is what the window
    // exports and takes its columns from.
    DataSet *shown = nullptr;
    if (m_current >= 0) {
        CommanderPane &pane = *m_paneData[size_t(m_current)];
        // Pending edits of the current pane are posted first, so the window reads stored data; a
        // refused post stops the command.
        pane.postPending();
        if (pane.dataSet() && pane.dataSet()->isActive())
            shown = pane.dataSet();
    }
    // Its templates are kept under the same rights as the query documents:
    // the login the Tolmar button asks for comes first.
    if (!m_tolmar->logIn())
        return;
    // QPointer becomes null if the focused widget is deleted while the window is open, so focus is
    // only restored to a widget that still exists.
    const QPointer<QWidget> focused = QApplication::focusWidget();
    TAsciiImportForm window(*m_session, this);
    const TTolmarDesktop &launcher = m_tolmar->launcher();
    window.setDocumentStore(launcher.documentAlias(), launcher.documentTable(),
                            storeUserOf(launcher.user()));
    window.ShowWith(shown);
    // Keys go to the commander again (F1, Ctrl+T), whatever the window
    // manager made active when the window closed.
    activateWindow();
    if (focused)
        focused->setFocus();
    for (int side : {0, 1}) {
        // Both panes' open data sets are re-read, since the window may have written to either.
        if (DataSet *ds = m_paneData[size_t(side)]->dataSet(); ds && ds->isActive())
            ds->refresh();
    }
    UpdateButtons();
}

void TDorvaneForm::AboutBtnClick()
{
    QMessageBox::about(this, QStringLiteral("About"),
                       programTitle() +
                           QStringLiteral("\n\nA two-pane database commander for Linux.\n"
                                          "Licensed under the GNU GPL, version 3 or later."));
}

void TDorvaneForm::helpBtnClick()
{
    showHelp(this, QStringLiteral("commander.html"));
}

void TDorvaneForm::GridSplitterPosChanged()
{
    m_splitters->SaveSplitterPos(this, m_gridSplitter);
}

void TDorvaneForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_firstShow) {
        m_firstShow = false;
        // The left pane starts current.
        SelectSide(0);
        LoadAliases();
        UpdateButtons();
        // The external table tool, when the settings name one.
        m_tableTool = m_registry
                          .readSetting(QStringLiteral("Software\\Harnwick\\Dorvane"),
                                       QStringLiteral("TableTool"))
                          .trimmed();
        // The table tool button is on only when the setting names a tool after trimming.
        m_dbdShowBtn->setEnabled(!m_tableTool.isEmpty());
        // The saved state and the start argument are handled once the
        // window is on screen, so that their messages have a parent.
        QMetaObject::invokeMethod(this, guarded(this, &TDorvaneForm::openStartArgument),
                                  Qt::QueuedConnection);
    }
}

void TDorvaneForm::closeEvent(QCloseEvent *event)
{
    // Edits typed but not posted are stored first; when one is refused the
    // window stays open with the edit, so that nothing is lost.
    for (auto &pane : m_paneData) {
        try {
            // A refused post ignores the close, shows the error and stops before the state is
            // saved.
            pane->postPending();
        } catch (const Error &e) {
            event->ignore();
            showException(e, this);
            return;
        }
    }
    // Shift held while closing keeps the state saved before.
    if (!m_shiftFlag) {
        try {
            SaveState();
        } catch (const Error &e) {
            // A failed save is reported but the window still closes.
            showException(e, this);
        }
    }
    QWidget::closeEvent(event);
}

void TDorvaneForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Splitter positions are restored whenever the window is activated.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        m_splitters->RestoreSplitters(this);
}

// Pane commands ---------------------------------------------------------

void TDorvaneForm::DBDShowBtnClick()
{
    m_maintenance->DBDShowBtnClick(m_tableTool);
}

void TDorvaneForm::connectPane(int side)
{
    PaneWidgets &p = m_panes[side];
    // The pane takes this form as its QObject parent but is owned by m_paneData, which the
    // destructor resets.
    m_paneData[size_t(side)] = std::make_unique<CommanderPane>(*m_session, p, this);
    CommanderPane &pane = *m_paneData[size_t(side)];
    pane.confirmRunQuery = [this](const QString &question) {
        return ConfirmBox(question, QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No,
                          QMessageBox::Yes, this) == QMessageBox::Yes;
    };
    pane.database().setLoginHandler(
        [this](const Database &db, const QString &user) { return askLogin(this, db, user); });
    p.grid->setDataSource(&pane.source());
    p.navigator->setDataSource(&pane.source());
    p.navigator->setLookupGrid(p.grid);
    p.recCount->setDataSource(&pane.source());
    p.recCount->installEventFilter(this);
    p.navigator->onNavBtnClick = [this, side](TMyNavigator &, TMyNavBtn button, bool &handled) {
        // Only the Refresh button is taken over; every other navigator button keeps its own
        // behaviour because handled stays unset.
        if (button != TMyNavBtn::mnbRefresh)
            return;
        handled = true;
        NavigatorRefresh(side);
    };
    // Enter in a list opens as a double click does.
    connect(p.alias, &QListWidget::itemActivated, this,
            guarded(this, [this, side] { LAliasDblClick(side); }));
    connect(p.tables, &QListWidget::itemActivated, this,
            guarded(this, [this, side] { LtablesDblClick(side); }));
    connect(p.browseBtn, &QPushButton::clicked, this,
            guarded(this, [this, side] { LBrowseClick(side); }));
    // The command objects are created by the first connectPane call and shared by both sides; the
    // second call only connects its buttons.
    if (!m_transfer)
        m_transfer = new TransferCommands(*this);
    pane.forgetMapping = [this] { m_transfer->ForgetMapping(); };
    connect(p.copyBtn, &QPushButton::clicked, this,
            guarded(this, [this, side] { m_transfer->CopyBtnClick(side); }));
    connect(p.fastCopyBtn, &QPushButton::clicked, this,
            guarded(this, [this, side] { m_transfer->LFastCopyBtnClick(side); }));
    m_transfer->installRowDrag(side);
    if (!m_maintenance)
        m_maintenance = new MaintenanceCommands(*this);
    if (!m_find)
        m_find = new FindCommands(*this);
    connect(p.findBtn, &QPushButton::clicked, this,
            guarded(this, [this, side] { m_find->LFindBtnClick(side); }));
    if (!m_tolmar)
        m_tolmar = new TolmarCommands(*this);
    connect(p.tolmarBtn, &QPushButton::clicked, this,
            guarded(this, [this, side] { m_tolmar->LTolmarBtnClick(side); }));
    if (!m_recordViews)
        m_recordViews = new RecordViewCommands(*this);
    m_recordViews->install(side);
    connect(p.recViewBtn, &QPushButton::clicked, this,
            guarded(this, [this, side] { m_recordViews->RRecViewBtnClick(side); }));
    connect(p.deleteAllBtn, &QPushButton::clicked, this,
            guarded(this, [this, side] { m_maintenance->LDelAllClick(side); }));
    connect(p.indexInfoBtn, &QPushButton::clicked, this,
            guarded(this, [this, side] { m_maintenance->LIndexInfoBtnClick(side); }));
    connect(p.relBtn, &QPushButton::clicked, this,
            guarded(this, [this, side] { RRelBtnClick(side); }));
    // Opening, closing, editing: the buttons follow the data sets.
    pane.source().onStateChange = [this] { UpdateButtons(); };
    p.dbPathLabel->clear();
    p.activeTable->clear();
}

void TDorvaneForm::LoadAliases()
{
    setWindowTitle(programTitle());
    QStringList names = m_session->aliases().names();
    // The names are sorted case-insensitively once and given to both panes.
    names.sort(Qt::CaseInsensitive);
    for (auto &pane : m_paneData)
        pane->loadAliases(names);
}

void TDorvaneForm::RefreshAliasBtnClick()
{
    // An edit either pane cannot store refuses the whole command before
    // either pane changes; the user's text stays where it was typed.
    for (auto &pane : m_paneData)
        pane->postPending();
    for (auto &pane : m_paneData)
        pane->clear();
    // The catalog may have been edited meanwhile.
    const QString file = AliasCatalog::defaultFileName();
    // A catalog given with the caller's session is never reloaded here, nor one whose file is
    // missing.
    if (m_ownSession && QFileInfo::exists(file))
        m_session->aliases() = AliasCatalog::load(file);
    LoadAliases();
    UpdateButtons();
}

void TDorvaneForm::LAliasDblClick(int side)
{
    SelectSide(side);
    PaneWidgets &p = m_panes[side];
    QListWidgetItem *item = p.alias->currentItem();
    // Enter or a double click on a row that is current but not selected does nothing.
    if (!item || !item->isSelected())
        return;
    const QString alias = item->text();
    CommanderPane &pane = *m_paneData[size_t(side)];
    try {
        pane.openAlias(alias, m_systemTablesChk->isChecked());
    } catch (...) {
        // showSelection runs on failure too, so the alias clicked no longer looks open when its
        // open failed or was refused.
        pane.showSelection();
        UpdateButtons();
        throw;
    }
    pane.showSelection();
    UpdateButtons();
}

void TDorvaneForm::LtablesDblClick(int side)
{
    SelectSide(side);
    PaneWidgets &p = m_panes[side];
    QListWidgetItem *item = p.tables->currentItem();
    if (!item || !item->isSelected())
        return;
    CommanderPane &pane = *m_paneData[size_t(side)];
    try {
        pane.openTable(item->text(), item->data(Qt::UserRole).toString());
    } catch (...) {
        pane.showSelection();
        UpdateButtons();
        throw;
    }
    UpdateButtons();
}

void TDorvaneForm::LBrowseClick(int side)
{
    SelectSide(side);
    BrowseDialog dialog(this);
    // A cancelled dialog or an empty choice leaves the pane as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.chosenPath().isEmpty())
        return;
    openPathInPane(side, dialog.chosenPath());
}

void TDorvaneForm::openPathInPane(int side, const QString &path)
{
    if (!isTableFile(path)) {
        OpenDatabaseByPath(side, path);
        return;
    }
    // A table file (named in any letter case): its folder, with the table
    // open.
    const QFileInfo info(path);
    // A table file opens its folder first; e.g. "/data/Orders.dbf" opens "/data" and then the
    // entry "Orders.dbf".
    OpenDatabaseByPath(side, info.absolutePath());
    openTableInPane(side, info.fileName());
}

bool TDorvaneForm::openTableInPane(int side, const QString &tableName)
{
    const int row = m_paneData[size_t(side)]->findTableRow(tableName);
    // A table not in the list is skipped without an error; the caller sees false.
    if (row < 0)
        return false;
    m_panes[side].tables->setCurrentRow(row);
    // The table is opened through the same handler as a double click, so a selection and the
    // button update follow.
    LtablesDblClick(side);
    return true;
}

void TDorvaneForm::OpenDatabaseByPath(int side, const QString &path)
{
    SelectSide(side);
    try {
        m_paneData[size_t(side)]->openByPath(path);
    } catch (...) {
        // Buttons are brought up to date whether the open worked or not; the error still passes
        // on.
        UpdateButtons();
        throw;
    }
    UpdateButtons();
}

void TDorvaneForm::NavigatorRefresh(int side)
{
    SelectSide(side);
    CommanderPane &pane = *m_paneData[size_t(side)];
    DataSet *ds = pane.dataSet();
    // A closed or detached data set is not refreshed.
    if (!ds || !ds->isActive())
        return;
    // Changes typed but not posted go first: a refresh never drops them.
    pane.postPending();
    try {
        // An in-place refresh that works ends here; key fields and titles are only rebuilt after a
        // reopen.
        ds->refresh();
        return;
    } catch (const Error &) {
    }
    // The driver could not re-read in place: close and open again.
    ds->disableControls();
    try {
        ds->close();
        ds->open();
    } catch (const Error &) {
    }
    ds->enableControls();
    pane.rebuildKeyFields();
    pane.recolourTitles();
}

int TDorvaneForm::copyMode() const
{
    // Without the transfer commands the copy mode counts as 0.
    return m_transfer ? m_transfer->CopyMode : 0;
}

PaneButtons TDorvaneForm::buttonRules(int side) const
{
    return paneButtons(m_paneData[size_t(side)]->status(), m_paneData[size_t(1 - side)]->status(),
                       copyMode());
}

void TDorvaneForm::UpdateButtons()
{
    // Nothing is done until both panes exist, since each side's rules read the other side's
    // status.
    if (!m_paneData[0] || !m_paneData[1])
        return;
    for (int side : {0, 1}) {
        PaneWidgets &p = m_panes[side];
        const PaneButtons rules = buttonRules(side);
        // A button is on only when both the pane rules and windowsThere allow it.
        const PaneButtons built = windowsThere();
        p.fastCopyBtn->setEnabled(rules.fastCopy && built.fastCopy);
        p.deleteAllBtn->setEnabled(rules.deleteAll && built.deleteAll);
        p.findBtn->setEnabled(rules.find && built.find);
        p.copyBtn->setEnabled(rules.copyAll && built.copyAll);
        p.tolmarBtn->setEnabled(rules.tolmar && built.tolmar);
        p.indexInfoBtn->setEnabled(rules.indexInfo && built.indexInfo);
        p.indexInfoBtn->setToolTip(p.indexInfoBtn->isEnabled() ? m_maintenance->indexHint(side)
                                                               : QString());
        p.relBtn->setEnabled(rules.relations && built.relations);
        // dataSetOpen is what focusNextPrevChild reads to choose the other pane's grid.
        p.dataSetOpen = m_paneData[size_t(side)]->isActive();
    }
}

void TDorvaneForm::RRelBtnClick(int side)
{
    SelectSide(side);
    CommanderPane &pane = paneData(side);
    const auto &relations = m_tolmar->launcher().windows().relations;
    // The relations window is opened only when it was handed over and the pane shows an open table
    // that has a database.
    if (!relations || !pane.showsTable() || !pane.isActive() || !pane.table().database())
        return;
    relations(*pane.table().database(), pane.table().tableName(), nullptr);
}

PaneButtons TDorvaneForm::windowsThere() const
{
    // The query desktop and the relations window only once the program
    // handed their windows over: until then their buttons stay disabled
    // whatever the rules say.
    PaneButtons built;
    // The commander's own commands are always available; only the query desktop and the relations
    // window depend on what the program handed over.
    built.fastCopy = built.copyAll = built.deleteAll = built.indexInfo = built.find = true;
    const TTolmarDesktop &launcher = m_tolmar->launcher();
    built.tolmar = launcher.canOpen();
    built.relations = bool(launcher.windows().relations);
    return built;
}

void TDorvaneForm::setQueryWindows(QueryWindows windows)
{
    m_tolmar->launcher().setWindows(std::move(windows));
    // The buttons follow at once, since the handed-over windows change windowsThere.
    UpdateButtons();
}

void TDorvaneForm::openStartArgument()
{
    const QString arg = m_startArgument;
    if (arg.isEmpty()) {
        // With no argument the whole saved state is restored, unless Shift was held.
        if (!m_shiftFlag)
            showProblems(RestoreState(true), QStringLiteral("Restoring the panes"));
        return;
    }
    // What the file manager or a shell hands over opens in the left pane:
    // a table file with its folder and the table open, a folder of tables,
    // a database file.  A table or a folder stands for the whole start, so
    // nothing saved is restored; a database file leaves the right pane as
    // it was.  What no driver opens says so, and the panes restore as usual.
    const bool wholeStart = QFileInfo(arg).isDir() || isTableFile(arg);
    SelectSide(0);
    try {
        openPathInPane(0, arg);
    } catch (const Error &e) {
        // An argument that fails to open is reported, and the restore below still runs when it is
        // not a whole start.
        showException(e, this);
    }
    if (!wholeStart && !m_shiftFlag)
        showProblems(RestoreState(false), QStringLiteral("Restoring the panes"));
}

void TDorvaneForm::showProblems(const QStringList &problems, const QString &caption)
{
    // Nothing is shown for no problems, or once the window is no longer visible.
    if (problems.isEmpty() || !isVisible())
        return;
    QMessageBox::warning(this, caption, problems.join(u'\n'));
}

void TDorvaneForm::SaveState()
{
    DorvaneState state;
    state.tablesMaximized = m_tablesMaximized;
    state.systemTables = m_systemTablesChk->isChecked();
    state.right = m_paneData[1]->saveRecord();
    state.left = m_paneData[0]->saveRecord();
    state.right.findState = m_find->findState(1);
    state.left.findState = m_find->findState(0);
    const QByteArray blob = encodeDorvaneState(state);
    // The blob size is stored with it, and RestoreState passes it to the decoder to check the blob
    // read back.
    m_registry.writeInteger(dorvaneStateKey(), QStringLiteral("Size"), qint32(blob.size()));
    m_registry.writeBinary(dorvaneStateKey(), QStringLiteral("DorvaneState"), blob);
}

QStringList TDorvaneForm::RestoreState(bool withLeftPane)
{
    QStringList problems;
    const QByteArray blob =
        m_registry.readBinary(dorvaneStateKey(), QStringLiteral("DorvaneState"));
    if (blob.isEmpty())
        return problems;
    // A missing size reads as -1 for the decoder.
    const qint64 size = m_registry.readInteger(dorvaneStateKey(), QStringLiteral("Size"), -1);
    const std::optional<DorvaneState> state = decodeDorvaneState(blob, size);
    // A blob that fails to decode restores nothing and reports no problem.
    if (!state)
        return problems;
    if (state->tablesMaximized != m_tablesMaximized) {
        // The check is set to the opposite of the saved state because MaxTablesBtnClick inverts
        // it; the window ends in the saved state.
        m_maxTablesBtn->setChecked(!state->tablesMaximized);
        MaxTablesBtnClick();
    }
    m_systemTablesChk->setChecked(state->systemTables);
    const PaneRecord *records[2] = {&state->left, &state->right};
    // The right pane is restored before the left, so the left pane is the current one at the end.
    for (int side : {1, 0}) {
        if (side == 0 && !withLeftPane)
            continue;
        SelectSide(side);
        try {
            m_paneData[size_t(side)]->restoreRecord(*records[side], state->systemTables, problems);
            m_recordViews->showRecordView(side, records[side]->recordViewShown);
            m_find->restoreFindState(side, records[side]->findState);
        } catch (const Error &e) {
            // An error in one pane is recorded and the other pane is still restored.
            problems.append(QStringLiteral("%1 [%2]").arg(e.message(), records[side]->aliasName));
        }
    }
    UpdateButtons();
    return problems;
}

} // namespace dorvane
