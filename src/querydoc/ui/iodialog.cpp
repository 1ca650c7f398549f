/*
 * Implements the open and save windows of the document store and the dialog that runs them.
 * TIOForm builds the layout both windows share around two Table objects on the store's table: one
 * is attached as the grid's view and one as the tree's. A DataLink calls currentChanged whenever
 * the grid's data set scrolls or changes, which keeps the labels, the descriptions and the tree
 * selection in step. The two subclasses create their description widgets and buttons and then call
 * build, which opens the tables. TIODialog checks settings and rights, opens the store's database,
 * runs a window through run() and copies the chosen document's DocID and descriptions back.
 */
#include "querydoc/ui/iodialog.h"

#include "controls/finddlg.h"

#include "common/errors.h"
#include "controls/dblookupgrid.h"
#include "controls/dbtree.h"
#include "controls/dbtreenavigator.h"
#include "controls/mynavigator.h"
#include "controls/myrecordcount.h"
#include "dbaccess/usersettings.h"
#include "engine/database.h"
#include "engine/datalink.h"
#include "engine/field.h"
#include "engine/table.h"
#include "widgets/errorguard.h"
#include "widgets/windowhelpers.h"

#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QScreen>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace dorvane {

namespace {

// Field names the tree links its nodes by: DocID is each record's key and ParentID the key of its
// parent.
const QString kDocId = QStringLiteral("DocID");
const QString kParentId = QStringLiteral("ParentID");
const QString kShort = QStringLiteral("ShortDescription");

// The grid's columns: field, title and width.
struct GridColumn
{
    const char *field;
    const char *title;
    int width;
};
// The order here is the order the grid shows. Both build and orderColumns walk this array, so a
// new entry adds a visible column at that place.
constexpr GridColumn kGridColumns[] = {
    {"ShortDescription", "Short description", 327},
    {"Application", "Application", 158},
    {"Owner", "Owner", 100},
    {"PriorityStr", "Priority", 114},
};

// Centres on the primary screen's available area. For example, an area of 1920x1040 at 0,0 has its
// centre at (959,519), so a 628x432 window moves to (645,303). Without a primary screen the window
// stays where it is.
void centreOnScreen(QWidget *window)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

} // namespace

// The window follows the grid's data set through this link.
class TIOForm::Link : public DataLink
{
public:
    // The form outlives the link, because the form's destructor resets the link before anything
    // else.
    explicit Link(TIOForm &form) : m_form(form) {}

protected:
    // All three notifications lead to the same refresh. When the table closes, currentDocument
    // gives nullopt and the labels are cleared.
    void activeChanged() override { m_form.currentChanged(); }
    void scrolled(long long) override { m_form.currentChanged(); }
    void dataSetChanged() override { m_form.currentChanged(); }

private:
    TIOForm &m_form;
};

// The windows -------------------------------------------------------------------

TIOForm::TIOForm(DocumentStore &store, const TDocRec &rec, StoreWindow kind, QWidget *parent)
    : QDialog(parent), m_store(&store), m_rec(rec), m_kind(kind)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // The grid and the tree use separate tables on the same store table. A tree click can then
    // refilter the grid's table (ShowNodeRecords) while the tree's table keeps every node. Both
    // are opened only in build.
    m_docTable = std::make_unique<Table>();
    m_docTable->setDatabase(&store.database());
    m_docTable->setTableName(store.tableName());
    store.attachView(*m_docTable, kind);
    m_treeTable = std::make_unique<Table>();
    m_treeTable->setDatabase(&store.database());
    m_treeTable->setTableName(store.tableName());
    store.attachTree(*m_treeTable, kind);
}

// Widgets are children of the dialog, and QDialog's destructor deletes them only after the
// unique_ptr tables are gone. That is why they are deleted here by hand. The link goes first, so
// no notification reaches currentChanged while the widgets it writes are being deleted. The
// DataSource has no parent and goes after the controls that use it.
TIOForm::~TIOForm()
{
    // The controls go before the tables they show.
    m_link.reset();
    delete m_grid;
    delete m_navigator;
    delete m_recordCount;
    delete m_tree;
    delete m_source;
}

// The button is parented to the window but placed only when build adds it to the tool bar.
QToolButton *TIOForm::addButton(const QString &name, const QString &text)
{
    auto *b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(text);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

void TIOForm::build(QWidget *shortDescription, QWidget *description,
                    const QList<QToolButton *> &buttons)
{
    // Kept for button() and updateButtons, which find buttons by object name.
    m_buttons = buttons;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    for (QToolButton *b : buttons) {
        // An expanding spacer before Cancel pushes it to the right end of the bar, away from the
        // action buttons.
        if (b->objectName() == QStringLiteral("CancelBtn")) {
            auto *spacer = new QWidget(bar);
            spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            bar->addWidget(spacer);
        }
        bar->addWidget(b);
    }
    layout->addWidget(bar);

    m_treeSplitter = new QSplitter(Qt::Horizontal, this);
    m_treeSplitter->setObjectName(QStringLiteral("TreeSplitter"));
    // Neither pane can be collapsed, and the left one keeps at least 130 pixels, so the tree never
    // disappears.
    m_treeSplitter->setChildrenCollapsible(false);
    layout->addWidget(m_treeSplitter, 1);

    auto *left = new QWidget(m_treeSplitter);
    left->setMinimumWidth(130);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    m_tree = new TDBTree(left);
    m_tree->setObjectName(QStringLiteral("DBTree"));
    // A record whose ParentID is "-1" is a top-level node, and TreeRoot is the value the tree's
    // root stands for.
    m_tree->setParentKeyField(kParentId);
    m_tree->setPrimaryKeyField(kDocId);
    m_tree->setNilValue(QStringLiteral("-1"));
    m_tree->setRootValue(m_rec.TreeRoot);
    m_tree->setAllowLeafSelect(true);
    m_tree->setAllowNodeMove(true);
    m_tree->setDataSet(m_treeTable.get());
    // Each node's text comes from the store, computed from the record the tree's table is on.
    m_tree->onGetNodeData = [this](TDBTree &, QString &text) {
        text = DocumentStore::treeText(DocumentStore::documentOf(*m_treeTable));
    };
    // A target key that is not a number becomes -1, so dropping document 12 on such a node asks
    // canMove(12, -1).
    m_tree->onCanMove = [this](TDBTree &, const QString &source, const QString &target) {
        bool ok = false;
        const int targetId = target.toInt(&ok);
        return m_store->canMove(source.toInt(), ok ? targetId : -1);
    };
    m_tree->onClick = [this](TDBTree &) { treeClicked(); };
    // The grid's table reads the parent the tree's table wrote.
    m_tree->onMoved = [this](TDBTree &) { m_docTable->refresh(); };
    m_treeNavigator = new TDBTreeNavigator(left);
    m_treeNavigator->setObjectName(QStringLiteral("DBTreeNavigator"));
    m_treeNavigator->setDBTree(m_tree);
    // The tree's find takes "*" as a wildcard and ignores case.
    m_treeNavigator->setUseJokersInFind(true);
    m_treeNavigator->setJockerSymbol(u'*');
    m_treeNavigator->setCaseSensitiveFind(false);
    leftLayout->addWidget(m_treeNavigator);
    leftLayout->addWidget(m_tree, 1);

    auto *right = new QWidget(m_treeSplitter);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(4, 2, 2, 2);
    rightLayout->setSpacing(2);
    rightLayout->addWidget(new QLabel(QStringLiteral("Short description: "), right));
    rightLayout->addWidget(shortDescription);
    rightLayout->addWidget(new QLabel(QStringLiteral("Document description:"), right));

    // The description sits above the grid panel, and the stretch factor gives any extra height to
    // the grid.
    auto *lower = new QSplitter(Qt::Vertical, right);
    lower->setObjectName(QStringLiteral("GridSplitter"));
    lower->setChildrenCollapsible(false);
    description->setParent(lower);
    auto *gridPanel = new QWidget(lower);
    auto *gridLayout = new QVBoxLayout(gridPanel);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(2);

    // The data source has no parent widget; the destructor deletes it.
    m_source = new DataSource(m_docTable.get());
    auto *status = new QHBoxLayout;
    m_navigator = new TMyNavigator(gridPanel);
    m_navigator->setObjectName(QStringLiteral("MyNavigator"));
    m_navigator->setMoveBy(50);
    m_navigator->setDataSource(m_source);
    m_recordCount = new TMyRecordCount(gridPanel);
    m_recordCount->setObjectName(QStringLiteral("MyRecordCount"));
    m_recordCount->setMask(QStringLiteral("Records #N "));
    m_recordCount->setDataSource(m_source);
    m_dateLabel = new QLabel(gridPanel);
    m_dateLabel->setObjectName(QStringLiteral("DateLabel"));
    m_ownerLabel = new QLabel(gridPanel);
    m_ownerLabel->setObjectName(QStringLiteral("OwnerLabel"));
    // The navigator keeps the width its buttons fill, so that the record
    // count beside it is never drawn over.  The document's date and owner
    // have a line of their own below: beside the buttons and the count
    // they would not fit the window's width.
    m_navigator->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_recordCount->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    status->addWidget(m_navigator);
    status->addWidget(m_recordCount);
    status->addStretch(1);
    gridLayout->addLayout(status);
    auto *stamp = new QHBoxLayout;
    stamp->setSpacing(12);
    stamp->addWidget(m_dateLabel);
    stamp->addWidget(m_ownerLabel, 1);
    gridLayout->addLayout(stamp);

    // The grid is read-only with whole-row selection, and its column layout is saved between runs.
    m_grid = new TDBLookupGrid(gridPanel);
    m_grid->setObjectName(QStringLiteral("DocGrid"));
    m_grid->setReadOnly(true);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setToolTip(QStringLiteral("List of all documents"));
    m_grid->setSaveLayoutToRegistry(true);
    gridLayout->addWidget(m_grid, 1);
    lower->addWidget(description);
    lower->addWidget(gridPanel);
    lower->setStretchFactor(1, 1);
    rightLayout->addWidget(lower, 1);

    m_treeSplitter->addWidget(left);
    m_treeSplitter->addWidget(right);
    m_treeSplitter->setStretchFactor(1, 1);
    // The start widths are 185 for the tree and 440 for the documents; the stretch factor gives
    // any extra width to the right pane.
    m_treeSplitter->setSizes({185, 440});

    // The document table: the four columns the grid shows, the last record
    // current.
    m_docTable->open();
    // Every field is hidden first, so only the four named columns show, with the titles and widths
    // from kGridColumns.
    for (int i = 0; i < m_docTable->fieldCount(); ++i)
        m_docTable->field(i)->setVisible(false);
    for (const GridColumn &c : kGridColumns) {
        Field *f = m_docTable->fieldByName(QString::fromLatin1(c.field));
        f->setVisible(true);
        f->setDisplayLabel(QString::fromLatin1(c.title));
        f->setDisplayWidth(c.width);
    }
    m_docTable->last();
    // The link is connected only after the table is opened and positioned, so those steps call no
    // currentChanged.
    m_link = std::make_unique<Link>(*this);
    m_link->setDataSource(m_source);
    m_grid->setDataSource(m_source);
    // The model lists the fields in table order (the calculated ones
    // last): the header shows them in the window's order, also after the
    // model is built again.
    orderColumns();
    // A rebuilt model resets the header's order, so a change in the section count reapplies the
    // window's order.
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionCountChanged, this,
            [this] { orderColumns(); });
    // Only the open window opens on a double click; for the save window the cast gives null and
    // nothing happens.
    m_grid->onDblClick = [this](TDBLookupGrid &) {
        if (auto *open = qobject_cast<TIOOpenForm *>(this))
            runGuarded(this, [open] { open->openClick(); });
    };
    // The navigator's own delete is replaced: handled tells it not to delete, and deleteRecord
    // checks rights and asks first.
    m_navigator->onNavBtnClick = [this](TMyNavigator &, TMyNavBtn b, bool &handled) {
        if (b == TMyNavBtn::mnbDelete) {
            handled = true;
            runGuarded(this, [this] { deleteRecord(); });
        }
    };

    // The tree's table opens after the grid's table, and the tree selects the node of the grid's
    // current (last) document.
    m_treeTable->open();
    m_tree->BuildTree();
    if (const std::optional<StoredDocument> doc = currentDocument())
        m_tree->SelectNodeByKey(QString::number(doc->docId));
    // These calls reach a subclass's currentChanged override, because build runs from the subclass
    // constructor.
    updateButtons();
    currentChanged();
    centreOnScreen(this);
}

// Returns nullptr for a name the window lacks, such as "OpenBtn" in the save window.
QToolButton *TIOForm::button(const QString &name) const
{
    for (QToolButton *b : m_buttons)
        if (b->objectName() == name)
            return b;
    return nullptr;
}

// The base fields come from the store's reading of the record. Owner, priority and application are
// read from the view's own columns.
std::optional<StoredDocument> TIOForm::currentDocument() const
{
    if (!m_docTable->isActive() || m_docTable->isEmpty())
        return std::nullopt;
    StoredDocument doc = DocumentStore::documentOf(*m_docTable);
    doc.owner = m_docTable->fieldByName(u"Owner")->asString();
    doc.priorityStr = m_docTable->fieldByName(u"PriorityStr")->asString();
    doc.application = m_docTable->fieldByName(u"Application")->asString();
    return doc;
}

bool TIOForm::selectDocument(int docId)
{
    // Searches only the current, possibly filtered, view of the grid's table.
    return m_docTable->locate(kDocId, docId);
}

// For each kGridColumns entry in turn, this finds the logical column whose field matches (ignoring
// case) and moves it to the next visual place. Example: with model order Application, Owner,
// ShortDescription, PriorityStr, ShortDescription moves from visual 2 to 0. The other columns are
// then already at 1, 2 and 3. An entry with no column does not take a place.
void TIOForm::orderColumns()
{
    QHeaderView *header = m_grid->horizontalHeader();
    // Without a model the count is 0 and nothing moves.
    const int count = m_grid->model() ? m_grid->model()->columnCount() : 0;
    int place = 0;
    for (const GridColumn &c : kGridColumns) {
        for (int logical = 0; logical < count; ++logical) {
            const Field *f = m_grid->fieldAt(logical);
            if (f && f->fieldName().compare(QLatin1String(c.field), Qt::CaseInsensitive) == 0) {
                const int visual = header->visualIndex(logical);
                if (visual != place)
                    header->moveSection(visual, place);
                ++place;
                break;
            }
        }
    }
}

void TIOForm::reload()
{
    // The current document is remembered so it can be found again. If it is gone, as after
    // deleting DocID 7, the grid moves to the first record. With no previous document it stays
    // where refresh left it.
    const std::optional<StoredDocument> was = currentDocument();
    m_docTable->refresh();
    m_treeTable->refresh();
    m_tree->BuildTree();
    if (was && !selectDocument(was->docId) && !m_docTable->isEmpty())
        m_docTable->first();
    updateButtons();
    currentChanged();
}

void TIOForm::updateButtons()
{
    // Only the buttons that need an existing document depend on this. "SaveNewBtn" stays enabled,
    // so an empty store can still be saved into.
    const bool any = m_docTable->isActive() && !m_docTable->isEmpty();
    for (const char *name : {"DeleteBtn", "DeleteAllBtn", "OpenBtn", "ReplaceBtn"})
        if (QToolButton *b = button(QString::fromLatin1(name)))
            b->setEnabled(any);
}

void TIOForm::currentChanged()
{
    const std::optional<StoredDocument> doc = currentDocument();
    m_dateLabel->setText(doc ? m_store->dateText(*doc) : QString());
    m_ownerLabel->setText(doc ? m_store->ownerText(*doc) : QString());
    // An empty tree is left alone. Otherwise the node is selected with the tree's signals blocked
    // and onClick taken out and put back. Running onClick would call treeClicked, which refilters
    // the grid to the node's level.
    if (doc && m_tree->treeModel().count() > 0) {
        // The tree follows the grid without filtering it again.
        const QString key = QString::number(doc->docId);
        if (m_tree->NodeKey(m_tree->selectedNode()) != key) {
            const QSignalBlocker quiet(m_tree);
            auto click = std::exchange(m_tree->onClick, nullptr);
            m_tree->SelectNodeByKey(key);
            m_tree->onClick = std::move(click);
        }
    }
}

void TIOForm::treeClicked()
{
    // The node's child documents (or, for a leaf, its own level).
    m_tree->ShowNodeRecords(m_docTable.get(), kDocId, QString(), false, kParentId);
    // The filter may have left the view empty, so the buttons and labels are updated again.
    updateButtons();
    currentChanged();
}

// Tests can set confirm to answer instead of the user. The default is a warning box where No is
// the default, and only Yes returns true.
bool TIOForm::ask(const QString &question)
{
    if (confirm)
        return confirm(question);
    return ConfirmBox(question, QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No,
                      QMessageBox::No, this) == QMessageBox::Yes;
}

// With no current document it does nothing. Missing rights throw before the user is asked, and the
// handlers that call this run it guarded.
void TIOForm::deleteRecord()
{
    const std::optional<StoredDocument> doc = currentDocument();
    if (!doc)
        return;
    if (!m_store->canDelete(*doc))
        throw Error(QString::fromLatin1(storetext::kNoDeleteRight));
    if (!ask(QString::fromLatin1(storetext::kAskDelete)))
        return;
    m_store->remove(doc->docId);
    reload();
}

// All DocIDs of the view are collected first while the controls are disabled, so the grid does not
// follow each step. The store then removes them as a list.
void TIOForm::deleteAll()
{
    if (!ask(QString::fromLatin1(storetext::kAskDeleteAll)))
        return;
    QList<int> ids;
    m_docTable->disableControls();
    m_docTable->first();
    while (!m_docTable->eof()) {
        ids.append(int(m_docTable->fieldByName(kDocId)->asInteger()));
        m_docTable->next();
    }
    m_docTable->enableControls();
    QProgressDialog progress(QString::fromLatin1(storetext::kDeleting), QString(), 0,
                             int(ids.size()), this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    // The scope guard reloads even when removeAll throws, so the view shows whatever was deleted
    // up to then.
    const auto refresh = qScopeGuard([this] { reload(); });
    m_store->removeAll(ids, [&progress](int done, int) { progress.setValue(done); });
}

// Search: the find dialog over the two descriptions filters the documents
// the window lists (the rights' filter stays under it).
void TIOOpenForm::searchClick()
{
    // The find dialog is made once and kept as a child, so later searches reuse its two rows.
    if (!m_find) {
        m_find = new TFindDlg(this);
        m_find->setForFiltering(true);
        m_find->setAllowAdvancedFind(false);
        for (const auto &[field, label] :
             {std::pair{QStringLiteral("ShortDescription"), QStringLiteral("Short description")},
              std::pair{QStringLiteral("Description"), QStringLiteral("Description")}}) {
            TFindRow &row = m_find->AddRow();
            row.fieldName = field;
            row.useLabels = true;
            row.labelName = label;
        }
    }
    // After a successful filter, the grid starts at the first matching document.
    if (m_find->FindIn(m_docTable.get(), -1, QString()))
        m_docTable->first();
}

TIOOpenForm::TIOOpenForm(DocumentStore &store, const TDocRec &rec, QWidget *parent)
    : TIOForm(store, rec, StoreWindow::Open, parent)
{
    setObjectName(QStringLiteral("TIOOpenForm"));
    setWindowTitle(QStringLiteral("Open document"));
    // The fixed size goes with the fixed-size window hint set in the base constructor.
    setFixedSize(628, 432);
    // Both description widgets exist before build, which places them.
    m_short = new QLineEdit(this);
    m_short->setObjectName(QStringLiteral("ShortDescription"));
    m_short->setReadOnly(true);
    m_description = new QPlainTextEdit(this);
    m_description->setObjectName(QStringLiteral("Description"));
    m_description->setReadOnly(true);
    QToolButton *searchBtn = addButton(QStringLiteral("SearchBtn"), QStringLiteral("&Search"));
    QToolButton *deleteBtn =
        addButton(QStringLiteral("DeleteBtn"), QStringLiteral("&Delete record"));
    QToolButton *deleteAllBtn =
        addButton(QStringLiteral("DeleteAllBtn"), QStringLiteral("Delete &all"));
    QToolButton *openBtn = addButton(QStringLiteral("OpenBtn"), QStringLiteral("&Open "));
    QToolButton *cancelBtn = addButton(QStringLiteral("CancelBtn"), QStringLiteral("Cancel"));
    // Every action button runs its handler through guarded, while Cancel simply rejects the
    // window.
    connect(searchBtn, &QToolButton::clicked, this, guarded(this, &TIOOpenForm::searchClick));
    connect(deleteBtn, &QToolButton::clicked, this, guarded(this, &TIOOpenForm::deleteRecord));
    connect(deleteAllBtn, &QToolButton::clicked, this, guarded(this, &TIOOpenForm::deleteAll));
    connect(openBtn, &QToolButton::clicked, this, guarded(this, &TIOOpenForm::openClick));
    connect(cancelBtn, &QToolButton::clicked, this, &QDialog::reject);
    build(m_short, m_description, {searchBtn, deleteBtn, deleteAllBtn, openBtn, cancelBtn});
    // A double click opens only on a node past index 1 that has no children. Nodes up to index 1
    // are the ones saveNewClick treats as top level.
    connect(m_tree, &QTreeView::doubleClicked, this, [this] {
        const int node = m_tree->selectedNode();
        if (node > 1 && m_tree->treeModel().childCount(node) == 0)
            runGuarded(this, [this] { openClick(); });
    });
}

void TIOOpenForm::currentChanged()
{
    // The base fills the date and owner labels and moves the tree; then the descriptions show the
    // same document.
    TIOForm::currentChanged();
    if (!m_short)
        return;
    const std::optional<StoredDocument> doc = currentDocument();
    m_short->setText(doc ? doc->shortDescription : QString());
    m_description->setPlainText(doc ? doc->description : QString());
}

void TIOOpenForm::openClick()
{
    const std::optional<StoredDocument> doc = currentDocument();
    if (!doc)
        return;
    // The store checks the document before the window accepts or hands it on.
    m_store->checkOpenable(*doc);
    // Without a handler the window closes with OK, and TIODialog::Open reads the blob afterwards.
    // With one, the blob is read now and the window stays open for further documents.
    if (!onOpenDoc) {
        accept();
        return;
    }
    onOpenDoc(*this, doc->docId, m_store->open(doc->docId));
}

TIOSaveForm::TIOSaveForm(DocumentStore &store, const TDocRec &rec, const QByteArray &container,
                         const QString &suggested, QWidget *parent)
    : TIOForm(store, rec, StoreWindow::Save, parent), m_container(container)
{
    setObjectName(QStringLiteral("TIOSaveForm"));
    setWindowTitle(QStringLiteral("Document save"));
    setFixedSize(625, 422);
    m_short = new QLineEdit(this);
    m_short->setObjectName(QStringLiteral("ShortDescription"));
    // The short description takes at most 80 characters.
    m_short->setMaxLength(80);
    m_description = new QPlainTextEdit(this);
    m_description->setObjectName(QStringLiteral("Description"));
    QToolButton *replaceBtn = addButton(QStringLiteral("ReplaceBtn"), QStringLiteral("&Replace"));
    QToolButton *saveBtn = addButton(QStringLiteral("SaveNewBtn"), QStringLiteral("&Save new"));
    QToolButton *cancelBtn = addButton(QStringLiteral("CancelBtn"), QStringLiteral("Cancel"));
    connect(replaceBtn, &QToolButton::clicked, this, guarded(this, &TIOSaveForm::replaceClick));
    connect(saveBtn, &QToolButton::clicked, this, guarded(this, &TIOSaveForm::saveNewClick));
    connect(cancelBtn, &QToolButton::clicked, this, &QDialog::reject);
    build(m_short, m_description, {replaceBtn, saveBtn, cancelBtn});

    // The suggested name selects its document; else the first one.
    const QList<StoredDocument> listed = store.documents(StoreWindow::Save);
    // The result is an index into listed, or negative for no match. A listed document that is not
    // in the grid's view also falls back to the first record.
    const int match = DocumentStore::findShortDescription(listed, suggested);
    if (match < 0 || !selectDocument(listed[match].docId)) {
        if (!m_docTable->isEmpty())
            m_docTable->first();
    }
}

void TIOSaveForm::saveNewClick()
{
    // A document is never saved without a short description.
    if (m_short->text().isEmpty())
        throw Error(QString::fromLatin1(storetext::kNoShortDescription));
    // The selected node's key becomes the parent, so node 5 with key "42" saves under 42. Nodes up
    // to index 1, or keys that are not numbers, save at the top level (-1).
    const int node = m_tree->selectedNode();
    int parent = -1;
    if (node > 1) {
        bool ok = false;
        const int key = m_tree->NodeKey(node).toInt(&ok);
        if (ok)
            parent = key;
    }
    // The new DocID the store returns is what TIODialog::Save reads back after the window closes.
    m_savedDocId =
        m_store->saveNew(m_container, m_short->text(), m_description->toPlainText(), parent);
    accept();
}

void TIOSaveForm::replaceClick()
{
    const std::optional<StoredDocument> doc = currentDocument();
    if (!doc)
        return;
    // Replace writes over the current document only after the user says Yes, and keeps that
    // document's DocID.
    if (!ask(QString::fromLatin1(storetext::kAskReplace)))
        return;
    m_store->replace(doc->docId, m_container, m_short->text(), m_description->toPlainText());
    m_savedDocId = doc->docId;
    accept();
}

// The dialog ----------------------------------------------------------------------

TIODialog::TIODialog(Session &session, QObject *parent) : QObject(parent), m_session(session) {}

TIODialog::~TIODialog() = default;

TDocRec TIODialog::docRec() const
{
    // The windows get a copy of the dialog's settings, taken when each window is made.
    return {user, DocTable, DocAlias, TreeRoot, UsersShareData, UseTaskGroup, TaskGroup};
}

DocumentStoreOptions TIODialog::storeOptions() const
{
    DocumentStoreOptions o;
    o.taskGroup = TaskGroup;
    o.useTaskGroup = UseTaskGroup;
    o.usersShareData = UsersShareData;
    o.grantSave = GrantSave;
    o.grantOpen = GrantOpen;
    return o;
}

std::unique_ptr<Database> TIODialog::openDatabase() const
{
    StoreLocation location{DocAlias, DocTable, false};
    // Marks the location as the default one when both the alias and the table match the defaults.
    // The paths are compared after cleanPath, so "data/./store" equals "data/store", and the table
    // name ignores case.
    location.isDefault =
        QDir::cleanPath(DocAlias) == QDir::cleanPath(StoreLocation::defaultFolder()) &&
        DocTable.compare(StoreLocation::defaultTable(), Qt::CaseInsensitive) == 0;
    return openStoreDatabase(m_session, location);
}

void TIODialog::prepareStore(DocumentStore &store)
{
    // The user is set and the user list loaded before the store sorts anything out.
    store.setUser(user);
    store.loadUsers(m_session);
    // Templates an earlier version kept among the workspaces go to their
    // own kind first.  A store that cannot be written now is sorted out
    // another time; the window tells what it cannot do itself.
    try {
        store.sortOutTemplates();
    } catch (const Error &) {
    }
}

std::function<int(TIOForm &form)> &TIODialog::defaultRunWindow()
{
    // One runner is shared by every dialog; it stays empty until someone assigns it.
    static std::function<int(TIOForm &)> runner;
    return runner;
}

// The dialog's own runWindow comes first, then the shared default, and only then a modal exec.
int TIODialog::run(TIOForm &form)
{
    if (runWindow)
        return runWindow(form);
    if (defaultRunWindow())
        return defaultRunWindow()(form);
    return form.exec();
}

bool TIODialog::Open(QByteArray &stream, QWidget *parent)
{
    // Settings and rights are checked before any database is opened.
    if (DocAlias.isEmpty() || DocTable.isEmpty())
        throw Error(QString::fromLatin1(storetext::kOpenSettings));
    if (!GrantOpen)
        throw Error(QString::fromLatin1(storetext::kNoOpenRight));
    // The database is declared before the store and the form, so it is destroyed after both.
    const std::unique_ptr<Database> db = openDatabase();
    DocumentStore store(*db, DocTable, storeOptions());
    prepareStore(store);
    store.checkOpenAllowed();
    TIOOpenForm form(store, docRec(), parent);
    // In desktop mode each opened document's ID and descriptions are recorded here and passed on
    // to OnOpenDoc while the window stays open.
    if (IsDesktop)
        form.onOpenDoc = [this](TIOOpenForm &f, int docId, const QByteArray &blob) {
            const std::optional<StoredDocument> doc = f.currentDocument();
            DocID = docId;
            Description = doc ? doc->description : QString();
            ShortDescription = doc ? doc->shortDescription : QString();
            if (OnOpenDoc)
                OnOpenDoc(&f, docId, blob);
        };
    const int result = run(form);
    // A desktop run returns false even after documents were opened, because those documents were
    // already handed over while the window was open.
    if (IsDesktop || result != QDialog::Accepted)
        return false;
    const std::optional<StoredDocument> doc = form.currentDocument();
    if (!doc)
        return false;
    // The blob is read from the store after the window has closed.
    stream = store.open(doc->docId);
    DocID = doc->docId;
    Description = doc->description;
    ShortDescription = doc->shortDescription;
    return true;
}

bool TIODialog::Save(const QByteArray &stream, const QString &shortDescription, QWidget *parent)
{
    if (DocAlias.isEmpty() || DocTable.isEmpty())
        throw Error(QString::fromLatin1(storetext::kSaveSettings));
    if (!GrantSave)
        throw Error(QString::fromLatin1(storetext::kNoSaveRight));
    const std::unique_ptr<Database> db = openDatabase();
    DocumentStore store(*db, DocTable, storeOptions());
    prepareStore(store);
    store.checkSaveAllowed();
    TIOSaveForm form(store, docRec(), stream, shortDescription, parent);
    // A caption "Q1" turns the title into "Document save-Q1".
    if (!Caption.isEmpty())
        form.setWindowTitle(form.windowTitle() + QStringLiteral("-") + Caption);
    // Accepted with no saved DocID counts as not saved.
    if (run(form) != QDialog::Accepted || form.savedDocId() < 0)
        return false;
    // The document is read back from the store so the descriptions kept are the stored ones; if it
    // is not found they are left empty.
    const std::optional<StoredDocument> doc = store.document(form.savedDocId());
    DocID = form.savedDocId();
    Description = doc ? doc->description : QString();
    ShortDescription = doc ? doc->shortDescription : QString();
    return true;
}

} // namespace dorvane
