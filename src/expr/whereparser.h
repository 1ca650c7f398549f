#pragma once

#include "expr/parser.h"
#include "expr/regionalsettings.h"
#include "sqltext/sqlliteral.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

namespace dorvane {

// How the SQL form of a condition writes its pieces.  The checker follows
// every piece with one blank.  This base class keeps the condition's own
// notation: each token as written, dates as "month/day/year" and the true
// and false words as "TRUE" and "FALSE", all in double quotes.
class WhereSqlWriter
{
public:
    virtual ~WhereSqlWriter() = default;

    // Key words, operators, brackets, commas and the words of a CAST type.
    virtual QString token(const QString &text) const;
    // An Integer or a Float as written, with the scanner's decimal separator.
    virtual QString number(const QString &text, QChar decimalsDelimiter) const;
    // A string value; text keeps its delimiters.
    virtual QString string(const QString &text) const;
    // A field: tokens as written (TABLE.FIELD is one token, TABLE."Field"
    // three) and the name's parts without dots or delimiters.
    virtual QString name(const QStringList &tokens, const QStringList &parts) const;
    // A date value read from the token text.
    virtual QString date(const QDate &date, const QString &text) const;
    // The true or the false word.
    virtual QString boolean(bool value) const;
    // The descriptor of a parameter after its colon, delimiters kept.
    virtual QString parameter(const QString &text) const;
};

// A string token's text without its delimiters, a delimiter doubled inside
// it read as one.
QString stringBody(const QString &text);

// The name of a field in SQL: upper-cased, and in double quotes unless it
// is a plain identifier (see SqlNames::quoteName).
QString upperQuotedName(const QString &name);

// The SQL form for one database kind: values as the kind's literals (see
// sqlLiteral), names through a quoting function part by part, and the
// comparisons "!=", "!<" and "!>" as "<>", ">=" and "<=", which every
// server reads.
class LiteralWhereSqlWriter : public WhereSqlWriter
{
public:
    using NameQuoter = std::function<QString(const QString &)>;

    explicit LiteralWhereSqlWriter(const SqlLiteralStyle &style,
                                   NameQuoter quoter = upperQuotedName);

    QString token(const QString &text) const override;
    QString number(const QString &text, QChar decimalsDelimiter) const override;
    QString string(const QString &text) const override;
    QString name(const QStringList &tokens, const QStringList &parts) const override;
    QString date(const QDate &date, const QString &text) const override;
    QString boolean(bool value) const override;
    QString parameter(const QString &text) const override;

private:
    SqlLiteralStyle m_style;
    NameQuoter m_quoter;
};

// The syntax check of one SQL condition, as written in a criteria cell of
// the designer or an advanced row of the find dialog, and its SQL form.
//
//   Where     := [ List ] end
//   List      := Clause { ( AND | OR ) Clause }
//   Clause    := [ NOT ] Predicate
//   Predicate := Expr Tail
//              | Expr, when AND or OR follows (a boolean field)
//              | "(" List ")", when the end, ")", AND or OR follows
//   Tail      := Compare Expr | IS [ NOT ] NULL
//              | [ NOT ] ( BETWEEN Expr AND Expr | LIKE Expr | CONTAINING Expr
//                        | STARTING [ WITH ] Expr | IN "(" Value { "," Value } ")" )
//   Expr      := [ "+" | "-" ] Term { ( "+" | "-" ) Term }
//   Term      := Factor { ( "*" | "/" ) Factor }
//   Factor    := Integer | Float | Date | string | Name | ":" string
//              | ( SUM | MIN | MAX | COUNT | AVG | UPPER | LOWER ) "(" Expr ")"
//              | COUNT "(" "*" ")" | CAST "(" Expr AS Type ")" | "(" Expr ")"
//   Name      := ( Identifier | string ) [ "." ( Identifier | string ) ]
//                (a string with no "." after it is a value, unless it is
//                one of the accepted names as written, delimiters included)
//   Value     := [ "+" | "-" ] ( Integer | Float ) | string | Date
//
// Every name (one identifier, or two parts joined by ".") must be one of the
// accepted names, compared upper-cased; with none accepted, no name is.  An
// identifier equal to the true or the false word is a boolean value, not a
// name.  Errors are SyntaxError "Illegal token! Expected " + what
// ("valid date" for a Date token that names no day).
class TWhereParser : public TParser
{
public:
    // Sets the scanner's reserved words to ReservedWordList(): the grammar
    // reads key words by their codes.  Strings are read as SQL writes them:
    // in the scanner's delimiter or in the other quote (single or double),
    // a delimiter doubled inside one standing for itself ('O''Neil').
    explicit TWhereParser(TScanner &scanner);

    // "OR", "AND", ..., "CAST": codes TokReservedWord and up, in this order.
    static const QStringList &ReservedWordList();

    // The true and the false word from one text, separated by ";" or "/"
    // ("YES;NO"); both upper-cased.  An empty text sets none.
    void SetTrueFalse(const QString &words);
    const QString &TrueWord() const { return m_trueWord; }
    const QString &FalseWord() const { return m_falseWord; }

    // The date order Date tokens are read in (the separator is the
    // scanner's); the system's unless set.
    void SetRegionals(const RegionalSettings &settings) { m_regionals = settings; }

    // How the SQL form is written; nullptr (the default) keeps the
    // condition's own notation.  The writer must outlive the checks.
    void SetWriter(const WhereSqlWriter *writer) { m_writer = writer; }

    // Checks the scanner's source from its position to the end and returns
    // the SQL form: the pieces in order, each followed by a blank; empty for
    // an empty source.  Throws SyntaxError, also for the scanner's own
    // errors, and leaves the scanner where it stopped.
    QString Check(const QStringList &acceptedNames);

private:
    enum class Kind { Value, Condition };

    Kind conditionList(int depth);
    Kind clause(int depth);
    Kind predicate(int depth);
    void tail(int depth);
    Kind expression(int depth, bool standalone);
    Kind term(int depth, bool standalone);
    Kind factor(int depth, bool standalone);
    void castType();
    void value();
    void name(int start, QStringList tokens, QStringList parts);

    int peek();
    bool isBooleanWord(bool *value);
    QDate readDate(const QString &text);

    const WhereSqlWriter &writer() const;

    QString m_trueWord;
    QString m_falseWord;
    RegionalSettings m_regionals;
    const WhereSqlWriter *m_writer = nullptr;
    QStringList m_accepted;
};

} // namespace dorvane
