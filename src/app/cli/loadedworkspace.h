#pragma once

#include "querydoc/transferclass.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace dorvane {
class Database;
class TTolmarDoc;
class TTolmarDocs;
} // namespace dorvane

namespace dorvane::cli {

struct CliArgs;

// A workspace file (one stream, as the document table's blob holds it)
// loaded onto a database, with the settings its header carries.  The file
// is only read: a command that changes the workspace writes docs() itself.
class LoadedWorkspace
{
public:
    // keepDatabase: the documents run on db whatever database the file
    // names; otherwise db connects to the database the file names.
    // command names the subcommand in warnings and errors.
    LoadedWorkspace(const QString &fileName, Database &db, bool keepDatabase,
                    const QString &command);
    ~LoadedWorkspace();

    TTransferClass &context() { return m_context; }
    TTolmarDocs &docs() { return *m_docs; }

    // Document N, counting from 1 (an empty option: the first).
    TTolmarDoc &document(const QString &option) const;

    // The values of the named SQL parameters, as NAME;value lines.
    void giveParams(const QStringList &given);
    // Runs the document as `run` does.  A calculated column that fails
    // leaves its cells empty and the rows go on (its cells are computed as
    // the rows are read, long after the run); its first error is told on
    // standard error, once per calculator, and calculationFailed is set.
    void run(TTolmarDoc &doc);
    bool calculationFailed() const { return m_calculationFailed; }

private:
    QString m_command;
    TTransferClass m_context;
    QStringList m_tableNames;
    QString m_startQuote = QStringLiteral("\"");
    QString m_endQuote = QStringLiteral("\"");
    bool m_foreignMoney = false;
    int m_orientation = 0;
    QStringList m_given;
    bool m_calculationFailed = false;
    TTransferClass::GetSQLParamsHandler m_fill;
    std::unique_ptr<TTolmarDocs> m_docs;
};

// The --param NAME=VALUE options as NAME;value lines (the name in
// capitals); a value without "=" is refused naming it.
QStringList givenParams(const CliArgs &args);

} // namespace dorvane::cli
