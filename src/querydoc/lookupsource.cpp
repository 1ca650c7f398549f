/*
 * Holds one read-only Table together with a per-key cache of lookup answers. open reuses an active
 * table on the same database and name, and otherwise closes and makes a new one. close drops the
 * table and the cache. lookup clears the cache whenever the key or result field changes.
 */
#include "querydoc/lookupsource.h"

#include "common/errors.h"
#include "engine/table.h"

namespace dorvane {

LookupSource::LookupSource() = default;

LookupSource::~LookupSource() = default;

void LookupSource::open(Database *database, const QString &tableName)
{
    // Reuse requires an active table; a table closed elsewhere is replaced even when database and
    // name match.
    if (m_table && m_table->isActive() && m_table->database() == database &&
        m_table->tableName() == tableName)
        return;
    close();
    auto table = std::make_unique<Table>();
    table->setDatabase(database);
    table->setTableName(tableName);
    table->setReadOnly(true);
    table->open();
    // m_table is set only after open returns, so an open that throws leaves the source closed.
    m_table = std::move(table);
}

void LookupSource::close()
{
    m_table.reset();
    m_answers.clear();
}

bool LookupSource::isOpen() const
{
    return m_table && m_table->isActive();
}

Table *LookupSource::table() const
{
    return isOpen() ? m_table.get() : nullptr;
}

std::optional<QString> LookupSource::lookup(const QString &keyField, const QString &resultField,
                                            const QString &key)
{
    if (!isOpen())
        throw DatabaseError(QStringLiteral("The lookup table is not open"));
    // Answers are keyed by key alone, so they are valid only for one field pair.
    if (keyField != m_keyField || resultField != m_resultField) {
        m_answers.clear();
        m_keyField = keyField;
        m_resultField = resultField;
    }
    const auto kept = m_answers.constFind(key);
    if (kept != m_answers.constEnd())
        return *kept;

    const Field *shown = m_table->fieldByName(resultField);
    std::optional<QString> answer;
    try {
        const QVariant value = m_table->lookup(keyField, key, resultField);
        if (value.isValid() && !value.isNull())
            answer = shown->displayText(value);
    } catch (const ConvertError &) {
        // A key that is no value of the key field's type matches no record.
    }
    // Misses are stored as nullopt too, so an absent key is not read again.
    m_answers.insert(key, answer);
    return answer;
}

} // namespace dorvane
