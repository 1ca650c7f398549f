// Reading a text file into a data set by a layout.

#include "common/errors.h"
#include "engine/connection.h"
#include "engine/database.h"
#include "engine/dataset.h"
#include "engine/field.h"
#include "engine/rowwriter.h"
#include "engine/table.h"
#include "transfer/ascii/asciilayout.h"
#include "transfer/ascii/asciireader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QVarLengthArray>
#include <exception>
#include <memory>
#include <optional>

namespace dorvane {

namespace {

// Blocks of the file are read at least this large: the few system calls
// matter more than the design's small buffer, which only sets the least.
constexpr qsizetype kReadBlock = 64 * 1024;
// The progress hears of every this many bytes read.
constexpr qint64 kProgressStep = 256 * 1024;
// Text held by rows waiting to be written; past it they are written early.
constexpr qint64 kChunkBytes = 32 << 20;

struct Cancelled
{};

// A line whose record could not be stored, and why.
struct LineFailure
{
    qint64 lineNo = 0;
    qint64 offset = 0;
    std::exception_ptr error;
};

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

    TAsciiReader reader;
    Database *db = nullptr;
    Table *table = nullptr; // the target when rows go through a row writer
    bool ownTransaction = false;
    std::unique_ptr<RowWriter> writer;
    QStringList writerNames;
    std::vector<int> slotOf;         // per column: its place in the written rows
    std::vector<FieldType> slotType; // per place: the field's type
    std::vector<Field *> fields;     // per column, when records are appended one by one

    std::vector<Record> chunk;
    std::vector<std::pair<qint64, qint64>> chunkLines; // line number and offset per row
    size_t used = 0;
    qint64 chunkBytes = 0;
    qint64 imported = 0;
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
    void readRecords();
    void addRecord(const QString &line, qint64 lineNo, qint64 offset);
    std::optional<LineFailure> flush();
    void writeProblemFile(qint64 from, qint64 quota);
    void progress();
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

void AsciiImportRun::progress()
{
    const qint64 at = reader.position();
    if (at < nextProgress)
        return;
    nextProgress = at + kProgressStep;
    if (cb.progress && !cb.progress(at, QString()))
        throw Cancelled();
}

std::optional<LineFailure> AsciiImportRun::flush()
{
    const size_t n = used;
    used = 0;
    chunkBytes = 0;
    if (n == 0)
        return std::nullopt;
    try {
        writer->writeRows(chunk, 0, n);
        imported += qint64(n);
        return std::nullopt;
    } catch (const DatabaseError &) {
        if (n == 1)
            return LineFailure{chunkLines[0].first, chunkLines[0].second, std::current_exception()};
    }
    // The chunk wrote nothing: row by row, to keep the rows before the one
    // at fault and to name its line.
    for (size_t r = 0; r < n; ++r) {
        try {
            writer->writeRows(chunk, r, 1);
            ++imported;
        } catch (const DatabaseError &) {
            return LineFailure{chunkLines[r].first, chunkLines[r].second, std::current_exception()};
        }
    }
    return std::nullopt;
}

void AsciiImportRun::addRecord(const QString &line, qint64 lineNo, qint64 offset)
{
    const qsizetype count = l.Columns.size();
    QVarLengthArray<QStringView, 32> pieces(count);
    l.cutLine(line, pieces.data());
    if (!writer) {
        // A data set without a table behind it: one record at a time,
        // taken back when a value does not convert or the post fails.
        target->append();
        try {
            for (qsizetype i = 0; i < count; ++i) {
                Field *f = fields[size_t(i)];
                f->setValue(l.textToValue(l.Columns[i], pieces[i], f->dataType(), fs, cs));
            }
            target->post();
        } catch (const Error &) {
            target->cancel();
            throw;
        }
        ++imported;
        return;
    }
    Record &row = chunk[used];
    row.clearValues();
    for (qsizetype i = 0; i < count; ++i) {
        const int slot = slotOf[size_t(i)];
        QVariant v = l.textToValue(l.Columns[i], pieces[i], slotType[size_t(slot)], fs, cs);
        if (v.isValid()) {
            const DatabaseErrorKind kind = writer->checkValue(slot, v);
            if (kind != DatabaseErrorKind::General)
                throw DatabaseError(
                    QStringLiteral("The value of field %1 %2 the field")
                        .arg(writerNames[slot], kind == DatabaseErrorKind::ValueTooLong
                                                    ? QStringLiteral("is too long for")
                                                    : QStringLiteral("does not fit")),
                    kind);
        }
        row[slot] = std::move(v);
    }
    chunkLines[used] = {lineNo, offset};
    chunkBytes += 2 * line.size();
    if (++used == chunk.size() || chunkBytes > kChunkBytes) {
        if (std::optional<LineFailure> failure = flush())
            throw *failure;
    }
}

void AsciiImportRun::readRecords()
{
    for (int i = 0; i < l.HeaderSpan && !reader.Eof(); ++i) {
        reader.ReadLine();
        l.LinesRead = reader.LinesRead();
    }
    firstRecordOffset = reader.position();
    qint64 added = 0;
    while (!reader.Eof() && (limit <= 0 || added < limit)) {
        // The next line the filters let through; none left ends the import.
        QString line;
        bool found = false;
        while (!reader.Eof()) {
            line = reader.ReadLine();
            l.LinesRead = reader.LinesRead();
            progress();
            if (!l.skipsLine(line)) {
                found = true;
                break;
            }
        }
        if (!found)
            break;
        const qint64 lineNo = reader.LinesRead();
        const qint64 offset = reader.lineStart();
        try {
            addRecord(line, lineNo, offset);
        } catch (const LineFailure &) {
            throw;
        } catch (const Error &) {
            throw LineFailure{lineNo, offset, std::current_exception()};
        }
        ++added;
    }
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
    if (cb.beginProgress)
        cb.beginProgress(QStringLiteral("Importing..."), reader.fileSize());
    try {
        if (ownTransaction)
            db->startTransaction();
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
            if (table) {
                writer = db->connection()->openRowWriter(table->tableName(), writerNames);
                chunk.assign(size_t(qMax(1, writer->chunkSize())), Record(int(writerNames.size())));
                chunkLines.resize(chunk.size());
            }
            readRecords();
            if (writer) {
                if (std::optional<LineFailure> late = flush())
                    throw *late;
                writer->finish();
            }
        } catch (const LineFailure &f) {
            failure = f;
        }
        // Replacing is all or nothing; appending keeps the records of the
        // lines before a failed one, as does a database without
        // transactions.
        const bool undo = failure && !append && ownTransaction;
        if (failure && writer && !undo) {
            if (std::optional<LineFailure> earlier = flush())
                failure = earlier;
            writer->finish();
        }
        writer.reset();
        if (undo) {
            db->rollback();
            rolledBack = true;
        } else if (ownTransaction) {
            db->commit();
        }
    } catch (const Cancelled &) {
        cancelled = true;
    } catch (...) {
        error = std::current_exception();
    }
    writer.reset();
    if ((cancelled || error) && ownTransaction && db->inTransaction()) {
        try {
            db->rollback();
            rolledBack = true;
        } catch (const Error &) {
        }
    }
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
        std::rethrow_exception(failure->error);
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

void TGlobalAsciiPty::ImportAscii(DataSet *target, qint64 recordLimit, const QString &fileName,
                                  bool append)
{
    checkForImport();
    if (!QFileInfo(fileName).isFile())
        throw Error(QStringLiteral("File %1 does not exist").arg(fileName));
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
