#pragma once

#include "querydoc/colstyle.h"
#include "querydoc/lookupprops.h"

#include <QString>
#include <QStringList>

namespace dorvane {

class Field;
class TTolmarCalculator;
class TTolmarDoc;

// One column of a query document: a table field (kind 0), a value the
// client computes with a program or a statement per row (kind 1, with its
// calculator), or an SQL expression (kind 2).  The settings whose values
// are bounded are kept behind setters that refuse a bad value with
// ConvertError naming the setting and keep the old value.
class TTolmarColumn
{
public:
    enum Kinds { DataColumn = 0, LocalCalculated = 1, SqlCalculated = 2 };

    // Made by the document (AddColumn), which owns it.
    TTolmarColumn(TTolmarDoc *doc, int kind = DataColumn);
    ~TTolmarColumn();
    TTolmarColumn(const TTolmarColumn &) = delete;
    TTolmarColumn &operator=(const TTolmarColumn &) = delete;

    TTolmarDoc *Doc;
    QString Comment;
    // The result field's name and the SQL alias: unique in the document,
    // ignoring case (MakeColumnId keeps it so).
    QString ColumnId;
    int GridWidth = 0; // in the designer's grid; 0 is the default
    QString FieldName; // kind 0: the source field
    QString Caption;   // the result field's title
    QString AggrAlias; // written by the SQL generator
    bool Visible = false;
    int DataType = 0; // engine field type code of the value
    int Size = 0;     // of a string value
    int LevelPos = 0; // order within the union level (display and SELECT)
    int GroupPos = 0; // order within the print group
    int PrintGroup = 0;
    TColStyle Style{this};
    TLookupProps Lookup{this};
    // The result field bound to the column while the document's query is
    // open; not stored.
    Field *ResultField = nullptr;
    int DisplayWidth = -1; // in the results grid; -1 is the default

    // What the aggregate pass of local calculated columns gathered over the
    // column's non-null values of the open result; not stored.  Programs
    // read these doubles directly.  Over no values Count and Sum are 0 and
    // the average, minimum and maximum have no value.
    struct Statistics
    {
        double Sum = 0;
        double Count = 0;
        double Avg = 0;
        double Min = 0;
        double Max = 0;
        bool Computed = false;
    };
    Statistics Stats;

    // 0 data, 1 local calculated, 2 SQL calculated.  Kind 1 and only kind 1
    // has a calculator: setting it makes one, any other kind frees it.
    int Kind() const { return m_kind; }
    void SetKind(int kind);
    TTolmarCalculator *Calculator() const { return m_calculator; }

    // Kind 0: the source table, extension included; kind 2: the SQL
    // expression, at most 255 bytes in the program's code page.
    const QString &TableName() const { return m_tableName; }
    void SetTableName(const QString &text);
    // Sets the source of a data column and makes its identifier.
    void SetSourceField(const QString &tableName, const QString &fieldName);

    // Index into querynames::groupingNames(): 0..6.
    int Grouping() const { return m_grouping; }
    void SetGrouping(int value);
    // Index into querynames::sortNames(): 0..2.
    int SortMode() const { return m_sortMode; }
    void SetSortMode(int value);
    // Totals when printed: 0 reset after print, 1 cumulative, 2 the
    // group's default.
    int Reset() const { return m_reset; }
    void SetReset(int value);

    // The union level, 0 and up.  The document's union flags are resized to
    // its highest level + 1.
    int UnionLevel() const { return m_unionLevel; }
    void SetUnionLevel(int level);

    // The criteria rows as written and as SQL conditions (row i of one
    // belongs to row i of the other); each row at most 255 bytes in the
    // program's code page.
    const QStringList &CriteriaText() const { return m_criteriaText; }
    void SetCriteriaText(const QStringList &rows);
    const QStringList &CriteriaSQL() const { return m_criteriaSql; }
    void SetCriteriaSQL(const QStringList &rows);

    // The identifier from FieldName: characters other than A-Z, a-z, 0-9 and
    // "_" become "_", leading "_" go, a leading digit gets an "F" before it
    // (an SQL alias cannot start with one) and an empty name becomes FIELD.
    // A reserved word gets "1"; while another column of the document bears
    // the name (ignoring case) the next number is tried instead, so DATE
    // twice gives DATE1 and DATE2, NAME twice NAME and NAME1.
    void MakeColumnId();

private:
    friend class TTolmarDoc;

    int m_kind = DataColumn;
    TTolmarCalculator *m_calculator = nullptr; // owned by the document
    QString m_tableName;
    int m_grouping = 0;
    int m_sortMode = 0;
    int m_reset = 2;
    int m_unionLevel = 0;
    QStringList m_criteriaText;
    QStringList m_criteriaSql;
};

} // namespace dorvane
