#pragma once

#include <QString>
#include <memory>

class QWidget;

namespace dorvane {

class DataSet;
class RegistryStore;

// Where a data view (the data grid, the record view) keeps its layout in the
// registry, and when it may: under a key of its window and itself, while
// keeping is switched on, its data set is open, no layout update runs and
// the view is not restoring a layout itself.  The view writes and reads its
// own state; this keeps the rules.
class LayoutKeeper
{
public:
    explicit LayoutKeeper(const QWidget &view);
    ~LayoutKeeper();
    LayoutKeeper(const LayoutKeeper &) = delete;
    LayoutKeeper &operator=(const LayoutKeeper &) = delete;

    // The registry the layout goes to; the user's own store when not set.
    void setRegistryStore(RegistryStore *registry) { m_registry = registry; }
    RegistryStore &registry();
    QString key() const;

    bool enabled() const { return m_enabled; }
    void setEnabled(bool on) { m_enabled = on; }
    // Layout changes made between these calls save nothing.
    void beginUpdate() { ++m_depth; }
    void endUpdate() { --m_depth; }
    // A restore is under way: the changes it makes save nothing either.
    bool &restoring() { return m_restoring; }
    bool isRestoring() const { return m_restoring; }
    // An update or a restore runs.
    bool busy() const { return m_depth > 0 || m_restoring; }
    bool savable(const DataSet *dataSet) const;

private:
    const QWidget &m_view;
    RegistryStore *m_registry = nullptr;
    std::unique_ptr<RegistryStore> m_ownRegistry;
    bool m_enabled = false;
    bool m_restoring = false;
    int m_depth = 0;
};

} // namespace dorvane
