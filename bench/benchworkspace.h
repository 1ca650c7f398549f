#pragma once

// A workspace of query documents over a SQLite file, with the context the
// desktop would give it, and the best of a benchmark's timed rounds.

#include "benchsqlite.h"
#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/session.h"
#include "querydoc/tolmardocs.h"
#include "querydoc/transferclass.h"

#include <QStringList>
#include <algorithm>
#include <functional>
#include <memory>

namespace dorvane::benchworkspace {

struct Workspace
{
    Session session;
    Database database{&session};
    QStringList tableNames;
    TTransferClass context;
    std::unique_ptr<TTolmarDocs> docs;

    explicit Workspace(const QString &path)
    {
        registerBuiltinDrivers(session.drivers());
        benchsqlite::connectFile(database, path);
        context.Database = &database;
        context.TableNames = &tableNames;
        docs = std::make_unique<TTolmarDocs>(&context);
    }
};

// The shortest time of rounds runs of round (each returns its seconds).
inline double best(int rounds, const std::function<double()> &round)
{
    double out = 1e300;
    for (int i = 0; i < rounds; ++i)
        out = std::min(out, round());
    return out;
}

} // namespace dorvane::benchworkspace
