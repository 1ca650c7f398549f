#include "builtincommands.h"

#include "cliargs.h"
#include "clisession.h"
#include "common/errors.h"
#include "designer/propforms.h"
#include "loadedworkspace.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/tolmardocs.h"
#include "reportengine/exports.h"

#include <QBuffer>
#include <QTextStream>
#include <algorithm>
#include <memory>
#include <vector>

namespace dorvane::cli {

namespace {

// The dialogs docprops reads and writes, by the key prefix of their values:
// the document's properties, each print group, each union level from 0 to
// the highest in use, and the field properties of each column.
QStringList formPrefixes(const TTolmarDoc &doc)
{
    QStringList prefixes{QStringLiteral("global")};
    for (int i = 0; i < doc.PrintGroupCount(); ++i)
        prefixes << QStringLiteral("group.%1").arg(i);
    for (int level = 0; level <= std::max(doc.HighestLevel(), 0); ++level)
        prefixes << QStringLiteral("union.%1").arg(level);
    for (int i = 0; i < doc.ColumnCount(); ++i)
        prefixes << QStringLiteral("column.") + doc.Columns(i)->ColumnId;
    return prefixes;
}

// prefix is one of formPrefixes(doc).
std::unique_ptr<PropForm> makeForm(TTolmarDoc &doc, const QString &prefix)
{
    const QString kind = prefix.section(u'.', 0, 0);
    const QString rest = prefix.section(u'.', 1);
    if (kind == u"global")
        return std::make_unique<GlobalPropsForm>(doc);
    if (kind == u"group")
        return std::make_unique<GroupPropsForm>(doc, rest.toInt());
    if (kind == u"union")
        return std::make_unique<UnionLevelForm>(doc, rest.toInt());
    return std::make_unique<FieldPropsForm>(*doc.FindColumn(rest));
}

struct Setting
{
    QString item;
    QString value;
};

// The values to set, by dialog in the order the dialogs are first named;
// each dialog's values in the order given.
std::vector<std::pair<QString, std::vector<Setting>>> parseSettings(const TTolmarDoc &doc,
                                                                    const QStringList &options)
{
    const QStringList prefixes = formPrefixes(doc);
    std::vector<std::pair<QString, std::vector<Setting>>> settings;
    for (const QString &option : options) {
        const qsizetype eq = option.indexOf(u'=');
        const QString key = option.left(eq);
        const qsizetype dot = key.lastIndexOf(u'.');
        if (eq <= 0 || dot <= 0)
            throw Error(QStringLiteral("--set takes KEY=VALUE, not %1").arg(option));
        const QString prefix = key.left(dot);
        const auto known = std::find_if(prefixes.begin(), prefixes.end(), [&](const QString &p) {
            return p.compare(prefix, Qt::CaseInsensitive) == 0;
        });
        if (known == prefixes.end())
            throw Error(
                QStringLiteral("unknown key %1: docprops without --set lists the keys").arg(key));
        auto form = std::find_if(settings.begin(), settings.end(),
                                 [&](const auto &entry) { return entry.first == *known; });
        if (form == settings.end())
            form = settings.insert(settings.end(), {*known, {}});
        form->second.push_back({key.mid(dot + 1), PropForm::valueFromDump(option.mid(eq + 1))});
    }
    return settings;
}

} // namespace

// The values of a stored document's property dialogs, one KEY=VALUE line
// each; with --set the dialogs are filled in as a user would fill them
// (each value set, then the dialog's reaction to it), confirmed, and the
// workspace written whole.  A refused value writes nothing.
Command docpropsCommand()
{
    Command c;
    c.name = QStringLiteral("docprops");
    c.usage = QStringLiteral("WORKSPACE_FILE [--document N] [--set KEY=VALUE]... [--out FILE]");
    c.summary = QStringLiteral(
        "print the values of a stored query document's property dialogs (global, print groups, "
        "union levels, columns) as KEY=VALUE lines, or with --set change them as the dialogs "
        "would, refusing what they refuse, and write the workspace back (or to --out FILE)");
    c.example = QStringLiteral("dorvane-cli docprops orders.tws --set global.RowCnt=2");
    c.run = [usage = QStringLiteral("dorvane-cli docprops ") + c.usage](const QStringList &args,
                                                                        QTextStream &out) {
        const CliArgs a = CliArgs::parse(
            args, usage, 1,
            {QStringLiteral("--document"), QStringLiteral("--set"), QStringLiteral("--out")});
        const QStringList sets = a.all(QStringLiteral("--set"));
        if (sets.isEmpty() && a.values.contains(QStringLiteral("--out")))
            throw Error(QStringLiteral("--out needs at least one --set"));
        CliSession cli;
        Database db(&cli.session());
        LoadedWorkspace workspace(a.positional[0], db, false, QStringLiteral("docprops"));
        TTolmarDoc &doc = workspace.document(a.value(QStringLiteral("--document")));

        if (sets.isEmpty()) {
            for (const QString &prefix : formPrefixes(doc)) {
                for (const QString &line : makeForm(doc, prefix)->dump())
                    out << line << '\n';
            }
            return 0;
        }

        for (const auto &[prefix, settings] : parseSettings(doc, sets)) {
            const std::unique_ptr<PropForm> form = makeForm(doc, prefix);
            for (const Setting &s : settings) {
                const PropItem *item = form->find(s.item);
                if (!item || !PropForm::holdsValue(item->kind))
                    throw Error(QStringLiteral("unknown key %1.%2: docprops without --set lists "
                                               "the keys")
                                    .arg(prefix, s.item));
                form->setValue(s.item, s.value);
                form->changed(s.item);
            }
            form->apply();
        }

        QBuffer stream;
        stream.open(QIODevice::WriteOnly);
        workspace.docs().SaveToStream(stream, QString());
        writeFileWhole(a.value(QStringLiteral("--out"), a.positional[0]), stream.data());
        return 0;
    };
    return c;
}

} // namespace dorvane::cli
