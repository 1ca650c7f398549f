#pragma once

// The workspace stream: a whole query workspace as one binary record, the
// form the document store keeps and the desktop loads.  It is built from the
// stream primitives (common/streams.h) only, little-endian throughout:
//
// workspace   int32 version (1); int16 printer orientation; short string
//             alias; only when the alias is empty, short string driver name
//             and string list of its parameters (never a password); string
//             list of table names; byte UseForeignMoney; short strings of
//             the start and end quotation marks; int32 count, documents
// document    general properties; int32 count, tables; int32 count,
//             columns; int32 count, print groups; int32 count, report
//             design changes (int32 element code, element); int32 count,
//             union flag bytes; string list of parameter values; int32
//             FilterMode, FilterTab, UnionTab
// properties  short string MoneyDate; byte CResize; int16 RowCnt; bytes
//             PageNum, FinalTotal, DocHeader, PageFooter, InCompReport;
//             short strings Caption, XAxisField; doubles LMargin, RMargin,
//             TMargin, BMargin; int16 ColCount; double ColGap; byte
//             TotalGraph; int16 Orientation
// table       short string TableName; int32 count, relations (short strings
//             TargetTable, TargetField, SourceField); int32 GridLeft,
//             GridTop, GridWidth, GridHeight
// column      column style; lookup settings; short strings TableName,
//             FieldName, Caption; byte Visible; int16 Grouping; int16
//             SortMode; int32 Size; int16 DataType; byte Reset; int32
//             PrintGroup, GroupPos, UnionLevel, LevelPos; short string
//             ColumnId; long string Comment; int16 Kind; string lists
//             CriteriaText, CriteriaSQL; int32 DisplayWidth; a calculator
//             for kind 1 only; int16 GridWidth
// calculator  string lists of variables, fields and aggregate functions;
//             byte UseCache; int32 CalcGroup, CalcOrder; int16 mode; long
//             string SQL expression; int32 ResultRow; long string program
// style       cell styles TitleStyle, DataStyle, TotalStyle; bytes
//             FieldType, PrintVisible, UseForeign, UnlimitedMemo,
//             AsCheckBox; short strings FalseValue, TrueValue; bytes
//             FieldInGraph, ShowLabels; int32 SeriesColor; int16 GraphType;
//             by chart type: line (0) byte PointsVisible, int32 PointWidth,
//             int32 PointColor, int16 PointStyle; point (2) the same without
//             PointsVisible; bar and horizontal bar (3, 4) int16 BarStyle;
//             pie (5) int32 ExplodeBiggest; any other type nothing; then
//             byte Equidistant, int16 LabelStyle, byte XValueAsCnt
// lookup      bytes Sum, Min, Max, Avg, Cnt, Null, Zero, DoDecode; short
//             strings DecodeValues, DefaultVal; bytes HeadLine, Field2,
//             AllDBFields, Limit; int32 LookW, LookKeyW; byte DoLookup;
//             short strings LookupTable, LookKey, LookRep
// print group bytes Reset, Totals, Counter; doubles ColGap, Indent, GroupW;
//             int16 GroupAl; bytes ForceNewColumn, ForceNewPage, ShowGraph,
//             GraphReset; doubles GraphWidth, GraphHeight; bytes Graph3d,
//             ShowAxis, ShowLegend, ShowGrad; int32 GradColorFrom,
//             GradColorTo; short string Expression; byte UseDefaultEx; bands
//             TitleBand, DataBand, TotalBand; cell styles CounterTitleStyle,
//             CounterDataStyle; byte AsNextField
//
// The version is handed to every nested reader; no layout depends on it.

#include <QString>

class QIODevice;

namespace dorvane {

class TColStyle;
class TGeneralProps;
class TLookupProps;
class TPrintGroup;
class TTolmarCalculator;
class TTolmarColumn;
class TTolmarDoc;
class TTolmarDocs;
class TTolmarTable;

class WorkspaceStream
{
public:
    static constexpr qint32 kVersion = 1;

    // TTolmarDocs::SaveToStream and LoadFromStream.  A workspace of a
    // database opened by driver names its connection parameters; loading
    // connects with them as outside input (ParamsOrigin::Outside).
    static void save(TTolmarDocs &docs, QIODevice &stream, const QString &alias);
    static void load(TTolmarDocs &docs, QIODevice &stream);
    // Reads a whole stream without loading it anywhere: no database is
    // asked and no table looked for.  Throws StreamError for a stream that
    // is empty, damaged, cut short or followed by other bytes.
    // Both throw DatabaseError, before anything connects, for connection
    // parameters that name more than a database (checkOutsideParams).
    static void check(QIODevice &stream);

    // The records of the layout above.  Writing a document marks it saved.
    static void writeDocument(TTolmarDoc &doc, QIODevice &stream);
    static void writeGeneralProps(const TGeneralProps &props, QIODevice &stream);
    static void writeTable(const TTolmarTable &table, QIODevice &stream);
    static void writeColumn(const TTolmarColumn &column, QIODevice &stream);
    static void writeCalculator(const TTolmarCalculator &calculator, QIODevice &stream);
    static void writeColStyle(const TColStyle &style, QIODevice &stream);
    static void writeLookupProps(const TLookupProps &props, QIODevice &stream);
    static void writePrintGroup(const TPrintGroup &group, QIODevice &stream);

private:
    class Reader;
    struct Header;
};

} // namespace dorvane
