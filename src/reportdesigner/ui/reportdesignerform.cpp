/*
 * Hosts the report designer window: a tool panel, a graphics view over a DesignScene, a memo of
 * recorded changes that starts hidden, and three status panels, all driving one
 * ReportDesignerController. The window keeps no report state of its own. It refreshes its lists,
 * selection, buttons, status and zoom slider from the controller's signals, and forwards buttons,
 * menus and keys back to it, wrapped by guarded or runGuarded. Property editing uses a borrowed or
 * owned TInputDLG whose title font is enlarged while the window lives. editReportDesign opens the
 * controller, runs the window modally and reports whether it was accepted with changes.
 */
#include "reportdesigner/ui/reportdesignerform.h"

#include "dialogs/inputdlg.h"
#include "engine/query.h"
#include "querydoc/tolmardoc.h"
#include "reportdesigner/designgeometry.h"
#include "reportdesigner/designnames.h"
#include "reportdesigner/items/designscene.h"
#include "reportdesigner/propertyform.h"
#include "reportdesigner/ui/changesform.h"
#include "reportengine/reportband.h"
#include "widgets/errorguard.h"
#include "widgets/windowhelpers.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace dorvane {

namespace dg = designgeometry;

namespace {

// Ctrl+Plus and Ctrl+Minus change the zoom by this much, clamped to the slider's range.
constexpr int kZoomStep = 10;

// The selector's menu, by index as its clicks are told.
const QStringList &selectorCaptions()
{
    // The positions matter: the menu's enabling in aboutToShow and selectorMenuClick both address
    // entries by index, separators ("-") included, so adding or moving an entry means updating
    // both.
    static const QStringList captions{QStringLiteral("Start"),
                                      QStringLiteral("Stop"),
                                      QStringLiteral("-"),
                                      QStringLiteral("Cut             Ctrl+X"),
                                      QStringLiteral("Copy          Ctrl+C"),
                                      QStringLiteral("Paste         Ctrl+V"),
                                      QStringLiteral("Delete        Del"),
                                      QStringLiteral("-"),
                                      QStringLiteral("Bring to front"),
                                      QStringLiteral("Send to Back"),
                                      QStringLiteral("-"),
                                      QStringLiteral("Properties...")};
    return captions;
}

} // namespace

TTolmarReportDesigner::TTolmarReportDesigner(ReportDesignerController &designer,
                                             ReportDesignerOptions options, QWidget *parent)
    : QDialog(parent), m_designer(designer), m_options(std::move(options))
{
    setObjectName(QStringLiteral("TolmarReportDesigner"));
    setWindowTitle(QStringLiteral("Report design"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // A dialog passed in the options is borrowed, otherwise one is created and owned through
    // m_ownDialog. Either way the rest of the window uses m_inputDialog.
    m_inputDialog = m_options.inputDialog;
    if (!m_inputDialog) {
        m_ownDialog = std::make_unique<TInputDLG>(this);
        m_inputDialog = m_ownDialog.get();
    }
    // The original title font is saved so the destructor can restore it on a dialog that may be
    // shared. Here titles are shown at 12 points.
    m_savedTitleFont = m_inputDialog->titleFont();
    QFont title = m_savedTitleFont;
    title.setPointSize(12);
    m_inputDialog->setTitleFont(title);

    buildWindow();
    resize(804, 584);
    TFormSizer(this).FitToWorkArea();

    // Controller signals drive every refresh. Name changes rebuild the combos, selection changes
    // update the combos and buttons, and undo index changes re-evaluate cut, copy, paste and
    // preview.
    connect(&m_designer, &ReportDesignerController::namesChanged, this,
            &TTolmarReportDesigner::fillLists);
    connect(&m_designer, &ReportDesignerController::selectionChanged, this, [this] {
        showSelection();
        updateButtons();
    });
    connect(&m_designer, &ReportDesignerController::statusChanged, this,
            &TTolmarReportDesigner::updateStatus);
    connect(&m_designer, &ReportDesignerController::clipboardChanged, this,
            &TTolmarReportDesigner::updateButtons);
    connect(&m_designer.undoStack(), &QUndoStack::indexChanged, this,
            &TTolmarReportDesigner::updateButtons);
    connect(&m_designer, &ReportDesignerController::zoomChanged, this, [this](int zoom) {
        // The signal is blocked so the slider echoing the controller's zoom does not send setZoom
        // straight back.
        const QSignalBlocker quiet(m_zoomBar);
        m_zoomBar->setValue(zoom);
    });
    // The slider's starting value, kMinZoom, is pushed to the controller before the first
    // refreshes run.
    m_designer.setZoom(m_zoomBar->value());
    fillLists();
    showSelection();
    updateButtons();
    updateStatus();
    m_view->setFocus();
}

TTolmarReportDesigner::~TTolmarReportDesigner()
{
    // The title font is restored first, so a borrowed dialog gets its own font back.
    m_inputDialog->setTitleFont(m_savedTitleFont);
    // The scene's items watch the report's components: they go before the
    // window's other parts.
    m_view->setScene(nullptr);
    delete m_scene;
}

// Every tool button is made here. A null slot leaves the button unconnected so the caller can
// attach a lambda or an action, and a given slot is wrapped by guarded.
QToolButton *TTolmarReportDesigner::addButton(const char *name, const QString &text,
                                              const QString &hint,
                                              void (TTolmarReportDesigner::*slot)())
{
    auto *button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    if (slot)
        connect(button, &QToolButton::clicked, this, guarded(this, slot));
    return button;
}

void TTolmarReportDesigner::buildWindow()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("ToolPanel"));
    auto *tools = new QHBoxLayout(panel);
    tools->setContentsMargins(2, 1, 2, 1);
    tools->setSpacing(2);

    m_zoomBar = new QSlider(Qt::Horizontal, panel);
    m_zoomBar->setObjectName(QStringLiteral("ZoomBar"));
    m_zoomBar->setToolTip(QStringLiteral("Zoom"));
    m_zoomBar->setRange(dg::kMinZoom, dg::kMaxZoom);
    m_zoomBar->setSingleStep(1);
    m_zoomBar->setValue(dg::kMinZoom);
    m_zoomBar->setFixedWidth(110);
    // Moving the slider sets the controller's zoom. The echo coming back through zoomChanged is
    // blocked.
    connect(m_zoomBar, &QSlider::valueChanged, this,
            guarded(this, [this](int zoom) { m_designer.setZoom(zoom); }));
    tools->addWidget(m_zoomBar);

    m_ctrlsCombo = new QComboBox(panel);
    m_ctrlsCombo->setObjectName(QStringLiteral("CtrlsCombo"));
    m_ctrlsCombo->setMinimumWidth(140);
    m_bandsCombo = new QComboBox(panel);
    m_bandsCombo->setObjectName(QStringLiteral("BandsCombo"));
    m_bandsCombo->setMinimumWidth(120);
    for (QComboBox *combo : {m_ctrlsCombo, m_bandsCombo}) {
        connect(combo, &QComboBox::activated, this, guarded(this, [this, combo](int index) {
                    // A selection is made only when no refill is running. Either way the focus
                    // goes back to the view so its keys keep working.
                    if (!m_filling)
                        m_designer.selectName(combo->itemText(index));
                    m_view->setFocus();
                }));
        tools->addWidget(combo);
    }

    m_addBtn = addButton("AddBtn", QStringLiteral("Add"), QStringLiteral("Add new component"),
                         &TTolmarReportDesigner::showAddMenu);
    tools->addWidget(m_addBtn);
    tools->addWidget(addButton("ExportBtn", QStringLiteral("Export"),
                               QStringLiteral("Export report definition"),
                               &TTolmarReportDesigner::exportReport));
    tools->addWidget(addButton("ChangesBtn", QStringLiteral("Changes"),
                               QStringLiteral("Changes review"),
                               &TTolmarReportDesigner::reviewChanges));
    tools->addWidget(addButton("SaveBtn", QStringLiteral("Save"), QStringLiteral("Save changes"),
                               &TTolmarReportDesigner::saveChanges));
    m_printBtn = addButton("PrintBtn", QStringLiteral("Preview"), QStringLiteral("Preview"),
                           &TTolmarReportDesigner::preview);
    tools->addWidget(m_printBtn);
    m_cutBtn = addButton("CutBtn", QStringLiteral("Cut"), QStringLiteral("Cut"), nullptr);
    m_copyBtn = addButton("CopyBtn", QStringLiteral("Copy"), QStringLiteral("Copy"), nullptr);
    m_pasteBtn = addButton("PasteBtn", QStringLiteral("Paste"), QStringLiteral("Paste"), nullptr);
    connect(m_cutBtn, &QToolButton::clicked, this, guarded(this, [this] { m_designer.cut(); }));
    connect(m_copyBtn, &QToolButton::clicked, this, guarded(this, [this] { m_designer.copy(); }));
    connect(m_pasteBtn, &QToolButton::clicked, this, guarded(this, [this] { m_designer.paste(); }));
    for (QToolButton *b : {m_cutBtn, m_copyBtn, m_pasteBtn})
        tools->addWidget(b);

    QUndoStack &stack = m_designer.undoStack();
    // Undo and Redo use QUndoStack's own actions, which keep their enabled state current. The hint
    // is set again after setDefaultAction because the action replaces the button's tooltip.
    for (auto [name, hint, action] :
         {std::tuple{"UndoBtn", QStringLiteral("Undo (Ctrl+Z)"),
                     stack.createUndoAction(this, QStringLiteral("Undo"))},
          std::tuple{"RedoBtn", QStringLiteral("Redo (Ctrl+Shift+Z)"),
                     stack.createRedoAction(this, QStringLiteral("Redo"))}}) {
        QToolButton *b = addButton(name, QString(), hint, nullptr);
        b->setDefaultAction(action);
        b->setToolTip(hint);
        tools->addWidget(b);
    }

    tools->addWidget(addButton("OkBtn", QStringLiteral("OK"), QStringLiteral("OK"),
                               &TTolmarReportDesigner::okClicked));
    tools->addWidget(addButton("CloseBtn", QStringLiteral("Cancel"), QStringLiteral("Cancel"),
                               &TTolmarReportDesigner::cancelClicked));
    m_helpBtn = addButton("HelpBtn", QStringLiteral("Help"), QStringLiteral("Help"), nullptr);
    connect(m_helpBtn, &QToolButton::clicked, this, guarded(this, [this] {
                if (m_options.showHelp)
                    m_options.showHelp(this, QStringLiteral("reportdesigner.html"));
            }));
    // The help button is shown only when a help callback was supplied.
    m_helpBtn->setVisible(bool(m_options.showHelp));
    tools->addWidget(m_helpBtn);
    tools->addWidget(addButton("MemoBtn", QStringLiteral("#"),
                               QStringLiteral("Show or hide the list of recorded changes"),
                               &TTolmarReportDesigner::toggleMemo));
    tools->addStretch();

    m_scene = new DesignScene(m_designer, this);
    m_view = new QGraphicsView(m_scene, this);
    m_view->setObjectName(QStringLiteral("ReportBox"));
    m_view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_view->setFocusPolicy(Qt::StrongFocus);
    // The filter lets handleKey see the view's key presses before the view processes them.
    m_view->installEventFilter(this);
    connect(m_scene, &DesignScene::contextMenuRequested, this,
            [this](const QPoint &at) { m_selectorMenu->popup(at); });

    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("DiagnosticMemo"));
    m_memo->setReadOnly(true);
    m_memo->setMaximumHeight(100);
    m_memo->hide();

    auto *status = new QWidget(this);
    status->setObjectName(QStringLiteral("StatusBar"));
    auto *panels = new QHBoxLayout(status);
    panels->setContentsMargins(2, 1, 2, 1);
    const int widths[3] = {200, 200, 50};
    for (int i = 0; i < 3; ++i) {
        m_status[i] = new QLabel(status);
        m_status[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // At least as wide as the panels were; wider where the text needs it.
        m_status[i]->setMinimumWidth(widths[i]);
        // The last status panel gets stretch 1 and takes the remaining width.
        panels->addWidget(m_status[i], i == 2 ? 1 : 0);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panel);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_memo);
    layout->addWidget(status);

    m_addMenu = new QMenu(this);
    m_addMenu->setObjectName(QStringLiteral("AddCtrlsMenu"));
    // Each add action carries its component code in its data. The code is read again when the menu
    // is about to show, so only choices the controller can add are enabled.
    for (const auto &choice : ReportDesignerController::addChoices()) {
        QAction *action = m_addMenu->addAction(choice.caption);
        action->setData(choice.code);
        connect(action, &QAction::triggered, this,
                guarded(this, [this, code = choice.code] { addControl(code); }));
    }
    connect(m_addMenu, &QMenu::aboutToShow, this, [this] {
        for (QAction *action : m_addMenu->actions())
            action->setEnabled(m_designer.canAdd(action->data().toInt()));
    });

    m_selectorMenu = new QMenu(this);
    m_selectorMenu->setObjectName(QStringLiteral("SelectorMenu"));
    for (int i = 0; i < selectorCaptions().size(); ++i) {
        if (selectorCaptions()[i] == QLatin1String("-")) {
            m_selectorMenu->addSeparator();
            continue;
        }
        QAction *action = m_selectorMenu->addAction(selectorCaptions()[i]);
        connect(action, &QAction::triggered, this,
                guarded(this, [this, i] { selectorMenuClick(i); }));
    }
    connect(m_selectorMenu, &QMenu::aboutToShow, this, [this] {
        const QList<QAction *> actions = m_selectorMenu->actions();
        // actions() includes the separators, so these indexes line up with selectorCaptions.
        auto at = [&](int index) { return actions.value(index); };
        at(0)->setEnabled(!m_scene->selectorActive());
        at(1)->setEnabled(m_scene->selectorActive());
        at(3)->setEnabled(m_designer.canCut());
        at(4)->setEnabled(m_designer.canCopy());
        at(5)->setEnabled(m_designer.canPaste());
        at(6)->setEnabled(m_designer.canDelete());
        at(8)->setEnabled(m_designer.canOrder());
        at(9)->setEnabled(m_designer.canOrder());
        at(11)->setEnabled(m_designer.selection() != nullptr);
    });
}

QString TTolmarReportDesigner::statusText(int panel) const
{
    // Panel 0 is geometry, 1 the name and 2 the pixels, as updateStatus fills them. Any other
    // index gives an empty string.
    return panel >= 0 && panel < 3 ? m_status[panel]->text() : QString();
}

void TTolmarReportDesigner::fillLists()
{
    // m_filling makes the combo handlers ignore activations during the refill. The selection is
    // shown again afterwards because clearing drops the current index.
    m_filling = true;
    m_ctrlsCombo->clear();
    m_ctrlsCombo->addItems(m_designer.controlEntries());
    m_bandsCombo->clear();
    m_bandsCombo->addItems(m_designer.bandEntries());
    m_filling = false;
    showSelection();
}

void TTolmarReportDesigner::showSelection()
{
    const ReportComponent *selected = m_designer.selection();
    const QString entry = selected ? designnames::listEntry(*selected) : QString();
    const bool band = qobject_cast<const ReportBand *>(selected) != nullptr;
    const QSignalBlocker quietControls(m_ctrlsCombo);
    const QSignalBlocker quietBands(m_bandsCombo);
    // A band appears only in the bands combo and any other component only in the controls combo.
    // The other combo is set to -1, as is an entry findText cannot find. Signals are blocked so
    // this does not select again.
    m_ctrlsCombo->setCurrentIndex(selected && !band ? m_ctrlsCombo->findText(entry) : -1);
    m_bandsCombo->setCurrentIndex(band ? m_bandsCombo->findText(entry) : -1);
}

void TTolmarReportDesigner::updateButtons()
{
    m_cutBtn->setEnabled(m_designer.canCut());
    m_copyBtn->setEnabled(m_designer.canCopy());
    m_pasteBtn->setEnabled(m_designer.canPaste());
    m_printBtn->setEnabled(m_designer.canPreview());
}

void TTolmarReportDesigner::updateStatus()
{
    const DesignStatus status = m_designer.status();
    m_status[0]->setText(status.geometry);
    m_status[1]->setText(status.name);
    m_status[2]->setText(status.pixels);
}

QStringList TTolmarReportDesigner::fieldNames() const
{
    const Query *query = m_designer.doc().ResultQuery();
    // Field choices come only from an active result query, otherwise the field lists are empty.
    return query && query->isActive() ? PropertyForm::fieldChoices(*query) : QStringList();
}

void TTolmarReportDesigner::writeChanges()
{
    // This writes only while the memo is shown: a header line, then the name of each change in the
    // document's list.
    if (!m_memo->isVisible())
        return;
    m_memo->appendPlainText(QStringLiteral("#### CHANGES ######"));
    for (const auto &change : m_designer.doc().ChangeList())
        m_memo->appendPlainText(change->Name);
}

void TTolmarReportDesigner::okClicked()
{
    // The controller's accept result is stored as the modified flag that editReportDesign returns.
    m_modified = m_designer.accept();
    writeChanges();
    accept();
}

void TTolmarReportDesigner::cancelClicked()
{
    // This calls QDialog::reject directly, bypassing the override below, so Cancel closes without
    // the save prompt.
    QDialog::reject();
}

// Escape and the window's close button end up here. With unsaved edits, Yes saves through
// okClicked, No discards, and Cancel or closing the box keeps the window open.
void TTolmarReportDesigner::reject()
{
    if (m_designer.hasUnsavedEdits()) {
        const int answer = ConfirmBox(
            QStringLiteral("Current work is not saved. Save?"), QMessageBox::Question,
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes, this);
        if (answer == QMessageBox::Yes) {
            okClicked();
            return;
        }
        if (answer != QMessageBox::No)
            return;
    }
    QDialog::reject();
}

void TTolmarReportDesigner::saveChanges()
{
    m_designer.saveChanges();
    writeChanges();
}

void TTolmarReportDesigner::reviewChanges()
{
    // Something is reverted only when the dialog closes with OK and at least one row is ticked.
    // The names are those marked to cancel.
    const ElementList changes = m_designer.currentChanges();
    const std::optional<QStringList> names =
        ShowChanges(m_designer.report(), m_designer.snapshot(), changes, this);
    if (names && !names->isEmpty())
        m_designer.revert(*names);
}

void TTolmarReportDesigner::exportReport()
{
    QString path;
    // A file picker supplied in the options replaces the save dialog. An empty path from either
    // means cancelled.
    if (m_options.askExportFile) {
        path = m_options.askExportFile(this);
    } else {
        QFileDialog dialog(this, QStringLiteral("Export report to.."));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters(
            {QStringLiteral("Report definitions (*.txt)"), QStringLiteral("All files (*)")});
        // The default suffix adds .txt when the typed name has none.
        dialog.setDefaultSuffix(QStringLiteral("txt"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().front();
    }
    if (!path.isEmpty())
        m_designer.exportDefinition(path);
}

void TTolmarReportDesigner::preview()
{
    m_designer.preview();
}

void TTolmarReportDesigner::showAddMenu()
{
    // The menu pops up just below the Add button.
    m_addMenu->popup(m_addBtn->mapToGlobal(QPoint(0, m_addBtn->height())));
}

void TTolmarReportDesigner::addControl(int code)
{
    m_designer.addControl(code);
    m_view->setFocus();
}

void TTolmarReportDesigner::showProperties()
{
    // This runs only when something is selected, and the field names are recomputed from the
    // result query each time.
    if (ReportComponent *selected = m_designer.selection())
        runPropertyDialog(m_designer, *selected, *m_inputDialog, fieldNames(),
                          m_options.properties);
}

void TTolmarReportDesigner::selectorMenuClick(int index)
{
    switch (index) {
    // The indexes follow selectorCaptions. Separators 2, 7 and 10 have no action and so never
    // arrive.
    case 0:
        m_scene->setSelectorActive(true);
        break;
    case 1:
        m_scene->setSelectorActive(false);
        break;
    case 3:
        m_designer.cut();
        break;
    case 4:
        m_designer.copy();
        break;
    case 5:
        m_designer.paste();
        break;
    case 6:
        m_designer.deleteSelection();
        break;
    case 8:
        m_designer.bringToFront();
        break;
    case 9:
        m_designer.sendToBack();
        break;
    case 11:
        showProperties();
        break;
    default:
        break;
    }
    // The viewport is repainted after every menu click, selector toggles included.
    m_view->viewport()->update();
}

void TTolmarReportDesigner::zoomBy(int step)
{
    // The target is clamped so the slider always gets a valid value. Setting the slider then
    // reaches the controller through valueChanged.
    m_zoomBar->setValue(std::clamp(m_designer.zoom() + step, dg::kMinZoom, dg::kMaxZoom));
}

void TTolmarReportDesigner::toggleMemo()
{
    m_memo->setVisible(!m_memo->isVisible());
}

bool TTolmarReportDesigner::handleKey(QKeyEvent *event)
{
    // Only Ctrl, Shift and Alt are kept, so the keypad flag does not stop Ctrl+Plus on the keypad
    // from matching.
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    const int key = event->key();
    int dx = 0;
    int dy = 0;
    switch (key) {
    case Qt::Key_Left:
        dx = -1;
        break;
    case Qt::Key_Right:
        dx = 1;
        break;
    case Qt::Key_Up:
        dy = -1;
        break;
    case Qt::Key_Down:
        dy = 1;
        break;
    default:
        break;
    }
    // Arrows with Ctrl nudge the selection and with Shift resize it. Plain arrows and other
    // combinations return false, so the view still receives them.
    if (dx != 0 || dy != 0) {
        if (mods == Qt::ControlModifier)
            m_designer.nudge(dx, dy);
        else if (mods == Qt::ShiftModifier)
            m_designer.resizeBy(dx, dy);
        else
            return false;
        return true;
    }
    // Tab and Shift+Tab cycle the selection forward and back. Shift+Tab usually arrives as
    // Key_Backtab, which is why both forms are checked.
    if (key == Qt::Key_Tab && mods == Qt::NoModifier)
        return m_designer.selectNext(false), true;
    if (key == Qt::Key_Backtab || (key == Qt::Key_Tab && mods == Qt::ShiftModifier))
        return m_designer.selectNext(true), true;
    if (key == Qt::Key_Delete && mods == Qt::NoModifier)
        return m_designer.deleteSelection(), true;
    // Alt+Enter, on either Enter key, opens the selection's properties.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::AltModifier)
        return showProperties(), true;
    // Any combination that includes Ctrl reaches these shortcuts, and Shift only turns Z into
    // redo. Plus and Equal both zoom in, so Ctrl+= works without Shift.
    if (mods & Qt::ControlModifier) {
        const bool shift = mods & Qt::ShiftModifier;
        switch (key) {
        case Qt::Key_C:
            return m_designer.copy(), true;
        case Qt::Key_V:
            return m_designer.paste(), true;
        case Qt::Key_X:
            return m_designer.cut(), true;
        case Qt::Key_Z:
            if (shift)
                m_designer.undoStack().redo();
            else
                m_designer.undoStack().undo();
            return true;
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            return zoomBy(kZoomStep), true;
        case Qt::Key_Minus:
            return zoomBy(-kZoomStep), true;
        default:
            break;
        }
    }
    return false;
}

void TTolmarReportDesigner::keyPressEvent(QKeyEvent *event)
{
    bool handled = false;
    // Keys the designer does not handle, Escape among them, go on to QDialog.
    runGuarded(this, [&] { handled = handleKey(event); });
    if (!handled)
        QDialog::keyPressEvent(event);
}

bool TTolmarReportDesigner::eventFilter(QObject *watched, QEvent *event)
{
    // The report view's keys are the designer's, Tab among them.
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        bool handled = false;
        runGuarded(this, [&] { handled = handleKey(static_cast<QKeyEvent *>(event)); });
        // Unhandled keys fall through to the default filter and then reach the view.
        if (handled)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool editReportDesign(TTolmarDoc &doc, Report &report,
                      const ReportDesignerController::Callbacks &callbacks,
                      const ReportDesignerOptions &options, QWidget *parent)
{
    // The controller lives only for this call, and open runs before the window connects to its
    // signals.
    ReportDesignerController designer(doc, report, callbacks);
    designer.open();
    TTolmarReportDesigner window(designer, options, parent);
    // This is true only when the window closed accepted and the controller's accept reported
    // changes.
    return window.exec() == QDialog::Accepted && window.modified();
}

} // namespace dorvane
