#include "builtincommands.h"

#include "cliargs.h"
#include "clisession.h"
#include "engine/connection.h"
#include "engine/drivers/standard/sqlover/directorydriver.h"
#include "engine/fieldtype.h"

#include <QFileInfo>

namespace dorvane::cli {

namespace {

QString indexOptions(const IndexDef &ix)
{
    QStringList options;
    if (ix.primary)
        options.append(QStringLiteral("primary"));
    if (ix.unique)
        options.append(QStringLiteral("unique"));
    if (ix.descending)
        options.append(QStringLiteral("descending"));
    if (ix.caseInsensitive)
        options.append(QStringLiteral("case-insensitive"));
    return options.join(u' ');
}

// Size, or size and decimals for numbers of fixed decimals: "12,2" for a
// dBASE N(12,2), digits and decimals for a BCD field.
QString sizeText(const FieldDef &f)
{
    if (f.type == FieldType::BCD)
        return QStringLiteral("%1,%2").arg(f.precision).arg(f.size);
    if (f.type == FieldType::Float && f.size > 0 && f.precision > 0)
        return QStringLiteral("%1,%2").arg(f.size).arg(f.precision);
    return QString::number(f.size);
}

// A Paradox primary key has no name in the engine (it is the table's own
// order); it is shown by the name of its file, CUSTOMER.PX.
QString primaryIndexFile(Connection *connection, const QString &table)
{
    auto *folder = dynamic_cast<DirectoryConnection *>(connection);
    if (!folder)
        return QString();
    for (const QString &file : folder->tableFiles(table)) {
        if (file.endsWith(QLatin1String(".px"), Qt::CaseInsensitive))
            return QFileInfo(file).fileName();
    }
    return QString();
}

} // namespace

// The fields of a table, one per line (name, type name, size or size and
// decimals, "required"), a blank line, then its indexes (name,
// ';'-separated fields or the expression, options); fields are
// tab-separated, each part headed.
Command fieldsCommand()
{
    Command c;
    c.name = QStringLiteral("fields");
    c.usage = QStringLiteral("ALIAS TABLE [--code-page CP]");
    c.summary = QStringLiteral("show the fields and indexes of a table");
    c.example = QStringLiteral("dorvane-cli fields ~/demo CUSTOMER");
    c.run = [usage = QStringLiteral("dorvane-cli fields ") + c.usage](const QStringList &args,
                                                                      QTextStream &out) {
        const CliArgs a = CliArgs::parse(args, usage, 2, {QStringLiteral("--code-page")});
        CliSession cli;
        Connection *connection =
            cli.open(a.positional[0], a.value(QStringLiteral("--code-page"))).connection();
        const QString &table = a.positional[1];
        const FieldDefs fields = connection->tableFieldDefs(table);
        const IndexDefs indexes = connection->tableIndexDefs(table);
        out << "Field\tType\tSize\tRequired\n";
        for (const FieldDef &f : fields) {
            out << f.name << '\t' << fieldTypeName(f.type) << '\t' << sizeText(f) << '\t'
                << (f.required ? "required" : "") << '\n';
        }
        out << "\nIndex\tFields\tOptions\n";
        for (const IndexDef &ix : indexes) {
            const QString name =
                ix.name.isEmpty() && ix.primary ? primaryIndexFile(connection, table) : ix.name;
            out << name << '\t' << (ix.expression.isEmpty() ? ix.fields : ix.expression) << '\t'
                << indexOptions(ix) << '\n';
        }
        return 0;
    };
    return c;
}

} // namespace dorvane::cli
