#include "designer/calcdefinition.h"

#include "dbaccess/fieldutils.h"
#include "engine/database.h"
#include "expr/parser.h"
#include "expr/whereparser.h"
#include "querydoc/settingcheck.h"
#include "querydoc/sqlgen.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/tolmartable.h"
#include "querydoc/transferclass.h"

namespace dorvane {

namespace {

// Types SQL cannot compute with.
bool offered(FieldType type)
{
    switch (type) {
    case FieldType::Unknown:
    case FieldType::VarBytes:
    case FieldType::Blob:
    case FieldType::Graphic:
        return false;
    default:
        return true;
    }
}

SqlLiteralStyle literalStyleOf(Database *database)
{
    return database && database->isConnected() ? database->sqlStyle().literals : SqlLiteralStyle();
}

} // namespace

// Values become the database's literals (LiteralWhereSqlWriter); names are
// the list's when they name a listed field, however they were typed (the
// case, which parts were quoted), so that a mixed-case column of
// PostgreSQL keeps its quotes.  Any other name keeps its identifiers as
// typed and has its quoted parts quoted the database's way.
class CalcDefinition::Writer : public LiteralWhereSqlWriter
{
public:
    Writer(const CalcDefinition &definition, const SqlLiteralStyle &literals, SqlNameStyle names)
        : LiteralWhereSqlWriter(literals), m_definition(definition), m_style(std::move(names))
    {}

    const SqlNameStyle &style() const { return m_style; }

    QString name(const QStringList &tokens, const QStringList &parts) const override
    {
        if (QString listed = m_definition.listedName(parts); !listed.isEmpty())
            return listed;
        QString result;
        for (const QString &token : tokens) {
            const bool quoted =
                !token.isEmpty() && (token.front() == u'"' || token.front() == u'\'');
            result += quoted ? m_style.quoteName(stringBody(token)) : token;
        }
        return result;
    }

private:
    const CalcDefinition &m_definition;
    SqlNameStyle m_style;
};

CalcDefinition::CalcDefinition(const TTolmarDoc &doc, const QString &current)
    : m_previous(current), m_result(current)
{
    // One style for every name: it may list the folder's files once, which
    // a name at a time would do for each field.
    m_writer = std::make_unique<Writer>(*this, literalStyleOf(doc.Context->Database),
                                        sqlNameStyleOf(*doc.Context));
    const SqlNameStyle &style = m_writer->style();

    qsizetype fields = 0;
    for (int t = 0; t < doc.TableCount(); ++t)
        fields += doc.Tables(t)->FieldCount();
    m_fields.reserve(size_t(fields));
    m_names.reserve(fields);
    for (int t = 0; t < doc.TableCount(); ++t) {
        const TTolmarTable *table = doc.Tables(t);
        TableRows rows{SqlNameStyle::tableBase(table->TableName), int(m_fields.size()), 0};
        const QString qualifier = style.tableQualifier(table->TableName);
        for (int f = 0; f < table->FieldCount(); ++f) {
            const TMyFieldDef *field = table->Fields(f);
            if (!offered(fieldTypeFromCode(field->DataType)))
                continue;
            m_fields.push_back(field);
            m_names.append(style.qualifiedWith(qualifier, field->FieldName));
            ++rows.count;
        }
        m_tables.push_back(std::move(rows));
    }

    // Decimals and dates are written with "." whatever the system uses.
    // Strings come in double quotes, or in SQL's own single quotes, with
    // the quote doubled inside.
    RegionalSettings regionals;
    regionals.decimalSeparator = u'.';
    regionals.dateSeparator = u'.';
    m_scanner.SetRegionals(regionals);
    m_scanner.SetUseWindowsRegionals(false);
    m_scanner.SetDetectStrings(true);
    m_scanner.SetStringDelimiter(u'"');
    m_scanner.SetStringDelimiters({QStringLiteral("\""), QStringLiteral("'")});
    m_scanner.setDoubledDelimiters(true);
    m_scanner.SetAdvancedScan(true);
    m_scanner.SetProcessUnderASCII33(false);
    m_scanner.SetCheckVarList(false);
    m_scanner.SetVarList(m_names);
}

CalcDefinition::~CalcDefinition() = default;

QString CalcDefinition::row(int row) const
{
    if (row == 0)
        return QStringLiteral("Field list");
    if (row < 0 || row >= rowCount())
        return QString();
    return m_names.at(row - 1) + u':' + FieldTypeName(m_fields[size_t(row - 1)]->DataType);
}

QStringList CalcDefinition::rows() const
{
    QStringList all;
    all.reserve(rowCount());
    for (int r = 0; r < rowCount(); ++r)
        all.append(row(r));
    return all;
}

QString CalcDefinition::rowName(int row) const
{
    return m_names.value(row - 1);
}

QString CalcDefinition::hint(int row) const
{
    return this->row(row);
}

// The same spelling first; else the first that differs only in case
// (PostgreSQL may hold "Name" and "name" side by side).
QString CalcDefinition::listedName(const QStringList &parts) const
{
    if (parts.size() != 2)
        return QString();
    for (const Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        for (const TableRows &table : m_tables) {
            if (table.base.compare(parts.at(0), cs) != 0)
                continue;
            for (int i = table.first; i < table.first + table.count; ++i) {
                if (m_fields[size_t(i)]->FieldName.compare(parts.at(1), cs) == 0)
                    return m_names.at(i);
            }
        }
    }
    return QString();
}

std::optional<QString> CalcDefinition::appendRow(const QString &text, int row) const
{
    const QString name = rowName(row);
    if (name.isEmpty())
        return std::nullopt;
    QString appended = text + u' ' + name;
    if (appended.size() > kMaxLength)
        return std::nullopt;
    return appended;
}

CalcOutcome CalcDefinition::accept(const QString &text, bool shift)
{
    CalcOutcome outcome;
    QString sql = text;
    if (!shift) {
        m_scanner.SetSource(text + u'\n');
        TExpParser parser(m_scanner);
        parser.SetWriter(m_writer.get());
        try {
            sql = parser.Check();
        } catch (const SyntaxError &e) {
            m_result.clear();
            const int size = int(text.size());
            outcome.error = e.message();
            outcome.selectionStart = std::min(e.start(), size);
            outcome.selectionLength = std::min(e.end(), size) - outcome.selectionStart;
            return outcome;
        }
    }
    try {
        querydoc::checkShortText("SQL expression", sql);
    } catch (const ConvertError &e) {
        m_result.clear();
        outcome.error = e.message();
        outcome.selectionLength = int(text.size());
        return outcome;
    }
    m_result = sql;
    outcome.accepted = true;
    return outcome;
}

void CalcDefinition::cancel()
{
    m_result = m_previous;
}

} // namespace dorvane
