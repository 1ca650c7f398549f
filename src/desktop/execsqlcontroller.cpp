/*
 * Runs SQL scripts against one database and serves a lazily built tree of its tables and fields,
 * in one of three modes. run passes non-blank text to the m_run callback, which has runScript's
 * shape, and turns its outcome into a report holding the editor line of the failing statement. The
 * structure is built on first use, and fieldActivated either returns a field's insert text
 * (Script) or hands it to the name handler.
 */
#include "desktop/execsqlcontroller.h"

#include "dbaccess/sqlscriptrunner.h"
#include "engine/database.h"

#include "common/errors.h"

namespace dorvane {

ExecSqlController::ExecSqlController(Database &database, Mode mode)
    : m_database(database), m_mode(mode)
{}

ExecSqlController::~ExecSqlController() = default;

QString ExecSqlController::caption() const
{
    return m_mode == Mode::Script ? QStringLiteral("Execute SQL")
                                  : QStringLiteral("Database structure");
}

DatabaseStructure &ExecSqlController::structure()
{
    // Built on first use; rebuildStructure drops it so that this call reads the database again.
    if (!m_structure)
        m_structure = std::make_unique<DatabaseStructure>(m_database);
    return *m_structure;
}

void ExecSqlController::rebuildStructure()
{
    m_structure.reset();
    structure();
}

QString ExecSqlController::finishedMessage()
{
    return QStringLiteral("SQL script is successfully finished");
}

ExecSqlController::RunReport ExecSqlController::run(const QString &text, int firstLine,
                                                    const Progress &progress)
{
    RunReport report;
    // Blank text returns a report with ran false and no message, even when no run callback is set.
    if (text.trimmed().isEmpty())
        return report;
    if (!m_run)
        throw Error(QStringLiteral("This program cannot run SQL scripts"));
    report.ran = true;
    // Without a progress callback, a stub that never cancels is passed.
    const RunOutcome outcome = m_run(
        m_database, text, progress ? progress : [](qint64, qint64) { return true; });
    report.finished = outcome.finished;
    if (outcome.finished) {
        report.message = finishedMessage();
        return report;
    }
    if (outcome.errorLine > 0) {
        report.editorLine = firstLine + outcome.errorLine - 1;
        report.message =
            outcome.message.isEmpty()
                ? QStringLiteral("Line %1: the statement failed").arg(report.editorLine + 1)
                : QStringLiteral("Line %1: %2").arg(report.editorLine + 1).arg(outcome.message);
    } else {
        report.message = outcome.message;
    }
    return report;
}

QString ExecSqlController::fieldActivated(int table, int field)
{
    DatabaseStructure &tree = structure();
    if (table < 0 || table >= tree.tableCount())
        return QString();
    const DatabaseStructure::TableNode &node = tree.table(table);
    // Fields not yet read or an index out of range give an empty text.
    if (!node.fieldsRead || field < 0 || field >= node.fields.size())
        return QString();
    const QString name = node.fields.at(field).insertText;
    switch (m_mode) {
    case Mode::Script:
        return name;
    case Mode::StructureForExpression:
        // Expression mode passes the name on only while an update expression is set; both
        // structure modes return empty text.
        if (!m_updateExpression)
            return QString();
        [[fallthrough]];
    case Mode::Structure:
        if (m_nameHandler)
            m_nameHandler(name);
        return QString();
    }
    return QString();
}

ExecSqlController::RunOutcome ExecSqlController::runScript(Database &database, const QString &text,
                                                           const Progress &progress)
{
    // As a query would, the script connects a database not yet connected.
    if (!database.isConnected())
        database.connect();
    SqlScriptRunner runner(database);
    runner.setStopOnError(true);
    RunOutcome outcome;
    runner.setErrorHandler([&outcome](int line, const QString &message) {
        // Only the first error reported is kept.
        if (outcome.message.isEmpty()) {
            outcome.errorLine = line;
            outcome.message = message;
        }
    });
    if (progress)
        runner.setProgress([&progress](int done) { return progress(done, 0); });
    outcome.finished = runner.runScript(text) && !runner.cancelled();
    return outcome;
}

} // namespace dorvane
