#pragma once

#include <QString>
#include <memory>
#include <vector>

namespace dorvane {

class Database;
class TTolmarDoc;
class TTolmarTable;

// One field of a table placed on a document, as the database describes it.
// Never stored: a document reads its tables' fields afresh when loaded.
class TMyFieldDef
{
public:
    TTolmarTable *Table = nullptr;
    int DataType = 0; // the engine's field type code
    QString FieldName;
    int Size = 0;
    // The decimals a number of the field always shows (see fixedDecimals);
    // -1 when none are fixed.
    int Decimals = -1;
    QString DefaultFormat;
    bool HasFormat = false;
    bool InPrimaryKey = false;
    bool Required = false;

    // The display format a field of the type starts with: "0" for the
    // integer types, ",#0.00" for float and currency, none (but HasFormat
    // still set) for boolean, date and time types; every other type has no
    // format at all.  A number with fixed Decimals shows that many, as the
    // field itself does: ",#0" for a dBASE N(10,0), "0.000" for a BCD of
    // three decimals.
    void SetDefaultFormat();
};

// A join from a field of the owning table to a field of another:
// owner.SourceField = target.TargetField.
class TMyRelation
{
public:
    TTolmarTable *Table = nullptr;
    QString TargetTable; // with extension
    QString TargetShort; // TargetTable up to its first "."
    QString TargetField;
    QString SourceField;
};

// A table placed on a document: its fields, its relations to other tables
// and where its grid was last seen on the designer's table area.  The grid
// itself belongs to the designer, which makes it when the document's context
// reports a new table.
class TTolmarTable
{
public:
    explicit TTolmarTable(TTolmarDoc *doc);
    ~TTolmarTable();
    TTolmarTable(const TTolmarTable &) = delete;
    TTolmarTable &operator=(const TTolmarTable &) = delete;

    TTolmarDoc *Doc;
    QString TableName; // as the engine knows it, extension included
    QString ShortName; // TableName up to its first "."
    // The grid's rectangle as last saved; all 0 when never placed.
    int GridLeft = 0;
    int GridTop = 0;
    int GridWidth = 0;
    int GridHeight = 0;

    // Reads the table's fields from the database, marking those of its
    // primary index.  On an error (a missing table: the engine's error,
    // which names it) the table is left as it was.
    void LoadFields(Database *database, const QString &tableName);
    int FieldCount() const { return int(m_fields.size()); }
    TMyFieldDef *Fields(int index) const { return m_fields.at(size_t(index)).get(); }
    // By name ignoring case; null when there is none.
    TMyFieldDef *FindField(const QString &name) const;

    TMyRelation *AddRelation(const QString &target, const QString &targetField,
                             const QString &sourceField);
    // All three compared ignoring case; null when there is none.
    TMyRelation *FindRelation(const QString &target, const QString &targetField,
                              const QString &sourceField) const;
    void DeleteRelation(TMyRelation *relation);
    int RelationCount() const { return int(m_relations.size()); }
    TMyRelation *Relations(int index) const { return m_relations.at(size_t(index)).get(); }

private:
    std::vector<std::unique_ptr<TMyFieldDef>> m_fields;
    std::vector<std::unique_ptr<TMyRelation>> m_relations;
};

// A table name up to (not including) its first ".".
QString tableShortName(const QString &tableName);

} // namespace dorvane
