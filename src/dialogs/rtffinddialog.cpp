/*
 * Builds the editor's modeless find and replace window and reads its fields back. Its buttons do
 * no searching themselves: Find Next, Replace and Replace All emit the dialog's own signals, which
 * the owner connects to the search, while Close only hides the window so its text and options are
 * still there when it is shown again. options() turns the two check boxes into the core's
 * FindOptions.
 */
#include "dialogs/rtffinddialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace dorvane {

RtfFindDialog::RtfFindDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ReplaceDlg"));
    setWindowTitle(QStringLiteral("Replace"));
    // Not modal, so the user can go on typing in the editor while this window stays open beside
    // it.
    setModal(false);
    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("FindText"));
    m_replace = new QLineEdit(this);
    m_replace->setObjectName(QStringLiteral("ReplaceText"));
    m_wholeWord = new QCheckBox(QStringLiteral("Match &whole word only"), this);
    m_wholeWord->setObjectName(QStringLiteral("WholeWord"));
    m_matchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    m_matchCase->setObjectName(QStringLiteral("MatchCase"));

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Fi&nd what:"), m_find);
    fields->addRow(QStringLiteral("Re&place with:"), m_replace);
    auto *left = new QVBoxLayout;
    left->addLayout(fields);
    left->addWidget(m_wholeWord);
    left->addWidget(m_matchCase);
    left->addStretch();

    // Every button has auto-default turned off, so Enter in a line edit does not go to whichever
    // button last had focus.
    auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    QPushButton *next = button("FindNextBtn", QStringLiteral("&Find Next"));
    // Find Next alone is the default button, so Enter in either field means Find Next.
    next->setDefault(true);
    QPushButton *one = button("ReplaceBtn", QStringLiteral("&Replace"));
    QPushButton *all = button("ReplaceAllBtn", QStringLiteral("Replace &All"));
    QPushButton *close = button("CloseFindBtn", QStringLiteral("Close"));
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {next, one, all, close})
        buttons->addWidget(b);
    buttons->addStretch();

    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);

    connect(next, &QPushButton::clicked, this, &RtfFindDialog::findNext);
    connect(one, &QPushButton::clicked, this, &RtfFindDialog::replace);
    connect(all, &QPushButton::clicked, this, &RtfFindDialog::replaceAll);
    // Hiding rather than closing keeps the typed text and the check boxes for the next time the
    // window is shown.
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
}

QString RtfFindDialog::findText() const
{
    return m_find->text();
}

void RtfFindDialog::setFindText(const QString &text)
{
    m_find->setText(text);
}

QString RtfFindDialog::replaceText() const
{
    return m_replace->text();
}

void RtfFindDialog::setReplaceText(const QString &text)
{
    m_replace->setText(text);
}

RtfEditorCore::FindOptions RtfFindDialog::options() const
{
    RtfEditorCore::FindOptions o;
    o.wholeWords = m_wholeWord->isChecked();
    o.matchCase = m_matchCase->isChecked();
    return o;
}

} // namespace dorvane
