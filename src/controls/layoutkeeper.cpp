#include "controls/layoutkeeper.h"

#include "common/registrystore.h"
#include "engine/dataset.h"
#include "widgets/windowkeys.h"

#include <QWidget>

namespace dorvane {

LayoutKeeper::LayoutKeeper(const QWidget &view) : m_view(view) {}

LayoutKeeper::~LayoutKeeper() = default;

RegistryStore &LayoutKeeper::registry()
{
    if (m_registry)
        return *m_registry;
    if (!m_ownRegistry)
        m_ownRegistry = std::make_unique<RegistryStore>();
    return *m_ownRegistry;
}

QString LayoutKeeper::key() const
{
    const QWidget *form = m_view.window();
    return FormStateKey(form == &m_view ? nullptr : form, &m_view);
}

bool LayoutKeeper::savable(const DataSet *dataSet) const
{
    return !busy() && m_enabled && dataSet && dataSet->isActive();
}

} // namespace dorvane
