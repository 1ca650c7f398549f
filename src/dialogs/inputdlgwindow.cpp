/*
 * Builds and runs the window that shows a TInputDLG: build() lays out an optional caption band,
 * the pages (in a notebook or as one page) and an OK/Cancel band, then sizes and centres the
 * window inside the screen's work area. Every widget that an item creates is tagged with the
 * item's list index plus one, and itemOf() maps any widget back to its item through that tag. An
 * application-wide event filter, installed at the end of build(), turns key, focus and mouse
 * events inside the window into the dialog's control events. m_focusedItem and m_exitDone make
 * sure the exit event fires once per stay in a control, whether it comes from a page change, from
 * OK or from losing the focus; when an exit throws an Error, the focus goes back to that control.
 */
#include "dialogs/inputdlgwindow.h"

#include "common/errors.h"
#include "common/fontspec.h"
#include "dialogs/dlgcontrols.h"
#include "dialogs/inputdlg.h"
#include "widgets/errorguard.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace dorvane {

namespace {

// The caption band: the title outlined and filled with a gradient, with a
// shadow when the caption is three-dimensional.
class HeaderBand : public QWidget
{
public:
    HeaderBand(const QStringList &lines, const QFont &font, const QColor &color, bool shadow,
               QWidget *parent)
        : QWidget(parent), m_lines(lines), m_font(font), m_color(color), m_shadow(shadow)
    {}

protected:
    // All caption lines go into one path, each centred horizontally, with the block centred
    // vertically. The shadow is filled first, 2 pixels down and to the right, so the gradient fill
    // (lighter at the top) and the darker outline are drawn over it.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const int lineHeight = dlglayout::textHeight(m_font);
        QPainterPath path;
        const QFontMetrics metrics(m_font);
        // For example, a height of 60 with two lines of 20 gives (60 - 40) / 2 = 10, plus the
        // ascent, as the baseline of the first line.
        int y = (height() - lineHeight * int(m_lines.size())) / 2 + metrics.ascent();
        for (const QString &line : m_lines) {
            const int x = (width() - metrics.horizontalAdvance(line)) / 2;
            path.addText(x, y, m_font, line);
            y += lineHeight;
        }
        if (m_shadow)
            painter.fillPath(path.translated(2, 2), QColor(128, 128, 128));
        QLinearGradient fill(0, 0, 0, height());
        fill.setColorAt(0, m_color.lighter(160));
        fill.setColorAt(1, m_color);
        painter.fillPath(path, fill);
        painter.strokePath(path, QPen(m_color.darker(160), 1));
    }

private:
    QStringList m_lines;
    QFont m_font;
    QColor m_color;
    bool m_shadow;
};

// The OK and Cancel buttons use this fixed 13-pixel font whatever the dialog's control font is.
QFont buttonFont()
{
    QFont font(FontSpec::substituteFamily(QStringLiteral("Harnwick 2")));
    font.setPixelSize(13);
    return font;
}

// The widget that takes the focus for a control: itself, or for a group the
// first of its buttons that can.
QWidget *focusTarget(QWidget *control)
{
    // A control that takes any focus wins; otherwise the first child that takes Tab focus wins.
    // When no widget can take focus the result is nullptr, so such a control never becomes the
    // first focus.
    if (control->focusPolicy() != Qt::NoFocus)
        return control;
    for (QWidget *child : control->findChildren<QWidget *>())
        if (child->focusPolicy() & Qt::TabFocus)
            return child;
    return nullptr;
}

// The 3D edge of a window border is two pixels; the client area must keep
// twice (edge + 1) free inside the work area.
constexpr int kEdgeMargin = 2 * (2 + 1);

} // namespace

// The title bar shows formCaption; caption is painted in the header band instead.
InputDlgWindow::InputDlgWindow(TInputDLG &dialog, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_dialog(dialog)
{
    setWindowTitle(dialog.formCaption());
}

// The filter installed by build() is application-wide, so it must be removed here or events would
// keep reaching a destroyed window.
InputDlgWindow::~InputDlgWindow()
{
    qApp->removeEventFilter(this);
    restoreCursor();
}

// The flag makes sure each override cursor this window set is restored only once, whether that
// happens on activation or on destruction.
void InputDlgWindow::restoreCursor()
{
    if (m_cursorSet) {
        m_cursorSet = false;
        QApplication::restoreOverrideCursor();
    }
}

// Called once before the window runs. The pages are built first so that the controls exist; sizing
// then needs two fits, because the header's line count depends on the width.
void InputDlgWindow::build()
{
    // Shortcut letters start afresh for each build; controls get this set only when showShortcuts
    // is on.
    m_accelerators.reset();
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *content = new QWidget(this);
    content->setFont(m_dialog.ctrlFont());
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    // Without a notebook only page 0 is built, and makePage then ignores item.tab, so every
    // visible item lands on that single page.
    if (m_dialog.hasNotebook()) {
        m_notebook = new QTabWidget(content);
        for (int t = 0; t < m_dialog.tabCount(); ++t)
            m_notebook->addTab(makePage(t, t), m_dialog.tabInfo(t).caption);
        // Tab-bar clicks are watched so that the focused control's exit can refuse a page change.
        m_notebook->tabBar()->installEventFilter(this);
        contentLayout->addWidget(m_notebook);
    } else {
        contentLayout->addWidget(makePage(0, 0));
    }

    auto *band = new QWidget(this);
    band->setFixedHeight(dlglayout::kButtonBandHeight);
    auto *bandLayout = new QHBoxLayout(band);
    bandLayout->setContentsMargins(0, 0, 0, 0);
    bandLayout->setSpacing(0);
    bandLayout->addStretch();
    // The buttons take no focus, so pressing OK leaves the focus on the edited control; tryAccept
    // then fires that control's exit itself.
    auto makeButton = [&](const QString &text, QStyle::StandardPixmap icon) {
        auto *button = new QToolButton(band);
        button->setText(text);
        button->setIcon(style()->standardIcon(icon));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFont(buttonFont());
        QPalette palette = button->palette();
        palette.setColor(QPalette::ButtonText, Qt::black);
        button->setPalette(palette);
        button->setFixedSize(dlglayout::kButtonWidth, dlglayout::kButtonBandHeight);
        bandLayout->addWidget(button);
        return button;
    };
    m_okButton = makeButton(QStringLiteral("&OK"), QStyle::SP_DialogOkButton);
    m_cancelButton = makeButton(QStringLiteral("Cancel"), QStyle::SP_DialogCancelButton);
    // OK goes through tryAccept, which validates before accepting; Cancel rejects directly, with
    // no validation and no exit event.
    connect(m_okButton, &QToolButton::clicked, this, guarded(this, &InputDlgWindow::tryAccept));
    connect(m_cancelButton, &QToolButton::clicked, this, &QDialog::reject);

    // The header's lines depend on the width the window gets.
    const QSize work = screen()->availableGeometry().size();
    // The room the frame takes around the client: an edge margin on each side, plus the title bar
    // height vertically.
    const QSize frame(2 * kEdgeMargin,
                      style()->pixelMetric(QStyle::PM_TitleBarHeight) + 2 * kEdgeMargin);
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QSize contentSize = m_dialog.contentSize();
    // This first fit, with a header height of 0, only supplies the client width that the caption
    // lines must wrap into; the fit below uses the real header height.
    const int clientWidth =
        dlglayout::fitWindow(contentSize, 0, work, frame, kEdgeMargin, scrollBar).client.width();
    // The header exists only when shown and non-empty; otherwise m_headerHeight is left as it was.
    if (m_dialog.showCaption() && !m_dialog.caption().isEmpty()) {
        const QStringList lines =
            dlglayout::headerLines(m_dialog.caption(), m_dialog.titleFont(), clientWidth);
        m_headerHeight =
            dlglayout::headerHeight(int(lines.size()), dlglayout::textHeight(m_dialog.titleFont()));
        auto *header = new HeaderBand(lines, m_dialog.titleFont(), m_dialog.titleColor(),
                                      m_dialog.caption3D(), this);
        header->setFixedHeight(m_headerHeight);
        root->addWidget(header);
    }
    root->addWidget(content, 1);
    root->addWidget(band);

    dlglayout::WindowFit fit =
        dlglayout::fitWindow(contentSize, m_headerHeight, work, frame, kEdgeMargin, scrollBar);
    // The layout reserves a fixed margin for the notebook; a style whose
    // tabs and pane frame take more gets it, so pages need no scroll bars.
    if (m_notebook && !fit.horizontalScroll && !fit.verticalScroll) {
        // For example, a pane frame of 2 and a tab bar of 24 need (8, 32). The part beyond
        // kNotebookMargin, clamped at zero, is added to the client size, and the result is capped
        // at the work area minus the frame.
        const int paneFrame =
            m_notebook->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, m_notebook);
        const QSize needed(2 * paneFrame + 4,
                           m_notebook->tabBar()->sizeHint().height() + 2 * paneFrame + 4);
        const QSize extra = (needed - dlglayout::kNotebookMargin).expandedTo(QSize(0, 0));
        fit.client = (fit.client + extra).boundedTo(work - frame);
    }
    setFixedSize(fit.client);
    const QRect area = screen()->availableGeometry();
    // The rectangle counts the title bar, so the whole window is centred. Clamping to the area's
    // top-left keeps the title bar reachable when the window is larger than the work area.
    QRect placed(QPoint(0, 0), fit.client + QSize(0, frame.height() - kEdgeMargin));
    placed.moveCenter(area.center());
    move(std::max(area.left(), placed.left()), std::max(area.top(), placed.top()));

    // Installed last, once every control exists, so no event reaches the filter during
    // construction.
    qApp->installEventFilter(this);
}

// tab selects the items; pageIndex is only passed on to beforeCreateCtrl. Columns start at
// kColumnGap and advance by width + kColumnGap, and a raised separator sits in the middle of the
// gap before each later column.
QScrollArea *InputDlgWindow::makePage(int tab, int pageIndex)
{
    auto *page = new QScrollArea;
    page->setFrameShape(QFrame::NoFrame);
    page->setWidgetResizable(false);
    auto *canvas = new QWidget;
    if (!m_dialog.backImage().isNull()) {
        QPalette palette = canvas->palette();
        palette.setBrush(QPalette::Window, QBrush(m_dialog.backImage()));
        canvas->setPalette(palette);
        canvas->setAutoFillBackground(true);
    }

    DlgControlContext context;
    context.dialog = &m_dialog;
    context.parent = canvas;
    context.accelerators = m_dialog.showShortcuts() ? &m_accelerators : nullptr;
    context.backImage = !m_dialog.backImage().isNull();

    const bool notebook = m_dialog.hasNotebook();
    const QList<TColInfoItem> &columns = m_dialog.tabInfo(tab).columns;
    int x = dlglayout::kColumnGap;
    for (int c = 0; c < columns.size(); ++c) {
        if (c > 0) {
            auto *line = new QFrame(canvas);
            line->setFrameShape(QFrame::VLine);
            line->setFrameShadow(QFrame::Raised);
            line->setGeometry(x - dlglayout::kColumnGap / 2 - 1, dlglayout::kTopMargin, 2,
                              m_dialog.contentSize().height() - 2 * dlglayout::kTopMargin);
        }
        context.columnX = x;
        for (int i = 0; i < m_dialog.itemCount(); ++i) {
            TDLGItem &item = *m_dialog.item(i);
            if (!item.visible() || item.col != c || (notebook && item.tab != tab))
                continue;
            if (m_dialog.beforeCreateCtrl)
                m_dialog.beforeCreateCtrl(m_dialog, item.ctrlName(), item, pageIndex, canvas);
            // The children are snapshotted so that every widget the item creates (label, control,
            // buttons) gets the tag, not just the returned control.
            const QList<QWidget *> before = canvas->findChildren<QWidget *>();
            QWidget *control = item.createControl(context);
            for (QWidget *made : canvas->findChildren<QWidget *>())
                if (!before.contains(made))
                    made->setProperty(kDlgTagProperty, i + 1);
            control->setEnabled(item.enabled);
            if (item.showHint && !item.hint().isEmpty())
                control->setToolTip(item.hint());
            // Mouse tracking delivers move events without a button held, but it is only switched
            // on when a handler wants them.
            if (m_dialog.onCtrlMouseMove)
                control->setMouseTracking(true);
            // The first focusable control in page, column and list order gets the initial focus in
            // activateOnce.
            if (!m_firstFocus)
                m_firstFocus = focusTarget(control);
            if (m_dialog.afterCreateCtrl)
                m_dialog.afterCreateCtrl(m_dialog, item.ctrlName(), control, item);
        }
        x += columns.at(c).width + dlglayout::kColumnGap;
    }

    // Scroll only as far as the controls reach, leaving out giants made to
    // fill whatever room there is.
    QSize extent = m_dialog.contentSize();
    if (notebook)
        extent -= dlglayout::kNotebookMargin;
    // Each direct child stretches the extent to its right and bottom edge plus the gap and margin;
    // children taller than kTallestMeasured are skipped.
    for (QWidget *child : canvas->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        const QRect r = child->geometry();
        if (r.height() > dlglayout::kTallestMeasured)
            continue;
        extent = extent.expandedTo(
            QSize(r.right() + 1 + dlglayout::kColumnGap, r.bottom() + 1 + dlglayout::kTopMargin));
    }
    // widgetResizable is off, so the canvas keeps this size and the scroll area scrolls when the
    // canvas is larger than the page.
    canvas->resize(extent);
    page->setWidget(canvas);
    m_pages.append(page);
    return page;
}

// Walks up from the object to this window, and the first tag found decides. An out-of-range tag
// gives nullptr instead of searching further up, and a null object gives nullptr too.
TDLGItem *InputDlgWindow::itemOf(QObject *object) const
{
    for (QObject *o = object; o && o != this; o = o->parent()) {
        const QVariant tag = o->property(kDlgTagProperty);
        if (tag.isValid()) {
            const int index = tag.toInt() - 1;
            return index >= 0 && index < m_dialog.itemCount() ? m_dialog.item(index) : nullptr;
        }
    }
    return nullptr;
}

void InputDlgWindow::report(const QString &message)
{
    m_dialog.reportError(message, this);
}

// When a notebook exists, the page holding the control is made current before the control is
// focused.
void InputDlgWindow::focusItem(TDLGItem *item)
{
    QWidget *control = item ? item->control() : nullptr;
    if (!control)
        return;
    if (m_notebook) {
        for (int p = 0; p < m_pages.size(); ++p)
            if (m_pages.at(p)->isAncestorOf(control))
                m_notebook->setCurrentIndex(p);
    }
    control->setFocus();
}

// Returns true when there is nothing to run: the focused widget is outside the window or belongs
// to no item. On success m_exitDone stops the FocusOut that follows from firing the exit again. On
// an Error it reports, refocuses the item and returns false, so the caller stays put.
bool InputDlgWindow::runExitOfFocused()
{
    QWidget *focused = QApplication::focusWidget();
    TDLGItem *item = itemOf(focused);
    if (!item || !isAncestorOf(focused))
        return true;
    try {
        m_dialog.fireControlEvent(*item, DlgControlEvent::Exit, item->control());
        m_exitDone = item;
        return true;
    } catch (const Error &e) {
        report(e.message());
        focusItem(item);
        return false;
    }
}

// The order is: read values from the controls, run onValidate, validate the items, then fire the
// exit of the focused control. Any Error stops the accept. failed is set only by validateItems, so
// when onValidate or the exit throws, focusItem(nullptr) leaves the focus where it is. A
// std::exception is reported without refocusing; other exception types propagate.
void InputDlgWindow::tryAccept()
{
    TDLGItem *failed = nullptr;
    try {
        m_dialog.refreshValues();
        if (m_dialog.onValidate)
            m_dialog.onValidate(m_dialog);
        m_dialog.validateItems(&failed);
        QWidget *focused = QApplication::focusWidget();
        if (TDLGItem *item = isAncestorOf(focused) ? itemOf(focused) : nullptr) {
            m_dialog.fireControlEvent(*item, DlgControlEvent::Exit, item->control());
            m_exitDone = item;
        }
    } catch (const Error &e) {
        report(e.message());
        focusItem(failed);
        return;
    } catch (const std::exception &e) {
        report(QString::fromUtf8(e.what()));
        return;
    }
    accept();
}

// Wraps around: with 3 pages, current 0 and step -1, (0 - 1 + 3) % 3 = 2. Nothing happens with
// fewer than two pages or when the exit refuses.
void InputDlgWindow::changePage(int step)
{
    if (!m_notebook || m_notebook->count() < 2 || !runExitOfFocused())
        return;
    const int count = m_notebook->count();
    m_notebook->setCurrentIndex((m_notebook->currentIndex() + step + count) % count);
}

bool InputDlgWindow::handleKey(QObject *watched, QKeyEvent *key)
{
    // Escape cancels from any widget in the window, before any item lookup.
    if (key->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    if (ctrl && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
        // Ctrl+Shift+Tab may arrive either as Backtab or as Tab with Shift; both go to the
        // previous page.
        const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
        changePage(back ? -1 : 1);
        return true;
    }
    TDLGItem *item = itemOf(watched);
    if (!item)
        return false;
    // Return in a single-line edit acts as OK; in a multiline edit and in other controls it passes
    // through.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        const auto *edit = dynamic_cast<const TEditItem *>(item);
        if (edit && !edit->multiline) {
            tryAccept();
            return true;
        }
    }
    // Only keys that produce text reach the handler, and values are refreshed first so it sees
    // current text. The item's own handling goes first; nulling the handler's first character
    // swallows the key, and so does an Error.
    if (m_dialog.onCtrlKeyPress && !key->text().isEmpty()) {
        try {
            m_dialog.refreshValues();
            if (!item->handleControlEvent(DlgControlEvent::KeyPress, item->control())) {
                QChar typed = key->text().front();
                m_dialog.onCtrlKeyPress(m_dialog, item->control(), typed, item->valueText(),
                                        item->ctrlName());
                if (typed.isNull())
                    return true;
            }
        } catch (const Error &e) {
            report(e.message());
            return true;
        }
    }
    return false;
}

// The filter is application-wide, so non-widgets and widgets outside this window are ignored.
bool InputDlgWindow::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || (widget != this && !isAncestorOf(widget)))
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        // Key events climb to the parents; act once, where they start.
        if (widget != QApplication::focusWidget() && widget != this)
            return false;
        return handleKey(watched, static_cast<QKeyEvent *>(event));
    case QEvent::MouseButtonPress:
        // A click on another tab runs the exit first; a refused exit swallows the press, so the
        // page stays.
        if (m_notebook && watched == m_notebook->tabBar()) {
            const int index = m_notebook->tabBar()->tabAt(
                static_cast<QMouseEvent *>(event)->position().toPoint());
            if (index >= 0 && index != m_notebook->currentIndex() && !runExitOfFocused())
                return true;
        }
        return false;
    case QEvent::FocusIn: {
        TDLGItem *item = itemOf(watched);
        // Enter fires only when the item changes, so moving between widgets of one item does not
        // repeat it; m_exitDone is cleared for the new stay.
        if (item && item != m_focusedItem) {
            m_focusedItem = item;
            m_exitDone = nullptr;
            DlgControlContext{&m_dialog}.notify(*item, DlgControlEvent::Enter, item->control());
        }
        return false;
    }
    case QEvent::FocusOut: {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        TDLGItem *item = itemOf(watched);
        // Losing the focus to window deactivation or to a popup does not count as leaving the
        // control.
        if (!item || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return false;
        // The focus moved to another widget of the same item, so the item was not left.
        if (itemOf(QApplication::focusWidget()) == item)
            return false;
        m_focusedItem = nullptr;
        // The exit already ran through runExitOfFocused or tryAccept; it is skipped once.
        if (m_exitDone == item) {
            m_exitDone = nullptr;
            return false;
        }
        try {
            m_dialog.fireControlEvent(*item, DlgControlEvent::Exit, item->control());
        } catch (const Error &e) {
            // The focus goes back to the control the exit refused to leave.
            QTimer::singleShot(0, this, [this, item] { focusItem(item); });
            report(e.message());
        }
        return false;
    }
    case QEvent::MouseButtonDblClick:
        if (TDLGItem *item = itemOf(watched))
            DlgControlContext{&m_dialog}.notify(*item, DlgControlEvent::DblClick, item->control());
        return false;
    case QEvent::MouseButtonRelease:
        // Buttons, check boxes and radio groups report their own clicks.
        if (TDLGItem *item = itemOf(watched)) {
            const DlgItemKind kind = item->kind();
            // Requiring watched to be the control itself keeps releases on an item's child widgets
            // from firing a second click.
            if (kind != DlgItemKind::Button && kind != DlgItemKind::Check &&
                kind != DlgItemKind::Radio && watched == item->control())
                DlgControlContext{&m_dialog}.notify(*item, DlgControlEvent::Click, item->control());
        }
        return false;
    case QEvent::MouseMove:
        if (m_dialog.onCtrlMouseMove) {
            if (TDLGItem *item = itemOf(watched)) {
                const auto *mouse = static_cast<QMouseEvent *>(event);
                try {
                    // Values are refreshed so that valueText gives the handler the control's
                    // current contents.
                    m_dialog.refreshValues();
                    if (!item->handleControlEvent(DlgControlEvent::MouseMove, item->control()))
                        m_dialog.onCtrlMouseMove(m_dialog, item->control(),
                                                 mouse->position().toPoint(), mouse->modifiers(),
                                                 item->valueText(), item->ctrlName());
                } catch (const Error &e) {
                    report(e.message());
                }
            }
        }
        return false;
    default:
        return false;
    }
}

void InputDlgWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The deferred call and the WindowActivate in event() both call activateOnce; whichever comes
    // first does the work.
    QTimer::singleShot(0, this, &InputDlgWindow::activateOnce);
    if (m_dialog.onShow) {
        try {
            // An Error from onShow is reported and the window stays open.
            m_dialog.onShow(m_dialog);
        } catch (const Error &e) {
            report(e.message());
        }
    }
}

bool InputDlgWindow::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        activateOnce();
    return QDialog::event(event);
}

// Runs once per window. Focusing with ActiveWindowFocusReason means the matching FocusOut is
// ignored by the filter, so no exit fires for the widget that loses the focus.
void InputDlgWindow::activateOnce()
{
    if (m_activated)
        return;
    m_activated = true;
    restoreCursor();
    if (m_firstFocus && m_firstFocus->isEnabled())
        m_firstFocus->setFocus(Qt::ActiveWindowFocusReason);
}

} // namespace dorvane
