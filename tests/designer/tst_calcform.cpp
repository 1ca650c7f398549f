// "Definition of calculated field" on real databases: the field list of the
// placed tables, and definitions built from typed text that the database
// then computes over the table (SQLite, the test PostgreSQL server, a
// folder of dBASE tables); the window itself, offscreen.

#include "designer/calcdefinition.h"
#include "designer/ui/calcform.h"
#include "designerfixture.h"
#include "dialogs/dialogtesting.h"
#include "engine/query.h"
#include "querydoc/shopfixture.h"
#include "querydoc/sqlgen.h"
#include "sqldriver/sqltestdatabase.h"
#include "support/requirement.h"

#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace dorvane;
using dorvane::sqltest::Backend;
using dorvane::sqltest::TestDatabase;
using dorvane::test::DesignerFixture;

namespace {

// Made through the engine on every database: a mixed-case column, a memo
// (offered) and a blob (not offered).  dBASE files take no primary key.
void makePeople(Database &database, const QString &name, bool folder)
{
    test::makeShopTable(
        database, name,
        {FieldDef("ID", FieldType::Integer, 0, true), FieldDef("NAME", FieldType::String, 20),
         FieldDef("LastName", FieldType::String, 20), FieldDef("AMOUNT", FieldType::Float),
         FieldDef("NOTES", FieldType::Memo), FieldDef("PHOTO", FieldType::Blob)},
        folder ? QString() : QStringLiteral("ID"),
        {{1, "O'Brien", "Smith", 150.5, "first", QVariant()},
         {2, "Birch", "Novak", 20.0, QVariant(), QVariant()}});
}

// The value of a definition computed by the database for the row with ID 1,
// or the database's refusal.
QString computed(DesignerFixture &f, const QString &table, const QString &definition)
{
    const SqlNameStyle names = sqlNameStyleOf(f.context);
    Query query;
    query.setDatabase(&f.database);
    query.setSqlText(QStringLiteral("SELECT ") + definition + QStringLiteral("FROM ") +
                     names.fromItem(table) + QStringLiteral(" WHERE ") +
                     names.qualifiedName(table, QStringLiteral("ID")) + QStringLiteral(" = 1"));
    try {
        query.open();
    } catch (const Error &e) {
        return e.message();
    }
    const QStringList rows = test::shopRows(query);
    query.close();
    return rows.value(0, QStringLiteral("no row"));
}

int rowOf(const CalcDefinition &definition, const QString &prefix)
{
    for (int row = 1; row < definition.rows().size(); ++row) {
        if (definition.rows().at(row).startsWith(prefix))
            return row;
    }
    return -1;
}

QString selectedText(const QPlainTextEdit *memo)
{
    return memo->textCursor().selectedText();
}

auto closeOnExit(QDialog *window)
{
    return qScopeGuard([window] {
        if (window->isVisible())
            window->reject();
    });
}

// Where the view shows a row of the definition's list (row 0 is the
// view's title).
QPoint rowCenter(QTableView *view, int row)
{
    const QModelIndex index = view->model()->index(row - 1, 0);
    view->scrollTo(index);
    return view->visualRect(index).center();
}

} // namespace

class TestCalcForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_sqlite;
    std::unique_ptr<TestDatabase> m_postgres;
    QTemporaryDir m_folder;
    QTemporaryDir m_shots;

    // The fixture of the row's database with PEOPLE placed; null when the
    // server is missing (skipped, or failed under CI=true).
    std::unique_ptr<DesignerFixture> people(const QString &backend, QString *table)
    {
        *table = QStringLiteral("PEOPLE");
        if (backend == QLatin1String("folder")) {
            *table = QStringLiteral("PEOPLE.DBF");
            auto f = std::make_unique<DesignerFixture>(QStringLiteral("STANDARD"),
                                                       QStringList{"PATH=" + m_folder.path()});
            f->place(*table);
            return f;
        }
        const TestDatabase &db = backend == QLatin1String("postgres") ? *m_postgres : *m_sqlite;
        if (!db.unavailable().isEmpty())
            return nullptr;
        auto f = std::make_unique<DesignerFixture>(db.driverName(), db.params().params);
        f->place(*table);
        return f;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        QVERIFY(m_shots.isValid());
        m_sqlite = std::make_unique<TestDatabase>(Backend::Sqlite);
        m_postgres = std::make_unique<TestDatabase>(Backend::Postgres);
        SQLTEST_REQUIRE(*m_sqlite);
        for (const TestDatabase *db : {m_sqlite.get(), m_postgres.get()}) {
            if (!db->unavailable().isEmpty())
                continue;
            DesignerFixture f(db->driverName(), db->params().params);
            makePeople(f.database, QStringLiteral("PEOPLE"), false);
        }
        DesignerFixture folder(QStringLiteral("STANDARD"), {"PATH=" + m_folder.path()});
        makePeople(folder.database, QStringLiteral("PEOPLE.DBF"), true);
    }

    // Row 0 is the title; every field SQL can compute with follows as
    // TABLE.FIELD:Type, named as the database needs (PostgreSQL keeps the
    // case of the quoted column, and of the table the engine made in
    // capitals); the blob is left out, the memo is not.
    void fieldList_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("lastName");
        QTest::addColumn<QString>("notes");
        QTest::newRow("sqlite") << "sqlite"
                                << "PEOPLE.LASTNAME:String"
                                << "PEOPLE.NOTES:Memo";
        QTest::newRow("postgres") << "postgres"
                                  << "\"PEOPLE\".\"LastName\":String"
                                  << "\"PEOPLE\".\"NOTES\":Memo";
        QTest::newRow("dbase folder") << "folder"
                                      << "PEOPLE.LASTNAME:String"
                                      << "PEOPLE.NOTES:Memo";
    }
    void fieldList()
    {
        QFETCH(QString, backend);
        QFETCH(QString, lastName);
        QFETCH(QString, notes);
        QString table;
        const auto f = people(backend, &table);
        DORVANE_REQUIRE(f, m_postgres->unavailable());
        const CalcDefinition definition(f->doc(), QStringLiteral("1 + 1"));
        const QStringList &rows = definition.rows();
        QCOMPARE(rows.value(0), QStringLiteral("Field list"));
        QCOMPARE(rows.size(), 6); // the title and five fields
        QVERIFY2(rows.contains(lastName), qPrintable(rows.join(u'|')));
        QVERIFY2(rows.contains(notes), qPrintable(rows.join(u'|')));
        for (const QString &row : rows)
            QVERIFY2(!row.contains(QStringLiteral("PHOTO"), Qt::CaseInsensitive), qPrintable(row));
        // The name is the row's text before its type.
        const int row = int(rows.indexOf(lastName));
        QCOMPARE(definition.rowName(row) + u':', lastName.left(lastName.lastIndexOf(u':') + 1));
        QCOMPARE(definition.hint(row), lastName);
        QCOMPARE(definition.rowName(0), QString());
        QCOMPARE(definition.previous(), QStringLiteral("1 + 1"));
        QCOMPARE(definition.result(), QStringLiteral("1 + 1"));
    }

    // What OK builds from the typed text, computed by the database over the
    // table's first row: strings become the database's literals (an
    // apostrophe inside stays one), a listed field is written as the list
    // names it however it was typed, a double-clicked row works as it is.
    // A text that does not parse gives the message and the failing stretch,
    // and no result.
    void buildAndRun_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("span");
        for (const char *backend : {"sqlite", "postgres", "folder"}) {
            auto row = [backend](const char *tag) -> QTestData & {
                return QTest::addRow("%s %s", backend, tag) << QString::fromLatin1(backend);
            };
            row("arithmetic") << "(PEOPLE.AMOUNT - 0.5) * 2 + 1"
                              << "301"
                              << ""
                              << "";
            row("apostrophe in double quotes") << "\"O'Brien\""
                                               << "O'Brien"
                                               << ""
                                               << "";
            row("apostrophe in single quotes") << "'O''Brien'"
                                               << "O'Brien"
                                               << ""
                                               << "";
            row("mixed-case column typed otherwise") << "people.\"lastname\""
                                                     << "Smith"
                                                     << ""
                                                     << "";
            row("quoted parts typed") << "\"people\".\"amount\" / 2"
                                      << "75.25"
                                      << ""
                                      << "";
            row("double-clicked row") << ""
                                      << "Smith"
                                      << ""
                                      << "";
            row("parse error") << "PEOPLE.AMOUNT *\n\t / 2"
                               << ""
                               << "illegal token! /"
                               << "/";
            row("unfinished") << "PEOPLE.AMOUNT + "
                              << ""
                              << "illegal token! "
                              << "";
        }
    }
    void buildAndRun()
    {
        QFETCH(QString, backend);
        QFETCH(QString, typed);
        QFETCH(QString, value);
        QFETCH(QString, error);
        QFETCH(QString, span);
        QString table;
        const auto f = people(backend, &table);
        DORVANE_REQUIRE(f, m_postgres->unavailable());
        CalcDefinition definition(f->doc(), QStringLiteral("PEOPLE.ID"));
        QString text = typed;
        if (text.isEmpty()) {
            const int row = rowOf(definition, backend == u"postgres"
                                                  ? QStringLiteral("\"PEOPLE\".\"LastName\":")
                                                  : QStringLiteral("PEOPLE.LASTNAME:"));
            text = definition.appendRow(QString(), row).value();
        }
        const CalcOutcome outcome = definition.accept(text, false);
        if (!error.isEmpty()) {
            QVERIFY(!outcome.accepted);
            QCOMPARE(outcome.error, error);
            QCOMPARE(text.mid(outcome.selectionStart, outcome.selectionLength), span);
            QVERIFY(outcome.selectionStart <= text.size());
            QCOMPARE(definition.result(), QString());
            // Cancel gives back the definition the column had.
            definition.cancel();
            QCOMPARE(definition.result(), QStringLiteral("PEOPLE.ID"));
            return;
        }
        QVERIFY2(outcome.accepted, qPrintable(outcome.error));
        QVERIFY(definition.result().endsWith(u' '));
        QCOMPARE(computed(*f, table, definition.result()), value);
    }

    // Built texts over 255 bytes are refused with the model's own message,
    // whether re-written (the blanks between tokens count) or taken as
    // typed; the typed text is selected.
    void longResultRefused()
    {
        QString table;
        const auto f = people(QStringLiteral("sqlite"), &table);
        CalcDefinition definition(f->doc(), QString());
        // 65 ones and 64 plus signs, each followed by a blank: 258 bytes.
        const QString sums = QStringLiteral("1+").repeated(64) + u'1';
        const CalcOutcome outcome = definition.accept(sums, false);
        QVERIFY(!outcome.accepted);
        QCOMPARE(outcome.error,
                 QStringLiteral("SQL expression must not be longer than 255 characters, not 258"));
        QCOMPARE(outcome.selectionStart, 0);
        QCOMPARE(outcome.selectionLength, sums.size());
        QCOMPARE(definition.result(), QString());
        const QString shorter = QStringLiteral("1+").repeated(63) + u'1';
        QVERIFY(definition.accept(shorter, false).accepted);
        QCOMPARE(definition.result().size(), 254);
        const QString typed = QString(256, u'9');
        QVERIFY(!definition.accept(typed, true).accepted);
        QVERIFY(definition.accept(typed.left(255), true).accepted);
        QCOMPARE(definition.result(), typed.left(255));
        // A double click that would pass the memo's limit adds nothing.
        QVERIFY(!definition.appendRow(QString(250, u'1'), 1));
    }

    // The window: its list filled from the definition (the title as the
    // column's header), a click shows the row as the list's hint, a double
    // click appends the field and gives the memo the focus; a parse error
    // selects the failing part and leaves the window open; the corrected
    // text is built.  A picture of it is saved.
    void windowBuildsTheDefinition()
    {
        QString table;
        const auto f = people(QStringLiteral("sqlite"), &table);
        dialogtesting::ExceptionWindows errors;
        QString selected;
        bool stillOpen = false;
        TCalcForm *shown = nullptr;
        errors.whileUp = [&] {
            selected = selectedText(shown->expression());
            stillOpen = shown->isVisible();
        };
        bool missed = false;
        QImage picture;
        dialogtesting::whenModal<TCalcForm>(
            [&](TCalcForm *w) {
                shown = w;
                const auto closer = closeOnExit(w);
                QCOMPARE(w->size(), QSize(565, 251));
                QCOMPARE(w->windowTitle(), QStringLiteral("Definition of calculated field"));
                QTableView *list = w->fieldList();
                QCOMPARE(w->findChild<QTableView *>(QStringLiteral("fieldList")), list);
                QCOMPARE(list->width(), 182);
                QCOMPARE(list->model()->columnCount(), 1);
                QCOMPARE(list->model()->rowCount(), 5);
                QCOMPARE(list->model()->headerData(0, Qt::Horizontal).toString(),
                         QStringLiteral("Field list"));
                QCOMPARE(list->toolTip(), QStringLiteral("List of all fields in database"));
                QCOMPARE(w->previousPanel()->text(), QStringLiteral("PEOPLE.ID + 1"));
                QCOMPARE(w->expression()->toPlainText(), QStringLiteral("PEOPLE.ID + 1"));

                const int row = rowOf(w->definition(), QStringLiteral("PEOPLE.AMOUNT:"));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCenter(list, row));
                QCOMPARE(list->toolTip(), w->definition().rows().at(row));
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rowCenter(list, row));
                QCOMPARE(w->expression()->toPlainText(),
                         QStringLiteral("PEOPLE.ID + 1 PEOPLE.AMOUNT"));
                QCOMPARE(w->focusWidget(), w->expression());

                picture = w->grab().toImage();
                QTest::mouseClick(w->okButton(), Qt::LeftButton);
                QVERIFY(w->isVisible());
                QCOMPARE(selectedText(w->expression()), QStringLiteral("PEOPLE.AMOUNT"));
                QCOMPARE(w->focusWidget(), w->expression());
                // Typing replaces the selection: the mistake is mended in place.
                QTest::keyClicks(w->expression(), QStringLiteral("* PEOPLE.AMOUNT"));
                QTest::mouseClick(w->okButton(), Qt::LeftButton);
            },
            &missed);
        const std::optional<QString> result =
            runCalcForm(f->doc(), QStringLiteral("PEOPLE.ID + 1"));
        QVERIFY(!missed);
        QCOMPARE(errors.shown.size(), 1);
        QCOMPARE(errors.shown.front().message, QStringLiteral("End of source expected!"));
        QVERIFY(stillOpen);
        QCOMPARE(selected, QStringLiteral("PEOPLE.AMOUNT"));
        QCOMPARE(result, QStringLiteral("PEOPLE.ID + 1 * PEOPLE.AMOUNT "));
        QCOMPARE(computed(*f, table, *result), QStringLiteral("151.5"));

        const QString file = m_shots.filePath(QStringLiteral("calcform.png"));
        QVERIFY(picture.save(file));
        QImage saved(file);
        QCOMPARE(saved.size(), QSize(565, 251));
        QSet<QRgb> colors;
        for (int y = 0; y < saved.height(); y += 3) {
            for (int x = 0; x < saved.width(); x += 3)
                colors.insert(saved.pixel(x, y));
        }
        QVERIFY2(colors.size() > 4, qPrintable(QString::number(colors.size())));
    }

    // The memo takes at most 255 characters; Shift+OK takes the text as
    // typed, unchecked; Cancel gives nothing to the caller and leaves the
    // previous definition as the window's result.
    void shiftOkAndCancel()
    {
        QString table;
        const auto f = people(QStringLiteral("sqlite"), &table);
        dialogtesting::ExceptionWindows errors;
        const QString typed = QStringLiteral("UPPER(PEOPLE.NAME) || 'x'");
        bool missed = false;
        dialogtesting::whenModal<TCalcForm>(
            [&](TCalcForm *w) {
                const auto closer = closeOnExit(w);
                // The memo holds at most 255 characters.
                w->expression()->setPlainText(QString(300, u'9'));
                QCOMPARE(w->expression()->toPlainText(), QString(255, u'9'));
                w->expression()->setPlainText(typed);
                QTest::mouseClick(w->okButton(), Qt::LeftButton, Qt::ShiftModifier);
            },
            &missed);
        QCOMPARE(runCalcForm(f->doc(), QString()), typed);
        QVERIFY(!missed);
        QVERIFY(errors.shown.isEmpty());

        TCalcForm form(f->doc(), QStringLiteral("PEOPLE.AMOUNT"));
        dialogtesting::whenModal<TCalcForm>(
            [&](TCalcForm *w) {
                const auto closer = closeOnExit(w);
                w->expression()->setPlainText(QStringLiteral("1 +"));
                QTest::mouseClick(w->okButton(), Qt::LeftButton);
                QVERIFY(w->isVisible());
                QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
            },
            &missed);
        QCOMPARE(form.exec(), int(QDialog::Rejected));
        QVERIFY(!missed);
        QCOMPARE(form.result(), QStringLiteral("PEOPLE.AMOUNT"));
        QCOMPARE(errors.shown.size(), 1);
    }
};

QTEST_MAIN(TestCalcForm)
#include "tst_calcform.moc"
