/*
 * Builds and runs the designer window: a toolbar of commands, a scrollable table area with one
 * TTableGrid window per table and the relation arrows painted beneath them, the QBE grid with its
 * group and union tab bars, hidden debug controls and a status-bar hint. A DesignerController owns
 * the documents' state; the form forwards user actions to it and redraws on its signals,
 * rebuilding the table windows with ShowTables and the grid and tabs with refillGrid. m_tableGrids
 * maps each table on the area to its window and decides which windows are live. ShowDesigner runs
 * the dialog modally, then asks the controller to close the designer and keeps either the SQL or
 * the error. Open and Save work through WorkspaceStorage, and only when the document store is
 * configured.
 */
#include "designer/ui/designerform.h"

#include "common/errors.h"
#include "common/registrystore.h"
#include "controls/canvaspanel.h"
#include "dbaccess/relations.h"
#include "designer/propforms.h"
#include "designer/qbegrid.h"
#include "designer/ui/tablegrid.h"
#include "designer/ui/tolmargrid.h"
#include "designer/ui/windowdialogs.h"
#include "dialogs/inputdlg.h"
#include "engine/database.h"
#include "engine/query.h"
#include "querydoc/docrelations.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/tolmardocs.h"
#include "querydoc/tolmartable.h"
#include "querydoc/transferclass.h"
#include "querydoc/ui/iodialog.h"
#include "querydoc/ui/workspacestorage.h"
#include "widgets/errorguard.h"
#include "widgets/errorsform.h"
#include "widgets/windowkeys.h"

#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace dorvane {

namespace {

// Room left beyond the rightmost and lowest window when fitCanvas sizes the canvas.
constexpr int kAreaMargin = 20;

// The area the table windows sit on: it grows with them and tells the
// window about double clicks and the mouse on its empty part.
class AreaCanvas : public QWidget
{
public:
    explicit AreaCanvas(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("TableCanvas"));
        // Mouse tracking delivers move events with no button pressed, so moving over the empty
        // area clears the hint.
        setMouseTracking(true);
    }
    // Set by buildTableArea; an empty callback is skipped.
    std::function<void()> onDoubleClick;
    std::function<void()> onMouseMove;

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && onDoubleClick)
            onDoubleClick();
    }
    void mouseMoveEvent(QMouseEvent *) override
    {
        if (onMouseMove)
            onMouseMove();
    }
};

// Appends the shortcut in the platform's own text, for example "Save Tolmar document (Ctrl+S)" on
// Windows or Linux; a hint with no key is returned unchanged.
QString withKey(const QString &hint, const QKeySequence &key)
{
    return key.isEmpty()
               ? hint
               : hint + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + u')';
}

} // namespace

// Building --------------------------------------------------------------------------

TTolmarDesignerForm::TTolmarDesignerForm(TTolmarDocs &docs, QWidget *parent,
                                         DesignerWindowOptions options)
    : QDialog(parent), m_docs(docs), m_options(std::move(options))
{
    setObjectName(QStringLiteral("TolmarDesignerForm"));
    setWindowTitle(QStringLiteral("Tolmar designer"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    resize(804, 585);
    // Without a registry in the options the form makes its own, so the splitter keeper always has
    // a store to read and write.
    if (!m_options.registry)
        m_ownRegistry = std::make_unique<RegistryStore>();
    m_splitters =
        std::make_unique<SplitterKeeper>(m_options.registry ? *m_options.registry : *m_ownRegistry);
    m_input = new TInputDLG(this);
    // The dialogs come before the controller, which takes a pointer to them; the database is
    // handed to them afterwards because it comes from the controller's context.
    m_dialogs = std::make_unique<WindowDialogs>(*m_input, this);
    m_controller = std::make_unique<DesignerController>(docs, m_dialogs.get());
    m_dialogs->setDatabase(m_controller->context()->Database);
    m_dialogs->setWindows(&m_options.windows);
    // The store's alias is resolved in the session of the database the
    // documents run on.
    if (const Database *db = m_controller->context()->Database; db && db->session()) {
        // Without a database or a session, no store dialog or storage is made; storeConfigured is
        // then false, and Open and Save do nothing.
        m_storeDialog = new TIODialog(*db->session(), this);
        m_storeDialog->setObjectName(QStringLiteral("DocDialog"));
        m_storage = std::make_unique<WorkspaceStorage>(*m_storeDialog, docs);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The toolbar must exist before it is added to the layout.
    buildToolBar();
    layout->addWidget(m_toolBar);
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(QStringLiteral("Splitter"));
    m_splitter->setHandleWidth(3);
    m_splitter->setChildrenCollapsible(false);
    buildTableArea();
    // The grid panel wraps the controller's QBE grid, so it can only be built after the controller
    // exists.
    buildGridPanel();
    m_splitter->addWidget(m_tableArea);
    m_splitter->addWidget(m_gridPanel);
    // The table area takes any extra height, and the grid panel keeps its size.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setSizes({356, 196});
    layout->addWidget(m_splitter, 1);
    // The debug memo and its buttons stay hidden until the narrow debug button on the toolbar
    // shows them.
    buildDebug();
    layout->addWidget(m_resultMemo);
    auto *debugRow = new QHBoxLayout;
    debugRow->addWidget(m_createBtn);
    debugRow->addWidget(m_testBtn);
    debugRow->addStretch();
    layout->addLayout(debugRow);
    m_status = new QStatusBar(this);
    m_status->setSizeGripEnabled(false);
    m_hint = new QLabel(m_status);
    m_hint->setObjectName(QStringLiteral("HintPanel"));
    m_status->addWidget(m_hint, 1);
    layout->addWidget(m_status);

    // Every move of the splitter is saved right away, and showEvent restores it.
    connect(m_splitter, &QSplitter::splitterMoved, this,
            [this] { m_splitters->SaveSplitterPos(this, m_splitter); });
    connect(m_controller.get(), &DesignerController::tableAreaChanged, this,
            &TTolmarDesignerForm::ShowTables);
    // A change of document redraws both the table area and the grid, whereas tableAreaChanged
    // redraws only the area.
    connect(m_controller.get(), &DesignerController::activeDocumentChanged, this, [this] {
        ShowTables();
        refillGrid();
    });
    connect(m_controller.get(), &DesignerController::captionChanged, this,
            &TTolmarDesignerForm::updateCaption);
    connect(&m_controller->grid(), &QbeGridController::gridChanged, this,
            &TTolmarDesignerForm::refillGrid);

    // Ctrl+Tab moves focus forward around the ring in cycleFocus; with WindowShortcut it works
    // whichever child has focus.
    auto *cycle = new QAction(this);
    cycle->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Tab)});
    cycle->setShortcutContext(Qt::WindowShortcut);
    connect(cycle, &QAction::triggered, this, [this] { cycleFocus(1); });
    addAction(cycle);
    auto *back = new QAction(this);
    // Shift+Tab arrives as Backtab, so both Ctrl+Shift+Backtab and Ctrl+Backtab are registered for
    // stepping backward.
    back->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                        QKeySequence(Qt::CTRL | Qt::Key_Backtab)});
    back->setShortcutContext(Qt::WindowShortcut);
    connect(back, &QAction::triggered, this, [this] { cycleFocus(-1); });
    addAction(back);

    // The mouse over the window's bare parts clears the hint.
    setMouseTracking(true);
    // eventFilter watches these widgets: a mouse move over any of them clears the hint, and a
    // resize of the viewport updates the area width.
    for (QWidget *w : {static_cast<QWidget *>(m_toolBar), static_cast<QWidget *>(m_unionTabs),
                       static_cast<QWidget *>(m_groupTabs), m_tableArea->viewport()}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
    // The controller learns the viewport width before any window is placed, so new windows wrap at
    // its right edge.
    m_controller->setTableAreaWidth(m_tableArea->viewport()->width());

    // The first fill shows what the active document holds before the dialog runs.
    ShowTables();
    refillGrid();
}

TTolmarDesignerForm::~TTolmarDesignerForm()
{
    // The controller empties its grid as it goes: nothing is shown any more.
    m_controller->disconnect(this);
    // Grid changes during teardown must no longer reach refillGrid on a form being destroyed.
    m_controller->grid().disconnect(this);
    // The windows go before the controller that their tables belong to.
    for (auto &entry : m_tableGrids)
        delete entry.second;
    m_tableGrids.clear();
    m_controller.reset();
}

// Creates a toolbar command: the action carries the icon, tooltip, status tip and a "hint"
// property that updateButtons rebuilds the tooltip from. It is stored in m_commands under its
// name, so a second command with the same name would replace the first there. The tool button gets
// the same object name, so it can be found by name too.
QAction *TTolmarDesignerForm::addCommand(const QString &name, const QString &hint,
                                         const QKeySequence &key, QStyle::StandardPixmap icon,
                                         void (TTolmarDesignerForm::*slot)())
{
    auto *action = new QAction(style()->standardIcon(icon), hint, this);
    action->setObjectName(name);
    if (!key.isEmpty()) {
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
    }
    action->setToolTip(withKey(hint, key));
    action->setProperty("hint", withKey(hint, key));
    action->setStatusTip(withKey(hint, key));
    connect(action, &QAction::triggered, this, guarded(this, slot));
    m_toolBar->addAction(action);
    if (QWidget *button = m_toolBar->widgetForAction(action))
        button->setObjectName(name);
    addAction(action);
    m_commands[name] = action;
    return action;
}

void TTolmarDesignerForm::buildToolBar()
{
    m_toolBar = new QToolBar(QStringLiteral("Tolmar Designer"), this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar"));
    m_toolBar->setIconSize(QSize(20, 20));
    m_toolBar->setMouseTracking(true);

    // A 3-pixel button without focus that shows or hides the debug widgets.
    auto *debug = new QToolButton(m_toolBar);
    debug->setObjectName(QStringLiteral("DebugBtn"));
    debug->setFixedWidth(3);
    debug->setAutoRaise(true);
    debug->setFocusPolicy(Qt::NoFocus);
    connect(debug, &QToolButton::clicked, this, guarded(this, &TTolmarDesignerForm::debugClick));
    m_toolBar->addWidget(debug);

    m_tablesCombo = new QComboBox(m_toolBar);
    m_tablesCombo->setObjectName(QStringLiteral("TablesCombo"));
    m_tablesCombo->setFixedWidth(138);
    // The placeholder shows while no item is current; the combo is put back to index -1 after each
    // choice, so choosing the same table again still emits a change.
    m_tablesCombo->setPlaceholderText(QStringLiteral("Add a table"));
    m_tablesCombo->setToolTip(QStringLiteral("Tables of the database: the one chosen is placed "
                                             "on the table area"));
    connect(m_tablesCombo, &QComboBox::currentTextChanged, this,
            guarded(this, &TTolmarDesignerForm::comboTextChanged));
    m_toolBar->addWidget(m_tablesCombo);

    using SP = QStyle::StandardPixmap;
    // These object names are keys: updateButtons, hasWindow and prepare look the actions up by
    // them, so a name that is missing here makes those lookups fail.
    addCommand(QStringLiteral("ChangeActiveBtn"), QStringLiteral("Change active document"),
               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), SP::SP_BrowserReload,
               &TTolmarDesignerForm::changeActiveClick);
    addCommand(QStringLiteral("NewDocBtn"), QStringLiteral("Add new document"),
               QKeySequence(Qt::CTRL | Qt::Key_N), SP::SP_FileIcon,
               &TTolmarDesignerForm::newDocClick);
    addCommand(QStringLiteral("DelDocBtn"), QStringLiteral("Delete active document"),
               QKeySequence(Qt::CTRL | Qt::Key_Delete), SP::SP_TrashIcon,
               &TTolmarDesignerForm::delDocClick);
    addCommand(QStringLiteral("DeleteAllDocsBtn"), QStringLiteral("Delete all documents"),
               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete), SP::SP_DialogDiscardButton,
               &TTolmarDesignerForm::deleteAllDocsClick);
    m_toolBar->addSeparator();
    addCommand(QStringLiteral("GroupBtn"), QStringLiteral("Print gruping"),
               QKeySequence(Qt::CTRL | Qt::Key_G), SP::SP_FileDialogDetailedView,
               &TTolmarDesignerForm::groupClick);
    addCommand(QStringLiteral("UnionBtn"), QStringLiteral("Create union"),
               QKeySequence(Qt::CTRL | Qt::Key_U), SP::SP_FileDialogListView,
               &TTolmarDesignerForm::unionClick);
    m_toolBar->addSeparator();
    addCommand(QStringLiteral("CalcFieldBtn"), QStringLiteral("Add calculated field"),
               QKeySequence(Qt::CTRL | Qt::Key_E), SP::SP_FileDialogNewFolder,
               &TTolmarDesignerForm::calcFieldClick);
    m_toolBar->addSeparator();
    addCommand(QStringLiteral("DBStructureBtn"), QStringLiteral("Database structure"),
               QKeySequence(Qt::CTRL | Qt::Key_B), SP::SP_DriveHDIcon,
               &TTolmarDesignerForm::databaseStructureClick);
    addCommand(QStringLiteral("SQLScriptBtn"), QStringLiteral("Resulting SQL script"),
               QKeySequence(Qt::CTRL | Qt::Key_R), SP::SP_FileDialogContentsView,
               &TTolmarDesignerForm::sqlScriptClick);
    m_toolBar->addSeparator();
    addCommand(QStringLiteral("SetRelBtn"), QStringLiteral("Set all relations"),
               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), SP::SP_ArrowRight,
               &TTolmarDesignerForm::setRelationsClick);
    m_toolBar->addSeparator();
    addCommand(QStringLiteral("PropsBtn"), QStringLiteral("Properties"),
               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), SP::SP_FileDialogInfoView,
               &TTolmarDesignerForm::propertiesClick);
    m_toolBar->addSeparator();
    addCommand(QStringLiteral("OpenBtn"), QStringLiteral("Open Tolmar document"),
               QKeySequence(Qt::CTRL | Qt::Key_O), SP::SP_DialogOpenButton,
               &TTolmarDesignerForm::openClick);
    addCommand(QStringLiteral("SaveBtn"), QStringLiteral("Save Tolmar document"),
               QKeySequence(Qt::CTRL | Qt::Key_S), SP::SP_DialogSaveButton,
               &TTolmarDesignerForm::saveClick);
    m_toolBar->addSeparator();
    addCommand(QStringLiteral("HelpBtn"), QStringLiteral("help"), QKeySequence(Qt::Key_F1),
               SP::SP_DialogHelpButton, &TTolmarDesignerForm::helpClick);
    // Escape is bound to this command, which accepts the dialog; the shortcut is handled before
    // QDialog's own Escape handling, which would reject it.
    addCommand(QStringLiteral("CloseBtn"), QStringLiteral("Close Tolmar designer"),
               QKeySequence(Qt::Key_Escape), SP::SP_DialogCloseButton,
               &TTolmarDesignerForm::closeClick);
}

void TTolmarDesignerForm::buildTableArea()
{
    m_tableArea = new TCanvasScrollBox(this);
    m_tableArea->setObjectName(QStringLiteral("TableArea"));
    // The canvas keeps the size fitCanvas gives it, and scrollbars appear once it is larger than
    // the view.
    m_tableArea->setWidgetResizable(false);
    m_tableArea->setMouseTracking(true);
    m_tableArea->viewport()->setBackgroundRole(QPalette::Window);
    auto *canvas = new AreaCanvas(m_tableArea);
    // A double click on the empty canvas toggles the maximised area; a mouse move there clears the
    // hint.
    canvas->onDoubleClick = [this] { toggleAreaMaximised(); };
    canvas->onMouseMove = [this] { setStatus(QString()); };
    m_canvas = canvas;
    m_tableArea->setWidget(m_canvas);
    // The arrows are painted on the viewport below: the canvas stays clear.
    m_canvas->setAutoFillBackground(false);
    m_canvas->resize(804, 356);
    m_tableArea->onPaint = [this](TCanvasScrollBox &, QPainter &painter) {
        // The canvas's position is the negative scroll offset, so translating by it puts arrows
        // drawn in canvas coordinates under their windows.
        painter.translate(m_canvas->pos());
        paintArrows(painter);
    };
}

void TTolmarDesignerForm::buildGridPanel()
{
    m_gridPanel = new QWidget(this);
    m_gridPanel->setObjectName(QStringLiteral("GridPanel"));
    auto *layout = new QVBoxLayout(m_gridPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Both tab bars stay hidden until refreshTabs gives them tabs.
    m_groupTabs = new QTabBar(m_gridPanel);
    m_groupTabs->setObjectName(QStringLiteral("GroupTabCtrl"));
    m_groupTabs->setFocusPolicy(Qt::NoFocus);
    m_groupTabs->hide();
    // The grid is a view over the controller's QBE grid.
    m_grid = new TolmarGrid(m_controller->grid(), m_gridPanel);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_unionTabs = new QTabBar(m_gridPanel);
    m_unionTabs->setObjectName(QStringLiteral("UnionTabSet"));
    m_unionTabs->setShape(QTabBar::RoundedSouth);
    m_unionTabs->setFocusPolicy(Qt::NoFocus);
    m_unionTabs->hide();
    layout->addWidget(m_groupTabs);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_unionTabs);

    connect(m_grid, &TolmarGrid::cellActivated, this,
            guarded(this, &TTolmarDesignerForm::gridCellActivated));
    connect(m_grid, &TolmarGrid::deleteRequested, this,
            guarded(this, [this](int column) { m_controller->grid().DeleteKey(column); }));
    connect(m_grid, &TolmarGrid::cellHovered, this, &TTolmarDesignerForm::gridHovered);
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            guarded(this, &TTolmarDesignerForm::openGridMenu));
    // refreshTabs sets m_refreshingTabs while it rebuilds or re-selects tabs, so the
    // currentChanged signals it causes are not sent back to the controller; index -1 comes from a
    // bar that was emptied.
    connect(m_groupTabs, &QTabBar::currentChanged, this, guarded(this, [this](int index) {
                if (!m_refreshingTabs && index >= 0)
                    m_controller->grid().SelectGroupTab(index);
            }));
    connect(m_unionTabs, &QTabBar::currentChanged, this, guarded(this, [this](int index) {
                if (!m_refreshingTabs && index >= 0)
                    m_controller->grid().SelectUnionTab(index);
            }));
}

void TTolmarDesignerForm::buildDebug()
{
    // Debug output: createClick fills it with the resulting SQL, and testSqlClick runs whatever it
    // holds.
    m_resultMemo = new QPlainTextEdit(this);
    m_resultMemo->setObjectName(QStringLiteral("ResultMemo"));
    m_resultMemo->setMaximumHeight(120);
    m_resultMemo->hide();
    m_createBtn = new QPushButton(QStringLiteral("Create"), this);
    m_createBtn->setObjectName(QStringLiteral("CreateBtn"));
    m_createBtn->hide();
    m_testBtn = new QPushButton(QStringLiteral("Test SQL"), this);
    m_testBtn->setObjectName(QStringLiteral("TestBtn"));
    m_testBtn->hide();
    connect(m_createBtn, &QPushButton::clicked, this,
            guarded(this, &TTolmarDesignerForm::createClick));
    connect(m_testBtn, &QPushButton::clicked, this,
            guarded(this, &TTolmarDesignerForm::testSqlClick));
}

// Showing and closing ---------------------------------------------------------------

void TTolmarDesignerForm::prepare(bool reload)
{
    // The debug widgets are hidden again each time the designer is prepared.
    m_resultMemo->hide();
    m_createBtn->hide();
    m_testBtn->hide();
    m_controller->ShowDesigner(reload);
    // Only a reload refills the tables combo; otherwise it keeps its items.
    if (reload)
        refillTablesCombo();
    // The Help command is visible only when a help callback was given.
    m_commands.at(QStringLiteral("HelpBtn"))->setVisible(bool(m_options.showHelp));
    ShowTables();
    refillGrid();
    updateCaption();
    updateButtons();
}

void TTolmarDesignerForm::refillTablesCombo()
{
    // Blocking signals keeps clear and addItems from emitting currentTextChanged, which would add
    // a table through comboTextChanged.
    const QSignalBlocker quiet(m_tablesCombo);
    m_tablesCombo->clear();
    m_tablesCombo->addItems(m_controller->tablesComboItems());
    m_tablesCombo->setCurrentIndex(-1);
    // Never fewer than one visible item, even when the controller gives 0.
    m_tablesCombo->setMaxVisibleItems(std::max(m_controller->tablesDropDownCount(), 1));
}

bool TTolmarDesignerForm::ShowDesigner(bool reload)
{
    prepare(reload);
    // The exec result is ignored: OK, Close, Escape and the close button all lead on to
    // CloseDesigner.
    exec();
    m_closingSql.clear();
    m_closingError.clear();
    try {
        // Success means CloseDesigner returned; its SQL is kept in m_closingSql.
        m_closingSql = m_controller->CloseDesigner();
        return true;
    } catch (const std::exception &e) {
        // The message comes from what() and is replaced by the project's own message when the
        // exception is an Error.
        m_closingError = QString::fromUtf8(e.what());
        if (const auto *error = dynamic_cast<const Error *>(&e))
            m_closingError = error->message();
        // Shown over the parent, because this dialog is already closed.
        if (m_options.showClosingError)
            showException(e, parentWidget());
    }
    return false;
}

void TTolmarDesignerForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Splitter positions are restored on each show, and on each activation in event.
    m_splitters->RestoreSplitters(this);
}

bool TTolmarDesignerForm::event(QEvent *event)
{
    if (event->type() == QEvent::StatusTip) {
        // Status tips from hovered actions go to the hint label instead of the status bar's
        // default handling; returning true consumes the event.
        setStatus(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    if (event->type() == QEvent::WindowActivate)
        m_splitters->RestoreSplitters(this);
    return QDialog::event(event);
}

void TTolmarDesignerForm::mouseMoveEvent(QMouseEvent *event)
{
    QDialog::mouseMoveEvent(event);
    setStatus(QString());
}

bool TTolmarDesignerForm::eventFilter(QObject *watched, QEvent *event)
{
    // Every watched widget clears the hint on a mouse move, and the event still goes on to the
    // base filter.
    if (event->type() == QEvent::MouseMove)
        setStatus(QString());
    // New table windows wrap to a new row where the area's view ends.
    if (event->type() == QEvent::Resize && watched == m_tableArea->viewport())
        m_controller->setTableAreaWidth(m_tableArea->viewport()->width());
    return QDialog::eventFilter(watched, event);
}

void TTolmarDesignerForm::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // A modal child: minimising it minimises the window it belongs to.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && parentWidget()) {
        // The dialog's own minimised flag is cleared first, so it is not left minimised; then the
        // top-level parent is minimised.
        setWindowState(windowState() & ~Qt::WindowMinimized);
        parentWidget()->window()->showMinimized();
    }
}

void TTolmarDesignerForm::updateCaption()
{
    setWindowTitle(m_controller->Caption());
}

void TTolmarDesignerForm::updateButtons()
{
    // Each command is enabled only when the controller allows it and the window it opens exists;
    // Open and Save are also enabled whenever the store is configured.
    const DesignerButtons b = m_controller->UpdateDesignerButtons();
    const std::pair<const char *, bool> states[] = {
        {"ChangeActiveBtn", b.changeActive},
        {"NewDocBtn", b.newDocument},
        {"DelDocBtn", b.deleteDocument},
        {"DeleteAllDocsBtn", b.deleteAll},
        {"GroupBtn", b.printGrouping},
        {"UnionBtn", b.createUnion},
        {"CalcFieldBtn", b.calcField},
        {"DBStructureBtn", b.databaseStructure},
        {"SQLScriptBtn", b.sqlScript},
        {"SetRelBtn", b.setAllRelations},
        {"PropsBtn", b.properties},
        {"OpenBtn", b.open || storeConfigured()},
        {"SaveBtn", b.save || storeConfigured()},
        {"HelpBtn", bool(m_options.showHelp)},
        {"CloseBtn", b.close},
    };
    for (const auto &[name, on] : states) {
        QAction *action = m_commands.at(QString::fromLatin1(name));
        // The tooltip is rebuilt from the stored "hint" property, so the suffix never accumulates:
        // a missing structure window gives "Database structure (Ctrl+B) (this program has no
        // window for it)".
        const bool there = hasWindow(action->objectName());
        action->setEnabled(on && there);
        const QString hint = action->property("hint").toString();
        action->setToolTip(there ? hint
                                 : hint + QStringLiteral(" (this program has no window for it)"));
    }
}

void TTolmarDesignerForm::setStatus(const QString &text)
{
    m_hint->setText(text);
}

QString TTolmarDesignerForm::statusText() const
{
    return m_hint->text();
}

// Unlike the lookups in updateButtons, an unknown name gives nullptr here.
QAction *TTolmarDesignerForm::command(const QString &name) const
{
    const auto it = m_commands.find(name);
    return it == m_commands.end() ? nullptr : it->second;
}

// Table area ------------------------------------------------------------------------

TTableGrid *TTolmarDesignerForm::tableGrid(const TTolmarTable *table) const
{
    const auto it = m_tableGrids.find(table);
    return it == m_tableGrids.end() ? nullptr : it->second;
}

TTableGrid *TTolmarDesignerForm::CreateGrid(TTolmarTable *table)
{
    const DesignerController::TableWindow *window = m_controller->tableWindow(table);
    // Types are shown when the controller has no window record for the table.
    auto *grid = new TTableGrid(table, window ? window->typesShown : true, m_canvas);
    // A move or resize made by the user is reported to the controller as the window's new bounds.
    connect(grid, &TTableGrid::boundsEdited, this, [this, grid](const QRect &bounds) {
        m_controller->SetWindowBounds(grid->table(), bounds);
    });
    // Scrolling inside a window moves its rows, so the arrows on the viewport are repainted.
    connect(grid, &TTableGrid::scrolled, m_tableArea->viewport(), qOverload<>(&QWidget::update));
    connect(grid, &TTableGrid::cellDoubleClicked, this,
            guarded(this,
                    [this, grid](int row, int column) { tableDoubleClicked(grid, row, column); }));
    // Without "all", only a field row adds a column: current row 3 adds field 2, and the title row
    // adds nothing.
    connect(grid, &TTableGrid::columnsRequested, this, guarded(this, [this, grid](bool all) {
                if (all)
                    m_controller->AddAllColumns(grid->table());
                else if (grid->currentRow() >= 1)
                    m_controller->AddFieldColumn(grid->table(), grid->currentRow() - 1);
            }));
    connect(grid, &TTableGrid::menuRequested, this,
            guarded(this, [this, grid](const QPoint &pos) { openTableMenu(grid, pos); }));
    connect(grid, &TTableGrid::hovered, this, &TTolmarDesignerForm::tableHovered);
    connect(grid, &TTableGrid::fieldDragged, this,
            [this, grid](const QPoint &pos) { fieldDragged(grid, pos); });
    connect(grid, &TTableGrid::fieldDropped, this,
            guarded(this, [this, grid](const QPoint &pos) { fieldDropped(grid, pos); }));
    // The window is registered before it is shown, so tableGrid and gridAt find it at once.
    m_tableGrids[table] = grid;
    grid->show();
    return grid;
}

void TTolmarDesignerForm::ShowTables()
{
    // Two passes: first windows whose tables are no longer on the area are removed, then every
    // table on the area gets a window that matches the controller's record.
    const std::vector<TTolmarTable *> tables = m_controller->tablesOnArea();
    // Windows of tables that left the area (or of another document) go.
    for (auto it = m_tableGrids.begin(); it != m_tableGrids.end();) {
        if (std::find(tables.begin(), tables.end(), it->first) == tables.end()) {
            it->second->hide();
            // deleteLater destroys the window once control is back in the event loop, so a window
            // whose own signal led here is not destroyed during that call.
            it->second->deleteLater();
            it = m_tableGrids.erase(it);
        } else {
            ++it;
        }
    }
    for (TTolmarTable *table : tables) {
        TTableGrid *grid = tableGrid(table);
        if (!grid)
            grid = CreateGrid(table);
        const DesignerController::TableWindow *window = m_controller->tableWindow(table);
        // Without a record, the window keeps its current geometry and types setting.
        if (!window)
            continue;
        // Geometry and the types setting are changed only when they differ, so windows that did
        // not change are not moved or laid out again.
        if (grid->geometry() != window->bounds)
            grid->setGeometry(window->bounds);
        if (grid->typesShown() != window->typesShown)
            grid->setTypesShown(window->typesShown);
        grid->update();
    }
    // After the windows change, the canvas is refitted, the arrows are repainted and the buttons
    // follow the new state.
    fitCanvas();
    m_tableArea->viewport()->update();
    updateButtons();
}

void TTolmarDesignerForm::fitCanvas()
{
    // The union starts from a 1x1 rectangle at the origin, so an empty area still gets the
    // viewport's size. For example, windows reaching x 449 and y 299 in a 600x250 view give
    // 600x319, since right() and bottom() are the last pixel.
    QRect used(0, 0, 1, 1);
    for (const auto &entry : m_tableGrids)
        used |= entry.second->geometry();
    const QSize view = m_tableArea->viewport()->size();
    const QSize wanted(std::max(used.right() + kAreaMargin, view.width()),
                       std::max(used.bottom() + kAreaMargin, view.height()));
    if (m_canvas->size() != wanted)
        m_canvas->resize(wanted);
}

void TTolmarDesignerForm::paintArrows(QPainter &painter)
{
    // Only windows scrolled away from their first row are passed, with their top row, to the
    // controller's arrow layout.
    std::map<const TTolmarTable *, int> topRows;
    for (const auto &[table, grid] : m_tableGrids) {
        if (grid->topRow() != 0)
            topRows[table] = grid->topRow();
    }
    // Antialiasing is off, so the 1- and 2-pixel segments fall on whole pixels.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QPen thick(Qt::black, 2);
    const QPen thin(Qt::black, 1);
    for (const DesignerController::Arrow &arrow : m_controller->RelationArrows(topRows)) {
        const RelationArrow &a = arrow.shape;
        // The pens alternate as RelationArrow describes: thick from start to out, thin to bend,
        // thick to neck, then the filled black tip.
        painter.setPen(thick);
        painter.drawLine(a.start, a.out);
        painter.setPen(thin);
        painter.drawLine(a.out, a.bend);
        painter.setPen(thick);
        painter.drawLine(a.bend, a.neck);
        painter.setPen(thin);
        painter.setBrush(Qt::black);
        painter.drawPolygon(a.tip.data(), int(a.tip.size()));
        painter.setBrush(Qt::NoBrush);
    }
}

QImage TTolmarDesignerForm::renderTableArea()
{
    QWidget *view = m_tableArea->viewport();
    QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
    // Filled with white first, because a new QImage's pixels are uninitialised and render only
    // draws over them.
    image.fill(Qt::white);
    view->render(&image);
    return image;
}

TTableGrid *TTolmarDesignerForm::gridAt(const QPoint &globalPos, int *row) const
{
    // The window on top wins where windows overlap.
    const QList<TTableGrid *> stacked =
        m_canvas->findChildren<TTableGrid *>(QString(), Qt::FindDirectChildrenOnly);
    // A widget lists its children bottom to top, so walking backward meets the top window first.
    // Windows waiting for deletion are hidden and no longer in m_tableGrids, so they are skipped.
    for (auto it = stacked.rbegin(); it != stacked.rend(); ++it) {
        TTableGrid *grid = *it;
        if (!grid->isVisible() || !tableGrid(grid->table()))
            continue;
        const QPoint local = grid->mapFromGlobal(globalPos);
        if (grid->rect().contains(local)) {
            if (row)
                *row = grid->rowAt(local.y());
            return grid;
        }
    }
    return nullptr;
}

void TTolmarDesignerForm::fieldDragged(TTableGrid *source, const QPoint &globalPos)
{
    int row = -1;
    TTableGrid *target = gridAt(globalPos, &row);
    // A drop is accepted only on a field row of some window (row 1 or more). Both rows are turned
    // into field indexes; the source field is the source window's current row.
    const bool accepted = target && row >= 1 &&
                          m_controller->CanRelate(*source->table(), source->currentRow() - 1,
                                                  *target->table(), row - 1);
    source->setDropAccepted(accepted);
}

void TTolmarDesignerForm::fieldDropped(TTableGrid *source, const QPoint &globalPos)
{
    int row = -1;
    TTableGrid *target = gridAt(globalPos, &row);
    if (!target || row < 1)
        return;
    TTolmarTable *from = source->table();
    TTolmarTable *to = target->table();
    const int sourceField = source->currentRow() - 1;
    // The controller decides whether the drop creates a relation.
    const DesignerController::DropResult result =
        m_controller->DropField(from, sourceField, to, row - 1);
    if (result == DesignerController::DropResult::Refused) {
        const TMyFieldDef *a = from->Fields(sourceField);
        const TMyFieldDef *b = to->Fields(row - 1);
        // Names both fields with the text of their type cells, in the form "A.X (type) cannot be
        // related to B.Y (type)"; field f is in grid row f + 1.
        setStatus(QStringLiteral("%1.%2 (%3) cannot be related to %4.%5 (%6)")
                      .arg(from->ShortName, a->FieldName,
                           tablewindow::cellText(*from, sourceField + 1, 2), to->ShortName,
                           b->FieldName, tablewindow::cellText(*to, row, 2)));
        return;
    }
    source->update();
    target->update();
}

void TTolmarDesignerForm::tableDoubleClicked(TTableGrid *grid, int row, int column)
{
    // A field row adds that field's column; the title row's type cell adds every column of the
    // table.
    if (row >= 1)
        m_controller->AddFieldColumn(grid->table(), row - 1);
    else if (row == 0 && column == 2)
        m_controller->AddAllColumns(grid->table());
}

void TTolmarDesignerForm::openTableMenu(TTableGrid *grid, const QPoint &globalPos)
{
    // Only one table menu is open at a time; WA_DeleteOnClose frees each menu when it closes.
    if (m_tableMenu)
        m_tableMenu->close();
    // Items are enabled from the same controller state as the toolbar.
    const DesignerButtons buttons = m_controller->UpdateDesignerButtons();
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("TableMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    TTolmarTable *table = grid->table();
    QAction *hide = menu->addAction(QStringLiteral("&Hide table"));
    hide->setEnabled(buttons.hideTable);
    connect(hide, &QAction::triggered, this,
            guarded(this, [this, table] { m_controller->HideTable(table); }));
    QAction *types = menu->addAction(QStringLiteral("&Data types"));
    types->setCheckable(true);
    types->setChecked(grid->typesShown());
    types->setEnabled(buttons.dataTypes);
    connect(types, &QAction::triggered, this,
            guarded(this, [this, table] { m_controller->ToggleDataTypes(table); }));
    menu->addSeparator();
    QAction *relationsWindow = menu->addAction(QStringLiteral("Relations..."));
    relationsWindow->setEnabled(buttons.relationsWindow && bool(m_options.windows.relations));
    connect(relationsWindow, &QAction::triggered, this, guarded(this, [this, table] {
                TTolmarDoc *doc = m_controller->activeDoc();
                Database *db = m_controller->context()->Database;
                // The area is repainted only when the relations window reports a change.
                if (doc && db && m_options.windows.relations &&
                    m_options.windows.relations(*db, table->TableName, doc)) {
                    m_tableArea->viewport()->update();
                    updateButtons();
                }
            }));
    QAction *setRelations = menu->addAction(QStringLiteral("Set relations"));
    setRelations->setEnabled(buttons.setRelations && bool(m_options.windows.relations));
    connect(setRelations, &QAction::triggered, this,
            guarded(this, [this, table] { setRelationsOf({table}); }));
    menu->addSeparator();

    // The fields of the other tables the current field may be related to.
    QMenu *relate = menu->addMenu(QStringLiteral("&Relate to..."));
    relate->setObjectName(QStringLiteral("RelateMenu"));
    // The title row gives -1 here, leaving the submenu empty and so disabled.
    const int sourceField = grid->currentRow() - 1;
    if (sourceField >= 0) {
        for (TTolmarTable *other : m_controller->tablesOnArea()) {
            if (other == table)
                continue;
            for (int f = 0; f < other->FieldCount(); ++f) {
                if (!m_controller->CanRelate(*table, sourceField, *other, f))
                    continue;
                QString text = other->ShortName + u'.' + other->Fields(f)->FieldName;
                // A single & would be read as a mnemonic marker, so it is doubled to show
                // literally.
                text.replace(u'&', QStringLiteral("&&"));
                QAction *choice = relate->addAction(text);
                connect(choice, &QAction::triggered, this,
                        guarded(this, [this, table, sourceField, other, f] {
                            m_controller->DropField(table, sourceField, other, f);
                        }));
            }
        }
    }
    relate->setEnabled(!relate->isEmpty());
    m_tableMenu = menu;
    menu->popup(globalPos);
}

void TTolmarDesignerForm::tableHovered(int row, int column)
{
    setStatus(row < 0 ? QString() : tablewindow::cellHint(row, column));
}

void TTolmarDesignerForm::comboTextChanged(const QString &text)
{
    // Resetting the combo to no item emits an empty text, which is ignored.
    if (text.isEmpty())
        return;
    // Whatever happens next, including an exception, the combo goes back to its placeholder with
    // signals blocked, so the reset does not re-enter here.
    const auto clear = qScopeGuard([this] {
        const QSignalBlocker quiet(m_tablesCombo);
        m_tablesCombo->setCurrentIndex(-1);
    });
    // When the table got a window, the area scrolls so the window is in view with kSpacing to
    // spare.
    if (TTableGrid *grid = tableGrid(m_controller->AddTableFromCombo(text)))
        m_tableArea->ensureWidgetVisible(grid, tablewindow::kSpacing, tablewindow::kSpacing);
}

void TTolmarDesignerForm::toggleAreaMaximised()
{
    m_controller->ToggleTableAreaMaximised();
    // The grid panel is hidden while the table area is maximised.
    m_gridPanel->setVisible(!m_controller->tableAreaMaximised());
}

// QBE grid --------------------------------------------------------------------------

void TTolmarDesignerForm::refillGrid()
{
    m_grid->refill();
    refreshTabs();
    updateButtons();
}

void TTolmarDesignerForm::refreshTabs()
{
    m_refreshingTabs = true;
    // The flag is cleared even when an exception leaves this method.
    const auto done = qScopeGuard([this] { m_refreshingTabs = false; });
    QbeGridController &g = m_controller->grid();
    // A bar is rebuilt only when its tab texts differ, so an unchanged bar keeps its tabs; it is
    // hidden when it has none, and an out-of-range current index is ignored.
    auto fill = [](QTabBar *bar, const QStringList &tabs, int current) {
        bool same = bar->count() == tabs.size();
        for (int i = 0; same && i < tabs.size(); ++i)
            same = bar->tabText(i) == tabs.at(i);
        if (!same) {
            while (bar->count() > 0)
                bar->removeTab(0);
            for (const QString &tab : tabs)
                bar->addTab(tab);
        }
        bar->setVisible(!tabs.isEmpty());
        if (current >= 0 && current < bar->count())
            bar->setCurrentIndex(current);
    };
    fill(m_groupTabs, g.groupTabs(), g.groupTab());
    fill(m_unionTabs, g.unionTabs(), g.unionLevel());
}

void TTolmarDesignerForm::gridCellActivated(int column, int row)
{
    m_controller->grid().DoubleClick(column, row);
}

void TTolmarDesignerForm::gridHovered(int column, int row)
{
    const QbeGridController &g = m_controller->grid();
    // Hints exist only for field columns (1 and up) and for rows 0 up to the criteria row.
    if (column >= 1 && row >= 0 && row <= QbeGridController::CriteriaRow)
        setStatus(g.cellHint(column, row));
    else
        setStatus(QString());
}

void TTolmarDesignerForm::openGridMenu(const QPoint &pos)
{
    QbeGridController &g = m_controller->grid();
    const int column = m_grid->columnAt(pos.x());
    if (m_gridMenu)
        m_gridMenu->close();
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("GridMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // One item per grid row up to the criteria row. The table-name row takes its caption from the
    // column's type and is left out when that caption is empty.
    for (int row = 0; row <= QbeGridController::CriteriaRow; ++row) {
        QString caption = QbeGridController::menuCaption(row);
        if (row == QbeGridController::TableNameRow) {
            caption = g.typeMenuCaption(column);
            if (caption.isEmpty())
                continue;
        }
        QAction *item = menu->addAction(caption);
        // Items are enabled only for a field column the grid allows to be edited;
        // m_applyToSelection is read at the moment the item is clicked.
        item->setEnabled(column >= 1 && g.canEdit(column, row));
        connect(item, &QAction::triggered, this, guarded(this, [this, column, row] {
                    m_controller->grid().CellEdit(column, row, m_applyToSelection);
                }));
    }
    menu->addSeparator();
    QMenu *grouping = menu->addMenu(QStringLiteral("Grouping"));
    const QStringList modes{QStringLiteral("By field type"), QStringLiteral("By visibility"),
                            QStringLiteral("By print visibility"),
                            QStringLiteral("By print grouping")};
    for (int i = 0; i < modes.size(); ++i) {
        QAction *mode = grouping->addAction(modes.at(i));
        mode->setCheckable(true);
        // The grouping modes are numbered from 1 in the order listed here.
        mode->setChecked(g.groupingMode() == i + 1);
        connect(mode, &QAction::triggered, this,
                guarded(this, [this, i] { m_controller->grid().SetGroupingMode(i + 1); }));
    }
    menu->addSeparator();
    QAction *apply = menu->addAction(QStringLiteral("Apply to all selected fields"));
    apply->setCheckable(true);
    apply->setChecked(m_applyToSelection);
    // The member keeps the choice for later menus and for CellEdit.
    connect(apply, &QAction::toggled, this, [this](bool on) { m_applyToSelection = on; });
    m_gridMenu = menu;
    // pos is in viewport coordinates, hence the viewport's mapping.
    menu->popup(m_grid->viewport()->mapToGlobal(pos));
}

// Commands --------------------------------------------------------------------------

void TTolmarDesignerForm::changeActiveClick()
{
    m_controller->ChangeActiveDocument();
    updateButtons();
}

void TTolmarDesignerForm::newDocClick()
{
    if (m_controller->AddNewDocument()) {
        // After a new document the combo goes back to its placeholder without adding a table.
        const QSignalBlocker quiet(m_tablesCombo);
        m_tablesCombo->setCurrentIndex(-1);
    }
    updateButtons();
}

void TTolmarDesignerForm::delDocClick()
{
    // The area scrolls back to its origin before the document's windows disappear.
    m_tableArea->ensureVisible(0, 0);
    m_controller->DeleteActiveDocument();
    updateButtons();
}

void TTolmarDesignerForm::deleteAllDocsClick()
{
    m_controller->DeleteAllDocuments();
    updateButtons();
}

void TTolmarDesignerForm::calcFieldClick()
{
    m_controller->grid().AddCalculatedField();
    updateButtons();
}

void TTolmarDesignerForm::sqlScriptClick()
{
    const QStringList lines = m_controller->ResultingSql();
    TErrorsForm form(this);
    // The SQL lines are shown in the errors window under their own title.
    form.ShowErrors(lines, QStringLiteral("Resulting SQL statement"), false);
}

bool TTolmarDesignerForm::hasWindow(const QString &command) const
{
    const QueryWindows &w = m_options.windows;
    // Only these four commands depend on a window callback, and grouping and union share one;
    // every other command counts as having its window.
    if (command == u"GroupBtn" || command == u"UnionBtn")
        return bool(w.sortAndGrouping);
    if (command == u"DBStructureBtn")
        return bool(w.databaseStructure);
    if (command == u"SetRelBtn")
        return bool(w.relations);
    if (command == u"PropsBtn")
        return bool(w.propertyDialogs);
    return true;
}

void TTolmarDesignerForm::levelWindow(bool unionLevels)
{
    TTolmarDoc *doc = m_controller->activeDoc();
    if (!doc || !m_options.windows.sortAndGrouping)
        return;
    // The controller is told after the grouping window closes, and only then is the grid refilled.
    m_options.windows.sortAndGrouping(*doc, unionLevels);
    m_controller->LevelWindowClosed();
    refillGrid();
}

void TTolmarDesignerForm::groupClick()
{
    levelWindow(false);
}

void TTolmarDesignerForm::unionClick()
{
    levelWindow(true);
}

void TTolmarDesignerForm::databaseStructureClick()
{
    // One window, left open beside the designer: a second click brings it
    // to the front.
    if (m_structureWindow) {
        m_structureWindow->raise();
        m_structureWindow->activateWindow();
        return;
    }
    Database *db = m_controller->context()->Database;
    if (!db || !m_options.windows.databaseStructure)
        return;
    // A null result leaves no window, so the next click tries again.
    m_structureWindow = m_options.windows.databaseStructure(*db, this, nullptr);
}

void TTolmarDesignerForm::setRelationsClick()
{
    setRelationsOf(m_controller->tablesOnArea());
}

void TTolmarDesignerForm::setRelationsOf(const std::vector<TTolmarTable *> &tables)
{
    TTolmarDoc *doc = m_controller->activeDoc();
    Database *db = m_controller->context()->Database;
    if (!doc || !db || !m_options.windows.relations)
        return;
    DocumentRelations target(*doc);
    RelationApplyResult result;
    // The relations stored for each table are read from the database and applied to the active
    // document, and the results are merged into one.
    for (TTolmarTable *table : tables) {
        TDBRelations relations;
        relations.ReadFrom(table->TableName, *db);
        result.merge(applyAllRelations(relations, target));
    }
    // The area is repainted only when a relation was added; the message stays for 10 seconds.
    if (result.added > 0) {
        m_tableArea->viewport()->update();
        updateButtons();
    }
    m_status->showMessage(result.message(), 10000);
}

void TTolmarDesignerForm::propertiesClick()
{
    TTolmarDoc *doc = m_controller->activeDoc();
    if (!doc)
        return;
    GlobalPropsForm form(*doc);
    // The grid, caption and buttons are refreshed only when the properties form was accepted.
    if (m_dialogs->runForm(form)) {
        refillGrid();
        updateCaption();
        updateButtons();
    }
}

void TTolmarDesignerForm::helpClick()
{
    if (m_options.showHelp)
        m_options.showHelp(this, QStringLiteral("designer.html"));
}

void TTolmarDesignerForm::closeClick()
{
    accept();
}

void TTolmarDesignerForm::debugClick()
{
    const bool show = !m_resultMemo->isVisible();
    m_resultMemo->setVisible(show);
    m_createBtn->setVisible(show);
    m_testBtn->setVisible(show);
}

void TTolmarDesignerForm::createClick()
{
    m_resultMemo->setPlainText(m_controller->ResultingSql().join(u'\n'));
}

void TTolmarDesignerForm::testSqlClick()
{
    Query query;
    query.setDatabase(m_controller->context()->Database);
    query.setSqlText(m_resultMemo->toPlainText());
    // Success is reported only after open and close have both returned.
    query.open();
    query.close();
    QMessageBox::information(this, QStringLiteral("Test SQL"), QStringLiteral("OK"));
}

void TTolmarDesignerForm::cycleFocus(int step)
{
    // The ring runs: the tables combo, then the table windows in the controller's order, then the
    // QBE grid.
    QList<QWidget *> ring{m_tablesCombo};
    for (TTolmarTable *table : m_controller->tablesOnArea()) {
        if (TTableGrid *grid = tableGrid(table))
            ring << grid;
    }
    ring << m_grid;
    QWidget *focused = focusWidget();
    int at = -1;
    for (int i = 0; i < ring.size(); ++i) {
        // A widget inside a window, such as its editor, counts as that window.
        if (focused && (focused == ring.at(i) || ring.at(i)->isAncestorOf(focused)))
            at = i;
    }
    // With no match, focus goes to the combo. Otherwise the step wraps: in a ring of 5, index 4
    // plus 1 gives 0, and 0 minus 1 gives (0 - 1 + 5) % 5 = 4.
    const int next = at < 0 ? 0 : (at + step + int(ring.size())) % int(ring.size());
    QWidget *target = ring.at(next);
    target->setFocus(Qt::TabFocusReason);
    // A table window that takes focus is scrolled into view.
    if (auto *grid = qobject_cast<TTableGrid *>(target))
        m_tableArea->ensureWidgetVisible(grid);
}

// Open and Save ---------------------------------------------------------------------

bool TTolmarDesignerForm::storeConfigured() const
{
    const TTransferClass *c = m_controller->context();
    // Needs the storage (there only with a database session) and a non-empty alias and table name.
    return m_storage && c && c->DocumentAlias && c->DocumentTable && !c->DocumentAlias->isEmpty() &&
           !c->DocumentTable->isEmpty();
}

void TTolmarDesignerForm::configureStore()
{
    const TTransferClass *c = m_controller->context();
    // Given fresh before each Open or Save; data is shared only when that flag is both present and
    // true.
    m_storage->configure(*c->DocumentAlias, *c->DocumentTable, storeUserOf(m_options.user),
                         c->UsersShareData && *c->UsersShareData);
    // The name offered in the save window is the one the caption shows.
    m_storeDialog->ShortDescription = m_controller->lastStoredName;
}

QString TTolmarDesignerForm::storeCaption() const
{
    const TTolmarDoc *doc = m_controller->activeDoc();
    // A stored name "Sales" with caption "Q1" gives "Sales [Q1]"; with no active document the
    // brackets are empty.
    return m_controller->lastStoredName + QStringLiteral(" [") +
           (doc ? doc->Props.Caption : QString()) + u']';
}

void TTolmarDesignerForm::saveClick()
{
    if (!storeConfigured())
        return;
    // Shift held at the click: the alias recorded in the stream is chosen.
    const bool chooseAlias = QGuiApplication::keyboardModifiers() == Qt::ShiftModifier;
    configureStore();
    // A save that fails or is cancelled leaves the stored name, caption and buttons as they were.
    if (!m_storage->save(storeCaption(), chooseAlias, this))
        return;
    m_controller->lastStoredName = m_storage->lastStoredName();
    updateCaption();
    updateButtons();
}

void TTolmarDesignerForm::openClick()
{
    if (!storeConfigured())
        return;
    configureStore();
    // The document ID is compared after Open to tell whether work was saved before the Open was
    // cancelled.
    const int before = m_docs.DocID();
    const bool opened = m_storage->open(storeCaption(), this);
    // Unsaved work saved before an Open that was then cancelled keeps the
    // name it was saved under.
    if (opened || m_docs.DocID() != before)
        m_controller->lastStoredName = m_storage->lastStoredName();
    if (!opened) {
        updateCaption();
        updateButtons();
        return;
    }
    // The tables the windows showed went with the old documents.
    for (auto &entry : m_tableGrids)
        delete entry.second;
    m_tableGrids.clear();
    // The windows are deleted directly before the controller takes in the loaded workspace.
    m_controller->WorkspaceLoaded();
    refillTablesCombo();
    updateCaption();
    updateButtons();
}

// The desktop's entry ---------------------------------------------------------------

bool runDesignerWindow(TTolmarDocs &docs, QWidget *parent, DesignerWindowOptions options)
{
    TTolmarDesignerForm form(docs, parent, std::move(options));
    // The designer always opens with a reload, so the tables combo is filled.
    return form.ShowDesigner(true);
}

bool runActiveDocumentWindow(TTolmarDocs &docs, QWidget *parent)
{
    TInputDLG input(parent);
    WindowDialogs dialogs(input, parent);
    // Makes a controller with no designer window, only to run its change-active-document step and
    // return its result.
    DesignerController designer(docs, &dialogs);
    return designer.ChangeActiveDocument();
}

} // namespace dorvane
