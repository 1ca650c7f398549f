#pragma once

#include "common/picture.h"
#include "queryreport/designchanges.h"

namespace dorvane {

class Report;
class TTolmarDoc;
class TTolmarReportFactory;

// A document's report as it is previewed, printed and exported: generated
// by the factory from the open query, with the document's recorded design
// changes replayed onto it (their band names first brought in step with the
// document's bands, then applied with deleted controls removed and
// deletion markers of missing controls dropped).  The report stays in the
// document until the factory releases it.  What the replay left out is
// added to notes when given.
Report *GenerateDocumentReport(TTolmarReportFactory &factory, TTolmarDoc &doc,
                               const Picture &logo = Picture(), double logoHeight = 0,
                               ReplayNotes *notes = nullptr);

// A document's generated report (as above) for as long as this lives: the
// factory releases it on every way out.
class DocumentReport
{
public:
    DocumentReport(TTolmarReportFactory &factory, TTolmarDoc &doc, const Picture &logo = Picture(),
                   double logoHeight = 0, ReplayNotes *notes = nullptr);
    ~DocumentReport();
    DocumentReport(const DocumentReport &) = delete;
    DocumentReport &operator=(const DocumentReport &) = delete;

    Report &report() const { return *m_report; }
    TTolmarDoc &doc() const { return m_doc; }

private:
    TTolmarReportFactory &m_factory;
    TTolmarDoc &m_doc;
    Report *m_report;
};

} // namespace dorvane
