#pragma once

#include "engine/fielddef.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace dorvane {

class CodePage;

// The family a .dbf file belongs to, from its version byte.  It decides the
// descriptor layout (dBASE 7 has 48-byte descriptors), which memo file goes
// with the table and how some type letters read ('B' is a binary memo in
// dBASE and a double in Visual FoxPro).
enum class DbfLevel { DBase3, DBase4, DBase7, FoxPro, VisualFoxPro };

enum class DbfMemoKind {
    None,
    DBase3, // .dbt, 512-byte blocks, text ends at 0x1A
    DBase4, // .dbt, blocks start with FF FF 08 00 and a length
    FoxPro, // .fpt, big-endian block size, typed blocks with a length
};

// FoxPro field flags (descriptor byte 18).
constexpr quint8 kFoxFieldSystem = 0x01;
constexpr quint8 kFoxFieldNullable = 0x02;
constexpr quint8 kFoxFieldBinary = 0x04;
constexpr quint8 kFoxFieldAutoInc = 0x0C;

struct DbfField
{
    QString name;
    char type = 'C';
    int offset = 0; // from the start of the record; byte 0 is the deletion flag
    int length = 0;
    int decimals = 0;
    quint8 flags = 0;
    FieldDef def;             // what the engine sees
    bool hidden = false;      // FoxPro system fields (_NullFlags)
    int nullBit = -1;         // bit in _NullFlags that marks a null value
    int varLengthBit = -1;    // bit in _NullFlags: the last byte holds the length
    int descriptorOffset = 0; // where the descriptor sits in the header
    quint32 autoIncNext = 0;
    quint8 autoIncStep = 0;

    bool isMemo() const;
    // Visual FoxPro character fields flagged binary: text whose bytes are
    // not translated from a code page, read and written as ISO-8859-1 (each
    // byte the character of its number), so any bytes read back as stored.
    bool isUntranslated() const;
};

// Where a table's code page came from, in the order they are asked: a .cpg
// file beside the table, the header's language-driver byte, the folder's
// default (the alias's CODE PAGE), else Windows-1250 assumed, and then text
// is not written (nothing says what its bytes mean).
enum class DbfCodePageSource { CpgFile, LanguageDriver, Folder, Assumed };

// What a table file is read with besides its own bytes.
struct DbfReadSettings
{
    int cpgCodePage = 0;    // from a .cpg file beside the table; 0: none
    int folderCodePage = 0; // the folder's default; 0: none given
};

struct DbfStructure
{
    quint8 version = 0x03;
    DbfLevel level = DbfLevel::DBase3;
    DbfMemoKind memoKind = DbfMemoKind::None;
    int headerLength = 0;
    int recordLength = 1;
    quint32 recordCount = 0;
    QDate lastUpdate;
    quint8 tableFlags = 0; // byte 28: production .mdx (dBASE) or .cdx (FoxPro)
    quint8 languageDriver = 0;
    int codePage = 1250;
    DbfCodePageSource codePageSource = DbfCodePageSource::LanguageDriver;
    // What reading the header found that still leaves the table readable
    // (a width read another way), one sentence each.
    QStringList warnings;
    QList<DbfField> fields; // every field, hidden ones included
    QList<int> visible;     // indexes into fields of what the engine sees
    int nullFlagsField = -1;

    bool hasMemo() const { return memoKind != DbfMemoKind::None; }
    bool hasProductionIndex() const { return tableFlags & 0x01; }
    FieldDefs fieldDefs() const;
    // The visible field of an engine field name, or -1.
    int fieldIndex(QStringView name) const;
};

// Reads the header of a table file.  head holds at least the first 32 bytes
// (more when available, up to the header length); fileSize bounds what the
// header may claim.  Throws DatabaseError naming the file for anything that
// is not a table this layer can read.
// Field names are decoded in the table's code page.
DbfStructure parseDbfStructure(const QByteArray &head, qint64 fileSize, const QString &fileName,
                               const DbfReadSettings &settings = {});

// The bytes of the header of a new, empty table described by structure
// (fields with name, type, length and decimals; version, level and code
// page set).  Fills in offsets, the header and record lengths.
QByteArray buildDbfHeader(DbfStructure &structure);

// The Windows code page a language-driver byte names, 0 when the byte says
// nothing (the caller then uses the program's code page).
int codePageOfLanguageDriver(quint8 driver);
quint8 languageDriverOfCodePage(int codePage);

// The engine's view of a stored field.
FieldDef dbfFieldDef(const DbfField &field, DbfLevel level);

} // namespace dorvane
