/*
 * Builds a document's report in two steps: the factory generates it, then the document's change
 * list, with its band names first remapped, is replayed onto it. DocumentReport holds that report
 * for its own lifetime and has the factory release it on destruction.
 */
#include "queryreport/documentreport.h"

#include "querydoc/tolmardoc.h"
#include "queryreport/tolmarreportfactory.h"

namespace dorvane {

Report *GenerateDocumentReport(TTolmarReportFactory &factory, TTolmarDoc &doc, const Picture &logo,
                               double logoHeight, ReplayNotes *notes)
{
    Report *report = factory.CreateReport(doc, logo, logoHeight);
    // If remapping or replay throws, the report already placed in the document is released before
    // rethrowing, so no half-replayed report stays behind.
    try {
        const QStringList gone = doc.RemapChanges();
        const ReplayNotes replay = ApplyChanges(*report, doc.MutableChangeList(), true, true);
        if (notes) {
            notes->dropped << gone << replay.dropped;
            notes->skipped << replay.skipped;
        }
    } catch (...) {
        factory.ReleaseReport(doc);
        throw;
    }
    return report;
}

DocumentReport::DocumentReport(TTolmarReportFactory &factory, TTolmarDoc &doc, const Picture &logo,
                               double logoHeight, ReplayNotes *notes)
    : m_factory(factory), m_doc(doc),
      m_report(GenerateDocumentReport(factory, doc, logo, logoHeight, notes))
{}

DocumentReport::~DocumentReport()
{
    m_factory.ReleaseReport(m_doc);
}

} // namespace dorvane
