#include "asciioptions.h"

#include "cliargs.h"
#include "clisession.h"
#include "command.h"
#include "common/errors.h"
#include "querydoc/documentstore.h"
#include "transfer/ascii/asciitemplates.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

namespace dorvane::cli {

namespace {

// A template the text files window keeps in the document store: the first
// document of that short description whose bytes are a layout, among the
// templates (the commander's task group) and then among the documents of
// the query workspaces' group, where earlier versions filed them.  Nothing
// when there is no store yet: looking a name up never makes one.
std::optional<TGlobalAsciiPty> storedTemplate(const QString &name)
{
#ifdef DORVANE_CLI_QUICK
    // The store's documents are read by the query module's libraries,
    // which the quick program leaves out.
    Q_UNUSED(name);
    throw NeedsFullProgram();
#else
    const StoreLocation where = StoreLocation::configured();
    if (where.isDefault && !QFileInfo::exists(QDir(where.alias).filePath(where.table)))
        return std::nullopt;
    CliSession cli;
    const std::unique_ptr<Database> db = openStoreDatabase(cli.session(), where);
    for (const int group : {kTaskGroupCommander, kTaskGroupTolmar}) {
        DocumentStoreOptions options;
        options.taskGroup = group;
        DocumentStore store(*db, where.table, options);
        for (const StoredDocument &doc : store.documents(StoreWindow::Open)) {
            if (doc.shortDescription.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            try {
                return AsciiTemplates::fromBytes(store.open(doc.docId));
            } catch (const StreamError &) {
                continue; // a workspace of the same title
            }
        }
    }
    return std::nullopt;
#endif
}

} // namespace

TGlobalAsciiPty loadLayout(const QString &fileOrName)
{
    if (QFileInfo(fileOrName).isFile())
        return AsciiTemplates::loadFile(fileOrName);
    const AsciiTemplates templates;
    bool stored = false;
    try {
        stored = templates.contains(fileOrName);
    } catch (const Error &) {
        stored = false; // not a plain name, so no template either
    }
    if (stored)
        return templates.load(fileOrName);
    if (std::optional<TGlobalAsciiPty> kept = storedTemplate(fileOrName))
        return *kept;
    throw Error(QStringLiteral("%1 is neither a layout file nor a template in %2 or the "
                               "document store")
                    .arg(fileOrName, templates.directory()));
}

QString delimiterText(const QString &option)
{
    QString out;
    for (qsizetype i = 0; i < option.size(); ++i) {
        qsizetype j = i + 1;
        if (option[i] == u'#') {
            while (j < option.size() && option[j].isDigit())
                ++j;
        }
        bool ok = false;
        const uint code = j > i + 1 ? option.mid(i + 1, j - i - 1).toUInt(&ok) : 0;
        if (ok && code > 0 && code < 0x110000) {
            out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
            i = j - 1;
        } else {
            out += option[i];
        }
    }
    return out;
}

TGlobalAsciiPty layoutFromOptions(const CliArgs &a, DataSet &dataSet)
{
    const bool fixed = a.isSet(QStringLiteral("--fixed"));
    const bool delimited = a.values.contains(QStringLiteral("--delimiter"));
    if (a.values.contains(QStringLiteral("--layout"))) {
        if (fixed || delimited)
            throw Error(QStringLiteral("--layout goes alone: the layout says how columns are cut"));
        return loadLayout(a.value(QStringLiteral("--layout")));
    }
    if (fixed && delimited)
        throw Error(QStringLiteral("choose --delimiter or --fixed, not both"));
    const QString delimiter =
        delimited ? delimiterText(a.value(QStringLiteral("--delimiter"))) : QStringLiteral("\t");
    if (delimiter.isEmpty())
        throw Error(QStringLiteral("the delimiter is empty"));
    TGlobalAsciiPty layout;
    layout.LayoutFromDataSet(dataSet);
    if (!fixed) {
        for (TImportFieldDef &c : layout.Columns) {
            c.ImportBy = AsciiCut::Terminator;
            c.TerminatedWith = delimiter;
            c.TrimLeft = c.TrimRight = false;
        }
    }
    return layout;
}

AsciiEncoding encodingOf(const QString &option, bool allowAuto)
{
    const QString e = option.toLower();
    if (e == u"cp1250" || e == u"windows-1250")
        return AsciiEncoding::Cp1250;
    if (e == u"utf-8" || e == u"utf8")
        return AsciiEncoding::Utf8;
    if (allowAuto && (e.isEmpty() || e == u"auto"))
        return AsciiEncoding::Auto;
    if (!allowAuto && e.isEmpty())
        return AsciiEncoding::Cp1250;
    throw Error(QStringLiteral("unknown encoding %1 (%2cp1250 or utf-8)")
                    .arg(option, allowAuto ? QStringLiteral("auto, ") : QString()));
}

qint64 countOf(const QString &option, const QString &text)
{
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (!ok || n < 0)
        throw Error(
            QStringLiteral("%1 takes a whole number of 0 or more, not \"%2\"").arg(option, text));
    return n;
}

} // namespace dorvane::cli
