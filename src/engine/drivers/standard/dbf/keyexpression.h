#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace dorvane {

// The values a key expression reads from one record.  Character fields
// arrive with their trailing blanks, as dBASE sees them.
class KeyRecord
{
public:
    virtual ~KeyRecord() = default;
    virtual QString text(int field) const = 0;
    virtual double number(int field) const = 0;
    virtual QDate date(int field) const = 0;
    virtual bool logical(int field) const = 0;
    virtual bool deleted() const = 0;
};

// What a field is to a key expression.
struct KeyField
{
    QString name;
    enum Kind { Text, Number, Date, Logical, Other } kind = Text;
    int width = 0; // characters of a text field
};

// A dBASE index key expression: field names, string and number literals,
// + and - (concatenation of text, arithmetic on numbers, days on dates),
// * and /, comparisons, .AND. .OR. .NOT., and the functions UPPER, LOWER,
// DTOS, DTOC, STR, SUBSTR, LEFT, RIGHT, TRIM, RTRIM, LTRIM, ALLTRIM, IIF,
// VAL and DELETED.  Types are checked when the text is parsed, so a key has
// one type for every record.
class KeyExpression
{
public:
    enum class Type { Text, Number, Date, Logical };

    struct Value
    {
        Type type = Type::Text;
        QString text;
        double number = 0;
        QDate date;
        bool logical = false;
    };

    // Throws DatabaseError with the expression and the reason.
    KeyExpression(const QString &text, const std::vector<KeyField> &fields);
    ~KeyExpression();
    KeyExpression(KeyExpression &&) noexcept;
    KeyExpression &operator=(KeyExpression &&) noexcept;

    const QString &text() const { return m_text; }
    Type type() const;
    // The fields the expression reads, in the order they first appear
    // (indexes into the field list it was parsed with).
    const std::vector<int> &fields() const { return m_fields; }
    // A bare field name: the index orders by that field alone.
    bool isSingleField() const;

    Value evaluate(const KeyRecord &record) const;

    // Text keys made by concatenation ("LAST+FIRST", "DTOS(D)+NAME") have
    // terms; a key on the first k fields is the value of the leading terms
    // that read only those fields.  Returns how many leading terms read
    // nothing but fields among the first fieldCount of fields().
    int termsCovering(int fieldCount) const;
    Value evaluateTerms(const KeyRecord &record, int termCount) const;

    struct Node;

private:
    QString m_text;
    std::unique_ptr<Node> m_root;
    std::vector<const Node *> m_terms;
    std::vector<int> m_fields;
};

// The bytes of a key, ordered as the values are when compared with memcmp
// (shorter keys first on a common prefix): text in the table's code page,
// numbers and dates as transformed big-endian doubles, logicals as T/F.
QByteArray sortableNumber(double value);
double fromSortableNumber(QByteArrayView bytes);

} // namespace dorvane
