/*
 * Keeps layouts as files named NAME.layout in one folder. Every method that takes a name checks it
 * through path, which rejects anything that could point outside the folder. Reading, from a file
 * or from bytes, accepts exactly one layout stream and rejects trailing bytes. Writing goes
 * through QSaveFile, so a template file is replaced only when the whole layout was written.
 */
#include "transfer/ascii/asciitemplates.h"

#include "common/errors.h"
#include "common/streams.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace dorvane {

namespace {

const QLatin1String kSuffix(".layout");

} // namespace

AsciiTemplates::AsciiTemplates() : AsciiTemplates(defaultDirectory()) {}

AsciiTemplates::AsciiTemplates(const QString &directory) : m_directory(directory) {}

QString AsciiTemplates::defaultDirectory()
{
    // The folder is not created here; save makes it when it stores a template.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Harnwick/templates");
}

QString AsciiTemplates::path(const QString &name) const
{
    // A name never reaches outside the folder.
    if (name.isEmpty() || name.startsWith(u'.') || name.contains(u'/') || name.contains(u'\\') ||
        name.contains(QChar(0)))
        throw Error(QStringLiteral("\"%1\" is not a template name").arg(name));
    return QDir(m_directory).filePath(name + kSuffix);
}

QStringList AsciiTemplates::names() const
{
    QStringList out;
    const QFileInfoList files =
        QDir(m_directory).entryInfoList({QStringLiteral("*") + kSuffix}, QDir::Files, QDir::Name);
    for (const QFileInfo &f : files) {
        // These are the same rules path applies, so names lists only names that load accepts; a
        // file called just ".layout" gives an empty name and is skipped.
        const QString name = f.fileName().chopped(kSuffix.size());
        if (!name.isEmpty() && !name.startsWith(u'.'))
            out << name;
    }
    return out;
}

bool AsciiTemplates::contains(const QString &name) const
{
    // An invalid name throws here too, since path checks it.
    return QFileInfo(path(name)).isFile();
}

TGlobalAsciiPty AsciiTemplates::load(const QString &name) const
{
    const QString file = path(name);
    // isFile makes a folder with the template's name count as missing.
    if (!QFileInfo(file).isFile())
        throw Error(QStringLiteral("There is no template %1").arg(name));
    return loadFile(file);
}

void AsciiTemplates::save(const QString &name, const TGlobalAsciiPty &layout, bool replace) const
{
    const QString file = path(name);
    if (!replace && QFileInfo::exists(file))
        throw Error(QStringLiteral("A template %1 exists already").arg(name));
    // mkpath also succeeds when the folder exists already.
    if (!QDir().mkpath(m_directory))
        throw Error(QStringLiteral("Cannot make the folder %1").arg(m_directory));
    saveFile(file, layout);
}

void AsciiTemplates::remove(const QString &name) const
{
    const QString file = path(name);
    if (!QFileInfo::exists(file))
        throw Error(QStringLiteral("There is no template %1").arg(name));
    if (!QFile::remove(file))
        throw Error(QStringLiteral("Cannot remove the template %1").arg(name));
}

TGlobalAsciiPty AsciiTemplates::loadFile(const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open file %1: %2").arg(filePath, file.errorString()));
    TGlobalAsciiPty layout;
    layout.ReadLayout(file);
    // Bytes after the layout: the file is something else.
    if (!file.atEnd())
        throwStreamReadError();
    return layout;
}

TGlobalAsciiPty AsciiTemplates::fromBytes(const QByteArray &bytes)
{
    // QBuffer needs a non-const array, so the bytes are copied before being read.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    TGlobalAsciiPty layout;
    layout.ReadLayout(buffer);
    if (!buffer.atEnd())
        throwStreamReadError();
    return layout;
}

bool AsciiTemplates::isLayout(const QByteArray &bytes)
{
    try {
        // Any Error from fromBytes gives false.
        fromBytes(bytes);
        return true;
    } catch (const Error &) {
        return false;
    }
}

QByteArray AsciiTemplates::toBytes(const TGlobalAsciiPty &layout)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    layout.WriteLayout(buffer);
    return bytes;
}

void AsciiTemplates::saveFile(const QString &filePath, const TGlobalAsciiPty &layout)
{
    // When WriteLayout throws before commit, QSaveFile discards what it wrote and any earlier file
    // stays as it was.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Cannot write file %1: %2").arg(filePath, file.errorString()));
    layout.WriteLayout(file);
    if (!file.commit())
        throw Error(QStringLiteral("Cannot write file %1: %2").arg(filePath, file.errorString()));
}

} // namespace dorvane
