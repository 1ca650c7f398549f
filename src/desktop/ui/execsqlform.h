#pragma once

#include "desktop/execsqlcontroller.h"

#include <QDialog>
#include <QFileDialog>
#include <QString>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

namespace dorvane {

class Database;
class SqlEditor;

// The SQL window over its controller.  "Execute SQL": the database's tables
// and fields beside the script editor, with Open, Delete all, Execute and
// Close; "Database structure": the tree alone, staying on top, for the
// designer to insert names from.
class TTolmarExecSQLForm : public QDialog
{
    Q_OBJECT

public:
    TTolmarExecSQLForm(std::unique_ptr<ExecSqlController> controller, QWidget *parent = nullptr);
    ~TTolmarExecSQLForm() override;

    // "Execute SQL" on database, modal, starting with script and leaving
    // the editor's text in it.
    static void execute(Database &database, QString &script, ExecSqlController::RunHook run,
                        QWidget *parent = nullptr);
    // "Database structure", shown without waiting; it deletes itself when
    // closed (its destroyed() tells the caller, who forgets it).  Names double-clicked go to
    // insertName (in the expression form only while "Update SQL expression" is checked).
    static TTolmarExecSQLForm *showStructure(Database &database, ExecSqlController::Mode mode,
                                             std::function<void(const QString &name)> insertName,
                                             QWidget *parent = nullptr);

    ExecSqlController &controller() { return *m_controller; }
    QTreeWidget *tree() const { return m_tree; }
    SqlEditor *editor() const { return m_editor; }
    QCheckBox *expressionSwitch() const { return m_switch; }
    QPushButton *openButton() const { return m_open; }
    QPushButton *executeButton() const { return m_execute; }

    // Options of the Open dialog (a test asks for Qt's own dialog).
    void setFileDialogOptions(QFileDialog::Options options) { m_fileDialogOptions = options; }

    // The tree made anew from the controller's structure.
    void fillTree();
    // Loads a script file into the editor, in place of its text.
    void openScript(const QString &path);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void openClick();
    void executeClick();
    void itemExpanded(QTreeWidgetItem *item);
    void itemDoubleClicked(QTreeWidgetItem *item);
    void fillFields(QTreeWidgetItem *item);

    std::unique_ptr<ExecSqlController> m_controller;
    QTreeWidget *m_tree;
    QSplitter *m_splitter = nullptr;
    SqlEditor *m_editor = nullptr;
    QCheckBox *m_switch = nullptr;
    QPushButton *m_open = nullptr;
    QPushButton *m_deleteAll = nullptr;
    QPushButton *m_execute = nullptr;
    QPushButton *m_close;
    QString m_lastFolder;
    QFileDialog::Options m_fileDialogOptions;
    bool m_treeFilled = false;
};

} // namespace dorvane
