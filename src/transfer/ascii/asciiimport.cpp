// Reading a text file into a data set by a layout.
//
// Into a table the work is split in two: a thread of its own reads, cuts
// and converts the lines into batches of rows, while the caller's thread
// checks them against the table and writes them through the database's
// row writer (which belongs to the caller's thread, as the connection
// does).  Two batches take turns, so that reading and writing overlap.
// Everything the user sees (progress, questions, the outcome) happens on
// the caller's thread, in file order: a row that fails is found before any
// later line's fault.

#include "common/errors.h"
#include "engine/connection.h"
#include "engine/database.h"
#include "engine/dataset.h"
#include "engine/field.h"
#include "engine/owntransaction.h"
#include "engine/rowwriter.h"
#include "engine/table.h"
#include "transfer/ascii/asciilayout.h"
#include "transfer/ascii/asciireader.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QVarLengthArray>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace dorvane {

namespace {

// Blocks of the file are read at least this large, whatever the layout's
// lines take: fewer system calls, and room for many lines at once.
constexpr qsizetype kReadBlock = 64 * 1024;
// The progress hears of every this many bytes read.
constexpr qint64 kProgressStep = 256 * 1024;
// A batch holds up to this many rows, or this much text.
constexpr size_t kBatchRows = 16384;
constexpr qint64 kBatchBytes = 16 << 20;

struct Cancelled
{};

// A line whose record could not be stored, and why.
struct LineFailure
{
    qint64 lineNo = 0;
    qint64 offset = 0;
    std::exception_ptr error;
};

// Rows read from consecutive lines, with where each line was.
struct Batch
{
    std::vector<Record> rows;
    std::vector<std::pair<qint64, qint64>> lines; // line number and offset per row
    size_t count = 0;
    qint64 position = 0;                // the reader's position after the batch
    qint64 linesRead = 0;               // lines read up to then
    bool last = false;                  // nothing follows
    std::optional<LineFailure> failure; // the line after the rows did not convert
    std::exception_ptr error;           // the file could not be read
};

// The two batches going back and forth between the threads.
class BatchQueue
{
public:
    // The reader's next empty batch; null once stopped.
    Batch *takeEmpty() { return take(m_empty); }
    // The writer's next filled batch (null once stopped).
    Batch *takeFilled() { return take(m_filled); }
    void giveEmpty(Batch *b) { give(m_empty, b); }
    void giveFilled(Batch *b) { give(m_filled, b); }
    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_changed.notify_all();
    }
    bool stopped() const { return m_stopped.load(); }

private:
    Batch *take(std::deque<Batch *> &from)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_stopped || !from.empty(); });
        if (m_stopped)
            return nullptr;
        Batch *b = from.front();
        from.pop_front();
        return b;
    }
    void give(std::deque<Batch *> &to, Batch *b)
    {
        {
            std::lock_guard lock(m_mutex);
            to.push_back(b);
        }
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Batch *> m_empty;
    std::deque<Batch *> m_filled;
    std::atomic<bool> m_stopped{false};
};

// A line's error says which line of the file it is about, and stays of
// its kind.
[[noreturn]] void rethrowWithLine(const LineFailure &failure)
{
    const QString line = QStringLiteral("Line %1: ").arg(failure.lineNo);
    try {
        std::rethrow_exception(failure.error);
    } catch (const DatabaseError &e) {
        throw DatabaseError(line + e.message(), e.kind());
    } catch (const ConvertError &e) {
        throw ConvertError(line + e.message());
    } catch (const StreamError &e) {
        throw StreamError(line + e.message());
    } catch (const Error &e) {
        throw Error(line + e.message());
    }
}

QString problemFileIn(const QString &directory)
{
    for (int n = 0;; ++n) {
        const QString path = QDir(directory).filePath(QStringLiteral("problemText%1.txt").arg(n));
        if (!QFileInfo::exists(path))
            return path;
    }
}

} // namespace

struct AsciiImportRun
{
    TGlobalAsciiPty &l;
    DataSet *target;
    qint64 limit;
    QString fileName;
    bool append;
    const AsciiCallbacks &cb;
    const FormatSettings fs;
    const CurrencySettings cs;
    const int year = QDate::currentDate().year();

    TAsciiReader reader;
    Database *db = nullptr;
    Table *table = nullptr; // the target when rows go through a row writer
    bool ownTransaction = false;
    std::unique_ptr<RowWriter> writer;
    QStringList writerNames;
    std::vector<int> slotOf;         // per column: its place in the written rows
    std::vector<FieldType> slotType; // per place: the field's type
    std::vector<Field *> fields;     // per column, when records are appended one by one

    BatchQueue queue;
    qint64 added = 0;    // records the reading side made (it alone counts them)
    qint64 imported = 0; // records stored
    qint64 firstRecordOffset = 0;
    qint64 nextProgress = 0;

    AsciiImportRun(TGlobalAsciiPty &layout, DataSet *target, qint64 limit, const QString &fileName,
                   bool append)
        : l(layout), target(target), limit(limit), fileName(fileName), append(append),
          cb(layout.m_callbacks), fs(layout.formatSettings()), cs(layout.currencySettings()),
          reader(fileName, layout.m_encoding)
    {}

    void prepare();
    void run();
    void skipHeader();
    // The next line the filters let through; false at the end.
    bool nextLine(QString &line);
    void convert(const QString &line, Record &row) const;
    void fill(Batch &b);
    void readInBatches();
    void writeBatches();
    std::optional<LineFailure> write(Batch &b);
    std::optional<LineFailure> writeRows(Batch &b, size_t first, size_t count);
    void importRecords();
    void writeProblemFile(qint64 from, qint64 quota);
    void progress(qint64 position);
};

void AsciiImportRun::prepare()
{
    // Everything that can refuse the import does so before anything changes.
    if (!target->isActive())
        target->open();
    table = qobject_cast<Table *>(target);
    db = target->database();
    if (table && (!db || !db->connection()))
        table = nullptr;
    for (const TImportFieldDef &c : std::as_const(l.Columns)) {
        Field *f = target->fieldByName(c.Name);
        fields.push_back(f);
        const qsizetype at = writerNames.indexOf(f->fieldName(), Qt::CaseInsensitive);
        if (at >= 0) {
            slotOf.push_back(int(at));
        } else {
            slotOf.push_back(int(writerNames.size()));
            writerNames << f->fieldName();
            slotType.push_back(f->dataType());
        }
    }
    const int columns = int(l.Columns.size());
    reader.setBufferSize(qMax<qsizetype>(kReadBlock, l.EstimatedLineLength() + 2 * (columns - 1)));
    reader.Reset();
    // In-memory tables have no transactions.
    ownTransaction =
        db && db->connection() &&
        db->effectiveDriverName().compare(QLatin1String("MEMORY"), Qt::CaseInsensitive) != 0 &&
        !db->inTransaction();
}

void AsciiImportRun::progress(qint64 position)
{
    if (position < nextProgress)
        return;
    nextProgress = position + kProgressStep;
    if (cb.progress && !cb.progress(position, QString()))
        throw Cancelled();
}

void AsciiImportRun::skipHeader()
{
    for (int i = 0; i < l.HeaderSpan && !reader.Eof(); ++i)
        reader.ReadLine();
    l.LinesRead = reader.LinesRead();
    firstRecordOffset = reader.position();
}

bool AsciiImportRun::nextLine(QString &line)
{
    if (limit > 0 && added >= limit)
        return false;
    while (!reader.Eof()) {
        line = reader.ReadLine();
        if (!l.skipsLine(line)) {
            ++added;
            return true;
        }
    }
    return false;
}

// The line's values in the order of the written fields; the conversion's
// error when one does not convert.
void AsciiImportRun::convert(const QString &line, Record &row) const
{
    const qsizetype count = l.Columns.size();
    QVarLengthArray<QStringView, 32> pieces(count);
    l.cutLine(line, pieces.data());
    row.clearValues();
    for (qsizetype i = 0; i < count; ++i) {
        const int slot = slotOf[size_t(i)];
        row[slot] = l.textToValue(l.Columns[i], pieces[i], slotType[size_t(slot)], fs, cs, year);
    }
}

// Runs on the reading thread.
void AsciiImportRun::fill(Batch &b)
{
    b.count = 0;
    b.failure.reset();
    b.error = nullptr;
    b.last = false;
    qint64 text = 0;
    try {
        QString line;
        while (b.count < b.rows.size() && text < kBatchBytes && !queue.stopped()) {
            if (!nextLine(line)) {
                b.last = true;
                break;
            }
            const std::pair<qint64, qint64> where{reader.LinesRead(), reader.lineStart()};
            try {
                convert(line, b.rows[b.count]);
            } catch (const Error &) {
                b.failure = LineFailure{where.first, where.second, std::current_exception()};
                b.last = true;
                break;
            }
            b.lines[b.count++] = where;
            text += 2 * line.size();
        }
    } catch (...) {
        b.error = std::current_exception();
        b.last = true;
    }
    b.position = reader.position();
    b.linesRead = reader.LinesRead();
}

void AsciiImportRun::readInBatches()
{
    while (Batch *b = queue.takeEmpty()) {
        fill(*b);
        const bool last = b->last;
        queue.giveFilled(b);
        if (last)
            return;
    }
}

std::optional<LineFailure> AsciiImportRun::writeRows(Batch &b, size_t first, size_t count)
{
    if (count == 0)
        return std::nullopt;
    try {
        writer->writeRows(b.rows, first, count);
        imported += qint64(count);
        return std::nullopt;
    } catch (const DatabaseError &) {
        if (count == 1)
            return LineFailure{b.lines[first].first, b.lines[first].second,
                               std::current_exception()};
    }
    // The rows wrote nothing: one by one, to keep the rows before the one
    // at fault and to name its line.
    for (size_t r = first; r < first + count; ++r) {
        try {
            writer->writeRows(b.rows, r, 1);
            ++imported;
        } catch (const DatabaseError &) {
            return LineFailure{b.lines[r].first, b.lines[r].second, std::current_exception()};
        }
    }
    return std::nullopt;
}

// The batch's rows in the writer's chunks, each row's values checked
// against the table first; the first row that fails ends it.
std::optional<LineFailure> AsciiImportRun::write(Batch &b)
{
    const size_t step = size_t(qMax(1, writer->chunkSize()));
    const int width = int(writerNames.size());
    for (size_t done = 0; done < b.count;) {
        size_t n = qMin(step, b.count - done);
        std::optional<LineFailure> misfit;
        for (size_t r = done; r < done + n && !misfit; ++r) {
            const Record &row = b.rows[r];
            for (int slot = 0; slot < width; ++slot) {
                const QVariant &v = row.at(slot);
                if (!v.isValid())
                    continue;
                const DatabaseErrorKind kind = writer->checkValue(slot, v);
                if (kind == DatabaseErrorKind::General)
                    continue;
                const DatabaseError why(
                    QStringLiteral("The value of field %1 %2 the field")
                        .arg(writerNames[slot], kind == DatabaseErrorKind::ValueTooLong
                                                    ? QStringLiteral("is too long for")
                                                    : QStringLiteral("does not fit")),
                    kind);
                misfit =
                    LineFailure{b.lines[r].first, b.lines[r].second, std::make_exception_ptr(why)};
                n = r - done;
                break;
            }
        }
        if (std::optional<LineFailure> failure = writeRows(b, done, n))
            return failure;
        if (misfit)
            return misfit;
        done += n;
        if (done < b.count)
            progress(b.lines[done].second);
    }
    return std::nullopt;
}

void AsciiImportRun::writeBatches()
{
    const int width = int(writerNames.size());
    Batch batches[2];
    for (Batch &b : batches) {
        b.rows.assign(kBatchRows, Record(width));
        b.lines.resize(kBatchRows);
        queue.giveEmpty(&b);
    }
    // The reading thread stops and is waited for whichever way this ends.
    std::thread reading([this] { readInBatches(); });
    struct Join
    {
        BatchQueue &queue;
        std::thread &thread;
        ~Join()
        {
            queue.stop();
            thread.join();
        }
    } join{queue, reading};

    for (;;) {
        Batch *b = queue.takeFilled();
        if (!b)
            break;
        l.LinesRead = b->linesRead;
        if (std::optional<LineFailure> failure = write(*b))
            throw *failure;
        if (b->error)
            std::rethrow_exception(b->error);
        if (b->failure)
            throw *b->failure;
        progress(b->position);
        if (b->last)
            break;
        queue.giveEmpty(b);
    }
}

// A data set without a table behind it: one record at a time, taken back
// when a value does not convert or the post fails.
void AsciiImportRun::importRecords()
{
    const qsizetype count = l.Columns.size();
    QVarLengthArray<QStringView, 32> pieces(count);
    QString line;
    while (nextLine(line)) {
        l.LinesRead = reader.LinesRead();
        const qint64 lineNo = reader.LinesRead();
        const qint64 offset = reader.lineStart();
        try {
            l.cutLine(line, pieces.data());
            target->append();
            try {
                for (qsizetype i = 0; i < count; ++i) {
                    Field *f = fields[size_t(i)];
                    f->setValue(
                        l.textToValue(l.Columns[i], pieces[i], f->dataType(), fs, cs, year));
                }
                target->post();
            } catch (const Error &) {
                target->cancel();
                throw;
            }
        } catch (const Error &) {
            throw LineFailure{lineNo, offset, std::current_exception()};
        }
        ++imported;
        progress(reader.position());
    }
    l.LinesRead = reader.LinesRead();
}

void AsciiImportRun::run()
{
    if (cb.busy)
        cb.busy(true);
    target->disableControls();
    const Bookmark mark = target->bookmark();
    bool rolledBack = false;
    std::exception_ptr error;
    std::optional<LineFailure> failure;
    bool cancelled = false;
    std::optional<OwnTransaction> transaction;
    if (cb.beginProgress)
        cb.beginProgress(QStringLiteral("Importing..."), reader.fileSize());
    try {
        if (ownTransaction)
            transaction.emplace(*db);
        try {
            if (!append) {
                if (table) {
                    table->emptyTable();
                } else {
                    target->first();
                    while (!target->isEmpty())
                        target->deleteRecord();
                }
            }
            skipHeader();
            progress(reader.position());
            if (table) {
                writer = db->connection()->openRowWriter(table->tableName(), writerNames);
                writeBatches();
                writer->finish();
            } else {
                importRecords();
            }
        } catch (const LineFailure &f) {
            failure = f;
        }
        // Replacing is all or nothing; appending keeps the records of the
        // lines before a failed one, as does a database without
        // transactions.  A caller that takes everything back itself (a
        // table made for the import) keeps nothing either.
        const bool undo = failure && ((!append && ownTransaction) || l.m_allOrNothing);
        if (failure && writer && !undo)
            writer->finish();
        writer.reset();
        if (undo) {
            transaction.reset();
            rolledBack = true;
        } else if (transaction) {
            transaction->commit();
        }
    } catch (const Cancelled &) {
        cancelled = true;
    } catch (...) {
        error = std::current_exception();
    }
    writer.reset();
    if ((cancelled || error) && transaction) {
        rolledBack = db->inTransaction();
        transaction.reset();
    }
    if ((cancelled || error) && l.m_allOrNothing)
        rolledBack = true;
    if (cb.endProgress)
        cb.endProgress();
    try {
        target->refresh();
        if (!mark.isNull() && target->bookmarkValid(mark))
            target->gotoBookmark(mark);
        else
            target->first();
    } catch (const Error &) {
    }
    target->enableControls();
    if (cb.busy)
        cb.busy(false);

    if (failure)
        l.LinesRead = failure->lineNo;
    if (cb.linesProcessed)
        cb.linesProcessed(l.LinesRead);
    if (failure) {
        // The problem file starts at the first line whose record is not in
        // the table.
        const bool kept = !rolledBack;
        const qint64 from = kept ? failure->offset : firstRecordOffset;
        const qint64 quota = limit > 0 ? limit - (kept ? imported : 0) : 0;
        if (l.KeepProblemText) {
            try {
                writeProblemFile(from, quota);
            } catch (const Error &) {
                // The import's own error is what the user needs to read.
            }
        }
    }
    if (cancelled)
        throw Error(rolledBack ? QStringLiteral("The import was cancelled; nothing was changed.")
                               : QStringLiteral("The import was cancelled."));
    if (error)
        std::rethrow_exception(error);
    if (failure)
        rethrowWithLine(*failure);
}

void AsciiImportRun::writeProblemFile(qint64 from, qint64 quota)
{
    QFile out;
    if (!l.m_problemFile.isEmpty()) {
        out.setFileName(l.m_problemFile);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw Error(out.errorString());
    } else {
        // Beside the file read, else (a read-only folder) in the program's
        // data folder.
        const QString dataDir =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
            QStringLiteral("/Harnwick");
        for (const QString &dir : {QFileInfo(fileName).absolutePath(), dataDir}) {
            QDir().mkpath(dir);
            out.setFileName(problemFileIn(dir));
            if (out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                break;
        }
        if (!out.isOpen())
            throw Error(out.errorString());
    }
    // The lines as the file holds them, each ended by CR LF.
    TAsciiReader rest(fileName, reader.encoding());
    rest.setBufferSize(kReadBlock);
    rest.Reset(from);
    if (reader.hasByteOrderMark() && reader.encoding() == AsciiEncoding::Utf8)
        out.write("\xEF\xBB\xBF");
    qint64 records = 0;
    while (!rest.Eof()) {
        const QString line = rest.ReadLine();
        if (!l.skipsLine(line)) {
            if (quota > 0 && records == quota)
                break;
            ++records;
        }
        QByteArray bytes = rest.lastLineBytes();
        bytes += "\r\n";
        if (out.write(bytes) != bytes.size())
            throw Error(out.errorString());
    }
    if (!out.flush())
        throw Error(out.errorString());
    out.close();
    l.m_problemWritten = QFileInfo(out.fileName()).absoluteFilePath();
    if (cb.problemFileSaved)
        cb.problemFileSaved(QString::fromLatin1(kProblemFileMessage) + l.m_problemWritten,
                            l.m_problemWritten);
}

void TGlobalAsciiPty::checkForImport(const QString &fileName) const
{
    checkForImport();
    if (!QFileInfo(fileName).isFile())
        throw Error(QStringLiteral("File %1 does not exist").arg(fileName));
}

void TGlobalAsciiPty::ImportAscii(DataSet *target, qint64 recordLimit, const QString &fileName,
                                  bool append)
{
    checkForImport(fileName);
    if (!target)
        throw Error(QStringLiteral("There is no data set to import into"));
    m_problemWritten.clear();
    LinesRead = 0;
    m_target = target;
    AsciiImportRun run(*this, target, recordLimit, fileName, append);
    run.prepare();
    run.run();
}

} // namespace dorvane
