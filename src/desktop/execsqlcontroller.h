#pragma once

#include "dbaccess/databasestructure.h"

#include <QString>
#include <functional>
#include <memory>

namespace dorvane {

class Database;

// The work of the SQL window without its widgets: the structure tree of
// the database, what a double click on a field puts where, reading script
// files, and running a script through the hook the program plugs in.
//
// Three forms: Script ("Execute SQL": editor, tree and Execute), Structure
// (the designer's "Database structure": the tree alone, whose double click
// goes to the caller), and StructureForExpression (the field properties'
// one: the same, inserting only while "Update SQL expression" is checked).
class ExecSqlController
{
public:
    enum class Mode { Script, Structure, StructureForExpression };

    // What running a script came to.  errorLine counts from 1 within the
    // text that was run; 0 when the error has no line (the connection
    // failed, the script was cancelled).
    struct RunOutcome
    {
        bool finished = false; // every statement ran
        int errorLine = 0;
        QString message; // the first error; empty when cancelled
    };
    // Told as statements run (done of total, in any unit the runner
    // counts); false when the user cancelled, and the run should stop.
    using Progress = std::function<bool(qint64 done, qint64 total)>;
    // Runs a script on the database and tells how it went; throws only for
    // what stops it before any statement (the error is shown as it is).
    using RunHook = std::function<RunOutcome(Database &database, const QString &text,
                                             const Progress &progress)>;

    // What the window does after Execute.
    struct RunReport
    {
        bool ran = false; // something was run (an empty text runs nothing)
        bool finished = false;
        int editorLine = -1; // the line to mark, counted from 0 in the editor
        QString message;     // what to tell the user; empty: nothing
    };

    ExecSqlController(Database &database, Mode mode);
    ~ExecSqlController();

    Database &database() const { return m_database; }
    Mode mode() const { return m_mode; }
    QString caption() const;
    bool hasEditor() const { return m_mode == Mode::Script; }
    bool hasExpressionSwitch() const { return m_mode == Mode::StructureForExpression; }

    // The tree, made on first use; remade after a run, which may have
    // changed the tables.
    DatabaseStructure &structure();
    void rebuildStructure();

    // Running.  Without a hook the window has no Execute to offer.
    void setRunHook(RunHook run) { m_run = std::move(run); }
    // The program's way to run a script: the script runner, stopping at the
    // first error (statements outside a transaction commit alone, one left
    // open is rolled back).
    static RunOutcome runScript(Database &database, const QString &text, const Progress &progress);
    bool canRun() const { return bool(m_run); }
    // Runs text (the selection or the whole editor), which starts at the
    // editor's line firstLine.  Blank text runs nothing and says nothing.
    RunReport run(const QString &text, int firstLine, const Progress &progress = {});
    static QString finishedMessage();

    // Double clicks on a field.  The Script form inserts into its editor:
    // fieldActivated gives the name.  The structure forms hand the name to
    // the caller's handler (the expression form only while its switch is
    // on) and give nothing to insert.  A table, or a field of a table
    // whose fields are not read, gives nothing.
    void setNameHandler(std::function<void(const QString &name)> handler)
    {
        m_nameHandler = std::move(handler);
    }
    void setUpdateExpression(bool on) { m_updateExpression = on; }
    bool updateExpression() const { return m_updateExpression; }
    QString fieldActivated(int table, int field);

private:
    Database &m_database;
    Mode m_mode;
    std::unique_ptr<DatabaseStructure> m_structure;
    RunHook m_run;
    std::function<void(const QString &)> m_nameHandler;
    bool m_updateExpression = false;
};

} // namespace dorvane
