#pragma once

#include "dbaccess/findstate.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>

namespace dorvane {

class DataSet;
class TDorvaneForm;
class TFindDlg;

// The Find button of each pane: the pane's find dialog on its table
// (a filter) or query (conditions in the generated WHERE line, those on
// aggregate columns in its HAVING line, the original lines restored when
// the conditions go).
class FindCommands : public QObject
{
    Q_OBJECT
public:
    explicit FindCommands(TDorvaneForm &form);
    ~FindCommands() override;

    void LFindBtnClick(int side);

    // Rows per page of the find dialog on a screen of that width.
    static int rowsPerPage(int screenWidth);

    // The values the pane's find dialog remembers, kept with the pane; a
    // restored pane hands them back before its first Find.
    FindState findState(int side) const;
    void restoreFindState(int side, const FindState &state);

    TFindDlg &dialog(int side) const { return *m_panes[size_t(side)].dialog; }

private:
    struct Pane
    {
        TFindDlg *dialog = nullptr;
        const DataSet *prepared = nullptr; // the data set the rows were made for
        QString tableName;
        QString baseWhere;  // the query's WHERE line before any condition
        QString baseHaving; // and its HAVING line
        // The query's statement as the last search left it.
        QStringList searchedSql;
        FindState pending; // restored values waiting for the rows
        bool hasPending = false;
    };

    TDorvaneForm &m_form;
    std::array<Pane, 2> m_panes;
};

} // namespace dorvane
