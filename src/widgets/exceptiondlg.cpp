#include "widgets/exceptiondlg.h"

#include "common/fontspec.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace dorvane {

TTExceptionForm::TTExceptionForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TExceptionForm"));
    setWindowFlag(Qt::Tool, true);
    setSizeGripEnabled(true);
    auto *picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("MessageLabel"));
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setMinimumWidth(300);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setFlat(true);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *top = new QHBoxLayout;
    top->addWidget(picture);
    top->addWidget(m_label, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(ok);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
}

void TTExceptionForm::setMessage(const QString &message)
{
    m_label->setText(message);
}

QString TTExceptionForm::message() const
{
    return m_label->text();
}

TMyExceptionDlg::TMyExceptionDlg(QObject *owner) : QObject(owner)
{
    FontSpec font;
    font.name = QStringLiteral("Harnwick 2");
    font.setSize(9);
    Font = font.toQFont();
}

void TMyExceptionDlg::showException(const QString &message, QWidget *parent)
{
    TTExceptionForm form(parent ? parent : QApplication::activeWindow());
    form.setWindowTitle(FormCaption);
    form.messageLabel()->setFont(Font);
    form.setMessage(message);
    form.exec();
}

} // namespace dorvane
