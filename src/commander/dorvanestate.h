#pragma once

#include "dbaccess/findstate.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace dorvane {

// What one pane of the commander showed when it was closed.
struct PaneRecord
{
    bool counterConnected = true;
    bool recordViewShown = false;
    bool connected = false;
    bool byAlias = false;
    QString aliasName; // by alias
    QString pathText;  // by path: the path label, database, driver, parameters
    QString databaseName;
    QString driverName;
    QStringList params;
    bool dataSetOpen = false;
    bool filtered = false;
    QString filterText;
    FindState findState;
    bool isTable = true;
    QString sql;       // query
    QString tableName; // table
    QString indexName;

    // Set by the reader: the filter or SQL text filled its field to the
    // limit, so it may have been cut when saved and must not be applied as
    // if it were whole.
    bool filterMaybeCut = false;
    bool sqlMaybeCut = false;
};

// The commander's two-pane state, kept in the registry as "DorvaneState"
// with its byte length in "Size".
struct DorvaneState
{
    bool tablesMaximized = false;
    bool systemTables = false;
    PaneRecord left;
    PaneRecord right;
};

// Whether a connection parameter holds a secret that must never be saved.
bool isSecretParam(const QString &nameValueLine);

// The blob: two flags, the left record's offset, the right record's offset
// (always 10), the right record, then the left one.  Secret parameters are
// left out.
QByteArray encodeDorvaneState(const DorvaneState &state);

// Reads a blob back.  The blob must be exactly `size` bytes, the right
// record at offset 10 and the left record inside the blob; anything else, or
// a record that does not read, is treated as no saved state.
std::optional<DorvaneState> decodeDorvaneState(const QByteArray &blob, qint64 size);

// The registry key of the saved state.
inline QString dorvaneStateKey()
{
    return QStringLiteral("Software\\harnwick\\Dorvane");
}

} // namespace dorvane
