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
// unique.  A table already there is replaced only with replace (otherwise
// it is an error): the new one is written under a hidden name in the same
// folder and takes the old one's place in the same transaction, so that
// an error, a cancel or a crash leaves the old table as it was and no new
// files behind.  Errors name the file or the field.  progress gets 0..100
// and may cancel by returning false.
ResultExportReport exportResult(Session *session, DataSet &source, const QString &path,
                                bool replace,
                                const std::function<bool(int percent)> &progress = {});

// The file name of the table an export to path would replace (in any
// letter case); empty when there is none.
QString existingExportTable(const QString &path);

} // namespace dorvane
