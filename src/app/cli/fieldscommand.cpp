#include "builtincommands.h"

#include "cliargs.h"
#include "clisession.h"
#include "engine/connection.h"
#include "engine/fieldtype.h"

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

} // namespace

// The fields of a table, one per line (name, type name, size, "required"),
// a blank line, then its indexes (name, ';'-separated fields or the
// expression, options); fields are tab-separated, each part headed.
Command fieldsCommand()
{
    Command c;
    c.name = QStringLiteral("fields");
    c.usage = QStringLiteral("ALIAS TABLE");
    c.summary = QStringLiteral("show the fields and indexes of a table");
    c.run = [usage = QStringLiteral("dorvane-cli fields ") + c.usage](const QStringList &args,
                                                                      QTextStream &out) {
        const CliArgs a = CliArgs::parse(args, usage, 2);
        CliSession cli;
        Connection *connection = cli.open(a.positional[0]).connection();
        const QString &table = a.positional[1];
        const FieldDefs fields = connection->tableFieldDefs(table);
        const IndexDefs indexes = connection->tableIndexDefs(table);
        out << "Field\tType\tSize\tRequired\n";
        for (const FieldDef &f : fields) {
            out << f.name << '\t' << fieldTypeName(f.type) << '\t';
            if (f.type == FieldType::BCD)
                out << f.precision << ',' << f.size;
            else
                out << f.size;
            out << '\t' << (f.required ? "required" : "") << '\n';
        }
        out << "\nIndex\tFields\tOptions\n";
        for (const IndexDef &ix : indexes)
            out << ix.name << '\t' << (ix.expression.isEmpty() ? ix.fields : ix.expression) << '\t'
                << indexOptions(ix) << '\n';
        return 0;
    };
    return c;
}

} // namespace dorvane::cli
