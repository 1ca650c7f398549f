// Fields in the rich text editor: EditField's modes and answers on a
// memory table; plain and rich texts stored and read back on SQLite TEXT,
// PostgreSQL text, a dBASE memo and a Paradox formatted memo; binary data
// refused and left byte for byte; OK on what was there writing nothing; a
// text too long for a string field, a record another user changed and a
// locked dBASE record refused with the window kept (the last through the
// window itself).
#include "common/rtf.h"
#include "controls/rtffield.h"
#include "controlsfixture.h"
#include "dialogs/dialogtesting.h"
#include "dialogs/inputdlg.h"
#include "dialogs/inputdlgwindow.h"
#include "dialogs/rtfeditor.h"
#include "dialogs/rtfprompts.h"
#include "dialogs/rtfwindowtesting.h"
#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/field.h"
#include "engine/query.h"
#include "engine/session.h"
#include "engine/table.h"
#include "sqldriver/sqltestdatabase.h"
#include "widgets/exceptiondlg.h"

#include <QAction>
#include <QDirIterator>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextList>

using namespace dorvane;
using namespace dorvane::test;
using sqltest::Backend;
using sqltest::TestDatabase;

namespace {

// Chooses how NotesTable is backed: SQLite and PostgreSQL through a TestDatabase server, dBASE and
// Paradox through the STANDARD driver on files in a temporary folder.
enum class Kind { Sqlite, Postgres, Dbase, Paradox };

// RTF written as another program would write it, with its own font table and a bold word; its
// plain text is "Foreign note", which the plain-text rows of modes compare against.
const QString kForeignRtf =
    QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 Foreign "
                   "\\b note\\b0\\par}");

// The bytes of every file of a folder, to see that nothing was written.
QByteArray folderBytes(const QString &path)
{
    // Holds each file's name followed by its bytes, so an added, removed or renamed file changes
    // the result as well as a rewritten one.
    QByteArray all;
    QDirIterator it(path, QDir::Files);
    QStringList names;
    while (it.hasNext())
        names << it.next();
    // Sorting fixes the order whatever order the directory iterator gives, so two calls on an
    // untouched folder return equal bytes.
    names.sort();
    for (const QString &name : names) {
        QFile f(name);
        // A file that cannot be opened adds nothing, not even its name.
        if (f.open(QIODevice::ReadOnly))
            all += name.toUtf8() + f.readAll();
    }
    return all;
}

// A table NOTES (ID, NOTE) of one row, on one kind of database.
class NotesTable
{
public:
    // When the server kind is unavailable the constructor returns early, leaving database null and
    // table unopened, so callers must check unavailable() before using note() or table.
    NotesTable(Session &session, Kind kind, const QVariant &note) : m_kind(kind)
    {
        if (kind == Kind::Sqlite || kind == Kind::Postgres) {
            m_server = std::make_unique<TestDatabase>(kind == Kind::Sqlite ? Backend::Sqlite
                                                                           : Backend::Postgres);
            // An unavailable server is reported by a non-empty reason; returning here skips every
            // step that needs a connection.
            if (!m_server->unavailable().isEmpty())
                return;
            database = std::make_unique<Database>(&session);
            database->setDriverName(m_server->driverName());
            database->setParams(m_server->params().params);
            database->setLoginPrompt(false);
            database->connect();
            Query ddl;
            ddl.setDatabase(database.get());
            ddl.setSqlText(QStringLiteral(
                "CREATE TABLE \"NOTES\" (\"ID\" INTEGER PRIMARY KEY, \"NOTE\" TEXT)"));
            ddl.execSql();
            table.setDatabase(database.get());
            table.setTableName(QStringLiteral("NOTES"));
        } else {
            database = std::make_unique<Database>(&session);
            database->setDriverName(QStringLiteral("STANDARD"));
            // m_dir is constructed before this body runs, so its path already exists when the
            // driver is pointed at it.
            database->setParams({QStringLiteral("PATH=") + m_dir.path()});
            database->connect();
            table.setDatabase(database.get());
            const bool dbase = kind == Kind::Dbase;
            table.setTableName(dbase ? QStringLiteral("NOTES.DBF") : QStringLiteral("NOTES.DB"));
            table.setFieldDefs(
                {FieldDef("ID", FieldType::Integer),
                 FieldDef("NOTE", dbase ? FieldType::Memo : FieldType::FmtMemo, dbase ? 0 : 10)});
            table.createTable();
        }
        table.open();
        // A null QVariant leaves the note null; binaryDataRefused relies on this and then writes
        // the blob through another connection.
        table.appendRecord({1, note});
        // Makes the single row current, so note() and stored() read it.
        table.first();
    }

    // File-based kinds have no server and always count as available.
    QString unavailable() const { return m_server ? m_server->unavailable() : QString(); }
    Field &note() { return *table.fieldByName(u"NOTE"); }
    // The note as stored, read afresh.
    QVariant stored()
    {
        // Closing and reopening drops the buffered record, so the value comes from storage and not
        // from what the field was last given.
        table.close();
        table.open();
        return note().value();
    }
    // Null for the dBASE and Paradox kinds; only binaryDataRefused dereferences it, and only for
    // SQLite.
    const TestDatabase *server() const { return m_server.get(); }
    QString folder() const { return m_dir.path(); }

    std::unique_ptr<Database> database;
    Table table;

private:
    Kind m_kind;
    std::unique_ptr<TestDatabase> m_server;
    QTemporaryDir m_dir;
};

// Runs EditField without the window: edit changes the document, then OK is
// pressed until the window would close (at most twice).
bool editField(ScriptedRtfPrompts &prompts, Field &field, int mode,
               const std::function<void(QTextDocument &)> &edit, bool windowOk = true)
{
    // The core sends its questions and errors to the scripted prompts, so each test sees what was
    // asked and refused without any dialog.
    RtfEditorCore core(prompts);
    // The callback takes the place of the shown window: its return value tells editFieldText
    // whether the window was closed with OK.
    return editFieldText(core, field, mode, 1, [&] {
        if (edit)
            edit(core.document());
        if (!windowOk)
            return false;
        // A Keep result leaves the window open, so OK is pressed once more; any other result ends
        // the loop, and only Close counts as OK. Two Keeps in a row count as a cancelled window.
        for (int i = 0; i < 2; ++i) {
            const RtfEditorCore::OkResult r = core.ok();
            if (r != RtfEditorCore::OkResult::Keep)
                return r == RtfEditorCore::OkResult::Close;
        }
        return false;
    });
}

// Adds " more" at the end, so "one\ntwo" becomes "one\ntwo more"; the modes and roundTrips
// expectations are built on this.
void appendText(QTextDocument &doc)
{
    QTextCursor c(&doc);
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral(" more"));
}

// A heading, bold and centred, over a bulleted line indented by the ruler.
void formatNote(QTextDocument &doc)
{
    // Clearing the whole document first makes the result independent of the text the field held.
    QTextCursor c(&doc);
    c.select(QTextCursor::Document);
    c.removeSelectedText();
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText(QStringLiteral("Heading"), bold);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.mergeBlockFormat(centred);
    // The new block gets default formats, so "item" is neither centred nor bold like the heading.
    c.insertBlock(QTextBlockFormat(), QTextCharFormat());
    c.insertText(QStringLiteral("item"));
    RtfEditorCore::setBullets(c, true);
    // The marker goes to the document's indent width plus 48, and roundTrips expects a left margin
    // of exactly 48 after reading the stored text back.
    RtfEditorCore::dropMarkerAt(c, RtfEditorCore::Marker::Left, int(doc.indentWidth()) + 48, 600);
}

} // namespace

class TestRtfField : public QObject
{
    Q_OBJECT

    Session m_session;

private slots:
    // Registers the built-in drivers once, so the STANDARD and SQL driver names resolve in every
    // test.
    void initTestCase() { registerBuiltinDrivers(m_session.drivers()); }

    // EditField: field × mode × answer → result and what the field holds.
    void modes_data()
    {
        // memo picks a Memo field or a 40-character String field; held is the value the field
        // starts with.
        QTest::addColumn<bool>("memo");
        QTest::addColumn<QVariant>("held");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("windowOk");
        // formats are the scripted answers to the format question in order, -1 cancelling it; an
        // empty list means no question may be asked.
        QTest::addColumn<QList<int>>("formats");
        QTest::addColumn<bool>("result");
        // stored is "held" for the starting value left as it was, "rich" for RTF whose plain text
        // must be "one\ntwo more", or else the exact expected text.
        QTest::addColumn<QString>("stored");
        // editing says whether the table must be left in Edit state, which is how a write without
        // a post shows.
        QTest::addColumn<bool>("editing");
        const QVariant plain(QStringLiteral("one\ntwo"));
        const QVariant rich(kForeignRtf);
        const QList<int> none;
        // Mode 0 makes the plain text RTF without asking, and mode 1 makes the RTF plain without
        // asking; neither row scripts an answer.
        QTest::newRow("memo, mode 0: RTF")
            << true << plain << 0 << true << true << none << true << "rich" << true;
        QTest::newRow("memo, mode 1: plain")
            << true << rich << 1 << false << true << none << true << "Foreign note" << true;
        QTest::newRow("memo, mode 2, rich text")
            << true << plain << 2 << true << true << QList<int>{0} << true << "rich" << true;
        QTest::newRow("memo, mode 2, plain text keeps its line ends")
            << true << plain << 2 << true << true << QList<int>{1} << true << "one\ntwo more"
            << true;
        QTest::newRow("memo, mode 2, RTF made plain")
            << true << rich << 2 << false << true << QList<int>{1} << true << "Foreign note"
            << true;
        // Cancelling the question or the window returns false and leaves both value and state
        // untouched.
        QTest::newRow("memo, question cancelled")
            << true << plain << 2 << true << true << QList<int>{-1} << false << "held" << false;
        QTest::newRow("memo, window cancelled")
            << true << plain << 2 << true << false << none << false << "held" << false;
        // Rich text answered as rich and left unchanged writes nothing, so the record is never
        // edited.
        QTest::newRow("memo, OK on what was there")
            << true << rich << 2 << false << true << QList<int>{0} << true << "held" << false;
        // A string field cannot hold RTF, so mode 2 asks nothing and stores the plain text.
        QTest::newRow("string field: plain text, no question")
            << false << QVariant(QStringLiteral("name")) << 2 << true << true << none << true
            << "name more" << true;
    }
    void modes()
    {
        QFETCH(bool, memo);
        QFETCH(QVariant, held);
        QFETCH(int, mode);
        QFETCH(bool, edit);
        QFETCH(bool, windowOk);
        QFETCH(QList<int>, formats);
        QFETCH(bool, result);
        QFETCH(QString, stored);
        QFETCH(bool, editing);
        // A fresh memory table for each row keeps the rows independent.
        MemoryTable table;
        table.setFieldDefs(
            {{QStringLiteral("ID"), FieldType::Integer},
             {QStringLiteral("TEXT"), memo ? FieldType::Memo : FieldType::String, memo ? 0 : 40}});
        table.createTable();
        table.open();
        table.appendRecord({1, held});
        table.first();
        Field &field = *table.fieldByName(u"TEXT");
        ScriptedRtfPrompts prompts;
        prompts.formats = formats;
        QCOMPARE(editField(prompts, field, mode, edit ? appendText : nullptr, windowOk), result);
        QVERIFY2(prompts.errors.isEmpty(), qPrintable(prompts.errors.join(u'|')));
        // Equal sizes show that every scripted answer was used and no extra question was asked.
        QCOMPARE(prompts.asked.size(), formats.size());
        QCOMPARE(table.state() == DataSetState::Edit, editing);
        if (stored == QLatin1String("held")) {
            QCOMPARE(field.value(), held);
        } else if (stored == QLatin1String("rich")) {
            QVERIFY(isRtf(field.asString().toLatin1()));
            QTextDocument doc;
            readRtf(field.asString().toLatin1(), doc, 96);
            QCOMPARE(plainTextOf(doc), QStringLiteral("one\ntwo more"));
        } else {
            QCOMPARE(field.asString(), stored);
        }
    }

    // Plain and rich texts stored on each kind of database and read back
    // as they were written; OK on what was there writes nothing.
    void roundTrips_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("SQLite TEXT") << int(Kind::Sqlite);
        QTest::newRow("PostgreSQL text") << int(Kind::Postgres);
        QTest::newRow("dBASE memo") << int(Kind::Dbase);
        QTest::newRow("Paradox formatted memo") << int(Kind::Paradox);
    }
    void roundTrips()
    {
        QFETCH(int, kind);
        // The CR LF in the starting note checks that plain text keeps its line ends through
        // storage.
        NotesTable notes(m_session, Kind(kind), QStringLiteral("first line\r\nsecond line"));
        // Stops this row, giving the reason, when its server cannot be reached.
        DORVANE_REQUIRE(notes.unavailable().isEmpty(), notes.unavailable());

        // Plain: the text edited, its CR LF kept.
        ScriptedRtfPrompts prompts;
        // One prompts object serves all three edits below, so the answers are used in order:
        // plain, then rich, then rich for the unchanged OK.
        prompts.formats = {1, 0, 0};
        QVERIFY(editField(prompts, notes.note(), 2, appendText));
        // Plain text held in the field offers the plain answer first.
        QCOMPARE(prompts.preselected, QList<int>{1});
        notes.table.post();
        QCOMPARE(notes.stored().toString(), QStringLiteral("first line\r\nsecond line more"));

        // Rich: bold, centring, bullets and a ruler indent come back.
        QVERIFY(editField(prompts, notes.note(), 2, formatNote));
        notes.table.post();
        const QString rich = notes.stored().toString();
        QVERIFY2(isRtf(rich.toLatin1()), qPrintable(rich));
        ScriptedRtfPrompts again;
        // A fresh core with its own prompts reads the stored RTF, so the checks see only what
        // survived storage.
        RtfEditorCore reread(again);
        reread.setDpi(96);
        reread.loadText(rich);
        QVERIFY(reread.heldRich());
        const QTextBlock heading = reread.document().begin();
        QCOMPARE(heading.text(), QStringLiteral("Heading"));
        QCOMPARE(heading.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QVERIFY(heading.begin().fragment().charFormat().fontWeight() >= QFont::Bold);
        const QTextBlock item = heading.next();
        QVERIFY(item.textList());
        // Matches the 48 added to the indent width in formatNote.
        QCOMPARE(item.blockFormat().leftMargin(), 48.0);

        // OK on what is there: nothing written, the record not even edited.
        const QByteArray files =
            notes.folder().isEmpty() ? QByteArray() : folderBytes(notes.folder());
        // Uses the third scripted answer, rich, on the rich text just stored.
        QVERIFY(editField(prompts, notes.note(), 2, nullptr));
        QCOMPARE(notes.table.state(), DataSetState::Browse);
        QCOMPARE(notes.stored().toString(), rich);
        if (Kind(kind) == Kind::Dbase || Kind(kind) == Kind::Paradox)
            QCOMPARE(folderBytes(notes.folder()), files);
        QVERIFY(prompts.errors.isEmpty());
    }

    // A text another program's RTF: OK without a change leaves it as that
    // program wrote it, not as this one would.
    void foreignRtfLeftAsItWas()
    {
        // A dBASE memo holding the foreign RTF; the folder bytes taken next must match after OK.
        NotesTable notes(m_session, Kind::Dbase, kForeignRtf);
        const QByteArray files = folderBytes(notes.folder());
        ScriptedRtfPrompts prompts;
        prompts.formats = {0};
        QVERIFY(editField(prompts, notes.note(), 2, nullptr));
        // RTF held in the field offers the rich answer first.
        QCOMPARE(prompts.preselected, QList<int>{0});
        QCOMPARE(notes.table.state(), DataSetState::Browse);
        QCOMPARE(folderBytes(notes.folder()), files);
    }

    // Binary data is refused before the window opens and stays byte for
    // byte: a blob in a SQLite TEXT column, control bytes in a dBASE memo.
    void binaryDataRefused()
    {
        // The note starts null and is replaced below through a separate Qt connection, with the
        // table closed meanwhile.
        NotesTable sqlite(m_session, Kind::Sqlite, QVariant());
        QVERIFY2(sqlite.unavailable().isEmpty(), qPrintable(sqlite.unavailable()));
        sqlite.table.close();
        {
            QSqlDatabase raw = sqlite.server()->qtConnection(QStringLiteral("raw"));
            QSqlQuery q(raw);
            QVERIFY(q.exec(QStringLiteral(
                "UPDATE NOTES SET NOTE = X'89504E470D0A1A0A0000000D49484452' WHERE ID = 1")));
        }
        // The QSqlDatabase and QSqlQuery are scoped inside the braces so they are destroyed before
        // the connection is removed, as Qt requires.
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
        sqlite.table.open();
        ScriptedRtfPrompts prompts;
        bool shown = false;
        RtfEditorCore core(prompts);
        // Had the window been reached, the callback would set shown and press OK; refusal must
        // come before either happens.
        QVERIFY(!editFieldText(core, sqlite.note(), 2, 1, [&] { return shown = true; }));
        QVERIFY(!shown);
        QCOMPARE(prompts.errors,
                 QStringList{
                     QStringLiteral("Field NOTE holds binary data and cannot be edited as text.")});
        QCOMPARE(sqlite.table.state(), DataSetState::Browse);
        sqlite.table.close();
        {
            QSqlDatabase raw = sqlite.server()->qtConnection(QStringLiteral("raw"));
            // hex() and typeof() show that the stored value keeps both its bytes and its blob
            // storage class.
            QSqlQuery q(QStringLiteral("SELECT hex(NOTE), typeof(NOTE) FROM NOTES"), raw);
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("89504E470D0A1A0A0000000D49484452"));
            QCOMPARE(q.value(1).toString(), QStringLiteral("blob"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));

        // A memo whose text contains control bytes; it must be refused the same way and leave
        // every file unchanged.
        NotesTable dbase(m_session, Kind::Dbase, QStringLiteral("GIF89a\x01\x02"));
        const QByteArray files = folderBytes(dbase.folder());
        ScriptedRtfPrompts dbasePrompts;
        RtfEditorCore dbaseCore(dbasePrompts);
        QVERIFY(!editFieldText(dbaseCore, dbase.note(), 2, 1, [] { return true; }));
        QCOMPARE(dbasePrompts.errors.size(), 1);
        QCOMPARE(folderBytes(dbase.folder()), files);
    }

    // What the data set refuses keeps the window and its text: a text too
    // long for a string field, a record another user changed meanwhile.
    void refusalsKeepTheWindow()
    {
        QTemporaryDir dir;
        Database db(&m_session);
        db.setDriverName(QStringLiteral("STANDARD"));
        db.setParams({QStringLiteral("PATH=") + dir.path()});
        db.connect();
        Table people;
        people.setDatabase(&db);
        people.setTableName(QStringLiteral("PEOPLE.DBF"));
        people.setFieldDefs(
            {FieldDef("NAME", FieldType::String, 10), FieldDef("NOTE", FieldType::Memo)});
        people.createTable();
        people.open();
        people.appendRecord({QStringLiteral("Ann"), QStringLiteral("old note")});
        people.first();

        ScriptedRtfPrompts prompts;
        RtfEditorCore core(prompts);
        QList<RtfEditorCore::OkResult> results;
        // "Ann" plus " Smithsonian" is 15 characters against NAME's 10, so the first OK is refused
        // with Keep; replacing the selected last word with "Sm" gives "Ann Sm", 6 characters, and
        // the second OK closes.
        QVERIFY(editFieldText(core, *people.fieldByName(u"NAME"), 2, 1, [&] {
            QTextCursor c(&core.document());
            c.movePosition(QTextCursor::End);
            c.insertText(QStringLiteral(" Smithsonian"));
            results << core.ok();
            c.movePosition(QTextCursor::StartOfWord, QTextCursor::KeepAnchor);
            c.removeSelectedText();
            c.insertText(QStringLiteral("Sm"));
            results << core.ok();
            return results.last() == RtfEditorCore::OkResult::Close;
        }));
        QCOMPARE(results.first(), RtfEditorCore::OkResult::Keep);
        QCOMPARE(prompts.errors, QStringList{QStringLiteral(
                                     "Field NAME holds at most 10 characters; the text has 15.")});
        people.post();
        QCOMPARE(people.fieldByName(u"NAME")->asString(), QStringLiteral("Ann Sm"));

        // Another user changes the note while it is being edited.
        prompts.errors.clear();
        // Both edits of the note are scripted to answer plain.
        prompts.formats = {1, 1};
        results.clear();
        QVERIFY(!editFieldText(core, *people.fieldByName(u"NOTE"), 2, 1, [&] {
            appendText(core.document());
            // A second table on the same database edits and posts the note, so the record people
            // holds changes under it before OK is pressed.
            Table other;
            other.setDatabase(&db);
            other.setTableName(QStringLiteral("PEOPLE.DBF"));
            other.open();
            other.edit();
            other.fieldByName(u"NOTE")->setAsString(QStringLiteral("their note"));
            other.post();
            results << core.ok();
            // After the refused OK the window is cancelled, so editFieldText returns false and
            // people drops its edit.
            return false;
        }));
        QCOMPARE(results, QList<RtfEditorCore::OkResult>{RtfEditorCore::OkResult::Keep});
        QCOMPARE(prompts.errors, QStringList{QStringLiteral("Record changed by another user.")});
        QCOMPARE(people.state(), DataSetState::Browse);
        // The other table's note is what remains; the appended " more" is gone.
        QCOMPARE(people.fieldByName(u"NOTE")->asString(), QStringLiteral("their note"));
    }

    // Through the window: a dBASE record another table holds locked keeps
    // the window with the text and says why; once free, OK stores.
    void lockedRecordKeepsTheWindow()
    {
        NotesTable notes(m_session, Kind::Dbase, QStringLiteral("note"));
        Table other;
        other.setDatabase(notes.database.get());
        other.setTableName(QStringLiteral("NOTES.DBF"));
        other.open();
        // While other stays in Edit, the record cannot be written through notes.table.
        other.edit(); // holds the record's lock

        QWidget owner;
        TRTFEditor editor(&owner);
        QString message;
        bool stayed = false, missed = false;
        // The handler runs once the editor is shown modally; missed records a modal that never
        // appeared.
        dialogtesting::whenModal<TRTFEditor>(
            [&](TRTFEditor *) {
                QTextCursor c = editor.editor()->textCursor();
                c.movePosition(QTextCursor::End);
                c.insertText(QStringLiteral(" kept"));
                // Scripts the rich answer for the format question the first Close raises.
                answerTextFormat(0, &missed);
                dialogtesting::whenModal<TTExceptionForm>(
                    [&](TTExceptionForm *form) {
                        message = form->message();
                        form->accept();
                    },
                    &missed);
                // This Close fails on the lock: the exception form shows the message, and the
                // editor stays open with its text.
                editor.action(QStringLiteral("CloseBtn"))->trigger();
                stayed = editor.isVisible();
                // Releasing the lock lets the second Close, with its own scripted answer, store
                // the text and close the window.
                other.cancel();
                answerTextFormat(0, &missed);
                editor.action(QStringLiteral("CloseBtn"))->trigger();
            },
            &missed);
        // EditField returns true only when the window closed with the text stored.
        QVERIFY(EditField(editor, QStringLiteral("Tolmar - NOTE"), notes.note(), 2, 1));
        QVERIFY(!missed);
        QCOMPARE(editor.windowTitle(), QStringLiteral("Tolmar - NOTE"));
        QCOMPARE(message, QStringLiteral("Record locked by another user."));
        QVERIFY(stayed);
        notes.table.post();
        QTextDocument stored;
        // The rich answer stored RTF, which is read back to check its plain text.
        readRtf(notes.stored().toString().toLatin1(), stored, 96);
        QCOMPARE(plainTextOf(stored), QStringLiteral("note kept"));
    }
};

DORVANE_TEST_MAIN(TestRtfField)
#include "tst_rtffield.moc"
