#pragma once

#include "engine/drivers/standard/dbf/dbfindexfiles.h"

#include <optional>

namespace dorvane {

// One record's key change in one tag of a production index, in the bytes
// of the in-memory index views (see IndexTagKeys): the key the record had
// (nullopt for none: a new record, or one its FOR condition left out) and
// the key it has now.
struct TagKeyChange
{
    QString tagName;
    IndexTagKeys::Type type = IndexTagKeys::Type::Text;
    quint32 recno = 0; // 1-based
    std::optional<QByteArray> before;
    std::optional<QByteArray> after;
};

// Apply key changes to a production index in place: keys go into and out
// of the B-tree leaves, full nodes split (a new root when the root does),
// and the keys the parents hold for their children follow.  Pages are
// collected in memory and written only when every change has been made, so
// that false means nothing was written: the change needs what this code
// does not do in place (a node left empty, a key of a unique tag whose
// place another record may take, a key longer than the file's, a tree that
// does not look as expected) and the caller writes the file whole.
// File errors throw DatabaseError.
bool updateMdxInPlace(const QString &path, const std::vector<TagKeyChange> &changes);
bool updateCdxInPlace(const QString &path, const std::vector<TagKeyChange> &changes);

// The 12-byte decimal number keys of a .mdx file.
QByteArray mdxNumber(double value);
double mdxNumberValue(const char *key);

} // namespace dorvane
