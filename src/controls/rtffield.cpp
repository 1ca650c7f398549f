/*
 * Loads a database field into the rich text editor core and, on OK, writes the edited text back
 * into the field's record. editFieldText refuses values that hold control characters, sets
 * read-only from the data set and the field, and picks the commit format from the field type and
 * mode. It then installs a commit callback that calls store only for a changed text, runs exec,
 * and removes the callback again. store puts the data set into edit when needed and checks that
 * the value still equals what was loaded. It converts line ends and encoding by field type, and
 * cancels an edit it began when any step throws.
 */
#include "controls/rtffield.h"

#include "common/codepage.h"
#include "common/errors.h"
#include "dialogs/rtfeditor.h"
#include "dialogs/rtfeditorcore.h"
#include "engine/dataset.h"
#include "engine/field.h"

#include <algorithm>

namespace dorvane {

namespace {

// Text holds no control characters but tab, CR, LF and form feed.
bool isControl(unsigned c)
{
    // Only bytes below 0x20 are tested: 0x09 passes, 0x01 marks binary, and 0x7F is not counted.
    return c < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != '\f';
}

bool holdsBinary(const QByteArray &bytes)
{
    // The quint8 cast makes bytes 0x80 and up compare as 128 to 255 rather than as negative chars.
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return isControl(quint8(c)); });
}

bool holdsBinary(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return isControl(c.unicode()); });
}

Error binaryData(const Field &field)
{
    return Error(QStringLiteral("Field %1 holds binary data and cannot be edited as text.")
                     .arg(field.fieldName()));
}

void loadField(RtfEditorCore &core, const Field &field)
{
    const QVariant &value = field.value();
    // A byte-array value is checked and loaded as raw bytes; any other value goes through
    // asString.
    if (value.metaType() == QMetaType::fromType<QByteArray>()) {
        const QByteArray bytes = value.toByteArray();
        if (holdsBinary(bytes))
            throw binaryData(field);
        core.loadBytes(bytes);
        return;
    }
    const QString text = field.asString();
    if (holdsBinary(text))
        throw binaryData(field);
    core.loadText(text);
}

// The line end a plain text is stored with: the one the field held, CR LF
// when it held none.
QString lineEndOf(const QVariant &held)
{
    // For example, "a\nb" gives "\n", while "a\r\nb", a mix of both, or a text without line ends
    // gives "\r\n".
    const QString text = held.toString();
    if (!text.contains(QLatin1String("\r\n")) && text.contains(u'\n'))
        return QStringLiteral("\n");
    return QStringLiteral("\r\n");
}

void store(Field &field, const QVariant &held, const EditedText &edited)
{
    DataSet &data = *field.dataSet();
    // True only when store itself started the edit; only then is the record compared and cancelled
    // on failure.
    const bool began = data.state() != DataSetState::Edit && data.state() != DataSetState::Insert;
    if (began)
        data.edit();
    try {
        // The edit starts from the record as stored now: a text another
        // user changed meanwhile is not written over.
        if (began && field.value() != held)
            throw DatabaseError(QStringLiteral("Record changed by another user."));
        QString text = edited.text;
        // The editor's plain text uses bare LF; it is converted back to the field's line end. Rich
        // text is stored unchanged.
        if (!edited.rich)
            text.replace(u'\n', lineEndOf(held));
        if (isBinaryType(field.dataType())) {
            // For a binary field, plain text must fit the system code page, and the first
            // character that does not is named in the error. Rich text goes in as Latin-1 without
            // this check.
            const qsizetype bad = CodePage::system().firstUnencodable(text);
            if (!edited.rich && bad >= 0)
                throw Error(QStringLiteral("Field %1 cannot hold the character \"%2\".")
                                .arg(field.fieldName(), text.mid(bad, 1)));
            field.setAsBytes(edited.rich ? text.toLatin1() : toSystemCp(text));
        } else {
            // Checked only for String fields with a positive size: size 20 and a 25-unit text
            // gives "at most 20 characters; the text has 25". QString::size counts UTF-16 units.
            if (field.dataType() == FieldType::String && field.size() > 0 &&
                text.size() > field.size())
                throw Error(QStringLiteral("Field %1 holds at most %2 characters; the text has %3.")
                                .arg(field.fieldName())
                                .arg(field.size())
                                .arg(text.size()));
            field.setAsString(text);
        }
    } catch (...) {
        // Any exception cancels an edit store began, then goes on to the caller unchanged.
        if (began)
            data.cancel();
        throw;
    }
}

} // namespace

bool editFieldText(RtfEditorCore &core, Field &field, int mode, int flags,
                   const std::function<bool()> &exec)
{
    core.setOpenedByEdit(flags & 1);
    try {
        loadField(core, field);
    } catch (const Error &e) {
        core.prompts().showError(e.message());
        return false;
    }
    // Captured by reference in the commit callback, like field; clearing the commit after exec
    // keeps those references from outliving this call.
    const QVariant held = field.value();
    const DataSet *data = field.dataSet();
    core.setReadOnly(!data || !data->canModify() || field.isReadOnly() || field.isCalculated());
    const bool formatted = isBlobType(field.dataType());
    // Non-blob fields always commit plain (1); for blobs mode 0 gives 0, mode 1 gives 1, and any
    // other mode, such as 2, gives -1.
    const int format = !formatted ? 1 : (mode == 0 ? 0 : (mode == 1 ? 1 : -1));
    core.setCommit({format, [&field, &held](const EditedText &edited) {
                        // OK on what was there writes nothing.
                        if (edited.changed)
                            store(field, held, edited);
                    }});
    const bool ok = exec();
    core.setCommit({});
    return ok;
}

bool EditField(TRTFEditor &editor, const QString &caption, Field &field, int mode, int flags)
{
    editor.setWindowTitle(caption);
    // EditField only sets the caption and supplies the window's execute as exec.
    return editFieldText(editor.core(), field, mode, flags, [&editor] { return editor.execute(); });
}

} // namespace dorvane
