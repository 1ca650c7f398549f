#include "commander/logoform.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace dorvane {

TLogoForm::TLogoForm(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("LogoForm"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::WindowText, QColor(0x00, 0xFF, 0x00));
    setPalette(p);
    m_name = new QLabel(this);
    QFont f = font();
    f.setPixelSize(48);
    f.setBold(true);
    m_name->setFont(f);
    m_info = new QLabel(QStringLiteral("A two-pane database commander"), this);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->geometry());
}

void TLogoForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeLabels();
}

void TLogoForm::placeLabels()
{
    m_name->adjustSize();
    m_info->adjustSize();
    // Centred on the screen; the information line 60 pixels above the bottom.
    m_name->move((width() - m_name->width()) / 2, (height() - m_name->height()) / 2);
    m_info->move((width() - m_info->width()) / 2, height() - 60);
}

void TLogoForm::ShowSplash(const QString &title)
{
    m_name->setText(title);
    placeLabels();
    show();
    repaint();
}

QString TLogoForm::title() const
{
    return m_name->text();
}

} // namespace dorvane
