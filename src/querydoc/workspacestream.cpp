#include "querydoc/workspacestream.h"

#include "common/errors.h"
#include "common/streams.h"
#include "engine/database.h"
#include "engine/fieldtype.h"
#include "querydoc/colstyle.h"
#include "querydoc/generalprops.h"
#include "querydoc/lookupcontrol.h"
#include "querydoc/lookupprops.h"
#include "querydoc/printgroup.h"
#include "querydoc/querynames.h"
#include "querydoc/tolmarcalculator.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/tolmardocs.h"
#include "querydoc/tolmartable.h"
#include "querydoc/transferclass.h"

#include <QIODevice>
#include <algorithm>
#include <limits>

namespace dorvane {

using querynames::asciiUpper;

namespace {

// Chart types whose records carry fields of their own.
enum GraphTypes { Line = 0, Area = 1, Point = 2, Bar = 3, HorizontalBar = 4, Pie = 5 };

// The fewest bytes a stored record can take, so that a count the rest of
// the stream cannot hold is refused before anything is made for it.
constexpr qint64 kMinDocumentBytes = 92;
constexpr qint64 kMinTableBytes = 21;
constexpr qint64 kMinRelationBytes = 3;
constexpr qint64 kMinColumnBytes = 48; // the three cell styles' frames alone
constexpr qint64 kMinPrintGroupBytes = 48;
constexpr qint64 kMinElementBytes = 5; // the code and the name's length

// The designer's column filters: none, field type, visibility, print
// visibility, print grouping.
constexpr int kLastFilterMode = 4;

QString paramName(const QString &line)
{
    const qsizetype eq = line.indexOf(u'=');
    return (eq < 0 ? line : line.left(eq)).trimmed();
}

// Stored workspaces travel (the document store is shared, files are
// mailed): a password never goes into one.
QStringList withoutPasswords(const QStringList &params)
{
    QStringList kept;
    for (const QString &line : params) {
        if (!paramName(line).contains(QLatin1String("PASSWORD"), Qt::CaseInsensitive))
            kept.append(line);
    }
    return kept;
}

// Parameters as a connection sees them: names without regard to case, in
// any order, passwords left out (a stored workspace has none).
QStringList comparableParams(const QStringList &params)
{
    QStringList out;
    for (const QString &line : withoutPasswords(params)) {
        const qsizetype eq = line.indexOf(u'=');
        out.append(asciiUpper(paramName(line)) + u'=' + (eq < 0 ? QString() : line.mid(eq + 1)));
    }
    out.sort();
    return out;
}

bool isDatabaseOf(const Database &db, const QString &driver, const QStringList &params)
{
    return db.aliasName().isEmpty() && db.driverName().compare(driver, Qt::CaseInsensitive) == 0 &&
           comparableParams(db.params()) == comparableParams(params);
}

// What a database was connected to, to go back to when a load fails.
struct ConnectionState
{
    QString alias;
    QString driver;
    QStringList params;
    ParamsOrigin origin = ParamsOrigin::User;
    bool connected = false;

    static ConnectionState of(const Database &db)
    {
        return {db.aliasName(), db.driverName(), db.params(), db.paramsOrigin(), db.isConnected()};
    }
};

// Connects, asking for the login through the context's hook when it has
// one; the database's own prompt settings are put back afterwards.
void connectDatabase(Database &db, const TTransferClass &context)
{
    bool connected = false;
    if (context.OnLogin) {
        const Database::LoginPrompt handler = db.loginHandler();
        const bool prompt = db.loginPrompt();
        db.setLoginHandler(context.OnLogin);
        db.setLoginPrompt(true);
        try {
            connected = db.connect();
        } catch (...) {
            db.setLoginHandler(handler);
            db.setLoginPrompt(prompt);
            throw;
        }
        db.setLoginHandler(handler);
        db.setLoginPrompt(prompt);
    } else {
        connected = db.connect();
    }
    if (!connected)
        throw DatabaseError(QStringLiteral("The login was cancelled"));
}

// Back to the connection the workspace had before a failed load.  Its error
// is the one the user reads, so a failure here is not reported.
void restoreConnection(Database &db, const ConnectionState &state, const TTransferClass &context)
{
    try {
        db.disconnect();
        db.setDriverName(state.driver);
        db.setAliasName(state.alias);
        db.setParams(state.params, state.origin);
        if (state.connected)
            connectDatabase(db, context);
    } catch (const std::exception &) {
    }
}

QString compileWarning(const TTolmarColumn &column, const QString &error)
{
    return QStringLiteral("An error in program for column \"%1\" occured. (Error: %2)")
        .arg(column.ColumnId, error);
}

} // namespace

// Writing -------------------------------------------------------------------

void WorkspaceStream::save(TTolmarDocs &docs, QIODevice &s, const QString &alias)
{
    const TTransferClass &context = *docs.Context;
    const Database *db = context.Database;
    WriteInt32(kVersion, s);
    WriteInt16(qint16(context.PrinterOrientation ? *context.PrinterOrientation : 0), s);
    const QString storedAlias = !alias.isEmpty() ? alias : db ? db->aliasName() : QString();
    WriteShortStr(storedAlias, s);
    if (storedAlias.isEmpty()) {
        WriteShortStr(db ? db->driverName() : QString(), s);
        WriteStrings(db ? withoutPasswords(db->params()) : QStringList(), s);
    }
    WriteStrings(context.TableNames ? *context.TableNames : QStringList(), s);
    WriteBool(context.UseForeignMoney && *context.UseForeignMoney, s);
    WriteShortStr(context.startQuote(), s);
    WriteShortStr(context.endQuote(), s);
    WriteInt32(docs.Count(), s);
    for (int i = 0; i < docs.Count(); ++i)
        writeDocument(*docs.Items(i), s);
}

void WorkspaceStream::writeDocument(TTolmarDoc &doc, QIODevice &s)
{
    writeGeneralProps(doc.Props, s);
    WriteInt32(doc.TableCount(), s);
    for (int i = 0; i < doc.TableCount(); ++i)
        writeTable(*doc.Tables(i), s);
    WriteInt32(doc.ColumnCount(), s);
    for (int i = 0; i < doc.ColumnCount(); ++i)
        writeColumn(*doc.Columns(i), s);
    WriteInt32(doc.PrintGroupCount(), s);
    for (int i = 0; i < doc.PrintGroupCount(); ++i)
        writePrintGroup(*doc.PrintGroups(i), s);
    // Other copies of the program find the edits by the names the
    // document's bands have now.
    doc.RemapChanges();
    WriteElements(doc.ChangeList(), s);
    WriteInt32(qint32(doc.UnionFlags.size()), s);
    WriteBlock(reinterpret_cast<const char *>(doc.UnionFlags.data()), qint64(doc.UnionFlags.size()),
               s);
    WriteStrings(doc.ParamValues, s);
    WriteInt32(doc.FilterMode, s);
    WriteInt32(doc.FilterTab, s);
    WriteInt32(doc.UnionTab, s);
    doc.Saved = true;
}

void WorkspaceStream::writeGeneralProps(const TGeneralProps &p, QIODevice &s)
{
    WriteShortStr(p.MoneyDate, s);
    WriteBool(p.CResize, s);
    WriteInt16(qint16(p.RowCnt()), s);
    WriteBool(p.PageNum, s);
    WriteBool(p.FinalTotal, s);
    WriteBool(p.DocHeader, s);
    WriteBool(p.PageFooter, s);
    WriteBool(p.InCompReport, s);
    WriteShortStr(p.Caption, s);
    WriteShortStr(p.XAxisField, s);
    WriteDouble(p.LMargin, s);
    WriteDouble(p.RMargin, s);
    WriteDouble(p.TMargin, s);
    WriteDouble(p.BMargin, s);
    WriteInt16(qint16(p.ColCount()), s);
    WriteDouble(p.ColGap, s);
    WriteBool(p.TotalGraph, s);
    WriteInt16(qint16(p.Orientation()), s);
}

// The model has no grid of its own, so the rectangle the designer last
// saved is what a table's place is.
void WorkspaceStream::writeTable(const TTolmarTable &t, QIODevice &s)
{
    WriteShortStr(t.TableName, s);
    WriteInt32(t.RelationCount(), s);
    for (int i = 0; i < t.RelationCount(); ++i) {
        const TMyRelation &r = *t.Relations(i);
        WriteShortStr(r.TargetTable, s);
        WriteShortStr(r.TargetField, s);
        WriteShortStr(r.SourceField, s);
    }
    WriteInt32(t.GridLeft, s);
    WriteInt32(t.GridTop, s);
    WriteInt32(t.GridWidth, s);
    WriteInt32(t.GridHeight, s);
}

void WorkspaceStream::writeColumn(const TTolmarColumn &c, QIODevice &s)
{
    writeColStyle(c.Style, s);
    writeLookupProps(c.Lookup, s);
    WriteShortStr(c.TableName(), s);
    WriteShortStr(c.FieldName, s);
    WriteShortStr(c.Caption, s);
    WriteBool(c.Visible, s);
    WriteInt16(qint16(c.Grouping()), s);
    WriteInt16(qint16(c.SortMode()), s);
    WriteInt32(c.Size, s);
    WriteInt16(qint16(c.DataType), s);
    WriteByte(quint8(c.Reset()), s);
    WriteInt32(c.PrintGroup, s);
    WriteInt32(c.GroupPos, s);
    WriteInt32(c.UnionLevel(), s);
    WriteInt32(c.LevelPos, s);
    WriteShortStr(c.ColumnId, s);
    WriteLongStr(c.Comment, s);
    WriteInt16(qint16(c.Kind()), s);
    WriteStrings(c.CriteriaText(), s);
    WriteStrings(c.CriteriaSQL(), s);
    WriteInt32(c.DisplayWidth, s);
    if (c.Kind() == TTolmarColumn::LocalCalculated)
        writeCalculator(*c.Calculator(), s);
    WriteInt16(qint16(c.GridWidth), s);
}

void WorkspaceStream::writeCalculator(const TTolmarCalculator &c, QIODevice &s)
{
    WriteStrings(c.Vars(), s);
    WriteStrings(c.Fields(), s);
    WriteStrings(c.AggFunctions(), s);
    WriteBool(c.UseCache(), s);
    WriteInt32(c.CalcGroup, s);
    WriteInt32(c.CalcOrder, s);
    WriteInt16(qint16(c.Mode()), s);
    WriteLongStr(c.SQLExpr(), s);
    WriteInt32(c.ResultRow, s);
    WriteLongStr(c.Expression(), s);
}

void WorkspaceStream::writeColStyle(const TColStyle &st, QIODevice &s)
{
    st.TitleStyle.WriteToStream(s);
    st.DataStyle.WriteToStream(s);
    st.TotalStyle.WriteToStream(s);
    WriteByte(quint8(st.FieldType), s);
    WriteBool(st.PrintVisible, s);
    WriteBool(st.UseForeign, s);
    WriteBool(st.UnlimitedMemo, s);
    WriteBool(st.AsCheckBox, s);
    WriteShortStr(st.FalseValue, s);
    WriteShortStr(st.TrueValue, s);
    WriteBool(st.FieldInGraph, s);
    WriteBool(st.ShowLabels, s);
    WriteInt32(st.SeriesColor, s);
    WriteInt16(qint16(st.GraphType()), s);
    switch (st.GraphType()) {
    case Line:
        WriteBool(st.PointsVisible, s);
        [[fallthrough]];
    case Point:
        WriteInt32(st.PointWidth, s);
        WriteInt32(st.PointColor, s);
        WriteInt16(qint16(st.PointStyle()), s);
        break;
    case Bar:
    case HorizontalBar:
        WriteInt16(qint16(st.BarStyle()), s);
        break;
    case Pie:
        WriteInt32(st.ExplodeBiggest, s);
        break;
    default: // an area chart, or a type this program does not know
        break;
    }
    WriteBool(st.Equidistant, s);
    WriteInt16(qint16(st.LabelStyle()), s);
    WriteBool(st.XValueAsCnt, s);
}

void WorkspaceStream::writeLookupProps(const TLookupProps &p, QIODevice &s)
{
    WriteBool(p.Sum, s);
    WriteBool(p.Min, s);
    WriteBool(p.Max, s);
    WriteBool(p.Avg, s);
    WriteBool(p.Cnt, s);
    WriteBool(p.Null, s);
    WriteBool(p.Zero, s);
    WriteBool(p.DoDecode, s);
    WriteShortStr(p.DecodeValues(), s);
    WriteShortStr(p.DefaultVal(), s);
    WriteBool(p.HeadLine, s);
    WriteBool(p.Field2, s);
    WriteBool(p.AllDBFields, s);
    WriteBool(p.Limit, s);
    WriteInt32(p.LookW, s);
    WriteInt32(p.LookKeyW, s);
    WriteBool(p.DoLookup, s);
    WriteShortStr(p.LookupTable, s);
    WriteShortStr(p.LookKey, s);
    WriteShortStr(p.LookRep, s);
}

void WorkspaceStream::writePrintGroup(const TPrintGroup &g, QIODevice &s)
{
    WriteByte(quint8(g.Reset()), s);
    WriteBool(g.Totals, s);
    WriteBool(g.Counter, s);
    WriteDouble(g.ColGap, s);
    WriteDouble(g.Indent, s);
    WriteDouble(g.GroupW, s);
    WriteInt16(qint16(g.GroupAl()), s);
    WriteBool(g.ForceNewColumn, s);
    WriteBool(g.ForceNewPage, s);
    WriteBool(g.ShowGraph, s);
    WriteBool(g.GraphReset, s);
    WriteDouble(g.GraphWidth, s);
    WriteDouble(g.GraphHeight, s);
    WriteBool(g.Graph3d, s);
    WriteBool(g.ShowAxis, s);
    WriteBool(g.ShowLegend, s);
    WriteBool(g.ShowGrad, s);
    WriteInt32(g.GradColorFrom, s);
    WriteInt32(g.GradColorTo, s);
    WriteShortStr(g.Expression, s);
    WriteBool(g.UseDefaultEx, s);
    g.TitleBand.WriteToStream(s);
    g.DataBand.WriteToStream(s);
    g.TotalBand.WriteToStream(s);
    g.CounterTitleStyle.WriteToStream(s);
    g.CounterDataStyle.WriteToStream(s);
    WriteBool(g.AsNextField, s);
}

// Reading -------------------------------------------------------------------

// The workspace's own settings, applied to the context only when the whole
// workspace has loaded.
struct WorkspaceStream::Header
{
    int orientation = 0;
    QString alias; // upper case; empty for a database opened by driver
    QString driver;
    QStringList params;
    QStringList tableNames;
    bool useForeignMoney = false;
    QString startQuote;
    QString endQuote;
};

// Reads a stream into a workspace that nobody sees yet, checking every value
// before the model takes it: a count against the bytes left, an enumeration
// or index against its range.  A value out of range raises StreamError
// naming where it was found, such as "Damaged workspace: document 1,
// column 3: Grouping 9".
class WorkspaceStream::Reader
{
public:
    explicit Reader(QIODevice &stream) : m_s(stream) {}

    Header readHeader(const TTransferClass &context);
    void readDocuments(TTolmarDocs &docs, QStringList &warnings);

private:
    [[noreturn]] void damaged(const QString &what, qint64 value) const;
    // Hands value to a checked setter of the model; its refusal becomes
    // the damage message of this place.
    template <class Set> void checked(const char *what, int value, Set &&set) const;
    void checkRange(const char *what, qint64 value, qint64 first, qint64 last) const;
    qint32 readCount(const char *what, qint64 minBytes);

    void readDocument(TTolmarDoc &doc, QStringList &warnings);
    void readGeneralProps(TGeneralProps &props);
    void readTable(TTolmarDoc &doc);
    void readColumn(TTolmarColumn &column);
    void readCalculator(TTolmarCalculator &calculator);
    void readColStyle(TColStyle &style);
    void readLookupProps(TLookupProps &props);
    void readPrintGroup(TPrintGroup &group);
    void readChanges(TTolmarDoc &doc);
    void readUnionFlags(TTolmarDoc &doc);

    QIODevice &m_s;
    int m_version = 0;
    QString m_doc;   // "document 2"
    QString m_place; // where the value being read sits
};

void WorkspaceStream::Reader::damaged(const QString &what, qint64 value) const
{
    const QString place = m_place.isEmpty() ? QString() : m_place + QStringLiteral(": ");
    throw StreamError(
        QStringLiteral("Damaged workspace: %1%2 %3").arg(place, what, QString::number(value)));
}

template <class Set>
void WorkspaceStream::Reader::checked(const char *what, int value, Set &&set) const
{
    try {
        set(value);
    } catch (const ConvertError &) {
        damaged(QLatin1StringView(what), value);
    }
}

void WorkspaceStream::Reader::checkRange(const char *what, qint64 value, qint64 first,
                                         qint64 last) const
{
    if (value < first || value > last)
        damaged(QLatin1StringView(what), value);
}

// A count of records that each take at least minBytes: a negative count is
// damage, a count the rest of the stream cannot hold is a short stream.
qint32 WorkspaceStream::Reader::readCount(const char *what, qint64 minBytes)
{
    const qint32 count = ReadInt32(m_s);
    if (count < 0)
        damaged(QLatin1StringView(what), count);
    const qint64 left = bytesLeft(m_s);
    if (left >= 0 && qint64(count) * minBytes > left)
        throwStreamReadError();
    return count;
}

WorkspaceStream::Header WorkspaceStream::Reader::readHeader(const TTransferClass &context)
{
    Header h;
    const qint32 version = ReadInt32(m_s);
    // Every workspace this program writes or reads begins with its one
    // version: other first bytes are another kind of file altogether.
    if (version != kVersion)
        throw StreamError(QStringLiteral("Not a workspace file: a workspace begins otherwise."));
    m_version = version;
    h.orientation = ReadInt16(m_s);
    checkRange("printer orientation", h.orientation, 0, 1);
    h.alias = asciiUpper(ReadShortStr(m_s));
    if (h.alias.isEmpty()) {
        h.driver = ReadShortStr(m_s);
        ReadStrings(h.params, m_s);
        // Whoever may save into a shared store wrote these: they name a
        // database, never a library for a driver manager to load.
        checkOutsideParams(h.driver, h.params);
    }

    // A desktop tied to one database refuses workspaces of any other.
    const Database *db = context.Database;
    if (db && !context.KeepDatabase && context.CanChangeAlias && !*context.CanChangeAlias) {
        if (!h.alias.isEmpty() && asciiUpper(db->aliasName()) != h.alias)
            throw ConvertError(QStringLiteral("Document has unknown alias: ") + h.alias);
        if (h.alias.isEmpty() && !isDatabaseOf(*db, h.driver, h.params))
            throw ConvertError(QStringLiteral("Document has unknown database: ") + h.driver);
    }

    ReadStrings(h.tableNames, m_s);
    h.useForeignMoney = ReadBool(m_s);
    h.startQuote = ReadShortStr(m_s);
    h.endQuote = ReadShortStr(m_s);
    return h;
}

void WorkspaceStream::Reader::readDocuments(TTolmarDocs &docs, QStringList &warnings)
{
    const qint32 count = readCount("document count", kMinDocumentBytes);
    for (qint32 i = 0; i < count; ++i) {
        m_doc = QStringLiteral("document %1").arg(i + 1);
        readDocument(*docs.NewDoc(), warnings);
    }
}

void WorkspaceStream::Reader::readDocument(TTolmarDoc &doc, QStringList &warnings)
{
    m_place = m_doc;
    readGeneralProps(doc.Props);

    m_place = m_doc;
    const qint32 tables = readCount("table count", kMinTableBytes);
    for (qint32 i = 0; i < tables; ++i) {
        m_place = QStringLiteral("%1, table %2").arg(m_doc).arg(i + 1);
        readTable(doc);
    }

    m_place = m_doc;
    const qint32 columns = readCount("column count", kMinColumnBytes);
    for (qint32 i = 0; i < columns; ++i) {
        m_place = QStringLiteral("%1, column %2").arg(m_doc).arg(i + 1);
        readColumn(*doc.AddColumn());
    }
    // Programs name other columns, so they compile once every column is
    // there.  One that does not compile keeps its text for the user to mend.
    for (int i = 0; i < doc.ColumnCount(); ++i) {
        TTolmarColumn &column = *doc.Columns(i);
        if (!column.Calculator())
            continue;
        try {
            column.Calculator()->Prepare();
        } catch (const Error &e) {
            warnings.append(compileWarning(column, e.message()));
        }
    }

    m_place = m_doc;
    doc.ClearPrintGroups();
    const qint32 groups = readCount("print group count", kMinPrintGroupBytes);
    // The last group is the detail level: a document always has one.
    if (groups == 0)
        damaged(QStringLiteral("print group count"), 0);
    for (qint32 i = 0; i < groups; ++i) {
        m_place = QStringLiteral("%1, print group %2").arg(m_doc).arg(i + 1);
        readPrintGroup(*doc.AddPrintGroup());
    }
    for (int i = 0; i < doc.ColumnCount(); ++i) {
        m_place = QStringLiteral("%1, column %2").arg(m_doc).arg(i + 1);
        checkRange("PrintGroup", doc.Columns(i)->PrintGroup, 0, groups - 1);
    }
    doc.SortCalculators();

    m_place = m_doc;
    readChanges(doc);
    readUnionFlags(doc);
    ReadStrings(doc.ParamValues, m_s);
    doc.FilterMode = ReadInt32(m_s);
    checkRange("FilterMode", doc.FilterMode, 0, kLastFilterMode);
    doc.FilterTab = ReadInt32(m_s);
    doc.UnionTab = ReadInt32(m_s);
    checkRange("UnionTab", doc.UnionTab, -1, std::numeric_limits<qint32>::max());
    // A stored list was recorded against the bands the stored settings give.
    doc.RememberChangeRoles();
    doc.Saved = true;
}

void WorkspaceStream::Reader::readGeneralProps(TGeneralProps &p)
{
    p.MoneyDate = ReadShortStr(m_s);
    p.CResize = ReadBool(m_s);
    checked("RowCnt", ReadInt16(m_s), [&p](int v) { p.SetRowCnt(v); });
    p.PageNum = ReadBool(m_s);
    p.FinalTotal = ReadBool(m_s);
    p.DocHeader = ReadBool(m_s);
    p.PageFooter = ReadBool(m_s);
    p.InCompReport = ReadBool(m_s);
    p.Caption = ReadShortStr(m_s);
    p.XAxisField = ReadShortStr(m_s);
    p.LMargin = ReadDouble(m_s);
    p.RMargin = ReadDouble(m_s);
    p.TMargin = ReadDouble(m_s);
    p.BMargin = ReadDouble(m_s);
    checked("ColCount", ReadInt16(m_s), [&p](int v) { p.SetColCount(v); });
    p.ColGap = ReadDouble(m_s);
    p.TotalGraph = ReadBool(m_s);
    checked("Orientation", ReadInt16(m_s), [&p](int v) { p.SetOrientation(v); });
}

// Only the name, the relations and the place: the fields are read from the
// database once the workspace is connected.
void WorkspaceStream::Reader::readTable(TTolmarDoc &doc)
{
    auto table = std::make_unique<TTolmarTable>(&doc);
    table->TableName = ReadShortStr(m_s);
    table->ShortName = tableShortName(table->TableName);
    const qint32 relations = readCount("relation count", kMinRelationBytes);
    for (qint32 i = 0; i < relations; ++i) {
        const QString target = ReadShortStr(m_s);
        const QString targetField = ReadShortStr(m_s);
        const QString sourceField = ReadShortStr(m_s);
        table->AddRelation(target, targetField, sourceField);
    }
    table->GridLeft = ReadInt32(m_s);
    table->GridTop = ReadInt32(m_s);
    table->GridWidth = ReadInt32(m_s);
    table->GridHeight = ReadInt32(m_s);
    doc.placeTable(std::move(table));
}

void WorkspaceStream::Reader::readColumn(TTolmarColumn &c)
{
    readColStyle(c.Style);
    readLookupProps(c.Lookup);
    c.SetTableName(ReadShortStr(m_s));
    c.FieldName = ReadShortStr(m_s);
    c.Caption = ReadShortStr(m_s);
    c.Visible = ReadBool(m_s);
    checked("Grouping", ReadInt16(m_s), [&c](int v) { c.SetGrouping(v); });
    checked("SortMode", ReadInt16(m_s), [&c](int v) { c.SetSortMode(v); });
    c.Size = ReadInt32(m_s);
    c.DataType = ReadInt16(m_s);
    checkRange("DataType", c.DataType, 0, kFieldTypeCount - 1);
    checked("Reset", ReadByte(m_s), [&c](int v) { c.SetReset(v); });
    c.PrintGroup = ReadInt32(m_s); // checked once the print groups are read
    c.GroupPos = ReadInt32(m_s);
    checked("UnionLevel", ReadInt32(m_s), [&c](int v) { c.SetUnionLevel(v); });
    c.LevelPos = ReadInt32(m_s);
    c.ColumnId = ReadShortStr(m_s);
    c.Comment = ReadLongStr(m_s);
    // Kind 1 makes the calculator the record below fills.
    checked("Kind", ReadInt16(m_s), [&c](int v) { c.SetKind(v); });
    QStringList rows;
    ReadStrings(rows, m_s);
    c.SetCriteriaText(rows);
    ReadStrings(rows, m_s);
    c.SetCriteriaSQL(rows);
    c.DisplayWidth = ReadInt32(m_s);
    if (c.Kind() == TTolmarColumn::LocalCalculated)
        readCalculator(*c.Calculator());
    c.GridWidth = ReadInt16(m_s);
}

// The program is stored as text; it compiles when every column is read.
void WorkspaceStream::Reader::readCalculator(TTolmarCalculator &c)
{
    QStringList names;
    ReadStrings(names, m_s);
    c.SetVars(names);
    ReadStrings(names, m_s);
    c.SetFields(names);
    ReadStrings(names, m_s);
    c.SetAggFunctions(names);
    c.SetUseCache(ReadBool(m_s));
    c.CalcGroup = ReadInt32(m_s);
    c.CalcOrder = ReadInt32(m_s);
    const qint16 mode = ReadInt16(m_s);
    checkRange("calculator mode", mode, TTolmarCalculator::IsProgram, TTolmarCalculator::Neither);
    c.m_mode = mode;
    c.SetSQLExpr(ReadLongStr(m_s));
    c.ResultRow = ReadInt32(m_s);
    c.TeeCustomExpr::SetExpression(ReadLongStr(m_s));
}

void WorkspaceStream::Reader::readColStyle(TColStyle &st)
{
    st.TitleStyle.ReadFromStream(m_version, m_s);
    st.DataStyle.ReadFromStream(m_version, m_s);
    st.TotalStyle.ReadFromStream(m_version, m_s);
    st.FieldType = ReadByte(m_s);
    st.PrintVisible = ReadBool(m_s);
    st.UseForeign = ReadBool(m_s);
    st.UnlimitedMemo = ReadBool(m_s);
    st.AsCheckBox = ReadBool(m_s);
    st.FalseValue = ReadShortStr(m_s);
    st.TrueValue = ReadShortStr(m_s);
    st.FieldInGraph = ReadBool(m_s);
    st.ShowLabels = ReadBool(m_s);
    st.SeriesColor = ReadInt32(m_s);
    // A chart type this program does not know is kept as it is, with no
    // fields of its own, so that the document saves back unchanged.
    st.m_graphType = ReadInt16(m_s);
    switch (st.m_graphType) {
    case Line:
        st.PointsVisible = ReadBool(m_s);
        [[fallthrough]];
    case Point:
        st.PointWidth = ReadInt32(m_s);
        st.PointColor = ReadInt32(m_s);
        checked("PointStyle", ReadInt16(m_s), [&st](int v) { st.SetPointStyle(v); });
        break;
    case Bar:
    case HorizontalBar:
        checked("BarStyle", ReadInt16(m_s), [&st](int v) { st.SetBarStyle(v); });
        break;
    case Pie:
        st.ExplodeBiggest = ReadInt32(m_s);
        break;
    default:
        break;
    }
    st.Equidistant = ReadBool(m_s);
    checked("LabelStyle", ReadInt16(m_s), [&st](int v) { st.SetLabelStyle(v); });
    st.XValueAsCnt = ReadBool(m_s);
}

void WorkspaceStream::Reader::readLookupProps(TLookupProps &p)
{
    p.Sum = ReadBool(m_s);
    p.Min = ReadBool(m_s);
    p.Max = ReadBool(m_s);
    p.Avg = ReadBool(m_s);
    p.Cnt = ReadBool(m_s);
    p.Null = ReadBool(m_s);
    p.Zero = ReadBool(m_s);
    p.DoDecode = ReadBool(m_s);
    p.SetDecodeValues(ReadShortStr(m_s));
    p.SetDefaultVal(ReadShortStr(m_s)); // HasDefault follows from it
    p.HeadLine = ReadBool(m_s);
    p.Field2 = ReadBool(m_s);
    p.AllDBFields = ReadBool(m_s);
    p.Limit = ReadBool(m_s);
    p.LookW = ReadInt32(m_s);
    p.LookKeyW = ReadInt32(m_s);
    p.DoLookup = ReadBool(m_s);
    p.LookupTable = ReadShortStr(m_s);
    p.LookKey = ReadShortStr(m_s);
    p.LookRep = ReadShortStr(m_s);
}

void WorkspaceStream::Reader::readPrintGroup(TPrintGroup &g)
{
    checked("Reset", ReadByte(m_s), [&g](int v) { g.SetReset(v); });
    g.Totals = ReadBool(m_s);
    g.Counter = ReadBool(m_s);
    g.ColGap = ReadDouble(m_s);
    g.Indent = ReadDouble(m_s);
    g.GroupW = ReadDouble(m_s);
    checked("GroupAl", ReadInt16(m_s), [&g](int v) { g.SetGroupAl(v); });
    g.ForceNewColumn = ReadBool(m_s);
    g.ForceNewPage = ReadBool(m_s);
    g.ShowGraph = ReadBool(m_s);
    g.GraphReset = ReadBool(m_s);
    g.GraphWidth = ReadDouble(m_s);
    g.GraphHeight = ReadDouble(m_s);
    g.Graph3d = ReadBool(m_s);
    g.ShowAxis = ReadBool(m_s);
    g.ShowLegend = ReadBool(m_s);
    g.ShowGrad = ReadBool(m_s);
    g.GradColorFrom = ReadInt32(m_s);
    g.GradColorTo = ReadInt32(m_s);
    g.Expression = ReadShortStr(m_s);
    g.UseDefaultEx = ReadBool(m_s);
    g.TitleBand.ReadFromStream(m_version, m_s);
    g.DataBand.ReadFromStream(m_version, m_s);
    g.TotalBand.ReadFromStream(m_version, m_s);
    g.CounterTitleStyle.ReadFromStream(m_version, m_s);
    g.CounterDataStyle.ReadFromStream(m_version, m_s);
    g.AsNextField = ReadBool(m_s);
}

// The list framing of the report elements, read here rather than by
// ReadElements so that an unknown code is reported at its place.
void WorkspaceStream::Reader::readChanges(TTolmarDoc &doc)
{
    doc.ClearChanges();
    const qint32 count = readCount("change count", kMinElementBytes);
    for (qint32 i = 0; i < count; ++i) {
        m_place = QStringLiteral("%1, change %2").arg(m_doc).arg(i + 1);
        const qint32 code = ReadInt32(m_s);
        // The bytes of an unknown element cannot be skipped: their length
        // is not stored.
        checkRange("element code", code, 0, ElementKind::Last);
        doc.AddChange(code)->ReadFromStream(m_version, m_s);
    }
    m_place = m_doc;
}

void WorkspaceStream::Reader::readUnionFlags(TTolmarDoc &doc)
{
    const qint32 count = readCount("union flag count", 1);
    const QByteArray flags = ReadBlock(count, m_s);
    doc.UnionFlags.assign(flags.begin(), flags.end());
    // Every level in use has its flag, and a document has at least one.
    const size_t least = size_t(std::max(doc.HighestLevel() + 1, 1));
    if (doc.UnionFlags.size() < least)
        doc.UnionFlags.resize(least, 0);
}

// Loading -------------------------------------------------------------------

void WorkspaceStream::load(TTolmarDocs &docs, QIODevice &s)
{
    if (bytesLeft(s) == 0)
        return;
    TTransferClass &context = *docs.Context;

    // Everything is read into a workspace of its own first: a damaged
    // stream leaves the user's workspace and connection untouched.
    auto fresh = std::make_unique<TTolmarDocs>(&context);
    fresh->SetDocID(docs.DocID());
    Reader reader(s);
    const Header header = reader.readHeader(context);
    QStringList warnings;
    reader.readDocuments(*fresh, warnings);

    Database *db = context.Database;
    const ConnectionState previous = db ? ConnectionState::of(*db) : ConnectionState();
    bool touched = false;
    try {
        if (db) {
            const bool same =
                context.KeepDatabase ||
                (header.alias.isEmpty() ? isDatabaseOf(*db, header.driver, header.params)
                                        : asciiUpper(db->aliasName()) == header.alias);
            if (!same || !db->isConnected()) {
                touched = true;
                db->disconnect();
                if (!same && !header.alias.isEmpty()) {
                    db->setParams({});
                    db->setAliasName(header.alias);
                } else if (!same) {
                    db->setDriverName(header.driver);
                    db->setParams(header.params, ParamsOrigin::Outside);
                }
                connectDatabase(*db, context);
            }
        }
        for (int d = 0; d < fresh->Count(); ++d) {
            TTolmarDoc &doc = *fresh->Items(d);
            for (int t = 0; t < doc.TableCount(); ++t) {
                TTolmarTable &table = *doc.Tables(t);
                table.LoadFields(db, table.TableName);
            }
            if (!context.LookupBuilder)
                continue;
            for (int c = 0; c < doc.ColumnCount(); ++c) {
                TTolmarColumn &column = *doc.Columns(c);
                context.LookupBuilder(column,
                                      describeLookupControl(column.Lookup, column.ColumnId, db));
            }
        }
    } catch (...) {
        // The new documents go first: their queries and lookup tables are
        // on the connection that is being put back.
        fresh.reset();
        if (touched)
            restoreConnection(*db, previous, context);
        throw;
    }

    docs.Clear();
    docs.m_docs = std::move(fresh->m_docs);
    fresh->m_docs.clear();
    for (const auto &doc : docs.m_docs)
        doc->Docs = &docs;
    // The first document is the active one; the desktop shows the loaded
    // workspace as a whole, so no change is announced.
    docs.m_activeDoc = docs.m_docs.empty() ? nullptr : docs.m_docs.front().get();

    if (context.PrinterOrientation)
        *context.PrinterOrientation = header.orientation;
    if (context.TableNames)
        *context.TableNames = header.tableNames;
    if (context.UseForeignMoney)
        *context.UseForeignMoney = header.useForeignMoney;
    if (context.StartQuotationMark)
        *context.StartQuotationMark = header.startQuote;
    if (context.endQuotationMark)
        *context.endQuotationMark = header.endQuote;

    if (context.OnLoadWarning) {
        for (const QString &warning : warnings)
            context.OnLoadWarning(warning);
    }
}

void WorkspaceStream::check(QIODevice &s)
{
    if (bytesLeft(s) == 0)
        throw StreamError(QStringLiteral("The stream holds no workspace."));
    TTransferClass context;
    TTolmarDocs docs(&context);
    Reader reader(s);
    reader.readHeader(context);
    QStringList warnings;
    reader.readDocuments(docs, warnings);
    if (bytesLeft(s) != 0)
        throw StreamError(QStringLiteral("Damaged workspace: other bytes follow it."));
}

// The workspace's own entry points -------------------------------------------

void TTolmarDocs::SaveToStream(QIODevice &stream, const QString &alias)
{
    WorkspaceStream::save(*this, stream, alias);
}

void TTolmarDocs::LoadFromStream(QIODevice &stream)
{
    WorkspaceStream::load(*this, stream);
}

} // namespace dorvane
