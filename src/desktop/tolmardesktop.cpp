#include "desktop/tolmardesktop.h"

#include "common/errors.h"
#include "desktop/desktopcontroller.h"
#include "engine/field.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/tolmardocs.h"
#include "widgets/errorguard.h"

#include <QBuffer>
#include <QWidget>

namespace dorvane {

TTolmarDesktop::TTolmarDesktop(QObject *parent) : TTolmarPlayer(parent)
{
    m_context.TableNames = &m_tableNames;
    m_context.StartQuotationMark = &m_startQuote;
    m_context.endQuotationMark = &m_endQuote;
    m_context.UseForeignMoney = &m_useForeignMoney;
    m_context.ASCIIImportTable = &m_asciiImportTable;
    m_context.UsersShareData = &m_usersShareData;
    m_context.PrinterOrientation = &m_printerOrientation;
}

void TTolmarDesktop::setWindows(QueryWindows windows)
{
    m_windows = std::move(windows);
    m_context.PromptParams = m_windows.paramPrompt;
    m_context.OnLoadWarning = m_windows.loadWarning;
    // The program's previews are the report events, unless the host set
    // events of its own.
    if (!OnCreateReport || m_previewIsReportEvent) {
        OnCreateReport = nullptr;
        if (const auto preview = m_windows.reportPreview)
            OnCreateReport = [preview](QObject *, int, Report &report, DataSet &data) {
                preview(report, data);
            };
        m_previewIsReportEvent = bool(OnCreateReport);
    }
    if (!OnCreateCompositeReport || m_previewIsCompositeEvent) {
        OnCreateCompositeReport = nullptr;
        if (const auto preview = m_windows.compositePreview)
            OnCreateCompositeReport = [preview](QObject *, int, const QList<Report *> &reports) {
                preview(reports);
            };
        m_previewIsCompositeEvent = bool(OnCreateCompositeReport);
    }
}

TTolmarDesktop::~TTolmarDesktop() = default;

bool TTolmarDesktop::OpenDesktop()
{
    return open(nullptr);
}

bool TTolmarDesktop::OpenDesktop(const QByteArray &blob)
{
    return open(&blob);
}

bool TTolmarDesktop::OpenDesktop(Field &blobField)
{
    const QByteArray blob = blobField.isNull() ? QByteArray() : blobField.asBytes();
    return open(&blob);
}

bool TTolmarDesktop::open(const QByteArray *blob)
{
    if (!m_context.Database)
        throw Error(QStringLiteral("Database must be defined"));
    // Copies: a window may hand the launcher other windows while it shows.
    const auto desktop = m_windows.desktop;
    const auto designer = m_windows.designer;
    if (!desktop && !designer)
        throw Error(QStringLiteral("The query designer is not available"));
    m_sql.clear();
    setUnionFlag(false);
    DesktopController controller(*this);
    if (blob && !blob->isEmpty())
        controller.loadWorkspace(*blob);
    TTolmarDocs &docs = controller.docs();
    try {
        // Until the desktop window is there, the designer alone lets the
        // user build the statement the host shows.
        if (desktop)
            desktop(controller);
        else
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
    setUnionFlag(doc->HighestLevel() > 0);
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
