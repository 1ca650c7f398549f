#include "expr/myscanner.h"

#include "common/errors.h"

namespace dorvane {

// A comment ends at the first "}" whatever stands before it, so quotes and
// characters the scanner would reject are harmless inside one.
int TMyScanner::ScanToken()
{
    for (;;) {
        const int code = TScanner::ScanToken();
        if (code != TokLeftBrace)
            return code;
        const qsizetype end = m_source.indexOf(u'}', m_position);
        if (end < 0) {
            m_position = int(m_source.size());
            throw ConvertError(QStringLiteral("Runaway comment detected"));
        }
        m_position = int(end) + 1;
    }
}

} // namespace dorvane
