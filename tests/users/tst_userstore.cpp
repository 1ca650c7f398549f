// The users table without windows: logins, attempts, new users and their
// IDs, passwords that never reach a field in clear, and the conversion of a
// table that keeps them in clear, on SQLite, a folder and PostgreSQL.

#include "common/errors.h"
#include "dbaccess/passwordhash.h"
#include "dbaccess/usersettings.h"
#include "support/requirement.h"
#include "userfixture.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QtTest>
#include <sodium.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dorvane;
using namespace usertest;

namespace {

// Every password a test types, so the checks for plain text can look for each one. By index: 0
// Boss, 1 Ann, 2 Uwe, 3 Otto, 4 the user Neg that the login test writes past the store, 5 the new
// password given to Uwe.
const QStringList kTyped = {"Secret7", "admPass", "uwePw", "ottoPw", "negPw", "Changed9"};

// Boss (owner, 15), Ann (administrator, 3), Uwe (user, 15), Otto (user, 3).
void addStandardUsers(UserStore &store)
{
    // The order of adding fixes the IDs: Boss 1, Ann 2, Uwe 3, Otto 4. The login rows and the
    // rights list in noPlainPassword expect exactly these.
    store.addUser({QStringLiteral("Boss"), kTyped[0], kPriorityOwner, 15, 0, 0});
    store.addUser({QStringLiteral("Ann"), kTyped[1], kPriorityAdministrator, 3, 5, 1});
    store.addUser({QStringLiteral("Uwe"), kTyped[2], kPriorityUser, 15, 6, 0});
    store.addUser({QStringLiteral("Otto"), kTyped[3], kPriorityUser, 3, 0, 0});
}

// Returns the message of an Error that f throws, or an empty string when f returns normally. Tests
// use the empty result to mean that f succeeded. An exception of any other type passes through.
QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Error &e) {
        return e.message();
    }
    return QString();
}

// One data row per back end, named by kindName, so each data-driven test runs three times. Rows
// whose back end is unavailable are skipped by DORVANE_REQUIRE inside the test.
void addKinds()
{
    QTest::addColumn<Kind>("kind");
    for (Kind k : {Kind::Sqlite, Kind::Folder, Kind::Postgres})
        QTest::newRow(kindName(k)) << k;
}

// No field of the table, and no byte of its files, holds a typed password
// in any letter case.
void checkNoPlainPassword(UserDatabase &u, const QString &table, const QStringList &typed)
{
    // The match ignores letter case because a login accepts a password in any case. A stored copy
    // in capitals would give the password away just as well.
    for (const QString &value : u.allValues(table)) {
        for (const QString &p : typed)
            QVERIFY2(!value.contains(p, Qt::CaseInsensitive), qPrintable(value));
    }
    // The database files are also read as raw bytes, so a password left outside any field is
    // caught too. Both sides are put into capitals before searching. The callers disconnect around
    // this check and connect again afterwards.
    for (const QString &file : u.files()) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll().toUpper();
        for (const QString &p : typed)
            QVERIFY2(!bytes.contains(p.toUpper().toUtf8()), qPrintable(file + u' ' + p));
    }
}

} // namespace

// Most slots build their own database and table, so one test's users never reach another. The
// login slot is the exception: it keeps one table for all its data rows.
class TestUserStore : public QObject
{
    Q_OBJECT

private slots:
    // The names and the rights list need no table. PriorityName(2) keeps a trailing space. Any
    // application number without a name gives the same text, whether it is 0 or 22.
    void names()
    {
        QCOMPARE(PriorityName(0), QStringLiteral("Owner"));
        QCOMPARE(PriorityName(2), QStringLiteral("User "));
        QCOMPARE(ApplicationName(15), QStringLiteral("Tolmar"));
        QCOMPARE(ApplicationName(0), QStringLiteral("Unknown Application"));
        QCOMPARE(ApplicationName(22), QStringLiteral("Unknown Application"));
        QStringList lines;
        // There are 34 lines, two more than the 32 rights that parseAccessRights keeps. It should
        // set tooMany, keep the first 32 and end with R31.
        for (int i = 0; i < 34; ++i)
            lines << QStringLiteral("R%1;Right %1").arg(i);
        bool tooMany = false;
        const QList<AccessRightDef> rights = parseAccessRights(lines, &tooMany);
        QVERIFY(tooMany);
        QCOMPARE(rights.size(), 32);
        QCOMPARE(rights[31], (AccessRightDef{"R31", "Right 31"}));
    }

    // A damaged or empty hash fails like a wrong password; the hash keeps
    // the algorithm and costs, and is of the password in capitals.
    void hashes()
    {
        const QString h = passwordhash::hash(QStringLiteral("Abc"));
        // The stored text starts with the algorithm name, which lets needsRehash read the costs
        // back out of it later.
        QVERIFY(h.startsWith(QLatin1String("$argon2id$")));
        // "Abc" and "aBC" are both hashed in capitals as ABC, so they verify against each other.
        // "abd" gives ABD, which differs and fails.
        QVERIFY(passwordhash::verify(h, QStringLiteral("aBC")));
        QVERIFY(!passwordhash::verify(h, QStringLiteral("abd")));
        QVERIFY(!passwordhash::needsRehash(h));
        QString damaged = h;
        // Changes one character near the end, inside the hash. An 'A' becomes 'B' and any other
        // character becomes 'A', so the text always changes.
        damaged[damaged.size() - 3] = damaged[damaged.size() - 3] == u'A' ? u'B' : u'A';
        QVERIFY(!passwordhash::verify(damaged, QStringLiteral("abc")));
        // A hash cut to its first 20 characters must fail like a wrong password and not throw.
        QVERIFY(!passwordhash::verify(h.left(20), QStringLiteral("abc")));
        QVERIFY(!passwordhash::verify(QString(), QString()));
        // This text is not a usable hash, but its cost fields (m=8, t=1) are below the current
        // ones, so needsRehash must still say it needs renewing.
        QVERIFY(passwordhash::needsRehash(QStringLiteral("$argon2id$v=19$m=8,t=1,p=1$xx$yy")));
        QCOMPARE(passwordhash::randomText(15).size(), 15);
    }

    // Each row is one login against addStandardUsers plus the user Neg. Only the ID decides
    // whether the login is accepted; the priority column is read only for accepted rows. Boss logs
    // into task group 9 and Ann into 15, neither being his or her own group, and both are let in.
    // Otto, a user of group 3, is refused in 15.
    void login_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("taskGroup");
        QTest::addColumn<int>("id"); // -1: refused
        QTest::addColumn<int>("priority");
        QTest::newRow("owner, other case") << "bOSS"
                                           << "sECRET7" << 15 << 1 << 0;
        QTest::newRow("owner in another application") << "Boss"
                                                      << "Secret7" << 9 << 1 << 0;
        QTest::newRow("administrator of another application") << "ann"
                                                              << "ADMPASS" << 15 << 2 << 1;
        QTest::newRow("user of this application") << "Uwe"
                                                  << "uwepw" << 15 << 3 << 2;
        QTest::newRow("user of another application") << "Otto"
                                                     << "ottoPw" << 15 << -1 << 2;
        QTest::newRow("user in his own application") << "Otto"
                                                     << "ottoPw" << 3 << 4 << 2;
        QTest::newRow("wrong password") << "Uwe"
                                        << "uwePx" << 15 << -1 << 2;
        QTest::newRow("another user's password") << "Uwe"
                                                 << "Secret7" << 15 << -1 << 2;
        QTest::newRow("negative priority") << "Neg"
                                           << "negPw" << 15 << -1 << 2;
        QTest::newRow("empty name") << ""
                                    << "" << 15 << -1 << 2;
        QTest::newRow("empty password") << "Uwe"
                                        << "" << 15 << -1 << 2;
        QTest::newRow("unknown name") << "Nobody"
                                      << "Secret7" << 15 << -1 << 2;
    }
    void login()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(int, taskGroup);
        QFETCH(int, id);
        QFETCH(int, priority);
        // Static, so that every data row uses the same table. The made flag fills that table
        // during the first row only, and the rows after it log in against what is already there.
        static UserDatabase u(Kind::Sqlite);
        static bool made = false;
        // Built for each row, and before the table exists on the first row, so constructing a
        // UserStore cannot require an existing table.
        UserStore store(u.db(), QStringLiteral("users"));
        if (!made) {
            UserStore::createTable(u.db(), QStringLiteral("users"));
            addStandardUsers(store);
            // A negative priority can only come from outside the program.
            Table t;
            t.setDatabase(&u.db());
            t.setTableName(QStringLiteral("users"));
            t.open();
            t.append();
            t.fieldByName(u"Name")->setAsString(QStringLiteral("Neg"));
            t.fieldByName(u"ID")->setAsInteger(5);
            t.fieldByName(u"Priority")->setAsInteger(-1);
            t.fieldByName(u"TaskGroup")->setAsInteger(15);
            t.fieldByName(u"PassHash")->setAsString(passwordhash::hash(kTyped[4]));
            t.post();
            made = true;
        }
        const std::optional<UserSession> s = store.login(name, password, taskGroup);
        // A row with ID -1 expects no session at all. A refusal is an empty optional, not an
        // exception.
        QCOMPARE(s.has_value(), id >= 0);
        if (!s)
            return;
        QVERIFY(s->loggedIn);
        QCOMPARE(s->userId, id);
        QCOMPARE(s->priority, priority);
        // The session carries the task group that was asked for, not the stored one. Boss, stored
        // with 15, gets 9 in that row.
        QCOMPARE(s->taskGroup, taskGroup);
        // Whatever masks are stored for an owner, his session holds -1 in both.
        if (priority == kPriorityOwner)
            QVERIFY(s->accessRights == -1 && s->transferAR == -1);
    }

    // OK in the login window: two attempts; an owner or administrator is
    // offered the administration first; nobody is logged in before.
    void loginFlow()
    {
        // A default session is nobody: not logged in, userId -1, priority of a plain user. The
        // windows' tests expect these same values after a refusal.
        const UserSession nobody;
        QVERIFY(!nobody.loggedIn);
        QCOMPARE(nobody.userId, -1);
        QCOMPARE(nobody.priority, kPriorityUser);

        UserDatabase u(Kind::Sqlite);
        UserStore::createTable(u.db(), QStringLiteral("users"));
        UserStore store(u.db(), QStringLiteral("users"));
        // A new table is empty, and a login against it is an ordinary refusal rather than an
        // error.
        QVERIFY(store.isEmpty());
        QVERIFY(!store.login(QStringLiteral("x"), QStringLiteral("y"), 15));
        addStandardUsers(store);
        QVERIFY(!store.isEmpty());

        // With the limit of 2 used here, the first wrong password gives TryAgain and the second
        // gives Refused.
        LoginFlow refused(store, 15, 2);
        QCOMPARE(refused.ok(QStringLiteral("Uwe"), QStringLiteral("bad")),
                 LoginFlow::Step::TryAgain);
        QCOMPARE(refused.ok(QStringLiteral("Uwe"), QStringLiteral("bad")),
                 LoginFlow::Step::Refused);
        QVERIFY(!refused.session().loggedIn);
        // The typed name is remembered even though the login was refused.
        QCOMPARE(usersettings::lastUserName(), QStringLiteral("Uwe"));

        LoginFlow user(store, 15, 2);
        QCOMPARE(user.ok(QStringLiteral("Uwe"), QStringLiteral("bad")), LoginFlow::Step::TryAgain);
        // The earlier failure does not stop a right password on the last allowed attempt, and the
        // name matches in another case.
        QCOMPARE(user.ok(QStringLiteral("uwe"), kTyped[2]), LoginFlow::Step::LoggedIn);
        QVERIFY(user.session().loggedIn);
        QCOMPARE(user.session().userId, 3);

        QVERIFY(user.notice().isEmpty());

        LoginFlow admin(store, 15, 2);
        QVERIFY(admin.notice().isEmpty());
        // A correct administrator's login first offers the administration without logging in, and
        // shows the notice. The same OK again then logs her in and clears the notice.
        QCOMPARE(admin.ok(QStringLiteral("Ann"), kTyped[1]), LoginFlow::Step::OfferAdministration);
        QVERIFY(admin.administrationEnabled());
        QVERIFY(!admin.session().loggedIn);
        QCOMPARE(admin.notice(), QStringLiteral("Press OK again to log in, or Administration"));
        QCOMPARE(admin.ok(QStringLiteral("Ann"), kTyped[1]), LoginFlow::Step::LoggedIn);
        QCOMPARE(admin.session().priority, kPriorityAdministrator);
        QVERIFY(admin.notice().isEmpty());
        // A refusal after the offer says nothing of pressing OK again.
        LoginFlow slip(store, 15, 3);
        QCOMPARE(slip.ok(QStringLiteral("Ann"), kTyped[1]), LoginFlow::Step::OfferAdministration);
        QCOMPARE(slip.ok(QStringLiteral("Ann"), QStringLiteral("bad")), LoginFlow::Step::TryAgain);
        QVERIFY(slip.notice().isEmpty());
    }

    // A table that cannot be read logs nobody in and says why; one lacking
    // fields names them.
    void unreadableTable()
    {
        UserDatabase u(Kind::Sqlite);
        UserStore missing(u.db(), QStringLiteral("nothere"));
        // A table that does not exist makes login throw DatabaseError instead of returning no
        // session.
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 missing.login(QStringLiteral("a"), QStringLiteral("b"), 15));
        // The table has ID, Name and a Pass field, but none of the other fields the store reads.
        // The message must name exactly those, in this order and joined by commas.
        u.db().connection()->createTable(QStringLiteral("thin"),
                                         {FieldDef(QStringLiteral("ID"), FieldType::Integer),
                                          FieldDef(QStringLiteral("Name"), FieldType::String, 15),
                                          FieldDef(QStringLiteral("Pass"), FieldType::String, 15)},
                                         {});
        UserStore thin(u.db(), QStringLiteral("thin"));
        const QString message =
            errorOf([&] { thin.login(QStringLiteral("a"), QStringLiteral("b"), 15); });
        QVERIFY2(message.contains(QLatin1String("Priority, AccessRights, TransferAR, TaskGroup")),
                 qPrintable(message));
    }

    // New users: names required and unique in any case, passwords required;
    // the password change asks for the old password and the new one twice.
    void newUsersAndPasswordChange()
    {
        UserDatabase u(Kind::Sqlite);
        UserStore::createTable(u.db(), QStringLiteral("users"));
        UserStore store(u.db(), QStringLiteral("users"));
        addStandardUsers(store);
        QVERIFY(!errorOf([&] {
                     // Uwe already exists. A name is refused when it equals a stored name in any
                     // case.
                     store.addUser({QStringLiteral("UWE"), QStringLiteral("x")});
                 }).isEmpty());
        QVERIFY(!errorOf([&] {
                     store.addUser({QStringLiteral("  "), QStringLiteral("x")});
                 }).isEmpty());
        QVERIFY(!errorOf([&] { store.addUser({QStringLiteral("Eve"), QString()}); }).isEmpty());
        // None of the three refused adds left a record behind.
        QCOMPARE(store.users().size(), 4);

        QCOMPARE(errorOf([&] {
                     store.changePassword(QStringLiteral("Uwe"), QStringLiteral("nope"),
                                          QStringLiteral("a"), QStringLiteral("a"));
                 }),
                 QStringLiteral("Unknown password"));
        // A new password that differs from its repetition is refused, after the old password was
        // accepted.
        QCOMPARE(errorOf([&] {
                     store.changePassword(QStringLiteral("Uwe"), kTyped[2], QStringLiteral("a"),
                                          QStringLiteral("b"));
                 }),
                 QStringLiteral("New password is not accepted"));
        QCOMPARE(errorOf([&] {
                     store.changePassword(QStringLiteral("Uwe"), kTyped[2], QString(), QString());
                 }),
                 QStringLiteral("New password is not accepted"));
        // After the change, only the new password logs in and the old one is refused.
        store.changePassword(QStringLiteral("Uwe"), kTyped[2], kTyped[5], kTyped[5]);
        QVERIFY(!store.login(QStringLiteral("Uwe"), kTyped[2], 15));
        QVERIFY(store.login(QStringLiteral("Uwe"), kTyped[5], 15));
    }

    // A name longer than the Name field is refused, naming the limit,
    // never cut: two names that share the first 15 characters stay two
    // users.  Characters count as the table keeps them, one byte each in
    // Windows-1250; a wider field still keeps to what the login window
    // takes, a narrower one to its own size.
    void nameLimit()
    {
        // The folder back end keeps names in Windows-1250, where each character is one byte. That
        // is the case in which counting bytes and counting characters would give different limits.
        UserDatabase u(Kind::Folder);
        UserStore::createTable(u.db(), QStringLiteral("USERS"));
        UserStore store(u.db(), QStringLiteral("USERS"));
        const QString fifteen = QStringLiteral("Maximilian_Berg");
        QCOMPARE(fifteen.size(), 15);
        store.addUser({fifteen, QStringLiteral("pw1"), kPriorityUser, 15});
        // Seventeen characters are refused whole, not cut to fifteen, so the name cannot fall onto
        // the user who has the fifteen-character prefix.
        const QString error = errorOf([&] {
            store.addUser(
                {fifteen + QStringLiteral("er"), QStringLiteral("pw2"), kPriorityUser, 15});
        });
        QCOMPARE(error, QStringLiteral("The user name Maximilian_Berger is too long: a user "
                                       "name has at most 15 characters."));
        // Fifteen letters of the code page, 27 bytes in UTF-8.
        const QString czech = QStringLiteral("ŽluťoučkýKůňÚpě");
        QCOMPARE(czech.size(), 15);
        // Accepted because it counts 15 characters in the code page, although it is 27 bytes in
        // UTF-8.
        store.addUser({czech, QStringLiteral("pw3"), kPriorityUser, 15});
        QCOMPARE(store.users().size(), 2);
        QCOMPARE(store.users().last().name, czech);
        QVERIFY(store.login(fifteen, QStringLiteral("pw1"), 15));
        // Nothing was stored under the longer name, and the user with the fifteen-character name
        // does not answer to it either.
        QVERIFY(!store.login(fifteen + QStringLiteral("er"), QStringLiteral("pw2"), 15));

        // Each pair is the size of the Name field and the expected limit. A field of 30 still
        // allows only 15, the most the login window takes, while a field of 10 allows 10.
        for (const auto &[size, limit] : {std::pair{30, 15}, std::pair{10, 10}}) {
            const QString table = QStringLiteral("NAMES%1").arg(size);
            FieldDefs defs = UserStore::newTableFields();
            // The field at index 1 is the one holding the name, as the limits checked below show.
            defs[1].size = size;
            u.db().connection()->createTable(table, defs, UserStore::newTableIndexes());
            UserStore other(u.db(), table);
            QVERIFY(errorOf([&] { other.checkName(QString(limit, u'n')); }).isEmpty());
            QVERIFY(errorOf([&] {
                        other.checkName(QString(limit + 1, u'n'));
                    }).contains(QStringLiteral("at most %1 characters").arg(limit)));
        }
        // A name of blanks only is refused by the two-argument form as well.
        QVERIFY(!errorOf([&] { UserStore::checkName(QStringLiteral("   "), 0); }).isEmpty());
    }

    // The users table's files are private from their making: 0600, or 0660
    // in a folder whose group shares it (set-group-ID); a converted table
    // too.  The process's umask is as it was afterwards.
    void privateFiles()
    {
        // The mask is set to allow files readable by group and others, so private modes must come
        // from the store and not from the mask. The guard brings the previous mask back even when
        // the test fails.
        const mode_t previous = ::umask(022);
        const auto restore = qScopeGuard([previous] { ::umask(previous); });
        for (const bool shared : {false, true}) {
            UserDatabase u(Kind::Folder);
            if (shared)
                QCOMPARE(::chmod(QFile::encodeName(u.folder()).constData(), 02770), 0);
            UserStore::createTable(u.db(), QStringLiteral("USERS"));
            UserStore(u.db(), QStringLiteral("USERS"))
                .addUser({QStringLiteral("Boss"), QStringLiteral("pw"), kPriorityOwner, 15});
            // A plain table converted in the same folder, so the files of a converted table are
            // checked as well.
            u.makePlainTable(QStringLiteral("OLDUSERS"), {{1, "Boss", "Secret7", 0, 15}});
            UserStore(u.db(), QStringLiteral("OLDUSERS")).convert();
            // umask returns the mask it replaces. Finding 022 still in place shows that any mask
            // changed while the tables were being made was put back.
            QCOMPARE(::umask(022), mode_t(022));
            const int expected = shared ? 0660 : 0600;
            QStringList wrong;
            for (const QString &file : u.files()) {
                struct stat st;
                QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
                // Only files whose base name ends in USERS are judged: the store's table and the
                // converted OLDUSERS. Any other file in the folder may have other modes.
                const bool users = QFileInfo(file).baseName().toUpper().endsWith(u"USERS");
                if (users && int(st.st_mode & 0777) != expected)
                    wrong << QStringLiteral("%1 %2").arg(file).arg(st.st_mode & 0777, 0, 8);
            }
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
            // Guards against the loop passing with nothing to look at.
            QVERIFY(u.files().size() >= 2);
        }
    }

    // A stored hash made with weaker costs is made anew at the next login.
    void rehashAtLogin()
    {
        UserDatabase u(Kind::Sqlite);
        UserStore::createTable(u.db(), QStringLiteral("users"));
        UserStore store(u.db(), QStringLiteral("users"));
        store.addUser({QStringLiteral("Uwe"), QStringLiteral("pw"), 2, 15, 0, 0});
        // Hashed straight with libsodium at its lowest costs. The password is "PW", 2 bytes long,
        // in capitals as the store hashes it, so the weak hash stays a valid one for "pw".
        char weakForm[crypto_pwhash_STRBYTES];
        QVERIFY(crypto_pwhash_str(weakForm, "PW", 2, crypto_pwhash_OPSLIMIT_MIN,
                                  crypto_pwhash_MEMLIMIT_MIN) == 0);
        const QString weak = QString::fromLatin1(weakForm);
        QVERIFY(passwordhash::needsRehash(weak));
        {
            // The table holds one user, so the record the new Table starts on is Uwe's, and its
            // hash is overwritten in place.
            Table t;
            t.setDatabase(&u.db());
            t.setTableName(QStringLiteral("users"));
            t.open();
            t.edit();
            t.fieldByName(u"PassHash")->setAsString(weak);
            t.post();
        }
        QVERIFY(store.login(QStringLiteral("Uwe"), QStringLiteral("pw"), 15));
        // The value read last from the table is taken as Uwe's stored hash after the login.
        const QString renewed = u.allValues(QStringLiteral("users")).last();
        QVERIFY(renewed != weak);
        QVERIFY(!passwordhash::needsRehash(renewed));
        // The renewed hash is still of the password in capitals, so another case logs in as well.
        QVERIFY(store.login(QStringLiteral("uwe"), QStringLiteral("PW"), 15));
    }

    void noPlainPassword_data() { addKinds(); }
    void noPlainPassword()
    {
        QFETCH(Kind, kind);
        UserDatabase u(kind);
        // Skips the row when its back end cannot be reached, with the reason given.
        DORVANE_REQUIRE(u.unavailable().isEmpty(), u.unavailable());
        UserStore::createTable(u.db(), QStringLiteral("USERS"));
        UserStore store(u.db(), QStringLiteral("USERS"));
        addStandardUsers(store);
        // Covers both ways a password is written after adding: a change that needs the old
        // password, and a set by ID (4 is Otto).
        store.changePassword(QStringLiteral("Uwe"), kTyped[2], kTyped[5], kTyped[5]);
        store.setPassword(4, QStringLiteral("ottoNew1"));
        // Disconnected so that the files are read while the database does not hold them, then
        // connected again for the logins.
        u.db().disconnect();
        checkNoPlainPassword(u, QStringLiteral("USERS"), kTyped + QStringList{"ottoNew1"});
        u.db().connect();
        QVERIFY(store.login(QStringLiteral("otto"), QStringLiteral("OTTONEW1"), 3));
        // Each pair is a user's ID and priority: Boss 1 owner, Ann 2 administrator, Uwe 3 and Otto
        // 4 users.
        QCOMPARE(store.rights(), (QList<UserRight>{{1, 0}, {2, 1}, {3, 2}, {4, 2}}));
    }

    // A table in the old form: logins work against it, it takes no new
    // user or password until converted; converted, the same logins work and
    // no field holds a password.
    void conversion_data() { addKinds(); }
    void conversion()
    {
        QFETCH(Kind, kind);
        UserDatabase u(kind);
        DORVANE_REQUIRE(u.unavailable().isEmpty(), u.unavailable());
        // Each row gives ID, name, password in clear, priority and task group.
        u.makePlainTable(QStringLiteral("USERS"), {{1, "Boss", "Secret7", 0, 15},
                                                   {2, "Uwe", "uwePw", 2, 15},
                                                   {3, "Otto", "ottoPw", 2, 3}});
        UserStore store(u.db(), QStringLiteral("USERS"));
        // While it is still in the old form, logins match the clear text in any case.
        QVERIFY(store.keepsPlainText());
        QVERIFY(store.login(QStringLiteral("boss"), QStringLiteral("SECRET7"), 15));
        QVERIFY(!store.login(QStringLiteral("uwe"), QStringLiteral("x"), 15));
        // Before conversion, adding a user and changing a password are both refused with the same
        // message.
        QCOMPARE(errorOf([&] {
                     store.addUser({QStringLiteral("Eve"), QStringLiteral("e")});
                 }),
                 UserStore::plainTextMessage());
        QCOMPARE(errorOf([&] {
                     store.changePassword(QStringLiteral("Uwe"), QStringLiteral("uwePw"),
                                          QStringLiteral("a"), QStringLiteral("a"));
                 }),
                 UserStore::plainTextMessage());

        store.convert();
        QVERIFY(!store.keepsPlainText());
        // One table only after conversion, so no old copy or intermediate table is left behind.
        QCOMPARE(u.db().connection()->tableNames(TableListOptions()).size(), 1);
        QVERIFY(store.login(QStringLiteral("BOSS"), QStringLiteral("secret7"), 15));
        QVERIFY(store.login(QStringLiteral("Uwe"), QStringLiteral("UWEPW"), 15));
        QVERIFY(store.login(QStringLiteral("Otto"), QStringLiteral("ottopw"), 3));
        QVERIFY(!store.login(QStringLiteral("Otto"), QStringLiteral("uwePw"), 3));
        QCOMPARE(store.users().size(), 3);
        store.addUser({QStringLiteral("Eve"), QStringLiteral("evePw")});
        // The new ID is the largest existing ID, 3, plus 1.
        QCOMPARE(store.users().last().id, 4);
        u.db().disconnect();
        checkNoPlainPassword(u, QStringLiteral("USERS"), {"Secret7", "uwePw", "ottoPw", "evePw"});
        u.db().connect();
        // The converted table is keyed on ID, its IDs being unique (a
        // folder's tables have no keys of that kind).
        if (kind == Kind::Folder)
            return;
        // Looks for a primary index on ID alone, the field name compared in any case.
        const IndexDefs indexes = u.db().connection()->tableIndexDefs(QStringLiteral("USERS"));
        QVERIFY(std::any_of(indexes.begin(), indexes.end(), [](const IndexDef &ix) {
            return ix.primary && ix.fields.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0;
        }));
    }

    // A conversion killed after the old table was removed and before the
    // converted one took its name: the folder's journal puts the old table
    // back whole the next time the folder is opened.
    void conversionKilledInFolder()
    {
        UserDatabase u(Kind::Folder);
        u.makePlainTable(QStringLiteral("USERS"),
                         {{1, "Boss", "Secret7", 0, 15}, {2, "Uwe", "uwePw", 2, 15}});
        const QStringList before = u.allValues(QStringLiteral("USERS"));
        // The child converts and is killed from inside convert by the callback, at the point the
        // test's comment describes. _exit skips destructors and exit handlers, so nothing is
        // tidied. If convert throws, or finishes without calling the callback, the child exits
        // with 3 and fails the check below.
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            try {
                UserStore store(u.db(), QStringLiteral("USERS"));
                store.convert([] { _exit(0); });
            } catch (...) {
            }
            _exit(3);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);

        // A fresh database opened on the same folder, so the folder's journal is dealt with on
        // this connect.
        UserDatabase again(Kind::Folder);
        Database db(&again.session());
        db.setDriverName(QStringLiteral("STANDARD"));
        db.setParams({QStringLiteral("PATH=") + u.folder()});
        db.connect();
        UserStore store(db, QStringLiteral("USERS"));
        QVERIFY(store.keepsPlainText());
        QVERIFY(store.login(QStringLiteral("uwe"), QStringLiteral("UWEPW"), 15));
        Table t;
        t.setDatabase(&db);
        t.setTableName(QStringLiteral("USERS"));
        t.open();
        QStringList after;
        for (t.first(); !t.eof(); t.next())
            for (int i = 0; i < t.fieldCount(); ++i)
                after << t.field(i)->asString();
        // Every field of every record, in order, is as it was before the conversion started.
        QCOMPARE(after, before);
        t.close();
        QCOMPARE(db.connection()->tableNames(TableListOptions()), QStringList{"USERS.DBF"});
        // Converting again, to the end this time.
        store.convert();
        QVERIFY(!store.keepsPlainText());
        QVERIFY(store.login(QStringLiteral("boss"), QStringLiteral("secret7"), 15));
        // Converted in place: the folder still holds one table under the same file name.
        QCOMPARE(db.connection()->tableNames(TableListOptions()), QStringList{"USERS.DBF"});
    }

    // Users added in a grid ordered by Priority: every new one gets the
    // largest ID + 1; the rules of a post refuse what must not be stored.
    void idsInPriorityOrder_data() { addKinds(); }
    // The grid is ordered by Priority, so last() lands on a user with the highest priority, not
    // the highest ID. The next ID has to be computed from all IDs.
    void idsInPriorityOrder()
    {
        QFETCH(Kind, kind);
        UserDatabase u(kind);
        DORVANE_REQUIRE(u.unavailable().isEmpty(), u.unavailable());
        IndexDefs indexes = UserStore::newTableIndexes();
        IndexDef byPriority;
        byPriority.name = QStringLiteral("ByPriority");
        byPriority.fields = QStringLiteral("Priority");
        indexes.append(byPriority);
        u.db().connection()->createTable(QStringLiteral("USERS"), UserStore::newTableFields(),
                                         indexes);
        UserStore store(u.db(), QStringLiteral("USERS"));
        int added = 0;
        // Counts how often the store's hook runs. Every grid post below should call it once.
        store.onAddNewPassword = [&added](UserStore &, DataSet &) { ++added; };
        Table grid;
        grid.setDatabase(&u.db());
        grid.setTableName(QStringLiteral("USERS"));
        grid.setIndexName(QStringLiteral("ByPriority"));
        grid.open();
        // The rules fill in the task group from the 7 given here, which the checks below expect on
        // every user.
        store.attachRules(grid, 7, kPriorityOwner);
        // Priorities mixed so that the last record in priority order is never the one with the
        // largest ID.
        const QList<std::pair<QString, int>> users = {
            {"u1", 2}, {"o1", 0}, {"a1", 1}, {"u2", 2}, {"o2", 0}};
        for (const auto &[name, priority] : users) {
            grid.last();
            grid.append();
            grid.fieldByName(u"Name")->setAsString(name);
            grid.fieldByName(u"Priority")->setAsInteger(priority);
            // Every user gets mask 3. The rules store -1 in both masks for owners, while the
            // others keep 3 and a TransferAR of 0.
            grid.fieldByName(u"AccessRights")->setAsInteger(3);
            store.setRecordPassword(grid, name + QStringLiteral("pw"));
            grid.post();
        }
        QCOMPARE(added, 5);
        QSet<int> ids;
        for (const UserRecord &r : store.users()) {
            ids.insert(r.id);
            QCOMPARE(r.taskGroup, 7);
            QCOMPARE(r.accessRights, r.priority == 0 ? -1 : 3);
            QCOMPARE(r.transferAR, r.priority == 0 ? -1 : 0);
        }
        // Five posts, IDs 1 to 5, with no repeat and no gap.
        QCOMPARE(ids, (QSet<int>{1, 2, 3, 4, 5}));
        // Each post's work ends without leaving a transaction open.
        QVERIFY(!u.db().inTransaction());

        // Refused: a second U1, an empty name, a new user without a password.
        grid.append();
        grid.fieldByName(u"Name")->setAsString(QStringLiteral("U1"));
        store.setRecordPassword(grid, QStringLiteral("x"));
        // U1 clashes with u1 in another case.
        QVERIFY_THROWS_EXCEPTION(Error, grid.post());
        // The same record kept in insert state, now without a name.
        grid.fieldByName(u"Name")->setAsString(QString());
        QVERIFY_THROWS_EXCEPTION(Error, grid.post());
        grid.cancel();
        grid.append();
        grid.fieldByName(u"Name")->setAsString(QStringLiteral("nopass"));
        // A new record with a name but no password.
        QVERIFY_THROWS_EXCEPTION(Error, grid.post());
        grid.cancel();
        QCOMPARE(store.users().size(), 5);
        QVERIFY(!u.db().inTransaction());
        // The administrator a1 logs into group 15 although added to 7, with name and password in
        // other case.
        QVERIFY(store.login(QStringLiteral("A1"), QStringLiteral("A1PW"), 15));
    }
};

// Runs without a windowing system, since no test here shows a window.
QTEST_GUILESS_MAIN(TestUserStore)
#include "tst_userstore.moc"
