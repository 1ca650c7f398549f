#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace dorvane {

class DataSet;
class Session;

// What an export of a result changed and wrote.
struct ResultExportReport
{
    qint64 rows = 0;
    // A sentence for every field whose name or type the table's format
    // made different.
    QStringList fieldChanges;
};

// Writes every row of an open result (calculated fields included) into a
// new Paradox (.db) or dBASE (.dbf) table at path, by the file's extension:
// types become the format's nearest, names are cut to its limit and kept
// unique.  The rows are written under a temporary name in the same folder,
// which takes the target's name (replacing a table there) only when all is
// written; on any error nothing is left behind and the target is as it
// was.  Errors name the file or the field.  progress gets 0..100 and may
// cancel by returning false.
ResultExportReport exportResult(Session *session, DataSet &source, const QString &path,
                                const std::function<bool(int percent)> &progress = {});

} // namespace dorvane
