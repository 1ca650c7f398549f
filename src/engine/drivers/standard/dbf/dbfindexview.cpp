#include "engine/drivers/standard/dbf/dbfindexview.h"

#include "common/codepage.h"

#include <algorithm>
#include <cstring>

namespace dorvane {

namespace {

int compareBytes(QByteArrayView a, QByteArrayView b)
{
    const qsizetype n = qMin(a.size(), b.size());
    const int c = n ? memcmp(a.data(), b.data(), size_t(n)) : 0;
    if (c != 0)
        return c < 0 ? -1 : 1;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

} // namespace

DbfIndexView::DbfIndexView(IndexDef def, KeyExpression key, std::optional<KeyExpression> filter,
                           const CodePage &codePage)
    : m_def(std::move(def)), m_key(std::move(key)), m_filter(std::move(filter)), m_cp(codePage)
{}

QByteArray DbfIndexView::bytesOf(const KeyExpression::Value &v) const
{
    switch (v.type) {
    case KeyExpression::Type::Text:
        return m_cp.encode(v.text);
    case KeyExpression::Type::Number:
        return sortableNumber(v.number);
    case KeyExpression::Type::Date:
        return sortableNumber(v.date.isValid() ? double(v.date.toJulianDay()) : 0.0);
    case KeyExpression::Type::Logical:
        return v.logical ? QByteArrayLiteral("T") : QByteArrayLiteral("F");
    }
    return QByteArray();
}

std::optional<QByteArray> DbfIndexView::keyOf(const KeyRecord &record) const
{
    if (m_filter && !m_filter->evaluate(record).logical)
        return std::nullopt;
    return bytesOf(m_key.evaluate(record));
}

QByteArray DbfIndexView::prefixKeyOf(const KeyRecord &record, int fieldCount) const
{
    if (m_key.type() != KeyExpression::Type::Text)
        return bytesOf(m_key.evaluate(record));
    return bytesOf(m_key.evaluateTerms(record, m_key.termsCovering(fieldCount)));
}

int DbfIndexView::order(QByteArrayView a, QByteArrayView b) const
{
    const int c = compareBytes(a, b);
    return m_def.descending ? -c : c;
}

bool DbfIndexView::before(const Entry &a, QByteArrayView key, quint32 recno) const
{
    const int c = order(keyOf(a), key);
    return c < 0 || (c == 0 && a.recno < recno);
}

QByteArrayView DbfIndexView::keyAt(qint64 position) const
{
    return keyOf(m_entries[size_t(position)]);
}

void DbfIndexView::clear()
{
    m_entries.clear();
    m_arena.clear();
    m_built = false;
}

DbfIndexView::Entry DbfIndexView::store(quint32 recno, const QByteArray &key)
{
    Entry e{recno, quint32(m_arena.size()), quint32(key.size())};
    m_arena.insert(m_arena.end(), key.begin(), key.end());
    return e;
}

void DbfIndexView::add(quint32 recno, const QByteArray &key)
{
    m_entries.push_back(store(recno, key));
}

void DbfIndexView::finishBuild()
{
    std::sort(m_entries.begin(), m_entries.end(), [this](const Entry &a, const Entry &b) {
        const int c = order(keyOf(a), keyOf(b));
        return c < 0 || (c == 0 && a.recno < b.recno);
    });
    m_built = true;
}

void DbfIndexView::insert(quint32 recno, const QByteArray &key)
{
    const Entry e = store(recno, key);
    const QByteArrayView k = keyOf(e);
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), 0,
                               [&](const Entry &a, int) { return before(a, k, recno); });
    m_entries.insert(it, e);
}

qint64 DbfIndexView::find(quint32 recno, const QByteArray &key) const
{
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), 0,
                               [&](const Entry &a, int) { return before(a, key, recno); });
    if (it == m_entries.end() || it->recno != recno || compareBytes(keyOf(*it), key) != 0)
        return -1;
    return it - m_entries.begin();
}

void DbfIndexView::remove(quint32 recno, const QByteArray &key)
{
    const qint64 at = find(recno, key);
    if (at >= 0)
        m_entries.erase(m_entries.begin() + at);
}

qint64 DbfIndexView::lowerBound(QByteArrayView probe) const
{
    auto it = std::partition_point(m_entries.begin(), m_entries.end(), [&](const Entry &e) {
        return order(keyOf(e).first(qMin(probe.size(), qsizetype(e.length))), probe) < 0;
    });
    return it - m_entries.begin();
}

qint64 DbfIndexView::upperBound(QByteArrayView probe) const
{
    auto it = std::partition_point(m_entries.begin(), m_entries.end(), [&](const Entry &e) {
        return order(keyOf(e).first(qMin(probe.size(), qsizetype(e.length))), probe) <= 0;
    });
    return it - m_entries.begin();
}

bool DbfIndexView::holdsKey(const QByteArray &key, quint32 except) const
{
    auto it = std::partition_point(m_entries.begin(), m_entries.end(),
                                   [&](const Entry &e) { return order(keyOf(e), key) < 0; });
    for (; it != m_entries.end() && compareBytes(keyOf(*it), key) == 0; ++it) {
        if (it->recno != except)
            return true;
    }
    return false;
}

} // namespace dorvane
