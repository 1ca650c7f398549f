#pragma once

#include "transfer/ascii/asciitemplates.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace dorvane {

class DocumentStore;

// The layout templates of the ASCII window live in the document store,
// under the tree root "Templates of Import table", one document per
// template of the commander's task group (kTaskGroupCommander, which tells
// them from the query workspaces of the same table): its short description
// is the template's name, its blob the layout's stream.
namespace asciistore {
inline constexpr char kTreeRoot[] = "Templates of Import table";
inline constexpr char kCaption[] = "Import of ASCII tables";
} // namespace asciistore

// What moving the template files into a store did.
struct AsciiTemplateMove
{
    QStringList moved;       // the names now kept as documents
    QStringList leftInPlace; // "NAME.layout: why" for the files that stayed
};

// Moves the template files of a folder (NAME.layout) into the store, which
// must serve templates (a store of the commander's task group): each
// file holding exactly one layout becomes a top-level document with the
// short description NAME and the file's bytes, and only after that
// document was saved is the file renamed NAME.layout.moved.  A file that
// is not a layout, or whose name the store cannot keep, stays where it is.
// The store's own refusals (no right to save, nobody logged in) and its
// database's errors stop the move and pass on; what was moved stays moved.
AsciiTemplateMove moveTemplateFiles(DocumentStore &store, const AsciiTemplates &files);

// The same once per store: the stores served are remembered in the
// registry, under the store's alias and table; nullopt when this store
// was served before.  A move that failed is tried again next time.
std::optional<AsciiTemplateMove>
moveTemplateFilesOnce(DocumentStore &store, const QString &storeAlias, const AsciiTemplates &files);

} // namespace dorvane
