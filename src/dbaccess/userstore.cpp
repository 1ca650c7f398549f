/*
 * Keeps the users table: it creates the table, checks its fields and names, logs users in and adds
 * users. It also sets or changes passwords and converts a table that stores plain passwords into
 * one with a PassHash column. UserStore works on a Database and a table name, connecting on demand
 * and opening a fresh Table for each call. Static helpers read and write fields of a caller's
 * DataSet, and attachRules installs events so an edited DataSet is checked and numbered when
 * posted. LoginFlow drives a login window over UserStore::login, counting failures and offering
 * administration once to owners and administrators.
 */
#include "dbaccess/userstore.h"

#include "common/codepage.h"
#include "common/errors.h"
#include "dbaccess/passwordhash.h"
#include "dbaccess/privatetable.h"
#include "dbaccess/usersettings.h"
#include "engine/connection.h"
#include "engine/database.h"
#include "engine/owntransaction.h"
#include "engine/rowwriter.h"
#include "engine/table.h"

#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace dorvane {

namespace {

const QString kId = QStringLiteral("ID");
const QString kName = QStringLiteral("Name");
const QString kPass = QStringLiteral("Pass");
const QString kPriority = QStringLiteral("Priority");
const QString kAccessRights = QStringLiteral("AccessRights");
const QString kTransferAR = QStringLiteral("TransferAR");
const QString kTaskGroup = QStringLiteral("TaskGroup");
const QString kPassHash = QStringLiteral("PassHash");
// Width of the Pass column; hashed tables fill it with random text of this length instead of the
// password.
constexpr int kPassLength = 15;

// A missing or null field reads as the fallback, so a table lacking an optional column still
// loads.
int intOf(const Field *field, int fallback)
{
    return !field || field->isNull() ? fallback : int(field->asInteger());
}

QString nameOf(DataSet &users)
{
    // Needs the Name field to exist; trimmed so trailing blanks count neither toward length nor in
    // comparisons.
    return users.fieldByName(kName)->asString().trimmed();
}

} // namespace

Field *UserStore::nameField(DataSet &users)
{
    return users.fieldByName(kName);
}

bool UserStore::isNameField(const Field &field)
{
    return field.fieldName().compare(kName, Qt::CaseInsensitive) == 0;
}

bool UserStore::isPriorityField(const Field &field)
{
    return field.fieldName().compare(kPriority, Qt::CaseInsensitive) == 0;
}

int UserStore::recordPriority(const DataSet &users)
{
    // A missing or null priority counts as a plain user's.
    return intOf(users.fieldByName(kPriority), kPriorityUser);
}

void UserStore::setRecordPriority(DataSet &users, int priority)
{
    users.fieldByName(kPriority)->setAsInteger(priority);
}

int UserStore::recordTaskGroup(const DataSet &users)
{
    return intOf(users.fieldByName(kTaskGroup), 0);
}

// Read as int, then taken as quint32, so an owner's stored -1 becomes 0xFFFFFFFF with every bit
// set.
UserStore::RightsMasks UserStore::recordRights(const DataSet &users)
{
    return {quint32(intOf(users.fieldByName(kAccessRights), 0)),
            quint32(intOf(users.fieldByName(kTransferAR), 0))};
}

void UserStore::setRecordRights(DataSet &users, RightsMasks masks)
{
    users.fieldByName(kAccessRights)->setAsInteger(qint32(masks.rights));
    users.fieldByName(kTransferAR)->setAsInteger(qint32(masks.transfer));
}

// Returns the first named index whose leading field is Priority, or an empty string; an unnamed
// index led by Priority is skipped.
QString UserStore::priorityIndex(Table &users)
{
    for (const IndexDef &ix : users.indexDefs()) {
        const QStringList fields = ix.fieldList();
        if (!ix.name.isEmpty() && !fields.isEmpty() &&
            fields.front().compare(kPriority, Qt::CaseInsensitive) == 0)
            return ix.name;
    }
    return QString();
}

QString PriorityName(int priority)
{
    switch (priority) {
    case kPriorityOwner:
        return QStringLiteral("Owner");
    case kPriorityAdministrator:
        return QStringLiteral("Administrator");
    case kPriorityUser:
        return QStringLiteral("User ");
    default:
        return QString();
    }
}

// Task group 1 gives the first name and 21 the last; 0, negatives and anything past the table read
// as unknown.
QString ApplicationName(int taskGroup)
{
    // clang-format off
    static const char *const kNames[] = {
        "Commander", "Accounting", "Payroll", "Stock", "Sales",
        "Purchasing", "Invoicing", "Customers", "Suppliers", "Cash desk",
        "Fixed assets", "Production", "Planning", "Reports", "Tolmar",
        "Archive", "Documents", "Mail", "Statistics", "Maintenance",
        "Administration",
    };
    // clang-format on
    if (taskGroup >= 1 && taskGroup <= int(std::size(kNames)))
        return QString::fromLatin1(kNames[taskGroup - 1]);
    return QStringLiteral("Unknown Application");
}

// Keeps at most kMaxAccessRights entries; a further non-blank line stops reading and sets
// *tooMany. Each line splits at its first semicolon: "ADM;Administration" gives code ADM and
// caption Administration, while "ADM" alone uses the code as its caption too.
QList<AccessRightDef> parseAccessRights(const QStringList &lines, bool *tooMany)
{
    QList<AccessRightDef> out;
    bool more = false;
    for (const QString &line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        if (out.size() == kMaxAccessRights) {
            more = true;
            break;
        }
        const qsizetype semi = line.indexOf(u';');
        AccessRightDef def;
        def.code = (semi < 0 ? line : line.left(semi)).trimmed();
        def.caption = semi < 0 ? def.code : line.mid(semi + 1).trimmed();
        out.append(def);
    }
    if (tooMany)
        *tooMany = more;
    return out;
}

UserStore::UserStore(Database &database, QString tableName)
    : m_database(&database), m_tableName(std::move(tableName))
{}

FieldDefs UserStore::newTableFields()
{
    // A new table has PassHash from the start, so keepsPlainText is false for it.
    return {
        FieldDef(kId, FieldType::Integer, 0, true),
        FieldDef(kName, FieldType::String, kNameSize),
        FieldDef(kPass, FieldType::String, kPassLength),
        FieldDef(kPriority, FieldType::SmallInt, 0, true),
        FieldDef(kAccessRights, FieldType::Integer),
        FieldDef(kTransferAR, FieldType::Integer),
        FieldDef(kTaskGroup, FieldType::SmallInt),
        FieldDef(kPassHash, FieldType::String, 128),
    };
}

IndexDefs UserStore::newTableIndexes()
{
    // The single key on ID, left unnamed so the database names it; convert reuses it to key a
    // converted table.
    return {IndexDef{QString(), kId, true, true}};
}

void UserStore::createTable(Database &database, const QString &tableName)
{
    createPrivateTable(database, tableName, newTableFields(), newTableIndexes());
}

void UserStore::checkName(const QString &name, int fieldSize)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        throw Error(QStringLiteral("The user name must not be empty."));
    // The login window takes as many characters as a new table's field.
    const int limit = fieldSize > 0 ? std::min(fieldSize, kNameSize) : kNameSize;
    // The length is taken after toSystemCp, not as the QString's character count.
    if (toSystemCp(trimmed).size() > limit)
        throw Error(QStringLiteral("The user name %1 is too long: a user name has at most %2 "
                                   "characters.")
                        .arg(trimmed)
                        .arg(limit));
}

void UserStore::checkName(const QString &name)
{
    // Connects on demand because the field definitions come from the connection, not from an open
    // table.
    if (!m_database->isConnected())
        m_database->connect();
    const FieldDefs defs = m_database->connection()->tableFieldDefs(m_tableName);
    const int at = indexOfFieldDef(defs, kName);
    // A table without a Name field gives size 0, which falls back to kNameSize.
    checkName(name, at < 0 ? 0 : defs[at].size);
}

QString UserStore::plainTextMessage()
{
    return QStringLiteral("Convert the users table first: it keeps passwords in plain text");
}

std::unique_ptr<Table> UserStore::openTable(bool readOnly)
{
    auto table = std::make_unique<Table>();
    table->setDatabase(m_database);
    table->setTableName(m_tableName);
    table->setReadOnly(readOnly);
    table->open();
    return table;
}

bool UserStore::hasField(const QString &name)
{
    if (!m_database->isConnected())
        m_database->connect();
    return indexOfFieldDef(m_database->connection()->tableFieldDefs(m_tableName), name) >= 0;
}

void UserStore::checkFields()
{
    if (!m_database->isConnected())
        m_database->connect();
    const FieldDefs defs = m_database->connection()->tableFieldDefs(m_tableName);
    QStringList missing;
    // PassHash is left out so plain-text tables pass here; keepsPlainText tells the two kinds
    // apart.
    for (const QString &name :
         {kId, kName, kPass, kPriority, kAccessRights, kTransferAR, kTaskGroup}) {
        if (indexOfFieldDef(defs, name) < 0)
            missing << name;
    }
    if (!missing.isEmpty())
        throw DatabaseError(QStringLiteral("The users table %1 lacks the fields %2.")
                                .arg(m_tableName, missing.join(QStringLiteral(", "))));
}

bool UserStore::keepsPlainText()
{
    return !hasField(kPassHash);
}

bool UserStore::isEmpty()
{
    // Opened read-only only to test for rows.
    return openTable(true)->isEmpty();
}

std::optional<UserSession> UserStore::login(const QString &name, const QString &password,
                                            int taskGroup)
{
    checkFields();
    const bool plain = keepsPlainText();
    // A blank name never logs in, even when some row has an empty name.
    const QString wanted = name.trimmed().toUpper();
    if (wanted.isEmpty())
        return std::nullopt;
    std::optional<UserSession> found;
    QString storedHash;
    {
        std::unique_ptr<Table> t = openTable(true);
        Field *fName = t->fieldByName(kName);
        Field *fPriority = t->fieldByName(kPriority);
        Field *fTaskGroup = t->fieldByName(kTaskGroup);
        Field *fPass = t->fieldByName(kPass);
        Field *fHash = plain ? nullptr : t->fieldByName(kPassHash);
        // The first row that passes every check below wins; names match after trimming, regardless
        // of case.
        for (t->first(); !t->eof(); t->next()) {
            if (fName->asString().trimmed().toUpper() != wanted)
                continue;
            const int priority = intOf(fPriority, kPriorityUser);
            // Rows with a negative priority never log in.
            if (priority < 0)
                continue;
            // Plain users are held to their own task group; owners and administrators pass for any
            // task group.
            if (priority > kPriorityAdministrator && intOf(fTaskGroup, 0) != taskGroup)
                continue;
            // Plain tables compare regardless of case; hashed ones go to passwordhash::verify with
            // the password as typed.
            const bool match = plain ? fPass->asString().toUpper() == password.toUpper()
                                     : passwordhash::verify(fHash->asString(), password);
            if (!match)
                continue;
            UserSession s;
            s.usersDatabase = m_database->databaseName();
            s.usersTable = m_tableName;
            s.loggedIn = true;
            // A missing or null ID reads as -1.
            s.userId = intOf(t->fieldByName(kId), -1);
            s.userName = fName->asString().trimmed();
            s.priority = priority;
            // The session carries the task group asked for, which for owners and administrators
            // may differ from the row's.
            s.taskGroup = taskGroup;
            s.accessRights = intOf(t->fieldByName(kAccessRights), 0);
            s.transferAR = intOf(t->fieldByName(kTransferAR), 0);
            found = s;
            // Kept so the rehash below finds this row again by ID and old hash together.
            if (fHash)
                storedHash = fHash->asString();
            break;
        }
    }
    if (found && !plain && passwordhash::needsRehash(storedHash)) {
        // Stronger costs than the stored hash was made with: the user's
        // password is at hand now, so the hash is made anew.  A table that
        // cannot be written keeps the old one, which still works.
        try {
            std::unique_ptr<Table> t = openTable(false);
            // Matching the old hash as well leaves the row alone if its hash changed since it was
            // read.
            if (t->locate(kId + u';' + kPassHash,
                          QVariantList{found->userId, storedHash.trimmed()})) {
                t->edit();
                t->fieldByName(kPassHash)->setAsString(passwordhash::hash(password));
                t->post();
            }
        } catch (const Error &) {
        }
    }
    return found;
}

QList<UserRight> UserStore::rights()
{
    QList<UserRight> out;
    std::unique_ptr<Table> t = openTable(true);
    Field *fId = t->fieldByName(kId);
    Field *fPriority = t->fieldByName(kPriority);
    for (t->first(); !t->eof(); t->next())
        out.append({intOf(fId, -1), intOf(fPriority, kPriorityUser)});
    return out;
}

QList<UserRecord> UserStore::users()
{
    // A table missing a column throws DatabaseError naming it before any row is read.
    checkFields();
    QList<UserRecord> out;
    std::unique_ptr<Table> t = openTable(true);
    for (t->first(); !t->eof(); t->next()) {
        UserRecord r;
        r.id = intOf(t->fieldByName(kId), -1);
        r.name = nameOf(*t);
        r.priority = intOf(t->fieldByName(kPriority), kPriorityUser);
        r.taskGroup = intOf(t->fieldByName(kTaskGroup), 0);
        r.accessRights = intOf(t->fieldByName(kAccessRights), 0);
        r.transferAR = intOf(t->fieldByName(kTransferAR), 0);
        out.append(r);
    }
    return out;
}

void UserStore::checkPassword(const QString &password) const
{
    // Only emptiness is checked; any other password is accepted here.
    if (password.isEmpty())
        throw Error(QStringLiteral("The password must not be empty."));
}

// One past the highest ID, nulls counting as 0: IDs 3, 7 and null give 8, and an empty table gives
// 1.
int UserStore::nextId()
{
    int top = 0;
    std::unique_ptr<Table> t = openTable(true);
    Field *fId = t->fieldByName(kId);
    for (t->first(); !t->eof(); t->next())
        top = std::max(top, intOf(fId, 0));
    return top + 1;
}

int UserStore::addUser(const NewUser &user)
{
    checkFields();
    // Adding needs the PassHash column, so a plain table must be converted first.
    if (keepsPlainText())
        throw Error(plainTextMessage());
    const QString name = user.name.trimmed();
    checkName(name);
    checkPassword(user.password);
    // Only owner, administrator and user priorities are accepted.
    if (user.priority < kPriorityOwner || user.priority > kPriorityUser)
        throw Error(QStringLiteral("The priority must be 0, 1 or 2."));
    // Names are unique regardless of case: adding "ADMIN" fails when "Admin" exists.
    for (const UserRecord &r : users()) {
        if (r.name.compare(name, Qt::CaseInsensitive) == 0)
            throw Error(QStringLiteral("A user named %1 exists already.").arg(r.name));
    }
    const QString hash = passwordhash::hash(user.password);
    std::unique_ptr<Table> t = openTable(false);
    // nextId is read and the row posted inside this transaction, so the ID and the insert go
    // together.
    OwnTransaction transaction(*m_database);
    const int id = nextId();
    t->append();
    try {
        const bool owner = user.priority == kPriorityOwner;
        t->fieldByName(kId)->setAsInteger(id);
        t->fieldByName(kName)->setAsString(name);
        // Pass gets random text, so that column holds no usable password.
        t->fieldByName(kPass)->setAsString(passwordhash::randomText(kPassLength));
        t->fieldByName(kPassHash)->setAsString(hash);
        t->fieldByName(kPriority)->setAsInteger(user.priority);
        // An owner's masks are stored as -1, every bit set, whatever the caller asked.
        t->fieldByName(kAccessRights)->setAsInteger(owner ? -1 : user.accessRights);
        t->fieldByName(kTransferAR)->setAsInteger(owner ? -1 : user.transferAR);
        t->fieldByName(kTaskGroup)->setAsInteger(user.taskGroup);
        // The hook may set further fields before the post; if it throws, the row is cancelled and
        // the exception leaves without the commit below.
        if (onAddNewPassword)
            onAddNewPassword(*this, *t);
        t->post();
    } catch (...) {
        t->cancel();
        throw;
    }
    t->close();
    transaction.commit();
    return id;
}

void UserStore::changePassword(const QString &name, const QString &oldPassword,
                               const QString &newPassword, const QString &repeated)
{
    checkFields();
    if (keepsPlainText())
        throw Error(plainTextMessage());
    std::unique_ptr<Table> t = openTable(false);
    Field *fName = t->fieldByName(kName);
    Field *fHash = t->fieldByName(kPassHash);
    bool found = false;
    // The first row whose trimmed name matches exactly, case included, and whose hash verifies the
    // old password is the one edited.
    for (t->first(); !t->eof(); t->next()) {
        if (fName->asString().trimmed() == name.trimmed() &&
            passwordhash::verify(fHash->asString(), oldPassword)) {
            found = true;
            break;
        }
    }
    // Checked before the new passwords, so a wrong name or old password reports "Unknown password"
    // whatever the new ones are.
    if (!found)
        throw Error(QStringLiteral("Unknown password"));
    if (newPassword.isEmpty() || newPassword != repeated)
        throw Error(QStringLiteral("New password is not accepted"));
    const QString hash = passwordhash::hash(newPassword);
    // The table still stands on the row found above.
    t->edit();
    fHash->setAsString(hash);
    t->fieldByName(kPass)->setAsString(passwordhash::randomText(kPassLength));
    t->post();
}

void UserStore::setPassword(int id, const QString &password)
{
    checkFields();
    if (keepsPlainText())
        throw Error(plainTextMessage());
    checkPassword(password);
    std::unique_ptr<Table> t = openTable(false);
    // locate leaves the table on that user's row for the edit below.
    if (!t->locate(kId, id))
        throw Error(QStringLiteral("There is no user with the ID %1.").arg(id));
    const QString hash = passwordhash::hash(password);
    t->edit();
    t->fieldByName(kPassHash)->setAsString(hash);
    t->fieldByName(kPass)->setAsString(passwordhash::randomText(kPassLength));
    t->post();
}

// Unlike setPassword this only fills the caller's DataSet and does not post, so checkRecord later
// sees a non-empty PassHash.
void UserStore::setRecordPassword(DataSet &users, const QString &password)
{
    if (keepsPlainText())
        throw Error(plainTextMessage());
    checkPassword(password);
    const QString hash = passwordhash::hash(password);
    // A record already being edited or inserted stays in that state; any other is put into edit.
    if (users.state() != DataSetState::Edit && users.state() != DataSetState::Insert)
        users.edit();
    users.fieldByName(kPassHash)->setAsString(hash);
    users.fieldByName(kPass)->setAsString(passwordhash::randomText(kPassLength));
}

void UserStore::checkRecord(DataSet &users, int taskGroup, int minimumPriority)
{
    const bool inserting = users.state() == DataSetState::Insert;
    // On a plain table existing rows may still be edited, but no new row inserted.
    const bool plain = !users.findField(kPassHash);
    if (plain && inserting)
        throw Error(plainTextMessage());
    const QString name = nameOf(users);
    checkName(name, users.fieldByName(kName)->size());
    // A new record compares against every stored row, since -1 matches no ID read from them.
    const int ownId = inserting ? -1 : intOf(users.fieldByName(kId), -1);
    for (const UserRecord &r : this->users()) {
        if (r.id != ownId && r.name.compare(name, Qt::CaseInsensitive) == 0)
            throw Error(QStringLiteral("A user named %1 exists already.").arg(r.name));
    }
    // Hashed tables need a password before a row is posted; setRecordPassword sets it.
    if (!plain && users.fieldByName(kPassHash)->asString().trimmed().isEmpty())
        throw Error(QStringLiteral("Set a password for the user %1 first.").arg(name));
    Field *fPriority = users.fieldByName(kPriority);
    // A null priority becomes a plain user's before the range check.
    if (fPriority->isNull())
        fPriority->setAsInteger(kPriorityUser);
    const int priority = int(fPriority->asInteger());
    // minimumPriority bars higher ranks: with minimumPriority 1 an owner's 0 is refused.
    if (priority < minimumPriority || priority > kPriorityUser)
        throw Error(QStringLiteral("The priority %1 cannot be given here.").arg(priority));
    for (const QString &mask : {kAccessRights, kTransferAR}) {
        Field *f = users.fieldByName(mask);
        // Owners get -1 in both masks; other users keep theirs, with null read as no rights.
        if (priority == kPriorityOwner)
            f->setAsInteger(-1);
        else if (f->isNull())
            f->setAsInteger(0);
    }
    Field *fTaskGroup = users.fieldByName(kTaskGroup);
    // New records always take the given task group; edited ones keep theirs unless it is null.
    if (inserting || fTaskGroup->isNull())
        fTaskGroup->setAsInteger(taskGroup);
}

// Installs events on the caller's DataSet: new records get defaults and each post runs
// checkRecord. An insert gets its ID from nextId inside a transaction that afterPost commits and
// onPostError drops. The shared_ptr gives the lambdas one shared slot for that transaction.
void UserStore::attachRules(DataSet &users, int taskGroup, int minimumPriority)
{
    // The transaction a new record's ID is taken in, open from the ID's
    // reading to the end of the post.
    auto transaction = std::make_shared<std::unique_ptr<OwnTransaction>>();
    // A new record's ID is given while it is posted.
    if (Field *id = users.findField(kId))
        id->setRequired(false);
    // Starts from the DataSet's current events, so handlers not set here are kept.
    DataSetEvents events = users.events();
    // A new user starts as a plain user of this application with no rights,
    // which is what the window shows before anything is chosen.
    events.onNewRecord = [taskGroup](DataSet &ds) {
        ds.fieldByName(kPriority)->setAsInteger(kPriorityUser);
        ds.fieldByName(kTaskGroup)->setAsInteger(taskGroup);
        ds.fieldByName(kAccessRights)->setAsInteger(0);
        ds.fieldByName(kTransferAR)->setAsInteger(0);
    };
    // Captures this, so the UserStore must outlive any post of this DataSet.
    events.beforePost = [this, taskGroup, minimumPriority, transaction](DataSet &ds) {
        checkRecord(ds, taskGroup, minimumPriority);
        // Edits keep their ID and open no transaction.
        if (ds.state() != DataSetState::Insert)
            return;
        *transaction = std::make_unique<OwnTransaction>(*m_database);
        try {
            ds.fieldByName(kId)->setAsInteger(nextId());
            if (onAddNewPassword)
                onAddNewPassword(*this, ds);
        } catch (...) {
            // reset destroys the transaction uncommitted, so a failed hook leaves none open for
            // afterPost.
            transaction->reset();
            throw;
        }
    };
    // Only an insert leaves a transaction here; after an edit the slot is empty.
    events.afterPost = [transaction](DataSet &) {
        if (*transaction) {
            (*transaction)->commit();
            transaction->reset();
        }
    };
    events.onPostError = [transaction](DataSet &, const DatabaseError &) {
        transaction->reset();
        // The post fails and the transaction is destroyed without a commit.
        return PostErrorAction::Fail;
    };
    users.setEvents(events);
}

// Looks first for a listed name equal to the stored one regardless of case, then for a listed file
// whose base name matches, so "users" finds "Users.db". Without either, it returns the stored
// name.
QString UserStore::actualTableName()
{
    const QStringList names = m_database->connection()->tableNames(TableListOptions());
    for (const QString &n : names) {
        if (n.compare(m_tableName, Qt::CaseInsensitive) == 0)
            return n;
    }
    for (const QString &n : names) {
        if (QFileInfo(n).completeBaseName().compare(m_tableName, Qt::CaseInsensitive) == 0)
            return n;
    }
    return m_tableName;
}

void UserStore::convert(const std::function<void()> &midway)
{
    checkFields();
    // A table that already has PassHash is left as it is, so calling convert again does nothing.
    if (!keepsPlainText())
        return;
    Connection *conn = m_database->connection();
    const QString actual = actualTableName();
    FieldDefs defs = conn->tableFieldDefs(actual);
    IndexDefs indexes;
    for (IndexDef ix : conn->tableIndexDefs(actual)) {
        // Index names are the database's on SQL servers: the converted
        // table keeps its key and lets the server name it.
        if (!conn->hasTableMaintenance()) {
            if (!ix.primary)
                continue;
            ix.name.clear();
        }
        indexes.append(ix);
    }
    // PassHash goes last, so its slot is size - 1 and every earlier column is copied from the old
    // table.
    defs.append(FieldDef(kPassHash, FieldType::String, 128));
    QStringList names;
    for (const FieldDef &f : defs)
        names << f.name;
    const int passAt = indexOfFieldDef(defs, kPass);
    const int hashAt = int(defs.size()) - 1;

    std::vector<Record> rows;
    QSet<qint64> ids;
    bool idsUnique = true;
    {
        std::unique_ptr<Table> t = openTable(true);
        const int idAt = indexOfFieldDef(defs, kId);
        for (t->first(); !t->eof(); t->next()) {
            Record r(int(defs.size()));
            // The hash slot stays empty here and is filled below.
            for (int i = 0; i < hashAt; ++i)
                r[i] = t->fieldByName(defs[i].name)->value();
            // A null or repeated ID clears idsUnique: IDs 1, 2, 2 keep the table from being keyed
            // on ID.
            if (r[idAt].isNull() || ids.contains(r[idAt].toLongLong()))
                idsUnique = false;
            else
                ids.insert(r[idAt].toLongLong());
            rows.push_back(std::move(r));
        }
    }
    // A table without a key cannot be edited on an SQL server: the
    // converted one is keyed on ID, unless its IDs repeat.
    const bool keyed =
        std::any_of(indexes.begin(), indexes.end(), [](const IndexDef &ix) { return ix.primary; });
    if (!keyed && idsUnique)
        indexes.prepend(newTableIndexes().front());
    for (Record &r : rows) {
        // Each stored plain password is hashed as it stands, and Pass is overwritten with random
        // text.
        r[hashAt] = passwordhash::hash(r[passAt].toString());
        r[passAt] = passwordhash::randomText(kPassLength);
    }

    const QFileInfo info(actual);
    // "users" becomes "users_conv" and "users.db" becomes "users_conv.db".
    const QString beside = info.suffix().isEmpty()
                               ? actual + QStringLiteral("_conv")
                               : info.completeBaseName() + QStringLiteral("_conv.") + info.suffix();
    // SQLite keeps a dropped table's pages in the file until they are
    // reused: zeroed, the plain passwords leave no trace there.
    if (m_database->driverName().compare(QLatin1String("SQLITE"), Qt::CaseInsensitive) == 0)
        conn->execute(QStringLiteral("PRAGMA secure_delete = ON"), QueryParams());
    // Creating, filling, deleting and renaming all fall in this one transaction, committed only
    // after the rename.
    OwnTransaction transaction(*m_database);
    // The converted table is private from its making, its final name
    // included where renaming copies.
    const PrivateTableScope privateFiles(*m_database);
    conn->createTable(beside, defs, indexes);
    {
        std::unique_ptr<RowWriter> writer = conn->openRowWriter(beside, names);
        if (!rows.empty())
            writer->writeRows(rows, 0, rows.size());
        // The writer is finished and destroyed in its own scope before the old table is deleted.
        writer->finish();
    }
    conn->deleteTable(actual);
    // midway runs after the old table is gone and before the new one takes its name.
    if (midway)
        midway();
    conn->renameTable(beside, actual);
    transaction.commit();
}

// At least one attempt is allowed, even when attempts is 0 or less.
LoginFlow::LoginFlow(UserStore &store, int taskGroup, int attempts)
    : m_store(&store), m_taskGroup(taskGroup), m_attempts(std::max(1, attempts))
{}

LoginFlow::Step LoginFlow::ok(const QString &name, const QString &password)
{
    // Remembered before checking, so the name is kept even when the login fails.
    if (!name.trimmed().isEmpty())
        usersettings::setLastUserName(name.trimmed());
    // Every press starts logged out with no offer showing.
    m_session.loggedIn = false;
    m_offered = false;
    const std::optional<UserSession> found = m_store->login(name, password, m_taskGroup);
    if (!found) {
        m_session = UserSession();
        ++m_failures;
        // With 3 attempts, failures 1 and 2 give TryAgain and the third gives Refused.
        return m_failures < m_attempts ? Step::TryAgain : Step::Refused;
    }
    m_session = *found;
    // An owner or administrator is stopped once with the offer, keeping the session but not logged
    // in; m_administration stays set, so the next successful OK logs in.
    if (found->priority <= kPriorityAdministrator && !m_administration) {
        m_administration = true;
        m_offered = true;
        m_session.loggedIn = false;
        return Step::OfferAdministration;
    }
    return Step::LoggedIn;
}

QString LoginFlow::notice() const
{
    // Text appears only when the last OK ended in OfferAdministration.
    return m_offered ? QStringLiteral("Press OK again to log in, or Administration") : QString();
}

} // namespace dorvane
