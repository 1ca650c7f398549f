#include "desktop/tolmardesktop.h"

#include "common/errors.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/tolmardocs.h"
#include "widgets/errorguard.h"

#include <QWidget>

namespace dorvane {

namespace {

TTolmarDesktop::DesignerWindow &registeredDesigner()
{
    static TTolmarDesktop::DesignerWindow window;
    return window;
}

} // namespace

void TTolmarDesktop::setDesignerWindow(DesignerWindow window)
{
    registeredDesigner() = std::move(window);
}

bool TTolmarDesktop::hasDesignerWindow()
{
    return bool(registeredDesigner());
}

TTolmarDesktop::TTolmarDesktop(QObject *parent) : TTolmarPlayer(parent)
{
    m_context.TableNames = &m_tableNames;
    m_context.StartQuotationMark = &m_startQuote;
    m_context.endQuotationMark = &m_endQuote;
}

TTolmarDesktop::~TTolmarDesktop() = default;

bool TTolmarDesktop::OpenDesktop()
{
    if (!m_context.Database)
        throw Error(QStringLiteral("Database must be defined"));
    const DesignerWindow designer = registeredDesigner();
    if (!designer)
        throw Error(QStringLiteral("The query designer is not available"));
    m_sql.clear();
    m_union = false;
    TTolmarDocs docs(&m_context);
    docs.SetActive(docs.NewDoc());
    try {
        designer(docs, *this);
    } catch (...) {
        // The statement is kept however the window ended; its own error is
        // the one the user hears about.
        takeSql(docs, false);
        throw;
    }
    return takeSql(docs, true);
}

bool TTolmarDesktop::takeSql(TTolmarDocs &docs, bool showRefusal)
{
    m_sql.clear();
    TTolmarDoc *doc = docs.ActiveDoc();
    if (!doc || doc->ColumnCount() == 0)
        return true;
    m_union = doc->HighestLevel() > 0;
    try {
        m_sql = doc->BuildSQL();
    } catch (const Error &e) {
        m_sql.clear();
        if (showRefusal)
            showException(e, qobject_cast<QWidget *>(parent()));
        return false;
    }
    return true;
}

} // namespace dorvane
