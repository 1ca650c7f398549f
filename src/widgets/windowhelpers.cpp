#include "widgets/windowhelpers.h"

#include "common/rounding.h"

#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <QWidget>

namespace dorvane {

void setBackgroundColor(QWidget *widget, const QColor &color, QPalette::ColorRole role)
{
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

int hintDisplayTime(const QString &hint)
{
    return std::max(3000, static_cast<int>(hint.size() / 40) * 3000);
}

static int scaled(int v, double factor)
{
    return static_cast<int>(roundHalfEven(v * factor));
}

static void scaleOne(QWidget *w, double factor)
{
    constexpr int kMax = QWIDGETSIZE_MAX;
    if (w->minimumWidth() == w->maximumWidth() && w->maximumWidth() != kMax) {
        w->setFixedWidth(scaled(w->maximumWidth(), factor));
        return;
    }
    if (w->maximumWidth() != kMax)
        w->setMaximumWidth(scaled(w->maximumWidth(), factor));
    if (w->minimumWidth() > 0)
        w->setMinimumWidth(scaled(w->minimumWidth(), factor));
    const QWidget *parent = w->parentWidget();
    const bool managed = parent && parent->layout() && parent->layout()->indexOf(w) >= 0;
    if (!managed && !w->isWindow())
        w->setGeometry(scaled(w->x(), factor), w->y(), scaled(w->width(), factor), w->height());
}

void ScaleWidths(QWidget *control, double factor)
{
    const auto children = control->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        if (qobject_cast<QToolBar *>(child))
            continue;
        const bool leaf = child->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty() ||
                          child->inherits("dorvane::TMyNavigator");
        if (leaf)
            scaleOne(child, factor);
        else
            ScaleWidths(child, factor);
    }
    scaleOne(control, factor);
}

int ConfirmBox(const QString &message, QMessageBox::Icon kind, QMessageBox::StandardButtons buttons,
               QMessageBox::StandardButton defaultButton, QWidget *parent)
{
    QMessageBox box(kind, QStringLiteral("Confirm"), message, buttons, parent);
    box.setWindowFlag(Qt::Tool, true);
    if (QAbstractButton *b = box.button(defaultButton)) {
        if (auto *pb = qobject_cast<QPushButton *>(b))
            box.setDefaultButton(pb);
        b->setFocus();
    }
    return box.exec();
}

void TFormSizer::FitToWorkArea()
{
    if (!m_owner || !m_owner->isWindow())
        return;
    const QScreen *screen = m_owner->screen();
    if (!screen) {
        m_owner->setWindowState(Qt::WindowMaximized);
        return;
    }
    // The available geometry is the screen less panels and docks.
    m_owner->setWindowState(Qt::WindowNoState);
    m_owner->setGeometry(screen->availableGeometry());
}

} // namespace dorvane
