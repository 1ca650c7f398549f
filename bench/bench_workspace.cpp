// A workspace of 20 query documents, each with 30 related tables and 600
// columns in 3 union levels with criteria, grouping, sorts and a few
// programs, on an in-memory database: saved to the workspace stream and
// loaded back (table fields read from the database, programs compiled),
// against the same values written to JSON with QJsonDocument and parsed
// back in the same run.  Prints the times and their ratio (target: at most
// 0.5), and how much of the load reading the tables' fields takes.
#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/fielddef.h"
#include "engine/session.h"
#include "engine/table.h"
#include "querydoc/printgroup.h"
#include "querydoc/tolmarcalculator.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/tolmardocs.h"
#include "querydoc/tolmartable.h"
#include "querydoc/transferclass.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>

using namespace dorvane;

namespace {

constexpr int kDocuments = 20;
constexpr int kTables = 30;
constexpr int kColumns = 600;
// 600 / 30 = 20 data fields per table, named F00 to F19.
constexpr int kFieldsPerTable = kColumns / kTables;
constexpr int kLevels = 3;
constexpr int kPrograms = 5;
constexpr int kRuns = 3;

// Zero-padded to two digits: 5 -> "T05", 29 -> "T29".
QString tableName(int t)
{
    return QStringLiteral("T%1").arg(t, 2, 10, QLatin1Char('0'));
}

// Padded the same way: 3 -> "F03".
QString fieldName(int f)
{
    return QStringLiteral("F%1").arg(f, 2, 10, QLatin1Char('0'));
}

// Tables T00..T29, each keyed on ID and linked to the one before by PREV.
void createTables(Database &db)
{
    // Each table gets ID and PREV, then 20 fields that cycle by f % 3 through String(40), Float
    // and Date. So F00 is a String, F01 a Float, F02 a Date, F03 a String again.
    for (int t = 0; t < kTables; ++t) {
        FieldDefs defs{FieldDef("ID", FieldType::Integer, 0, true),
                       FieldDef("PREV", FieldType::Integer)};
        for (int f = 0; f < kFieldsPerTable; ++f) {
            defs.append(f % 3 == 0   ? FieldDef(fieldName(f), FieldType::String, 40)
                        : f % 3 == 1 ? FieldDef(fieldName(f), FieldType::Float)
                                     : FieldDef(fieldName(f), FieldType::Date));
        }
        // ID is the unique primary key of every table.
        IndexDef key;
        key.fields = QStringLiteral("ID");
        key.primary = key.unique = true;
        Table table;
        table.setDatabase(&db);
        table.setTableName(tableName(t));
        table.setFieldDefs(defs);
        table.setIndexDefs({key});
        table.createTable();
    }
}

void buildDocument(TTolmarDoc &doc, int number)
{
    doc.Props.Caption = QStringLiteral("Document %1").arg(number);
    for (int t = 0; t < kTables; ++t) {
        TTolmarTable *table = doc.AddTable(tableName(t));
        // Each table from T01 on is related to the table before it over ID and PREV, which gives
        // 29 relations per document.
        if (t > 0)
            table->AddRelation(tableName(t - 1), QStringLiteral("ID"), QStringLiteral("PREV"));
        // Grid places: 150 across per table, in three bands by t % 3. For T04: left 10 + 600 =
        // 610, top 10 + 200 = 210.
        table->GridLeft = 10 + t * 150;
        table->GridTop = 10 + (t % 3) * 200;
        table->GridWidth = 132;
        table->GridHeight = 330;
    }
    // Only one print group is added, while the columns below alternate PrintGroup between 0 and 1.
    doc.AddPrintGroup();
    // 595 data columns. Column c reads table c % 30, field c / 30: c = 31 gives T01.F01. The
    // highest, c = 594, gives F19, so every field named exists.
    for (int c = 0; c < kColumns - kPrograms; ++c) {
        TTolmarColumn *column = doc.AddColumn();
        const int t = c % kTables;
        column->SetSourceField(tableName(t), fieldName(c / kTables));
        // The program columns and the criteria below refer to these ids, C0 to C594.
        column->ColumnId = QStringLiteral("C%1").arg(c);
        column->Caption = QStringLiteral("Column %1 of %2").arg(c).arg(tableName(t));
        column->Visible = true;
        // Spreads the columns over the three union levels; LevelPos is the column's place within
        // its level (c = 7 -> level 1, position 2).
        column->SetUnionLevel(c % kLevels);
        column->LevelPos = c / kLevels;
        column->PrintGroup = c % 2;
        column->GroupPos = c / 2;
        // Grouping, sort mode and data type cycle through 0-6, 0-2 and 1-6, so the stream carries
        // a spread of values.
        column->SetGrouping(c % 7);
        column->SetSortMode(c % 3);
        column->DataType = 1 + c % 6;
        column->Size = 40;
        // Every fourth column gets two criteria, in text and in SQL form: c = 8 gives "> 8", "<
        // 1000" and "C8 > 8", "C8 < 1000".
        if (c % 4 == 0) {
            column->SetCriteriaText({QStringLiteral("> %1").arg(c), QStringLiteral("< 1000")});
            column->SetCriteriaSQL({QStringLiteral("%1 > %2").arg(column->ColumnId).arg(c),
                                    QStringLiteral("%1 < 1000").arg(column->ColumnId)});
        }
        // Every 50th column is in the graph. c % 6 also sets the graph type, which picks the
        // branch that jsonColumn takes.
        column->Style.FieldInGraph = c % 50 == 0;
        column->Style.SetGraphType(c % 6);
        column->Lookup.Sum = c % 5 == 0;
    }
    // Five calculated columns, P0 to P4. Program p uses C(3p+1) and C(3p+2): p = 0 uses C1 and C2,
    // and p = 4 uses C13 and C14.
    for (int p = 0; p < kPrograms; ++p) {
        TTolmarColumn *column = doc.AddColumn();
        column->ColumnId = QStringLiteral("P%1").arg(p);
        column->SetKind(TTolmarColumn::LocalCalculated);
        TTolmarCalculator *calc = column->Calculator();
        const QString a = QStringLiteral("C%1").arg(p * 3 + 1);
        const QString b = QStringLiteral("C%1").arg(p * 3 + 2);
        calc->SetVars({QStringLiteral("RESULT"), a, b});
        calc->SetFields({a});
        calc->SetAggFunctions({"SUM", "COUNT", "AVG", "MIN", "MAX"});
        calc->SetExpression(QStringLiteral("IF (%1 > 10) THEN RESULT = %1 * %2; ELSE RESULT = "
                                           "SUM(%1) / 2; ENDIF;")
                                .arg(a, b));
    }
    // One flag per union level.
    doc.UnionFlags = {0, 1, 0};
    doc.ParamValues = {QStringLiteral("FROM=1"), QStringLiteral("TO=2")};
}

// The same values as JSON, record by record.
QJsonArray jsonColors(const QList<TColor> &colors)
{
    // Each colour is appended as a JSON number.
    QJsonArray out;
    for (TColor c : colors)
        out.append(c);
    return out;
}

QJsonObject jsonFrame(const TOvFrame &f)
{
    // Mirrors the frame's fields one to one, with the pen and brush enums written as integers.
    return {{"left", f.drawLeft()},     {"right", f.drawRight()},      {"top", f.drawTop()},
            {"bottom", f.drawBottom()}, {"color", f.color()},          {"width", f.width()},
            {"pen", int(f.penStyle())}, {"brush", int(f.brushStyle())}};
}

QJsonObject jsonGradient(const TOvGradient &g)
{
    return {{"colors", jsonColors(g.colors())},
            {"lineSize", g.lineSize()},
            {"style", int(g.style())},
            {"lineAngle", g.lineAngle()}};
}

QJsonObject jsonGradPower(const TGradPower &p)
{
    return {{"use", p.UseGradient}, {"gradient", jsonGradient(p.Gradient)}};
}

QJsonObject jsonFont(const FontSpec &f)
{
    return {{"color", f.color}, {"height", f.height()}, {"pitch", f.pitch},
            {"size", f.size()}, {"name", f.name},       {"style", f.styleLetters()}};
}

QJsonObject jsonArtPower(const TArtPower &a)
{
    return {{"font", jsonFont(a.Font)},
            {"alignment", int(a.Alignment)},
            {"color", a.Color},
            {"wordWrap", a.WordWrap},
            {"textClip", a.TextClip},
            {"artGradient", jsonGradient(a.ArtTextGradient)},
            {"image", -1},
            {"vertAlignment", int(a.VertAlignment)},
            {"useArtPower", a.UseArtPower},
            {"artStyle", a.ArtStyle},
            {"shadowColor", a.ArtShadowColor},
            {"outlineColor", a.ArtOutlineColor},
            {"shadowLength", a.ArtShadowLength}};
}

QJsonObject jsonCellStyle(const TCellStyle &s)
{
    return {{"frame", jsonFrame(s.Frame)},
            {"artPower", jsonArtPower(s.ArtPower)},
            {"gradPower", jsonGradPower(s.GradPower)},
            {"displayFormat", s.DisplayFormat},
            {"editFormat", s.EditFormat},
            {"transparent", s.Transparent},
            {"visible", s.Visible},
            {"useMinHeight", s.UseMinHeight},
            {"minHeight", s.MinHeight}};
}

QJsonObject jsonBand(const TWGradientBand &b)
{
    return {{"name", b.Name},
            {"height", b.Height},
            {"width", b.Width},
            {"enabled", b.Enabled},
            {"frame", jsonFrame(b.Frame)},
            {"color", b.Color},
            {"forceNewColumn", b.ForceNewColumn},
            {"forceNewPage", b.ForceNewPage},
            {"gradPower", jsonGradPower(b.GradPower)}};
}

QJsonObject jsonColumn(const TTolmarColumn &c)
{
    const TColStyle &s = c.Style;
    // Holds the style fields that every column has; keys that depend on the graph type are added
    // after it.
    QJsonObject style{{"title", jsonCellStyle(s.TitleStyle)}, {"data", jsonCellStyle(s.DataStyle)},
                      {"total", jsonCellStyle(s.TotalStyle)}, {"fieldType", s.FieldType},
                      {"printVisible", s.PrintVisible},       {"useForeign", s.UseForeign},
                      {"unlimitedMemo", s.UnlimitedMemo},     {"asCheckBox", s.AsCheckBox},
                      {"falseValue", s.FalseValue},           {"trueValue", s.TrueValue},
                      {"fieldInGraph", s.FieldInGraph},       {"showLabels", s.ShowLabels},
                      {"seriesColor", s.SeriesColor},         {"graphType", s.GraphType()},
                      {"equidistant", s.Equidistant},         {"labelStyle", s.LabelStyle()},
                      {"xValueAsCnt", s.XValueAsCnt}};
    // Type 0 adds pointsVisible and then falls through to the point keys it shares with type 2.
    // Types 3 and 4 add the bar style, and 5 adds explodeBiggest. Type 1 and any other value add
    // nothing more.
    switch (s.GraphType()) {
    case 0:
        style.insert("pointsVisible", s.PointsVisible);
        [[fallthrough]];
    case 2:
        style.insert("pointWidth", s.PointWidth);
        style.insert("pointColor", s.PointColor);
        style.insert("pointStyle", s.PointStyle());
        break;
    case 3:
    case 4:
        style.insert("barStyle", s.BarStyle());
        break;
    case 5:
        style.insert("explodeBiggest", s.ExplodeBiggest);
        break;
    default:
        break;
    }
    const TLookupProps &l = c.Lookup;
    // The lookup properties as one flat object.
    const QJsonObject lookup{{"sum", l.Sum},
                             {"min", l.Min},
                             {"max", l.Max},
                             {"avg", l.Avg},
                             {"cnt", l.Cnt},
                             {"null", l.Null},
                             {"zero", l.Zero},
                             {"doDecode", l.DoDecode},
                             {"decodeValues", l.DecodeValues()},
                             {"defaultVal", l.DefaultVal()},
                             {"headLine", l.HeadLine},
                             {"field2", l.Field2},
                             {"allDBFields", l.AllDBFields},
                             {"limit", l.Limit},
                             {"lookW", l.LookW},
                             {"lookKeyW", l.LookKeyW},
                             {"doLookup", l.DoLookup},
                             {"lookupTable", l.LookupTable},
                             {"lookKey", l.LookKey},
                             {"lookRep", l.LookRep}};
    QJsonObject out{{"style", style},
                    {"lookup", lookup},
                    {"tableName", c.TableName()},
                    {"fieldName", c.FieldName},
                    {"caption", c.Caption},
                    {"visible", c.Visible},
                    {"grouping", c.Grouping()},
                    {"sortMode", c.SortMode()},
                    {"size", c.Size},
                    {"dataType", c.DataType},
                    {"reset", c.Reset()},
                    {"printGroup", c.PrintGroup},
                    {"groupPos", c.GroupPos},
                    {"unionLevel", c.UnionLevel()},
                    {"levelPos", c.LevelPos},
                    {"columnId", c.ColumnId},
                    {"comment", c.Comment},
                    {"kind", c.Kind()},
                    {"criteriaText", QJsonArray::fromStringList(c.CriteriaText())},
                    {"criteriaSQL", QJsonArray::fromStringList(c.CriteriaSQL())},
                    {"displayWidth", c.DisplayWidth},
                    {"gridWidth", c.GridWidth}};
    // The calculator block is written only for columns whose Calculator() is non-null.
    if (const TTolmarCalculator *calc = c.Calculator()) {
        out.insert("calculator",
                   QJsonObject{{"vars", QJsonArray::fromStringList(calc->Vars())},
                               {"fields", QJsonArray::fromStringList(calc->Fields())},
                               {"aggFunctions", QJsonArray::fromStringList(calc->AggFunctions())},
                               {"useCache", calc->UseCache()},
                               {"calcGroup", calc->CalcGroup},
                               {"calcOrder", calc->CalcOrder},
                               {"mode", calc->Mode()},
                               {"sql", calc->SQLExpr()},
                               {"resultRow", calc->ResultRow},
                               {"program", calc->Expression()}});
    }
    return out;
}

QJsonObject jsonPrintGroup(const TPrintGroup &g)
{
    return {{"reset", g.Reset()},
            {"totals", g.Totals},
            {"counter", g.Counter},
            {"colGap", g.ColGap},
            {"indent", g.Indent},
            {"groupW", g.GroupW},
            {"groupAl", g.GroupAl()},
            {"forceNewColumn", g.ForceNewColumn},
            {"forceNewPage", g.ForceNewPage},
            {"showGraph", g.ShowGraph},
            {"graphReset", g.GraphReset},
            {"graphWidth", g.GraphWidth},
            {"graphHeight", g.GraphHeight},
            {"graph3d", g.Graph3d},
            {"showAxis", g.ShowAxis},
            {"showLegend", g.ShowLegend},
            {"showGrad", g.ShowGrad},
            {"gradColorFrom", g.GradColorFrom},
            {"gradColorTo", g.GradColorTo},
            {"expression", g.Expression},
            {"useDefaultEx", g.UseDefaultEx},
            {"titleBand", jsonBand(g.TitleBand)},
            {"dataBand", jsonBand(g.DataBand)},
            {"totalBand", jsonBand(g.TotalBand)},
            {"counterTitleStyle", jsonCellStyle(g.CounterTitleStyle)},
            {"counterDataStyle", jsonCellStyle(g.CounterDataStyle)},
            {"asNextField", g.AsNextField}};
}

QJsonObject jsonDocument(const TTolmarDoc &doc)
{
    const TGeneralProps &p = doc.Props;
    // Document-wide properties, one key per field.
    const QJsonObject props{{"moneyDate", p.MoneyDate},   {"cResize", p.CResize},
                            {"rowCnt", p.RowCnt()},       {"pageNum", p.PageNum},
                            {"finalTotal", p.FinalTotal}, {"docHeader", p.DocHeader},
                            {"pageFooter", p.PageFooter}, {"inCompReport", p.InCompReport},
                            {"caption", p.Caption},       {"xAxisField", p.XAxisField},
                            {"lMargin", p.LMargin},       {"rMargin", p.RMargin},
                            {"tMargin", p.TMargin},       {"bMargin", p.BMargin},
                            {"colCount", p.ColCount()},   {"colGap", p.ColGap},
                            {"totalGraph", p.TotalGraph}, {"orientation", p.Orientation()}};
    QJsonArray tables;
    for (int i = 0; i < doc.TableCount(); ++i) {
        const TTolmarTable &t = *doc.Tables(i);
        QJsonArray relations;
        // Each relation is written as its target table, target field and source field.
        for (int r = 0; r < t.RelationCount(); ++r) {
            const TMyRelation &rel = *t.Relations(r);
            relations.append(QJsonObject{{"targetTable", rel.TargetTable},
                                         {"targetField", rel.TargetField},
                                         {"sourceField", rel.SourceField}});
        }
        tables.append(QJsonObject{{"tableName", t.TableName},
                                  {"relations", relations},
                                  {"left", t.GridLeft},
                                  {"top", t.GridTop},
                                  {"width", t.GridWidth},
                                  {"height", t.GridHeight}});
    }
    QJsonArray columns;
    for (int i = 0; i < doc.ColumnCount(); ++i)
        columns.append(jsonColumn(*doc.Columns(i)));
    QJsonArray groups;
    for (int i = 0; i < doc.PrintGroupCount(); ++i)
        groups.append(jsonPrintGroup(*doc.PrintGroups(i)));
    QJsonArray flags;
    for (quint8 f : doc.UnionFlags)
        flags.append(f);
    // "changes" is always written as an empty array.
    return {{"props", props},
            {"tables", tables},
            {"columns", columns},
            {"printGroups", groups},
            {"changes", QJsonArray()},
            {"unionFlags", flags},
            {"paramValues", QJsonArray::fromStringList(doc.ParamValues)},
            {"filterMode", doc.FilterMode},
            {"filterTab", doc.FilterTab},
            {"unionTab", doc.UnionTab}};
}

// Dereferences context.Database and context.TableNames, so both must be set; main sets them before
// building any document.
QByteArray jsonWorkspace(const TTolmarDocs &docs, const TTransferClass &context)
{
    QJsonArray documents;
    for (int i = 0; i < docs.Count(); ++i)
        documents.append(jsonDocument(*docs.Items(i)));
    const QJsonObject workspace{{"version", 1},
                                {"orientation", 0},
                                {"alias", QString()},
                                {"driver", context.Database->driverName()},
                                {"params", QJsonArray::fromStringList(context.Database->params())},
                                {"tableNames", QJsonArray::fromStringList(*context.TableNames)},
                                {"useForeignMoney", false},
                                {"startQuote", context.startQuote()},
                                {"endQuote", context.endQuote()},
                                {"documents", documents}};
    // Compact output, with no indentation added to the size or the write time.
    return QJsonDocument(workspace).toJson(QJsonDocument::Compact);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Session session;
    registerBuiltinDrivers(session.drivers());
    Database db(&session);
    // The MEMORY driver keeps the 30 tables only for the life of this process.
    db.setDriverName(QStringLiteral("MEMORY"));
    db.setParams({QStringLiteral("DATABASE NAME=bench_workspace")});
    db.setLoginPrompt(false);
    db.connect();
    createTables(db);

    // The context holds only pointers, so tableNames and db must outlive docs and every loaded
    // collection.
    QStringList tableNames;
    TTransferClass context;
    context.Database = &db;
    context.TableNames = &tableNames;
    TTolmarDocs docs(&context);
    for (int d = 0; d < kDocuments; ++d)
        buildDocument(*docs.NewDoc(), d + 1);

    // best is the shortest save-plus-load time; bestSave is the save time of that same run. This
    // keeps the printed load time, best - bestSave, within one run.
    qint64 best = -1;
    qint64 bestSave = 0;
    qint64 bestJson = -1;
    qint64 bestJsonWrite = 0;
    qint64 bestFields = -1;
    qsizetype streamBytes = 0;
    qsizetype jsonBytes = 0;
    int loadedColumns = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        // Saved with an empty second argument.
        docs.SaveToStream(out, QString());
        const qint64 save = t.nsecsElapsed();
        // A fresh collection on the same context each run, so each load reads table fields from
        // the database and compiles the programs again.
        TTolmarDocs loaded(&context);
        QBuffer in;
        // The saved bytes are handed to a second buffer, which is then opened for reading.
        in.setData(out.data());
        in.open(QIODevice::ReadOnly);
        loaded.LoadFromStream(in);
        // Measured from the same start as save, so this time covers save and load together.
        const qint64 ours = t.nsecsElapsed();
        streamBytes = out.data().size();
        loadedColumns = 0;
        for (int d = 0; d < loaded.Count(); ++d)
            loadedColumns += loaded.Items(d)->ColumnCount();
        if (best < 0 || ours < best) {
            best = ours;
            bestSave = save;
        }

        t.restart();
        // The JSON is written from the original documents, not the loaded ones.
        const QByteArray json = jsonWorkspace(docs, context);
        const qint64 written = t.nsecsElapsed();
        const QJsonDocument parsed = QJsonDocument::fromJson(json);
        const qint64 reference = t.nsecsElapsed();
        jsonBytes = json.size();
        // A failed parse is reported, but its time still takes part in the minimum.
        if (parsed.isNull())
            std::printf("JSON did not parse\n");
        // As with the stream, the write time is kept from the same run as the best total, so parse
        // = bestJson - bestJsonWrite.
        if (bestJson < 0 || reference < bestJson) {
            bestJson = reference;
            bestJsonWrite = written;
        }

        // What reading table structures costs within the load: the same
        // tables read as often on their own.
        t.restart();
        // 20 x 30 = 600 structure reads, the same number as a load of all the documents' tables,
        // through one table object with no owner.
        TTolmarTable table(nullptr);
        for (int d = 0; d < kDocuments; ++d) {
            for (int i = 0; i < kTables; ++i)
                table.LoadFields(&db, tableName(i));
        }
        const qint64 fields = t.nsecsElapsed();
        bestFields = bestFields < 0 ? fields : std::min(bestFields, fields);
    }

    const auto ms = [](qint64 ns) { return double(ns) / 1e6; };
    std::printf("bench_workspace: %d documents x %d tables x %d columns (%d loaded), best of %d\n",
                kDocuments, kTables, kColumns, loadedColumns, kRuns);
    std::printf("  JSON write + parse:     %8.1f ms (write %.1f ms, parse %.1f ms), %lld KB\n",
                ms(bestJson), ms(bestJsonWrite), ms(bestJson - bestJsonWrite),
                static_cast<long long>(jsonBytes / 1024));
    std::printf("  stream save + load:     %8.1f ms (save %.1f ms, load %.1f ms), %lld KB\n",
                ms(best), ms(bestSave), ms(best - bestSave),
                static_cast<long long>(streamBytes / 1024));
    std::printf("  of which table fields:  %8.1f ms (%d structure reads)\n", ms(bestFields),
                kDocuments * kTables);
    // Stream time over JSON time, falling back to 0 when the JSON time is zero.
    const double ratio = bestJson > 0 ? double(best) / double(bestJson) : 0.0;
    std::printf("  ratio stream/JSON:      %.2f (target <= 0.50)\n", ratio);
    // Always returns 0; the target is only printed.
    return 0;
}
