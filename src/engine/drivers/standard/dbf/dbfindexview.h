#pragma once

#include "engine/drivers/standard/dbf/keyexpression.h"
#include "engine/indexdef.h"

#include <QByteArray>
#include <QByteArrayView>
#include <optional>
#include <vector>

namespace dorvane {

class CodePage;

// One index order of a table held in memory: the live records sorted by the
// bytes of their keys (see sortableNumber), ties by record number, so that a
// record's place can be found by binary search.  Keys live in one arena;
// removed keys leave their bytes behind until the next build.
class DbfIndexView
{
public:
    DbfIndexView(IndexDef def, KeyExpression key, std::optional<KeyExpression> filter,
                 const CodePage &codePage);

    const IndexDef &def() const { return m_def; }
    const KeyExpression &key() const { return m_key; }
    bool isBuilt() const { return m_built; }
    bool isDescending() const { return m_def.descending; }

    // The key of a record, or nullopt when the index's FOR condition leaves
    // it out.
    std::optional<QByteArray> keyOf(const KeyRecord &record) const;
    // The key of the leading fieldCount fields of the index (a prefix of the
    // full key for text keys made by concatenation).
    QByteArray prefixKeyOf(const KeyRecord &record, int fieldCount) const;
    QByteArray bytesOf(const KeyExpression::Value &value) const;

    void clear();
    // Building: add every record, then finish.
    void add(quint32 recno, const QByteArray &key);
    void finishBuild();

    void insert(quint32 recno, const QByteArray &key);
    void remove(quint32 recno, const QByteArray &key);

    qint64 size() const { return qint64(m_entries.size()); }
    quint32 recordAt(qint64 position) const { return m_entries[size_t(position)].recno; }
    QByteArrayView keyAt(qint64 position) const;
    // Where a record stands, or -1.
    qint64 find(quint32 recno, const QByteArray &key) const;
    // The first position whose key (cut to the probe's length) is at or after
    // (lowerBound) or after (upperBound) the probe in this index's order.
    qint64 lowerBound(QByteArrayView probe) const;
    qint64 upperBound(QByteArrayView probe) const;
    // Whether another record than except holds exactly this key.
    bool holdsKey(const QByteArray &key, quint32 except) const;

private:
    struct Entry
    {
        quint32 recno;
        quint32 offset;
        quint32 length;
    };

    QByteArrayView keyOf(const Entry &e) const
    {
        return QByteArrayView(m_arena.data() + e.offset, e.length);
    }
    int order(QByteArrayView a, QByteArrayView b) const;
    bool before(const Entry &a, QByteArrayView key, quint32 recno) const;
    Entry store(quint32 recno, const QByteArray &key);

    IndexDef m_def;
    KeyExpression m_key;
    std::optional<KeyExpression> m_filter;
    const CodePage &m_cp;
    std::vector<Entry> m_entries;
    std::vector<char> m_arena;
    bool m_built = false;
};

} // namespace dorvane
