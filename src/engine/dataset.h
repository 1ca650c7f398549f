#pragma once

#include "common/displayformat.h"
#include "engine/bookmark.h"
#include "engine/datalink.h"
#include "engine/datasetevents.h"
#include "engine/field.h"
#include "engine/filter/filterexpression.h"
#include "engine/record.h"
#include "engine/recordsource.h"

#include <QObject>
#include <memory>
#include <optional>
#include <vector>

namespace dorvane {

class Connection;
class Database;
class DataSource;
class FilterView;

enum class DataSetState {
    Inactive,
    Browse,
    Edit,
    Insert,
    Calculating, // the calculation event runs; fields read the record being calculated
    Filter,      // the filter event runs; fields read the record being filtered
};

// The base of tables, queries and in-memory tables: a cursor over a
// driver's rows with a current record, typed fields, filters, bookmarks,
// events and data links.  Records are numbered 1..recordCount in the
// current order, index range and filter.
//
// Errors are DatabaseError (ConvertError for values) and leave the data set
// as it was: a failed post stays in edit or insert state with the values
// typed, a failed open leaves it closed.
class DataSet : public QObject
{
    Q_OBJECT
public:
    explicit DataSet(QObject *parent = nullptr);
    ~DataSet() override;

    // Opening --------------------------------------------------------------
    void open();
    void close();
    void setActive(bool active);
    bool isActive() const { return m_state != DataSetState::Inactive; }
    // Re-reads the rows and stays on the current record when it still exists.
    void refresh();
    // Makes the driver write buffered changes to disk.
    void flushBuffers();
    // Posts of many records one after another (see
    // RecordSource::beginWriteBatch): meanwhile a posted record may show
    // the values written rather than what the server made of them; the end
    // reads the records anew where that was so.
    void beginWriteBatch();
    void endWriteBatch();
    DataSetState state() const { return m_state; }
    // What the data set shows, for views that remember things per table
    // (a grid's column layout): its database and table name, or its SQL.
    virtual QString contentKey() const { return objectName(); }

    Database *database() const { return m_database; }
    // Closes the data set when the database changes.
    void setDatabase(Database *database);
    // Separators and date formats for text values and filters: those set
    // here, else the session's, else FormatSettings::standard().
    const FormatSettings &formatSettings() const;
    void setFormatSettings(const FormatSettings &settings);

    // Structure ------------------------------------------------------------
    // The field definitions; readable while closed.
    FieldDefs fieldDefs();
    int fieldCount() const { return int(m_fields.size()); }
    Field *field(int index) const { return m_fields[size_t(index)]; }
    // Changes whenever the fields are made anew or destroyed (open, close):
    // a pointer to a field taken under another generation may dangle.
    quint64 fieldsGeneration() const { return m_fieldsGeneration; }
    // By name without regard to case; null when there is none.
    Field *findField(QStringView name) const;
    // Throws DatabaseError "Field 'NAME' not found".
    Field *fieldByName(QStringView name) const;
    // Persistent fields, made while closed.  When any persistent data field
    // exists the data set has exactly its persistent fields, in the order
    // they were made; otherwise one default field per definition followed by
    // the persistent calculated fields.
    Field *createField(const QString &fieldName);
    Field *createCalculatedField(const QString &name, FieldType type, int size = 0);
    void clearFields();

    // Navigation -----------------------------------------------------------
    void first();
    void last();
    void next();
    void prior();
    // Moves up to distance records (negative: back); returns how far it went.
    qint64 moveBy(qint64 distance);
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    bool isEmpty();
    // 1-based number of the current record; -1 when there is none (closed,
    // empty, inserting).
    qint64 recordNumber() const;
    // Moves to a record number, clamped to 1..recordCount.
    void setRecordNumber(qint64 number);
    qint64 recordCount();
    // The rows before any filter: what recordCount is at most, without
    // reading them.
    qint64 unfilteredCount();

    // Editing --------------------------------------------------------------
    bool canModify() const;
    // The table keeps record locks: an edit locks its record against other
    // data sets and processes.
    bool hasRecordLocks() const;
    bool isModified() const { return m_modified; }
    void edit();
    void append();
    void insert();
    // Stores the edited or inserted record.  False only when the post-error
    // handler chose Abort (the data set is still editing).
    bool post();
    void cancel();
    void deleteRecord();
    // append, set the fields in order from values (null clears), post.
    void appendRecord(const QVariantList &values);

    // Bookmarks and searching ----------------------------------------------
    Bookmark bookmark() const;
    bool bookmarkValid(const Bookmark &bookmark);
    // Throws DatabaseError "Record not found" when the record is gone or
    // filtered out.
    void gotoBookmark(const Bookmark &bookmark);
    // Moves to the first record whose ';'-separated keyFields equal
    // keyValues (one value, or a QVariantList with one per field).  Any
    // error (unknown field, value that does not convert) means not found.
    bool locate(const QString &keyFields, const QVariant &keyValues,
                const LocateOptions &options = {});
    // The value of resultFields (a QVariantList for several) of the first
    // record matching the keys, without moving; null when none matches.
    QVariant lookup(const QString &keyFields, const QVariant &keyValues,
                    const QString &resultFields);

    // Filters --------------------------------------------------------------
    const QString &filterText() const { return m_filterText; }
    // Throws DatabaseError for a malformed text (and, while open, unknown
    // fields); the previous filter then stays in force.
    void setFilterText(const QString &text);
    bool isFiltered() const { return m_filtered; }
    void setFiltered(bool filtered);
    const FilterOptions &filterOptions() const { return m_filterOptions; }
    void setFilterOptions(const FilterOptions &options);

    // Controls and events --------------------------------------------------
    // Counted: links hear nothing until as many enableControls have come.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }
    const DataSetEvents &events() const { return m_events; }
    // Replaces every handler; a changed filter handler re-filters.
    void setEvents(DataSetEvents events);
    DataSetEvents takeEvents();

    // Rows for painting ----------------------------------------------------
    // Reads count records from 0-based index first into out (resized),
    // calculated fields included, without moving the current record.
    // Returns how many exist.
    qint64 readRecords(qint64 first, qint64 count, std::vector<Record> &out);
    // 0-based index of the current record; while inserting, the index at
    // which the new record shows.  -1 when there is none.
    qint64 currentIndex() const;
    int recordSize() const { return m_recordSize; }
    // The row id of the record the fields read now: the one being
    // calculated or filtered, else the current one.  Invalid for a record
    // being inserted.
    const RowId &activeRowId() const { return m_active ? m_active->rowId : m_current.rowId; }
    // Computes the calculated fields of the current record again (what they
    // read has changed) and tells the links that every row may show new
    // values.
    void recalculate();

protected:
    // The field definitions while closed.
    virtual FieldDefs loadFieldDefs() = 0;
    // The driver's rows; throws DatabaseError.
    virtual std::unique_ptr<RecordSource> openSource() = 0;
    // The database part of contentKey: its alias, or its driver and
    // parameters (passwords left out).
    QString databaseKey() const;
    virtual void sourceClosed() {}

    RecordSource *source() const { return m_source.get(); }
    // The database's connection, connecting on demand; owner names this
    // data set in the error when it has no database ("Table ORDERS").
    Connection &databaseConnection(const QString &owner) const;
    void checkActive() const;
    void checkInactive() const;
    // Leaves edit or insert state (posting when modified); false when a post
    // was aborted by the post-error handler.
    bool checkBrowseMode();
    // Runs change (which reorders or limits the source's rows), then shows
    // the same record again when keepRecord and it is still there, else the
    // first record.
    template <typename Change> void changeSourceRows(Change change, bool keepRecord)
    {
        checkActive();
        if (!checkBrowseMode())
            return;
        const RowId id = m_current.rowId;
        change();
        afterSourceRowsChanged(id, keepRecord);
    }
    // Moves to the record at a source position (or, when it is filtered
    // out, the next one shown), with scroll events.  False when none.
    bool gotoSourcePosition(qint64 sourcePosition);
    // Whether the current record's fields equal values (converted already).
    bool currentMatches(const std::vector<Field *> &fields, const QVariantList &values,
                        const LocateOptions &options) const;

private:
    friend class Field;
    friend class DataSource;
    friend class Database;

    // Points the fields at another record (and state) for a calculation or
    // filter call, and back afterwards whatever happens.
    class BufferScope
    {
    public:
        BufferScope(DataSet *dataSet, DataSetState state, Record *record)
            : m_dataSet(dataSet), m_state(dataSet->m_state), m_active(dataSet->m_active)
        {
            dataSet->m_state = state;
            dataSet->m_active = record;
        }
        ~BufferScope()
        {
            m_dataSet->m_state = m_state;
            m_dataSet->m_active = m_active;
        }
        BufferScope(const BufferScope &) = delete;
        BufferScope &operator=(const BufferScope &) = delete;

    private:
        DataSet *m_dataSet;
        DataSetState m_state;
        Record *m_active;
    };

    void fire(const DataSetEvents::Handler &handler);
    void notify(DataSource::Event event, Field *field = nullptr, long long distance = 0);
    void notifyLayoutChanged() { notify(DataSource::Event::Layout); }
    void addSource(DataSource *source);
    void removeSource(DataSource *source);

    void bindFields();
    void unbindFields();
    void bindFilter(FilterExpression &expression) const;
    void rebuildView();
    bool acceptRecord(Record &record);
    void calculate(Record &record);

    bool rowExists(qint64 index);
    qint64 viewCount();
    qint64 sourcePosition(qint64 index) const;
    qint64 viewIndexOf(const RowId &id);
    void readInto(qint64 index, Record &record);
    void load(qint64 index);
    void setEmpty();
    void moveTo(qint64 index, bool bof, bool eof);
    // moveTo unless the source has no row there: a source's count may drop
    // as it reads (deleted dBASE records it had not met yet), leaving fewer
    // rows than it said.
    bool tryMoveTo(qint64 index, bool bof, bool eof);
    // Moves to an existing record with the scroll events and notification.
    void scrollTo(qint64 index);
    void goFirstAfterChange();
    void afterSourceRowsChanged(const RowId &id, bool keepRecord);
    void repositionAfterWrite(const RowId &id, qint64 changedFrom, qint64 fallbackIndex);
    void invalidateView(qint64 fromSourcePosition);
    void beginInsert(bool append);
    void checkCanModify() const;
    // The record lock of the row being edited (or deleted): taken with the
    // row read afresh, throws "Record locked by another user." when another
    // data set or process holds it.
    void lockCurrentRow();
    void unlockRow();
    void checkRequired() const;
    void setFieldValue(Field &field, const QVariant &value);
    void checkWritable(const Field &field) const;
    const QVariant &fieldValue(const Field &field) const;
    qint64 findRecord(const QString &keyFields, const QVariant &keyValues,
                      const LocateOptions &options, std::vector<Field *> *fieldsOut);
    void prepareKey(const QString &keyFields, const QVariant &keyValues,
                    const LocateOptions &options, std::vector<Field *> &fields,
                    QVariantList &values) const;
    bool recordMatches(const Record &record, const std::vector<Field *> &fields,
                       const QVariantList &values, const LocateOptions &options) const;

    DataSetState m_state = DataSetState::Inactive;
    Database *m_database = nullptr;
    std::optional<FormatSettings> m_formatSettings;
    std::unique_ptr<RecordSource> m_source;

    std::vector<std::unique_ptr<Field>> m_persistentFields;
    std::vector<std::unique_ptr<Field>> m_defaultFields;
    std::vector<Field *> m_fields;
    std::vector<Field *> m_calcFields;
    int m_sourceFieldCount = 0;
    quint64 m_fieldsGeneration = 0;
    int m_recordSize = 0;

    Record m_current;
    Record m_old;
    RowId m_lockedRow;
    bool m_rowLocked = false;
    Record *m_active = nullptr; // the record fields read and write
    qint64 m_pos = -1;          // 0-based index of the current record
    bool m_bof = true;
    bool m_eof = true;
    bool m_modified = false;
    bool m_insertAppend = false;
    qint64 m_insertIndex = -1;

    QString m_filterText;
    FilterExpression m_filter;
    bool m_filtered = false;
    bool m_filterInSource = false; // the driver evaluates the filter text
    FilterOptions m_filterOptions;
    std::unique_ptr<FilterView> m_view;

    DataSetEvents m_events;
    std::vector<DataSource *> m_sources;
    int m_disableCount = 0;
    bool m_pendingActive = false;
    bool m_pendingChange = false;
};

} // namespace dorvane
