/*
 * Works out which fields of a grouped result are cube dimensions and which are summaries, from
 * either a bare SQL statement's select list or a query document's visible first-level columns.
 * Both readers turn their source into CubeFieldRole entries in result order and hand them to
 * cubeRoles, which alone enforces the shape: GROUP BY fields first, SUM and COUNT fields after,
 * within the size limits. Every refusal throws a ConvertError whose message ends with the rule
 * text, so callers only need to catch one error type.
 */
#include "cube/cuberoles.h"

#include "common/errors.h"
#include "engine/field.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"
#include "sqltext/sqlselectshape.h"

namespace dorvane {

namespace {

// The grouping codes of a document column.
constexpr int kGroupBy = 1;
constexpr int kCount = 3;
constexpr int kSum = 6;

// Never returns: the message is the fixed prefix, the reason, a full stop and a line break, then
// cubeRoleRule().
[[noreturn]] void refuse(const QString &what)
{
    throw ConvertError(QStringLiteral("Decision support cannot use this query: ") + what +
                       QStringLiteral(".\n") + cubeRoleRule());
}

} // namespace

QString cubeRoleRule()
{
    return QStringLiteral("Fields from the beginning of the dataset must all have a GROUP BY "
                          "clause and fields at the end of the dataset a SUM or COUNT clause.");
}

CubeRoles cubeRoles(const std::vector<CubeFieldRole> &fields)
{
    CubeRoles roles;
    for (const CubeFieldRole &field : fields) {
        // Once one summary is seen, every later field must be a summary too; e.g. GROUP BY a, SUM
        // b, GROUP BY c is refused at c with the follows-a-summary message, while an AVG before
        // any summary gets the neither-nor message.
        const bool summary = field.kind == CubeFieldRole::Sum || field.kind == CubeFieldRole::Count;
        if (summary) {
            roles.summaries.push_back(field);
        } else if (!roles.summaries.empty()) {
            refuse(QStringLiteral("%1 follows a summary but has neither SUM nor COUNT")
                       .arg(field.label));
        } else if (field.kind != CubeFieldRole::GroupBy) {
            refuse(QStringLiteral("%1 is neither a GROUP BY field nor a SUM or COUNT")
                       .arg(field.label));
        } else {
            roles.dimensions.push_back(field);
        }
    }
    if (roles.dimensions.empty())
        refuse(QStringLiteral("it has no GROUP BY field"));
    if (roles.summaries.empty())
        refuse(QStringLiteral("it has no SUM or COUNT field at its end"));
    // The limit checks come after the emptiness checks; with six dimensions the message names
    // dimensions[5], the sixth, as the one too many.
    if (roles.dimensions.size() > size_t(kMaxCubeDimensions))
        refuse(QStringLiteral("it has %1 GROUP BY fields; at most %2 are dimensions (%3 is one "
                              "too many)")
                   .arg(roles.dimensions.size())
                   .arg(kMaxCubeDimensions)
                   .arg(roles.dimensions[kMaxCubeDimensions].label));
    if (roles.summaries.size() > size_t(kMaxCubeSummaries))
        refuse(QStringLiteral("it has %1 SUM and COUNT fields; at most %2 are summaries (%3 is "
                              "one too many)")
                   .arg(roles.summaries.size())
                   .arg(kMaxCubeSummaries)
                   .arg(roles.summaries[kMaxCubeSummaries].label));
    return roles;
}

CubeRoles cubeRolesOfSelect(const QString &sql)
{
    const SqlSelectShape shape = analyzeSelect(sql);
    // The select list is whole once FROM was reached, also where what
    // follows (a subquery, say) is more than the helper reads.
    if (shape.fromOffset < 0 || shape.items.isEmpty())
        throw ConvertError(QStringLiteral("Decision support cannot read the select list of this "
                                          "statement.\n") +
                           cubeRoleRule());
    std::vector<CubeFieldRole> fields;
    for (qsizetype i = 0; i < shape.items.size(); ++i) {
        const SqlSelectShape::Item &item = shape.items[i];
        CubeFieldRole field;
        field.label = sql.mid(item.start, item.length).simplified();
        field.position = int(i);
        // Only the item's function decides its kind: a star or AVG, MIN or MAX becomes Other, and
        // any other item, a plain column or another function, counts as GROUP BY.
        if (item.function == u"SUM")
            field.kind = CubeFieldRole::Sum;
        else if (item.function == u"COUNT")
            field.kind = CubeFieldRole::Count;
        else if (item.star ||
                 (!item.function.isEmpty() &&
                  (item.function == u"AVG" || item.function == u"MIN" || item.function == u"MAX")))
            field.kind = CubeFieldRole::Other;
        else
            field.kind = CubeFieldRole::GroupBy;
        fields.push_back(field);
    }
    return cubeRoles(fields);
}

CubeRoles cubeRolesOfDocument(const TTolmarDoc &doc)
{
    std::vector<TTolmarColumn *> columns = doc.ColumnsOfLevel(0);
    TTolmarDoc::SortByLevelPos(columns);
    std::vector<CubeFieldRole> fields;
    for (const TTolmarColumn *column : columns) {
        if (!column->Visible)
            continue;
        CubeFieldRole field;
        field.label = column->Caption.isEmpty() ? column->FieldName : column->Caption;
        // A bound column is found by field name; an unbound one by how many visible columns came
        // before it, so hidden columns do not shift positions.
        if (column->ResultField)
            field.fieldName = column->ResultField->fieldName();
        else
            field.position = int(fields.size());
        // Grouping codes other than the three known ones become Other, which cubeRoles then
        // refuses.
        switch (column->Grouping()) {
        case kGroupBy:
            field.kind = CubeFieldRole::GroupBy;
            break;
        case kSum:
            field.kind = CubeFieldRole::Sum;
            break;
        case kCount:
            field.kind = CubeFieldRole::Count;
            break;
        default:
            field.kind = CubeFieldRole::Other;
        }
        fields.push_back(field);
    }
    return cubeRoles(fields);
}

} // namespace dorvane
