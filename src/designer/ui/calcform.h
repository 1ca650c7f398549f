#pragma once

#include "designer/calcdefinition.h"

#include <QDialog>
#include <optional>

class QLabel;
class QModelIndex;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace dorvane {

class TTolmarDoc;

// "Definition of calculated field": the SQL expression of an SQL
// calculated column, written over the list of the document's fields.  A
// click on a field shows it as the list's hint, a double click adds it to
// the definition; OK checks the definition (Shift+OK takes it unchecked)
// and keeps the window open with the failing part selected when it does
// not pass.  The rules live in CalcDefinition.
class TCalcForm : public QDialog
{
    Q_OBJECT

public:
    TCalcForm(const TTolmarDoc &doc, const QString &current, QWidget *parent = nullptr);
    ~TCalcForm() override;

    // After OK the definition built, after Cancel the previous one.
    const QString &result() const { return m_definition.result(); }
    const CalcDefinition &definition() const { return m_definition; }
    CalcDefinition &definition() { return m_definition; }

    QTableView *fieldList() const { return m_fields; }
    QLabel *previousPanel() const { return m_previous; }
    QPlainTextEdit *expression() const { return m_expression; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

    void reject() override;

private:
    void rowClicked(const QModelIndex &index);
    void rowDoubleClicked(const QModelIndex &index);
    void okClick();

    CalcDefinition m_definition;
    QTableView *m_fields = nullptr;
    QLabel *m_previous = nullptr;
    QPlainTextEdit *m_expression = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

// The window over parent, modal: the new definition, or nothing when the
// user cancelled.
std::optional<QString> runCalcForm(TTolmarDoc &doc, const QString &current,
                                   QWidget *parent = nullptr);

} // namespace dorvane
