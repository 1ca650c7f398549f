#pragma once

#include "dbaccess/findconditions.h"
#include "dbaccess/findstate.h"
#include "dialogs/inputdlg.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QToolButton>
#include <functional>
#include <optional>
#include <vector>

class QIODevice;
class QPainter;

namespace dorvane {

class DataSet;
class Field;
class FindValueEdit;
class TCustomLookupArea;

// The remembered values of the dialog, one entry per row position.
using TOldValues = FindState;

// One row of the find dialog: the field it searches and how it shows.
struct TFindRow
{
    static constexpr int kMaxLabelLength = 40;

    // The field's name in the data set; a row whose name the data set does
    // not know is looked up by its label.
    QString fieldName;
    // Show labelName instead of the field name.
    bool useLabels = false;
    QString labelName;
    // The name of a lookup area of the dialog's owner: a copy of it serves
    // the row's value edit.
    QString lookupName;
    // When not empty, the row starts a page of that name.
    QString pageName;
    // A separating line after the row.
    bool lineBreak = false;
};

// Asks for search criteria on the fields of a data set, one row per field
// (an operator and a value, or an advanced condition written in the
// condition window), and turns them into one condition: a filter of the
// data set, or an addition to the WHERE line of a query's generated
// statement.  The window is an input dialog built at each run; the rules
// live in FindConditions.
class TFindDlg : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxRows = FindState::kMaxRows;

    explicit TFindDlg(QObject *owner = nullptr);
    ~TFindDlg() override;

    // Properties
    bool caseSensitive() const { return m_caseSensitive; }
    void setCaseSensitive(bool on) { m_caseSensitive = on; }
    // Conditions in the filter language (quoted with the single quote), or
    // in SQL (the double quote in the dialog, the database's literals in
    // the statement).
    bool forFiltering() const { return m_forFiltering; }
    void setForFiltering(bool on) { m_forFiltering = on; }
    QChar quoteChar() const { return FindConditions::valueQuote(m_forFiltering); }
    // Marks names are quoted with in SQL; a pair other than the double
    // quote (MS Access's brackets) replaces the database's own.
    QString startQuotationMark() const { return m_startQuote; }
    void setStartQuotationMark(const QString &mark) { m_startQuote = mark; }
    QString endQuotationMark() const { return m_endQuote; }
    void setEndQuotationMark(const QString &mark) { m_endQuote = mark; }
    QFont font() const { return m_font; }
    void setFont(const QFont &font) { m_font = font; }
    DataSet *dataSet() const { return m_dataSet; }
    void setDataSet(DataSet *dataSet) { m_dataSet = dataSet; }
    bool allowFind() const { return m_allowFind; }
    void setAllowFind(bool on) { m_allowFind = on; }
    // The "..." button that opens the condition window (SQL only).
    bool allowAdvancedFind() const { return m_allowAdvancedFind; }
    void setAllowAdvancedFind(bool on) { m_allowAdvancedFind = on; }
    // Only fields whose values can be typed get rows (see
    // FindConditions::isSearchable).
    bool limitedFields() const { return m_limitedFields; }
    void setLimitedFields(bool on) { m_limitedFields = on; }

    // Events
    std::function<void(TFindDlg &)> onClearAll;
    // See CreateCondHook.
    std::function<void(TFindDlg &, bool advanced, QString &fieldName, QString &operation,
                       QString &expression)>
        onCreateCond;
    // Finds a row's field in place of the data set.
    std::function<void(TFindDlg &, const QString &fieldName, Field *&field)> onGetField;
    // Painting of a value edit without the focus; by default an edit with a
    // lookup shows the lookup's description after the value.
    std::function<void(TFindDlg &, const QString &name, TDLGItem &item, bool &handled,
                       const QString &text, const QRect &rect, QPainter &painter, QWidget *control)>
        onPaintCtrl;
    // Where messages go; the program's exception window when not set.
    std::function<void(const QString &message)> errorHandler;

    // Shows the window (the first kMaxRows rows); on OK the conditions are
    // built.  False on Cancel, and when a row's field cannot be found (the
    // message says which).
    bool Execute();
    // Execute on dataSet (which becomes the dialog's data set), then
    // applies the condition to it.  In SQL mode to a query's generated
    // statement: to its WHERE line lineIndex, starting from baseText, and
    // the conditions on aggregate columns to the HAVING line of the same
    // level, starting from baseHaving (the query's line as it is now when
    // not given).  When filtering, as its filter, baseText AND the
    // condition, the data set read anew first, so that the search sees
    // what others changed meanwhile.  A condition the database or the filter
    // rejects leaves the data set as it was (the base lines back and the
    // query open on them, or the previous filter) and the message is shown.
    // True when the condition is in force.
    bool FindIn(DataSet *dataSet, int lineIndex, const QString &baseText,
                const std::optional<QString> &baseHaving = std::nullopt);

    TFindRow &AddRow();
    void DeleteRow(int index);
    int RowCount() const { return int(m_rows.size()); }
    TFindRow &Rows(int index);
    // Removes every row and the remembered values.
    void ClearRows();
    // One row per searchable field of the data set (only visible ones when
    // asked), labelled with the display label.  Every field gets a row;
    // Execute shows the first kMaxRows.
    void RowsFromDataSet(DataSet *dataSet, bool visibleOnly);

    // The remembered values (see FindState).  A state that does not read
    // is dropped: the values are cleared and the stream error passed on.
    void SaveState(QIODevice &stream);
    void LoadState(QIODevice &stream);
    const FindState &oldValues() const { return m_state; }
    void setOldValues(const FindState &state) { m_state = state; }

    // After OK: every condition joined (what FindIn applies), and the same
    // in display lines.  In SQL mode on a generated statement the
    // conditions on aggregate columns are apart, in HavingText.
    const QString &ConditionText() const { return m_conditionText; }
    const QString &HavingText() const { return m_havingText; }
    const QStringList &ConditionLines() const { return m_conditionLines; }
    // A filter built on the last OK compares text without regard to case.
    bool caseInsensitiveFilter() const { return m_caseInsensitive; }

    // The conditions' rules as the next run will use them (the data set's
    // database and format settings).
    FindConditions conditions() const;
    // The input dialog the window is built with, and while it runs its
    // "Delete all" button.
    TInputDLG &inputDialog() { return m_dialog; }
    QToolButton *deleteAllButton() const { return m_deleteAll; }

private:
    struct ShownRow
    {
        int row = 0;
        FindField field;
        QString label;
        QString hint;
    };

    std::optional<FindField> resolveField(const TFindRow &row) const;
    void report(const QString &message);
    void buildWindow();
    void addRowItems(const ShownRow &shown, bool advanced, bool withButton);
    void windowShown();
    void attachLookup(const ShownRow &shown, QWidget *window);
    void deleteAll();
    void editAdvanced(int row);
    void acceptRows();
    const ShownRow *shownRow(int row) const;
    QStringList fieldListEntries() const;
    void paintValue(const QString &name, TDLGItem &item, bool &handled, const QString &text,
                    const QRect &rect, QPainter &painter, QWidget *control);

    bool m_caseSensitive = false;
    bool m_forFiltering = true;
    QString m_startQuote = QStringLiteral("\"");
    QString m_endQuote = QStringLiteral("\"");
    QFont m_font;
    QPointer<DataSet> m_dataSet;
    bool m_allowFind = true;
    bool m_allowAdvancedFind = true;
    bool m_limitedFields = true;

    std::vector<TFindRow> m_rows;
    FindState m_state;
    QString m_conditionText;
    QString m_havingText;
    QStringList m_conditionLines;
    bool m_caseInsensitive = false;

    TInputDLG m_dialog;
    // While a run lasts: the rows on view and the rules they follow.
    std::vector<ShownRow> m_shown;
    FindConditions m_run;
    QPointer<QToolButton> m_deleteAll;
};

} // namespace dorvane
