// A query document on the demo folder's dBASE tables, as a user would build
// it: customers and their orders joined on CUSTNO, a field taken twice, a
// program reading a column, and the columns deleted again.
#include "common/errors.h"
#include "demo/demodatabases.h"

#include "docfixture.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace dorvane;
using dorvane::test::DocFixture;
using dorvane::test::dumpDoc;

class TestQueryDocDemo : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The demo subfolder of m_dir. createDemoDatabases fills it before any test runs, and each
    // fixture gets it as its PATH parameter.
    QString m_folder;

    // Adds a visible column bound to one field of a table already on the document, taking the
    // field's name as caption and its type and size. FindTable and FindField are dereferenced
    // directly, so the table must have been added and must have the field.
    static TTolmarColumn *fieldColumn(TTolmarDoc &doc, const QString &tableName,
                                      const QString &fieldName)
    {
        const TMyFieldDef *field = doc.FindTable(tableName)->FindField(fieldName);
        TTolmarColumn *column = doc.AddColumn();
        column->SetSourceField(tableName, field->FieldName);
        column->Caption = field->FieldName;
        column->DataType = field->DataType;
        column->Size = field->Size;
        column->Visible = true;
        return column;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_folder = m_dir.filePath(QStringLiteral("demo"));
        createDemoDatabases(m_folder);
    }

    void customersAndOrders()
    {
        DocFixture f(QStringLiteral("STANDARD"), {QStringLiteral("PATH=") + m_folder});
        TTolmarDoc &doc = *f.doc;
        // The ';TRUE' suffix is dropped from the entry. INVOICES.DBF, which the demo folder does
        // not hold, is left out. CUSTOMER.DBF comes first though it was given second.
        f.tableNames = {"ORDERS.DBF;TRUE", "CUSTOMER.DBF", "INVOICES.DBF"};
        QCOMPARE(doc.TableList(), (QStringList{"CUSTOMER.DBF", "ORDERS.DBF"}));

        doc.AddTable("CUSTOMER.DBF");
        TTolmarTable *orders = doc.AddTable("ORDERS.DBF");
        orders->AddRelation("CUSTOMER.DBF", "CUSTNO", "CUSTNO");
        // TargetShort is the target table's name without its extension.
        QCOMPARE(orders->Relations(0)->TargetShort, QStringLiteral("CUSTOMER"));
        QCOMPARE(doc.TableNames(), (QStringList{"CUSTOMER.DBF", "ORDERS.DBF"}));

        fieldColumn(doc, "CUSTOMER.DBF", "COMPANY");
        TTolmarColumn *amount = fieldColumn(doc, "ORDERS.DBF", "AMOUNT");
        fieldColumn(doc, "ORDERS.DBF", "SALEDATE");
        // The second SALEDATE column gets a numeric suffix on its id, because ids must be unique.
        fieldColumn(doc, "ORDERS.DBF", "SALEDATE");
        QStringList ids;
        for (int i = 0; i < doc.ColumnCount(); ++i)
            ids << doc.Columns(i)->ColumnId;
        QCOMPARE(ids, (QStringList{"COMPANY", "AMOUNT", "SALEDATE", "SALEDATE1"}));
        QCOMPARE(amount->DataType, int(FieldType::Float));

        // WITHVAT reads AMOUNT, so deleting AMOUNT must be refused while the program column
        // exists.
        TTolmarColumn *withVat = f.program("WITHVAT", {"AMOUNT"}, "RESULT = AMOUNT * 1.21;");
        TPrintGroup *group = doc.PrintGroups(0);
        // An expression is set on print group 0 so the later checks can tell whether this group
        // object survives or is replaced.
        group->Expression = QStringLiteral("COMPANY");
        // Snapshot of the whole document, to prove that the refused delete changed nothing.
        const QString before = dumpDoc(doc);
        try {
            doc.DeleteColumn(amount);
            QFAIL("AMOUNT was deleted");
        } catch (const Error &e) {
            QCOMPARE(e.message(), QStringLiteral("You cannot delete field because it is used in "
                                                 "expression for field WITHVAT"));
        }
        QCOMPARE(dumpDoc(doc), before);

        doc.DeleteColumn(withVat);
        // Deletes from the front until one column is left. That column keeps print group 0
        // occupied, so the group object stays.
        while (doc.ColumnCount() > 1)
            doc.DeleteColumn(doc.Columns(0));
        QCOMPARE(doc.PrintGroupCount(), 1);
        QCOMPARE(doc.PrintGroups(0), group);
        // The last column of print group 0 takes the group with it; a
        // fresh default group takes its place.
        doc.DeleteColumn(doc.Columns(0));
        QCOMPARE(doc.ColumnCount(), 0);
        QCOMPARE(doc.PrintGroupCount(), 1);
        QVERIFY(doc.PrintGroups(0)->Expression.isEmpty());
        QVERIFY(doc.PrintGroups(0)->UseDefaultEx);
        QCOMPARE(doc.PrintGroups(0)->Doc, &doc);
        QCOMPARE(doc.CalculatorCount(), 0);

        // The table name is matched without regard to case.
        doc.RemoveTable("orders.dbf");
        QCOMPARE(doc.TableNames(), QStringList{"CUSTOMER.DBF"});
        QCOMPARE(doc.TableCount(), 1);
    }
};

QTEST_GUILESS_MAIN(TestQueryDocDemo)
#include "tst_querydocdemo.moc"
