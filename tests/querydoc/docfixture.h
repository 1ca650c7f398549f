#pragma once

// Shared pieces of the query document tests: a workspace over a real
// database with the context the desktop would give it, a small SQLite
// database of customers and orders, and a text dump of a whole document for
// showing that a refused action left no trace.

#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/session.h"
#include "querydoc/printgroup.h"
#include "querydoc/tolmarcalculator.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/tolmardocs.h"
#include "querydoc/tolmartable.h"
#include "querydoc/transferclass.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTest>

namespace dorvane::test {

// A workspace with one document on a database of the given driver.  The
// settings the context refers to live here, as they would in the desktop.
struct DocFixture
{
    Session session;
    Database database{&session};
    QStringList tableNames;
    bool recalcAfterPost = false;
    TTransferClass context;
    TTolmarDocs docs{&context};
    TTolmarDoc *doc = nullptr;

    DocFixture(const QString &driverName, const QStringList &params)
    {
        registerBuiltinDrivers(session.drivers());
        database.setDriverName(driverName);
        database.setParams(params);
        database.setLoginPrompt(false);
        database.connect();
        context.Database = &database;
        context.TableNames = &tableNames;
        context.RecalcAfterPost = &recalcAfterPost;
        doc = docs.NewDoc();
    }

    // A data column on a table field, moved to a union level and print group.
    TTolmarColumn *column(const QString &table, const QString &field, int level = 0, int group = 0)
    {
        TTolmarColumn *c = doc->AddColumn();
        c->SetSourceField(table, field);
        c->SetUnionLevel(level);
        c->PrintGroup = group;
        return c;
    }

    // A local calculated column whose program reads the named columns.
    TTolmarColumn *program(const QString &id, const QStringList &reads, const QString &text)
    {
        TTolmarColumn *c = doc->AddColumn();
        c->ColumnId = id;
        c->SetKind(TTolmarColumn::LocalCalculated);
        TTolmarCalculator *calc = c->Calculator();
        calc->SetVars(QStringList{QStringLiteral("Result")} + reads);
        calc->SetFields(reads);
        calc->SetAggFunctions({"SUM", "COUNT", "AVG", "MIN", "MAX"});
        calc->SetExpression(text);
        return c;
    }

    // A local calculated column computed by an SQL statement.
    TTolmarColumn *statement(const QString &id, const QString &sql)
    {
        TTolmarColumn *c = doc->AddColumn();
        c->ColumnId = id;
        c->SetKind(TTolmarColumn::LocalCalculated);
        c->Calculator()->SetSQLExpr(sql);
        c->Calculator()->SetMode(TTolmarCalculator::IsSQLexpr);
        return c;
    }
};

// CUSTOMER (key CUSTNO) and ORDERS (key ORDERNO) in a new SQLite file.
inline QString makeShopDatabase(const QString &file)
{
    const QString connection = QStringLiteral("shop-fixture");
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(file);
        if (!db.open())
            return db.lastError().text();
        QSqlQuery q(db);
        const QStringList statements = {
            "CREATE TABLE CUSTOMER (CUSTNO INTEGER NOT NULL PRIMARY KEY, "
            "COMPANY VARCHAR(30) NOT NULL, CITY VARCHAR(20))",
            "CREATE TABLE ORDERS (ORDERNO INTEGER NOT NULL, CUSTNO INTEGER, AMOUNT DOUBLE, "
            "SALEDATE DATE, PAID BOOLEAN, NOTES TEXT, PRIMARY KEY (ORDERNO))",
            "INSERT INTO CUSTOMER VALUES (1, 'Alder', 'Brno'), (2, 'Birch', 'Praha')",
            "INSERT INTO ORDERS VALUES (10, 1, 10.5, '2024-01-03', 1, NULL), "
            "(11, 2, 20, '2024-01-08', 0, 'call first')",
        };
        for (const QString &s : statements) {
            if (!q.exec(s)) {
                error = q.lastError().text();
                break;
            }
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return error;
}

// Everything a document holds, one fact a line, so that two dumps compare
// equal exactly when the document did not change.
inline QString dumpDoc(const TTolmarDoc &doc)
{
    QStringList out;
    QStringList flags;
    for (quint8 f : doc.UnionFlags)
        flags << QString::number(f);
    out << QStringLiteral("union flags %1; saved %2; caption %3; x axis %4")
               .arg(flags.join(u','))
               .arg(doc.Saved)
               .arg(doc.Props.Caption, doc.Props.XAxisField);
    out << QStringLiteral("table names ") + doc.TableNames().join(u',');
    for (int i = 0; i < doc.TableCount(); ++i) {
        const TTolmarTable *t = doc.Tables(i);
        out << QStringLiteral("table %1 (%2) at %3,%4 %5x%6")
                   .arg(t->TableName, t->ShortName)
                   .arg(t->GridLeft)
                   .arg(t->GridTop)
                   .arg(t->GridWidth)
                   .arg(t->GridHeight);
        for (int f = 0; f < t->FieldCount(); ++f) {
            const TMyFieldDef *d = t->Fields(f);
            out << QStringLiteral("  field %1 type %2 size %3 required %4 key %5 format '%6' %7")
                       .arg(d->FieldName)
                       .arg(d->DataType)
                       .arg(d->Size)
                       .arg(d->Required)
                       .arg(d->InPrimaryKey)
                       .arg(d->DefaultFormat)
                       .arg(d->HasFormat);
        }
        for (int r = 0; r < t->RelationCount(); ++r) {
            const TMyRelation *rel = t->Relations(r);
            out << QStringLiteral("  relation %1 -> %2.%3 (%4)")
                       .arg(rel->SourceField, rel->TargetTable, rel->TargetField, rel->TargetShort);
        }
    }
    for (int i = 0; i < doc.ColumnCount(); ++i) {
        const TTolmarColumn *c = doc.Columns(i);
        out << QStringLiteral("column %1 kind %2 source %3.%4 caption '%5' visible %6")
                   .arg(c->ColumnId)
                   .arg(c->Kind())
                   .arg(c->TableName(), c->FieldName, c->Caption)
                   .arg(c->Visible);
        out << QStringLiteral("  level %1 pos %2 group %3 pos %4 grouping %5 sort %6 reset %7 "
                              "graph %8")
                   .arg(c->UnionLevel())
                   .arg(c->LevelPos)
                   .arg(c->PrintGroup)
                   .arg(c->GroupPos)
                   .arg(c->Grouping())
                   .arg(c->SortMode())
                   .arg(c->Reset())
                   .arg(c->Style.FieldInGraph);
        out << QStringLiteral("  criteria %1 | %2")
                   .arg(c->CriteriaText().join(u';'), c->CriteriaSQL().join(u';'));
        if (const TTolmarCalculator *calc = c->Calculator()) {
            QStringList refs;
            for (const TTolmarColumn *r : calc->References())
                refs << r->ColumnId;
            out << QStringLiteral("  calculator mode %1 program '%2' sql '%3' reads %4")
                       .arg(calc->Mode())
                       .arg(calc->Expression(), calc->SQLExpr(), refs.join(u','));
        }
    }
    for (int i = 0; i < doc.CalculatorCount(); ++i) {
        const TTolmarCalculator *calc = doc.Calculators(i);
        out << QStringLiteral("calculator of %1 group %2 order %3")
                   .arg(calc->Column->ColumnId)
                   .arg(calc->CalcGroup)
                   .arg(calc->CalcOrder);
    }
    for (int i = 0; i < doc.PrintGroupCount(); ++i) {
        const TPrintGroup *g = doc.PrintGroups(i);
        // The address tells a kept group from a new one with the same values.
        out << QStringLiteral("print group %1 '%2' at %3")
                   .arg(i)
                   .arg(g->Expression)
                   .arg(quintptr(g), 0, 16);
    }
    out << QStringLiteral("changes %1").arg(doc.ChangeCount());
    return out.join(u'\n');
}

} // namespace dorvane::test
