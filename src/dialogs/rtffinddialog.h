#pragma once

#include "dialogs/rtfeditorcore.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace dorvane {

// The rich text editor's find and replace window: the text to find, its
// replacement, whole words and match case, and the buttons Find next,
// Replace, Replace all and Close.  It stays open beside the editor, which
// does what its buttons ask.
class RtfFindDialog : public QDialog
{
    Q_OBJECT

public:
    explicit RtfFindDialog(QWidget *parent = nullptr);

    QString findText() const;
    void setFindText(const QString &text);
    QString replaceText() const;
    void setReplaceText(const QString &text);
    RtfEditorCore::FindOptions options() const;

signals:
    void findNext();
    void replace();
    void replaceAll();

private:
    QLineEdit *m_find;
    QLineEdit *m_replace;
    QCheckBox *m_wholeWord;
    QCheckBox *m_matchCase;
};

} // namespace dorvane
