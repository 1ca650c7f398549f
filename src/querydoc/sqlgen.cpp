/*
 * Builds the SELECT statement of a query document, one union level at a time. StatementWriter is
 * made once per statement and looks up the placed tables and the context's listed tables. For each
 * level it collects the FROM tables, following relations, and writes the select, where, group,
 * having and order texts, which levelLines turns into six lines. BuildSQL joins the levels with
 * UNION or UNION ALL and moves the sort to the end. Aggregate aliases reach the columns only after
 * every level has been written.
 */
#include "querydoc/sqlgen.h"

#include "common/errors.h"
#include "dbaccess/databasekind.h"
#include "dbaccess/fieldutils.h"
#include "engine/database.h"
#include "querydoc/querynames.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/tolmartable.h"
#include "querydoc/transferclass.h"
#include "sqltext/sqltokens.h"

#include <QHash>
#include <algorithm>

namespace dorvane {

using querynames::asciiUpper;

namespace {

// Conditions are separated by a tab so that the parameter prompt can cut
// out an optional one: it removes the text from the tab before an empty
// parameter to the tab after it.
const QString kAndJoin = QStringLiteral("\t    AND ");
// Conditions on the grouped columns of a grouping level.
const QString kGroupWhereJoin = QStringLiteral("\t AND ");

// Empty items are dropped, so a column with no criteria adds no stray joiner; the joiner goes only
// between two non-empty parts.
void appendJoined(QString &text, const QString &item, const QString &joiner)
{
    if (item.isEmpty())
        return;
    if (!text.isEmpty())
        text += joiner;
    text += item;
}

bool isIdentifierChar(QChar c)
{
    // Used to tell whether a match stands alone; '.' counts, so PRICE inside T.PRICE is not taken
    // as a match for PRICE.
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'.';
}

bool sameToken(const SqlToken &a, const SqlToken &b)
{
    // Words and parameters compare without regard to case; every other kind of token must match
    // exactly.
    if (a.kind != b.kind)
        return false;
    if (a.kind == SqlToken::Word || a.kind == SqlToken::Param)
        return a.text.compare(b.text, Qt::CaseInsensitive) == 0;
    return a.text == b.text;
}

// Whether the tokens of pattern stand at tokens[at].
bool tokensAt(const QList<SqlToken> &tokens, qsizetype at, const QList<SqlToken> &pattern)
{
    // A pattern that would run past the end never matches, so callers need no bounds check of
    // their own.
    if (at + pattern.size() > tokens.size())
        return false;
    for (qsizetype k = 0; k < pattern.size(); ++k) {
        if (!sameToken(tokens[at + k], pattern[k]))
            return false;
    }
    return true;
}

// The names of the FROM clause, kept sorted and each table once: ORDERS and
// ORDERS.DB are one table, since the clause and every qualified column name
// it by its short name.
class FromList
{
public:
    // binary_search relies on m_keys staying sorted, which add keeps by inserting at the lower
    // bound.
    bool contains(const QString &key) const
    {
        return std::binary_search(m_keys.begin(), m_keys.end(), key);
    }
    bool add(const QString &name)
    {
        // Keys fold to the short name in ASCII capitals, so adding orders and then ORDERS.DB gives
        // one key and the second add returns false; the first spelling added is the name kept.
        const QString key = asciiUpper(tableShortName(name));
        if (key.isEmpty())
            return false;
        const auto at = std::lower_bound(m_keys.begin(), m_keys.end(), key);
        if (at != m_keys.end() && *at == key)
            return false;
        const qsizetype index = at - m_keys.begin();
        // Keys and names are inserted at the same index, so m_names stays parallel to m_keys.
        m_keys.insert(index, key);
        m_names.insert(index, name);
        return true;
    }
    const QStringList &keys() const { return m_keys; }
    const QStringList &names() const { return m_names; }

private:
    QStringList m_keys; // short names in capitals, sorted
    QStringList m_names;
};

// The texts of one union level, before they become its six lines.
struct LevelTexts
{
    QString select, from, where, groupBy, having, orderBy;
    // After a union: the positions of the level's sorted visible columns.
    QString unionOrderBy;
};

// Writes the statement of one document.  Made once per statement: the name
// style, the placed tables and the tables of the context's list are looked
// up here, not per column.
class StatementWriter
{
public:
    // When two placed tables share a short name, the first one is kept. Listed names are reduced
    // the same way, through the database kind's ShortTableName, so both maps use one key form.
    explicit StatementWriter(TTolmarDoc &doc)
        : m_doc(doc), m_names(sqlNameStyleOf(*doc.Context)), m_highest(doc.HighestLevel()),
          m_sqlColumns(doc.HasSQLColumns())
    {
        for (int i = 0; i < doc.TableCount(); ++i) {
            TTolmarTable *table = doc.Tables(i);
            const QString key = asciiUpper(table->ShortName);
            if (!m_placed.contains(key))
                m_placed.insert(key, table);
        }
        // A null TableNames leaves m_listed empty, and then no expression adds a table.
        if (const QStringList *entries = doc.Context->TableNames) {
            const int kind = DatabaseKindOf(doc.Context->Database);
            for (const QString &entry : *entries) {
                const QString name =
                    tableShortName(ShortTableName(TableNameEntry::parse(entry).name, kind));
                const QString key = asciiUpper(name);
                if (!key.isEmpty() && !m_listed.contains(key))
                    m_listed.insert(key, name);
            }
        }
    }

    const SqlNameStyle &names() const { return m_names; }

    FromList fromList(const std::vector<TTolmarColumn *> &columns, QString *joins);
    // Writes the aliases of the aggregates into their columns, once every
    // level has been written.
    void keepAggregateAliases();
    // The list's tables, placed ones by their TableName.
    QStringList tableNames(const FromList &list) const;
    LevelTexts level(int level);

private:
    void addExpressionTables(FromList &list, const QString &expression) const;
    TTolmarTable *placed(const QString &key) const { return m_placed.value(key); }
    QString alias(const TTolmarColumn *column) const;
    static QString criteria(const TTolmarColumn *column);

    TTolmarDoc &m_doc;
    SqlNameStyle m_names;
    int m_highest;
    bool m_sqlColumns;
    QHash<QString, TTolmarTable *> m_placed; // by short name in capitals
    QHash<QString, QString> m_listed;        // the context's table names, by short name
    std::vector<std::pair<TTolmarColumn *, QString>> m_aggregateAliases;
};

// The tables of the context's list that an SQL expression uses: an entry
// counts where its name is a whole identifier followed by "." (blanks
// between allowed), never inside a literal or as part of a longer name.
void StatementWriter::addExpressionTables(FromList &list, const QString &expression) const
{
    if (m_listed.isEmpty())
        return;
    const QList<SqlToken> tokens = tokenizeSql(expression);
    // Stops one token before the end, because a table name needs a following dot.
    for (qsizetype i = 0; i + 1 < tokens.size(); ++i) {
        const SqlToken &t = tokens[i];
        // Example: in SUM(ORDERS.TOTAL) the word ORDERS is followed by '.', so ORDERS is added if
        // it is listed.
        if ((t.kind != SqlToken::Word && t.kind != SqlToken::QuotedName) ||
            !tokens[i + 1].isSymbol("."))
            continue;
        const auto entry = m_listed.constFind(asciiUpper(t.text));
        if (entry != m_listed.constEnd())
            list.add(*entry);
    }
}

FromList StatementWriter::fromList(const std::vector<TTolmarColumn *> &columns, QString *joins)
{
    FromList list;
    for (const TTolmarColumn *column : columns) {
        // Data columns add their table directly. For an SQL-calculated column TableName() holds
        // the expression, and the tables it names are added. Other kinds add nothing.
        if (column->Kind() == TTolmarColumn::DataColumn)
            list.add(column->TableName());
        else if (column->Kind() == TTolmarColumn::SqlCalculated)
            addExpressionTables(list, column->TableName());
    }

    // A placed table with a relation to a listed table joins in, even
    // without columns of its own.
    for (bool added = true; added;) {
        // Repeats until a pass adds nothing, since each table that joins can relate yet another
        // placed table to the list.
        added = false;
        for (int i = 0; i < m_doc.TableCount(); ++i) {
            TTolmarTable *table = m_doc.Tables(i);
            if (list.contains(asciiUpper(table->ShortName)))
                continue;
            for (int r = 0; r < table->RelationCount(); ++r) {
                if (list.contains(asciiUpper(tableShortName(table->Relations(r)->TargetTable)))) {
                    // add is evaluated first, so it always runs, and added stays true once any
                    // table in the pass was new.
                    added = list.add(table->TableName) || added;
                    break;
                }
            }
        }
    }
    // And so does the target of every relation of a listed table.
    for (bool added = true; added;) {
        added = false;
        // The keys are copied because adding targets inserts into the list; tables added in this
        // pass are visited on the next one. With ORDERS related to CUSTOMER, one pass adds
        // CUSTOMER and the next also follows CUSTOMER's relations.
        const QStringList keys = list.keys();
        for (const QString &key : keys) {
            if (const TTolmarTable *table = placed(key)) {
                for (int r = 0; r < table->RelationCount(); ++r)
                    added = list.add(table->Relations(r)->TargetTable) || added;
            }
        }
    }

    // Join conditions are written only on request (fromTablesOf passes null). Each relation of
    // each placed table in the list gives one, in key order.
    if (joins) {
        joins->clear();
        for (const QString &key : list.keys()) {
            const TTolmarTable *table = placed(key);
            if (!table)
                continue;
            for (int r = 0; r < table->RelationCount(); ++r) {
                const TMyRelation *relation = table->Relations(r);
                // TargetShort names the target in the condition when set; otherwise the target
                // table's short name is used.
                const QString target = relation->TargetShort.isEmpty()
                                           ? tableShortName(relation->TargetTable)
                                           : relation->TargetShort;
                // For ORDERS.CUST_ID related to CUSTOMER.ID the condition is
                // CUSTOMER.ID=ORDERS.CUST_ID in the name style's form; later ones are appended as
                // AND (...).
                const QString condition =
                    m_names.qualifiedName(target, relation->TargetField) + u'=' +
                    m_names.qualifiedName(table->ShortName, relation->SourceField);
                *joins += (joins->isEmpty() ? QStringLiteral("(") : QStringLiteral(" AND (")) +
                          condition + u')';
            }
        }
    }
    return list;
}

void StatementWriter::keepAggregateAliases()
{
    // Every column of every written level has an entry, empty when it has no aggregate, so an old
    // AggrAlias is cleared as well.
    for (const auto &[column, alias] : m_aggregateAliases)
        column->AggrAlias = alias;
    m_aggregateAliases.clear();
}

QStringList StatementWriter::tableNames(const FromList &list) const
{
    QStringList tables;
    // Placed tables use their full TableName, others the spelling first added to the list.
    for (qsizetype i = 0; i < list.keys().size(); ++i) {
        const TTolmarTable *table = placed(list.keys().at(i));
        tables << (table ? table->TableName : list.names().at(i));
    }
    return tables;
}

QString StatementWriter::alias(const TTolmarColumn *column) const
{
    // A reserved id gets a 1 appended: if SELECT were a column id, its alias would be SELECT1.
    return querynames::isReservedWord(column->ColumnId) ? column->ColumnId + u'1'
                                                        : column->ColumnId;
}

// The criteria rows joined by OR.  Tabs mark where the parameter prompt may
// cut, so none may stand inside a condition.
QString StatementWriter::criteria(const TTolmarColumn *column)
{
    QStringList rows;
    for (const QString &row : column->CriteriaSQL()) {
        // Blank rows are dropped; with none left, the column adds no condition.
        if (!row.trimmed().isEmpty())
            rows << row;
    }
    if (rows.isEmpty())
        return QString();
    // Rows A=1 and B=2 give (A=1 OR B=2); the parentheses keep the ORs together once the
    // conditions are joined by AND.
    QString text = u'(' + rows.join(QStringLiteral(" OR ")) + u')';
    // A tab in user text would be taken for a cut mark by the parameter prompt, so each one
    // becomes a space.
    text.replace(u'\t', u' ');
    return text;
}

LevelTexts StatementWriter::level(int level)
{
    // Columns are taken in level position order, which fixes the select order and the positions
    // that ORDER BY uses.
    std::vector<TTolmarColumn *> columns = m_doc.ColumnsOfLevel(level);
    TTolmarDoc::SortByLevelPos(columns);
    const bool anyVisible = std::any_of(columns.begin(), columns.end(),
                                        [](const TTolmarColumn *c) { return c->Visible; });
    if (!anyVisible) {
        throw ConvertError(level == 0
                               ? QStringLiteral("The query has no visible column")
                               : QStringLiteral("Union level %1 has no visible column").arg(level));
    }

    LevelTexts texts;
    QString joins;
    const FromList from = fromList(columns, &joins);

    const bool grouping = std::any_of(columns.begin(), columns.end(),
                                      [](const TTolmarColumn *c) { return c->Grouping() != 0; });
    // When any column groups, each visible column needs a grouping code, and an SQL-calculated
    // column may not be a GROUP BY column.
    if (grouping) {
        for (const TTolmarColumn *c : columns) {
            if (c->Visible && c->Grouping() == 0)
                throw ConvertError(
                    QStringLiteral("When Group By is used, every field must have GROUP BY or "
                                   "aggregate function defined (SUM,AVG ...)"));
            if (c->Kind() == TTolmarColumn::SqlCalculated && c->Grouping() == 1)
                throw ConvertError(
                    QStringLiteral("You cannot use \"Calculated\" field while grouping exists!"));
        }
    }
    // Aliases are left out only in the simplest case: one table, no grouping, no union levels and
    // no SQL-calculated column in the document.
    const bool plain = from.keys().size() == 1 && !grouping && m_highest == 0 && !m_sqlColumns;

    int visible = 0;
    for (TTolmarColumn *c : columns) {
        const bool sqlColumn = c->Kind() == TTolmarColumn::SqlCalculated;
        const bool aggregate = c->Grouping() >= 2;
        // An SQL-calculated column's expression is used as written; any other column becomes a
        // table-qualified field name.
        const QString expression =
            sqlColumn ? c->TableName() : m_names.qualifiedName(c->TableName(), c->FieldName);
        // value() gives an empty name for a code outside the list.
        const QString aggregateName = querynames::groupingNames().value(c->Grouping());
        const QString name = alias(c);

        QString aggregateAlias;
        if (c->Visible) {
            ++visible;
            QString item;
            // Under grouping, a calculated column is wrapped in its aggregate and aliased by its
            // own name. An aggregate data column gets AGGR_ before its name, e.g.
            // SUM(ORDERS.TOTAL) AGGR_TOTAL for a column TOTAL.
            if (grouping && sqlColumn) {
                item = aggregateName + u'(' + expression + QStringLiteral(") ") +
                       m_names.quoteName(name);
                aggregateAlias = m_names.written(name);
            } else if (grouping && aggregate) {
                item = aggregateName + u'(' + expression + QStringLiteral(") ") +
                       m_names.quoteName(QStringLiteral("AGGR_") + name);
                aggregateAlias = m_names.written(QStringLiteral("AGGR_") + name);
            } else if (plain) {
                item = expression;
            } else {
                item = expression + u' ' + m_names.quoteName(name);
            }
            appendJoined(texts.select, item, QStringLiteral(", "));
        }
        m_aggregateAliases.emplace_back(c, aggregateAlias);

        if (c->SortMode() != 0) {
            // Calculated columns sort by alias, plain ones by expression, and visible aggregates
            // by select position. visible already counts this column, so the third visible column
            // sorted descending gives 3 DESC. A hidden aggregate gets no item.
            QString item;
            if (sqlColumn)
                item = m_names.quoteName(name);
            else if (!(grouping && aggregate))
                item = expression;
            else if (c->Visible)
                item = QString::number(visible);
            const QString direction =
                c->SortMode() == 1 ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
            if (!item.isEmpty())
                appendJoined(texts.orderBy, item + direction, QStringLiteral(", "));
            // unionOrderBy uses select positions only, for the ORDER BY that BuildSQL puts after
            // the last union level; a hidden column has no position and is left out.
            if (c->Visible)
                appendJoined(texts.unionOrderBy, QString::number(visible) + direction,
                             QStringLiteral(", "));
        }

        QString condition = criteria(c);
        // Without grouping every condition goes to WHERE. With grouping, conditions of visible
        // aggregate columns go to HAVING with the aggregate written in, and those of GROUP BY or
        // hidden columns stay in WHERE with the shorter joiner.
        if (!grouping) {
            appendJoined(texts.where, condition, kAndJoin);
        } else if (c->Visible && c->Grouping() != 1) {
            condition = aggregateInCriteria(condition, aggregateName, expression);
            appendJoined(texts.having, condition, kAndJoin);
        } else {
            appendJoined(texts.where, condition, kGroupWhereJoin);
        }

        if (c->Grouping() == 1)
            appendJoined(texts.groupBy, expression, QStringLiteral(", "));
    }

    // Join conditions come first in WHERE, followed by the column conditions after a tab-marked
    // AND.
    QString where = joins;
    appendJoined(where, texts.where, kAndJoin);
    texts.where = where;
    QStringList items;
    for (const QString &table : tableNames(from))
        items << m_names.fromItem(table);
    // The FROM items are joined by commas without spaces.
    texts.from = items.join(u',');
    return texts;
}

// Always returns six lines, empty ones included, so a level's ORDER BY is always at the same
// place. WHERE and HAVING put a tab after the keyword, the cut mark before the first condition.
QStringList levelLines(const LevelTexts &texts, bool distinct)
{
    auto prefixed = [](const QString &keyword, const QString &text) {
        return text.isEmpty() ? QString() : keyword + text;
    };
    return {
        QStringLiteral("SELECT ") + (distinct ? QStringLiteral("DISTINCT ") : QString()) +
            texts.select,
        QStringLiteral("FROM ") + texts.from,
        prefixed(QStringLiteral("WHERE\t"), texts.where),
        prefixed(QStringLiteral("GROUP BY "), texts.groupBy),
        prefixed(QStringLiteral("HAVING\t"), texts.having),
        prefixed(QStringLiteral("ORDER BY "), texts.orderBy),
    };
}

// The one line of UNION or UNION ALL between levels shifts the later levels, so BuildSQL finds the
// last level's ORDER BY by counting back from the end.
constexpr int kLinesPerLevel = 6;
constexpr int kOrderByLine = 5;

} // namespace

// Names -------------------------------------------------------------------------

SqlNameStyle sqlNameStyleOf(const TTransferClass &context)
{
    return SqlNameStyle::forDatabase(context.Database, context.startQuote(), context.endQuote());
}

QString TTolmarDoc::QuoteName(const QString &name) const
{
    // Makes a new name style on each call, while the writer keeps one for a whole statement.
    return sqlNameStyleOf(*Context).quoteName(name);
}

QString TTolmarDoc::QualifiedName(const QString &table, const QString &field) const
{
    return sqlNameStyleOf(*Context).qualifiedName(table, field);
}

// Criteria --------------------------------------------------------------------

QString aggregateInCriteria(const QString &criteria, const QString &aggregate,
                            const QString &expression)
{
    const QList<SqlToken> pattern = tokenizeSql(expression);
    // An empty expression or empty criteria are returned unchanged.
    if (pattern.isEmpty() || criteria.isEmpty())
        return criteria;
    const QList<SqlToken> tokens = tokenizeSql(criteria);
    const qsizetype n = pattern.size();
    // If the criteria already hold the aggregate around exactly this expression, e.g.
    // SUM(ORDERS.TOTAL) > 100, they are returned unchanged, so nothing is wrapped twice.
    for (qsizetype i = 0; i + n + 2 < tokens.size(); ++i) {
        if (tokens[i].kind == SqlToken::Word &&
            tokens[i].text.compare(aggregate, Qt::CaseInsensitive) == 0 &&
            tokens[i + 1].isSymbol("(") && tokensAt(tokens, i + 2, pattern) &&
            tokens[i + 2 + n].isSymbol(")"))
            return criteria;
    }

    // Otherwise each standalone match is replaced: with SUM, ORDERS.TOTAL > 100 becomes
    // SUM(ORDERS.TOTAL) > 100.
    const QString replacement = aggregate + u'(' + expression + u')';
    QString out;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < tokens.size();) {
        if (!tokensAt(tokens, i, pattern)) {
            ++i;
            continue;
        }
        // Positions come from the tokens' offsets into criteria, so the text between matches,
        // spacing included, is copied as it was.
        const qsizetype start = tokens[i].start;
        const qsizetype end = tokens[i + n - 1].start + tokens[i + n - 1].length;
        // A match that touches an identifier character on either side is part of a longer name and
        // is skipped.
        const bool alone = (start == 0 || !isIdentifierChar(criteria.at(start - 1))) &&
                           (end == criteria.size() || !isIdentifierChar(criteria.at(end)));
        if (!alone) {
            ++i;
            continue;
        }
        out += QStringView(criteria).mid(copied, start - copied);
        out += replacement;
        copied = end;
        i += n;
    }
    out += QStringView(criteria).mid(copied);
    return out;
}

// Statement -------------------------------------------------------------------

QStringList fromTablesOf(TTolmarDoc &doc, int level)
{
    // Collects the FROM tables of one level without join conditions and without the checks on its
    // columns.
    StatementWriter writer(doc);
    return writer.tableNames(writer.fromList(doc.ColumnsOfLevel(level), nullptr));
}

void TTolmarDoc::BuildLevel(int level, bool distinct)
{
    // Builds one level and appends its six lines to SQLLines; clause texts are kept only when the
    // document has no union.
    StatementWriter writer(*this);
    const LevelTexts texts = writer.level(level);
    writer.keepAggregateAliases();
    SQLLines << levelLines(texts, distinct);
    if (HighestLevel() > 0)
        ClauseTexts = {};
    else
        ClauseTexts = {texts.select,  texts.from,   texts.where,
                       texts.groupBy, texts.having, texts.orderBy};
}

const QStringList &TTolmarDoc::BuildSQL()
{
    StatementWriter writer(*this);
    const int highest = HighestLevel();
    QStringList lines;
    std::array<QString, 6> clauses;
    QString unionOrderBy;
    // The max with 0 makes sure level 0 is built even when HighestLevel is below 0.
    for (int level = 0; level <= std::max(highest, 0); ++level) {
        // UnionFlags is indexed by level; a level past its end counts as false, giving a plain
        // SELECT and UNION ALL.
        const bool distinct = size_t(level) < UnionFlags.size() && UnionFlags[size_t(level)];
        // The keyword in front of a level takes that level's own flag: UNION when it is set, UNION
        // ALL otherwise.
        if (!lines.isEmpty())
            lines << (distinct ? QStringLiteral("UNION") : QStringLiteral("UNION ALL"));
        const qsizetype first = lines.size();
        const LevelTexts texts = writer.level(level);
        lines << levelLines(texts, distinct);
        if (level == 0) {
            unionOrderBy = texts.unionOrderBy;
            clauses = {texts.select,  texts.from,   texts.where,
                       texts.groupBy, texts.having, texts.orderBy};
        }
        // A SELECT inside a union cannot sort; the statement as a whole
        // does, at its end.
        if (highest > 0)
            lines[first + kOrderByLine].clear();
    }
    if (highest > 0) {
        // With two levels there are 6, 1 and 6 lines, 13 in all; 13 - 6 + 5 gives index 12, the
        // last level's ORDER BY line, which takes level 0's positional order.
        if (!unionOrderBy.isEmpty())
            lines[lines.size() - kLinesPerLevel + kOrderByLine] =
                QStringLiteral("ORDER BY ") + unionOrderBy;
        // Clause texts describe a single SELECT only, so a union leaves them empty.
        clauses = {};
    }
    // Aliases are stored only once every level was written without error.
    writer.keepAggregateAliases();
    // SQLLines and ClauseTexts change only after all levels succeed; a ConvertError leaves both as
    // they were.
    SQLLines = lines;
    ClauseTexts = clauses;
    return SQLLines;
}

} // namespace dorvane
