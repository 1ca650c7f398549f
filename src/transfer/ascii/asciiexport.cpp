// Writing the records of a data set to a text file by a layout.

#include "common/codepage.h"
#include "common/errors.h"
#include "engine/dataset.h"
#include "engine/field.h"
#include "engine/fieldtype.h"
#include "transfer/ascii/asciilayout.h"

#include <QSaveFile>
#include <vector>

namespace dorvane {

namespace {

constexpr qint64 kPageRows = 512;
constexpr qsizetype kWriteAt = 1 << 20;

struct Cancelled
{};
// A question was answered No: the export ends and the file stays as it was.
struct Declined
{};

} // namespace

struct AsciiExportRun
{
    TGlobalAsciiPty &l;
    DataSet *source;
    const AsciiCallbacks &cb;
    const FormatSettings fs;
    const CurrencySettings cs;
    std::vector<Field *> fields;
    QSaveFile file;
    QByteArray out;
    bool utf8;
    bool cutting = false;  // the user agreed to cut long values
    bool breaking = false; // the user agreed to write values that break lines
    QString line;          // the line being made (see writeLine)

    AsciiExportRun(TGlobalAsciiPty &layout, DataSet *source, const QString &fileName)
        : l(layout), source(source), cb(layout.m_callbacks), fs(layout.formatSettings()),
          cs(layout.currencySettings()), file(fileName),
          utf8(layout.encoding() == AsciiEncoding::Utf8)
    {}

    void run();
    void writeLine(const std::vector<QString> &texts, bool header);
    void writeRecord(const Record &record);
    void checkBreaks(const TImportFieldDef &c, QStringView value, qsizetype lineSoFar);
    void endLine();
    QString fit(const TImportFieldDef &column, const QString &text, QChar pad,
                const QString &lineSoFar);
    QString valueText(const Field *field, const QVariant &value) const;
    void appendValue(const Field *field, const QVariant &value);
    void write();
};

QString AsciiExportRun::valueText(const Field *field, const QVariant &value) const
{
    // A column that names a memo field writes the memo's text (a line break
    // in it is asked about as any value's).
    if (isMemoType(field->dataType()))
        return value.toString();
    // Money as the layout writes it, unless the field has a format of its
    // own.
    if (field->dataType() == FieldType::Currency && field->displayFormat().isEmpty() &&
        value.isValid())
        return formatCurrency(value.value<Currency>(), cs, fs);
    return field->displayText(value, fs);
}

void AsciiExportRun::appendValue(const Field *field, const QVariant &value)
{
    if (isMemoType(field->dataType()) ||
        (field->dataType() == FieldType::Currency && field->displayFormat().isEmpty()))
        line += valueText(field, value);
    else
        field->appendDisplayText(line, value, fs);
}

QString AsciiExportRun::fit(const TImportFieldDef &c, const QString &text, QChar pad,
                            const QString &lineSoFar)
{
    const qsizetype width = qMax(0, c.Width);
    const qsizetype length = text.size();
    if (length <= width) {
        const qsizetype fill = width - length;
        switch (c.Alignment) {
        case AsciiAlign::Right:
            return QString(fill, pad) + text;
        case AsciiAlign::Center:
            // The larger half of the fill after the text.
            return QString(fill / 2, pad) + text + QString(fill - fill / 2, pad);
        default:
            return text + QString(fill, pad);
        }
    }
    if (!cutting) {
        const QString question =
            QStringLiteral("Allowed column widths are too small. Cut exceeding text?(%1)\r\n%2")
                .arg(c.Name, lineSoFar);
        if (cb.confirmCut && !cb.confirmCut(c.Name, question))
            throw Declined();
        cutting = true;
    }
    const qsizetype excess = length - width;
    switch (c.Alignment) {
    case AsciiAlign::Right:
        return text.right(width);
    case AsciiAlign::Center:
        // The larger half of the excess goes at the start.
        return text.mid(excess - excess / 2, width);
    default:
        return text.left(width);
    }
}

namespace {
// Whether text holds a line break or, when given, the terminator: one pass
// over the text.
bool breaksLine(QStringView text, QStringView terminator)
{
    const char16_t first = terminator.isEmpty() ? u'\n' : terminator[0].unicode();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\n' || c == u'\r')
            return true;
        if (c == first && !terminator.isEmpty() && text.mid(i).startsWith(terminator))
            return true;
    }
    return false;
}
} // namespace

// A value that holds a line break or its column's terminator would not read
// back as written: the user is asked once per run.  The line so far is the
// first lineSoFar characters of the line.
void AsciiExportRun::checkBreaks(const TImportFieldDef &c, QStringView value, qsizetype lineSoFar)
{
    const bool terminated = c.ImportBy == AsciiCut::Terminator;
    if (breaking || !breaksLine(value, terminated ? QStringView(c.TerminatedWith) : QStringView()))
        return;
    const QString question =
        QStringLiteral("A value of field %1 holds its column's terminator or a line "
                       "break, so its line will not read back as it was written. Write "
                       "it anyway?\r\n%2")
            .arg(c.Name, line.left(lineSoFar));
    if (!cb.confirmBreakingValue || !cb.confirmBreakingValue(c.Name, question))
        throw Declined();
    breaking = true;
}

void AsciiExportRun::writeLine(const std::vector<QString> &texts, bool header)
{
    // One line buffer for the whole run: it keeps its room.
    line.resize(0);
    const qsizetype last = l.Columns.size() - 1;
    for (qsizetype i = 0; i <= last; ++i) {
        const TImportFieldDef &c = l.Columns[i];
        QString text = texts[size_t(i)];
        const bool terminated = c.ImportBy == AsciiCut::Terminator;
        if (!header)
            checkBreaks(c, text, line.size());
        if (terminated) {
            line += text;
        } else {
            if (text.isEmpty() && !header)
                text = c.DefaultVal;
            line += fit(c, text, header ? QChar(u' ') : c.TrimChar, line);
        }
        // A terminated column ends at its terminator when another follows,
        // as the import cuts it.
        if (terminated && i < last)
            line += c.TerminatedWith;
    }
    endLine();
}

// A record's line: values of terminated columns are written straight into
// the line, those of fixed columns fitted to their width.
void AsciiExportRun::writeRecord(const Record &record)
{
    line.resize(0);
    const qsizetype last = l.Columns.size() - 1;
    for (qsizetype i = 0; i <= last; ++i) {
        const TImportFieldDef &c = l.Columns[i];
        const Field *f = fields[size_t(i)];
        if (c.ImportBy == AsciiCut::Terminator) {
            const qsizetype from = line.size();
            appendValue(f, f->valueIn(record));
            checkBreaks(c, QStringView(line).sliced(from), from);
            if (i < last)
                line += c.TerminatedWith;
            continue;
        }
        QString text = valueText(f, f->valueIn(record));
        checkBreaks(c, text, line.size());
        if (text.isEmpty())
            text = c.DefaultVal;
        line += fit(c, text, c.TrimChar, line);
    }
    endLine();
}

void AsciiExportRun::endLine()
{
    if (utf8)
        CodePage::appendUtf8(line, out);
    else
        CodePage::system().appendEncoded(line, out);
    out += "\r\n";
    if (out.size() >= kWriteAt)
        write();
}

void AsciiExportRun::write()
{
    if (out.isEmpty())
        return;
    if (file.write(out) != out.size())
        throw Error(
            QStringLiteral("Cannot write file %1: %2").arg(file.fileName(), file.errorString()));
    out.clear();
}

void AsciiExportRun::run()
{
    if (!file.open(QIODevice::WriteOnly))
        throw Error(
            QStringLiteral("Cannot write file %1: %2").arg(file.fileName(), file.errorString()));
    const qsizetype count = l.Columns.size();
    std::vector<QString> texts(static_cast<size_t>(count));
    if (l.HeaderSpan > 0) {
        for (qsizetype i = 0; i < count; ++i) {
            const TImportFieldDef &c = l.Columns[i];
            texts[size_t(i)] = c.Caption.isEmpty() ? c.Name : c.Caption;
        }
        writeLine(texts, true);
    }
    const qint64 total = source->recordCount();
    std::vector<Record> page;
    for (qint64 at = 0; at < total;) {
        const qint64 got = source->readRecords(at, qMin(kPageRows, total - at), page);
        if (got <= 0)
            break;
        for (qint64 r = 0; r < got; ++r)
            writeRecord(page[size_t(r)]);
        at += got;
        if (cb.progress && !cb.progress(at, QString()))
            throw Cancelled();
    }
    write();
    if (!file.commit())
        throw Error(
            QStringLiteral("Cannot write file %1: %2").arg(file.fileName(), file.errorString()));
}

bool TGlobalAsciiPty::ExportAscii(DataSet *source, const QString &fileName)
{
    if (Columns.isEmpty())
        throw Error(QString::fromLatin1(kNoColumnsError));
    for (const TImportFieldDef &c : std::as_const(Columns)) {
        if (c.Name.trimmed().isEmpty())
            throw Error(QString::fromLatin1(kNamelessColumnError));
    }
    if (!source)
        throw Error(QStringLiteral("There is no data set to export"));
    if (!source->isActive())
        source->open();
    AsciiExportRun run(*this, source, fileName);
    for (const TImportFieldDef &c : std::as_const(Columns))
        run.fields.push_back(source->fieldByName(c.Name));

    if (m_callbacks.busy)
        m_callbacks.busy(true);
    source->disableControls();
    const Bookmark mark = source->bookmark();
    if (m_callbacks.beginProgress)
        m_callbacks.beginProgress(QStringLiteral("Exporting..."), source->recordCount());
    auto restore = [&] {
        if (m_callbacks.endProgress)
            m_callbacks.endProgress();
        try {
            if (!mark.isNull() && source->bookmarkValid(mark))
                source->gotoBookmark(mark);
        } catch (const Error &) {
        }
        source->enableControls();
        if (m_callbacks.busy)
            m_callbacks.busy(false);
    };
    try {
        run.run();
    } catch (const Declined &) {
        run.file.cancelWriting();
        restore();
        return false;
    } catch (const Cancelled &) {
        run.file.cancelWriting();
        restore();
        throw Error(
            QStringLiteral("The export was cancelled; %1 was left as it was.").arg(fileName));
    } catch (...) {
        run.file.cancelWriting();
        restore();
        throw;
    }
    restore();
    return true;
}

} // namespace dorvane
