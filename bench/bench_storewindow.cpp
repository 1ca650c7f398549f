// The Open document window over 10,000 stored documents of twenty users, as
// a plain user sees it (the tree, the grid, the rights filter, laid out and
// painted once), against one data-set loop reading the same rows' other
// fields (target: within 2x).  Best of a few runs, in the same run of the
// program, on a SQLite store.
#include "benchstore.h"
#include "controls/dbtree.h"
#include "dbaccess/userstore.h"
#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/query.h"
#include "engine/rowwriter.h"
#include "engine/session.h"
#include "querydoc/documentstore.h"
#include "querydoc/ui/iodialog.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace dorvane;

namespace {

// Every timing is the shortest of five runs.
constexpr int kRuns = 5;
using benchstore::kDocuments;
using benchstore::kUsers;
// Id of the user the window is opened for; fill gives this id plain priority.
constexpr int kViewer = 7;

// The store's documents and a users table in one SQLite file.
void fill(Database &db)
{
    // One SQLite file holds both the documents and the USERS table that the dialog reads rights
    // from.
    benchstore::fillDocuments(db, QStringLiteral("TOLMARDEF"));

    UserStore::createTable(db, QStringLiteral("USERS"));
    QStringList userFields;
    // Field names come from UserStore's own definition, in its order. The Record indices 0 to 7
    // below depend on that order and on there being at least eight fields.
    for (const FieldDef &f : UserStore::newTableFields())
        userFields << f.name;
    std::vector<Record> users;
    for (int id = 1; id <= kUsers; ++id) {
        Record r(int(userFields.size()));
        r[0] = id;
        r[1] = QStringLiteral("User%1").arg(id);
        r[2] = QStringLiteral("x");
        // As in bench_store, ids 1 and 2 get priorities 0 and 1, and the rest are plain users.
        r[3] = id <= 2 ? id - 1 : kPriorityUser;
        r[4] = 0;
        r[5] = 0;
        r[6] = kTaskGroupTolmar;
        r[7] = QStringLiteral("x");
        users.push_back(r);
    }
    // Every user row goes in through a single writer call; finish() completes the write before the
    // Database closes.
    std::unique_ptr<RowWriter> w =
        db.connection()->openRowWriter(QStringLiteral("USERS"), userFields);
    w->writeRows(users, 0, users.size());
    w->finish();
}

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    // Falls back to the offscreen platform when none is set, so the window can be laid out and
    // painted without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("store.sqlite"));
    // An empty file is an empty SQLite database; the driver opens only
    // files that exist.
    QFile(file).open(QIODevice::WriteOnly);
    Session session;
    registerBuiltinDrivers(session.drivers());
    {
        // Kept in a scope so this connection is gone before any timed run opens the file again.
        Database db(&session);
        db.setDriverName(QStringLiteral("SQLITE"));
        db.setParams({QStringLiteral("DATABASE NAME=") + file});
        db.setLoginPrompt(false);
        db.connect();
        fill(db);
    }

    // usersDatabase and usersTable point the dialog at the USERS table in the same file.
    UserSession viewer;
    viewer.usersDatabase = file;
    viewer.usersTable = QStringLiteral("USERS");
    viewer.loggedIn = true;
    viewer.userId = kViewer;
    viewer.priority = kPriorityUser;
    viewer.taskGroup = kTaskGroupTolmar;

    qint64 window = -1;
    qint64 loop = -1;
    int listed = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        // The dialog is built inside the timer on every run, so its set-up counts toward the
        // window time.
        TIODialog dialog(session);
        dialog.DocAlias = file;
        dialog.DocTable = QStringLiteral("TOLMARDEF");
        dialog.TaskGroup = kTaskGroupTolmar;
        dialog.TreeRoot = QStringLiteral("Documents");
        dialog.user = viewer;
        // Stands in for showing the window: it paints the form once into an image, counts the
        // tree's nodes minus one for the root, and returns Rejected so that Open loads nothing.
        dialog.runWindow = [&](TIOForm &form) {
            QImage painted(form.size(), QImage::Format_ARGB32);
            form.render(&painted);
            listed = form.tree()->treeModel().count() - 1;
            return int(QDialog::Rejected);
        };
        QByteArray blob;
        // blob stays empty because the window is rejected.
        dialog.Open(blob);
        const qint64 windowNs = t.nsecsElapsed();

        t.restart();
        // The reference also connects a new Database inside the timer, because the dialog pays for
        // its own connection too.
        Database db(&session);
        db.setDriverName(QStringLiteral("SQLITE"));
        db.setParams({QStringLiteral("DATABASE NAME=") + file});
        db.setLoginPrompt(false);
        db.connect();
        Query q;
        q.setDatabase(&db);
        q.setSqlText(QStringLiteral("SELECT DocID, ParentID, ShortDescription, Description, "
                                    "TaskGroup, CDate, UserID FROM TOLMARDEF ORDER BY DocID"));
        q.open();
        qint64 sum = 0;
        for (q.first(); !q.eof(); q.next()) {
            for (int i = 0; i < q.fieldCount(); ++i)
                sum += q.field(i)->asString().size();
        }
        const qint64 loopNs = t.nsecsElapsed();
        if (sum == 0)
            std::printf("the reference loop read nothing\n");
        window = window < 0 ? windowNs : std::min(window, windowNs);
        loop = loop < 0 ? loopNs : std::min(loop, loopNs);
    }
    // The ratio compares the two minima, which may come from different runs.
    const double ratio = double(window) / double(loop);
    std::printf("bench_storewindow: Open document over %d documents, %d shown to a plain "
                "user, best of %d\n",
                kDocuments, listed, kRuns);
    std::printf("  data-set loop:            %8.2f ms\n", ms(loop));
    std::printf("  Open window, painted:     %8.2f ms  ratio %.2f (target <= 2)\n", ms(window),
                ratio);
    // Exit code 2 marks a ratio above the target of 2; otherwise the result is 0.
    return ratio <= 2.0 ? 0 : 2;
}
