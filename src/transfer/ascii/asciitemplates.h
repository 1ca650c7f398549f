#pragma once

#include "transfer/ascii/asciilayout.h"

#include <QString>
#include <QStringList>

namespace dorvane {

// Stored layouts ("templates"), one file each holding exactly the layout's
// stream: NAME.layout in the templates folder of the program's data folder
// ($XDG_DATA_HOME/Harnwick/templates).  A name is a plain file name: no
// folder part, not starting with a dot.
class AsciiTemplates
{
public:
    // The default folder, or another one.
    AsciiTemplates();
    explicit AsciiTemplates(const QString &directory);

    const QString &directory() const { return m_directory; }
    static QString defaultDirectory();

    // The names of the stored templates, sorted.
    QStringList names() const;
    bool contains(const QString &name) const;
    // The file of a template; throws Error for a name that is not a plain
    // file name.
    QString path(const QString &name) const;

    // Throws Error when there is none, StreamError when the file holds
    // anything else than one layout.
    TGlobalAsciiPty load(const QString &name) const;
    // Stores a new template; one of that name is replaced only with
    // replace, else Error.  The file is written whole or not at all.
    void save(const QString &name, const TGlobalAsciiPty &layout, bool replace = false) const;
    void remove(const QString &name) const;

    // A layout file anywhere: exactly one layout's stream.
    static TGlobalAsciiPty loadFile(const QString &filePath);
    // The same for bytes kept elsewhere (a document of the store): throws
    // StreamError unless they are exactly one layout's stream.
    static TGlobalAsciiPty fromBytes(const QByteArray &bytes);
    // Whether fromBytes takes them.
    static bool isLayout(const QByteArray &bytes);
    static QByteArray toBytes(const TGlobalAsciiPty &layout);
    static void saveFile(const QString &filePath, const TGlobalAsciiPty &layout);

private:
    QString m_directory;
};

} // namespace dorvane
