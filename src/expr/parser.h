#pragma once

#include <QString>
#include <QStringList>

namespace dorvane {

class TScanner;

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

    TScanner &m_scanner;
};

// Syntax check of an arithmetic expression over fields, parameters and
// literals (the SQL calculated fields).  With a field list, every field a
// name refers to must be one of them (compared upper-cased).
class TExpParser : public TParser
{
public:
    explicit TExpParser(TScanner &scanner, const QStringList &fields = {});

    const QStringList &Fields() const { return m_fields; }
    void SetFields(const QStringList &fields);

    // Checks the scanner's source from its current position to the end.
    void Check();

private:
    void expression();
    void term();
    void factor();
    void name();

    QStringList m_fields;
};

} // namespace dorvane
