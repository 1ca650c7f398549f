#pragma once

#include <functional>
#include <vector>

namespace dorvane {

class DataSet;
class DataSource;
class Field;

// An observer of a data set through a data source: grids, record views,
// navigators, record counters.  The data set calls the virtual functions
// below while its controls are enabled; after enableControls it sends one
// activeChanged or dataSetChanged for everything that happened meanwhile.
class DataLink
{
public:
    DataLink() = default;
    virtual ~DataLink();
    DataLink(const DataLink &) = delete;
    DataLink &operator=(const DataLink &) = delete;

    DataSource *dataSource() const { return m_source; }
    void setDataSource(DataSource *source);
    DataSet *dataSet() const;
    // The link has a data set and it is open.
    bool isActive() const;

protected:
    friend class DataSource;
    // The data set opened or closed, or the link was pointed elsewhere.
    virtual void activeChanged() {}
    // Browse, edit, insert...
    virtual void stateChanged() {}
    // The current record moved by distance rows (0 when the distance is
    // not known); the rows themselves did not change.
    virtual void scrolled(long long distance) {}
    // Rows changed, appeared or disappeared (post, delete, filter, range,
    // refresh): everything shown may be stale.
    virtual void dataSetChanged() {}
    // A field of the current record changed (field is null when several did).
    virtual void recordChanged(Field *field) {}
    // Fields were added, hidden or reordered.
    virtual void layoutChanged() {}
    // The data set is about to post: write pending edits into the fields.
    virtual void updateData() {}

private:
    DataSource *m_source = nullptr;
};

// Connects links to a data set, so that a window can point all its controls
// at a table or a query at once.
class DataSource
{
public:
    explicit DataSource(DataSet *dataSet = nullptr);
    ~DataSource();
    DataSource(const DataSource &) = delete;
    DataSource &operator=(const DataSource &) = delete;

    DataSet *dataSet() const { return m_dataSet; }
    void setDataSet(DataSet *dataSet);
    // A disabled source tells its links nothing (they see an inactive set).
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // Window-level handlers: any field or record change, and state changes.
    std::function<void(Field *)> onDataChange;
    std::function<void()> onStateChange;

private:
    friend class DataLink;
    friend class DataSet;
    enum class Event { Active, State, Scroll, DataSet, Record, Layout, UpdateData };
    void addLink(DataLink *link);
    void removeLink(DataLink *link);
    void notify(Event event, Field *field = nullptr, long long distance = 0);

    DataSet *m_dataSet = nullptr;
    bool m_enabled = true;
    std::vector<DataLink *> m_links;
};

} // namespace dorvane
