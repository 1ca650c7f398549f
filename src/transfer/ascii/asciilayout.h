#pragma once

#include "common/displayformat.h"
#include "engine/fielddef.h"
#include "transfer/ascii/asciiformats.h"
#include "transfer/batchmover.h"

#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <functional>

class QLocale;

namespace dorvane {

class DataSet;
class Field;
class Table;

// How a column is cut from a line: a fixed number of characters, or the
// text up to its terminator.
enum class AsciiCut : int { ColumnWidth = 0, Terminator = 1 };
// Where an exported value sits in its fixed-width column.
enum class AsciiAlign : int { Left = 0, Right = 1, Center = 2 };
// The code page of a text file.  Auto reads UTF-8 when the file starts
// with a byte order mark or its first 64 KiB are valid UTF-8, Windows-1250
// otherwise; files are written in Windows-1250 unless UTF-8 is asked for.
enum class AsciiEncoding { Auto, Cp1250, Utf8 };

// One column of a text file, in file order.  Widths count characters.
struct TImportFieldDef
{
    QString Name;    // the field of the data set
    QString Caption; // the column's title in an exported header line
    FieldType DataType = FieldType::String;
    // Fixed-width columns: the width; also the size of a string field
    // made from the layout.
    int Width = 0;
    QString TerminatedWith = QStringLiteral("\t");
    AsciiCut ImportBy = AsciiCut::ColumnWidth;
    bool RemoveSpaces = false;
    bool TrimLeft = false;
    bool TrimRight = false;
    // Trimmed on import, padded with on export.
    QChar TrimChar = u' ';
    AsciiAlign Alignment = AsciiAlign::Left;
    // Taken when the column's text leaves the field empty (import) or for
    // an empty fixed-width value (export).
    QString DefaultVal;
    // Kept with the layout for the editor; imports do not consult it.
    bool StopOnError = false;

    bool operator==(const TImportFieldDef &) const = default;
};

// What an import or export asks of its owner (a window, or the command
// line) besides the progress of TransferCallbacks, whose position counts
// bytes of the file (import) or records (export).  Every member may be
// left empty: questions then take their default answer.
struct AsciiCallbacks : TransferCallbacks
{
    // An exported value is longer than its fixed-width column: cut it (and
    // every later one, without asking again)?  Yes is the default.
    std::function<bool(const QString &fieldName, const QString &question)> confirmCut;
    // An exported value holds its column's terminator or a line break, so
    // the line will not read back as written: write it anyway (and every
    // later one)?  No is the default.
    std::function<bool(const QString &fieldName, const QString &question)> confirmBreakingValue;
    // A failed import saved its unimported lines: the message and the file.
    std::function<void(const QString &message, const QString &path)> problemFileSaved;
    // An import ended, whichever way: the lines it read.
    std::function<void(qint64 lines)> linesProcessed;
};

inline const char *const kNoColumnsError = "You must define at least one field of Export table";
inline const char *const kNamelessColumnError = "You must enter field name";
inline const char *const kVariableLengthError = "The record length is variable";
inline const char *const kProblemFileMessage =
    "An error occured while importing data. Unimported data will be saved in file: ";

// A layout of a text file: its columns, the lines an import skips, and
// the number, currency, date and time formats every value is read and
// written with (passed to each conversion; the program's own settings are
// never touched).  Templates store it in the stream form of
// ReadLayout/WriteLayout.
class TGlobalAsciiPty
{
public:
    // A new layout takes its formats from the locale.
    TGlobalAsciiPty();
    explicit TGlobalAsciiPty(const QLocale &locale);

    // Lines skipped by an import.
    bool EmptyLines = true; // empty or only blanks
    bool CaseSen = false;   // the two texts below compare with case
    bool StartWith = false;
    QString StartWithStr;
    bool Contain = false;
    QString ContainStr;
    // Import: lines skipped at the start; export: above 0 writes one
    // title line.
    int HeaderSpan = 0;

    QString CurrStr;
    int CurrFmt = 0;
    int NegCurrFmt = 0;
    QChar ThSep = u',';
    QChar DecSep = u'.';
    int Decimals = 2;
    QChar DateSep = u'/';
    QString ShortDate;
    QString LongDate;
    QChar TimeSep = u':';
    QString TimeAM;
    QString TimePM;
    QString ShortTime;
    QString LongTime;

    QList<TImportFieldDef> Columns;

    // Not stored: after a failed import, save the lines not imported.
    bool KeepProblemText = true;
    // Not stored: the lines the current (or last) import read.
    qint64 LinesRead = 0;

    // The stream form, little-endian with the program's stream
    // primitives.  Reading checks every length, count and code against
    // what the stream holds and throws StreamError "Cannot read data from
    // stream!" for anything else than a layout, and ConvertError naming
    // the column for columns wider than a line holds
    // (TAsciiReader::kMaxLineBytes); the layout is then as it was.
    void ReadLayout(QIODevice &stream);
    void WriteLayout(QIODevice &stream) const;

    // The columns become one per field of the data set of a type a text
    // file holds (1 to 11 and 14), fixed width, trimmed by alignment.  The
    // data set is opened for it when closed, and closed again.
    void LayoutFromDataSet(DataSet &dataSet);
    // The field definitions of a table made from the columns: strings of
    // their width, BCD numbers with the layout's Decimals.
    FieldDefs FieldDefsFromLayout() const;
    // Gives a closed table the columns as its fields (for createTable):
    // one per column, of its type, named and labelled as the column.
    void CreateFieldsFromLayout(Table &table) const;
    // The characters a line of the layout is expected to take.
    int EstimatedLineLength() const;
    // The sum of the widths; throws Error "The record length is variable"
    // when a column is terminated.
    int RecordLength() const;

    FormatSettings formatSettings() const;
    CurrencySettings currencySettings() const;
    void setFormats(const FormatSettings &fs, const CurrencySettings &cs);

    // Options of a run, not stored.
    void setCallbacks(AsciiCallbacks callbacks) { m_callbacks = std::move(callbacks); }
    AsciiEncoding encoding() const { return m_encoding; }
    void setEncoding(AsciiEncoding encoding) { m_encoding = encoding; }
    // Where the unimported lines of a failed import go; empty (the
    // default): problemTextN.txt beside the file read, or in the program's
    // data folder when that folder is read-only.
    void setProblemFile(const QString &path) { m_problemFile = path; }
    // The caller takes back everything a failed or cancelled import did
    // (a table made for it): its lines not imported then start at the
    // first record, and nothing counts as kept.
    void setAllOrNothing(bool on) { m_allOrNothing = on; }
    // The file the last import saved its unimported lines in; empty when
    // it saved none.
    const QString &problemFileWritten() const { return m_problemWritten; }
    // The data set the last import filled.
    DataSet *target() const { return m_target; }

    // Reads a text file into a data set: without append every record of it
    // is deleted first.  recordLimit above 0 stops after that many records.
    // The import runs in one transaction of its own where the database has
    // them and none is open: with append, an error keeps the records of the
    // lines before it; without, an error takes the deletion back too; a
    // cancel always leaves the data set as it was.  Throws Error (nothing
    // changed when it is about the layout or the file); the error of a line
    // that could not be read or stored starts "Line N: ", N counting every
    // line of the file.
    void ImportAscii(DataSet *target, qint64 recordLimit, const QString &fileName, bool append);
    // Writes the records of a data set (in its order and filter) to a text
    // file.  The file is replaced only when the export succeeds: false when
    // a question was answered No, and an error or a cancel throw, each
    // leaving what was there before.
    bool ExportAscii(DataSet *source, const QString &fileName);

    // The pieces of an import, for its window and its tests.
    // Whether the filters skip a line (the header lines aside).
    bool skipsLine(QStringView line) const;
    // The columns' texts of a line, in column order, before trimming.
    QStringList cutLine(QStringView line) const;
    // The same as views into the line (pieces has a place per column).
    void cutLine(QStringView line, QStringView *pieces) const;
    // A column's text as a value of a field type (trimmed, with the
    // default, as the import assigns it); throws ConvertError.  Two-digit
    // years fall in the hundred years around currentYear (0: this year).
    QVariant textToValue(const TImportFieldDef &column, QStringView text, FieldType fieldType,
                         const FormatSettings &fs, const CurrencySettings &cs,
                         int currentYear = 0) const;
    // Throws Error when the layout cannot import: no columns, a column
    // without a name, equal thousand and decimal separators, a terminated
    // column without a terminator; with a file name, also when that is no
    // file.
    void checkForImport() const;
    void checkForImport(const QString &fileName) const;

    // The stored part of two layouts is the same.
    bool sameLayout(const TGlobalAsciiPty &other) const;

private:
    friend struct AsciiImportRun;
    friend struct AsciiExportRun;

    AsciiCallbacks m_callbacks;
    AsciiEncoding m_encoding = AsciiEncoding::Auto;
    QString m_problemFile;
    QString m_problemWritten;
    bool m_allOrNothing = false;
    DataSet *m_target = nullptr;
};

// The layout as a table of texts: its settings as caption and value, the
// record length (or why there is none), and per column its texts under the
// heads (the position only when the record length is fixed).
struct LayoutTexts
{
    QList<std::pair<QString, QString>> settings;
    QString recordLength;
    bool fixedLength = true;
    QStringList heads;
    QList<QStringList> rows;
};
LayoutTexts layoutTexts(const TGlobalAsciiPty &layout);

// The layout as text: its settings and one line per column.
QStringList describeLayout(const TGlobalAsciiPty &layout);

} // namespace dorvane
