/*
 * Writes identifiers into SQL. A name is left bare only when it starts with a letter, every
 * character is an ASCII letter of the folded case, a digit or an underscore, and it is no reserved
 * word; any other name is quoted. The reserved words sit in one sorted table that isReservedWord
 * searches without allocating, after upper-casing the candidate into a stack buffer. quoteAlways
 * does the bracketing and escaping, while quoteName and qualifiedName decide when to call it, and
 * qualifiedName quotes the schema and the name apart.
 */
#include "sqltext/sqlnames.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace dorvane {

namespace {

// Words the SQL servers the program talks to reserve (SQL-92 with the
// common additions of SQLite, PostgreSQL, Firebird and MySQL) and the words
// the query documents' names keep clear of (Firebird's own key words), in
// capitals and sorted for binary search: the program's one list.
constexpr std::array<std::string_view, 310> kReserved = {
    "ABSOLUTE",
    "ACTION",
    "ACTIVE",
    "ADD",
    "AFTER",
    "ALL",
    "ALLOCATE",
    "ALTER",
    "AND",
    "ANY",
    "ARE",
    "AS",
    "ASC",
    "ASCENDING",
    "ASSERTION",
    "AT",
    "AUTHORIZATION",
    "AUTO",
    "AUTOINC",
    "AUTOINCREMENT",
    "AVG",
    "BASE_NAME",
    "BEFORE",
    "BEGIN",
    "BETWEEN",
    "BIGINT",
    "BIT",
    "BLOB",
    "BOOLEAN",
    "BOTH",
    "BY",
    "BYTES",
    "CACHE",
    "CASCADE",
    "CASCADED",
    "CASE",
    "CAST",
    "CATALOG",
    "CHAR",
    "CHARACTER",
    "CHECK",
    "CHECK_POINT_LENGTH",
    "CLOSE",
    "COALESCE",
    "COLLATE",
    "COLLATION",
    "COLUMN",
    "COMMIT",
    "COMMITTED",
    "COMPUTED",
    "CONDITIONAL",
    "CONNECT",
    "CONNECTION",
    "CONSTRAINT",
    "CONSTRAINTS",
    "CONTAINING",
    "CONTINUE",
    "CONVERT",
    "CORRESPONDING",
    "COUNT",
    "CREATE",
    "CROSS",
    "CSTRING",
    "CURRENT",
    "CURRENT_DATE",
    "CURRENT_TIME",
    "CURRENT_TIMESTAMP",
    "CURRENT_USER",
    "CURSOR",
    "DATABASE",
    "DATE",
    "DAY",
    "DEALLOCATE",
    "DEBUG",
    "DEC",
    "DECIMAL",
    "DECLARE",
    "DEFAULT",
    "DEFERRABLE",
    "DEFERRED",
    "DELETE",
    "DESC",
    "DESCENDING",
    "DESCRIBE",
    "DESCRIPTOR",
    "DIAGNOSTICS",
    "DISCONNECT",
    "DISTINCT",
    "DO",
    "DOMAIN",
    "DOUBLE",
    "DROP",
    "ELSE",
    "END",
    "ENTRY_POINT",
    "ESCAPE",
    "EXCEPT",
    "EXCEPTION",
    "EXEC",
    "EXECUTE",
    "EXISTS",
    "EXIT",
    "EXTERNAL",
    "EXTRACT",
    "FALSE",
    "FETCH",
    "FILE",
    "FILTER",
    "FIRST",
    "FLOAT",
    "FOR",
    "FOREIGN",
    "FOUND",
    "FROM",
    "FULL",
    "FUNCTION",
    "GDSCODE",
    "GENERATOR",
    "GEN_ID",
    "GET",
    "GLOBAL",
    "GO",
    "GOTO",
    "GRANT",
    "GROUP",
    "GROUP_COMMIT_WAIT_TIME",
    "HAVING",
    "HOUR",
    "IDENTITY",
    "IF",
    "IMMEDIATE",
    "IN",
    "INACTIVE",
    "INDEX",
    "INDICATOR",
    "INITIALLY",
    "INNER",
    "INPUT",
    "INPUT_TYPE",
    "INSENSITIVE",
    "INSERT",
    "INT",
    "INTEGER",
    "INTERSECT",
    "INTERVAL",
    "INTO",
    "IS",
    "ISOLATION",
    "JOIN",
    "KEY",
    "LANGUAGE",
    "LAST",
    "LEADING",
    "LEFT",
    "LENGTH",
    "LEVEL",
    "LIKE",
    "LIMIT",
    "LOCAL",
    "LOGFILE",
    "LOG_BUFFER_SIZE",
    "LONG",
    "LOWER",
    "MANUAL",
    "MATCH",
    "MAX",
    "MAXIMUM_SEGMENT",
    "MERGE",
    "MESSAGE",
    "MIN",
    "MINUTE",
    "MODULE",
    "MODULE_NAME",
    "MONEY",
    "MONTH",
    "NAMES",
    "NATIONAL",
    "NATURAL",
    "NCHAR",
    "NEXT",
    "NO",
    "NOT",
    "NULL",
    "NULLIF",
    "NUMERIC",
    "NUM_LOG_BUFFERS",
    "OCTET_LENGTH",
    "OF",
    "OFFSET",
    "ON",
    "ONLY",
    "OPEN",
    "OPTION",
    "OR",
    "ORDER",
    "OUTER",
    "OUTPUT",
    "OUTPUT_TYPE",
    "OVERFLOW",
    "OVERLAPS",
    "PAD",
    "PAGE",
    "PAGES",
    "PAGE_SIZE",
    "PARAMETER",
    "PARTIAL",
    "PASSWORD",
    "PLAN",
    "POSITION",
    "POST_EVENT",
    "PRECISION",
    "PREPARE",
    "PRESERVE",
    "PRIMARY",
    "PRIOR",
    "PRIVILEGES",
    "PROCEDURE",
    "PROTECTED",
    "PUBLIC",
    "RAW_PARTITIONS",
    "RDB$DB_KEY",
    "READ",
    "REAL",
    "RECORD_VERSION",
    "REFERENCES",
    "RELATIVE",
    "RESERV",
    "RESERVING",
    "RESTRICT",
    "RETAIN",
    "RETURNING",
    "RETURNING_VALUES",
    "RETURNS",
    "REVOKE",
    "RIGHT",
    "ROLLBACK",
    "ROW",
    "ROWS",
    "SCHEMA",
    "SCROLL",
    "SECOND",
    "SECTION",
    "SEGMENT",
    "SELECT",
    "SESSION",
    "SESSION_USER",
    "SET",
    "SHADOW",
    "SHARED",
    "SINGULAR",
    "SIZE",
    "SKIP",
    "SMALLINT",
    "SNAPSHOT",
    "SOME",
    "SORT",
    "SPACE",
    "SQL",
    "SQLCODE",
    "SQLERROR",
    "SQLSTATE",
    "STABILITY",
    "STARTING",
    "STARTS",
    "STATISTICS",
    "SUBSTRING",
    "SUB_TYPE",
    "SUM",
    "SUSPEND",
    "SYSTEM_USER",
    "TABLE",
    "TEMPORARY",
    "THEN",
    "TIME",
    "TIMESTAMP",
    "TIMEZONE_HOUR",
    "TIMEZONE_MINUTE",
    "TO",
    "TRAILING",
    "TRANSACTION",
    "TRANSLATE",
    "TRANSLATION",
    "TRIGGER",
    "TRIM",
    "TRUE",
    "UNCOMMITTED",
    "UNION",
    "UNIQUE",
    "UNKNOWN",
    "UPDATE",
    "UPPER",
    "USAGE",
    "USER",
    "USING",
    "VALUE",
    "VALUES",
    "VARCHAR",
    "VARIABLE",
    "VARYING",
    "VIEW",
    "WAIT",
    "WHEN",
    "WHENEVER",
    "WHERE",
    "WHILE",
    "WITH",
    "WORK",
    "WRITE",
    "YEAR",
    "ZONE",
};
// The binary search in isReservedWord needs this order, so a word added out of place stops the
// build. A declared size larger than the list leaves empty views at the end, which break the order
// and fail this check, and a smaller size does not compile.
static_assert(std::is_sorted(kReserved.begin(), kReserved.end()));

bool isBareChar(QChar c, SqlNames::Fold fold)
{
    // With Fold::Upper only A-Z pass, and with any other fold only a-z. A letter of the other case
    // forces quoting, so under Upper CUSTOMER stays bare while Customer is quoted.
    const QChar first = fold == SqlNames::Fold::Upper ? u'A' : u'a';
    const QChar last = fold == SqlNames::Fold::Upper ? u'Z' : u'z';
    return (c >= first && c <= last) || (c >= u'0' && c <= u'9') || c == u'_';
}

} // namespace

// Called for every name a statement or a field list writes: compared in
// place, without making a string.  The words are ASCII, so a name with any
// other character is none of them.
bool SqlNames::isReservedWord(QStringView word)
{
    // No word in the table is longer than 32 characters, so longer names are rejected at once and
    // the rest fit the fixed stack buffer.
    constexpr qsizetype kLongest = 32;
    if (word.isEmpty() || word.size() > kLongest)
        return false;
    std::array<char, kLongest> upper;
    for (qsizetype i = 0; i < word.size(); ++i) {
        char16_t c = word[i].unicode();
        // Only a-z is shifted to capitals; other ASCII characters such as $ and _ are copied as
        // they are, so rdb$db_key becomes RDB$DB_KEY and is found.
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - (u'a' - u'A'));
        else if (c > 0x7f)
            return false;
        upper[size_t(i)] = char(c);
    }
    // The view covers only the filled part of the buffer, and the match is exact, so ORDERS is not
    // reserved although ORDER is.
    return std::binary_search(kReserved.begin(), kReserved.end(),
                              std::string_view(upper.data(), size_t(word.size())));
}

QString SqlNames::quoteName(const QString &name, Fold fold, QChar open, QChar close)
{
    // A leading digit would not parse as an identifier, so such names are
    // quoted as well.
    const bool bare =
        !name.isEmpty() && name.front().isLetter() &&
        std::all_of(name.begin(), name.end(), [fold](QChar c) { return isBareChar(c, fold); }) &&
        !isReservedWord(name);
    // isLetter alone would admit non-ASCII letters, but the all_of check limits every character to
    // isBareChar. A leading underscore is not a letter, so _x is quoted, and an empty name is
    // never bare. The reserved test ignores case: under the lower fold, select passes the
    // character test but is still quoted.
    return bare ? name : quoteAlways(name, open, close);
}

QString SqlNames::quoteAlways(const QString &name, QChar open, QChar close)
{
    QString text;
    // This reserves room for the brackets only; each doubled close character grows the text past
    // it.
    text.reserve(name.size() + 2);
    text += open;
    for (QChar c : name) {
        text += c;
        // Only the close character is doubled, never the open one: with [ and ], a]b becomes
        // [a]]b], and with a double quote on both sides say"hi becomes "say""hi".
        if (c == close)
            text += c;
    }
    text += close;
    return text;
}

QString SqlNames::qualifiedName(const QString &schema, const QString &name, Fold fold, QChar open,
                                QChar close)
{
    if (schema.isEmpty())
        return quoteName(name, fold, open, close);
    // Schema and name are quoted separately, each by its own decision: schema Sales and name ORDER
    // under Fold::Upper give "Sales"."ORDER" with double quotes, and a dot inside either name
    // stays within its quotes instead of reading as the separator.
    return quoteName(schema, fold, open, close) + u'.' + quoteName(name, fold, open, close);
}

} // namespace dorvane
