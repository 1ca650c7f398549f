#pragma once

#include "engine/fieldtype.h"
#include "transfer/transfermode.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>

namespace dorvane {

class DataSet;

// One row of a field grid of the mapper: a field and its type as users read
// it ("Integer", "String[20]").
struct MappingField
{
    QString name;
    QString typeText;

    bool operator==(const MappingField &) const = default;
};

// The type text of a field: the type's name, for strings followed by the
// length in brackets ("String[20]").
QString mappingTypeText(FieldType type, int size);

// What the mapper hands the batch mover.
struct CopyResult
{
    int mode = tmAppend;
    QString tableName; // the table Copy creates; empty in the other modes
    QStringList sourceFields;
    QStringList destFields; // paired with sourceFields by position
};

// The state behind the copy field mapper window: the fields of both sides,
// the field pairs the user builds, the transfer mode and which of the
// window's controls are enabled.  It holds no window; the window shows what
// it says and passes the user's actions on.
class CopyMapping
{
public:
    CopyMapping();

    // Starts over for a transfer from source to dest.  The source is opened
    // (its errors are thrown); a destination that cannot be opened (no
    // name, a table not made yet) leaves Copy as the only mode.  The
    // modes that need keys (Update, Append / update, Delete) need a table as
    // source.  destFields and sourceFields are pairs kept from an earlier
    // run; the last one is the current pair.  An empty caption shows as
    // "QUERY", and such a destination takes no links by hand.
    void prepare(int mode, DataSet *source, const QString &destCaption,
                 const QString &sourceCaption, const QStringList &destFields,
                 const QStringList &sourceFields, DataSet *dest);

    const QString &sourceCaption() const { return m_sourceCaption; }
    const QString &destCaption() const { return m_destCaption; }
    const QList<MappingField> &sourceRows() const { return m_sourceRows; }
    const QList<MappingField> &destRows() const { return m_destRows; }
    bool destAcceptsLinks() const { return m_destAcceptsLinks; }

    // The pairs, as the batch mover reads them and as the pair list shows
    // them.
    QStringList sourceFields() const;
    QStringList destFields() const;
    QStringList pairLines() const;
    int pairCount() const { return int(m_pairs.size()); }
    // The selected line of the pair list; -1 for none.
    int currentPair() const { return m_currentPair; }
    void setCurrentPair(int index);
    bool isDestPaired(int destRow) const;

    // Pairs source row with destination row (0-based field rows).  Refused
    // (false, nothing changes) for a row that is no field, a destination
    // that takes no links, or a destination field paired already: it would
    // be written twice.
    bool link(int sourceRow, int destRow);
    // Pairs every source field not paired yet with the destination field of
    // the same name, type and string length (names without regard to case)
    // when that one is free.  The fields left over are listed in
    // unassignedFields() under the title line "Unassigned fields", one a
    // line as a tab and "NAME(TYPE)" in capitals.  Returns whether every
    // source field is paired.
    bool defaultMapping();
    const QStringList &unassignedFields() const { return m_unassigned; }
    bool allSourceFieldsPaired() const;
    // Does nothing for an index that is no pair.
    void removePair(int index);
    void clearAll();

    int mode() const { return m_mode; }
    bool modeEnabled(int mode) const;
    // Choosing Copy drops every pair: the new table is made from the
    // source's fields.  A disabled mode is refused (false).
    bool setMode(int mode);

    // The name of the table Copy makes, in the destination's database.
    const QString &tableName() const { return m_tableName; }
    void setTableName(const QString &name);
    bool tableNameEnabled() const { return m_mode == tmCopy; }
    // Why the table name cannot be used; empty when it can.  It must be a
    // bare name: a name with a folder in it would put the new table elsewhere.
    QString tableNameError() const;

    // Copy needs a usable table name, every other mode a pair.
    bool executeEnabled() const;
    CopyResult result() const;

private:
    struct Pair
    {
        QString source;
        QString dest;
        QString text;
    };

    void addPair(const QString &source, const QString &dest, const QString &text);
    bool isSourcePaired(const QString &name) const;

    QString m_sourceCaption;
    QString m_destCaption;
    bool m_destAcceptsLinks = true;
    QList<MappingField> m_sourceRows;
    QList<MappingField> m_destRows;
    QList<Pair> m_pairs;
    int m_currentPair = -1;
    QStringList m_unassigned;
    int m_mode = tmAppend;
    std::array<bool, kTransferModeCount> m_enabled;
    QString m_tableName;
};

} // namespace dorvane
