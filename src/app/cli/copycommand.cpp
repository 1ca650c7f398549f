#include "builtincommands.h"

#include "cliargs.h"
#include "clisession.h"
#include "common/errors.h"
#include "engine/batchmove.h"
#include "engine/connection.h"
#include "engine/field.h"
#include "engine/table.h"
#include "transfer/batchmover.h"
#include "transfer/copymapping.h"
#include "transfer/transfermode.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace dorvane::cli {

namespace {

// Set by Ctrl+C; the mover's progress callback reads it and cancels the
// run, which rolls the destination back.  Nothing else may happen inside a
// signal handler, hence a lock-free flag and no more.
std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void onInterrupt(int)
{
    g_interrupted.store(true, std::memory_order_relaxed);
}

// Ctrl+C cancels the copy for as long as this lives, then does again what
// it did before.
class InterruptGuard
{
public:
    InterruptGuard()
    {
        g_interrupted.store(false);
        struct sigaction action = {};
        action.sa_handler = onInterrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, &m_previous);
    }
    ~InterruptGuard() { sigaction(SIGINT, &m_previous, nullptr); }
    InterruptGuard(const InterruptGuard &) = delete;
    InterruptGuard &operator=(const InterruptGuard &) = delete;

private:
    struct sigaction m_previous = {};
};

// The percentage of a running copy on one line of a terminal, redrawn in
// place; nothing at all when standard error is a file or a pipe, so that
// scripts read only what the command says.
class ProgressLine
{
public:
    ProgressLine() : m_shown(isatty(STDERR_FILENO) == 1) {}

    TransferCallbacks callbacks()
    {
        TransferCallbacks c;
        c.beginProgress = [this](const QString &caption, qint64 maximum) {
            m_caption = caption.toLocal8Bit();
            m_maximum = maximum;
            m_percent = -1;
        };
        c.progress = [this](qint64 position, const QString &) {
            if (g_interrupted.load(std::memory_order_relaxed))
                return false;
            draw(position);
            return true;
        };
        c.endProgress = [this] { clear(); };
        return c;
    }

private:
    void draw(qint64 position)
    {
        if (!m_shown || m_maximum <= 0)
            return;
        const int percent = int(std::clamp<qint64>(position * 100 / m_maximum, 0, 100));
        if (percent == m_percent)
            return;
        m_percent = percent;
        std::fprintf(stderr, "\r%s %3d%%", m_caption.constData(), percent);
        std::fflush(stderr);
    }
    void clear()
    {
        if (m_shown && m_percent >= 0) {
            std::fputs("\r\033[K", stderr);
            std::fflush(stderr);
        }
        m_percent = -1;
    }

    bool m_shown;
    QByteArray m_caption;
    qint64 m_maximum = 0;
    int m_percent = -1;
};

int modeOf(const QString &name)
{
    static const char *const names[kTransferModeCount] = {"append", "update", "appendupdate",
                                                          "delete", "copy"};
    for (int m = 0; m < kTransferModeCount; ++m) {
        if (name.compare(QLatin1String(names[m]), Qt::CaseInsensitive) == 0)
            return m;
    }
    throw Error(
        QStringLiteral("unknown mode %1 (append, update, appendupdate, delete or copy)").arg(name));
}

QStringList fieldNames(const DataSet &dataSet)
{
    QStringList names;
    for (int i = 0; i < dataSet.fieldCount(); ++i)
        names << dataSet.field(i)->fieldName();
    return names;
}

} // namespace

// Records of one table into another with the batch mover, as the
// commander's Fast copy does: fields paired by name, type and size unless
// --map pairs them, records that break a key or do not fit set aside and
// listed in the report.  A failure or Ctrl+C leaves the destination as it
// was.
Command copyCommand()
{
    Command c;
    c.name = QStringLiteral("copy");
    c.usage = QStringLiteral("SRC_ALIAS SRC_TABLE DST_ALIAS DST_TABLE "
                             "[--mode append|update|appendupdate|delete|copy] [--map DEST=SRC]... "
                             "[--trim] [--replace] [--keep-results DIR]");
    c.summary = QStringLiteral(
        "copy records between tables (append by default; copy makes a new table and needs "
        "--replace to replace one); fields pair by name, type and size unless --map pairs "
        "them; --trim cuts text too long; the report goes to standard output; exit status 2 "
        "when records were set aside (--keep-results keeps KeyViol.db and Problem.db)");
    c.run = [usage = QStringLiteral("dorvane-cli copy ") + c.usage](const QStringList &args,
                                                                    QTextStream &out) {
        const QString keepOption = QStringLiteral("--keep-results");
        const CliArgs a = CliArgs::parse(
            args, usage, 4, {QStringLiteral("--mode"), QStringLiteral("--map"), keepOption},
            {QStringLiteral("--trim"), QStringLiteral("--replace")});
        const int mode = modeOf(a.value(QStringLiteral("--mode"), QStringLiteral("append")));
        const QString &destName = a.positional[3];
        // Pairs given by hand, checked for form (an empty side, a
        // destination field named twice) before anything is opened.
        QStringList destFields;
        QStringList sourceFields;
        for (const auto &[dest, src] : BatchMove::parseMappings(a.all(QStringLiteral("--map")))) {
            destFields << dest;
            sourceFields << src;
        }
        if (mode == tmCopy) {
            CopyMapping name;
            name.setTableName(destName);
            if (const QString why = name.tableNameError(); !why.isEmpty())
                throw Error(why);
        }

        InterruptGuard interrupt;
        CliSession cli;
        Database &sourceDb = cli.open(a.positional[0]);
        Database &destDb = cli.open(a.positional[2]);
        Table source;
        source.setDatabase(&sourceDb);
        source.setTableName(a.positional[1]);
        source.setReadOnly(true);
        source.open();
        Table dest;
        dest.setDatabase(&destDb);
        dest.setTableName(destName);

        if (mode == tmCopy) {
            const QString name = destName.trimmed();
            if (!a.isSet(QStringLiteral("--replace")) && destDb.connection()->tableExists(name))
                throw Error(QStringLiteral("table %1 exists already; give --replace to replace it")
                                .arg(name));
            if (destFields.isEmpty())
                destFields = sourceFields = fieldNames(source);
        } else {
            dest.open();
            if (destFields.isEmpty()) {
                CopyMapping mapping;
                mapping.prepare(mode, &source, destName, a.positional[1], {}, {}, &dest);
                if (!mapping.defaultMapping())
                    throw Error(QStringLiteral("not every source field has a destination field "
                                               "of its name, type and size; pair them with "
                                               "--map DEST=SRC\n") +
                                mapping.unassignedFields().join(u'\n'));
                destFields = mapping.destFields();
                sourceFields = mapping.sourceFields();
            }
        }

        ProgressLine progress;
        TOvBatchMover mover;
        mover.RecordCount = 0;
        mover.setCallbacks(progress.callbacks());
        mover.setKeepResultsIn(a.value(keepOption));
        mover.Run(a.isSet(QStringLiteral("--trim")), destName, destFields, sourceFields, mode,
                  &dest, &source);
        for (const QString &line : std::as_const(mover.Report))
            out << line << '\n';
        out.flush();
        CliSession::printWarnings(sourceDb, QStringLiteral("copy"));
        if (&destDb != &sourceDb)
            CliSession::printWarnings(destDb, QStringLiteral("copy"));
        return mover.keyViolCount() > 0 || mover.problemCount() > 0 ? 2 : 0;
    };
    return c;
}

} // namespace dorvane::cli
