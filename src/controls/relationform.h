#pragma once

#include "dbaccess/relations.h"

#include <QDialog>
#include <functional>

class QPushButton;

namespace dorvane {

class Database;
class TStyleGrid;

// Applies the rules whose heading rows lie in [firstRow, lastRow].
using RelationApply =
    std::function<RelationApplyResult(const TDBRelations &relations, int firstRow, int lastRow)>;

// "TABLE: Referential integrity": a table's rules, masters first, each
// with its actions and field pairs; Set (only with an apply command)
// applies the rules whose headings are selected.
class TTolmarRelationForm : public QDialog
{
    Q_OBJECT
public:
    // relations must already be read; the form lays them out.
    TTolmarRelationForm(TDBRelations &relations, const QString &tableName, RelationApply apply,
                        QWidget *parent = nullptr);

    TStyleGrid *grid() const { return m_grid; }
    QPushButton *setButton() const { return m_setBtn; }
    const RelationGrid &layout() const { return m_layout; }
    // Relations added by Set since the window opened.
    int added() const { return m_added; }

private:
    void fillGrid();
    void updateSetButton();
    void setClick();

    TDBRelations &m_relations;
    RelationApply m_apply;
    RelationGrid m_layout;
    TStyleGrid *m_grid = nullptr;
    QPushButton *m_setBtn = nullptr;
    int m_added = 0;
};

// Reads the table's rules from the database and shows them modally; a
// table without rules is said so and no window opens.  True when Set
// added any relation.  Errors are the reader's.
bool showRelationForm(Database &database, const QString &tableName, const RelationApply &apply,
                      QWidget *parent);

} // namespace dorvane
