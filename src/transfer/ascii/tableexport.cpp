#include "transfer/ascii/tableexport.h"

#include "engine/batchmove.h"
#include "engine/database.h"
#include "engine/dataset.h"
#include "engine/field.h"
#include "engine/owntransaction.h"
#include "engine/table.h"

#include <QScopeGuard>
#include <optional>

namespace dorvane {

void exportToTable(DataSet &source, Table &target, bool append, const AsciiCallbacks &callbacks)
{
    QStringList mappings;
    for (int i = 0; i < source.fieldCount(); ++i) {
        const QString name = source.field(i)->fieldName();
        if (Field *f = target.findField(name); f && !f->isReadOnly())
            mappings << f->fieldName() + u'=' + name;
    }
    std::optional<OwnTransaction> transaction;
    if (Database *db = target.database())
        transaction.emplace(*db);
    if (!append)
        target.emptyTable();
    BatchMove move;
    move.setSource(&source);
    move.setDestination(&target);
    move.setMappings(mappings);
    move.setRecordCount(0);
    if (callbacks.beginProgress)
        callbacks.beginProgress(QStringLiteral("Exporting..."), 100);
    const auto end = qScopeGuard([&callbacks] {
        if (callbacks.endProgress)
            callbacks.endProgress();
    });
    move.setProgressHandler([&callbacks](int percent, const QString &message) {
        return !callbacks.progress || callbacks.progress(percent, message);
    });
    move.execute();
    if (transaction)
        transaction->commit();
}

} // namespace dorvane
