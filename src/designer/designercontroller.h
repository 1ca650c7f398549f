#pragma once

#include "designer/designerdialogs.h"
#include "designer/tablewindows.h"

#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

namespace dorvane {

class QbeGridController;
class TMyRelation;
class TTolmarColumn;
class TTolmarDoc;
class TTolmarDocs;
class TTolmarTable;
struct TTransferClass;

// Which commands of the designer may run now.  Commands whose windows the
// program does not have (document store, properties, print grouping,
// union definition, database structure, database relations, column
// visual properties, field options) are reported off, never faked.
struct DesignerButtons
{
    // Tool bar
    bool changeActive = false; // more than one document
    bool newDocument = true;
    bool deleteDocument = true;
    bool deleteAll = true;
    bool printGrouping = false;
    bool createUnion = false;
    bool calcField = false; // the document has a column
    bool databaseStructure = false;
    bool sqlScript = true;
    bool setAllRelations = false;
    bool properties = false;
    bool open = false;
    bool save = false;
    bool close = true;
    // Table menu
    bool hideTable = true;
    bool dataTypes = true;
    bool relationsWindow = false;
    bool setRelations = false;
    // Grid
    bool visualProperties = false; // row 0
    bool fieldOptions = false;     // row 5
    bool sqlCalculated = false;    // the SQL kind of "Add calculated field"
};

// The query designer without its window: the workspace of documents, the
// tables combo, the table windows on the table area (bounds and the type
// column only: the window draws them), relations by drag and drop, the
// documents' commands and the QBE grid below (QbeGridController).
//
// Every operation works on the active document.  A refusal raises an Error
// whose text is the message to show and leaves the document as it was.
class DesignerController : public QObject
{
    Q_OBJECT

public:
    // The context is the desktop's and must outlive the controller; the
    // controller points its table-window hook at itself (and clears it
    // again when destroyed).  dialogs answers the questions asked.
    DesignerController(TTransferClass *context, DesignerDialogs *dialogs,
                       QObject *parent = nullptr);
    // A designer over a workspace the caller keeps (the desktop's): its
    // context is the workspace's, its active document (a new one when it has
    // none) is shown, and the documents stay when the designer goes.
    DesignerController(TTolmarDocs &docs, DesignerDialogs *dialogs, QObject *parent = nullptr);
    ~DesignerController() override;

    TTransferClass *context() const { return m_context; }
    DesignerDialogs *dialogs() const { return m_dialogs; }
    TTolmarDocs &docs() const { return *m_docs; }
    TTolmarDoc *activeDoc() const;
    QbeGridController &grid() const { return *m_grid; }

    // Showing and closing ------------------------------------------------------
    // Before the window shows: with reload the tables combo is filled again
    // and the grid emptied; caption and buttons are brought up to date.
    void ShowDesigner(bool reload);
    // After the window closed: the active document's statement, built
    // afresh (refused with the generator's message when it cannot be), and
    // its query closed when the statement is not the one it last opened.
    QStringList CloseDesigner();
    // The statement shown by "Resulting SQL script".
    QStringList ResultingSql();

    // Tables combo -------------------------------------------------------------
    // The database's tables (the context's table list when it names some),
    // as the database spells them, sorted.
    void FillTablesCombo();
    const QStringList &tablesComboItems() const { return m_comboItems; }
    // The number of context entries, 25 once the combo has 26 items or more.
    int tablesDropDownCount() const;
    // A table picked in the combo: its window fitted to its names and
    // fields and placed beside the window placed last (see
    // tablewindow::nextPlace); nothing for a name already placed or empty.
    // A table the database does not have raises the engine's error naming
    // it; the document stays as it was.
    TTolmarTable *AddTableFromCombo(const QString &name);
    // The tables of the context list marked ";TRUE", in the list's order,
    // each placed as a table from the combo.
    void PlaceInitialTables();
    // What new windows are fitted and placed by: the width of a text
    // (tablewindow::fontTextWidth unless set) and the width of the table
    // area's view, where rows of windows wrap (the window keeps it).
    void setTextWidth(tablewindow::TextWidth textWidth) { m_textWidth = std::move(textWidth); }
    void setTableAreaWidth(int width) { m_areaWidth = width; }
    int tableAreaWidth() const { return m_areaWidth; }

    // Table windows --------------------------------------------------------------
    struct TableWindow
    {
        QRect bounds;
        bool typesShown = true;
    };
    // The windows of the active document's tables, in the document's order.
    std::vector<TTolmarTable *> tablesOnArea() const;
    // Null for a table without a window.
    const TableWindow *tableWindow(const TTolmarTable *table) const;
    // A window moved or sized by the user: the table's stored bounds follow,
    // and the document is no longer saved when they changed.
    void SetWindowBounds(TTolmarTable *table, const QRect &bounds);
    // Shows or hides the type column; the window widens or narrows with it.
    void ToggleDataTypes(TTolmarTable *table);
    // Removes the table with its columns and relations.  Refused, with no
    // change at all, when any of its columns may not be deleted.
    void HideTable(TTolmarTable *table);

    // Double click on the empty table area: the area fills the window, or
    // goes back.
    bool tableAreaMaximised() const { return m_areaMaximised; }
    void ToggleTableAreaMaximised() { m_areaMaximised = !m_areaMaximised; }

    // Relations ------------------------------------------------------------------
    // Whether the field of the source table may be dropped on the field of
    // the target (indices into their field lists).
    bool CanRelate(const TTolmarTable &source, int sourceField, const TTolmarTable &target,
                   int targetField) const;
    enum class DropResult { Refused, Added, Removed };
    // Adds source.field = target.field to the source's relations, or removes
    // it when it is there; an incompatible pair is refused.
    DropResult DropField(TTolmarTable *source, int sourceField, TTolmarTable *target,
                         int targetField);
    struct Arrow
    {
        TTolmarTable *source = nullptr;
        TTolmarTable *target = nullptr;
        const TMyRelation *relation = nullptr;
        RelationArrow shape;
    };
    // The arrows of every relation whose two windows and fields exist, from
    // the windows' bounds (area coordinates) and the first row shown in each
    // window (0 unless it scrolled).
    std::vector<Arrow>
    RelationArrows(const std::map<const TTolmarTable *, int> &topRows = {}) const;
    // Area y of the middle of a field row (1-based, 0 for the title).
    static int rowMiddle(const QRect &window, int row, int topRow = 0);

    // Columns from a table window --------------------------------------------------
    // A column on the table's field (index into its fields); it becomes the
    // grid's current column.
    TTolmarColumn *AddFieldColumn(TTolmarTable *table, int field);
    // One column per field, in the window's order.
    void AddAllColumns(TTolmarTable *table);

    // Documents --------------------------------------------------------------------
    // Makes the document active and shows its tables; nothing when it is.
    void SetActiveDocument(TTolmarDoc *doc);
    // A stored workspace replaced the documents: windows left of or above
    // the area come back to 0, the tables combo is filled again and the
    // active document (the first one) is shown afresh.
    void WorkspaceLoaded();
    DesignerButtons UpdateDesignerButtons() const;
    // Each asks the user (see DesignerDialogs); false when cancelled.
    bool AddNewDocument();
    bool DeleteActiveDocument();
    bool DeleteAllDocuments();
    bool ChangeActiveDocument();
    // "Tolmar Designer - " + the last stored name + " [" + active caption + "]".
    QString Caption() const;
    QString lastStoredName;

    // Print groups and union levels --------------------------------------------------
    // The document holds exactly P + 1 print groups, P the largest print
    // group of its visible, print-visible columns (0 when none).
    void AlignPrintGroups();
    // Moves a column to a union level.  Refused for a local calculated
    // column, a column a local calculated column reads and the graph's X
    // axis column above level 0.  A column that comes back to level 0
    // goes to the end of print group 0.
    void SetUnionLevel(TTolmarColumn *column, int level);
    // The level editor (print grouping, union definition) closed: the grid
    // and its union tabs show the new levels.
    void LevelWindowClosed();

signals:
    // Windows placed, removed, moved or resized, relations changed: repaint
    // the area.
    void tableAreaChanged();
    // Another document is active: the area and the grid show it.
    void activeDocumentChanged();
    void captionChanged();

private:
    void tableGridCreated(TTolmarTable &table);
    void placeNewWindow(TTolmarTable *table);
    void showTables();
    void startEmptiedDocument(TTolmarDoc *doc);
    void closeQueryWhenOutOfDate(TTolmarDoc *doc);
    void changed();

    TTransferClass *m_context;
    DesignerDialogs *m_dialogs;
    std::unique_ptr<TTolmarDocs> m_ownedDocs;
    TTolmarDocs *m_docs;
    std::unique_ptr<QbeGridController> m_grid;
    QStringList m_comboItems;
    std::map<const TTolmarTable *, TableWindow> m_windows;
    bool m_areaMaximised = false;
    tablewindow::TextWidth m_textWidth = tablewindow::fontTextWidth;
    int m_areaWidth = 804;
};

} // namespace dorvane
