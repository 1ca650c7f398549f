#pragma once

#include "expr/scanner.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace dorvane {

class TMyFieldDef;
class TTolmarDoc;

// What OK did: accepted, or the message to show and the stretch of the
// typed text to select.
struct CalcOutcome
{
    bool accepted = false;
    QString error;
    int selectionStart = 0;
    int selectionLength = 0;
};

// "Definition of calculated field" without its window: the field list of
// the document's tables, what a double click adds to the definition, and
// the SQL text OK makes of it.
//
// The fields are those the designer already read into the document's
// tables, which must outlive the definition; the database is asked only for
// its name style and literal style, once.  A row's text is made when it is
// asked for: a list window shows a screenful of thousands.
//
// OK re-writes the definition from its tokens, so that what reaches the
// server is SQL whatever the user typed: a listed field is written as the
// list writes it, a quoted part of any other name is quoted as a name, and
// every other string is a literal of the database ('O''Brien').
class CalcDefinition
{
public:
    // Characters the definition may hold as typed.
    static constexpr int kMaxLength = 255;

    // current: the column's definition, empty for a new column.
    CalcDefinition(const TTolmarDoc &doc, const QString &current);
    ~CalcDefinition();
    CalcDefinition(const CalcDefinition &) = delete;
    CalcDefinition &operator=(const CalcDefinition &) = delete;

    // Row 0 "Field list", then "TABLE.FIELD:Type" for every field of the
    // document's tables that SQL can compute with, table by table.
    int rowCount() const { return int(m_names.size()) + 1; }
    QString row(int row) const;
    QStringList rows() const;
    // The name of a field row as it goes into SQL (TABLE.FIELD, each part
    // quoted where the database needs it); empty for row 0.
    QString rowName(int row) const;
    // The list's hint after a click on the row: the row's text.
    QString hint(int row) const;
    // The definition after a double click on the row: a blank and the
    // row's name appended.  Nothing for row 0, or when the definition would
    // pass kMaxLength.
    std::optional<QString> appendRow(const QString &text, int row) const;

    const QString &previous() const { return m_previous; }

    // OK.  With shift the text is taken as it is; else it is checked as an
    // arithmetic expression (TExpParser) and re-written, each token followed
    // by a blank (a name or a parameter is one piece).  Refused when the check fails (the result is
    // then empty) or when the result passes 255 bytes of the program's code page.
    CalcOutcome accept(const QString &text, bool shift);
    // Cancel: the result is the previous definition.
    void cancel();
    const QString &result() const { return m_result; }

private:
    class Writer;

    // The listed name of a name typed as TABLE.FIELD (parts without
    // quotes), compared ignoring case where no spelling is the same;
    // empty when no row lists the field.
    QString listedName(const QStringList &parts) const;

    // The rows of one table: m_fields and m_names from first to first +
    // count.
    struct TableRows
    {
        QString base;
        int first = 0;
        int count = 0;
    };
    std::vector<TableRows> m_tables;
    std::vector<const TMyFieldDef *> m_fields;
    QStringList m_names; // m_names[i] is the name of row i + 1
    QString m_previous;
    QString m_result;
    TScanner m_scanner;
    std::unique_ptr<Writer> m_writer;
};

} // namespace dorvane
