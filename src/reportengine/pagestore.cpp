#include "reportengine/pagestore.h"

#include "reportengine/pagerenderer.h"

namespace dorvane {

PageStore::PageStore(QObject *parent) : QObject(parent) {}

void PageStore::addPage(Page page)
{
    m_pages.append(std::move(page));
    emit pageAdded(int(m_pages.size()));
}

void PageStore::clear()
{
    m_pages.clear();
    emit cleared();
}

void PageStore::startGeneration()
{
    m_generating = true;
    emit progressChanged(0);
}

void PageStore::reportProgress(int percent)
{
    emit progressChanged(percent);
}

void PageStore::finishGeneration(bool complete)
{
    m_generating = false;
    if (complete)
        emit progressChanged(100);
    emit generationFinished();
}

void PageStore::print(QPrinter &printer) const
{
    printPages(*this, printer);
}

} // namespace dorvane
