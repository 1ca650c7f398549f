#include "common/errors.h"
#include "engine/dataset.h"
#include "engine/filterview.h"
#include "engine/valueconvert.h"

namespace dorvane {

// Bookmarks ------------------------------------------------------------

Bookmark DataSet::bookmark() const
{
    if (!isActive() || m_state == DataSetState::Insert || m_pos < 0)
        return Bookmark();
    return Bookmark(m_current.rowId);
}

bool DataSet::bookmarkValid(const Bookmark &bookmark)
{
    return isActive() && !bookmark.isNull() && viewIndexOf(bookmark.m_id) >= 0;
}

void DataSet::gotoBookmark(const Bookmark &bookmark)
{
    checkActive();
    if (!checkBrowseMode())
        return;
    const qint64 index = viewIndexOf(bookmark.m_id);
    if (index < 0)
        throw DatabaseError(QStringLiteral("Record not found"));
    scrollTo(index);
}

// Locate and lookup ----------------------------------------------------

void DataSet::prepareKey(const QString &keyFields, const QVariant &keyValues,
                         const LocateOptions &options, std::vector<Field *> &fields,
                         QVariantList &values) const
{
    const QStringList names = splitFieldList(keyFields);
    if (names.isEmpty())
        throw DatabaseError(QStringLiteral("No key fields given"));
    for (const QString &name : names)
        fields.push_back(fieldByName(name));
    const QVariantList given = keyValues.metaType() == QMetaType::fromType<QVariantList>()
                                   ? keyValues.toList()
                                   : QVariantList{keyValues};
    if (given.size() != qsizetype(fields.size()))
        throw DatabaseError(QStringLiteral("The field count is not equal to value count"));
    for (size_t i = 0; i < fields.size(); ++i) {
        const QVariant &v = given[qsizetype(i)];
        // A partial text key stays text: it is a prefix, not a value.
        if (options.partialKey && isTextType(fields[i]->dataType()))
            values.append(v.isValid() && !v.isNull() ? QVariant(v.toString()) : QVariant());
        else
            values.append(toFieldValue(v, fields[i]->dataType(), formatSettings()));
    }
}

bool DataSet::recordMatches(const Record &record, const std::vector<Field *> &fields,
                            const QVariantList &values, const LocateOptions &options) const
{
    const Qt::CaseSensitivity cs =
        options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (size_t i = 0; i < fields.size(); ++i) {
        const QVariant &v = record.at(fields[i]->m_slot);
        const QVariant &key = values[qsizetype(i)];
        if (!key.isValid() || !v.isValid()) {
            if (key.isValid() != v.isValid())
                return false;
            continue;
        }
        if (isTextType(fields[i]->dataType())) {
            const QString &text = *static_cast<const QString *>(v.constData());
            const QString &wanted = *static_cast<const QString *>(key.constData());
            const bool ok = options.partialKey ? QStringView(text).startsWith(wanted, cs)
                                               : QStringView(text).compare(wanted, cs) == 0;
            if (!ok)
                return false;
            continue;
        }
        if (compareValues(v, key, fields[i]->dataType()) != 0)
            return false;
    }
    return true;
}

bool DataSet::currentMatches(const std::vector<Field *> &fields, const QVariantList &values,
                             const LocateOptions &options) const
{
    return m_pos >= 0 && recordMatches(m_current, fields, values, options);
}

qint64 DataSet::findRecord(const QString &keyFields, const QVariant &keyValues,
                           const LocateOptions &options, std::vector<Field *> *fieldsOut)
{
    checkActive();
    std::vector<Field *> fields;
    QVariantList values;
    prepareKey(keyFields, keyValues, options, fields, values);
    Record record(m_recordSize);
    const bool dataFieldsOnly =
        std::none_of(fields.begin(), fields.end(), [](Field *f) { return f->isCalculated(); });
    std::optional<std::vector<qint64>> candidates;
    if (dataFieldsOnly) {
        std::vector<int> sourceNos;
        for (Field *f : fields)
            sourceNos.push_back(f->m_sourceNo);
        candidates = m_source->findRows(sourceNos, values, options);
    }
    qint64 found = -1;
    if (candidates) {
        for (qint64 position : *candidates) {
            const qint64 index = m_view ? m_view->indexOf(position) : position;
            if (index < 0)
                continue;
            readInto(index, record);
            if (recordMatches(record, fields, values, options)) {
                found = index;
                break;
            }
        }
    } else {
        for (qint64 index = 0; rowExists(index); ++index) {
            readInto(index, record);
            if (recordMatches(record, fields, values, options)) {
                found = index;
                break;
            }
        }
    }
    if (fieldsOut)
        *fieldsOut = std::move(fields);
    return found;
}

bool DataSet::locate(const QString &keyFields, const QVariant &keyValues,
                     const LocateOptions &options)
{
    try {
        checkActive();
        if (!checkBrowseMode())
            return false;
        const qint64 index = findRecord(keyFields, keyValues, options, nullptr);
        if (index < 0)
            return false;
        scrollTo(index);
        return true;
    } catch (const Error &) {
        return false;
    }
}

QVariant DataSet::lookup(const QString &keyFields, const QVariant &keyValues,
                         const QString &resultFields)
{
    checkActive();
    std::vector<Field *> results;
    for (const QString &name : splitFieldList(resultFields))
        results.push_back(fieldByName(name));
    if (results.empty())
        throw DatabaseError(QStringLiteral("No result fields given"));
    const qint64 index = findRecord(keyFields, keyValues, LocateOptions(), nullptr);
    if (index < 0)
        return QVariant();
    Record record(m_recordSize);
    readInto(index, record);
    if (results.size() == 1)
        return record.at(results.front()->m_slot);
    QVariantList list;
    for (Field *f : results)
        list.append(record.at(f->m_slot));
    return list;
}

// Side reads -------------------------------------------------------------

qint64 DataSet::readRecords(qint64 first, qint64 count, std::vector<Record> &out)
{
    checkActive();
    out.resize(size_t(qMax<qint64>(count, 0)));
    qint64 read = 0;
    for (; read < count && first + read >= 0; ++read) {
        const qint64 index = first + read;
        if (m_view && !m_view->has(index))
            break;
        Record &r = out[size_t(read)];
        if (r.size() != m_recordSize)
            r.resize(m_recordSize);
        if (m_view) {
            readInto(index, r);
            continue;
        }
        // Without a view the source tells where its rows end as it reads
        // them, so a long result streams on without being looked up first.
        if (!m_source->readRow(index, r))
            break;
        calculate(r);
    }
    out.resize(size_t(read));
    return read;
}

} // namespace dorvane
