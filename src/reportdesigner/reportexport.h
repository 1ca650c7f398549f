#pragma once

#include <QString>

namespace dorvane {

class Report;
class TTolmarDoc;

// The report designer's "Export report definition": the report's layout as
// text (dumpReport), then for every local calculated column of the
// document a line "Field:" and the column's name, followed by the lines of
// its program (of its statement for one computed by SQL), each indented by
// three blanks.  Reads the report and the document only.
QString reportDefinition(const Report &report, const TTolmarDoc &doc);

// Writes the definition to a file: into a temporary file beside it, renamed
// over the file once complete, so that a failed write leaves the file as
// it was.  Raises the message the user reads when it cannot.
void exportReportDefinition(const Report &report, const TTolmarDoc &doc, const QString &path);

} // namespace dorvane
