/*
 * The desktop's main window. It holds a tool bar built from DesktopController::toolBar, a grid and
 * a record view over one data source on the controller's active query, and a bottom row with the
 * recalc box, record count, navigator and progress bar. User actions go to the controller, mostly
 * through runGuarded, and the form refreshes itself on the controller's gridRebound,
 * buttonsChanged, captionChanged and recordViewToggled signals. While runDesktopWindow keeps it
 * registered with setUi, it also answers the controller's questions, errors, progress, field
 * editors and totals hints. The one grid widget is moved between the main area and the record
 * panel when the record view is toggled.
 */
#include "desktop/ui/desktopform.h"

#include "common/colors.h"
#include "common/errors.h"
#include "controls/checkboxcell.h"
#include "controls/mynavigator.h"
#include "controls/myrecordcount.h"
#include "controls/pictlookupgrid.h"
#include "controls/picturefield.h"
#include "controls/recordview.h"
#include "controls/rtffield.h"
#include "desktop/tolmardesktop.h"
#include "dialogs/rtfeditor.h"
#include "engine/datasetmodel.h"
#include "engine/field.h"
#include "engine/query.h"
#include "widgets/errorguard.h"
#include "widgets/windowhelpers.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QProgressDialog>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace dorvane {

namespace {

// Colours in the TColor layout that qColorOf unpacks.
constexpr TColor kRequiredFieldColor = 0x00BEC804;
constexpr TColor kFieldColumnColor = 0x00F8B092;
// Rows the navigator's page buttons move by.
constexpr int kPageStep = 50;

// Maps each tool button to a standard style icon.
QStyle::StandardPixmap iconOf(DesktopButton button)
{
    using B = DesktopButton;
    using SP = QStyle::StandardPixmap;
    switch (button) {
    case B::EditQBE:
        return SP::SP_FileDialogDetailedView;
    case B::Execute:
        return SP::SP_MediaPlay;
    case B::Open:
        return SP::SP_DialogOpenButton;
    case B::Save:
        return SP::SP_DialogSaveButton;
    case B::Print:
        return SP::SP_FileDialogContentsView;
    case B::ChangeActive:
        return SP::SP_BrowserReload;
    case B::ReportEdit:
        return SP::SP_FileDialogInfoView;
    case B::Group:
        return SP::SP_FileDialogListView;
    case B::PrintSetup:
        return SP::SP_ComputerIcon;
    case B::Find:
        return SP::SP_FileDialogStart;
    case B::MemoSearch:
        return SP::SP_FileDialogToParent;
    case B::DeleteAll:
        return SP::SP_TrashIcon;
    case B::Update:
        return SP::SP_ArrowRight;
    case B::ExportDBF:
        return SP::SP_DriveHDIcon;
    case B::Decision:
        return SP::SP_MessageBoxQuestion;
    case B::ExecSQL:
        return SP::SP_CommandLink;
    case B::RecGridSwap:
        return SP::SP_TitleBarNormalButton;
    case B::ExportToASCII:
        return SP::SP_ArrowUp;
    case B::ImportFromAscii:
        return SP::SP_ArrowDown;
    case B::Help:
        return SP::SP_DialogHelpButton;
    case B::Close:
        return SP::SP_DialogCloseButton;
    }
    // Reached only for a value outside the listed enumerators.
    return SP::SP_CustomBase;
}

// Red is read from the lowest byte, green from the next and blue from the third, and the top byte
// is ignored; e.g. 0x00332211 gives red 0x11, green 0x22, blue 0x33.
QColor qColorOf(TColor color)
{
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

} // namespace

TTolmarMainForm::TTolmarMainForm(DesktopController &controller, QWidget *parent,
                                 DesktopWindowOptions options)
    : QDialog(parent), m_controller(controller), m_options(std::move(options))
{
    setObjectName(QStringLiteral("TolmarMainForm"));
    setWindowTitle(QStringLiteral("Tolmar Desktop"));
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    resize(640, 461);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The tool bar, grid and record view must exist before the signal connections and the first
    // updateButtons and rebindGrid below. buildBottomPanel needs m_grid for the navigator and
    // appends to this form's layout, so it must come last.
    buildToolBar();
    layout->addWidget(m_toolBar);
    auto *center = new QWidget(this);
    m_centerLayout = new QVBoxLayout(center);
    m_centerLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(center, 1);
    buildGrid();
    buildRecordView();
    m_centerLayout->addWidget(m_grid);
    // Both panels sit in the centre layout; the record panel starts hidden, so only the grid
    // shows.
    m_centerLayout->addWidget(m_recPanel);
    buildBottomPanel();

    // Connected before the first refresh, so changes the controller signals from then on reach the
    // form.
    connect(&m_controller, &DesktopController::gridRebound, this, &TTolmarMainForm::rebindGrid);
    connect(&m_controller, &DesktopController::buttonsChanged, this,
            &TTolmarMainForm::updateButtons);
    connect(&m_controller, &DesktopController::captionChanged, this,
            &TTolmarMainForm::updateCaption);
    connect(&m_controller, &DesktopController::recordViewToggled, this,
            &TTolmarMainForm::recordViewToggled);

    TFormSizer(this).FitToWorkArea();
    rebindGrid();
    updateButtons();
    // Without an active query the window keeps the fixed title set above.
    if (m_controller.query() && m_controller.query()->isActive())
        updateCaption();
}

// Unregisters only if the controller still points at this form. The data sources are detached here
// because m_source, as a member, is destroyed before the base class deletes the child widgets that
// refer to it.
TTolmarMainForm::~TTolmarMainForm()
{
    if (m_controller.ui() == this)
        m_controller.setUi(nullptr);
    m_grid->setDataSource(nullptr);
    m_recView->setDataSource(nullptr);
    m_navigator->setDataSource(nullptr);
    m_recordCount->setDataSource(nullptr);
}

void TTolmarMainForm::buildToolBar()
{
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar"));
    m_toolBar->setIconSize(QSize(20, 20));
    for (const DesktopButtonDef &def : DesktopController::toolBar()) {
        if (def.separatorBefore)
            m_toolBar->addSeparator();
        auto *button = new QToolButton(m_toolBar);
        // Each button's action is named after the button plus Action; updateButtons finds the
        // action by that name to hide or show the button.
        button->setObjectName(def.name);
        button->setToolTip(def.hint);
        button->setIcon(style()->standardIcon(iconOf(def.button)));
        button->setFixedSize(27, 26);
        button->setAutoRaise(true);
        // Only the record view toggle is checkable; its checked state follows the controller's
        // down flag.
        if (def.button == DesktopButton::RecGridSwap)
            button->setCheckable(true);
        QAction *action = m_toolBar->addWidget(button);
        action->setObjectName(def.name + QStringLiteral("Action"));
        const DesktopButton which = def.button;
        // which is captured by value because def is only valid during this loop.
        connect(button, &QToolButton::clicked, this, [this, which] { buttonClicked(which); });
        m_buttons[which] = button;
    }
    // The print menu: the button itself prints the active document.
    m_printMenu = new QMenu(this);
    m_printMenu->setObjectName(QStringLiteral("PrintMenu"));
    m_compositeAction = m_printMenu->addAction(QStringLiteral("composite report"), this, [this] {
        runGuarded(this, [this] { m_controller.PrintComposite(); });
        // Buttons are refreshed after the composite report, as after any tool button.
        updateButtons();
    });
    m_compositeAction->setObjectName(QStringLiteral("CompositeReportItem"));
    m_printMenu
        ->addAction(QStringLiteral("Report of active document"), this,
                    [this] { buttonClicked(DesktopButton::Print); })
        ->setObjectName(QStringLiteral("ActiveReportItem"));
}

void TTolmarMainForm::buildGrid()
{
    m_grid = new TPictLookupGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGrid"));
    m_grid->setRightButtonMaximize(true);
    m_grid->setShowSpinBtn(true);
    m_grid->setDataSource(&m_source);
    m_grid->onMouseDown = [this](TDBLookupGrid &grid, Qt::MouseButton button, Qt::KeyboardModifiers,
                                 QPoint pos) {
        // The global position is kept for placing the totals hint. Any press hides the current
        // hint, and a right press on a cell of an open result shows that column's totals.
        m_mousePos = grid.viewport()->mapToGlobal(pos);
        hideTotalsHint();
        if (button != Qt::RightButton || !m_controller.queryOpen())
            return;
        const QModelIndex index = grid.indexAt(pos);
        if (!index.isValid())
            return;
        runGuarded(this, [&] { m_controller.showTotals(grid.fieldAt(index.column())); });
    };
    m_grid->onSpinBtnClick = [this](TDBLookupGrid &grid) {
        m_controller.setLinesPerRow(grid.linesPerRow());
    };
    m_grid->onColResized = [this](TDBLookupGrid &) { saveGridLayout(); };
    // Check-box columns never open the inline editor, since onClick toggles them instead. Non-memo
    // columns with an ellipsis go to SpecialEdit, while memo columns keep the inline editor.
    m_grid->onShowEditor = [this](TDBLookupGrid &, Field *field, bool &showEditor) {
        const DesktopGridColumn *column = columnOf(field);
        if (!column)
            return;
        if (column->checkBox) {
            showEditor = false;
        } else if (column->ellipsisButton && !isMemoType(field->dataType())) {
            // Pictures and other blobs go to their own editor.
            showEditor = false;
            runGuarded(this, [&] { m_controller.SpecialEdit(field); });
        }
    };
    m_grid->onClick = [this](TDBLookupGrid &grid) {
        Field *field = grid.selectedField();
        const DesktopGridColumn *column = columnOf(field);
        if (column && column->checkBox)
            runGuarded(this, [&] { m_controller.CheckBoxClick(field); });
    };
    m_grid->onDrawDataCell = [this](TDBLookupGrid &, QPainter &painter, const QRect &rect,
                                    Field *field, const QVariant &value, QStyle::State state) {
        const DesktopGridColumn *column = columnOf(field);
        if (!column)
            return;
        // Popup columns paint their own background: the highlight when selected, otherwise the
        // column's dataColor, or the palette base when dataColor is 0. The text comes from the
        // controller's cellText, aligned horizontally as the column says.
        if (column->popup && !column->checkBox) {
            // Decoded and looked-up values show their texts.
            const bool selected = state & QStyle::State_Selected;
            painter.fillRect(rect, selected                 ? palette().color(QPalette::Highlight)
                                   : column->dataColor != 0 ? qColorOf(column->dataColor)
                                                            : palette().color(QPalette::Base));
            painter.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
            QString text;
            runGuarded(this, [&] { text = m_controller.cellText(field, value); });
            painter.drawText(
                rect.adjusted(2, 0, -2, 0),
                int(column->dataAlignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, text);
            return;
        }
        // Columns that are neither popup nor check box are left to the grid's own drawing.
        if (!column->checkBox)
            return;
        // A cell counts as checked when either its display text or its raw value as a string
        // equals the column's checkedText.
        const bool checked = field->displayText(value) == column->checkedText ||
                             value.toString() == column->checkedText;
        drawCheckBoxCell(painter, rect, state, checked,
                         column->dataColor ? qColorOf(column->dataColor)
                                           : palette().color(QPalette::Base),
                         column->dataAlignment, palette());
    };
    connect(
        m_grid->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int section) {
            // Double-clicking a title opens the column's totals dialog. Only a double click made
            // with no button or with the left button held counts, so a right double click does
            // nothing.
            if (!m_controller.queryOpen() || !(QGuiApplication::mouseButtons() == Qt::NoButton ||
                                               QGuiApplication::mouseButtons() & Qt::LeftButton))
                return;
            runGuarded(this, [&] { m_controller.localCalculation(m_grid->fieldAt(section)); });
        });
}

void TTolmarMainForm::buildRecordView()
{
    m_recPanel = new QWidget(this);
    m_recPanel->setObjectName(QStringLiteral("RecViewPanel"));
    auto *layout = new QHBoxLayout(m_recPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Horizontal, m_recPanel);
    layout->addWidget(m_splitter);
    m_recView = new TRecordView(m_splitter);
    m_recView->setObjectName(QStringLiteral("RecView"));
    m_recView->setCol2Caption(QStringLiteral("Field"));
    m_recView->setCol3Caption(QStringLiteral("Value"));
    m_recView->setFixedColWidth(180);
    m_recView->setShowHeader(true);
    m_recView->setWordWrap(true);
    m_recView->setReqFontStyle(TRecordView::FontStyle::Bold);
    m_recView->setReqFieldColor(kRequiredFieldColor);
    m_recView->setCol2Color(kFieldColumnColor);
    m_recView->setBlobFieldHeight(6);
    m_recView->setShowSpinBtn(true);
    m_recView->setDataSource(&m_source);
    m_recView->onSpinBtnClick = [this](TRecordView &view) {
        m_controller.setLinesPerRow(view.linesPerRow());
    };
    m_recView->onShowEditButton = [this](TRecordView &, Field *field, bool &show) {
        // The edit button shows only while the controller allows editing, and only for blob or
        // picture fields that are not String fields.
        show = field && m_controller.canEdit() && field->dataType() != FieldType::String &&
               (isBlobType(field->dataType()) || isPictureFieldType(field));
    };
    m_recView->onDrawCell = [this](TRecordView &view, QPainter &painter, int column, int,
                                   const QRect &rect, Field *field, TRecordView::DrawState state,
                                   bool &processed) {
        const DesktopGridColumn *shown = columnOf(field);
        // Only the value column of popup, non-check-box fields is drawn here; setting processed
        // stops the record view's default drawing of that cell.
        if (column != TRecordView::kValueColumn || !shown || !shown->popup || shown->checkBox)
            return;
        processed = true;
        const bool selected = state.testFlag(TRecordView::DrawFlag::Selected);
        painter.fillRect(rect, selected ? view.palette().color(QPalette::Highlight)
                                        : painter.brush().color());
        painter.setPen(selected ? view.palette().color(QPalette::HighlightedText)
                                : painter.pen().color());
        QString text;
        runGuarded(this, [&] { text = m_controller.cellText(field, field->value()); });
        painter.drawText(rect.adjusted(2, 2, -2, -2),
                         int(field->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop, text);
    };
    m_recView->onClickEditButton = [this](TRecordView &, Field *field, bool &) {
        runGuarded(this, [&] { m_controller.SpecialEdit(field); });
    };
    m_recView->onMouseDown = [this](TRecordView &view, Qt::MouseButton button,
                                    Qt::KeyboardModifiers, QPoint pos) {
        m_mousePos = view.viewport()->mapToGlobal(pos);
        hideTotalsHint();
        if (button == Qt::RightButton && m_controller.queryOpen())
            runGuarded(this, [&] { m_controller.showTotals(view.currentField()); });
    };
    m_rightPanel = new QWidget(m_splitter);
    m_rightPanel->setObjectName(QStringLiteral("RecRightPanel"));
    auto *right = new QVBoxLayout(m_rightPanel);
    right->setContentsMargins(0, 0, 0, 0);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 1);
    // Dragging the splitter keeps the field column at its share of the
    // record view's width.
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        const int total = m_recView->width();
        if (total <= 0 || m_recView->fixedColWidth() <= 0)
            return;
        // The new width is the old fixed width's share of the left pane plus the handle, applied
        // to the view's width, capped at 0.9 and at least 20 pixels. Example: width 180, pane 396
        // and handle 4 give share 0.45 and a new width of int(396 * 0.45) = 178.
        const double share = double(m_recView->fixedColWidth()) /
                             std::max(1, m_splitter->sizes().value(0) + m_splitter->handleWidth());
        m_recView->setFixedColWidth(std::max(20, int(total * std::min(share, 0.9))));
    });
    // Hidden until the controller signals that the record view is shown.
    m_recPanel->hide();
}

void TTolmarMainForm::buildBottomPanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("BottomPanel"));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 2, 4, 2);
    m_recalc = new QCheckBox(QStringLiteral("Recalculate now"), panel);
    m_recalc->setObjectName(QStringLiteral("RecalcBox"));
    connect(m_recalc, &QCheckBox::toggled, this,
            [this](bool on) { runGuarded(this, [&] { m_controller.setRecalculateNow(on); }); });
    row->addWidget(m_recalc);
    m_recordCount = new TMyRecordCount(panel);
    m_recordCount->setObjectName(QStringLiteral("MyRecordCount2"));
    m_recordCount->setMask(QStringLiteral("#R / #N  "));
    m_recordCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_recordCount->setDataSource(&m_source);
    row->addWidget(m_recordCount, 1);
    m_navigator = new TMyNavigator(panel);
    m_navigator->setObjectName(QStringLiteral("MyNavigator1"));
    // The navigator is tied to the grid as well as to the data source, and pages move by kPageStep
    // rows.
    m_navigator->setVisibleButtons(allNavButtons());
    m_navigator->setMoveBy(kPageStep);
    m_navigator->setLookupGrid(m_grid);
    m_navigator->setDataSource(&m_source);
    row->addWidget(m_navigator);
    m_progress = new QProgressBar(panel);
    m_progress->setObjectName(QStringLiteral("ProgressBar"));
    // The 0 to 100 range matches the clamping in setProgressBar.
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setMaximumWidth(120);
    row->addWidget(m_progress);
    // layout() is the form's vertical layout, so the panel ends up below the centre area.
    layout()->addWidget(panel);
}

// Returns nullptr for a button that DesktopController::toolBar did not list.
QToolButton *TTolmarMainForm::toolButton(DesktopButton button) const
{
    const auto it = m_buttons.find(button);
    return it == m_buttons.end() ? nullptr : it->second;
}

void TTolmarMainForm::updateButtons()
{
    for (const auto &[which, button] : m_buttons) {
        const DesktopButtonState state = m_controller.button(which);
        bool visible = state.visible;
        // Help shows only when the host gave a help handler, whatever the controller says.
        if (which == DesktopButton::Help)
            visible = bool(m_options.showHelp);
        // A tool bar hides its widgets through their actions.
        for (QAction *action : m_toolBar->actions()) {
            if (action->objectName() == button->objectName() + QStringLiteral("Action"))
                action->setVisible(visible);
        }
        button->setEnabled(state.enabled);
        button->setToolTip(state.hint);
        if (button->isCheckable())
            button->setChecked(state.down);
    }
    // at() requires the tool bar to contain a Print button and throws otherwise.
    QToolButton *print = m_buttons.at(DesktopButton::Print);
    const bool menu = m_controller.printMenuShown();
    // The menu is switched only when its presence differs from the controller's wish; the wider
    // size makes room for the menu arrow, 39 pixels instead of 27.
    if (menu != (print->menu() != nullptr)) {
        print->setMenu(menu ? m_printMenu : nullptr);
        print->setPopupMode(menu ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
        // Room for the menu's arrow.
        print->setFixedSize(menu ? 39 : 27, 26);
    }
    m_compositeAction->setEnabled(m_controller.compositeAvailable());
}

void TTolmarMainForm::updateCaption()
{
    setWindowTitle(m_controller.caption());
}

void TTolmarMainForm::buttonClicked(DesktopButton button)
{
    using B = DesktopButton;
    // Every action runs under runGuarded, and the buttons are refreshed afterwards in every case.
    runGuarded(this, [&] {
        switch (button) {
        case B::EditQBE:
            // The current column widths are handed to the controller before the designer opens or
            // the workspace is saved, so both see the widths as the user left them.
            saveGridLayout();
            // While a cell editor is open, focus goes back to the grid first.
            if (m_grid->cellEditor())
                m_grid->setFocus();
            m_controller.EditQBE();
            updateCaption();
            break;
        case B::Execute:
            m_controller.RunActiveDocument();
            break;
        case B::Open:
            m_controller.Open();
            break;
        case B::Save:
            saveGridLayout();
            m_controller.Save();
            break;
        case B::ChangeActive:
            m_controller.ChangeActiveDocument();
            break;
        case B::Find:
            m_controller.Find();
            break;
        case B::MemoSearch:
            m_controller.MemoSearch();
            break;
        case B::DeleteAll:
            m_controller.DeleteAll();
            break;
        case B::ExportDBF:
            m_controller.Export();
            break;
        case B::RecGridSwap:
            m_controller.toggleRecordView();
            break;
        case B::Help:
            if (m_options.showHelp)
                m_options.showHelp(this, QStringLiteral("desktop.html"));
            break;
        case B::Close:
            close();
            break;
        case B::Print:
            m_controller.PrintReport();
            break;
        case B::ReportEdit:
        case B::Group:
        case B::PrintSetup:
        case B::Update:
        case B::Decision:
        case B::ExecSQL:
        case B::ExportToASCII:
        case B::ImportFromAscii:
            // These buttons all open a window through the controller, which receives the button
            // itself.
            m_controller.openWindow(button);
            break;
        }
    });
    updateButtons();
}

// Grid -------------------------------------------------------------------------

void TTolmarMainForm::rebindGrid()
{
    Query *query = m_controller.query();
    // Only an active query is shown; otherwise the grid and record view get no data set.
    DataSet *shown = query && query->isActive() ? query : nullptr;
    if (m_source.dataSet() != shown) {
        // The column descriptions hold Field pointers of the previous data set, so they are
        // dropped before the source changes.
        m_columns.clear();
        m_source.setDataSet(shown);
    }
    applyColumns();
    m_recView->setCol2Caption(m_controller.recordViewFieldCaption());
}

void TTolmarMainForm::applyColumns()
{
    // A stored width of -1 keeps the width the grid gives the field; the
    // grid layout stores it the next time it is saved.
    m_columns = m_controller.gridColumns(-1);
    rebuildLookupPopups();
    const DesktopGridSettings settings = m_controller.gridSettings();
    m_grid->beginLayoutUpdate();
    m_grid->setReadOnly(settings.readOnly);
    m_recView->setReadOnly(settings.readOnly);
    // A count of 0 or less keeps the lines per row the views already have.
    if (settings.linesPerRow > 0) {
        m_grid->setLinesPerRow(settings.linesPerRow);
        m_recView->setLinesPerRow(settings.linesPerRow);
    }
    m_grid->horizontalHeader()->setSectionResizeMode(
        settings.columnResize ? QHeaderView::Interactive : QHeaderView::Fixed);
    if (DataSetModel *model = m_grid->dataModel()) {
        for (const DesktopGridColumn &c : m_columns) {
            const int at = gridColumnOf(c.field);
            if (at < 0)
                continue;
            // Columns of fields the grid does not show, or with no positive width, keep the width
            // the grid gave them.
            if (c.width > 0)
                m_grid->setColumnWidth(at, c.width);
        }
        // Titles in red on the title style's colour.
        const std::vector<DesktopGridColumn> columns = m_columns;
        model->titleRole = [columns](const Field &field, int role) -> QVariant {
            const DesktopGridColumn *column = nullptr;
            for (const DesktopGridColumn &c : columns) {
                if (c.field == &field)
                    column = &c;
            }
            if (role == Qt::ForegroundRole)
                return QColor(Qt::red);
            if (!column)
                return QVariant();
            if (role == Qt::TextAlignmentRole)
                return QVariant::fromValue(column->titleAlignment | Qt::AlignVCenter);
            if (role == Qt::BackgroundRole && column->titleColor)
                return qColorOf(column->titleColor);
            return QVariant();
        };
        // The model is told the titles changed so it repaints them with the new role function.
        model->titlesChanged();
    }
    m_grid->endLayoutUpdate();
}

void TTolmarMainForm::rebuildLookupPopups()
{
    // Popups already deleted elsewhere appear as null QPointers, and deleting null does nothing.
    for (const QPointer<QObject> &popup : std::as_const(m_popups))
        delete popup.data();
    m_popups.clear();
    const auto &build = m_controller.launcher().windows().lookupPopup;
    if (!build)
        return;
    for (const DesktopGridColumn &c : m_columns) {
        if (!c.popup || c.checkBox)
            continue;
        const LookupPopupDescription popup = m_controller.lookupPopup(c);
        if (popup.kind == LookupPopupDescription::Kind::None)
            continue;
        // Each popup column gets two popups, one for the grid and one for the record view, e.g.
        // three popup columns give six objects.
        for (QObject *master : {static_cast<QObject *>(m_grid), static_cast<QObject *>(m_recView)})
            m_popups.append(build(popup, master, c.field->fieldName()));
    }
}

// A linear search over the current column descriptions. It returns nullptr for a field they do not
// list, such as before the first applyColumns.
const DesktopGridColumn *TTolmarMainForm::columnOf(const Field *field) const
{
    if (!field)
        return nullptr;
    for (const DesktopGridColumn &c : m_columns) {
        if (c.field == field)
            return &c;
    }
    return nullptr;
}

// The grid model's column index of field, or -1 when the grid does not show it or has no model.
int TTolmarMainForm::gridColumnOf(const Field *field) const
{
    DataSetModel *model = m_grid->dataModel();
    for (int i = 0; model && i < model->columnCount(); ++i) {
        if (model->fieldAt(i) == field)
            return i;
    }
    return -1;
}

void TTolmarMainForm::saveGridLayout()
{
    Query *query = m_controller.query();
    if (!query || !query->isActive())
        return;
    // Widths follow the query's field order, with -1 for fields the grid does not show, e.g.
    // fields A, B and C with B hidden give {width of A, -1, width of C}.
    std::vector<int> widths;
    for (int i = 0; i < query->fieldCount(); ++i) {
        const int at = gridColumnOf(query->field(i));
        widths.push_back(at < 0 ? -1 : m_grid->columnWidth(at));
    }
    m_controller.saveGridLayout(widths);
}

void TTolmarMainForm::recordViewToggled(bool shown)
{
    // Taking the grid out of its parent removes it from its current layout before it is added to
    // the other one.
    m_grid->setParent(nullptr);
    if (shown) {
        m_rightPanel->layout()->addWidget(m_grid);
        m_recPanel->show();
    } else {
        m_recPanel->hide();
        // Back at index 0 of the centre layout, above the hidden record panel.
        m_centerLayout->insertWidget(0, m_grid);
    }
    // setParent hides a widget, so the grid has to be shown again after every move.
    m_grid->show();
    updateButtons();
}

// Closing ----------------------------------------------------------------------

void TTolmarMainForm::reject()
{
    // Escape closes through close(), so closeEvent's canClose check applies to it as well.
    close();
}

void TTolmarMainForm::closeEvent(QCloseEvent *event)
{
    bool may = true;
    runGuarded(this, [&] { may = m_controller.canClose(); });
    if (!may) {
        event->ignore();
        return;
    }
    event->accept();
    // QDialog::reject ends exec once the controller agreed to close.
    QDialog::reject();
}

// The controller's questions ----------------------------------------------------------

DesktopUi::Answer TTolmarMainForm::ask(const QString &text, bool withCancel)
{
    // With Cancel the default button is Yes, and without it the default is No. Any answer other
    // than Yes or No counts as Cancel, or as No when Cancel was not offered.
    const int answer = withCancel
                           ? ConfirmBox(text, QMessageBox::Warning,
                                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                        QMessageBox::Yes, this)
                           : ConfirmBox(text, QMessageBox::Warning,
                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No, this);
    if (answer == QMessageBox::Yes)
        return Answer::Yes;
    if (answer == QMessageBox::No)
        return Answer::No;
    return withCancel ? Answer::Cancel : Answer::No;
}

void TTolmarMainForm::showError(const QString &message)
{
    dorvane::showError(message, this);
}

void TTolmarMainForm::showInformation(const QString &text)
{
    QMessageBox::information(this, windowTitle(), text);
}

void TTolmarMainForm::progressStart(const QString &caption, qint64 maximum)
{
    // A progress window that is still open is closed first, so only one exists at a time.
    progressEnd();
    m_progressScale = 1;
    // The scale keeps the dialog's maximum at or below 1,000,000, within int range, e.g. a maximum
    // of 25,000,000 gives scale 100 and a dialog maximum of 250,000.
    while (maximum / m_progressScale > 1000000)
        m_progressScale *= 10;
    auto *window = new QProgressDialog(caption, QStringLiteral("Cancel"), 0,
                                       int(maximum / m_progressScale), this);
    window->setObjectName(QStringLiteral("ProgressWindow"));
    window->setWindowTitle(caption);
    // The loop owns the data set: nothing else may be clicked meanwhile.
    window->setWindowModality(Qt::ApplicationModal);
    window->setMinimumDuration(0);
    // The window neither closes nor resets by itself, so it stays until progressEnd and its cancel
    // flag stays readable.
    window->setAutoClose(false);
    window->setAutoReset(false);
    window->setValue(0);
    m_progressWindow = window;
}

bool TTolmarMainForm::progressStep(qint64 position)
{
    // Without a progress window, the loop is told to go on.
    if (!m_progressWindow)
        return true;
    m_progressWindow->setValue(int(position / m_progressScale));
    // false once the user pressed Cancel; the loop is expected to stop then.
    return !m_progressWindow->wasCanceled();
}

void TTolmarMainForm::progressEnd()
{
    if (m_progressWindow) {
        m_progressWindow->close();
        // Deleting clears m_progressWindow, which is a QPointer, so the next progressStep sees no
        // window.
        delete m_progressWindow.data();
    }
}

void TTolmarMainForm::setProgressBar(int percent)
{
    m_progress->setValue(std::clamp(percent, 0, 100));
}

bool TTolmarMainForm::editMemoField(Field &field, const QString &title)
{
    // The rich text editor stores the text before it closes; the
    // controller posts the row.
    TRTFEditor editor(this);
    return EditField(editor, title, field, 2, 1);
}

bool TTolmarMainForm::editPictureField(Field &field)
{
    EditPictureField(field, this);
    // The result is whether the field's data set was left in Edit or Insert state, not the picture
    // dialog's own result.
    return field.dataSet() && (field.dataSet()->state() == DataSetState::Edit ||
                               field.dataSet()->state() == DataSetState::Insert);
}

void TTolmarMainForm::showTotalsHint(const QString &text)
{
    m_hintText = text;
    // The hint is a tool-tip window created on first use and reused afterwards.
    if (!m_hint) {
        m_hint = new QLabel(this, Qt::ToolTip);
        m_hint->setObjectName(QStringLiteral("TotalsHint"));
        m_hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_hint->setWordWrap(true);
        m_hint->setMargin(3);
        m_hint->setAutoFillBackground(true);
        QPalette p = m_hint->palette();
        p.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xE1));
        m_hint->setPalette(p);
    }
    // The text is shown without CRLF line ends or tabs; m_hintText keeps it as the controller
    // built it.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(u'\t', u' ');
    m_hint->setText(shown.trimmed());
    m_hint->setFixedSize(260, 75);
    // Placed at the last mouse press, or 20 pixels in from the form's corner when there was none.
    m_hint->move(m_mousePos.isNull() ? mapToGlobal(QPoint(20, 20)) : m_mousePos);
    m_hint->show();
    m_hint->raise();
    // A hint goes away as hints do: after the time its text takes to read,
    // or at the next click in the grid or the record view.
    if (!m_hintTimer) {
        m_hintTimer = new QTimer(m_hint);
        m_hintTimer->setSingleShot(true);
        connect(m_hintTimer, &QTimer::timeout, m_hint, &QWidget::hide);
    }
    m_hintTimer->start(hintDisplayTime(shown));
}

void TTolmarMainForm::hideTotalsHint()
{
    if (m_hint)
        m_hint->hide();
}

void runDesktopWindow(DesktopController &controller, QWidget *parent, DesktopWindowOptions options)
{
    // The form lives on the stack for the modal run; registering it before exec routes the
    // controller's questions and progress to it, and the registration is cleared once the window
    // has closed.
    TTolmarMainForm form(controller, parent, std::move(options));
    controller.setUi(&form);
    form.exec();
    controller.setUi(nullptr);
}

} // namespace dorvane
