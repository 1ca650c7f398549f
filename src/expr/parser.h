#pragma once

#include "common/errors.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace dorvane {

class TScanner;
class WhereSqlWriter;

// A syntax error with the stretch of the source to show the user: from the
// first non-blank after the last accepted token to where the scanner
// stopped.  Offsets count characters of the scanner's source.
class SyntaxError : public ConvertError
{
public:
    SyntaxError(QString message, int start, int end)
        : ConvertError(std::move(message)), m_start(start), m_end(end)
    {}
    int start() const noexcept { return m_start; }
    int end() const noexcept { return m_end; }

private:
    int m_start;
    int m_end;
};

// Base of the recursive-descent checkers that read tokens from a scanner.
class TParser
{
public:
    explicit TParser(TScanner &scanner) : m_scanner(scanner) {}
    virtual ~TParser() = default;

    TScanner &Scanner() const { return m_scanner; }

protected:
    // "Illegal token! Expected " followed by what was expected.
    [[noreturn]] void Error(const QString &expected) const;

    // The span helpers of checkers that report where they failed.  Begin
    // marks the scanner's position as accepted; Accept matches a token and
    // moves the mark past it.
    void Begin();
    void Accept(int code);
    int AcceptedEnd() const { return m_acceptedEnd; }
    // Where the failing stretch starts: the first non-blank (tabs, line
    // ends, spaces and other control characters) after the accepted end.
    int FailStart() const;
    // "Illegal token! Expected " + expected, from FailStart to where the
    // scanner stopped.
    [[noreturn]] void Fail(const QString &expected) const;
    // Any other conversion error (the scanner's own, a value a writer
    // cannot write) with the same stretch.
    [[noreturn]] void Rethrow(const ConvertError &error) const;

    // Runs a check from the scanner's position and gives the SQL form its
    // Put calls made; every error leaves as a SyntaxError, and the SQL form
    // is then dropped.
    QString RunCheck(const std::function<void()> &check);
    // A piece of the SQL form; each is followed by a blank.
    void Put(const QString &piece);

    // The rest of a name whose first token, starting at start, was
    // accepted (tokens and parts hold it): an optional "." and a second
    // part, an identifier or a string (its parts without delimiters).  The
    // whole name as written, upper-cased, must be one of accepted, unless
    // that is null; else "Illegal token! Expected Identifier" over it.
    void ReadName(int start, QStringList &tokens, QStringList &parts, const QStringList *accepted);

    TScanner &m_scanner;

private:
    int m_acceptedEnd = 0;
    QString m_sql;
};

// Syntax check of an arithmetic expression over fields, parameters and
// literals (the SQL calculated fields), and its SQL form.
//
//   Expression := Term { ( "+" | "-" ) Term }
//   Term       := Factor { ( "*" | "/" ) Factor }
//   Factor     := [ "+" | "-" ] ( Numeric | Integer | Float | string
//                 | "(" Expression ")" | ":" ( Identifier | string ) | Name )
//   Name       := ( Identifier | string ) [ "." ( Identifier | string ) ]
//                 (a string is a name only when a "." follows it)
//
// With a field list, every name (one identifier, or two parts joined by "."
// as written) must be one of them, compared upper-cased.
class TExpParser : public TParser
{
public:
    explicit TExpParser(TScanner &scanner, const QStringList &fields = {});

    const QStringList &Fields() const { return m_fields; }
    void SetFields(const QStringList &fields);

    // How the SQL form is written; without one (the default) the text is
    // only checked.  The writer must outlive the checks.
    void SetWriter(const WhereSqlWriter *writer) { m_writer = writer; }

    // Checks the scanner's source from its current position to the end.
    // With a writer, returns the SQL form: the pieces in order (a name and
    // a parameter are one piece each), each followed by a blank; else an
    // empty text.  Errors are SyntaxError, the scanner's own included.
    QString Check();

private:
    void expression();
    void term();
    void factor();
    void name(int start, QStringList tokens, QStringList parts);
    // The token just accepted, through the writer when there is one.
    void putToken();

    QStringList m_fields;
    const WhereSqlWriter *m_writer = nullptr;
};

} // namespace dorvane
