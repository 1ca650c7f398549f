/*
 * Keeps the two lists of the mass update in step without any window. choose and unchoose move an
 * entry between the available and chosen lists, and each path that adds to the available list ends
 * in sortAvailable, so that list stays in name order. A value exists only on a chosen entry and is
 * lost when the entry goes back. parseFieldList reads the text form of the entries, and pairs
 * gives what the update writes.
 */
#include "desktop/updatefieldsmodel.h"

#include "common/errors.h"

#include <algorithm>

namespace dorvane {

UpdateFieldsModel::UpdateFieldsModel(std::vector<GridFieldEntry> entries)
    : m_available(std::move(entries))
{
    sortAvailable();
}

std::vector<GridFieldEntry> UpdateFieldsModel::parseFieldList(const QString &text)
{
    std::vector<GridFieldEntry> entries;
    // Empty text gives no entries; any other text, even ";", is split and must parse.
    if (text.isEmpty())
        return entries;
    // Each piece must hold two ":"; a trailing ";" leaves an empty piece, which throws.
    for (const QString &entry : text.split(u';')) {
        const qsizetype first = entry.indexOf(u':');
        const qsizetype second = first < 0 ? -1 : entry.indexOf(u':', first + 1);
        if (second < 0)
            throw ConvertError(QStringLiteral("Invalid UpdateData section"));
        // The pieces are taken by position: "CODE:Integer:Code: main" gives name "CODE", type name
        // "Integer" and caption "Code: main".
        entries.push_back(
            {entry.left(first), entry.mid(first + 1, second - first - 1), entry.mid(second + 1)});
    }
    return entries;
}

void UpdateFieldsModel::sortAvailable()
{
    // The sort ignores case, and because it is stable, names that differ only in case keep the
    // order they had.
    std::stable_sort(m_available.begin(), m_available.end(),
                     [](const GridFieldEntry &a, const GridFieldEntry &b) {
                         return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
                     });
}

void UpdateFieldsModel::choose(int availableIndex)
{
    if (availableIndex < 0 || availableIndex >= int(m_available.size()))
        return;
    // The entry is copied before it is erased, and it starts with an empty value.
    m_chosen.push_back({m_available[size_t(availableIndex)], QString()});
    m_available.erase(m_available.begin() + availableIndex);
}

void UpdateFieldsModel::unchoose(int chosenIndex)
{
    if (chosenIndex < 0 || chosenIndex >= int(m_chosen.size()))
        return;
    // The entry goes to the end of the available list and is then sorted back into name order.
    m_available.push_back(m_chosen[size_t(chosenIndex)].entry);
    m_chosen.erase(m_chosen.begin() + chosenIndex);
    sortAvailable();
}

void UpdateFieldsModel::unchooseAll()
{
    // Always taking index 0 returns the chosen entries in the order they were chosen.
    while (!m_chosen.empty())
        unchoose(0);
}

void UpdateFieldsModel::setValue(int chosenIndex, const QString &value)
{
    // Indices out of range are ignored, like in choose and unchoose.
    if (chosenIndex >= 0 && chosenIndex < int(m_chosen.size()))
        m_chosen[size_t(chosenIndex)].value = value;
}

std::vector<FieldValue> UpdateFieldsModel::pairs() const
{
    std::vector<FieldValue> result;
    for (const Chosen &c : m_chosen)
        result.push_back({c.entry.name, c.value.isEmpty() ? QVariant() : QVariant(c.value)});
    return result;
}

} // namespace dorvane
