/*
 * Reads a SELECT statement's tokens to learn, without the catalog, what its select list holds and
 * which tables its FROM clause names, and whether each result row is one row of one table.
 * analyzeSelect tokenizes the text, splits the select list at top-level commas into items through
 * parseItem, walks the FROM references with dottedName, then scans what follows for words that
 * merge or limit rows. tableOf maps an item back to one of those tables. withSelectColumns edits
 * by the shape's offsets, so the shape must come from the same sql text.
 */
#include "sqltext/sqlselectshape.h"

#include "sqltext/sqltokens.h"

namespace dorvane {

namespace {

bool isName(const SqlToken &t)
{
    return t.kind == SqlToken::Word || t.kind == SqlToken::QuotedName;
}

bool isAnyWord(const SqlToken &t, std::initializer_list<const char *> words)
{
    for (const char *w : words) {
        if (t.isWord(w))
            return true;
    }
    return false;
}

// Words that end the FROM clause or a table reference in it.
bool endsTableRef(const SqlToken &t)
{
    return isAnyWord(t, {"WHERE", "GROUP", "HAVING",  "ORDER", "UNION",    "EXCEPT", "INTERSECT",
                         "MINUS", "LIMIT", "OFFSET",  "FETCH", "ROWS",     "FOR",    "WINDOW",
                         "ON",    "USING", "JOIN",    "INNER", "LEFT",     "RIGHT",  "FULL",
                         "OUTER", "CROSS", "NATURAL", "PLAN",  "RETURNING"}) ||
           t.isSymbol(",") || t.isSymbol(";");
}

// Parses "name[.name...]" from i; returns the parts and moves i past them.
QStringList dottedName(const QList<SqlToken> &tokens, qsizetype &i)
{
    QStringList parts;
    while (i < tokens.size() && isName(tokens[i])) {
        parts.append(tokens[i].text);
        // A dot continues the name only when a name follows it, so "t.*" yields just ["t"] and
        // leaves i on the dot.
        if (i + 2 < tokens.size() && tokens[i + 1].isSymbol(".") && isName(tokens[i + 2])) {
            i += 2;
            continue;
        }
        ++i;
        break;
    }
    return parts;
}

SqlSelectShape::Item parseItem(const QList<SqlToken> &tokens, qsizetype from, qsizetype to)
{
    SqlSelectShape::Item item;
    item.start = tokens[from].start;
    // The span runs from the first token's start to the last token's end: for "a AS x" with tokens
    // at 7, 9 and 12, the last of length 1, length is 12 + 1 - 7 = 6.
    item.length = tokens[to - 1].start + tokens[to - 1].length - item.start;
    const qsizetype n = to - from;
    if (n == 1 && tokens[from].isSymbol("*")) {
        item.star = true;
        return item;
    }
    if (n == 3 && isName(tokens[from]) && tokens[from + 1].isSymbol(".") &&
        tokens[from + 2].isSymbol("*")) {
        item.star = true;
        item.qualifier = tokens[from].text;
        return item;
    }
    // The count starts at the "(" itself, so it reaches 0 at its matching ")"; text after that
    // other than an optional alias, as in "f(x) + 1", leaves the item neither plain nor a
    // function.
    if (n >= 3 && tokens[from].kind == SqlToken::Word && tokens[from + 1].isSymbol("(")) {
        // One call: its parentheses close before the end, then at most a
        // new name for it.
        qsizetype i = from + 1;
        int open = 0;
        for (; i < to; ++i) {
            open += tokens[i].isSymbol("(") ? 1 : tokens[i].isSymbol(")") ? -1 : 0;
            if (open == 0)
                break;
        }
        if (i < to) {
            ++i;
            if (i < to && tokens[i].isWord("AS"))
                ++i;
            QString alias;
            if (i < to && isName(tokens[i]))
                alias = tokens[i++].text;
            if (i == to) {
                item.function = tokens[from].text.toUpper();
                item.alias = alias;
            }
        }
        return item;
    }
    qsizetype i = from;
    const QStringList parts = dottedName(tokens, i);
    // Empty when the item opens with something other than a name, such as a literal; more than
    // three parts are not taken as a column.
    if (parts.isEmpty() || parts.size() > 3)
        return item;
    // The rest may only rename the column: [AS] alias.
    if (i < to && tokens[i].isWord("AS"))
        ++i;
    QString alias;
    if (i < to && isName(tokens[i]))
        alias = tokens[i++].text;
    // Anything left over, such as an operator or a second word, makes the item an expression: it
    // stays not plain, which later clears allColumns.
    if (i != to)
        return item;
    item.alias = alias;
    item.plain = true;
    item.column = parts.last();
    // The qualifier is the part just before the column: for s.t.c it is t.
    if (parts.size() > 1)
        item.qualifier = parts[parts.size() - 2];
    return item;
}

} // namespace

const SqlSelectShape::Table *SqlSelectShape::tableOf(const Item &item) const
{
    // An unqualified item resolves only when the FROM clause names exactly one table.
    if (item.qualifier.isEmpty())
        return tables.size() == 1 ? &tables.front() : nullptr;
    for (const Table &t : tables) {
        if (t.alias.compare(item.qualifier, Qt::CaseInsensitive) == 0)
            return &t;
    }
    // Aliases are matched first; a bare name matches by its last dotted section, so "s.t" answers
    // qualifier "t", and only for tables without an alias.
    for (const Table &t : tables) {
        if (t.alias.isEmpty() &&
            t.name.section(u'.', -1).compare(item.qualifier, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

SqlSelectShape analyzeSelect(const QString &sql)
{
    SqlSelectShape shape;
    QList<SqlToken> tokens = tokenizeSql(sql);
    // Trailing semicolons are dropped so that they do not count as text after the FROM clause.
    while (!tokens.isEmpty() && tokens.last().isSymbol(";"))
        tokens.removeLast();
    qsizetype i = 0;
    if (tokens.isEmpty() || !tokens[0].isWord("SELECT"))
        return shape;
    ++i;
    bool merges = false;
    if (i < tokens.size() && tokens[i].isWord("ALL")) {
        ++i;
    } else if (i < tokens.size() && tokens[i].isWord("DISTINCT")) {
        merges = true;
        ++i;
    }
    // A row-limiting prefix leaves the shape unparsed.
    if (i < tokens.size() && isAnyWord(tokens[i], {"TOP", "FIRST", "SKIP"}))
        return shape;

    // The select list, split at the commas outside parentheses.
    qsizetype itemStart = i;
    for (; i < tokens.size(); ++i) {
        const SqlToken &t = tokens[i];
        // Tokens inside parentheses belong to calls or subqueries, so their commas and FROMs do
        // not split the list.
        if (t.depth > 0)
            continue;
        if (t.isSymbol(",") || t.isWord("FROM")) {
            // An empty item, as in "SELECT , a" or "SELECT FROM t", gives up with parsed still
            // false.
            if (i == itemStart)
                return shape;
            shape.items.append(parseItem(tokens, itemStart, i));
            itemStart = i + 1;
            if (t.isWord("FROM"))
                break;
        }
    }
    // No top-level FROM: parsed stays false.
    if (i >= tokens.size())
        return shape;
    shape.fromOffset = tokens[i].start;
    ++i;

    // The FROM clause: table references joined by commas or JOIN.
    bool joined = false;
    bool extra = false; // words after a table reference and its alias
    bool expectTable = true;
    for (; i < tokens.size(); ++i) {
        const SqlToken &t = tokens[i];
        if (t.depth > 0)
            continue;
        // ON and USING are not here, so a join condition's tokens fall to the !expectTable branch
        // and set extra.
        if (isAnyWord(t, {"WHERE", "GROUP", "HAVING", "ORDER", "UNION", "EXCEPT", "INTERSECT",
                          "MINUS", "LIMIT", "OFFSET", "FETCH", "ROWS", "FOR", "WINDOW", "PLAN"}))
            break;
        if (t.isSymbol(",") || t.isWord("JOIN")) {
            joined = true;
            expectTable = true;
            continue;
        }
        if (!expectTable) {
            extra = true;
            continue;
        }
        if (!isName(t))
            return shape; // a derived table or a function
        SqlSelectShape::Table table;
        const qsizetype begin = i;
        const QStringList parts = dottedName(tokens, i);
        table.name = parts.join(u'.');
        table.parts = int(parts.size());
        table.written = sql.mid(tokens[begin].start,
                                tokens[i - 1].start + tokens[i - 1].length - tokens[begin].start);
        if (i < tokens.size() && tokens[i].depth == 0 && tokens[i].isWord("AS"))
            ++i;
        // A word that ends a reference, such as WHERE or JOIN, is not an alias; --i steps back so
        // that the loop's ++i lands on that token again.
        if (i < tokens.size() && tokens[i].depth == 0 && isName(tokens[i]) &&
            !endsTableRef(tokens[i]))
            table.alias = tokens[i].text;
        else
            --i;
        shape.tables.append(table);
        expectTable = false;
    }
    // What follows the FROM clause at the top level.
    const bool tail = i < tokens.size();
    for (; i < tokens.size(); ++i) {
        const SqlToken &t = tokens[i];
        // WHERE and ORDER are not merges, but they leave tail true, which still rules out
        // wholeTable.
        if (t.depth == 0 && isAnyWord(t, {"GROUP", "HAVING", "UNION", "EXCEPT", "INTERSECT",
                                          "MINUS", "LIMIT", "OFFSET", "FETCH", "ROWS", "WINDOW"}))
            merges = true;
    }
    if (shape.tables.isEmpty())
        return shape;
    shape.parsed = true;
    bool allColumns = true;
    for (const SqlSelectShape::Item &item : shape.items)
        allColumns = allColumns && (item.plain || item.star);
    // "SELECT a, b FROM t WHERE x = 1" is oneRowPerRow but not wholeTable; "SELECT DISTINCT a FROM
    // t" is neither.
    shape.oneRowPerRow = !joined && shape.tables.size() == 1 && !merges && allColumns;
    shape.wholeTable = shape.oneRowPerRow && !tail && !extra;
    return shape;
}

QString withSelectColumns(const QString &sql, const SqlSelectShape &shape, const QString &columns,
                          const QString &qualifier)
{
    // Blanks before FROM are dropped so the new columns follow the last item directly, with one
    // space before FROM.
    qsizetype listEnd = shape.fromOffset;
    while (listEnd > 0 && sql[listEnd - 1].isSpace())
        --listEnd;
    QString rewritten = sql.left(listEnd) + columns + u' ' + sql.mid(shape.fromOffset);
    // Every item lies before the inserted columns, so their offsets still hold; replacing from the
    // last item backwards keeps an earlier item's start valid when a replacement changes the
    // length.
    for (qsizetype i = shape.items.size() - 1; i >= 0; --i) {
        const SqlSelectShape::Item &item = shape.items[i];
        if (item.star && item.qualifier.isEmpty())
            rewritten.replace(item.start, item.length, qualifier + QStringLiteral(".*"));
    }
    return rewritten;
}

} // namespace dorvane
