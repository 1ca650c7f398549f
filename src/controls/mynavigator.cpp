#include "controls/mynavigator.h"

#include "controls/dblookupgrid.h"
#include "controls/navglyphs.h"
#include "engine/dataset.h"
#include "widgets/errorguard.h"

#include <QGuiApplication>
#include <QLayout>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace dorvane {

TMyNavButton::TMyNavButton(TMyNavBtn kind, QWidget *parent)
    : QAbstractButton(parent), m_kind(kind), m_glyph(navButtonGlyph(kind))
{
    setFocusPolicy(Qt::NoFocus);
    QStyleOption option;
    option.initFrom(this);
    m_disabledGlyph = style()->generatedIconPixmap(QIcon::Disabled, m_glyph, &option);
}

void TMyNavButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = rect();
    const bool down = isDown() || isChecked();
    // Silver - white - silver across the diagonal.
    QLinearGradient gradient(r.topLeft(), r.bottomRight());
    const QColor silver(192, 192, 192);
    gradient.setColorAt(0, down ? silver.darker(115) : silver);
    gradient.setColorAt(0.5, down ? QColor(224, 224, 224) : Qt::white);
    gradient.setColorAt(1, down ? silver.darker(115) : silver);
    p.fillRect(r, gradient);
    p.setPen(down ? Qt::gray : Qt::white);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(down ? Qt::white : Qt::gray);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    const QPixmap &glyph = isEnabled() ? m_glyph : m_disabledGlyph;
    QPoint at((r.width() - glyph.width()) / 2, (r.height() - glyph.height()) / 2);
    if (down)
        at += QPoint(1, 1);
    p.drawPixmap(at, glyph);
}

TMyNavigator::TMyNavigator(QWidget *parent) : QFrame(parent)
{
    m_link.onActiveChanged = [this] { updateButtons(); };
    m_link.onDataChanged = [this] { updateButtons(); };
    m_link.onEditingChanged = [this] { updateButtons(); };
    resize(sizeHint());
    layoutButtons();
    updateButtons();
}

TMyNavigator::~TMyNavigator() = default;

void TMyNavigator::setShowHints(bool show)
{
    m_showHint = show;
    layoutButtons();
}

void TMyNavigator::setHints(const QStringList &hints)
{
    m_hints = hints;
    layoutButtons();
}

void TMyNavigator::setVisibleButtons(TMyNavButtons buttons)
{
    m_visible = buttons;
    layoutButtons();
    updateButtons();
}

void TMyNavigator::setDataSource(DataSource *source)
{
    m_link.setDataSource(source);
    updateButtons();
}

void TMyNavigator::setCtrl3D(bool on)
{
    m_ctrl3D = on;
    update();
}

QSize TMyNavigator::sizeHint() const
{
    const int n = int(m_visible.count());
    return QSize(n * 18 + 2, 20);
}

void TMyNavigator::layoutButtons()
{
    if (m_layingOut)
        return;
    m_layingOut = true;
    const NavigatorGeometry g = navigatorGeometry(width(), height(), int(m_visible.count()));
    // Inside a layout the layout decides the size; alone the panel takes
    // the width its buttons fill.
    const bool managed =
        parentWidget() && parentWidget()->layout() && parentWidget()->layout()->indexOf(this) >= 0;
    if (!managed && (g.panelWidth != width() || g.panelHeight != height()))
        resize(g.panelWidth, g.panelHeight);
    int visibleIndex = 0;
    for (int i = 0; i < kNavButtonCount; ++i) {
        TMyNavButton *&b = m_buttons[size_t(i)];
        if (!m_visible.test(size_t(i))) {
            delete b;
            b = nullptr;
            m_buttonHints[size_t(i)].clear();
            continue;
        }
        if (!b) {
            b = new TMyNavButton(navButton(i), this);
            b->setObjectName(navButtonBitmapName(navButton(i)));
            if (navButton(i) == TMyNavBtn::mnbBookmark)
                b->setCheckable(true);
            connect(b, &QAbstractButton::clicked, this,
                    guarded(this, [this, i] { click(navButton(i)); }));
            b->show();
        }
        QString &hint = m_buttonHints[size_t(i)];
        if (i < m_hints.size())
            hint = m_hints[i];
        else if (hint.isEmpty())
            hint = navButtonDefaultHint(navButton(i));
        b->setToolTip(m_showHint ? hint : QString());
        b->setGeometry(g.buttonLeft(visibleIndex), 1, g.buttonWidth, height() - 2);
        ++visibleIndex;
    }
    m_layingOut = false;
}

void TMyNavigator::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    layoutButtons();
    if (onResize)
        onResize(*this);
}

void TMyNavigator::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (!m_ctrl3D)
        return;
    QPainter p(this);
    const QRect r = rect();
    p.setPen(Qt::white);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(Qt::gray);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

void TMyNavigator::updateButtons()
{
    const NavigatorState state = NavigatorState::of(m_link.dataSet());
    for (int i = 0; i < kNavButtonCount; ++i) {
        if (TMyNavButton *b = m_buttons[size_t(i)])
            b->setEnabled(navButtonEnabled(navButton(i), state));
    }
    if (TMyNavButton *b = button(TMyNavBtn::mnbBookmark))
        b->setChecked(m_actions.bookmarkHeld());
}

qint64 TMyNavigator::pageStep() const
{
    if (m_lookupGrid)
        return qMax(m_lookupGrid->visibleRowCount() - 1, 0);
    return m_moveBy;
}

bool TMyNavigator::confirmDelete(const QString &question)
{
    // A deleted row cannot be taken back: Enter alone must not delete it.
    return QMessageBox::warning(this, QGuiApplication::applicationDisplayName(), question,
                                QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No) == QMessageBox::Yes;
}

void TMyNavigator::click(TMyNavBtn kind)
{
    // Taking the focus makes a grid write its open editor first.
    setFocus(Qt::OtherFocusReason);
    bool handled = false;
    if (onNavBtnClick)
        onNavBtnClick(*this, kind, handled);
    DataSet *ds = m_link.dataSet();
    if (!handled && ds) {
        const bool hourglass = kind == TMyNavBtn::mnbRefresh;
        if (hourglass)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            m_actions.run(kind, *ds, pageStep(),
                          [this](const QString &q) { return confirmDelete(q); });
        } catch (...) {
            if (hourglass)
                QGuiApplication::restoreOverrideCursor();
            updateButtons();
            throw;
        }
        if (hourglass)
            QGuiApplication::restoreOverrideCursor();
    }
    updateButtons();
}

} // namespace dorvane
