#pragma once

#include "dbaccess/userstore.h"
#include "querydoc/documentstore.h"

#include <QByteArray>
#include <QDialog>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSplitter;
class QToolButton;

namespace dorvane {

class DataSource;
class Database;
class Session;
class TDBLookupGrid;
class TDBTree;
class TDBTreeNavigator;
class TFindDlg;
class TMyNavigator;
class TMyRecordCount;
class Table;

// What the document dialog hands to its windows.
struct TDocRec
{
    // The logged-in user; nullopt when no user system is in use.
    std::optional<UserSession> user;
    QString DocTable;
    QString DocAlias;
    QString TreeRoot;
    bool UsersShareData = false;
    bool UseTaskGroup = true;
    int TaskGroup = 0;
};

// The part the open and save windows share: the tool bar, the document
// tree with its navigator on the left, the descriptions, the status line
// and the grid of documents on the right.  The window is a view of the
// store: the grid's and the tree's tables are filtered by it, and every
// change goes through it.
class TIOForm : public QDialog
{
    Q_OBJECT
public:
    ~TIOForm() override;

    DocumentStore &store() const { return *m_store; }
    StoreWindow kind() const { return m_kind; }
    Table *docTable() const { return m_docTable.get(); }
    TDBTree *tree() const { return m_tree; }
    TDBTreeNavigator *treeNavigator() const { return m_treeNavigator; }
    TDBLookupGrid *grid() const { return m_grid; }
    TMyRecordCount *recordCount() const { return m_recordCount; }
    QLabel *dateLabel() const { return m_dateLabel; }
    QLabel *ownerLabel() const { return m_ownerLabel; }
    QSplitter *treeSplitter() const { return m_treeSplitter; }
    // A tool button by its object name ("OpenBtn", "DeleteBtn", ...).
    QToolButton *button(const QString &name) const;

    // The document the grid is on; nullopt when the view is empty.
    std::optional<StoredDocument> currentDocument() const;
    // Moves the grid to a document of the view; false when not there.
    bool selectDocument(int docId);
    // Reads the table again (the tree too) after a change.
    void reload();

    // Asked before deleting and replacing (Yes: true).  A message box
    // unless set.
    std::function<bool(const QString &question)> confirm;

    // Buttons ------------------------------------------------------------------
    // Refused with "Insufficient access rights to delete document!"; asks
    // first; the tree is built again afterwards.
    void deleteRecord();
    // Deletes what the user may of the view, then reports what was left.
    void deleteAll();

protected:
    TIOForm(DocumentStore &store, const TDocRec &rec, StoreWindow kind, QWidget *parent);
    // Builds the window around the two description widgets of the kind.
    void build(QWidget *shortDescription, QWidget *description,
               const QList<QToolButton *> &buttons);
    QToolButton *addButton(const QString &name, const QString &text);
    void updateButtons();
    virtual void currentChanged();
    void treeClicked();
    // Puts the grid's columns in the window's order.
    void orderColumns();
    bool ask(const QString &question);

    DocumentStore *m_store;
    TDocRec m_rec;
    StoreWindow m_kind;
    std::unique_ptr<Table> m_docTable;
    std::unique_ptr<Table> m_treeTable;
    DataSource *m_source = nullptr;
    TDBTree *m_tree = nullptr;
    TDBTreeNavigator *m_treeNavigator = nullptr;
    TDBLookupGrid *m_grid = nullptr;
    TMyNavigator *m_navigator = nullptr;
    TMyRecordCount *m_recordCount = nullptr;
    QLabel *m_dateLabel = nullptr;
    QLabel *m_ownerLabel = nullptr;
    QSplitter *m_treeSplitter = nullptr;
    QList<QToolButton *> m_buttons;

private:
    class Link;
    std::unique_ptr<Link> m_link;
};

// "Open document": chooses a document to open.
class TIOOpenForm : public TIOForm
{
    Q_OBJECT
public:
    TIOOpenForm(DocumentStore &store, const TDocRec &rec, QWidget *parent = nullptr);

    QLineEdit *shortDescription() const { return m_short; }
    QPlainTextEdit *description() const { return m_description; }

    // The Open button (double click on the grid or a tree leaf): checks the
    // document; without a desktop handler the window closes with OK,
    // with one the document is handed to it and the window stays.
    void openClick();
    // Set for a desktop: each opened document (DocID, blob).
    std::function<void(TIOOpenForm &form, int docId, const QByteArray &blob)> onOpenDoc;
    // Search: the find dialog over the descriptions filters the list.
    void searchClick();
    TFindDlg *findDialog() const { return m_find; }

protected:
    void currentChanged() override;

private:
    QLineEdit *m_short;
    QPlainTextEdit *m_description;
    TFindDlg *m_find = nullptr;
};

// "Document save": saves a workspace as a new document or over one.
class TIOSaveForm : public TIOForm
{
    Q_OBJECT
public:
    TIOSaveForm(DocumentStore &store, const TDocRec &rec, const QByteArray &container,
                const QString &suggested, QWidget *parent = nullptr);

    QLineEdit *shortDescription() const { return m_short; }
    QPlainTextEdit *description() const { return m_description; }
    // The DocID written by the last Save new or Replace; -1 before.
    int savedDocId() const { return m_savedDocId; }

    // "Save new": under the tree's selected node (top level for the root).
    void saveNewClick();
    // "Replace": over the document the grid is on, after asking.
    void replaceClick();

private:
    QLineEdit *m_short;
    QPlainTextEdit *m_description;
    QByteArray m_container;
    int m_savedDocId = -1;
};

// The document store's dialog: opens and saves workspaces in a document
// table through its two windows, and keeps the DocID and descriptions of
// the document last opened or saved.
class TIODialog : public QObject
{
    Q_OBJECT
public:
    // Aliases of the store are resolved in session, which must outlive the
    // dialog.
    explicit TIODialog(Session &session, QObject *parent = nullptr);
    ~TIODialog() override;

    QString DocTable;
    QString DocAlias;
    QString TreeRoot;
    int TaskGroup = 0;
    bool UseTaskGroup = true;
    bool UsersShareData = false;
    // Stands for the user component: who logged in, or nullopt without a
    // user system.
    std::optional<UserSession> user;
    bool GrantSave = true;
    bool GrantOpen = true;
    bool IsDesktop = false;
    std::function<void(QObject *sender, int docId, const QByteArray &blob)> OnOpenDoc;
    // Appended to the save window's title after "-".
    QString Caption;

    int DocID = -1;
    QString Description;
    QString ShortDescription;

    // Chooses a document; true when one was opened, its blob then in stream.
    bool Open(QByteArray &stream, QWidget *parent = nullptr);
    // Saves stream; true when saved.  The suggested short description
    // selects the matching document when the window opens.
    bool Save(const QByteArray &stream, const QString &shortDescription, QWidget *parent = nullptr);
    bool Execute() { return true; }

    // Runs a window modally; tests may set it to work the window and
    // return the result instead.
    std::function<int(TIOForm &form)> runWindow;
    // The same for every dialog without its own runWindow (the windows a
    // designer or desktop opens under test).
    static std::function<int(TIOForm &form)> &defaultRunWindow();

    // The store's database opened on DocAlias; the default location (the
    // store folder and TOLMARDEF.DB) is made on first use.
    std::unique_ptr<Database> openDatabase() const;
    TDocRec docRec() const;
    DocumentStoreOptions storeOptions() const;

private:
    int run(TIOForm &form);
    void prepareStore(DocumentStore &store);

    Session &m_session;
};

} // namespace dorvane
