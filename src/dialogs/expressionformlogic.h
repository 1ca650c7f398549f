#pragma once

#include "engine/fieldtype.h"
#include "expr/regionalsettings.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace dorvane {

class WhereSqlWriter;

// One entry of the operator list: the text it inserts and the stretch of
// that text selected afterwards, so that typing replaces it.
struct ExpressionOperator
{
    QString text;
    int placeholderStart = -1; // -1: nothing to select
    int placeholderLength = 0;
};

// A field the designer offers: its name as it goes into SQL (qualified and
// quoted by the caller) and its type.
struct ConditionField
{
    QString name;
    FieldType type = FieldType::Unknown;
};

// The condition text after an insertion, and what to select in it.
struct MemoEdit
{
    QString text;
    int selectionStart = 0;
    int selectionLength = 0;
};

// What OK did: accepted, or the message to show and the stretch of the text
// to select.
struct ExpressionOutcome
{
    bool accepted = false;
    QString error;
    int selectionStart = 0;
    int selectionLength = 0;
};

// The condition window without its widgets: the operator and field lists,
// what the buttons insert into the condition, and what OK makes of it.
class ExpressionFormLogic
{
public:
    static constexpr int kMaxLength = 32000;

    ExpressionFormLogic();
    ~ExpressionFormLogic();

    // The value quote character, which the operator texts use and strings
    // are read between.  The double quote unless set.
    QChar quoteChar() const { return m_quoteChar; }
    void setQuoteChar(QChar c) { m_quoteChar = c; }
    QList<ExpressionOperator> operators() const;

    // The true and the false word in one text, separated by ";" or "/"
    // (see TWhereParser::SetTrueFalse).
    void setTrueFalse(const QString &words) { m_trueFalse = words; }

    // The date order typed dates are read in; the system's unless set.
    void setRegionals(const RegionalSettings &settings) { m_regionals = settings; }
    // How the SQL form is written; without one, in the condition's own
    // notation (see TWhereParser).
    void setSqlWriter(std::shared_ptr<const WhereSqlWriter> writer);
    // The most bytes of the program's code page the SQL form may take; 0
    // for no limit.
    void setSqlByteLimit(int bytes) { m_sqlByteLimit = bytes; }
    int sqlByteLimit() const { return m_sqlByteLimit; }

    // The visible field list: entries "NAME:Type" (anything after a second
    // ":" is shown too); a double-click inserts the part before the first
    // ":".
    const QStringList &fieldList() const { return m_fieldList; }
    void setFieldList(const QStringList &entries) { m_fieldList = entries; }
    // The names a condition may use.
    const QStringList &varList() const { return m_varList; }
    void setVarList(const QStringList &names) { m_varList = names; }
    // The names of the field list entries join the accepted names.
    void acceptListedNames();
    // The designer's fields: those of unknown, bytes, var-bytes, blob, memo
    // and graphic type are left out; the others become the accepted names
    // and the entries "NAME:Type".
    void setDocumentFields(const QList<ConditionField> &fields);
    static QString entryName(const QString &entry);

    // A new run: the caption is the active field's "NAME:Type"; the
    // condition starts as currentText, or as the active field's name.
    // Both results are cleared.
    void open(const QString &caption, const QString &currentText);
    const QString &caption() const { return m_caption; }
    const QString &activeFieldName() const { return m_activeField; }
    const QString &initialText() const { return m_initialText; }

    // The text after appending an operator, a field list entry's name or
    // the active field's name, each after a blank when the text is not
    // empty.  Nothing when the result would pass kMaxLength.
    std::optional<MemoEdit> insertOperator(const QString &text, int index) const;
    std::optional<MemoEdit> insertField(const QString &text, const QString &entry) const;
    std::optional<MemoEdit> insertActiveField(const QString &text) const;

    // OK.  With shift the SQL form is the text as it is; else, with check,
    // the text is checked and re-assembled; else taken as it is.  Refused
    // when the check fails (the SQL form is then cleared) or when the SQL
    // form passes the byte limit.
    ExpressionOutcome accept(const QString &text, bool shift, bool check);
    // Delete: both forms empty.
    void clear();

    const QString &displayText() const { return m_displayText; }
    const QString &sqlText() const { return m_sqlText; }

private:
    std::optional<MemoEdit> append(const QString &text, const QString &added, int selectionStart,
                                   int selectionLength) const;

    QChar m_quoteChar = u'"';
    QString m_trueFalse;
    RegionalSettings m_regionals;
    std::shared_ptr<const WhereSqlWriter> m_writer;
    int m_sqlByteLimit = 0;
    QStringList m_fieldList;
    QStringList m_varList;
    QString m_caption;
    QString m_activeField;
    QString m_initialText;
    QString m_displayText;
    QString m_sqlText;
};

} // namespace dorvane
