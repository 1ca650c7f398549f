// The workspace stream on real databases (the demo folder's dBASE and
// Paradox tables, SQLite files): workspaces saved, loaded and saved again
// byte for byte; bytes written by hand from the layout; damaged and cut
// streams refused with the user's workspace and connection left alone; the
// alias rules, passwords, missing tables and programs that do not compile.
#include "common/errors.h"
#include "common/streams.h"
#include "demo/demodatabases.h"
#include "engine/query.h"
#include "engine/table.h"
#include "querydoc/workspacestream.h"
#include "sqldriver/sqltestdatabase.h"

#include "docfixture.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

using namespace dorvane;
using dorvane::test::DocFixture;
using dorvane::test::dumpDoc;

namespace {

// A workspace with every setting the desktop gives its context.
struct StreamFixture : DocFixture
{
    QString startQuote = QStringLiteral("\"");
    QString endQuote = QStringLiteral("\"");
    bool useForeignMoney = false;
    // When false, a load is accepted only if it names the database already in use; a workspace of
    // another alias or database is refused (fixedAlias, fixedDriver).
    bool canChangeAlias = true;
    // The printer orientation that a load sets. The damaged rows show that the stream's 16-bit
    // value 2 is refused, while 0 and 1 load.
    int orientation = 0;
    // Gathers each message the loader passes to OnLoadWarning, in the order they are raised, e.g.
    // one for each program column whose program does not compile (compileWarning).
    QStringList warnings;

    // Each pointer in the context is aimed at a member of this fixture, so a load writes the
    // settings straight into these members and snapshot reads them from here. The fixture must
    // outlive any load that goes through its context.
    StreamFixture(const QString &driver, const QStringList &params) : DocFixture(driver, params)
    {
        context.StartQuotationMark = &startQuote;
        context.endQuotationMark = &endQuote;
        context.UseForeignMoney = &useForeignMoney;
        context.CanChangeAlias = &canChangeAlias;
        context.PrinterOrientation = &orientation;
        // The lambda captures this, so warnings land in this fixture's list for as long as the
        // fixture lives.
        context.OnLoadWarning = [this](const QString &message) { warnings << message; };
    }

    void addAlias(const QString &name, const QString &driver, const QStringList &params)
    {
        // Registers the alias in the session only. The connection stays as the fixture opened it
        // until a load or useAlias reconnects by this name.
        session.aliases().set(Alias{name, driver, params});
    }

    // Opens the database by an alias of the session instead of by driver.
    void useAlias(const QString &name)
    {
        // Disconnects before changing the parameters and the alias name, then connects again with
        // the new settings.
        database.disconnect();
        database.setParams({});
        database.setAliasName(name);
        database.connect();
    }
};

// A database of the demo folder, with its table names.
struct DemoDb
{
    // Table names differ by driver: the folder database uses file names with their extensions
    // (CUSTOMER.DBF, ITEMS.DB), while the SQLite file uses plain names.
    QString driver;
    QStringList params;
    QString customer;
    QString orders;
    QString items;
};

// Saves into a memory buffer. With an alias, the stream names it after the printer orientation.
// With no alias given and none in use, a zero byte follows instead, then the driver name and its
// parameters (see noPassword's expected bytes).
QByteArray saved(TTolmarDocs &docs, const QString &alias = QString())
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    docs.SaveToStream(buffer, alias);
    return buffer.data();
}

// Any exception from LoadFromStream leaves this function, so a test that calls load directly fails
// on an unexpected error.
void load(TTolmarDocs &docs, const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    docs.LoadFromStream(buffer);
}

// The error a load raises, or an empty text when it loads.
QString loadError(TTolmarDocs &docs, const QByteArray &bytes)
{
    // Catches only Error. An empty return therefore means the whole stream loaded without raising
    // one.
    try {
        load(docs, bytes);
    } catch (const Error &e) {
        return e.message();
    }
    return QString();
}

// Everything a failed load must leave as it was: the documents, the active
// one, the context's settings and the connection.
QString snapshot(StreamFixture &f, bool withConnection = true)
{
    // The first line records the document count and the active document's index, so a load that
    // only swaps the active document still changes the text.
    QStringList out;
    out << QStringLiteral("documents %1, active %2")
               .arg(f.docs.Count())
               .arg(f.docs.IndexOf(f.docs.ActiveDoc()));
    for (int i = 0; i < f.docs.Count(); ++i)
        out << dumpDoc(*f.docs.Items(i));
    out << QStringLiteral("names %1; foreign %2; quotes %3 %4; orientation %5")
               .arg(f.tableNames.join(u','))
               .arg(f.useForeignMoney)
               .arg(f.startQuote, f.endQuote)
               .arg(f.orientation);
    out << QStringLiteral("database alias '%1' driver '%2' params %3 connected %4")
               .arg(f.database.aliasName(), f.database.driverName(), f.database.params().join(u'|'))
               .arg(f.database.isConnected());
    // Tests where the load reconnects and then restores the previous settings pass false. They
    // compare the database's alias, driver, parameters and connected state, but not the address of
    // the connection object.
    if (withConnection)
        out << QString::number(quintptr(f.database.connection()), 16);
    return out.join(u'\n');
}

// A user's workspace that a failed load must not touch.
void seedWorkspace(StreamFixture &f, const QString &customer)
{
    // Every value set here differs from what the hand-made or saved streams carry (caption Mine,
    // names MINE, backtick quote, orientation 1), so a load that stops halfway shows up in the
    // snapshot.
    f.doc->AddTable(customer);
    f.column(customer, QStringLiteral("COMPANY"))->Caption = QStringLiteral("Mine");
    f.docs.SetActive(f.doc);
    f.tableNames = {QStringLiteral("MINE")};
    f.startQuote = QStringLiteral("`");
    f.orientation = 1;
}

// A program column whose program may not compile: the text is kept either
// way, and the compiler's message returned.
QString programColumn(TTolmarDoc &doc, const QString &id, const QStringList &reads,
                      const QString &text)
{
    // Builds a locally calculated column. SetExpression compiles against the declared variables
    // and fields; on failure it throws, and the text stays set (compileWarning reads it back after
    // a failed compile).
    TTolmarColumn *c = doc.AddColumn();
    c->ColumnId = id;
    c->SetKind(TTolmarColumn::LocalCalculated);
    TTolmarCalculator *calc = c->Calculator();
    // RESULT always comes first. For reads {"AMOUNT"} the variables are {"RESULT", "AMOUNT"}, the
    // same list HandMade writes for its program column.
    calc->SetVars(QStringList{QStringLiteral("RESULT")} + reads);
    calc->SetFields(reads);
    calc->SetAggFunctions({"SUM", "COUNT", "AVG", "MIN", "MAX"});
    try {
        calc->SetExpression(text);
    } catch (const Error &e) {
        return e.message();
    }
    return QString();
}

// Every record and branch of the layout: tables with relations and places,
// columns of the three kinds with each chart type, criteria, grouping and
// sorts in three union levels, a caption longer than a short string, two
// print groups, every report element class with pictures of each stored
// kind, and a second document.
void buildRich(StreamFixture &f, const DemoDb &db)
{
    TTolmarDoc &doc = *f.doc;
    TGeneralProps &p = doc.Props;
    p.MoneyDate = QStringLiteral("SALEDATE");
    p.CResize = false;
    // Row count 3 is inside the accepted range; the damaged rows show a RowCnt of 31 refused.
    p.SetRowCnt(3);
    p.PageNum = false;
    p.FinalTotal = true;
    p.DocHeader = false;
    p.PageFooter = false;
    p.InCompReport = false;
    p.Caption = QStringLiteral("Orders by customer");
    p.XAxisField = QStringLiteral("COMPANY");
    p.LMargin = 10.5;
    p.RMargin = 11.25;
    p.TMargin = 9;
    p.BMargin = 20;
    // Two columns; the damaged rows show a ColCount of 0 refused.
    p.SetColCount(2);
    p.ColGap = 4.5;
    p.TotalGraph = true;
    p.SetOrientation(1);

    TTolmarTable *customer = doc.AddTable(db.customer);
    TTolmarTable *orders = doc.AddTable(db.orders);
    TTolmarTable *items = doc.AddTable(db.items);
    // Each table in turn gets relations to the tables before it. ITEMS carries two, so the count
    // of a table's relations is written as more than one.
    orders->AddRelation(db.customer, QStringLiteral("CUSTNO"), QStringLiteral("CUSTNO"));
    items->AddRelation(db.orders, QStringLiteral("ORDERNO"), QStringLiteral("OrderNo"));
    items->AddRelation(db.customer, QStringLiteral("CUSTNO"), QStringLiteral("OrderNo"));
    customer->GridLeft = 10;
    customer->GridTop = 20;
    customer->GridWidth = 132;
    customer->GridHeight = 120;
    orders->GridLeft = -5; // dragged past the edge of the table area
    orders->GridTop = 300;
    orders->GridWidth = 140;
    orders->GridHeight = 150;

    TTolmarColumn *company = f.column(db.customer, QStringLiteral("COMPANY"));
    // 300 characters, longer than a short string can hold. The first save already cuts the caption
    // to 255 characters, which is why the second save in roundTrip matches it byte for byte.
    company->Caption = QString(300, u'c');
    company->Visible = true;
    company->SetGrouping(1);
    company->SetSortMode(1);
    company->DataType = 1;
    company->Size = 30;
    company->SetReset(1);
    // 1000 characters, written as a long string and read back whole (checked in roundTrip).
    company->Comment = QString(1000, u'n');
    // Three criteria entries with an empty middle one. The empty string must keep its place in the
    // list for the entries to stay aligned with their union levels.
    company->SetCriteriaText({"LIKE 'A%'", "", "= 'Birch'"});
    company->SetCriteriaSQL({"COMPANY LIKE 'A%'", "", "COMPANY = 'Birch'"});
    company->DisplayWidth = 120;
    company->GridWidth = 80;
    // The six columns take graph types 0 to 5 in turn (COMPANY 0, AMOUNT 1, QTY 2, SALEDATE 3, Qty
    // 4, DOUBLED 5), so every branch of the chart part of a style record is written.
    company->Style.SetGraphType(0);
    company->Style.PointsVisible = true;
    company->Style.PointWidth = 4;
    company->Style.PointColor = 0x112233;
    company->Style.SetPointStyle(3);
    company->Style.TitleStyle.DisplayFormat = QStringLiteral("@");
    company->Style.DataStyle.ArtPower.Font.bold = true;
    company->Style.FalseValue = QStringLiteral("no");
    company->Style.TrueValue = QStringLiteral("yes");
    company->Lookup.DoDecode = true;
    // Pairs are separated by commas, and key and description by a semicolon; roundTrip finds the
    // description Two for the key 2.
    company->Lookup.SetDecodeValues(QStringLiteral("1;One,2;Two"));
    // A default value makes HasDefault true for COMPANY. AMOUNT sets none, and roundTrip checks
    // that its HasDefault stays false.
    company->Lookup.SetDefaultVal(QStringLiteral("?"));

    TTolmarColumn *amount = f.column(db.orders, QStringLiteral("AMOUNT"));
    amount->SetGrouping(6);
    amount->Style.SetGraphType(1);
    amount->Style.FieldInGraph = true;
    amount->Style.SeriesColor = 0x00FF00;
    amount->Style.SetLabelStyle(8);
    amount->Style.UseForeign = true;
    amount->Style.FieldType = 3;
    amount->Lookup.Sum = amount->Lookup.Min = amount->Lookup.Max = true;
    // All seven lookup totals are switched on, so their bytes are ones where the COMPANY column's
    // are zeros.
    amount->Lookup.Avg = amount->Lookup.Cnt = amount->Lookup.Null = amount->Lookup.Zero = true;

    TTolmarColumn *qty = f.column(db.orders, QStringLiteral("QTY"), 1, 1);
    qty->Style.SetGraphType(2);
    qty->Style.PointWidth = 7;
    qty->Style.PointColor = 0x0000FF;
    qty->Style.SetPointStyle(8);
    qty->Style.Equidistant = true;
    qty->Style.XValueAsCnt = true;

    TTolmarColumn *date = f.column(db.orders, QStringLiteral("SALEDATE"), 1, 1);
    date->SetSortMode(2);
    date->Style.SetGraphType(3);
    date->Style.SetBarStyle(6);
    date->Style.ShowLabels = true;

    TTolmarColumn *line = f.column(db.items, QStringLiteral("Qty"), 2, 1);
    line->Style.SetGraphType(4);
    line->Style.SetBarStyle(2);
    line->Lookup.DoLookup = true;
    line->Lookup.LookupTable = db.customer;
    line->Lookup.LookKey = QStringLiteral("CUSTNO");
    line->Lookup.LookRep = QStringLiteral("COMPANY");
    line->Lookup.LookW = 500;
    line->Lookup.LookKeyW = 200;
    // Chained assignment switches off all three flags.
    line->Lookup.HeadLine = line->Lookup.Field2 = line->Lookup.Limit = false;
    line->Lookup.AllDBFields = true;

    // Needed as a column because the NAME statement below refers to [CUSTNO]; Reads(custno)
    // confirms the link.
    TTolmarColumn *custno = f.column(db.orders, QStringLiteral("CUSTNO"));

    TTolmarColumn *doubled = doc.AddColumn();
    doubled->ColumnId = QStringLiteral("DOUBLED");
    // For an SQL-calculated column the expression is held in the table name. The calculator count
    // in roundTrip shows that this kind adds no calculator.
    doubled->SetKind(TTolmarColumn::SqlCalculated);
    doubled->SetTableName(QStringLiteral("AMOUNT * 2"));
    doubled->Style.SetGraphType(5);
    doubled->Style.ExplodeBiggest = 15;

    // NET compiles against AMOUNT, which is already a column of the document by now.
    QVERIFY(programColumn(doc, "NET", {"AMOUNT"}, "RESULT = AMOUNT * 0.9;").isEmpty());
    // The program column just added is the last one, so its calculator is taken from index
    // ColumnCount() - 1.
    TTolmarCalculator *net = doc.Columns(doc.ColumnCount() - 1)->Calculator();
    net->CalcGroup = 1;
    net->CalcOrder = 5;
    // The statement also carries brackets inside a string literal, next to the [CUSTNO] reference.
    // The check below only confirms that CUSTNO is read.
    TTolmarColumn *name =
        f.statement(QStringLiteral("NAME"), "SELECT COMPANY FROM " + db.customer +
                                                " WHERE CUSTNO = [CUSTNO] AND 'x[y]' <> ''");
    name->Calculator()->SetUseCache(true);
    name->Calculator()->ResultRow = 0;
    name->Calculator()->CalcOrder = -1; // sorts before NET
    QVERIFY(name->Calculator()->Reads(custno));

    // A new document already holds one print group at index 0. A stream whose group count is 0 is
    // refused (damaged row "no print group").
    TPrintGroup *outer = doc.PrintGroups(0);
    outer->Expression = QStringLiteral("COMPANY");
    outer->UseDefaultEx = false;
    outer->SetReset(1);
    outer->SetGroupAl(2);
    outer->Counter = true;
    outer->ShowGraph = outer->GraphReset = outer->Graph3d = outer->ShowGrad = true;
    outer->ShowAxis = outer->ShowLegend = false;
    outer->GraphWidth = 80;
    outer->GraphHeight = 40.5;
    outer->GradColorFrom = 0x010203;
    outer->GradColorTo = 0x040506;
    outer->ColGap = 1.5;
    outer->Indent = 3;
    outer->GroupW = 90;
    outer->ForceNewColumn = outer->ForceNewPage = true;
    outer->AsNextField = false;
    outer->TitleBand.Name = QStringLiteral("TitleBand0");
    outer->TitleBand.Height = 7.5;
    outer->TotalBand.GradPower.UseGradient = true;
    outer->CounterDataStyle.MinHeight = 6;
    outer->CounterDataStyle.UseMinHeight = true;
    TPrintGroup *detail = doc.AddPrintGroup();
    detail->Totals = false;
    detail->DataBand.ForceNewPage = true;

    // One picture of each kind the stream stores with its bytes. Each kind's tag is written along
    // with the bytes.
    const Picture pictures[] = {
        Picture(Picture::Bitmap, QByteArray("BM bitmap bytes")),
        Picture(Picture::Jpeg, QByteArray("\xFF\xD8\xFF jpeg", 8)),
        Picture(Picture::Icon, QByteArray("\0\0\1\0 icon", 9)),
        Picture(Picture::Metafile, QByteArray("\xD7\xCD\xC6\x9A wmf", 8)),
    };
    // One element per code from 0 to ElementKind::Last, so Last + 1 elements. The casts then set
    // fields only for the classes that have them.
    for (int code = 0; code <= ElementKind::Last; ++code) {
        TWBasicCtrl *element = doc.AddChange(code);
        element->Name = QStringLiteral("Element%1").arg(code);
        if (auto *framed = dynamic_cast<TWFrameCtrl *>(element)) {
            // A height that differs for each code, so two frame elements read in the wrong order
            // would not save back to the same bytes.
            framed->Height = 4.25 + code;
            framed->Width = 30;
        }
        if (auto *label = dynamic_cast<TWLabel *>(element))
            label->Caption = QString(400, u'L');
        if (auto *rtf = dynamic_cast<TWRTF *>(element))
            rtf->Lines = QStringList{"{\\rtf1 one}", "two"};
        if (auto *expr = dynamic_cast<TWExpr *>(element))
            expr->Expression = QStringLiteral("SUM(AMOUNT)");
    }
    for (const Picture &picture : pictures)
        static_cast<TWImage *>(doc.AddChange(ElementKind::Image))->Picture = picture;

    // Three flags, written as a count of 3 followed by a block of three bytes.
    doc.UnionFlags = {0, 1, 0};
    doc.ParamValues = {"FROM=2024-01-01", "TO=2024-12-31"};
    doc.FilterMode = 2;
    doc.FilterTab = 1;
    doc.UnionTab = 1;

    TTolmarDoc *second = f.docs.NewDoc();
    second->Props.Caption = QStringLiteral("Second");
    second->AddTable(db.customer);
    TTolmarColumn *city = second->AddColumn();
    city->SetSourceField(db.customer, QStringLiteral("CITY"));

    // The ;TRUE suffix is kept as part of the entry; handMade reads ORDERS;TRUE back unchanged.
    f.tableNames = {db.customer + QStringLiteral(";TRUE"), db.orders};
    f.useForeignMoney = true;
    f.startQuote = QStringLiteral("[");
    f.endQuote = QStringLiteral("]");
    f.orientation = 1;
    f.docs.SetDocID(7);
    // Both documents are marked unsaved so that roundTrip can check AllSaved after the save.
    doc.Saved = second->Saved = false;
}

// Writes a workspace with the stream primitives, field by field as the
// layout gives it.  Each value a loader checks can be set to anything.
struct HandMade
{
    // The only version a loader takes. Any other value is refused as not a workspace file.
    qint32 version = 1;
    qint16 orientation = 1;
    qint32 documents = 1;
    qint16 rowCnt = 2;
    qint16 colCount = 3;
    qint16 docOrientation = 1;
    qint32 relations = 1;
    // The defaults form a stream that loads; each damaged row changes one value to leave its range
    // or run past the written bytes.
    qint32 columns = 3;
    // The values below go to the last column; the others are plain data
    // columns (the first is AMOUNT, which the last one's program reads).
    qint16 graphType = 3;
    qint16 barStyle = 4;
    qint16 pointStyle = 5;
    qint16 labelStyle = 2;
    qint16 grouping = 6;
    qint16 sortMode = 2;
    qint16 dataType = 6;
    quint8 reset = 1;
    // Zero-based index into the print groups. With two groups, 0 and 1 are valid, and 2 is
    // refused.
    qint32 printGroup = 1;
    qint32 unionLevel = 1;
    qint16 kind = 1;
    qint16 calcMode = 0;
    qint32 printGroups = 2;
    quint8 groupReset = 1;
    qint16 groupAl = 2;
    qint32 elementCode = ElementKind::Label;
    // Two union flags, written as two one-bytes; handMade reads {1, 1}.
    qint32 unionFlags = 2;
    qint32 filterMode = 3;
    // -1 is accepted, while the damaged row shows -2 refused.
    qint32 unionTab = -1;

    QByteArray bytes() const
    {
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        WriteInt32(version, b);
        WriteInt16(orientation, b);
        // SHOP is the alias that shopTarget registers, so the load can connect by it.
        WriteShortStr(QStringLiteral("SHOP"), b);
        WriteStrings({"ORDERS;TRUE"}, b);
        WriteByte(1, b);
        WriteShortStr(QStringLiteral("["), b);
        WriteShortStr(QStringLiteral("]"), b);
        WriteInt32(documents, b);
        // Exactly one document body is written whatever the count says. With documents = 2, the
        // loader reaches the end of the bytes and reports a short read.
        document(b);
        return b.data();
    }

    // Neighbouring fields of one type hold different values, so that two of
    // them read in the wrong order cannot go unnoticed.
    void document(QIODevice &b) const
    {
        WriteShortStr(QStringLiteral("SALEDATE"), b); // MoneyDate
        WriteByte(0, b);                              // CResize
        WriteInt16(rowCnt, b);
        for (quint8 v : {1, 0, 0, 1, 0}) // PageNum .. InCompReport
            WriteByte(v, b);
        WriteShortStr(QStringLiteral("Hand made"), b);
        WriteShortStr(QStringLiteral("AMOUNT"), b); // XAxisField
        for (double v : {10.0, 11.0, 12.0, 13.0})
            WriteDouble(v, b);
        WriteInt16(colCount, b);
        WriteDouble(2.5, b); // ColGap
        WriteByte(1, b);     // TotalGraph
        WriteInt16(docOrientation, b);

        // One table: its name, its relations, then its grid rectangle.
        WriteInt32(1, b);
        WriteShortStr(QStringLiteral("ORDERS"), b);
        // Counts beyond the bytes are written with the records of a sound
        // document only.
        WriteInt32(relations, b);
        // With relations = -2 no record is written and the loader refuses the count. With 1 << 30
        // one record is written and the loader runs out of bytes.
        for (qint32 i = 0; i < std::clamp(relations, 0, 1); ++i) {
            WriteShortStr(QStringLiteral("CUSTOMER.DB"), b);
            WriteShortStr(QStringLiteral("CUSTNO"), b);
            WriteShortStr(QStringLiteral("ORDERNO"), b);
        }
        // GridLeft, GridTop, GridWidth and GridHeight; handMade compares them with 5, 6, 132 and
        // 100.
        for (qint32 v : {5, 6, 132, 100})
            WriteInt32(v, b);

        WriteInt32(columns, b);
        const char *fields[] = {"AMOUNT", "QTY"};
        // At most three column bodies are written. With columns = 1000000 the loader runs short
        // after three; with -1 none are written and the count is refused.
        const qint32 written = std::clamp(columns, 0, 3);
        for (qint32 i = 0; i < written; ++i) {
            // The last column written takes the settable values. Columns before it alternate
            // between AMOUNT and QTY, so with three columns it is AMOUNT, QTY, then the program
            // column.
            if (i == written - 1)
                lastColumn(b);
            else
                dataColumn(b, QString::fromLatin1(fields[i % 2]), i);
        }

        WriteInt32(printGroups, b);
        // The reset and alignment values go to the last group only, which is why the damaged
        // messages name print group 2.
        const qint32 groups = std::clamp(printGroups, 0, 2);
        for (qint32 i = 0; i < groups; ++i)
            group(b, i == groups - 1 ? groupReset : 0, i == groups - 1 ? groupAl : 0);

        WriteInt32(1, b);
        WriteInt32(elementCode, b);
        // An unknown code yields no element, so 64 zero bytes follow in its place; the loader
        // refuses the code before reading them.
        if (std::unique_ptr<TWBasicCtrl> element = CreateElement(elementCode))
            element->WriteToStream(b);
        else
            WriteBlock(QByteArray(64, '\0'), b);

        WriteInt32(unionFlags, b);
        // max keeps a negative count from sizing the block; the loader refuses -1 from the count
        // alone.
        WriteBlock(QByteArray(std::max(unionFlags, 0), '\1'), b);
        WriteStrings({"FROM=1"}, b);
        WriteInt32(filterMode, b);
        WriteInt32(4, b); // FilterTab
        WriteInt32(unionTab, b);
    }

    // A cell style told apart by its display format.
    static void cellStyle(QIODevice &b, const char *format)
    {
        // Only the display format is set, so each of the five cell styles written here is told
        // apart by that text.
        TCellStyle style;
        style.DisplayFormat = QString::fromLatin1(format);
        style.WriteToStream(b);
    }

    // The style record runs: title, data and total cell styles; five bytes; false and true texts;
    // FieldInGraph; ShowLabels; series colour; graph type; the chart type's own fields;
    // Equidistant; label style; XValueAsCnt.
    void style(QIODevice &b, qint16 type, qint16 label) const
    {
        cellStyle(b, "title");
        cellStyle(b, "data");
        cellStyle(b, "total");
        // FieldType 2, then PrintVisible false, UseForeign true, UnlimitedMemo false and
        // AsCheckBox true, as handMade checks.
        for (quint8 v : {2, 0, 1, 0, 1}) // FieldType .. AsCheckBox
            WriteByte(v, b);
        WriteShortStr(QStringLiteral("off"), b);
        WriteShortStr(QStringLiteral("on"), b);
        WriteByte(1, b); // FieldInGraph
        WriteByte(0, b); // ShowLabels
        WriteInt32(0x00FF00, b);
        WriteInt16(type, b);
        // Type 0 writes PointsVisible and falls into the point fields. Type 2 writes only the
        // point fields; 3 and 4 the bar style; 5 the explode value. Every other type (1, 9, -3)
        // writes nothing here, and handMade expects those fields to read as zero.
        switch (type) {
        case 0:
            WriteByte(1, b); // PointsVisible
            [[fallthrough]];
        case 2:
            WriteInt32(6, b);
            WriteInt32(0x0000FF, b);
            WriteInt16(pointStyle, b);
            break;
        case 3:
        case 4:
            WriteInt16(barStyle, b);
            break;
        case 5:
            WriteInt32(25, b);
            break;
        default:
            break;
        }
        WriteByte(1, b); // Equidistant
        WriteInt16(label, b);
        WriteByte(0, b); // XValueAsCnt
    }

    static void lookup(QIODevice &b)
    {
        // Sum, Min, Max, Avg, Cnt, Null, Zero and DoDecode are written as 1, 0, 1, 1, 0, 0, 1, 1,
        // the pattern handMade compares.
        for (quint8 v : {1, 0, 1, 1, 0, 0, 1, 1}) // Sum .. Zero, DoDecode
            WriteByte(v, b);
        WriteShortStr(QStringLiteral("1;one"), b);
        WriteShortStr(QStringLiteral("none"), b);
        for (quint8 v : {0, 1, 1, 0}) // HeadLine, Field2, AllDBFields, Limit
            WriteByte(v, b);
        // LookW, then LookKeyW.
        WriteInt32(450, b);
        WriteInt32(250, b);
        WriteByte(1, b); // DoLookup
        for (const char *text : {"CUSTOMER", "CUSTNO", "COMPANY"})
            WriteShortStr(QString::fromLatin1(text), b);
    }

    // The field name is written three times, as field, caption and ColumnId. Reset is 2, accepted
    // for a column, while the damaged row refuses 3, and a print group refuses 2.
    void dataColumn(QIODevice &b, const QString &field, int index) const
    {
        style(b, 1, 0);
        lookup(b);
        WriteShortStr(QStringLiteral("ORDERS"), b);
        WriteShortStr(field, b);
        WriteShortStr(field, b);
        WriteByte(1, b);
        WriteInt16(0, b);
        WriteInt16(0, b);
        WriteInt32(0, b);
        WriteInt16(6, b);
        WriteByte(2, b);
        // Each data column takes its own GroupPos and LevelPos from its index.
        for (qint32 v : {0, index, 0, index}) // PrintGroup, GroupPos, UnionLevel, LevelPos
            WriteInt32(v, b);
        WriteShortStr(field, b);
        WriteLongStr(QString(), b);
        // Kind 0, a plain data column, so no calculator record follows the DisplayWidth of -1.
        WriteInt16(0, b);
        WriteStrings({}, b);
        WriteStrings({}, b);
        WriteInt32(-1, b);
        WriteInt16(0, b);
    }

    // Same field order as dataColumn, with the range-checked values taken from the members. Only
    // kind 1 appends the calculator record after DisplayWidth; the trailing 16-bit value is
    // GridWidth.
    void lastColumn(QIODevice &b) const
    {
        style(b, graphType, labelStyle);
        lookup(b);
        WriteShortStr(QStringLiteral("ORDERS"), b);
        WriteShortStr(QStringLiteral("QTY"), b);
        WriteShortStr(QStringLiteral("Twice"), b);
        WriteByte(1, b);
        WriteInt16(grouping, b);
        WriteInt16(sortMode, b);
        // Size 8.
        WriteInt32(8, b);
        WriteInt16(dataType, b);
        WriteByte(reset, b);
        WriteInt32(printGroup, b);
        WriteInt32(4, b); // GroupPos
        WriteInt32(unionLevel, b);
        WriteInt32(7, b); // LevelPos
        WriteShortStr(QStringLiteral("TWICE"), b);
        WriteLongStr(QStringLiteral("doubles the amount"), b);
        WriteInt16(kind, b);
        WriteStrings({"> 10"}, b);
        WriteStrings({"TWICE > 10"}, b);
        WriteInt32(90, b);
        // Only kind 1 carries the calculator record here. The damaged row sets Kind 3, which is
        // refused before any calculator would be read.
        if (kind == 1) {
            WriteStrings({"RESULT", "AMOUNT"}, b);
            WriteStrings({"AMOUNT"}, b);
            WriteStrings({"SUM"}, b);
            WriteByte(1, b);  // UseCache
            WriteInt32(2, b); // CalcGroup
            WriteInt32(3, b); // CalcOrder
            // Mode 0 loads as IsProgram; the damaged row shows mode 3 refused.
            WriteInt16(calcMode, b);
            WriteLongStr(QStringLiteral("SELECT 1"), b);
            WriteInt32(5, b); // ResultRow
            // The program text is compiled at load against the loaded columns. handMade finds it
            // referencing exactly column 0, AMOUNT.
            WriteLongStr(QStringLiteral("RESULT = AMOUNT * 2;"), b);
        }
        WriteInt16(40, b);
    }

    // The group record runs: reset, Totals, Counter, three doubles, alignment, four flags, graph
    // size, four more flags, two gradient colours, expression, UseDefaultEx, three bands, two
    // counter styles, AsNextField.
    static void group(QIODevice &b, quint8 reset, qint16 alignment)
    {
        WriteByte(reset, b);
        WriteByte(0, b);                  // Totals
        WriteByte(1, b);                  // Counter
        for (double v : {1.5, 2.5, 90.0}) // ColGap, Indent, GroupW
            WriteDouble(v, b);
        WriteInt16(alignment, b);
        // ForceNewColumn, ForceNewPage, ShowGraph and GraphReset as 1, 0, 1, 0.
        for (quint8 v : {1, 0, 1, 0}) // ForceNewColumn .. GraphReset
            WriteByte(v, b);
        WriteDouble(80, b);
        WriteDouble(20, b);
        // Graph3d, ShowAxis, ShowLegend and ShowGrad as 1, 0, 1, 0.
        for (quint8 v : {1, 0, 1, 0}) // Graph3d .. ShowGrad
            WriteByte(v, b);
        WriteInt32(0xFFFFFF, b);
        WriteInt32(0x0000FF, b);
        WriteShortStr(QStringLiteral("TWICE"), b);
        WriteByte(0, b); // UseDefaultEx
        // Each band is told apart by its name, so a band read into the wrong member changes the
        // names handMade joins.
        for (const char *name : {"TitleBand", "DataBand", "TotalBand"}) {
            TWGradientBand band;
            band.Name = QString::fromLatin1(name);
            band.WriteToStream(b);
        }
        cellStyle(b, "counter title");
        cellStyle(b, "counter");
        WriteByte(0, b); // AsNextField
    }
};

using Damage = std::function<void(HandMade &)>;

} // namespace

// Declared as a metatype so that QFETCH can carry the damage functions as a data column.
Q_DECLARE_METATYPE(Damage)

class TestWorkspaceStream : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Holds the demo folder's dBASE and Paradox tables and the demo SQLite file, created in
    // initTestCase.
    QString m_demo;
    QString m_shop; // an SQLite file of CUSTOMER and ORDERS only

    DemoDb folder() const
    {
        // The folder driver takes the directory as its PATH parameter.
        return {QStringLiteral("STANDARD"),
                {QStringLiteral("PATH=") + m_demo},
                QStringLiteral("CUSTOMER.DBF"),
                QStringLiteral("ORDERS.DBF"),
                QStringLiteral("ITEMS.DB")};
    }

    DemoDb sqlite() const
    {
        // The SQLite driver takes the file as its DATABASE NAME parameter, here the demo SQLite
        // file inside the demo folder.
        return {QStringLiteral("SQLITE"),
                {QStringLiteral("DATABASE NAME=") + m_demo + u'/' + demoSqliteFileName()},
                QStringLiteral("CUSTOMER"),
                QStringLiteral("ORDERS"),
                QStringLiteral("ITEMS")};
    }

    DemoDb demo(const QString &name) const
    {
        // Any name other than "folder" selects the SQLite file.
        return name == QLatin1String("folder") ? folder() : sqlite();
    }

    std::unique_ptr<StreamFixture> fixture(const DemoDb &db) const
    {
        return std::make_unique<StreamFixture>(db.driver, db.params);
    }

    // A workspace on the demo SQLite file opened by its alias SHOP, holding
    // a workspace of the user's.
    std::unique_ptr<StreamFixture> shopTarget() const
    {
        // Connects by driver and parameters and only registers SHOP, so the alias name stays empty
        // until a load connects by SHOP.
        auto f = fixture(sqlite());
        f->addAlias(QStringLiteral("SHOP"), sqlite().driver, sqlite().params);
        seedWorkspace(*f, sqlite().customer);
        return f;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_demo = m_dir.filePath(QStringLiteral("demo"));
        // Builds the demo tables in the temporary directory.
        createDemoDatabases(m_demo);
        m_shop = m_dir.filePath(QStringLiteral("shop.sqlite"));
        // An empty text means the shop file was made.
        QCOMPARE(test::makeShopDatabase(m_shop), QString());
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("database");
        QTest::newRow("dBASE and Paradox folder") << QStringLiteral("folder");
        QTest::newRow("SQLite file") << QStringLiteral("sqlite");
    }

    // Saved, loaded into another workspace and saved again: the same bytes,
    // and what is not stored (fields, names, compiled programs) rebuilt.
    void roundTrip()
    {
        QFETCH(QString, database);
        const DemoDb db = demo(database);
        auto source = fixture(db);
        buildRich(*source, db);
        // This first save also marks both documents saved, as the next check confirms.
        const QByteArray first = saved(source->docs);
        QVERIFY(source->docs.AllSaved());

        // The target starts on another database, with work of its own.
        auto target = fixture(DemoDb{
            QStringLiteral("SQLITE"), {QStringLiteral("DATABASE NAME=") + m_shop}, {}, {}, {}});
        // The target is seeded and connected to the shop file, so loading must replace its
        // documents, settings and connection.
        seedWorkspace(*target, QStringLiteral("CUSTOMER"));
        target->docs.SetDocID(7);
        load(target->docs, first);
        // A load followed by a save reproduces every byte, including the caption already cut to
        // 255 characters.
        QCOMPARE(saved(target->docs), first);
        // No program failed to compile, so no warning is raised.
        QVERIFY(target->warnings.isEmpty());

        // Saved with no alias, the stream carries driver and parameters, and the target reconnects
        // with exactly those.
        QCOMPARE(target->database.driverName(), db.driver);
        QCOMPARE(target->database.params(), db.params);
        QCOMPARE(target->tableNames, source->tableNames);
        QCOMPARE(target->startQuote, QStringLiteral("["));
        QCOMPARE(target->endQuote, QStringLiteral("]"));
        QVERIFY(target->useForeignMoney);
        QCOMPARE(target->orientation, 1);

        TTolmarDocs &docs = target->docs;
        QCOMPARE(docs.Count(), 2);
        // After a load the first document is the active one.
        QCOMPARE(docs.ActiveDoc(), docs.Items(0));
        QVERIFY(docs.AllSaved());
        TTolmarDoc &doc = *docs.Items(0);
        QCOMPARE(doc.Docs, &docs);
        QCOMPARE(doc.DocID, 7);
        QCOMPARE(doc.TableNames(), source->doc->TableNames());
        for (int t = 0; t < doc.TableCount(); ++t) {
            const TTolmarTable &read = *doc.Tables(t);
            const TTolmarTable &written = *source->doc->Tables(t);
            QCOMPARE(read.ShortName, written.ShortName);
            QCOMPARE(read.FieldCount(), written.FieldCount());
            // Fields are not stored in the stream. They are read from the database at load, so
            // they must exist and match the source's.
            QVERIFY(read.FieldCount() > 0);
            for (int i = 0; i < read.FieldCount(); ++i) {
                QCOMPARE(read.Fields(i)->FieldName, written.Fields(i)->FieldName);
                QCOMPARE(read.Fields(i)->InPrimaryKey, written.Fields(i)->InPrimaryKey);
            }
        }
        // TargetShort is not written. It is derived at load from the target table's name, giving
        // ORDERS both for ORDERS.DBF and for ORDERS.
        QCOMPARE(doc.Tables(2)->Relations(0)->TargetShort, QStringLiteral("ORDERS"));

        // The caption was cut to a short string; what follows it still read.
        const TTolmarColumn &company = *doc.Columns(0);
        QCOMPARE(company.Caption, QString(255, u'c'));
        QVERIFY(company.Visible);
        QCOMPARE(company.ColumnId, QStringLiteral("COMPANY"));
        QCOMPARE(company.Comment, QString(1000, u'n'));
        // COMPANY had a default value set in buildRich, while AMOUNT (column 1) had none.
        QVERIFY(company.Lookup.HasDefault());
        QVERIFY(!doc.Columns(1)->Lookup.HasDefault());
        QCOMPARE(*company.Lookup.findDescription(QStringLiteral("2")), QStringLiteral("Two"));

        // Programs are compiled against the loaded columns, and the
        // calculators are in calculation order.
        QCOMPARE(doc.CalculatorCount(), 2);
        // NAME's CalcOrder of -1 places it ahead of NET's 5.
        QCOMPARE(doc.Calculators(0)->Column->ColumnId, QStringLiteral("NAME"));
        QCOMPARE(doc.Calculators(1)->Column->ColumnId, QStringLiteral("NET"));
        const TTolmarCalculator &net = *doc.Calculators(1);
        QVERIFY(net.Compiled());
        // Column 1 is AMOUNT, since buildRich added COMPANY first and AMOUNT second.
        QVERIFY(net.Reads(doc.Columns(1)));
        QVERIFY(doc.Calculators(0)->Reads(doc.FindColumn(QStringLiteral("CUSTNO"))));
        QVERIFY(doc.Calculators(0)->UseCache());
        // AMOUNT is read by the NET program, so the lookup returns that column.
        QCOMPARE(doc.ColumnUsedInProgram(doc.Columns(1)), doc.FindColumn(QStringLiteral("NET")));

        QCOMPARE(doc.PrintGroupCount(), 2);
        QCOMPARE(doc.PrintGroups(0)->Doc, &doc);
        // Last + 1 coded elements plus four images give Last + 5.
        QCOMPARE(doc.ChangeCount(), ElementKind::Last + 5);
        for (int i = 0; i <= ElementKind::Last; ++i)
            QCOMPARE(ElementKindOf(doc.Changes(i)), i);
        QCOMPARE(static_cast<TWImage *>(doc.Changes(ElementKind::Last + 2))->Picture.kind(),
                 Picture::Jpeg);
        QCOMPARE(docs.Items(1)->Props.Caption, QStringLiteral("Second"));
        // A loaded document's result query runs on the target's database object.
        QCOMPARE(docs.Items(1)->ResultQuery()->database(), &target->database);
    }

    // The bytes of an empty workspace, written out from the layout.
    void emptyWorkspace()
    {
        auto source = fixture(sqlite());
        // Clear leaves zero documents, so the stream ends right after the header.
        source->docs.Clear();
        source->orientation = 1;
        source->tableNames = {QStringLiteral("ORDERS;TRUE")};
        source->useForeignMoney = true;
        source->startQuote = QStringLiteral("[");
        source->endQuote = QStringLiteral("]");
        const QByteArray bytes = saved(source->docs, QStringLiteral("Shop"));
        // Integers are little-endian, and a short string is a length byte followed by its
        // characters (04 then the four bytes of Shop).
        QCOMPARE(bytes.toHex(' '), QByteArray("01 00 00 00 "    // version
                                              "01 00 "          // orientation
                                              "04 53 68 6f 70 " // alias "Shop"
                                              "01 00 00 00 0b 4f 52 44 45 52 53 3b 54 52 55 45 "
                                              "01 "            // UseForeignMoney
                                              "01 5b "         // "["
                                              "01 5d "         // "]"
                                              "00 00 00 00")); // no documents

        auto target = shopTarget();
        // The stored alias Shop matches the session's SHOP, so the alias match ignores case.
        load(target->docs, bytes);
        QCOMPARE(target->docs.Count(), 0);
        // With no documents there is no active document.
        QCOMPARE(target->docs.ActiveDoc(), nullptr);
        QCOMPARE(target->database.aliasName(), QStringLiteral("SHOP"));
        QVERIFY(target->database.isConnected());
        QCOMPARE(target->tableNames, source->tableNames);
        QVERIFY(target->useForeignMoney);
        QCOMPARE(target->startQuote, QStringLiteral("["));
        QCOMPARE(target->orientation, 1);

        // A stream with nothing in it changes nothing.
        auto kept = shopTarget();
        const QString before = snapshot(*kept);
        // An empty stream raises no error, as the cut-at-zero case of truncated also shows.
        load(kept->docs, QByteArray());
        QCOMPARE(snapshot(*kept), before);
    }

    void handMade_data()
    {
        QTest::addColumn<int>("graphType");
        // Types 0 to 5 each take a branch of the style record. 9 and -3 are unknown types and load
        // rather than being refused.
        for (int type : {0, 1, 2, 3, 4, 5, 9, -3})
            QTest::addRow("chart type %d", type) << type;
    }

    // A workspace written field by field from the layout loads into the
    // values it names and saves back unchanged: every chart type, and one
    // this program does not know, which keeps no fields of its own.
    void handMade()
    {
        QFETCH(int, graphType);
        HandMade hand;
        hand.graphType = qint16(graphType);
        // The defaults load as they are; each damaged row changes one of them.
        const QByteArray bytes = hand.bytes();
        auto f = shopTarget();
        load(f->docs, bytes);
        // Saving with no alias argument still writes SHOP here, the alias that the load connected
        // by, so the bytes match.
        QCOMPARE(saved(f->docs), bytes);

        QCOMPARE(f->database.aliasName(), QStringLiteral("SHOP"));
        QCOMPARE(f->orientation, 1);
        QCOMPARE(f->tableNames, QStringList{"ORDERS;TRUE"});
        QVERIFY(f->useForeignMoney);
        QCOMPARE(f->startQuote + f->endQuote, QStringLiteral("[]"));
        TTolmarDoc &doc = *f->docs.Items(0);
        const TGeneralProps &p = doc.Props;
        QCOMPARE(p.MoneyDate, QStringLiteral("SALEDATE"));
        QVERIFY(!p.CResize);
        QCOMPARE(p.RowCnt(), 2);
        QCOMPARE((QList<bool>{p.PageNum, p.FinalTotal, p.DocHeader, p.PageFooter, p.InCompReport}),
                 (QList<bool>{true, false, false, true, false}));
        QCOMPARE(p.Caption, QStringLiteral("Hand made"));
        QCOMPARE(p.XAxisField, QStringLiteral("AMOUNT"));
        QCOMPARE((QList<double>{p.LMargin, p.RMargin, p.TMargin, p.BMargin}),
                 (QList<double>{10, 11, 12, 13}));
        QCOMPARE(p.ColCount(), 3);
        QCOMPARE(p.ColGap, 2.5);
        QVERIFY(p.TotalGraph);
        QCOMPARE(p.Orientation(), 1);

        const TTolmarTable &table = *doc.Tables(0);
        QCOMPARE((QList<int>{table.GridLeft, table.GridTop, table.GridWidth, table.GridHeight}),
                 (QList<int>{5, 6, 132, 100}));
        // PARTNO is not in the stream; the table's fields come from the connected shop database.
        QVERIFY(table.FindField(QStringLiteral("PARTNO")));
        const TMyRelation &relation = *table.Relations(0);
        QCOMPARE(relation.TargetTable, QStringLiteral("CUSTOMER.DB"));
        QCOMPARE(relation.TargetShort, QStringLiteral("CUSTOMER"));
        QCOMPARE(relation.TargetField, QStringLiteral("CUSTNO"));
        QCOMPARE(relation.SourceField, QStringLiteral("ORDERNO"));

        QCOMPARE(doc.ColumnCount(), 3);
        const TTolmarColumn &twice = *doc.Columns(2);
        QCOMPARE(twice.TableName(), QStringLiteral("ORDERS"));
        QCOMPARE(twice.FieldName, QStringLiteral("QTY"));
        QCOMPARE(twice.Caption, QStringLiteral("Twice"));
        QCOMPARE(twice.ColumnId, QStringLiteral("TWICE"));
        QCOMPARE(twice.Grouping(), 6);
        QCOMPARE(twice.SortMode(), 2);
        QCOMPARE(twice.Size, 8);
        QCOMPARE(twice.DataType, 6);
        QCOMPARE(twice.Reset(), 1);
        // PrintGroup 1 and UnionLevel 1 as written, with GroupPos 4 and LevelPos 7 from the fixed
        // values in lastColumn.
        QCOMPARE((QList<int>{twice.PrintGroup, twice.GroupPos, twice.UnionLevel(), twice.LevelPos}),
                 (QList<int>{1, 4, 1, 7}));
        QCOMPARE(twice.CriteriaText(), QStringList{"> 10"});
        QCOMPARE(twice.CriteriaSQL(), QStringList{"TWICE > 10"});
        QCOMPARE(twice.DisplayWidth, 90);
        QCOMPARE(twice.GridWidth, 40);
        QCOMPARE(twice.Comment, QStringLiteral("doubles the amount"));

        const TTolmarCalculator &calc = *twice.Calculator();
        QCOMPARE(calc.Vars(), (QStringList{"RESULT", "AMOUNT"}));
        QCOMPARE(calc.Fields(), QStringList{"AMOUNT"});
        QCOMPARE(calc.AggFunctions(), QStringList{"SUM"});
        QVERIFY(calc.UseCache());
        QCOMPARE(calc.CalcGroup, 2);
        QCOMPARE(calc.CalcOrder, 3);
        QCOMPARE(calc.Mode(), int(TTolmarCalculator::IsProgram));
        QCOMPARE(calc.SQLExpr(), QStringLiteral("SELECT 1"));
        QCOMPARE(calc.ResultRow, 5);
        QVERIFY(calc.Compiled());
        // The program names AMOUNT, and compiling it against the loaded columns binds that name to
        // column 0.
        QCOMPARE(calc.References(), std::vector<TTolmarColumn *>{doc.Columns(0)});

        const TColStyle &style = twice.Style;
        QCOMPARE(style.TitleStyle.DisplayFormat, QStringLiteral("title"));
        QCOMPARE(style.DataStyle.DisplayFormat, QStringLiteral("data"));
        QCOMPARE(style.TotalStyle.DisplayFormat, QStringLiteral("total"));
        QCOMPARE(style.FieldType, 2);
        QCOMPARE((QList<bool>{style.PrintVisible, style.UseForeign, style.UnlimitedMemo,
                              style.AsCheckBox}),
                 (QList<bool>{false, true, false, true}));
        QCOMPARE(style.FalseValue, QStringLiteral("off"));
        QCOMPARE(style.TrueValue, QStringLiteral("on"));
        QVERIFY(style.FieldInGraph);
        QVERIFY(!style.ShowLabels);
        QCOMPARE(style.SeriesColor, 0x00FF00);
        QVERIFY(style.Equidistant);
        QCOMPARE(style.LabelStyle(), 2);
        QVERIFY(!style.XValueAsCnt);
        QCOMPARE(style.GraphType(), graphType);
        // For type 2: PointsVisible false, width 6, colour 0x0000FF, point style 5, bar style 0,
        // explode 0. For type 3: only the bar style of 4 is set.
        const bool points = graphType == 0 || graphType == 2;
        QCOMPARE(style.PointsVisible, graphType == 0);
        QCOMPARE(style.PointWidth, points ? 6 : 0);
        QCOMPARE(style.PointColor, points ? 0x0000FF : 0);
        QCOMPARE(style.PointStyle(), points ? 5 : 0);
        QCOMPARE(style.BarStyle(), graphType == 3 || graphType == 4 ? 4 : 0);
        QCOMPARE(style.ExplodeBiggest, graphType == 5 ? 25 : 0);

        const TLookupProps &lookup = twice.Lookup;
        QCOMPARE((QList<bool>{lookup.Sum, lookup.Min, lookup.Max, lookup.Avg, lookup.Cnt,
                              lookup.Null, lookup.Zero, lookup.DoDecode}),
                 (QList<bool>{true, false, true, true, false, false, true, true}));
        QCOMPARE(lookup.DecodeValues(), QStringLiteral("1;one"));
        QCOMPARE(lookup.DefaultVal(), QStringLiteral("none"));
        QVERIFY(lookup.HasDefault());
        QCOMPARE((QList<bool>{lookup.HeadLine, lookup.Field2, lookup.AllDBFields, lookup.Limit}),
                 (QList<bool>{false, true, true, false}));
        QCOMPARE(lookup.LookW, 450);
        QCOMPARE(lookup.LookKeyW, 250);
        QVERIFY(lookup.DoLookup);
        QCOMPARE(lookup.LookupTable, QStringLiteral("CUSTOMER"));
        QCOMPARE(lookup.LookKey, QStringLiteral("CUSTNO"));
        QCOMPARE(lookup.LookRep, QStringLiteral("COMPANY"));

        QCOMPARE(doc.PrintGroupCount(), 2);
        // The second group is the one written with the settable reset and alignment values.
        const TPrintGroup &g = *doc.PrintGroups(1);
        QCOMPARE(g.Reset(), 1);
        QCOMPARE(g.GroupAl(), 2);
        QVERIFY(!g.Totals);
        QVERIFY(g.Counter);
        QCOMPARE((QList<double>{g.ColGap, g.Indent, g.GroupW, g.GraphWidth, g.GraphHeight}),
                 (QList<double>{1.5, 2.5, 90, 80, 20}));
        QCOMPARE((QList<bool>{g.ForceNewColumn, g.ForceNewPage, g.ShowGraph, g.GraphReset,
                              g.Graph3d, g.ShowAxis, g.ShowLegend, g.ShowGrad}),
                 (QList<bool>{true, false, true, false, true, false, true, false}));
        QCOMPARE(g.GradColorFrom, 0xFFFFFF);
        QCOMPARE(g.GradColorTo, 0x0000FF);
        QCOMPARE(g.Expression, QStringLiteral("TWICE"));
        QVERIFY(!g.UseDefaultEx);
        QCOMPARE(g.TitleBand.Name + g.DataBand.Name + g.TotalBand.Name,
                 QStringLiteral("TitleBandDataBandTotalBand"));
        QCOMPARE(g.CounterTitleStyle.DisplayFormat, QStringLiteral("counter title"));
        QCOMPARE(g.CounterDataStyle.DisplayFormat, QStringLiteral("counter"));
        QVERIFY(!g.AsNextField);

        QCOMPARE(doc.ChangeCount(), 1);
        QCOMPARE(ElementKindOf(doc.Changes(0)), int(ElementKind::Label));
        // Two flags, each written as byte 1.
        QCOMPARE(doc.UnionFlags, (std::vector<quint8>{1, 1}));
        QCOMPARE(doc.ParamValues, QStringList{"FROM=1"});
        QCOMPARE(doc.FilterMode, 3);
        QCOMPARE(doc.FilterTab, 4);
        QCOMPARE(doc.UnionTab, -1);
    }

    void damaged_data()
    {
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<QString>("message");
        auto row = [](const char *name, Damage damage, const char *message) {
            QTest::newRow(name) << damage << QString::fromLatin1(message);
        };
        // Rows whose counts run past the written bytes end in this short-read message rather than
        // in a range message.
        const char *const cut = "Cannot read data from stream!";
        row(
            "version", [](HandMade &h) { h.version = 2; },
            "Not a workspace file: a workspace begins otherwise.");
        row(
            "printer orientation", [](HandMade &h) { h.orientation = 2; },
            "Damaged workspace: printer orientation 2");
        row(
            "document count", [](HandMade &h) { h.documents = -1; },
            "Damaged workspace: document count -1");
        row(
            "documents beyond the end", [](HandMade &h) { h.documents = 2; }, cut);
        row(
            "RowCnt", [](HandMade &h) { h.rowCnt = 31; },
            "Damaged workspace: document 1: RowCnt 31");
        row(
            "ColCount", [](HandMade &h) { h.colCount = 0; },
            "Damaged workspace: document 1: ColCount 0");
        row(
            "Orientation", [](HandMade &h) { h.docOrientation = -1; },
            "Damaged workspace: document 1: Orientation -1");
        row(
            "relation count", [](HandMade &h) { h.relations = -2; },
            "Damaged workspace: document 1, table 1: relation count -2");
        row(
            "relations beyond the end", [](HandMade &h) { h.relations = 1 << 30; }, cut);
        row(
            "Grouping", [](HandMade &h) { h.grouping = 9; },
            "Damaged workspace: document 1, column 3: Grouping 9");
        row(
            "SortMode", [](HandMade &h) { h.sortMode = 3; },
            "Damaged workspace: document 1, column 3: SortMode 3");
        row(
            "DataType", [](HandMade &h) { h.dataType = 23; },
            "Damaged workspace: document 1, column 3: DataType 23");
        row(
            "negative DataType", [](HandMade &h) { h.dataType = -1; },
            "Damaged workspace: document 1, column 3: DataType -1");
        row(
            "Reset", [](HandMade &h) { h.reset = 3; },
            "Damaged workspace: document 1, column 3: Reset 3");
        row(
            "UnionLevel", [](HandMade &h) { h.unionLevel = -1; },
            "Damaged workspace: document 1, column 3: UnionLevel -1");
        row(
            "Kind", [](HandMade &h) { h.kind = 3; },
            "Damaged workspace: document 1, column 3: Kind 3");
        row(
            "calculator mode", [](HandMade &h) { h.calcMode = 3; },
            "Damaged workspace: document 1, column 3: calculator mode 3");
        row(
            "BarStyle", [](HandMade &h) { h.barStyle = 7; },
            "Damaged workspace: document 1, column 3: BarStyle 7");
        // Graph type 2 is set first, because only types 0 and 2 write a point style at all.
        row(
            "PointStyle", [](HandMade &h) { h.graphType = 2, h.pointStyle = 9; },
            "Damaged workspace: document 1, column 3: PointStyle 9");
        row(
            "LabelStyle", [](HandMade &h) { h.labelStyle = 9; },
            "Damaged workspace: document 1, column 3: LabelStyle 9");
        row(
            "column count", [](HandMade &h) { h.columns = -1; },
            "Damaged workspace: document 1: column count -1");
        row(
            "columns beyond the end", [](HandMade &h) { h.columns = 1000000; }, cut);
        row(
            "PrintGroup past the groups", [](HandMade &h) { h.printGroup = 2; },
            "Damaged workspace: document 1, column 3: PrintGroup 2");
        row(
            "negative PrintGroup", [](HandMade &h) { h.printGroup = -1; },
            "Damaged workspace: document 1, column 3: PrintGroup -1");
        // PrintGroup is also set to 0, so that the group count of 0 is the only value out of
        // range.
        row(
            "no print group",
            [](HandMade &h) {
                h.printGroups = 0;
                h.printGroup = 0;
            },
            "Damaged workspace: document 1: print group count 0");
        row(
            "print group Reset", [](HandMade &h) { h.groupReset = 2; },
            "Damaged workspace: document 1, print group 2: Reset 2");
        row(
            "GroupAl", [](HandMade &h) { h.groupAl = 3; },
            "Damaged workspace: document 1, print group 2: GroupAl 3");
        row(
            "element code", [](HandMade &h) { h.elementCode = 20; },
            "Damaged workspace: document 1, change 1: element code 20");
        row(
            "negative element code", [](HandMade &h) { h.elementCode = -1; },
            "Damaged workspace: document 1, change 1: element code -1");
        row(
            "union flag count", [](HandMade &h) { h.unionFlags = -1; },
            "Damaged workspace: document 1: union flag count -1");
        row(
            "FilterMode", [](HandMade &h) { h.filterMode = 5; },
            "Damaged workspace: document 1: FilterMode 5");
        row(
            "UnionTab", [](HandMade &h) { h.unionTab = -2; },
            "Damaged workspace: document 1: UnionTab -2");
    }

    // A value out of its range is refused where it was found; the user's
    // workspace and connection stay as they were.
    void damaged()
    {
        QFETCH(Damage, damage);
        QFETCH(QString, message);
        HandMade hand;
        damage(hand);
        auto f = shopTarget();
        // Cleared so that only warnings raised by this load are checked.
        f->warnings.clear();
        const QString before = snapshot(*f);
        // The message names where the bad value sits, e.g. document 1, column 3, and the value
        // found.
        QCOMPARE(loadError(f->docs, hand.bytes()), message);
        // Nothing changed, not even the connection object, since the snapshot includes its
        // address.
        QCOMPARE(snapshot(*f), before);
        QVERIFY(f->warnings.isEmpty());
    }

    // A stream cut anywhere is a short read and changes nothing; cut at
    // its start it is empty and changes nothing either.
    void truncated()
    {
        auto source = fixture(sqlite());
        TTolmarDoc &doc = *source->doc;
        TTolmarTable *orders = doc.AddTable(QStringLiteral("ORDERS"));
        orders->AddRelation(QStringLiteral("CUSTOMER"), QStringLiteral("CUSTNO"),
                            QStringLiteral("CUSTNO"));
        // Graph type 0 writes the longest branch of the style record, so more cut points fall
        // inside it.
        source->column(QStringLiteral("ORDERS"), QStringLiteral("AMOUNT"), 0, 1)
            ->Style.SetGraphType(0);
        QVERIFY(programColumn(doc, "NET", {"AMOUNT"}, "RESULT = AMOUNT - 1;").isEmpty());
        doc.AddPrintGroup();
        doc.AddChange(ElementKind::Label);
        // A picture with bytes, so some cuts fall inside a picture block.
        static_cast<TWImage *>(doc.AddChange(ElementKind::Image))->Picture =
            Picture(Picture::Bitmap, QByteArray("BM.."));
        doc.ParamValues = {"A=1"};
        source->tableNames = {QStringLiteral("ORDERS")};
        const QByteArray bytes = saved(source->docs);

        auto f = shopTarget();
        const QString before = snapshot(*f);
        // Every prefix shorter than the whole stream, from 0 bytes up to one byte short.
        for (qsizetype cut = 0; cut < bytes.size(); ++cut) {
            const QString error = loadError(f->docs, bytes.left(cut));
            if (cut == 0)
                QCOMPARE(error, QString());
            else if (error != QLatin1String(kStreamReadError))
                QFAIL(qPrintable(QStringLiteral("cut at %1: %2").arg(cut).arg(error)));
            // Each cut is checked against the same snapshot, so a failed load leaves nothing
            // behind for the next one either.
            if (snapshot(*f) != before)
                QFAIL(qPrintable(QStringLiteral("cut at %1 changed the workspace").arg(cut)));
        }
        // The whole stream loads.
        QCOMPARE(loadError(f->docs, bytes), QString());
        // AMOUNT and the NET program column.
        QCOMPARE(f->docs.Items(0)->ColumnCount(), 2);
    }

    // Stored workspaces keep no password: the driver's parameters are
    // written without any whose name holds PASSWORD, and loading connects
    // with the rest.
    void noPassword()
    {
        const DemoDb db = sqlite();
        const QStringList params =
            db.params + QStringList{"PASSWORD=secret-one", "Server password = secret-two",
                                    "OPEN MODE=READ/WRITE"};
        auto source = std::make_unique<StreamFixture>(db.driver, params);
        source->docs.Clear();
        const QByteArray bytes = saved(source->docs);
        // Neither secret value appears anywhere in the saved bytes.
        QVERIFY(!bytes.contains("secret"));

        QBuffer expected;
        expected.open(QIODevice::WriteOnly);
        WriteInt32(1, expected);
        // The fixture's default orientation of 0.
        WriteInt16(0, expected);
        WriteByte(0, expected); // no alias
        WriteShortStr(QStringLiteral("SQLITE"), expected);
        // Driver and parameter list follow directly, since no alias is in use.
        WriteStrings({db.params.at(0), "OPEN MODE=READ/WRITE"}, expected);
        QVERIFY(bytes.startsWith(expected.data()));

        auto target = shopTarget();
        load(target->docs, bytes);
        QCOMPARE(target->database.aliasName(), QString());
        QCOMPARE(target->database.driverName(), QStringLiteral("SQLITE"));
        QCOMPARE(target->database.params(), (QStringList{db.params.at(0), "OPEN MODE=READ/WRITE"}));
        // Held to what outside input may name whenever it connects again.
        QCOMPARE(target->database.paramsOrigin(), ParamsOrigin::Outside);
        QVERIFY(target->database.isConnected());
    }

    // A server workspace loads without a stored password: the context's
    // hook is asked for the login, and a cancelled login puts the previous
    // connection back.
    void loginOnLoad()
    {
        sqltest::TestDatabase server(sqltest::Backend::MySql);
        SQLTEST_REQUIRE(server);
        const ConnectParams login = server.params();
        auto source = std::make_unique<StreamFixture>(
            server.driverName(), login.params + QStringList{"PASSWORD=" + login.password});
        // A table is created on the server so the saved document has a table whose fields the load
        // must read there.
        Table stock;
        stock.setDatabase(&source->database);
        stock.setTableName(QStringLiteral("STOCK"));
        stock.setFieldDefs({FieldDef("CODE", FieldType::String, 20, true),
                            FieldDef("ONHAND", FieldType::Integer)});
        stock.createTable();
        source->doc->AddTable(QStringLiteral("STOCK"));
        const QByteArray bytes = saved(source->docs);
        // Skipped for an empty password, since an empty text is found in any bytes.
        if (!login.password.isEmpty())
            QVERIFY(!bytes.contains(login.password.toUtf8()));

        auto target = fixture(sqlite());
        QStringList asked;
        // Receives the user name stored with the driver's parameters and answers with the server's
        // password.
        target->context.OnLogin = [&](const Database &, const QString &userName) {
            asked << userName;
            return std::optional<LoginCredentials>(LoginCredentials{userName, login.password});
        };
        load(target->docs, bytes);
        QCOMPARE(asked, QStringList{login.userName});
        QVERIFY(target->database.isConnected());
        QCOMPARE(target->database.driverName(), server.driverName());
        // Both fields defined on STOCK are read from the server after the login.
        QCOMPARE(target->docs.Items(0)->Tables(0)->FieldCount(), 2);
        // The database's own prompt setting is back.
        QVERIFY(!target->database.loginPrompt());

        auto cancelled = fixture(sqlite());
        seedWorkspace(*cancelled, sqlite().customer);
        // An empty optional cancels the login.
        cancelled->context.OnLogin = [](const Database &, const QString &) {
            return std::optional<LoginCredentials>();
        };
        const QString before = snapshot(*cancelled, false);
        // The cancellation is raised as an Error with this message, and the previous settings are
        // restored.
        QCOMPARE(loadError(cancelled->docs, bytes), QStringLiteral("The login was cancelled"));
        QCOMPARE(snapshot(*cancelled, false), before);
        QVERIFY(cancelled->database.isConnected());
    }

    // With alias changes not allowed, only a workspace of the database in
    // use loads, and it keeps the connection as it is.
    void fixedAlias()
    {
        auto source = fixture(sqlite());
        source->doc->AddTable(QStringLiteral("ORDERS"));
        source->column(QStringLiteral("ORDERS"), QStringLiteral("AMOUNT"));

        auto f = shopTarget();
        // Now connected by SHOP, so a workspace naming SHOP matches the database in use.
        f->useAlias(QStringLiteral("SHOP"));
        f->canChangeAlias = false;
        const QString before = snapshot(*f);
        try {
            // Named orders, an alias other than the one in use; the message shows it as ORDERS.
            load(f->docs, saved(source->docs, QStringLiteral("orders")));
            QFAIL("loaded");
        } catch (const ConvertError &e) {
            QCOMPARE(e.message(), QStringLiteral("Document has unknown alias: ORDERS"));
        }
        QCOMPARE(snapshot(*f), before);

        const Connection *connection = f->database.connection();
        // Lower-case shop is accepted as SHOP. The connection object stays the same, so no
        // reconnect took place.
        load(f->docs, saved(source->docs, QStringLiteral("shop")));
        QCOMPARE(f->database.connection(), connection);
        QCOMPARE(f->docs.Items(0)->Columns(0)->ColumnId, QStringLiteral("AMOUNT"));
    }

    void fixedDriver()
    {
        auto source = fixture(sqlite());
        source->doc->AddTable(QStringLiteral("ORDERS"));
        // Saved without an alias, so the stream carries the driver and the demo file's parameters.
        const QByteArray bytes = saved(source->docs);

        // Another SQLite file is another database.
        auto other = fixture(DemoDb{
            QStringLiteral("SQLITE"), {QStringLiteral("DATABASE NAME=") + m_shop}, {}, {}, {}});
        seedWorkspace(*other, QStringLiteral("CUSTOMER"));
        other->canChangeAlias = false;
        const QString before = snapshot(*other);
        try {
            load(other->docs, bytes);
            QFAIL("loaded");
        } catch (const ConvertError &e) {
            // Same driver but a different DATABASE NAME, which counts as another database.
            QCOMPARE(e.message(), QStringLiteral("Document has unknown database: SQLITE"));
        }
        QCOMPARE(snapshot(*other), before);

        // The same file, the names in another case and with the password
        // the stream leaves out, is the same database: nothing reconnects.
        const QString file = sqlite().params.at(0).section(u'=', 1);
        auto same = std::make_unique<StreamFixture>(
            QStringLiteral("sqlite"), QStringList{"password=x", "Database Name=" + file});
        same->canChangeAlias = false;
        const Connection *connection = same->database.connection();
        load(same->docs, bytes);
        QCOMPARE(same->database.connection(), connection);
        QCOMPARE(same->docs.Items(0)->TableNames(), QStringList{"ORDERS"});
    }

    // A connection that cannot be made puts the previous one back.
    void failedReconnect()
    {
        auto source = fixture(sqlite());
        auto f = shopTarget();
        const QString before = snapshot(*f, false);
        // Nowhere is not an alias of the session; the message gives the name in upper case.
        QCOMPARE(loadError(f->docs, saved(source->docs, QStringLiteral("Nowhere"))),
                 QStringLiteral("Unknown database: NOWHERE"));
        QCOMPARE(snapshot(*f, false), before);
        QVERIFY(f->database.isConnected());
    }

    void missingTable_data()
    {
        QTest::addColumn<QString>("database");
        QTest::newRow("dBASE and Paradox folder") << QStringLiteral("folder");
        QTest::newRow("SQLite file") << QStringLiteral("sqlite");
    }

    // A stored table the database no longer has: the engine's message, the
    // user's workspace and connection as they were, and no warning about
    // the workspace that did not load.
    void missingTable()
    {
        QFETCH(QString, database);
        const DemoDb db = demo(database);
        auto source = fixture(db);
        source->doc->AddTable(db.customer);
        source->doc->AddTable(db.items);
        // This program fails to compile. It would raise a warning if the load got as far as the
        // columns, but the tables come first in the layout, so the missing one stops the load
        // earlier.
        programColumn(*source->doc, "BAD", {"GHOST"}, "RESULT = GHOST;");
        const QByteArray bytes = saved(source->docs, QStringLiteral("ELSEWHERE"));

        // ELSEWHERE has the customers but not the items.
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        // Only CUSTOMER.DBF is copied, so ITEMS.DB is missing. For SQLite the shop file is used,
        // which has no ITEMS table.
        if (database == QLatin1String("folder")) {
            QFile::copy(m_demo + QStringLiteral("/CUSTOMER.DBF"),
                        empty.filePath(QStringLiteral("CUSTOMER.DBF")));
        }
        auto f = fixture(db);
        seedWorkspace(*f, db.customer);
        f->addAlias(QStringLiteral("ELSEWHERE"), db.driver,
                    database == QLatin1String("folder")
                        ? QStringList{QStringLiteral("PATH=") + empty.path()}
                        : QStringList{QStringLiteral("DATABASE NAME=") + m_shop});
        const QString before = snapshot(*f, false);
        const QString error = loadError(f->docs, bytes);
        // For the folder the table is ITEMS.DB, whose name also contains ITEMS.
        QVERIFY2(error.contains(QLatin1String("ITEMS")), qPrintable(error));
        QCOMPARE(snapshot(*f, false), before);
        QVERIFY(f->database.isConnected());
        QVERIFY(f->warnings.isEmpty());
    }

    // Programs that do not compile are reported one by one and keep their
    // text; the rest of the workspace loads.
    void compileWarning()
    {
        auto source = fixture(sqlite());
        TTolmarDoc &doc = *source->doc;
        doc.AddTable(QStringLiteral("ORDERS"));
        source->column(QStringLiteral("ORDERS"), QStringLiteral("AMOUNT"));
        QCOMPARE(programColumn(doc, "BAD", {"GHOST"}, "RESULT = GHOST * 2;"),
                 QStringLiteral("Unknown column name: GHOST"));
        // The compiler's message for a syntax error is taken as it comes, to build the expected
        // warning below.
        const QString syntax = programColumn(doc, "WORSE", {"AMOUNT"}, "RESULT = AMOUNT * ;");
        QVERIFY(!syntax.isEmpty());
        QVERIFY(programColumn(doc, "GOOD", {"AMOUNT"}, "RESULT = AMOUNT + 1;").isEmpty());
        // A second document after the bad programs shows that the load goes on past them.
        source->docs.NewDoc()->Props.Caption = QStringLiteral("After");

        auto f = shopTarget();
        f->warnings.clear();
        load(f->docs, saved(source->docs));
        // One warning per failing program, in column order, each carrying the compiler's message
        // in parentheses.
        QCOMPARE(f->warnings,
                 (QStringList{"An error in program for column \"BAD\" occured. (Error: Unknown "
                              "column name: GHOST)",
                              "An error in program for column \"WORSE\" occured. (Error: " +
                                  syntax + u')'}));
        TTolmarDoc &loaded = *f->docs.Items(0);
        const TTolmarCalculator &bad = *loaded.FindColumn(QStringLiteral("BAD"))->Calculator();
        QCOMPARE(bad.Expression(), QStringLiteral("RESULT = GHOST * 2;"));
        QVERIFY(!bad.Compiled());
        // A program that did not compile references no columns.
        QVERIFY(bad.References().empty());
        const TTolmarCalculator &good = *loaded.FindColumn(QStringLiteral("GOOD"))->Calculator();
        QVERIFY(good.Compiled());
        // Column 0 is AMOUNT, the first column added.
        QVERIFY(good.Reads(loaded.Columns(0)));
        QCOMPARE(f->docs.Count(), 2);
        QCOMPARE(f->docs.Items(1)->Props.Caption, QStringLiteral("After"));
    }

    // A picture of a class the stream cannot hold is stored as its size and
    // kind 4 without its bytes; reading it leaves the element's picture as
    // it was and the rest of the stream reads on.
    void otherPicture()
    {
        auto source = fixture(sqlite());
        auto *image = static_cast<TWImage *>(source->doc->AddChange(ElementKind::Image));
        // Other is a kind whose bytes the stream does not store; the colour is set to find the
        // record in the bytes.
        image->Picture = Picture(Picture::Other, QByteArray("GIF89a.."));
        image->Color = 0x123456;
        source->doc->AddChange(ElementKind::Label)->Name = QStringLiteral("After");
        const QByteArray bytes = saved(source->docs);

        QBuffer expected;
        expected.open(QIODevice::WriteOnly);
        // 8 is the length of the picture's bytes, followed by the kind as 16 bits and then the
        // element's colour.
        WriteInt32(8, expected);
        WriteInt16(Picture::Other, expected);
        WriteInt32(0x123456, expected);
        QVERIFY(bytes.contains(expected.data()));
        QVERIFY(!bytes.contains("GIF89a"));

        auto f = shopTarget();
        load(f->docs, bytes);
        TTolmarDoc &doc = *f->docs.Items(0);
        QCOMPARE(doc.ChangeCount(), 2);
        const auto *read = static_cast<const TWImage *>(doc.Changes(0));
        // The picture stays empty, while the colour after it is read and the next element still
        // loads.
        QVERIFY(read->Picture.isEmpty());
        QCOMPARE(read->Color, 0x123456);
        QCOMPARE(doc.Changes(1)->Name, QStringLiteral("After"));
    }
};

// Runs the tests under a core application with no GUI.
QTEST_GUILESS_MAIN(TestWorkspaceStream)
#include "tst_workspacestream.moc"
