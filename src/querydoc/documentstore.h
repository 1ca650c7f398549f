#pragma once

#include "dbaccess/userstore.h"
#include "engine/fielddef.h"
#include "engine/indexdef.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace dorvane {

class Database;
class DataSet;
class Session;
class TTolmarDocs;

// The texts the store refuses with and the windows ask or show.
namespace storetext {
inline constexpr char kOpenSettings[] = "Must assign table name or alias name!";
inline constexpr char kNoOpenRight[] = "Insufficient rights to open document!";
inline constexpr char kSaveSettings[] =
    "You must assign values to TIODialog.DocTable and TIODialog.DocAlias";
inline constexpr char kNoSaveRight[] = "Insufficient rights to save document!";
inline constexpr char kLogIn[] = "Log in to use the document store";
inline constexpr char kUnknownFormat[] = "Cannot load document. Unknown document format!";
inline constexpr char kNoAccess[] = "Cannot load document. Insufficient access rights!";
inline constexpr char kNoDeleteRight[] = "Insufficient access rights to delete document!";
inline constexpr char kUndeleted[] =
    "There are undeleted documents. Insufficient access rights to delete";
inline constexpr char kNoShortDescription[] = "You must enter short description";
inline constexpr char kAskDelete[] = "You chose to delete row. Are you sure?";
inline constexpr char kAskDeleteAll[] = "You chose to delete all documents. Are you sure?";
inline constexpr char kAskReplace[] = "You chose to replace document. Are you sure?";
inline constexpr char kDeleting[] = "Deleting...";
inline constexpr char kUnknownOwner[] = "#UNKNOWN#";
inline constexpr char kTreeRootText[] = "Documents";
} // namespace storetext

// One document of the table without its blob, with the calculated fields
// the grid shows.
struct StoredDocument
{
    int docId = 0;
    int parentId = -1; // -1: a top-level document
    QString shortDescription;
    QString description;
    int taskGroup = 0;
    QDateTime cdate;
    int userId = -1; // -1: saved without a user system
    // Calculated: the owner's name ("#UNKNOWN#" when UserID names nobody of
    // the users table), the owner's priority name (empty when unlisted) and
    // the task group's application.
    QString owner;
    QString priorityStr;
    QString application;
};

// The two windows over the table: each shows its own rows.
enum class StoreWindow { Open, Save };

// The two kinds of documents one table keeps.  The text-file window's
// layout templates are the documents of the commander's task group
// (kTaskGroupCommander); every other document is a query workspace.  A store
// serves the kind of its options' task group: it lists, opens, replaces,
// deletes, moves and files under documents of that kind only, whether
// UseTaskGroup is on or off.
enum class DocumentKind { Workspace, Template };
DocumentKind documentKindOf(int taskGroup);

// What the viewer may do with one document.
struct DocumentRights
{
    bool listed = false;      // shown in the window (tree and grid)
    bool openable = false;    // Open hands it out
    bool replaceable = false; // Replace may overwrite it
    bool deletable = false;   // Delete, Delete all and tree moves may touch it
    bool operator==(const DocumentRights &) const = default;
};

// The settings of the dialog that decide what is shown and allowed.
struct DocumentStoreOptions
{
    int taskGroup = 0;
    bool useTaskGroup = true;    // show and open only documents of taskGroup
    bool usersShareData = false; // plain users open each other's documents
    bool grantSave = true;
    bool grantOpen = true;
};

// The query workspaces kept as records of a document table: listing,
// rights, opening, saving, deleting and moving them, without any window.
// The windows (the open and save windows of the document dialog) are views
// of it: they show documents() or a data set the store filters
// (attachView), and call the store for every change.
//
// The table has the fields DocID, ParentID, ShortDescription (80),
// Description (255), TaskGroup, Container (the workspace stream, which the
// store hands over as bytes and never reads otherwise), CDate and UserID.
//
// Kinds.  Workspaces and templates share the table: the task group tells
// them apart (DocumentKind), so that a listing never reads a blob.  Stores
// of earlier versions keep templates in the workspaces' task group:
// sortOutTemplates moves them into their own.
//
// Rights.  Without a user system (no user set) everybody may do
// everything the options allow.  With one, the logged-in user's ID and
// priority and the users table's (ID, Priority) list decide; before anybody
// logged in, or when the users table cannot be read, listing gives nothing
// and opening, saving, deleting and moving are refused with "Log in to use
// the document store".  Deleting, Delete all and moves also need grantSave.
//
// Changes are atomic: Save new, Replace and Delete each run in one
// transaction of the store's database (a folder of tables through its
// journal), so a failed post, a full disk or a killed process leaves the
// previous record and blob whole.  Refusals throw Error with the texts of
// storetext; the database's errors pass on as DatabaseError.
class DocumentStore
{
public:
    DocumentStore(Database &database, QString tableName, DocumentStoreOptions options = {});
    ~DocumentStore();

    Database &database() const { return *m_database; }
    const QString &tableName() const { return m_tableName; }
    const DocumentStoreOptions &options() const { return m_options; }
    void setOptions(const DocumentStoreOptions &options) { m_options = options; }
    // The kind of documents the store serves: that of options().taskGroup.
    DocumentKind kind() const { return documentKindOf(m_options.taskGroup); }

    // The table ------------------------------------------------------------
    static FieldDefs tableFields();
    // Keyed on DocID, so that two saves of a new document cannot share it.
    static IndexDefs tableIndexes();
    // Makes the table, its files private (dbaccess/privatetable.h), all or
    // nothing; returns the name it was made under.  A name without an
    // extension in a folder of tables makes a Paradox table (NAME.DB)
    // where the folder's default format would keep a text field shorter
    // (dBASE keeps 254 characters); a name whose format keeps one shorter
    // is refused before anything is made.
    static QString createTable(Database &database, const QString &tableName);
    // Throws DatabaseError naming the fields the table lacks.
    void checkFields();

    // The user ---------------------------------------------------------------
    // nullopt: no user system.  Otherwise who logged in (loggedIn false:
    // nobody yet); the users list must then be loaded or set.
    void setUser(std::optional<UserSession> user);
    const std::optional<UserSession> &user() const { return m_user; }
    bool hasUserSystem() const { return m_user.has_value(); }
    // Reads the users table the session names (through session's aliases,
    // or a folder or database file); a table that cannot be read leaves
    // the store refusing everything.  Nothing without a user system.
    void loadUsers(Session &session);
    // The users table's rows in table order, as loadUsers reads them.
    void setUsers(const QList<UserRecord> &users);
    const QList<UserRecord> &users() const { return m_users; }
    // Throws "Log in to use the document store" when a user system is set
    // and nobody logged in or its table could not be read.
    void checkLoggedIn() const;

    // Rights ---------------------------------------------------------------
    bool isListed(const StoredDocument &doc, StoreWindow window) const;
    // The whole answer for one document (listed in the open window).
    DocumentRights rightsOf(const StoredDocument &doc) const;
    // Throws the refusal Open gives for doc; nothing when it may be opened.
    void checkOpenable(const StoredDocument &doc) const;
    bool canDelete(const StoredDocument &doc) const;
    bool canReplace(const StoredDocument &doc) const;
    // Whether the tree may make source a child of target (-1: the root):
    // both shown, a move right on source, and target not below source.
    bool canMove(int sourceDocId, int targetDocId);
    // The checks before a window opens: the options and the login.
    void checkOpenAllowed() const;
    void checkSaveAllowed() const;

    // Reading ----------------------------------------------------------------
    // The documents a window lists, in DocID order, without their blobs.
    QList<StoredDocument> documents(StoreWindow window);
    // Those of documents(window) whose short description or description
    // contains text, without regard to case ("*" matches anything).
    QList<StoredDocument> search(StoreWindow window, const QString &text);
    // One document, listed or not; nullopt when there is none.
    std::optional<StoredDocument> document(int docId);
    // The blob of a document after the checks of Open (listed in the open
    // window, checkOpenable).
    QByteArray open(int docId);
    // The document whose short description equals text without regard to
    // case, among those given; -1 when none.
    static int findShortDescription(const QList<StoredDocument> &docs, const QString &text);

    // Writing ----------------------------------------------------------------
    // 1 + the largest DocID or ParentID of the whole table (1 when empty).
    int nextDocId();
    // Appends a document under parentId (-1: top level); returns its DocID.
    // Refuses an empty short description, descriptions over 80 and 255
    // characters, and a parent that is not a document the save window
    // lists (one of another user the viewer may not replace, of the other
    // kind, or none at all).  When another writer took the same DocID meanwhile (the
    // post fails on the key) the DocID is taken anew, up to ten times.
    int saveNew(const QByteArray &container, const QString &shortDescription,
                const QString &description, int parentId = -1);
    // Overwrites a document the save window lists, keeping its DocID,
    // ParentID and, when shortDescription is empty, its short description.
    void replace(int docId, const QByteArray &container, const QString &shortDescription,
                 const QString &description);
    // Deletes one document; its children move to its parent in the same
    // transaction.
    void remove(int docId);
    // Deletes those of docIds (the view, in its order) the user may delete,
    // stepping over the others; progress(done, total) after each.  Throws
    // "There are undeleted documents..." afterwards when any was left.
    // Returns how many went.
    int removeAll(const QList<int> &docIds,
                  const std::function<void(int done, int total)> &progress = {});
    // Makes docId a child of parentId (-1: top level).
    void move(int docId, int parentId);

    // Runs when Save new, Replace or Delete has written everything, before
    // the commit.
    std::function<void()> beforeCommit;

    // Stores of earlier versions ----------------------------------------------
    // Earlier versions kept the templates among the workspaces, in task
    // group 15, where only a document's blob tells which it is.  Gives the
    // templates' task group to each document of group 15 whose blob the
    // recognizer takes for a layout and that is no workspace stream; the
    // rest of the record stays as it was.  Only documents not looked at
    // before are read: the highest DocID and the latest CDate looked at are
    // kept per store in the settings ("TemplatesSortedOut"), so that a
    // document an earlier version saves later is sorted out the next time.
    // Does nothing without a recognizer, or while a user system has nobody
    // logged in.  Returns how many documents became templates.
    int sortOutTemplates();
    // The recognizer of layout templates (a program registers it once, as
    // it has the layouts' reader); null: none.
    static void setTemplateRecognizer(std::function<bool(const QByteArray &bytes)> isTemplate);

    // Texts of the windows ---------------------------------------------------
    // The tree node's text: the short description, at most 100 characters.
    static QString treeText(const StoredDocument &doc);
    // The date and owner labels: empty without a user system.
    QString dateText(const StoredDocument &doc) const;
    QString ownerText(const StoredDocument &doc) const;

    // A data set over the table as a window shows it: only the rows
    // isListed allows, the calculated fields Owner, PriorityStr and
    // Application (string 50), and deletes through the data set refused
    // (the window calls remove).  A table leaves the documents themselves
    // unread where its database can.  Call while the data set is closed
    // and pointed at the table; the store must outlive the data set.
    void attachView(DataSet &view, StoreWindow window);
    // The same rows for a tree of the documents: read are the key, the
    // parent, the short description and what the rights look at; no
    // calculated fields.
    void attachTree(DataSet &view, StoreWindow window);
    // The document a data set attached by attachView is on.
    static StoredDocument documentOf(const DataSet &view);

private:
    void attach(DataSet &view, StoreWindow window, bool tree);
    const UserRecord *userById(int id) const;
    void fillCalculated(StoredDocument &doc) const;
    // Every document, or those whose whereField equals value, in DocID
    // order, without blobs.
    QList<StoredDocument> readAll(const QString &whereField = QString(), int value = 0);
    void checkDescriptions(const QString &shortDescription, const QString &description);
    int saveNewOnce(const QByteArray &container, const QString &shortDescription,
                    const QString &description, int parentId);
    bool isBelow(int docId, int ancestorId);
    void checkParent(int parentId);

    Database *m_database;
    QString m_tableName;
    DocumentStoreOptions m_options;
    std::optional<UserSession> m_user;
    QList<UserRecord> m_users;
    bool m_usersRead = false;
};

// Where the document store is: the settings "DocumentAlias" and
// "DocumentTable" (usersettings), else the Paradox table TOLMARDEF.DB in
// the folder "Harnwick/store" of the user's data directory, made with its
// folder on first use (the folder only its owner may enter, the table's
// files private).
struct StoreLocation
{
    QString alias; // an alias, or the path of a folder or database file
    QString table;
    bool isDefault = false;

    static StoreLocation configured();
    static QString defaultFolder();
    static QString defaultTable() { return QStringLiteral("TOLMARDEF.DB"); }
};

// How the settings name a store: its alias, or the clean absolute path of
// its folder or database file, and its table.
QString storeSettingsId(const QString &aliasOrPath, const QString &table);

// Connects a database to the store's location (an alias of session, or a
// folder or database file); for the default location the folder and the
// table are made when missing.  The table's fields are checked.
std::unique_ptr<Database> openStoreDatabase(Session &session, const StoreLocation &location);

// Loads a stored document into a workspace: the workspace is replaced only
// when the whole blob reads; a blob that is no workspace stream (an empty
// one, a template kept in the same table) fails with "Cannot load
// document. Unknown document format!" and the workspace stays as it was.
// On success the workspace takes docId.
void loadStoredWorkspace(TTolmarDocs &docs, const QByteArray &container, int docId);

} // namespace dorvane
