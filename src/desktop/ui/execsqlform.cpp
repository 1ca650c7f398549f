/*
 * Builds the SQL window around an ExecSqlController in one of two layouts, chosen by whether the
 * controller has an editor. With an editor, the structure tree sits in a splitter beside a script
 * editor with Open, Delete all, Execute and Close. Without one, the tree stands alone in a tool
 * window that stays on top. Table nodes are made on the first show, and each table's fields are
 * read only on its first expansion. The item data roles carry table and field indices back to the
 * controller on a double click. Execute runs the editor's piece through the controller behind a
 * cancellable progress dialog, then rebuilds the structure and refills the tree.
 */
#include "desktop/ui/execsqlform.h"

#include "dbaccess/scripttext.h"
#include "widgets/errorguard.h"
#include "widgets/sqleditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <climits>

namespace dorvane {

namespace {

// Where a node stands in the structure: table index, and field index (-1
// on a table node).
constexpr int kTableRole = Qt::UserRole;
// Because a table node stores -1 here, itemDoubleClicked can tell tables from fields by this value
// alone.
constexpr int kFieldRole = Qt::UserRole + 1;
// What a double click on a field inserts.
constexpr int kInsertRole = Qt::UserRole + 2;

// Restores the cursor in its destructor, so the wait cursor ends with the scope even when an
// exception leaves it.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// The layout depends on hasEditor(), read once. Without an editor, m_editor, m_splitter, m_open,
// m_deleteAll and m_execute stay null, so code that may run in both modes has to check them.
// m_tree and m_close are made in the initializer list and come under this dialog through the
// layouts.
TTolmarExecSQLForm::TTolmarExecSQLForm(std::unique_ptr<ExecSqlController> controller,
                                       QWidget *parent)
    : QDialog(parent), m_controller(std::move(controller)), m_tree(new QTreeWidget),
      m_close(new QPushButton(QStringLiteral("&Close")))
{
    const bool script = m_controller->hasEditor();
    setObjectName(QStringLiteral("TolmarExecSQLForm"));
    setWindowTitle(m_controller->caption());
    setSizeGripEnabled(true);

    m_tree->setObjectName(QStringLiteral("Tree"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A double click inserts a name; it does not also open the table.
    m_tree->setExpandsOnDoubleClick(false);
    connect(m_tree, &QTreeWidget::itemExpanded, this,
            guarded(this, &TTolmarExecSQLForm::itemExpanded));
    // The lambda drops the column argument of itemDoubleClicked(item, column), since only the item
    // is needed.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this,
            guarded(this, [this](QTreeWidgetItem *item) { itemDoubleClicked(item); }));

    auto *buttons = new QWidget;
    buttons->setObjectName(QStringLiteral("ButtonPanel"));
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(3, 3, 3, 3);
    // Close accepts the dialog, so exec() in execute() returns and the editor text is copied back.
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    m_close->setObjectName(QStringLiteral("CloseBtn"));
    // Not auto-default, so a button that takes focus does not become the default button that Enter
    // would press.
    m_close->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    if (script) {
        setWindowFlag(Qt::Tool);
        m_editor = new SqlEditor;
        m_editor->setObjectName(QStringLiteral("SQLMemo"));
        auto *editorPanel = new QWidget;
        auto *editorColumn = new QVBoxLayout(editorPanel);
        editorColumn->setContentsMargins(3, 3, 3, 0);
        auto *label = new QLabel(QStringLiteral("SQL command:"));
        label->setBuddy(m_editor);
        editorColumn->addWidget(label);
        editorColumn->addWidget(m_editor, 1);

        m_splitter = new QSplitter(Qt::Horizontal);
        m_splitter->addWidget(m_tree);
        m_splitter->addWidget(editorPanel);
        m_splitter->setStretchFactor(1, 1);
        // 200 + 363 = 563, the width given by resize below, so the tree starts at 200 pixels and
        // the editor panel takes the rest.
        m_splitter->setSizes({200, 363});
        layout->addWidget(m_splitter, 1);

        m_open = new QPushButton(QStringLiteral("Open"));
        m_open->setObjectName(QStringLiteral("OpenBtn"));
        m_open->setToolTip(QStringLiteral("Open SQL script"));
        m_deleteAll = new QPushButton(QStringLiteral("Delete all"));
        m_deleteAll->setObjectName(QStringLiteral("DeleteAllBtn"));
        m_execute = new QPushButton(QStringLiteral("Execute"));
        m_execute->setObjectName(QStringLiteral("ExecuteBtn"));
        for (QPushButton *b : {m_open, m_deleteAll, m_execute}) {
            b->setAutoDefault(false);
            buttonRow->addWidget(b);
        }
        // The button stays visible but disabled, and the tool tip gives the reason.
        if (!m_controller->canRun()) {
            m_execute->setEnabled(false);
            m_execute->setToolTip(QStringLiteral("This program cannot run SQL scripts"));
        }
        connect(m_open, &QPushButton::clicked, this, guarded(this, &TTolmarExecSQLForm::openClick));
        // Connected without guarded(), unlike the other buttons. The error mark is cleared along
        // with the text, so no stale line stays marked.
        connect(m_deleteAll, &QPushButton::clicked, m_editor, [this] {
            m_editor->clear();
            m_editor->clearErrorMark();
        });
        connect(m_execute, &QPushButton::clicked, this,
                guarded(this, &TTolmarExecSQLForm::executeClick));
        buttonRow->addStretch(1);
        buttonRow->addWidget(m_close);
        resize(563, 331);
    } else {
        // setWindowFlags replaces every flag at once, which leaves out the maximize button.
        setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                       Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
        layout->addWidget(m_tree, 1);
        // The check box starts unchecked and only forwards its state to the controller. Whether a
        // name reaches insertName is decided there.
        if (m_controller->hasExpressionSwitch()) {
            m_switch = new QCheckBox(QStringLiteral("Update SQL expression"));
            m_switch->setObjectName(QStringLiteral("ChkBox"));
            connect(m_switch, &QCheckBox::toggled, this,
                    [this](bool on) { m_controller->setUpdateExpression(on); });
            buttonRow->addWidget(m_switch);
        }
        buttonRow->addStretch(1);
        buttonRow->addWidget(m_close);
        resize(280, 331);
    }
    layout->addWidget(buttons);
}

TTolmarExecSQLForm::~TTolmarExecSQLForm() = default;

// Runs modal on a Script-mode controller with the caller's run hook. However the dialog closes
// (Close, Escape or the title bar), the editor's final text is written back into script.
void TTolmarExecSQLForm::execute(Database &database, QString &script,
                                 ExecSqlController::RunHook run, QWidget *parent)
{
    auto controller =
        std::make_unique<ExecSqlController>(database, ExecSqlController::Mode::Script);
    controller->setRunHook(std::move(run));
    TTolmarExecSQLForm form(std::move(controller), parent ? parent : QApplication::activeWindow());
    form.editor()->setText(script);
    form.exec();
    script = form.editor()->text();
}

// The form is made on the heap and deletes itself on close, so the returned pointer is only valid
// until then. For StructureForExpression it is moved to x = 10, keeping its own y.
TTolmarExecSQLForm *
TTolmarExecSQLForm::showStructure(Database &database, ExecSqlController::Mode mode,
                                  std::function<void(const QString &name)> insertName,
                                  QWidget *parent)
{
    auto controller = std::make_unique<ExecSqlController>(database, mode);
    controller->setNameHandler(std::move(insertName));
    auto *form = new TTolmarExecSQLForm(std::move(controller),
                                        parent ? parent : QApplication::activeWindow());
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->setModal(false);
    if (mode == ExecSqlController::Mode::StructureForExpression)
        form->move(10, form->y());
    form->show();
    return form;
}

// The flag is set at the start of fillTree, so a fill that fails part way is not tried again on a
// later show. Only rebuild paths in executeClick call fillTree again.
void TTolmarExecSQLForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_treeFilled)
        runGuarded(this, [this] { fillTree(); });
}

// Each table i becomes a top-level node with kTableRole = i and kFieldRole = -1. ShowIndicator
// forces an expand arrow even though no children exist yet, so the user can expand the node and
// itemExpanded can read the fields.
void TTolmarExecSQLForm::fillTree()
{
    m_treeFilled = true;
    m_tree->clear();
    WaitCursor wait;
    const DatabaseStructure &structure = m_controller->structure();
    QList<QTreeWidgetItem *> items;
    items.reserve(structure.tableCount());
    for (int i = 0; i < structure.tableCount(); ++i) {
        auto *item = new QTreeWidgetItem(QStringList{structure.table(i).name});
        item->setData(0, kTableRole, i);
        item->setData(0, kFieldRole, -1);
        // Fields are read when the table is opened.
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        items.append(item);
    }
    m_tree->addTopLevelItems(items);
}

// Only a top-level node without children is filled. Once its fields are added, later expansions
// find children and do nothing.
void TTolmarExecSQLForm::itemExpanded(QTreeWidgetItem *item)
{
    if (item->parent() == nullptr && item->childCount() == 0)
        fillFields(item);
}

// A table the controller cannot read is greyed out with the reason as its tool tip and loses its
// expand arrow, with no children added. Otherwise each field child stores its parent's table
// index, its own position f and the text to insert.
void TTolmarExecSQLForm::fillFields(QTreeWidgetItem *item)
{
    WaitCursor wait;
    const auto &table = m_controller->structure().readFields(item->data(0, kTableRole).toInt());
    if (!table.unreadableReason.isEmpty()) {
        item->setForeground(0, palette().brush(QPalette::Disabled, QPalette::Text));
        item->setToolTip(0, table.unreadableReason);
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
        return;
    }
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    for (int f = 0; f < table.fields.size(); ++f) {
        auto *child = new QTreeWidgetItem(item, QStringList{table.fields.at(f).text});
        child->setData(0, kTableRole, item->data(0, kTableRole));
        child->setData(0, kFieldRole, f);
        child->setData(0, kInsertRole, table.fields.at(f).insertText);
    }
}

// Table nodes (field index -1) are ignored. The controller handles the activation and returns the
// text for the editor; an empty text, or a window without an editor, ends here.
void TTolmarExecSQLForm::itemDoubleClicked(QTreeWidgetItem *item)
{
    if (!item || item->data(0, kFieldRole).toInt() < 0)
        return;
    const QString name = m_controller->fieldActivated(item->data(0, kTableRole).toInt(),
                                                      item->data(0, kFieldRole).toInt());
    if (name.isEmpty() || !m_editor)
        return;
    m_editor->insertAtCaret(name);
    m_editor->setFocus();
}

// The dialog opens in the application's folder the first time, then in the folder of the last file
// chosen. m_fileDialogOptions is applied so a caller can choose Qt's own dialog.
void TTolmarExecSQLForm::openClick()
{
    QFileDialog dialog(this, QStringLiteral("Open SQL script file"));
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setOptions(m_fileDialogOptions);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(
        {QStringLiteral("SQL script (*.sql *.SQL)"), QStringLiteral("All files (*)")});
    dialog.setDefaultSuffix(QStringLiteral("SQL"));
    dialog.setDirectory(m_lastFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                               : m_lastFolder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    m_lastFolder = QFileInfo(path).absolutePath();
    openScript(path);
}

void TTolmarExecSQLForm::openScript(const QString &path)
{
    // Read first: a file that cannot be read leaves the editor as it was.
    const QString text = readScriptFile(path);
    m_editor->setText(text);
    m_editor->clearErrorMark();
    // Puts the caret at the start of the newly loaded script.
    m_editor->setCursorPosition(0, 0);
}

// The piece to run is taken before the error mark is cleared. The progress dialog starts with
// range 0..0, a busy indicator, until the first callback sets a real maximum. The callback returns
// false once Cancel is pressed.
void TTolmarExecSQLForm::executeClick()
{
    const SqlEditor::Piece piece = m_editor->pieceToRun();
    m_editor->clearErrorMark();
    ExecSqlController::RunReport report;
    {
        WaitCursor wait;
        QProgressDialog progress(QStringLiteral("Running SQL script..."), QStringLiteral("Cancel"),
                                 0, 0, this);
        progress.setObjectName(QStringLiteral("RunProgress"));
        progress.setWindowTitle(windowTitle());
        progress.setWindowModality(Qt::WindowModal);
        progress.setAutoReset(false);
        progress.setAutoClose(false);
        report =
            m_controller->run(piece.text, piece.firstLine, [&progress](qint64 done, qint64 total) {
                // Whatever the runner counts, the bar takes ints.
                const int scale = total > INT_MAX ? int(total / INT_MAX) + 1 : 1;
                progress.setMaximum(int(total / scale));
                progress.setValue(int(qMin(done, total) / scale));
                return !progress.wasCanceled();
            });
    }
    // The braces above end the wait cursor and the progress dialog before any message box appears.
    // A run that did not happen changes nothing else.
    if (!report.ran)
        return;
    if (report.editorLine >= 0)
        m_editor->markErrorLine(report.editorLine);
    // The script may have made or dropped tables.
    runGuarded(this, [this] {
        m_controller->rebuildStructure();
        fillTree();
    });
    // A finished run reports its message as information. An unfinished one shows an error only
    // when there is a message.
    if (report.finished)
        QMessageBox::information(this, windowTitle(), report.message);
    else if (!report.message.isEmpty())
        showError(report.message, this);
}

} // namespace dorvane
