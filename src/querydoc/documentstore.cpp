/*
 * Keeps workspaces and templates as blob records in one table. Each record has a DocID key and a
 * ParentID link that builds a tree, with -1 at the root, plus descriptions, task group, date and
 * user. A logged-in user sees nothing until loadUsers or setUsers has read the users, because
 * listing, opening and saving all check that flag. isListed decides visibility from the document
 * kind, the task group option and the priorities of the user and the owner. checkOpenable,
 * canDelete, canReplace and canMove build on it. readAll is the one SELECT path behind listing,
 * search and lookup by id. saveNew, replace and remove change the table inside an OwnTransaction
 * and call beforeCommit just before committing.
 */
#include "querydoc/documentstore.h"

#include "common/errors.h"
#include "common/privatefiles.h"
#include "common/registrystore.h"
#include "dbaccess/databasekind.h"
#include "dbaccess/privatetable.h"
#include "dbaccess/usersettings.h"
#include "engine/connection.h"
#include "engine/database.h"
#include "engine/owntransaction.h"
#include "engine/query.h"
#include "engine/session.h"
#include "engine/table.h"
#include "querydoc/tolmardocs.h"
#include "querydoc/workspacestream.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>

namespace dorvane {

namespace {

const QString kDocId = QStringLiteral("DocID");
const QString kParentId = QStringLiteral("ParentID");
const QString kShortDescription = QStringLiteral("ShortDescription");
const QString kDescription = QStringLiteral("Description");
const QString kTaskGroup = QStringLiteral("TaskGroup");
const QString kContainer = QStringLiteral("Container");
const QString kCDate = QStringLiteral("CDate");
const QString kUserId = QStringLiteral("UserID");
const QString kOwner = QStringLiteral("Owner");
const QString kPriorityStr = QStringLiteral("PriorityStr");
const QString kApplication = QStringLiteral("Application");

// Sizes of the two description fields, of the Owner, PriorityStr and Application calculated
// fields, and of the text a tree node shows.
constexpr int kShortDescriptionLength = 80;
constexpr int kDescriptionLength = 255;
constexpr int kCalculatedLength = 50;
constexpr int kTreeTextLength = 100;

// The fields the store reads for a listing, in this order; the blob is
// read only when a document is opened.
const QStringList &listedFields()
{
    // readAll reads the fields by position 0 to 6, so this order must match its field indexes.
    static const QStringList names = {
        kDocId, kParentId, kShortDescription, kDescription, kTaskGroup, kCDate, kUserId};
    return names;
}

int intOf(const Field *field, int fallback)
{
    // A missing field or a null value gives the fallback; a null ParentID, for example, reads as
    // -1, the root.
    return !field || field->isNull() ? fallback : int(field->asInteger());
}

Error refusal(const char *text)
{
    return Error(QString::fromLatin1(text));
}

Connection &connected(Database &db)
{
    if (!db.isConnected())
        db.connect();
    return *db.connection();
}

std::function<bool(const QByteArray &)> &templateRecognizer()
{
    // One recognizer shared by every store; sortOutTemplates does nothing while it is empty.
    static std::function<bool(const QByteArray &)> recognizer;
    return recognizer;
}

} // namespace

DocumentKind documentKindOf(int taskGroup)
{
    // Only kTaskGroupCommander counts as a template; every other group, unknown ones included,
    // counts as a workspace.
    return taskGroup == kTaskGroupCommander ? DocumentKind::Template : DocumentKind::Workspace;
}

DocumentStore::DocumentStore(Database &database, QString tableName, DocumentStoreOptions options)
    : m_database(&database), m_tableName(std::move(tableName)), m_options(options)
{}

DocumentStore::~DocumentStore() = default;

// The table ------------------------------------------------------------------

FieldDefs DocumentStore::tableFields()
{
    // The fields createTable makes and checkFields demands; the string sizes are the limits
    // checkDescriptions applies.
    return {
        FieldDef(kDocId, FieldType::Integer, 0, true),
        FieldDef(kParentId, FieldType::Integer),
        FieldDef(kShortDescription, FieldType::String, kShortDescriptionLength),
        FieldDef(kDescription, FieldType::String, kDescriptionLength),
        FieldDef(kTaskGroup, FieldType::Integer),
        FieldDef(kContainer, FieldType::Blob),
        FieldDef(kCDate, FieldType::DateTime),
        FieldDef(kUserId, FieldType::Integer),
    };
}

IndexDefs DocumentStore::tableIndexes()
{
    // A single index on DocID; gotoDocument uses findKey when the table's first index field is
    // DocID.
    return {IndexDef{QString(), kDocId, true, true}};
}

namespace {

// The text field a table of that name would keep shorter than the store
// needs (or as a note), by what the database says it can hold; empty when
// every one fits.
QString shortenedField(Connection &conn, const QString &tableName)
{
    for (const FieldDef &f : DocumentStore::tableFields()) {
        if (f.type != FieldType::String)
            continue;
        const FieldDef kept = conn.storableFieldDef(tableName, f);
        // A field counts as shortened when the database would store it as a non-string or with a
        // smaller positive size; a Description kept at 254 of 255 characters returns Description.
        if (kept.type != FieldType::String || (kept.size > 0 && kept.size < f.size))
            return f.name;
    }
    return QString();
}

} // namespace

QString DocumentStore::createTable(Database &database, const QString &tableName)
{
    Connection &conn = connected(database);
    // The name is trimmed, and the returned name may differ from the one passed in.
    QString name = tableName.trimmed();
    if (conn.tableExists(name))
        throw Error(QStringLiteral("The table %1 exists already.").arg(name));
    // A folder's default format may be dBASE, whose text fields end at
    // 254 characters: a name without an extension then makes a Paradox
    // table.
    if (!shortenedField(conn, name).isEmpty() && QFileInfo(name).suffix().isEmpty() &&
        shortenedField(conn, name + QStringLiteral(".DB")).isEmpty()) {
        name += QStringLiteral(".DB");
        // The new name is checked for an existing table again, since the first check covered only
        // the name without .DB.
        if (conn.tableExists(name))
            throw Error(QStringLiteral("The table %1 exists already.").arg(name));
    }
    // A final check on whichever name is used refuses a table that would still cut a text field.
    if (const QString field = shortenedField(conn, name); !field.isEmpty())
        throw Error(QStringLiteral("The table %1 cannot hold documents: its field %2 would keep "
                                   "fewer characters than a document has.  Name a Paradox "
                                   "table (.DB) or a table of a SQL database.")
                        .arg(name, field));
    // A table of files that fails halfway leaves none behind: the folder's
    // journal takes them back.  On a server the table is one statement,
    // and some servers make no table inside a transaction.
    std::optional<OwnTransaction> transaction;
    if (conn.hasTableMaintenance())
        transaction.emplace(database);
    createPrivateTable(database, name, tableFields(), tableIndexes());
    if (transaction)
        transaction->commit();
    // Callers must use the returned name, which may carry an added .DB.
    return name;
}

void DocumentStore::checkFields()
{
    const FieldDefs defs = connected(*m_database).tableFieldDefs(m_tableName);
    QStringList missing;
    // Only names are compared, not types or sizes, and every missing name is reported in one
    // error.
    for (const FieldDef &f : tableFields()) {
        if (indexOfFieldDef(defs, f.name) < 0)
            missing << f.name;
    }
    if (!missing.isEmpty())
        throw DatabaseError(
            QStringLiteral("The table %1 cannot hold documents: it lacks the fields %2.")
                .arg(m_tableName, missing.join(QStringLiteral(", "))));
}

// The user ---------------------------------------------------------------------

void DocumentStore::setUser(std::optional<UserSession> user)
{
    // A new user resets the read flag, so checkLoggedIn refuses until users are loaded or set
    // again.
    m_user = std::move(user);
    m_users.clear();
    m_usersRead = false;
}

void DocumentStore::loadUsers(Session &session)
{
    m_users.clear();
    m_usersRead = false;
    // Without a logged-in user the read flag stays false.
    if (!m_user || !m_user->loggedIn)
        return;
    try {
        // The users table may live in the store's own database.
        std::unique_ptr<Database> own;
        Database *db = nullptr;
        // The users table is read through the store's own database when its name or alias matches;
        // otherwise a separate database is opened for the read and released when the block ends.
        if (m_user->usersDatabase == m_database->databaseName() ||
            (!m_database->aliasName().isEmpty() &&
             m_user->usersDatabase == m_database->aliasName())) {
            db = m_database;
        } else {
            own = usersettings::usersDatabase(session, m_user->usersDatabase);
            own->connect();
            db = own.get();
        }
        UserStore users(*db, m_user->usersTable);
        m_users = users.users();
        m_usersRead = true;
    } catch (const Error &) {
        m_users.clear();
    }
}

void DocumentStore::setUsers(const QList<UserRecord> &users)
{
    m_users = users;
    m_usersRead = true;
}

void DocumentStore::checkLoggedIn() const
{
    // Throws only when there is a user who is not logged in or whose users were not read; with no
    // user at all it never throws.
    if (m_user && (!m_user->loggedIn || !m_usersRead))
        throw refusal(storetext::kLogIn);
}

const UserRecord *DocumentStore::userById(int id) const
{
    for (const UserRecord &u : m_users) {
        if (u.id == id)
            return &u;
    }
    return nullptr;
}

// Rights -----------------------------------------------------------------------

bool DocumentStore::isListed(const StoredDocument &doc, StoreWindow window) const
{
    if (m_user && (!m_user->loggedIn || !m_usersRead))
        return false;
    // A document of the other kind, or of another task group when useTaskGroup is on, is never
    // listed.
    if (documentKindOf(doc.taskGroup) != kind())
        return false;
    if (m_options.useTaskGroup && doc.taskGroup != m_options.taskGroup)
        return false;
    if (!m_user)
        return true;
    const UserSession &me = *m_user;
    const UserRecord *owner = userById(doc.userId);
    if (window == StoreWindow::Open) {
        // In the open window a priority below kPriorityUser, or shared data, lists everything;
        // otherwise the user sees own documents, documents of unknown owners, and documents of
        // owners whose priority is below kPriorityUser.
        if (me.priority < kPriorityUser || m_options.usersShareData)
            return true;
        // Documents of users the table does not know stay visible.
        return !owner || owner->priority < kPriorityUser || doc.userId == me.userId;
    }
    // In the save window a priority up to kPriorityOwner lists all documents, an administrator all
    // except those owned by kPriorityOwner users, and anyone else only their own.
    if (me.priority <= kPriorityOwner)
        return true;
    if (me.priority == kPriorityAdministrator)
        return !owner || owner->priority != kPriorityOwner;
    return doc.userId == me.userId;
}

void DocumentStore::checkOpenAllowed() const
{
    checkLoggedIn();
    if (!m_options.grantOpen)
        throw refusal(storetext::kNoOpenRight);
}

void DocumentStore::checkSaveAllowed() const
{
    checkLoggedIn();
    if (!m_options.grantSave)
        throw refusal(storetext::kNoSaveRight);
}

void DocumentStore::checkOpenable(const StoredDocument &doc) const
{
    checkOpenAllowed();
    if (documentKindOf(doc.taskGroup) != kind() ||
        (m_options.useTaskGroup && doc.taskGroup != m_options.taskGroup))
        throw refusal(storetext::kUnknownFormat);
    if (!isListed(doc, StoreWindow::Open))
        throw refusal(storetext::kNoAccess);
    // This is stricter than the open listing: a user with priority below kPriorityUser sees
    // another regular user's document listed but is refused here unless usersShareData.
    if (m_user && doc.userId != m_user->userId && !m_options.usersShareData) {
        const UserRecord *owner = userById(doc.userId);
        if (owner && owner->priority >= kPriorityUser)
            throw refusal(storetext::kNoAccess);
    }
}

bool DocumentStore::canDelete(const StoredDocument &doc) const
{
    if (!m_options.grantSave || !isListed(doc, StoreWindow::Open))
        return false;
    if (!m_user)
        return true;
    const UserRecord *owner = userById(doc.userId);
    // A document whose owner is unknown may be listed but is never deletable when there is a user.
    if (!owner)
        return false;
    switch (m_user->priority) {
    case kPriorityOwner:
        return true;
    case kPriorityAdministrator:
        // An administrator deletes only documents whose owner has a priority above kPriorityOwner.
        return owner->priority > kPriorityOwner;
    default:
        return doc.userId == m_user->userId;
    }
}

bool DocumentStore::canReplace(const StoredDocument &doc) const
{
    // Replacing follows the save window's listing, not the open window's.
    return m_options.grantSave && isListed(doc, StoreWindow::Save);
}

DocumentRights DocumentStore::rightsOf(const StoredDocument &doc) const
{
    DocumentRights r;
    r.listed = isListed(doc, StoreWindow::Open);
    // openable is true exactly when checkOpenable throws no Error.
    try {
        checkOpenable(doc);
        r.openable = true;
    } catch (const Error &) {
    }
    r.replaceable = canReplace(doc);
    r.deletable = canDelete(doc);
    return r;
}

bool DocumentStore::isBelow(int docId, int ancestorId)
{
    // Walks up from docId; a cycle in the data ends the walk.
    QSet<int> seen;
    int at = docId;
    // Each step reads one document from the table; the walk stops at the root (-1), at a missing
    // document, or at an id already seen.
    while (at != -1 && !seen.contains(at)) {
        if (at == ancestorId)
            return true;
        seen.insert(at);
        const std::optional<StoredDocument> doc = document(at);
        if (!doc)
            return false;
        at = doc->parentId;
    }
    // A cycle ends here as true, because the repeated id is not -1. Example: A's parent is B and
    // B's parent is A, with ancestor C; the walk A, B, A returns true, so canMove refuses.
    return seen.contains(at) && at != -1;
}

bool DocumentStore::canMove(int sourceDocId, int targetDocId)
{
    if (sourceDocId == targetDocId)
        return false;
    const std::optional<StoredDocument> source = document(sourceDocId);
    // Moving needs the same rights as deleting the source.
    if (!source || !canDelete(*source))
        return false;
    if (targetDocId == -1)
        return true;
    const std::optional<StoredDocument> target = document(targetDocId);
    // The target must be listed and must not lie below the source; without the isBelow check a
    // document could become its own ancestor.
    return target && isListed(*target, StoreWindow::Open) && !isBelow(targetDocId, sourceDocId);
}

// Reading ----------------------------------------------------------------------

void DocumentStore::fillCalculated(StoredDocument &doc) const
{
    const UserRecord *owner = userById(doc.userId);
    // An owner missing from the users list shows the unknown-owner text and an empty priority
    // name.
    doc.owner = owner ? owner->name : QString::fromLatin1(storetext::kUnknownOwner);
    doc.priorityStr = owner ? PriorityName(owner->priority) : QString();
    doc.application = ApplicationName(doc.taskGroup);
}

QList<StoredDocument> DocumentStore::readAll(const QString &whereField, int value)
{
    Connection &conn = connected(*m_database);
    const FieldDefs defs = conn.tableFieldDefs(m_tableName);
    const SqlStyle style = conn.sqlStyle();
    const auto column = [&](const QString &name) {
        const int at = indexOfFieldDef(defs, name);
        // A missing field makes checkFields throw and name every missing field before defs[at] is
        // read.
        if (at < 0)
            checkFields();
        // The quoted name uses the table's own spelling of the field, so a table that spells names
        // differently still matches.
        return style.quoteName(defs[at].name);
    };
    QStringList columns;
    for (const QString &name : listedFields())
        columns << column(name);
    QString sql = QStringLiteral("SELECT %1 FROM %2")
                      .arg(columns.join(QStringLiteral(", ")), style.quoteName(m_tableName));
    if (!whereField.isEmpty())
        sql += QStringLiteral(" WHERE %1 = %2")
                   .arg(column(whereField), SqlStyle::paramMarker(QStringLiteral("value")));
    // Rows come ordered by DocID, the first listed column.
    sql += QStringLiteral(" ORDER BY ") + columns.first();
    Query q;
    q.setDatabase(m_database);
    q.setSqlText(sql);
    if (!whereField.isEmpty())
        q.setParamValue(QStringLiteral("value"), value);
    q.open();
    QList<StoredDocument> out;
    Field *f[7];
    for (int i = 0; i < 7; ++i)
        f[i] = q.field(i);
    for (q.first(); !q.eof(); q.next()) {
        StoredDocument d;
        // Null DocID reads as 0, null ParentID and UserID as -1, and null TaskGroup as 0; the two
        // descriptions are trimmed.
        d.docId = intOf(f[0], 0);
        d.parentId = intOf(f[1], -1);
        d.shortDescription = f[2]->asString().trimmed();
        d.description = f[3]->asString().trimmed();
        d.taskGroup = intOf(f[4], 0);
        d.cdate = f[5]->isNull() ? QDateTime() : f[5]->asDateTime();
        d.userId = intOf(f[6], -1);
        fillCalculated(d);
        out.append(d);
    }
    return out;
}

QList<StoredDocument> DocumentStore::documents(StoreWindow window)
{
    // Returns nothing without reading the table when the user is not logged in or the users were
    // not read.
    if (m_user && (!m_user->loggedIn || !m_usersRead))
        return {};
    QList<StoredDocument> all = readAll();
    all.removeIf([&](const StoredDocument &d) { return !isListed(d, window); });
    return all;
}

QList<StoredDocument> DocumentStore::search(StoreWindow window, const QString &text)
{
    QList<StoredDocument> docs = documents(window);
    // Only "*" is special; everything else matches itself.
    QStringList pieces = text.split(u'*');
    for (QString &piece : pieces)
        piece = QRegularExpression::escape(piece);
    const QRegularExpression pattern(pieces.join(QStringLiteral(".*")),
                                     QRegularExpression::CaseInsensitiveOption |
                                         QRegularExpression::DotMatchesEverythingOption);
    docs.removeIf([&](const StoredDocument &d) {
        // A document is kept when either its short description or its description matches.
        return !pattern.match(d.shortDescription).hasMatch() &&
               !pattern.match(d.description).hasMatch();
    });
    return docs;
}

std::optional<StoredDocument> DocumentStore::document(int docId)
{
    // No rights are checked here; callers apply isListed or checkOpenable to the result.
    const QList<StoredDocument> found = readAll(kDocId, docId);
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

namespace {

// Moves to the record of docId: by the key when the table is ordered by
// DocID, else by a search.
bool gotoDocument(Table &t, int docId)
{
    const QStringList keyFields = t.indexFieldNames();
    const bool keyed =
        !keyFields.isEmpty() && keyFields.first().compare(kDocId, Qt::CaseInsensitive) == 0;
    // The first index field is compared to DocID ignoring case; a keyed table uses findKey, any
    // other table a locate.
    return keyed ? t.findKey({docId}) : t.locate(kDocId, docId);
}

// The table opened for one change, on the record of docId.
std::unique_ptr<Table> tableOn(Database &db, const QString &tableName, int docId)
{
    auto t = std::make_unique<Table>();
    t->setDatabase(&db);
    t->setTableName(tableName);
    t->open();
    if (!gotoDocument(*t, docId))
        throw Error(QStringLiteral("There is no document %1.").arg(docId));
    return t;
}

} // namespace

QByteArray DocumentStore::open(int docId)
{
    // The open right is checked before the record is looked up, so a user without it gets that
    // refusal even for an id that does not exist.
    checkOpenAllowed();
    const std::optional<StoredDocument> doc = document(docId);
    if (!doc)
        throw Error(QStringLiteral("There is no document %1.").arg(docId));
    checkOpenable(*doc);
    std::unique_ptr<Table> t = tableOn(*m_database, m_tableName, docId);
    // The blob is read through a Table positioned on the record, because readAll never selects the
    // container.
    return t->fieldByName(kContainer)->asBytes();
}

int DocumentStore::findShortDescription(const QList<StoredDocument> &docs, const QString &text)
{
    for (int i = 0; i < docs.size(); ++i) {
        // The trimmed text is compared ignoring case; the first match's index is returned, or -1
        // when none matches.
        if (docs[i].shortDescription.compare(text.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Writing ----------------------------------------------------------------------

int DocumentStore::nextDocId()
{
    // The next id lies above both the largest DocID and the largest ParentID, so it never equals
    // an id a ParentID still points at. Example: DocIDs up to 7 with a ParentID of 9 give 10; an
    // empty table gives 1.
    Connection &conn = connected(*m_database);
    const FieldDefs defs = conn.tableFieldDefs(m_tableName);
    const SqlStyle style = conn.sqlStyle();
    const int idAt = indexOfFieldDef(defs, kDocId);
    const int parentAt = indexOfFieldDef(defs, kParentId);
    if (idAt < 0 || parentAt < 0)
        checkFields();
    Query q;
    q.setDatabase(m_database);
    q.setSqlText(QStringLiteral("SELECT MAX(%1), MAX(%2) FROM %3")
                     .arg(style.quoteName(defs[idAt].name), style.quoteName(defs[parentAt].name),
                          style.quoteName(m_tableName)));
    q.open();
    int top = 0;
    if (!q.eof()) {
        top = std::max(top, intOf(q.field(0), 0));
        top = std::max(top, intOf(q.field(1), 0));
    }
    return top + 1;
}

void DocumentStore::checkDescriptions(const QString &shortDescription, const QString &description)
{
    // A table made elsewhere may keep less (dBASE strings end at 254).
    const FieldDefs defs = connected(*m_database).tableFieldDefs(m_tableName);
    // The table's size is used when it is positive and below the standard size. Example: a
    // Description kept at 254 limits it to 254, so a description of 255 characters is refused.
    const auto limit = [&](const QString &name, int standard) {
        const int at = indexOfFieldDef(defs, name);
        const int size = at < 0 ? 0 : defs[at].size;
        return size > 0 && size < standard ? size : standard;
    };
    const int shortLimit = limit(kShortDescription, kShortDescriptionLength);
    const int longLimit = limit(kDescription, kDescriptionLength);
    if (shortDescription.size() > shortLimit)
        throw Error(QStringLiteral("The short description has %1 characters: at most %2 are kept.")
                        .arg(shortDescription.size())
                        .arg(shortLimit));
    if (description.size() > longLimit)
        throw Error(QStringLiteral("The description has %1 characters: at most %2 are kept.")
                        .arg(description.size())
                        .arg(longLimit));
}

namespace {

void writeContent(DataSet &t, const QByteArray &container, const QString &shortDescription,
                  const QString &description, int taskGroup, int userId)
{
    t.fieldByName(kDescription)->setAsString(description);
    // An empty short description leaves the stored one unchanged; CDate is set to the current time
    // on every write.
    if (!shortDescription.isEmpty())
        t.fieldByName(kShortDescription)->setAsString(shortDescription);
    t.fieldByName(kCDate)->setAsDateTime(QDateTime::currentDateTime());
    t.fieldByName(kTaskGroup)->setAsInteger(taskGroup);
    t.fieldByName(kContainer)->setAsBytes(container);
    // Without a user the record's UserID is -1.
    t.fieldByName(kUserId)->setAsInteger(userId);
}

void postOrCancel(DataSet &t)
{
    // A failed post cancels the pending edit or insert before the error passes on, so the table is
    // not left in edit mode.
    try {
        t.post();
    } catch (...) {
        t.cancel();
        throw;
    }
}

} // namespace

void DocumentStore::checkParent(int parentId)
{
    // -1 saves at the root and needs no check.
    if (parentId == -1)
        return;
    // As the save window offers it: a node its tree shows.  Missing and
    // hidden parents are refused alike, so that the refusal tells nothing
    // of documents the user may not see.
    const std::optional<StoredDocument> parent = document(parentId);
    if (!parent || !isListed(*parent, StoreWindow::Save))
        throw Error(QStringLiteral("There is no document %1 to save under.").arg(parentId));
}

int DocumentStore::saveNewOnce(const QByteArray &container, const QString &shortDescription,
                               const QString &description, int parentId)
{
    // The parent check, the id read and the post all run in one transaction.
    OwnTransaction transaction(*m_database);
    // Inside the transaction: the parent cannot go before the new document
    // is written under it.
    checkParent(parentId);
    const int id = nextDocId();
    {
        Table t;
        t.setDatabase(m_database);
        t.setTableName(m_tableName);
        t.open();
        t.append();
        try {
            t.fieldByName(kDocId)->setAsInteger(id);
            t.fieldByName(kParentId)->setAsInteger(parentId);
            writeContent(t, container, shortDescription, description, m_options.taskGroup,
                         m_user ? m_user->userId : -1);
        } catch (...) {
            t.cancel();
            throw;
        }
        postOrCancel(t);
        t.close();
    }
    if (beforeCommit)
        beforeCommit();
    transaction.commit();
    return id;
}

int DocumentStore::saveNew(const QByteArray &container, const QString &shortDescription,
                           const QString &description, int parentId)
{
    checkSaveAllowed();
    // A short description that is empty or only whitespace is refused before anything is written.
    if (shortDescription.trimmed().isEmpty())
        throw refusal(storetext::kNoShortDescription);
    checkDescriptions(shortDescription, description);
    // Another writer that took the same DocID between the reading of the
    // largest one and the post makes the post fail on the key: the DocID is
    // taken anew.  Writers saving in a tight loop can clash again on the
    // new one, so clashes are allowed a number of times, each after a short
    // wait of random length that lets the other writer commit first.
    constexpr int kAttempts = 20;
    for (int attempt = 1;; ++attempt) {
        try {
            return saveNewOnce(container, shortDescription, description, parentId);
        } catch (const DatabaseError &e) {
            // Only a key violation is retried; after the twentieth attempt even that is thrown.
            if (e.kind() != DatabaseErrorKind::KeyViolation || attempt == kAttempts)
                throw;
        }
        // The wait is 2 to 9 ms times the attempt number, so the third attempt waits 6 to 27 ms;
        // each retry opens a new transaction and reads a new id.
        QThread::msleep(QRandomGenerator::global()->bounded(2u, 10u) * unsigned(attempt));
    }
}

void DocumentStore::replace(int docId, const QByteArray &container, const QString &shortDescription,
                            const QString &description)
{
    checkSaveAllowed();
    checkDescriptions(shortDescription, description);
    const std::optional<StoredDocument> doc = document(docId);
    if (!doc)
        throw Error(QStringLiteral("There is no document %1.").arg(docId));
    // Replacing requires the document to be listed in the save window.
    if (!canReplace(*doc))
        throw refusal(storetext::kNoSaveRight);
    OwnTransaction transaction(*m_database);
    {
        std::unique_ptr<Table> t = tableOn(*m_database, m_tableName, docId);
        t->edit();
        try {
            // The short description is trimmed, so a blank one keeps the stored text; the
            // description is written as given.
            writeContent(*t, container, shortDescription.trimmed(), description,
                         m_options.taskGroup, m_user ? m_user->userId : -1);
        } catch (...) {
            t->cancel();
            throw;
        }
        postOrCancel(*t);
        t->close();
    }
    if (beforeCommit)
        beforeCommit();
    transaction.commit();
}

void DocumentStore::remove(int docId)
{
    checkSaveAllowed();
    const std::optional<StoredDocument> doc = document(docId);
    if (!doc)
        throw Error(QStringLiteral("There is no document %1.").arg(docId));
    if (!canDelete(*doc))
        throw refusal(storetext::kNoDeleteRight);
    QList<int> children;
    for (const StoredDocument &d : readAll(kParentId, docId)) {
        // A record that names itself as parent is not treated as its own child.
        if (d.docId != docId)
            children << d.docId;
    }
    OwnTransaction transaction(*m_database);
    {
        Table t;
        t.setDatabase(m_database);
        t.setTableName(m_tableName);
        t.open();
        // Children are moved up to the deleted document's parent in the same transaction, so none
        // is left pointing at a missing id; a child that is gone meanwhile is skipped.
        for (int child : children) {
            if (!gotoDocument(t, child))
                continue;
            t.edit();
            t.fieldByName(kParentId)->setAsInteger(doc->parentId);
            postOrCancel(t);
        }
        if (!gotoDocument(t, docId))
            throw Error(QStringLiteral("There is no document %1.").arg(docId));
        t.deleteRecord();
        t.close();
    }
    if (beforeCommit)
        beforeCommit();
    transaction.commit();
}

int DocumentStore::removeAll(const QList<int> &docIds,
                             const std::function<void(int done, int total)> &progress)
{
    checkSaveAllowed();
    int deleted = 0;
    bool left = false;
    const int total = int(docIds.size());
    for (int i = 0; i < total; ++i) {
        const std::optional<StoredDocument> doc = document(docIds[i]);
        // An id with no document counts neither as deleted nor as left.
        if (doc && canDelete(*doc)) {
            // Each remove checks rights again and commits its own transaction, so deletions
            // already made stay when a later one fails.
            remove(doc->docId);
            ++deleted;
        } else if (doc) {
            left = true;
        }
        if (progress)
            progress(i + 1, total);
    }
    // The refusal comes only after the loop, when every deletable document has already been
    // removed.
    if (left)
        throw refusal(storetext::kUndeleted);
    return deleted;
}

void DocumentStore::move(int docId, int parentId)
{
    checkSaveAllowed();
    // A move that canMove refuses reports the delete-right refusal.
    if (!canMove(docId, parentId))
        throw refusal(storetext::kNoDeleteRight);
    OwnTransaction transaction(*m_database);
    {
        std::unique_ptr<Table> t = tableOn(*m_database, m_tableName, docId);
        t->edit();
        t->fieldByName(kParentId)->setAsInteger(parentId);
        postOrCancel(*t);
        t->close();
    }
    transaction.commit();
}

// Stores of earlier versions ---------------------------------------------------

void DocumentStore::setTemplateRecognizer(std::function<bool(const QByteArray &)> isTemplate)
{
    templateRecognizer() = std::move(isTemplate);
}

QString storeSettingsId(const QString &aliasOrPath, const QString &table)
{
    // A folder or database file counts by its clean absolute path.
    const QString where = aliasOrPath.contains(u'/')
                              ? QDir::cleanPath(QDir(aliasOrPath).absolutePath())
                              : aliasOrPath;
    return where + u'|' + table;
}

int DocumentStore::sortOutTemplates()
{
    const auto &isTemplate = templateRecognizer();
    // Nothing is sorted without a recognizer or while a logged-in user's users are unread.
    if (!isTemplate || (m_user && (!m_user->loggedIn || !m_usersRead)))
        return 0;
    const QString valueName = QStringLiteral("TemplatesSortedOut");
    const QString id = storeSettingsId(
        m_database->aliasName().isEmpty() ? m_database->databaseName() : m_database->aliasName(),
        m_tableName);
    RegistryStore registry;
    // Lines "store<TAB>highest DocID<TAB>latest CDate" of the stores done.
    QStringList lines =
        registry.readString(usersettings::key(), valueName).split(u'\n', Qt::SkipEmptyParts);
    int doneId = 0;
    QDateTime doneDate;
    qsizetype at = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList parts = lines[i].split(u'\t');
        // The line for this store is found by its id; when several match, the last one wins.
        if (parts.size() == 3 && parts[0] == id) {
            at = i;
            doneId = parts[1].toInt();
            doneDate = QDateTime::fromString(parts[2], Qt::ISODateWithMs);
        }
    }
    QList<StoredDocument> fresh = readAll(kTaskGroup, kTaskGroupTolmar);
    int topId = doneId;
    QDateTime topDate = doneDate;
    // While filtering, topId and topDate collect the highest DocID and the latest CDate of all
    // documents read.
    fresh.removeIf([&](const StoredDocument &d) {
        topId = std::max(topId, d.docId);
        if (d.cdate.isValid() && (!topDate.isValid() || d.cdate > topDate))
            topDate = d.cdate;
        // A document is kept when its id is above doneId or its valid CDate is later than
        // doneDate. Example: done up to 12 at time T; document 10 saved again after T is checked,
        // and document 10 with no date is not.
        return d.docId <= doneId &&
               (!d.cdate.isValid() || (doneDate.isValid() && d.cdate <= doneDate));
    });
    // One transaction: a document another writer changed meanwhile is read
    // as it is now.
    int moved = 0;
    if (!fresh.isEmpty()) {
        OwnTransaction transaction(*m_database);
        {
            Table t;
            t.setDatabase(m_database);
            t.setTableName(m_tableName);
            t.open();
            for (const StoredDocument &d : fresh) {
                // The record is read again in the table and skipped if it is gone or no longer in
                // the kTaskGroupTolmar group.
                if (!gotoDocument(t, d.docId) ||
                    intOf(t.fieldByName(kTaskGroup), 0) != kTaskGroupTolmar)
                    continue;
                QByteArray blob = t.fieldByName(kContainer)->asBytes();
                if (blob.isEmpty() || !isTemplate(blob))
                    continue;
                QBuffer buffer(&blob);
                buffer.open(QIODevice::ReadOnly);
                try {
                    // A blob that passes the workspace stream check stays a workspace, even if the
                    // recognizer called it a template.
                    WorkspaceStream::check(buffer);
                    continue; // a workspace after all
                } catch (const StreamError &) {
                }
                t.edit();
                // The document moves to the template group, so documentKindOf now counts it as a
                // template.
                t.fieldByName(kTaskGroup)->setAsInteger(kTaskGroupCommander);
                postOrCancel(t);
                ++moved;
            }
            t.close();
        }
        transaction.commit();
    }
    const QString line = id + u'\t' + QString::number(topId) + u'\t' +
                         (topDate.isValid() ? topDate.toString(Qt::ISODateWithMs) : QString());
    // The registry is written only when this store's line changes.
    if (at >= 0 && lines[at] == line)
        return moved;
    if (at >= 0)
        lines[at] = line;
    else
        lines << line;
    registry.writeString(usersettings::key(), valueName, lines.join(u'\n'));
    registry.sync();
    return moved;
}

// Texts ------------------------------------------------------------------------

QString DocumentStore::treeText(const StoredDocument &doc)
{
    // Tree nodes show at most the first 100 characters of the short description.
    return doc.shortDescription.left(kTreeTextLength);
}

QString DocumentStore::dateText(const StoredDocument &doc) const
{
    // Dates and owners are shown only when the store has a user; dates use the system locale's
    // short format.
    if (!m_user || !doc.cdate.isValid())
        return QString();
    return QLocale::system().toString(doc.cdate, QLocale::ShortFormat);
}

QString DocumentStore::ownerText(const StoredDocument &doc) const
{
    return m_user ? doc.owner : QString();
}

// Views ------------------------------------------------------------------------

StoredDocument DocumentStore::documentOf(const DataSet &view)
{
    StoredDocument d;
    // A view may lack fields, since a tree reads fewer; a missing field gives DocID 0, ParentID
    // -1, TaskGroup 0 and UserID -1.
    d.docId = intOf(view.findField(kDocId), 0);
    d.parentId = intOf(view.findField(kParentId), -1);
    if (Field *f = view.findField(kShortDescription))
        d.shortDescription = f->asString().trimmed();
    if (Field *f = view.findField(kDescription))
        d.description = f->asString().trimmed();
    d.taskGroup = intOf(view.findField(kTaskGroup), 0);
    if (Field *f = view.findField(kCDate); f && !f->isNull())
        d.cdate = f->asDateTime();
    d.userId = intOf(view.findField(kUserId), -1);
    return d;
}

void DocumentStore::attachView(DataSet &view, StoreWindow window)
{
    attach(view, window, false);
}

void DocumentStore::attachTree(DataSet &view, StoreWindow window)
{
    attach(view, window, true);
}

void DocumentStore::attach(DataSet &view, StoreWindow window, bool tree)
{
    // A listing never needs the documents themselves; a tree needs what
    // places and names a node and what the rights look at.
    static const QStringList treeFields = {kDocId, kParentId, kShortDescription, kTaskGroup,
                                           kUserId};
    // The fields to read can be set only on a Table that is not yet open; other views read
    // whatever they already have.
    if (auto *table = qobject_cast<Table *>(&view); table && !table->isActive())
        table->setFieldsToRead(tree ? treeFields : listedFields());
    // The three calculated fields are made once; an existing Owner field marks a view that already
    // has them.
    if (!tree && !view.findField(kOwner)) {
        view.createCalculatedField(kOwner, FieldType::String, kCalculatedLength);
        view.createCalculatedField(kPriorityStr, FieldType::String, kCalculatedLength);
        view.createCalculatedField(kApplication, FieldType::String, kCalculatedLength);
    }
    DataSetEvents events = view.events();
    // Rows are filtered through isListed for the chosen window, so a view shows what documents()
    // would list.
    events.onFilterRecord = [this, window](DataSet &ds) {
        return isListed(documentOf(ds), window);
    };
    if (!tree) {
        events.onCalcFields = [this](DataSet &ds) {
            StoredDocument d = documentOf(ds);
            fillCalculated(d);
            ds.fieldByName(kOwner)->setAsString(d.owner);
            ds.fieldByName(kPriorityStr)->setAsString(d.priorityStr);
            ds.fieldByName(kApplication)->setAsString(d.application);
        };
    }
    // Deleting through the view always throws, so deletions go through remove with its rights
    // check and its re-parenting of children.
    events.beforeDelete = [](DataSet &) {
        throw Error(QStringLiteral("Delete documents with the Delete record button."));
    };
    view.setEvents(events);
    view.setFiltered(true);
}

// Where the store lives ----------------------------------------------------------

QString StoreLocation::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Harnwick/store");
}

StoreLocation StoreLocation::configured()
{
    // When either the alias or the table is empty, the default folder and default table are used
    // and the location is marked as the default.
    StoreLocation l{usersettings::documentAlias(), usersettings::documentTable(), false};
    if (l.alias.isEmpty() || l.table.isEmpty())
        return {defaultFolder(), defaultTable(), true};
    return l;
}

std::unique_ptr<Database> openStoreDatabase(Session &session, const StoreLocation &location)
{
    // Only the default location gets its folder and table created; a configured location must
    // already hold the table.
    if (location.isDefault && !makePrivateFolder(location.alias))
        throw Error(QStringLiteral("Cannot make the folder %1 for the documents.")
                        .arg(QDir::toNativeSeparators(location.alias)));
    std::unique_ptr<Database> db = usersettings::usersDatabase(session, location.alias);
    db->connect();
    if (location.isDefault && !db->connection()->tableExists(location.table))
        DocumentStore::createTable(*db, location.table);
    // A temporary store checks the fields and throws when the table lacks any of them.
    DocumentStore(*db, location.table).checkFields();
    return db;
}

void loadStoredWorkspace(TTolmarDocs &docs, const QByteArray &container, int docId)
{
    if (container.isEmpty())
        throw refusal(storetext::kUnknownFormat);
    // A copy is made because QBuffer needs a non-const array to read from.
    QByteArray bytes = container;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        docs.LoadFromStream(buffer);
    } catch (const StreamError &) {
        // A stream error becomes an unknown-format refusal; other exceptions pass unchanged.
        throw refusal(storetext::kUnknownFormat);
    }
    // The DocID is set only after the load succeeds.
    docs.SetDocID(docId);
}

} // namespace dorvane
