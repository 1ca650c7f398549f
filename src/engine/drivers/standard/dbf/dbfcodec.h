#pragma once

#include "common/errors.h"
#include "engine/drivers/standard/dbf/dbffielddecoder.h"
#include "engine/drivers/standard/dbf/dbfstructure.h"
#include "engine/record.h"

#include <QVariant>
#include <utility>
#include <vector>

namespace dorvane {

class CodePage;
class DbfMemoFile;

// Field values to and from the bytes of one record.  Slots are the visible
// fields in order.  Text is converted with the table's code page; blank
// character, number and date fields read as null, as dBASE has no other
// null (Visual FoxPro's null flags are honoured where present).
class DbfCodec
{
public:
    DbfCodec(const DbfStructure &structure, const CodePage &codePage);
    DbfCodec(const DbfCodec &) = delete;
    DbfCodec &operator=(const DbfCodec &) = delete;

    const DbfStructure &structure() const { return m_s; }
    const CodePage &codePage() const { return m_cp; }
    int slotCount() const { return int(m_s.visible.size()); }
    const DbfField &field(int slot) const { return m_s.fields[m_s.visible[slot]]; }
    // How a slot's field is read, for readers that take single fields
    // straight from records.
    const DbfFieldDecoder &decoder(int slot) const { return m_decoders[size_t(slot)]; }

    static bool isDeleted(const char *record) { return record[0] == '*'; }

    void decode(const char *record, int slot, QVariant &out, const DbfMemoFile *memo) const
    {
        m_decoders[size_t(slot)].decode(record, out, memo);
    }
    // Fills slots 0..slotCount()-1 of out.
    void decodeAll(const char *record, Record &out, const DbfMemoFile *memo) const;

    // A record with every field blank and the deletion flag clear.
    QByteArray blankRecord() const;
    // Writes a value (already of the field's value type, or convertible) into
    // record.  Memo fields take the block number from memoBlock().  Throws
    // DatabaseError for a value the field cannot hold.
    void encode(char *record, int slot, const QVariant &value) const;

    // Memo fields: the block a record points at, and the bytes to store for
    // a value (empty for null).
    quint32 memoBlock(const char *record, int slot) const
    {
        return m_decoders[size_t(slot)].memoBlock(record);
    }
    void setMemoBlock(char *record, int slot, quint32 block) const;
    QByteArray memoBytes(int slot, const QVariant &value) const;
    // Sets or clears a field's Visual FoxPro null flag (memo fields, whose
    // values encode() leaves alone).
    void setNull(char *record, int slot, bool null) const
    {
        setNullFlag(record, field(slot).nullBit, null);
    }
    // The FoxPro block signature of a memo field.
    quint32 memoSignature(int slot) const;

    // The text of a character field with its blanks, as key expressions
    // see it.
    QString rawText(const char *record, int slot) const;

    // Refuses every text a field would store (a table whose code page
    // nothing records): the sentence says why and how to set one; %1 is
    // the field's name.  Empty: text is written.
    void setTextRefusal(const QString &refusal) { m_textRefusal = refusal; }
    // Throws DatabaseError naming the field and the character when the
    // field cannot store text as it is (see setTextRefusal), and for a
    // character its code page does not have.
    void checkText(const DbfField &f, const QString &text) const;
    // The code page a field's text is stored in.
    const CodePage &codePageOf(const DbfField &f) const;

    // Whether a number no reading made sense of was decoded since the last
    // call (it read as null); clears the mark.
    bool takeUnreadable() const { return std::exchange(m_state.unreadable, false); }
    // Memo cells that point at a memo read "(memo file missing)".
    void setMemoFileMissing(bool missing) { m_state.memoFileMissing = missing; }

private:
    void setNullFlag(char *record, int bit, bool on) const;
    [[noreturn]] void tooWide(const DbfField &f, const QString &value,
                              DatabaseErrorKind kind = DatabaseErrorKind::OutOfRange) const;

    const DbfStructure &m_s;
    const CodePage &m_cp;
    TextDecoder m_text;
    TextDecoder m_untranslated; // ISO-8859-1: see DbfField::isUntranslated
    QString m_textRefusal;
    DbfReadState m_state;
    std::vector<DbfFieldDecoder> m_decoders; // by slot
};

} // namespace dorvane
