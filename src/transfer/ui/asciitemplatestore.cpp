/*
 * Moves layout template files from a folder into a document store, each as a new document named
 * after its template. moveTemplateFiles takes the files one by one: it reads each file, saves its
 * bytes to the store, then renames the file with a ".moved" suffix. A file that fails any step
 * goes into leftInPlace with its reason, while database errors stop the whole run.
 * moveTemplateFilesOnce wraps this in a list of store ids kept in the registry, and adds an id
 * only after a run that did not throw.
 */
#include "transfer/ui/asciitemplatestore.h"

#include "common/errors.h"
#include "common/registrystore.h"
#include "dbaccess/usersettings.h"
#include "querydoc/documentstore.h"

#include <QFile>
#include <QFileInfo>

namespace dorvane {

namespace {

// Registry value listing the ids of the stores already served, one per line.
const QString kMovedValue = QStringLiteral("AsciiTemplatesMovedTo");

} // namespace

AsciiTemplateMove moveTemplateFiles(DocumentStore &store, const AsciiTemplates &files)
{
    AsciiTemplateMove result;
    const QStringList names = files.names();
    // An empty folder returns before the store's kind or save rights are checked, so having
    // nothing to move never throws.
    if (names.isEmpty())
        return result;
    if (store.kind() != DocumentKind::Template)
        throw Error(QStringLiteral("Template files go into a store of templates."));
    // Checked once, before the loop, so a refusal throws before any file is read or renamed.
    store.checkSaveAllowed();
    for (const QString &name : names) {
        const QString path = files.path(name);
        const QString fileName = QFileInfo(path).fileName();
        QByteArray bytes;
        try {
            // The load only tests that the file is a layout; its result is dropped and the file's
            // raw bytes are what gets stored.
            AsciiTemplates::loadFile(path);
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                throw Error(file.errorString());
            bytes = file.readAll();
        } catch (const Error &e) {
            result.leftInPlace << fileName + QStringLiteral(": ") + e.message();
            continue;
        }
        try {
            store.saveNew(bytes, name, QString());
        } catch (const DatabaseError &) {
            throw;
        } catch (const Error &e) {
            // A name the table cannot keep.
            result.leftInPlace << fileName + QStringLiteral(": ") + e.message();
            continue;
        }
        const QString moved = path + QStringLiteral(".moved");
        // A ".moved" file left from an earlier run is removed first, because QFile::rename fails
        // when the target name exists.
        QFile::remove(moved);
        if (!QFile::rename(path, moved)) {
            result.leftInPlace << fileName +
                                      QStringLiteral(": kept in the document store, but the file "
                                                     "could not be renamed");
            continue;
        }
        result.moved << name;
    }
    return result;
}

std::optional<AsciiTemplateMove>
moveTemplateFilesOnce(DocumentStore &store, const QString &storeAlias, const AsciiTemplates &files)
{
    const QString id = storeSettingsId(storeAlias, store.tableName());
    RegistryStore registry;
    // SkipEmptyParts turns an empty or unset value into an empty list rather than one empty id.
    QStringList served =
        registry.readString(usersettings::key(), kMovedValue).split(u'\n', Qt::SkipEmptyParts);
    if (served.contains(id))
        return std::nullopt;
    // If this throws, the id below is never added, so the next call tries this store again.
    AsciiTemplateMove result = moveTemplateFiles(store, files);
    served << id;
    registry.writeString(usersettings::key(), kMovedValue, served.join(u'\n'));
    registry.sync();
    return result;
}

} // namespace dorvane
