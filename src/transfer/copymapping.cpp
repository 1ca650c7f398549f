/*
 * Holds the state of the copy field mapper. prepare opens the source, tries to open the
 * destination, reads both field lists, works out which transfer modes are enabled and restores the
 * pairs of an earlier run. link, defaultMapping, removePair and clearAll then edit one list of
 * pairs; each pair keeps a source name, a destination name and the line the pair list shows.
 * m_currentPair follows the last pair added and is moved back into range when a pair is removed.
 * result hands the mode, the Copy table name and the paired names to the batch mover.
 */
#include "transfer/copymapping.h"

#include "common/errors.h"
#include "dbaccess/fieldutils.h"
#include "engine/batchmove.h"
#include "engine/dataset.h"
#include "engine/field.h"
#include "engine/table.h"

#include <algorithm>

namespace dorvane {

namespace {

// Shown for an empty caption; prepare also turns off hand links for a destination with an empty
// caption.
const QString kQueryCaption = QStringLiteral("QUERY");
const QString kUnassignedTitle = QStringLiteral("Unassigned fields");

// The fields of an open data set; the destination's calculated fields are
// left out, as nothing can be written to them.
QList<MappingField> fieldRows(const DataSet &dataSet, bool dataOnly)
{
    QList<MappingField> rows;
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        const Field *field = dataSet.field(i);
        if (dataOnly && field->isCalculated())
            continue;
        // Calculated fields are skipped only when dataOnly is set, which prepare does for the
        // destination alone.
        rows.append({field->fieldName(), mappingTypeText(field->dataType(), field->size())});
    }
    return rows;
}

QString typedName(const QString &name, const QString &typeText)
{
    return name + u'(' + typeText + u')';
}

QString pairText(const QString &source, const QString &dest)
{
    return source + QLatin1String(" => ") + dest;
}

// What the default mapping compares: "NAME(STRING[20])".
QString matchKey(const MappingField &row)
{
    // Upper-casing makes the name match without regard to case, while type and length must still
    // agree: "Name" and "NAME" as String[20] match, but String[20] and String[30] do not.
    return typedName(row.name, row.typeText).toUpper();
}

} // namespace

// Only strings get a size, so two fields of any other type with the same name match whatever their
// sizes.
QString mappingTypeText(FieldType type, int size)
{
    QString text = FieldTypeName(fieldTypeCode(type));
    if (type == FieldType::String)
        text += u'[' + QString::number(size) + u']';
    return text;
}

CopyMapping::CopyMapping() : m_tableName(QStringLiteral("NewTable"))
{
    // The array is not initialised where it is declared, so every mode starts enabled until
    // prepare narrows them.
    m_enabled.fill(true);
}

void CopyMapping::prepare(int mode, DataSet *source, const QString &destCaption,
                          const QString &sourceCaption, const QStringList &destFields,
                          const QStringList &sourceFields, DataSet *dest)
{
    // The source must open: there is nothing to map without it.
    QList<MappingField> sourceRows;
    if (source) {
        if (!source->isActive())
            source->open();
        sourceRows = fieldRows(*source, false);
    }
    bool destOpen = false;
    QList<MappingField> destRows;
    if (dest) {
        // A destination that fails to open leaves destOpen false and destRows empty, which in turn
        // disables every mode but Copy below.
        try {
            if (!dest->isActive())
                dest->open();
            destOpen = true;
            destRows = fieldRows(*dest, true);
        } catch (const Error &) {
            // A destination that is not there yet can only be made by Copy.
        }
    }
    // A source that is not a Table, such as a query, gives null here and loses the key-matching
    // modes.
    const bool sourceIsTable = qobject_cast<Table *>(source) != nullptr;

    m_sourceCaption = sourceCaption.isEmpty() ? kQueryCaption : sourceCaption;
    m_destCaption = destCaption.isEmpty() ? kQueryCaption : destCaption;
    m_destAcceptsLinks = !destCaption.isEmpty();
    m_sourceRows = sourceRows;
    m_destRows = destRows;
    // Cleared so that a list left by an earlier defaultMapping does not show for the new transfer.
    m_unassigned.clear();

    m_enabled.fill(true);
    if (!sourceIsTable)
        m_enabled[tmUpdate] = m_enabled[tmAppendUpdate] = m_enabled[tmDelete] = false;
    if (!destOpen)
        m_enabled[tmAppend] = m_enabled[tmUpdate] = m_enabled[tmAppendUpdate] =
            m_enabled[tmDelete] = false;
    // An out-of-range mode becomes Append, and a disabled one becomes Append or Copy. For example,
    // Update with a query source and an open destination ends as Append. Copy is never disabled,
    // and Append is enabled whenever the destination opened, so the mode kept here is always an
    // enabled one.
    m_mode = mode >= 0 && mode < kTransferModeCount ? mode : tmAppend;
    if (!m_enabled[m_mode])
        m_mode = destOpen ? tmAppend : tmCopy;

    m_pairs.clear();
    // Kept pairs are matched by position; entries beyond the shorter list are dropped, and their
    // text has no types in it, unlike a hand link.
    const qsizetype count = std::min(sourceFields.size(), destFields.size());
    for (qsizetype i = 0; i < count; ++i)
        addPair(sourceFields[i], destFields[i], pairText(sourceFields[i], destFields[i]));
    // addPair already sets this; the line matters when no pair was restored, leaving -1.
    m_currentPair = int(m_pairs.size()) - 1;
}

QStringList CopyMapping::sourceFields() const
{
    QStringList out;
    for (const Pair &pair : m_pairs)
        out.append(pair.source);
    return out;
}

QStringList CopyMapping::destFields() const
{
    QStringList out;
    for (const Pair &pair : m_pairs)
        out.append(pair.dest);
    return out;
}

QStringList CopyMapping::pairLines() const
{
    QStringList out;
    for (const Pair &pair : m_pairs)
        out.append(pair.text);
    return out;
}

void CopyMapping::setCurrentPair(int index)
{
    // Any index outside the pairs means no selection.
    m_currentPair = index >= 0 && index < pairCount() ? index : -1;
}

bool CopyMapping::isDestPaired(int destRow) const
{
    if (destRow < 0 || destRow >= m_destRows.size())
        return false;
    const QString &name = m_destRows[destRow].name;
    return std::any_of(m_pairs.begin(), m_pairs.end(), [&](const Pair &pair) {
        // Names compare without case, so "name" and "NAME" count as one destination field.
        return pair.dest.compare(name, Qt::CaseInsensitive) == 0;
    });
}

bool CopyMapping::isSourcePaired(const QString &name) const
{
    return std::any_of(m_pairs.begin(), m_pairs.end(), [&](const Pair &pair) {
        return pair.source.compare(name, Qt::CaseInsensitive) == 0;
    });
}

void CopyMapping::addPair(const QString &source, const QString &dest, const QString &text)
{
    m_pairs.append({source, dest, text});
    m_currentPair = int(m_pairs.size()) - 1;
}

bool CopyMapping::link(int sourceRow, int destRow)
{
    // Pairing an already paired destination field is refused because it would be written twice.
    if (!m_destAcceptsLinks || sourceRow < 0 || sourceRow >= m_sourceRows.size() || destRow < 0 ||
        destRow >= m_destRows.size() || isDestPaired(destRow))
        return false;
    const MappingField &from = m_sourceRows[sourceRow];
    const MappingField &to = m_destRows[destRow];
    // Hand links show the types, e.g. "ID(Integer) => CUSTID(Integer)".
    addPair(from.name, to.name,
            pairText(typedName(from.name, from.typeText), typedName(to.name, to.typeText)));
    return true;
}

bool CopyMapping::defaultMapping()
{
    // The title line comes first, so a size below 2 at the end means nothing was left over.
    m_unassigned = QStringList{kUnassignedTitle};
    for (const MappingField &from : std::as_const(m_sourceRows)) {
        // A field paired already (by hand or kept from the last run) keeps
        // its pair.
        if (isSourcePaired(from.name))
            continue;
        const QString key = matchKey(from);
        // Only the first destination row with the same key is tried; if that one is paired
        // already, the source field is listed as unassigned.
        const auto match =
            std::find_if(m_destRows.cbegin(), m_destRows.cend(),
                         [&](const MappingField &to) { return matchKey(to) == key; });
        const int destRow = int(match - m_destRows.cbegin());
        if (match != m_destRows.cend() && !isDestPaired(destRow))
            addPair(from.name, match->name, pairText(from.name, match->name));
        else
            m_unassigned.append(u'\t' + key);
    }
    // True when only the title line is left.
    return m_unassigned.size() < 2;
}

bool CopyMapping::allSourceFieldsPaired() const
{
    return std::all_of(m_sourceRows.begin(), m_sourceRows.end(),
                       [this](const MappingField &row) { return isSourcePaired(row.name); });
}

void CopyMapping::removePair(int index)
{
    if (index < 0 || index >= pairCount())
        return;
    m_pairs.removeAt(index);
    // The pair that moved into the removed place becomes current, or the new last pair when the
    // last one was removed, or -1 when none are left. For example, removing index 2 of three pairs
    // leaves two pairs and current 1.
    m_currentPair = std::min(index, pairCount() - 1);
}

void CopyMapping::clearAll()
{
    m_pairs.clear();
    m_currentPair = -1;
}

bool CopyMapping::modeEnabled(int mode) const
{
    return mode >= 0 && mode < kTransferModeCount && m_enabled[size_t(mode)];
}

bool CopyMapping::setMode(int mode)
{
    if (!modeEnabled(mode))
        return false;
    m_mode = mode;
    if (mode == tmCopy)
        clearAll();
    return true;
}

void CopyMapping::setTableName(const QString &name)
{
    m_tableName = name;
}

QString CopyMapping::tableNameError() const
{
    // Spaces around the name are ignored here, and result trims it the same way, so the checked
    // name is the one the mover gets.
    const QString name = m_tableName.trimmed();
    if (name.isEmpty())
        return QStringLiteral("Enter the name of the table to create.");
    if (!BatchMove::isBareTableName(name))
        return QStringLiteral("\"%1\" is not a table name: give the name alone, without a folder.")
            .arg(name);
    return QString();
}

bool CopyMapping::executeEnabled() const
{
    // Copy needs no pairs because it makes the new table from the source's fields.
    return m_mode == tmCopy ? tableNameError().isEmpty() : !m_pairs.isEmpty();
}

CopyResult CopyMapping::result() const
{
    CopyResult r;
    r.mode = m_mode;
    if (m_mode == tmCopy)
        r.tableName = m_tableName.trimmed();
    r.sourceFields = sourceFields();
    r.destFields = destFields();
    return r;
}

} // namespace dorvane
