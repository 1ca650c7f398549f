#include "controls/customlookuparea.h"

#include "common/errors.h"
#include "controls/canvaspanel.h"
#include "widgets/errorguard.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace dorvane {

namespace {

constexpr int kBottomBarHeight = 27;

// Keys after which the search by the second column does not run.
bool isSearchNeutralKey(int key)
{
    switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Delete:
        return true;
    default:
        return false;
    }
}

bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

TCustomLookupArea::TCustomLookupArea(QObject *owner)
    : QObject(owner), m_gridColor(QApplication::palette().color(QPalette::Base))
{}

TCustomLookupArea::~TCustomLookupArea()
{
    QObject::disconnect(m_focusConnection);
    delete m_panel.data();
}

void TCustomLookupArea::setLookupMaster(QWidget *master)
{
    if (master == m_master)
        return;
    if (isOpen())
        hide();
    m_master = master;
}

void TCustomLookupArea::copySettingsTo(TCustomLookupArea &copy) const
{
    copy.setObjectName(objectName());
    copy.m_alwaysVisible = m_alwaysVisible;
    copy.m_gridColor = m_gridColor;
    copy.m_gridFont = m_gridFont;
    copy.m_gridBorder = m_gridBorder;
    copy.m_lookupWidth = m_lookupWidth;
    copy.m_lookupHeight = m_lookupHeight;
    copy.m_addNewBtnHint = m_addNewBtnHint;
    copy.m_addNewBtnShowHint = m_addNewBtnShowHint;
    copy.onAddNewElement = onAddNewElement;
    copy.m_masterField = m_masterField;
    copy.m_canSearchBySecondField = m_canSearchBySecondField;
    copy.m_limitToLookup = m_limitToLookup;
    copy.m_useHeaderLine = m_useHeaderLine;
}

LookupMaster *TCustomLookupArea::master() const
{
    return dynamic_cast<LookupMaster *>(m_master.data());
}

void TCustomLookupArea::validate(const QString &text)
{
    if (text.isEmpty() || !m_limitToLookup)
        return;
    if (findWholeValue(text))
        return;
    if (LookupMaster *m = master())
        m->reopenLookupEditor();
    throw Error(QStringLiteral("You Must choose value from list"));
}

bool TCustomLookupArea::locate(const QString &text)
{
    const bool found = locateText(text) || text.isEmpty() || !m_limitToLookup;
    if (found && m_searchEdit)
        showDescription(true);
    return found;
}

bool TCustomLookupArea::canShow()
{
    LookupMaster *m = master();
    if (!m || m->lookupEditable())
        return true;
    QApplication::beep();
    return false;
}

QWidget *TCustomLookupArea::owningForm() const
{
    for (QObject *o = parent(); o; o = o->parent()) {
        if (auto *w = qobject_cast<QWidget *>(o))
            return w->window();
    }
    return m_master ? m_master->window() : nullptr;
}

void TCustomLookupArea::show(int x, int y, int cellHeight)
{
    if (!canShow())
        return;
    QWidget *form = owningForm();
    if (!form)
        return;
    if (isOpen())
        hide();
    const QPoint at = form->mapFromGlobal(QPoint(x, y));
    PanelPlacementInput in;
    in.x = at.x();
    in.y = at.y();
    in.cellHeight = cellHeight;
    in.clientWidth = form->width();
    in.clientHeight = form->height();
    in.formHeight = form->frameGeometry().height();
    in.lookupWidth = m_lookupWidth;
    in.lookupHeight = m_lookupHeight;
    in.ownerIsForm = parent() == form;
    const QRect geometry = lookupPanelGeometry(in);

    auto *panel = new QFrame(form);
    panel->setObjectName(QStringLiteral("LookupPanel"));
    panel->setFrameShape(QFrame::NoFrame);
    panel->setAutoFillBackground(true);
    panel->setGeometry(geometry);
    m_panel = panel;
    int listHeight = geometry.height();
    try {
        if (onAddNewElement || m_canSearchBySecondField) {
            buildBottomBar(panel);
            listHeight -= kBottomBarHeight;
        }
        m_list = createList(panel);
    } catch (...) {
        m_bottomBar = nullptr;
        m_addButton = nullptr;
        m_searchEdit = nullptr;
        m_list = nullptr;
        delete panel;
        throw;
    }
    m_list->setGeometry(0, 0, geometry.width(), listHeight);
    m_list->installEventFilter(this);
    if (auto *scroll = qobject_cast<QAbstractScrollArea *>(m_list))
        scroll->viewport()->installEventFilter(this);
    panel->raise();
    panel->setVisible(m_alwaysVisible);
    m_focusConnection =
        connect(qApp, &QApplication::focusChanged, this,
                guarded(panel, [this](QWidget *old, QWidget *now) { focusChanged(old, now); }));
}

void TCustomLookupArea::buildBottomBar(QFrame *panel)
{
    m_bottomBar = new TCanvasPanel(panel);
    m_bottomBar->setGeometry(0, panel->height() - kBottomBarHeight, panel->width(),
                             kBottomBarHeight);
    int left = 0;
    if (onAddNewElement) {
        m_addButton = new QPushButton(QStringLiteral("&+"), m_bottomBar);
        m_addButton->setGeometry(1, 1, 40, 25);
        QFont font(QStringLiteral("System"), 15, QFont::Bold);
        m_addButton->setFont(font);
        QPalette pal = m_addButton->palette();
        pal.setColor(QPalette::ButtonText, QColor(0, 255, 0));
        m_addButton->setPalette(pal);
        if (m_addNewBtnShowHint)
            m_addButton->setToolTip(m_addNewBtnHint);
        connect(m_addButton, &QPushButton::clicked, this, guarded(m_addButton, [this] {
                    if (onAddNewElement)
                        onAddNewElement(*this);
                    if (LookupMaster *m = master()) {
                        if (QWidget *e = m->lookupEditor())
                            e->setFocus();
                    }
                }));
        left = 42;
    }
    if (m_canSearchBySecondField) {
        m_searchEdit = new QLineEdit(m_bottomBar);
        m_searchEdit->setObjectName(QStringLiteral("LookupSearch"));
        QFont font(QStringLiteral("Arial"), 9);
        font.setFamilies(m_gridFont.families());
        m_searchEdit->setFont(font);
        m_searchEdit->setGeometry(left, 2, m_bottomBar->width() - left - 2, 25);
        m_searchEdit->installEventFilter(this);
    }
}

void TCustomLookupArea::hide()
{
    if (!m_panel)
        return;
    QObject::disconnect(m_focusConnection);
    rememberChoice();
    listDestroyed();
    QFrame *panel = m_panel;
    m_panel = nullptr;
    m_bottomBar = nullptr;
    m_addButton = nullptr;
    m_searchEdit = nullptr;
    m_list = nullptr;
    panel->hide();
    // The panel may be in the middle of handling one of its own events.
    panel->deleteLater();
    if (LookupMaster *m = master())
        m->lookupAreaClosed(this);
}

bool TCustomLookupArea::contains(const QWidget *widget) const
{
    return widget && m_panel && (widget == m_panel || m_panel->isAncestorOf(widget));
}

bool TCustomLookupArea::hasFocus() const
{
    return contains(QApplication::focusWidget());
}

bool TCustomLookupArea::panelVisible() const
{
    return m_panel && m_panel->isVisible();
}

void TCustomLookupArea::togglePanel()
{
    if (m_panel)
        m_panel->setVisible(!m_panel->isVisible());
}

void TCustomLookupArea::focusChanged(QWidget *, QWidget *now)
{
    if (!m_panel || !now || contains(now))
        return;
    if (m_master && (now == m_master || m_master->isAncestorOf(now)))
        return;
    hide();
}

void TCustomLookupArea::copyChoiceToMaster()
{
    LookupMaster *m = master();
    if (!m)
        return;
    m->acceptLookupChoice(masterText());
    if (QWidget *editor = m->lookupEditor())
        m_accepted = readEditor(editor);
}

void TCustomLookupArea::showDescription(bool selectAll)
{
    if (!m_searchEdit)
        return;
    const QString text = currentDescription();
    m_searchEdit->setText(text);
    if (selectAll)
        m_searchEdit->selectAll();
    else
        m_searchEdit->setCursorPosition(int(text.size()));
}

void TCustomLookupArea::listMoved(bool focusMaster)
{
    copyChoiceToMaster();
    LookupMaster *m = master();
    if (focusMaster && m && m->lookupEditor() &&
        !(m_searchEdit && QApplication::focusWidget() == m_searchEdit))
        m->lookupEditor()->setFocus();
    showDescription(true);
}

bool TCustomLookupArea::masterKeyPress(QKeyEvent *event)
{
    LookupMaster *m = master();
    QWidget *editor = m ? m->lookupEditor() : nullptr;
    if (editor)
        m_accepted = readEditor(editor);
    m_keyUsedByList = false;
    if (!isOpen())
        return false;
    const int key = event->key();
    if (isEnter(key) && (event->modifiers() & Qt::AltModifier)) {
        if (m_searchEdit) {
            m_panel->setVisible(true);
            m_searchEdit->setFocus();
        }
        m_keyUsedByList = true;
        return true;
    }
    if (key == Qt::Key_F3) {
        togglePanel();
        m_keyUsedByList = true;
        return true;
    }
    return false;
}

void TCustomLookupArea::masterKeyRelease(QKeyEvent *event)
{
    LookupMaster *m = master();
    QWidget *editor = m ? m->lookupEditor() : nullptr;
    if (!isOpen() || !editor || m_keyUsedByList)
        return;
    const int key = event->key();
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        locate(editorText(editor));
        return;
    }
    if (event->text().isEmpty() || key == Qt::Key_Escape || key == Qt::Key_Tab ||
        key == Qt::Key_Backtab || isEnter(key))
        return;
    TypingInput in;
    in.typed = readEditor(editor);
    in.found = locate(in.typed.text);
    in.limited = m_limitToLookup;
    in.masterText = masterText();
    in.accepted = m_accepted;
    in.refusal = m->refusalStyle();
    const EditorState result = completeTyping(in);
    if (!(result == in.typed))
        writeEditor(editor, result);
}

void TCustomLookupArea::listKeyDown(QKeyEvent *event)
{
    if (isEnter(event->key()) && (event->modifiers() & Qt::AltModifier)) {
        if (LookupMaster *m = master()) {
            if (QWidget *e = m->lookupEditor())
                e->setFocus();
        }
        event->accept();
        return;
    }
    if (navigateKey(event->key(), event->modifiers()))
        event->accept();
    else
        event->ignore();
}

void TCustomLookupArea::searchKeyUp(int key)
{
    if (!m_searchEdit || isSearchNeutralKey(key))
        return;
    const QString text = m_searchEdit->text();
    const bool found = searchSecondText(text);
    if (found && !text.isEmpty()) {
        const QString full = currentDescription();
        m_searchEdit->setText(full);
        m_searchEdit->setSelection(int(text.size()), int(full.size() - text.size()));
    } else if (!found) {
        if (searchSecondText(m_searchState.text))
            writeEditor(m_searchEdit, m_searchState);
        else
            showDescription(true);
    }
    copyChoiceToMaster();
}

bool TCustomLookupArea::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_panel)
        return false;
    const bool inList =
        watched == m_list || (m_list && qobject_cast<QAbstractScrollArea *>(m_list) &&
                              watched == static_cast<QAbstractScrollArea *>(m_list)->viewport());
    const bool inSearch = m_searchEdit && watched == m_searchEdit;
    if (!inList && !inSearch)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (inSearch)
            m_searchState = readEditor(m_searchEdit);
        listKeyDown(key);
        return key->isAccepted();
    }
    case QEvent::KeyRelease:
        if (inSearch)
            searchKeyUp(static_cast<QKeyEvent *>(event)->key());
        return false;
    case QEvent::MouseButtonRelease:
        if (inList) {
            const bool hadFocus = hasFocus();
            copyChoiceToMaster();
            if (hadFocus) {
                if (LookupMaster *m = master()) {
                    if (QWidget *e = m->lookupEditor())
                        e->setFocus();
                }
            }
            showDescription(false);
        }
        return false;
    default:
        return false;
    }
}

} // namespace dorvane
