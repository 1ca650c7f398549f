#pragma once

#include "dialogs/expressionformlogic.h"

#include <QDialog>

class QCheckBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace dorvane {

// "Expression": the window in which the user writes one SQL condition, for
// a criteria cell of the designer or an advanced row of the find dialog.
// Operators and fields are inserted by double-click; OK checks the
// condition (Shift+OK takes it unchecked) and keeps the window open with
// the failing part selected when it does not pass.  The rules live in
// ExpressionFormLogic.
class TExpressionForm : public QDialog
{
    Q_OBJECT

public:
    explicit TExpressionForm(QWidget *parent = nullptr);
    ~TExpressionForm() override;

    // The find dialog's entry: the field list was set (SetFieldList) and
    // its names join the accepted names.  caption is "NAME:Type" of the
    // row's field, trueFalse "YES;NO" or empty.  True on OK or Delete.
    bool EditForFind(const QString &currentText, const QString &caption,
                     const QString &trueFalse = QString());
    // The designer's entry: the fields of the document's tables, named as
    // they go into SQL.  An SQL form over 255 bytes of the program's code
    // page is refused, since a criterion cannot hold more.
    bool EditForDocument(const QList<ConditionField> &fields, const QString &trueFalse,
                         const QString &caption, const QString &currentText);

    // The value quote character (the double quote unless set).
    void SetQuoteChar(QChar c);
    // Entries "NAME:Type", or "NAME:Type:Title" as GridFieldListText makes
    // them after splitting at ";".
    void SetFieldList(const QStringList &entries);
    // How the SQL form is written (see TWhereParser); the condition's own
    // notation unless set.
    void SetSqlWriter(std::shared_ptr<const WhereSqlWriter> writer);
    // A limit in bytes for the SQL form; 0 for none.  EditForDocument sets
    // its own.
    void SetSqlByteLimit(int bytes);

    // The condition as written, and as re-assembled from its tokens (empty
    // after Delete).
    QString DisplayText() const;
    QString SQLText() const;

    ExpressionFormLogic &logic() { return m_logic; }

    QListWidget *operatorList() const { return m_operators; }
    QListWidget *fieldList() const { return m_fields; }
    QPlainTextEdit *memo() const { return m_memo; }
    QPushButton *activeFieldButton() const { return m_activeField; }
    QPushButton *tipsButton() const { return m_tips; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *cancelButton() const { return m_cancel; }
    QToolButton *checkToggle() const { return m_toggle; }
    QCheckBox *checkBox() const { return m_check; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool run(const QString &caption, const QString &currentText);
    void applyEdit(const std::optional<MemoEdit> &edit);
    void operatorActivated(int row);
    void fieldActivated(int row);
    void activeFieldClick();
    void okClick();
    void deleteClick();
    void tipsClick();

    ExpressionFormLogic m_logic;
    QListWidget *m_operators = nullptr;
    QListWidget *m_fields = nullptr;
    QPlainTextEdit *m_memo = nullptr;
    QPushButton *m_activeField = nullptr;
    QPushButton *m_tips = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_cancel = nullptr;
    QToolButton *m_toggle = nullptr;
    QCheckBox *m_check = nullptr;
};

} // namespace dorvane
