#pragma once

#include "reportengine/expressionbuilder.h"

#include <QDialog>
#include <QList>
#include <optional>

class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;

namespace dorvane {

// "Expression": the report expression builder.  Fields and functions are
// inserted at the caret by a double click, operators by their buttons; OK
// checks the expression as the report will read it and keeps the window
// open with the failing part selected when it does not pass.  The rules
// live in ExpressionBuilder.
class ExpressionBuilderForm : public QDialog
{
    Q_OBJECT

public:
    ExpressionBuilderForm(const QStringList &fields, const QString &text,
                          QWidget *parent = nullptr);
    ~ExpressionBuilderForm() override;

    // The expression as OK took it.
    const QString &result() const { return m_result; }

    QListWidget *fieldList() const { return m_fields; }
    QListWidget *functionList() const { return m_functions; }
    QPlainTextEdit *memo() const { return m_memo; }
    const QList<QPushButton *> &operatorButtons() const { return m_operators; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    void insert(const BuilderItem &item);
    void okClick();

    ExpressionBuilder m_builder;
    QString m_result;
    QListWidget *m_fields = nullptr;
    QListWidget *m_functions = nullptr;
    QPlainTextEdit *m_memo = nullptr;
    QList<QPushButton *> m_operators;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

// The builder over parent, modal, over the query's field names, starting
// with text: the expression, or nothing when the user cancelled.
std::optional<QString> runExpressionBuilder(const QStringList &fields, const QString &text,
                                            QWidget *parent = nullptr);

} // namespace dorvane
