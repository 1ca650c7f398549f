// Print preview, "Report of active document" and "composite report": the
// documents' reports built, their design changes replayed, handed to the
// host's report events and released.  Report editor: the active document's
// report built and handed to the report designer.
#include "desktop/desktopcontroller.h"

#include "common/errors.h"
#include "common/picture.h"
#include "desktop/tolmardesktop.h"
#include "engine/dataset.h"
#include "engine/query.h"
#include "querydoc/docrun.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/tolmardocs.h"
#include "queryreport/documentreport.h"
#include "queryreport/tolmarreportfactory.h"

#include <memory>
#include <vector>

namespace dorvane {

namespace {

// The grid's row stays where it was while a report reads the result from
// first to last, and the grid is not told of every row on the way.
class KeepPosition
{
public:
    // A null or inactive data set makes the guard do nothing, in the constructor and in the
    // destructor.
    explicit KeepPosition(DataSet *data) : m_data(data && data->isActive() ? data : nullptr)
    {
        if (!m_data)
            return;
        m_mark = m_data->bookmark();
        // Controls are disabled here and enabled again in the destructor, whether or not the
        // return to the bookmark succeeds.
        m_data->disableControls();
    }
    ~KeepPosition()
    {
        if (!m_data)
            return;
        try {
            if (m_data->isActive() && m_data->bookmarkValid(m_mark))
                m_data->gotoBookmark(m_mark);
        } catch (const Error &) {
            // The row went meanwhile: the grid shows where the report left it.
        }
        m_data->enableControls();
    }
    KeepPosition(const KeepPosition &) = delete;
    KeepPosition &operator=(const KeepPosition &) = delete;

private:
    DataSet *m_data;
    Bookmark m_mark;
};

// The document's generated report released by the factory on every way
// out.
class ReleaseReport
{
public:
    ReleaseReport(TTolmarReportFactory &factory, TTolmarDoc &doc) : m_factory(factory), m_doc(doc)
    {}
    // The release runs in the destructor, so an exception between creating the report and leaving
    // editReport still releases it.
    ~ReleaseReport() { m_factory.ReleaseReport(m_doc); }
    ReleaseReport(const ReleaseReport &) = delete;
    ReleaseReport &operator=(const ReleaseReport &) = delete;

private:
    TTolmarReportFactory &m_factory;
    TTolmarDoc &m_doc;
};

QString documentName(const TTolmarDoc &doc)
{
    // A caption of Sales gives "Sales" in quotes, and an empty caption gives "The document";
    // messages start with the result.
    return doc.Props.Caption.isEmpty() ? QStringLiteral("The document")
                                       : u'"' + doc.Props.Caption + u'"';
}

} // namespace

bool DesktopController::printMenuShown() const
{
    // The print menu is offered only with two or more documents.
    return m_docs->Count() >= 2;
}

bool DesktopController::compositeAvailable() const
{
    return bool(m_launcher.OnCreateCompositeReport);
}

bool DesktopController::setPageOrientation(int orientation)
{
    TTolmarDoc *doc = activeDoc();
    // Returns true only when the orientation actually changed, which also marks the document
    // unsaved.
    if (!doc || doc->Props.Orientation() == orientation)
        return false;
    doc->Props.SetOrientation(orientation);
    doc->Saved = false;
    return true;
}

bool DesktopController::PrintReport()
{
    TTolmarDoc *doc = activeDoc();
    if (!doc)
        return false;
    try {
        // A closed result is reported through the same catch as every other error.
        if (!queryOpen())
            throw Error(QStringLiteral("Query must be active"));
        Query &data = *doc->ResultQuery();
        // When BeforePrint is set it takes over printing entirely: OnCreateReport is not called,
        // and the result is true.
        if (m_launcher.BeforePrint) {
            m_launcher.BeforePrint(&m_launcher, *doc, data);
            return true;
        }
        if (!m_launcher.OnCreateReport)
            return false;
        // keep is declared before generated, so generated is destroyed first and keep then puts
        // the grid's row back.
        const KeepPosition keep(&data);
        DocumentReport generated(*m_factory, *doc, Picture::fromImage(m_launcher.Logo),
                                 m_launcher.LogoHeight);
        m_launcher.OnCreateReport(&m_launcher, m_docs->DocID(), generated.report(), data);
    } catch (const Error &e) {
        reportError(e.message());
        return false;
    }
    return true;
}

bool DesktopController::editReport(const std::function<bool(const ReportEditing &)> &designer)
{
    TTolmarDoc *doc = activeDoc();
    if (!doc)
        return false;
    bool changed = false;
    try {
        if (!queryOpen())
            throw Error(QStringLiteral("Query must be active"));
        Query &data = *doc->ResultQuery();
        Report *report = m_factory->CreateReport(*doc, Picture::fromImage(m_launcher.Logo),
                                                 m_launcher.LogoHeight);
        // The guard follows the creation at once, so the factory releases the report even if the
        // designer throws. It does not run if CreateReport itself throws.
        const ReleaseReport release(*m_factory, *doc);
        ReportEditing editing{*doc, *report, nullptr, nullptr};
        // Save is offered only when a store is available, and preview only when the host handles
        // OnCreateReport. Otherwise both stay null.
        if (storeAvailable())
            editing.save = [this] { Save(); };
        if (m_launcher.OnCreateReport)
            editing.preview = [this, &data](Report &shown) {
                const KeepPosition keep(&data);
                m_launcher.OnCreateReport(&m_launcher, m_docs->DocID(), shown, data);
            };
        changed = designer(editing);
    } catch (const Error &e) {
        reportError(e.message());
        return false;
    }
    // The document is marked unsaved and the caption refreshed only when the designer reports a
    // change.
    if (changed) {
        doc->Saved = false;
        emit captionChanged();
    }
    return changed;
}

bool DesktopController::PrintComposite()
{
    if (!m_launcher.OnCreateCompositeReport)
        return false;
    // built owns the document reports, and reports holds pointers into them for the host. Both
    // must live until OnCreateCompositeReport returns.
    std::vector<std::unique_ptr<DocumentReport>> built;
    QList<Report *> reports;
    bool ranActive = false; // the grid then shows a new result
    try {
        // The active query's row is kept while documents are read and run for the composite.
        const KeepPosition keep(query());
        for (int i = 0; i < m_docs->Count(); ++i) {
            TTolmarDoc &doc = *m_docs->Items(i);
            if (!doc.Props.InCompReport)
                continue;
            // A document whose result is not open is run first. If it is the active one, the grid
            // is rebound at the end because it shows a new result.
            if (!doc.ResultQuery()->isActive()) {
                ranActive = ranActive || &doc == activeDoc();
                // A cancelled run means a document's parameters were not given, and this aborts
                // the whole composite with an error naming it.
                if (doc.Run(runEvents(doc)) == TTolmarDoc::RunOutcome::Cancelled)
                    throw Error(
                        QStringLiteral(
                            "%1 was not opened: the values of its parameters were not given.")
                            .arg(documentName(doc)));
                if (m_ui)
                    m_ui->setProgressBar(0);
            }
            built.push_back(std::make_unique<DocumentReport>(
                *m_factory, doc, Picture::fromImage(m_launcher.Logo), m_launcher.LogoHeight));
            reports.append(&built.back()->report());
        }
        // Documents exist but none has InCompReport set: that is an error, not an empty report.
        if (reports.isEmpty())
            throw Error(QStringLiteral(
                "No document is part of the composite report: switch on \"Report is part of "
                "composite report\" in a document's properties."));
        m_launcher.OnCreateCompositeReport(&m_launcher, m_docs->DocID(), reports);
    } catch (const Error &e) {
        if (m_ui)
            m_ui->setProgressBar(0);
        // The reports are released before the grid is rebound and the error shown. The normal path
        // does the same in the same order.
        built.clear();
        if (ranActive)
            rebindGrid();
        reportError(e.message());
        return false;
    }
    built.clear();
    if (ranActive)
        rebindGrid();
    return true;
}

} // namespace dorvane
