/*
 * Keeps the document the rich text editor works on and the rules behind its commands, and leaves
 * every question and message to the RtfEditorPrompts it is given. Text, bytes or a file is read
 * into m_doc either through readRtf, which records in m_dropped the parts it could not keep, or as
 * plain text; each load clears undo and the modified flag. ok() turns the document back into RTF
 * or plain text and hands it to the commit set with setCommit, which editLines sets around the
 * window's exec. Find and replace, bullets, ruler markers, files and paste all work on m_doc or on
 * a cursor into it.
 */
#include "dialogs/rtfeditorcore.h"

#include "common/codepage.h"
#include "common/errors.h"
#include "common/rtf.h"
#include "dbaccess/scripttext.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextList>
#include <cmath>

namespace dorvane {

namespace {

// A document that never loads what its text names: HTML from the clipboard
// may name files and addresses for its pictures, which the editor drops.
class ResourcelessDocument : public QTextDocument
{
public:
    using QTextDocument::QTextDocument;

protected:
    // Returning an empty variant for every name means no picture or file named in pasted HTML is
    // fetched, so only its text and formats arrive.
    QVariant loadResource(int, const QUrl &) override { return QVariant(); }
};

// paste tries these MIME types in this order and reads the first one present as RTF.
const char *const kRtfFormats[] = {"text/rtf", "application/rtf", "text/richtext"};

// With neither option set, the search ignores case and also matches inside words.
QTextDocument::FindFlags findFlags(RtfEditorCore::FindOptions options)
{
    QTextDocument::FindFlags flags;
    if (options.wholeWords)
        flags |= QTextDocument::FindWholeWords;
    if (options.matchCase)
        flags |= QTextDocument::FindCaseSensitively;
    return flags;
}

// The indent the list of the cursor's paragraph draws its bullets in.
int listIndent(const QTextCursor &cursor)
{
    // Outside a list the ruler is not shifted.
    const QTextList *list = cursor.currentList();
    if (!list)
        return 0;
    // A list indent level below 1 still counts as one level. For example, at 96 dpi the indent
    // width is 24, so level 2 gives 48 pixels.
    return int(
        std::lround(cursor.document()->indentWidth() * std::max(1, list->format().indent())));
}

// Drops one trailing empty piece so text ending in the separator gives no empty last line:
// "a\r\nb\r\n" gives [a, b], and "" gives an empty list.
QStringList linesOf(QString text, const QString &separator)
{
    QStringList lines = text.split(separator);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

RtfEditorCore::RtfEditorCore(RtfEditorPrompts &prompts, QObject *parent)
    : QObject(parent), m_prompts(prompts)
{
    m_doc.setDefaultFont(rtfDefaultFont());
    // Applies the member's initial dpi so the indent width is set from the start.
    setDpi(m_dpi);
}

RtfEditorCore::~RtfEditorCore() = default;

void RtfEditorCore::setDpi(double dpi)
{
    // A dpi of zero or below falls back to 96, so the indent width, a quarter of it, stays
    // positive.
    m_dpi = dpi > 0 ? dpi : 96;
    // A list level is a quarter inch, as the reader makes it.
    m_doc.setIndentWidth(m_dpi / 4);
}

void RtfEditorCore::setReadOnly(bool on)
{
    m_readOnly = on;
}

void RtfEditorCore::readInto(const QByteArray &bytes)
{
    // Each RTF load replaces the list of dropped parts and then starts with no undo history and
    // unmodified, so ok() sees a change only after editing.
    m_dropped = readRtf(bytes, m_doc, m_dpi);
    m_doc.clearUndoRedoStacks();
    m_doc.setModified(false);
}

void RtfEditorCore::loadText(const QString &text)
{
    // Text counts as RTF only when it starts with the RTF header after any whitespace; ok()
    // compares m_heldRich with the chosen format to tell whether the format changed.
    m_heldRich = text.trimmed().startsWith(QLatin1String("{\\rtf"));
    if (m_heldRich) {
        // RTF is 7-bit text; other characters in it are the code page's.
        readInto(toSystemCp(text));
        return;
    }
    m_dropped.clear();
    m_doc.setPlainText(text);
    m_doc.clearUndoRedoStacks();
    m_doc.setModified(false);
}

void RtfEditorCore::loadBytes(const QByteArray &bytes)
{
    // Unlike loadText, bytes always go through the RTF reader; only m_heldRich depends on whether
    // they look like RTF.
    m_heldRich = isRtf(bytes);
    readInto(bytes);
}

QString RtfEditorCore::partList(const QStringList &parts)
{
    // No parts gives an empty string and one part gives itself; [a, b, c] gives "a, b and c".
    if (parts.size() < 2)
        return parts.join(QString());
    return parts.mid(0, parts.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
           parts.last();
}

int RtfEditorCore::preselectedFormat() const
{
    // Gives the index the format question preselects: 0 (RTF) when the text came in as RTF or the
    // document is not plain by isPlainDocument, otherwise 1.
    return m_heldRich || !isPlainDocument(m_doc) ? 0 : 1;
}

RtfEditorCore::OkResult RtfEditorCore::ok()
{
    // A read-only editor closes without asking or storing anything.
    if (m_readOnly)
        return OkResult::Close;
    const bool modified = m_doc.isModified();
    // Only a modified document with dropped parts asks; declining keeps the window open.
    if (modified && !m_dropped.isEmpty() && !m_prompts.askSaveWithout(partList(m_dropped)))
        return OkResult::Keep;
    int format = m_commit.format;
    // A commit format below zero leaves the choice to the user, and cancelling that question
    // cancels the whole OK.
    if (format < 0) {
        format = m_prompts.askTextFormat(preselectedFormat());
        if (format < 0)
            return OkResult::Cancel;
    }
    EditedText edited;
    edited.rich = format == 0;
    edited.text = edited.rich ? QString::fromLatin1(writeRtf(m_doc, m_dpi)) : plainTextOf(m_doc);
    // Also counts as changed when only the format differs from the loaded one, as when unmodified
    // plain text is taken as RTF.
    edited.changed = modified || edited.rich != m_heldRich;
    if (m_commit.store) {
        // A store that throws keeps the window open after showing the message: an Error's own
        // message, or what() for any other exception.
        try {
            m_commit.store(edited);
        } catch (const std::exception &e) {
            const auto *error = dynamic_cast<const Error *>(&e);
            m_prompts.showError(error ? error->message() : QString::fromUtf8(e.what()));
            return OkResult::Keep;
        }
    }
    return OkResult::Close;
}

bool RtfEditorCore::editLines(QStringList &lines, int mode, const std::function<bool()> &exec)
{
    m_openedByEdit = true;
    // Mode 2 lets the user choose the format (-1); any other mode fixes plain text (1).
    loadText(lines.join(QLatin1String("\r\n")));
    QStringList result;
    bool changed = false;
    // The commit captures result and changed by reference and only fills them; lines itself is
    // replaced later, after exec returns.
    setCommit({mode == 2 ? -1 : 1, [&](const EditedText &edited) {
                   if (edited.rich) {
                       result = linesOf(edited.text, QStringLiteral("\r\n"));
                   } else {
                       // Plain text splits at every newline and keeps a trailing empty line. A
                       // line longer than kRtfMaxLineBytes in the system code page throws, which
                       // ok() shows before answering Keep.
                       result = edited.text.split(u'\n');
                       for (qsizetype i = 0; i < result.size(); ++i) {
                           const qsizetype bytes = toSystemCp(result.at(i)).size();
                           if (bytes > kRtfMaxLineBytes)
                               throw Error(QStringLiteral("Line %1 of the text has %2 bytes: a "
                                                          "report text keeps lines of at most %3 "
                                                          "bytes.")
                                               .arg(i + 1)
                                               .arg(bytes)
                                               .arg(kRtfMaxLineBytes));
                       }
                   }
                   changed = edited.changed;
               }});
    const bool ok = exec();
    // Clearing the commit before returning keeps it from outliving the locals it references.
    setCommit({});
    // The caller's list is replaced only when the window closed with OK and the store saw a
    // change.
    if (ok && changed)
        lines = result;
    return ok;
}

// Find and replace --------------------------------------------------------------------

QString RtfEditorCore::notFoundMessage(const QString &text)
{
    return QStringLiteral("Cannot find \"%1\"").arg(text);
}

void RtfEditorCore::findNext(QTextCursor &cursor, const QString &text, FindOptions options) const
{
    // Searching from the selection's end, or from the start when nothing is selected, makes each
    // search move forward without wrapping. An empty text or no match throws and leaves cursor
    // unchanged.
    QTextCursor from(cursor);
    if (from.hasSelection())
        from.setPosition(from.selectionEnd());
    else
        from.movePosition(QTextCursor::Start);
    const QTextCursor found =
        text.isEmpty() ? QTextCursor() : m_doc.find(text, from, findFlags(options));
    if (found.isNull())
        throw Error(notFoundMessage(text));
    cursor = found;
}

void RtfEditorCore::replace(QTextCursor &cursor, const QString &text,
                            const QString &replacement) const
{
    // Replaces only a selection, such as the one findNext leaves; without one it throws the
    // not-found message.
    if (!cursor.hasSelection())
        throw Error(notFoundMessage(text));
    cursor.insertText(replacement);
}

int RtfEditorCore::replaceAll(const QString &text, const QString &replacement, FindOptions options)
{
    int count = 0;
    if (!text.isEmpty()) {
        QTextCursor block(&m_doc);
        // One edit block around all the replacements lets a single undo take them all back.
        block.beginEditBlock();
        QTextCursor at(&m_doc);
        for (;;) {
            QTextCursor found = m_doc.find(text, at, findFlags(options));
            if (found.isNull())
                break;
            found.insertText(replacement);
            ++count;
            // Going on from the end of the inserted replacement keeps a replacement that contains
            // the text from being matched again, so the loop ends.
            at = found; // after what was put in
        }
        block.endEditBlock();
    }
    // The count is reported even when it is zero or the text is empty.
    m_prompts.showInformation(QString::number(count) + QStringLiteral(" replacement(s)"));
    return count;
}

// Formatting -------------------------------------------------------------------------

void RtfEditorCore::setBullets(QTextCursor &cursor, bool on)
{
    cursor.beginEditBlock();
    // Turning bullets on makes a level-1 disc list only when the cursor is not already in a list.
    // Turning them off takes every block from the selection's first through its last out of its
    // list.
    if (on) {
        if (!cursor.currentList()) {
            QTextListFormat format;
            format.setStyle(QTextListFormat::ListDisc);
            format.setIndent(1);
            cursor.createList(format);
        }
    } else {
        QTextDocument *doc = cursor.document();
        QTextBlock b = doc->findBlock(cursor.selectionStart());
        const QTextBlock last = doc->findBlock(cursor.selectionEnd());
        while (b.isValid()) {
            if (QTextList *list = b.textList())
                list->remove(b);
            if (b == last)
                break;
            b = b.next();
        }
    }
    cursor.endEditBlock();
}

int RtfEditorCore::fontSizeFrom(const QString &text)
{
    bool ok = false;
    // Surrounding spaces are allowed: " 12 " gives 12, while "12pt" and "0" throw ConvertError.
    const int size = text.trimmed().toInt(&ok);
    if (!ok)
        throw ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    if (size < 1 || size > 1638)
        throw ConvertError(QStringLiteral("A font size is from 1 to 1638, not %1").arg(size));
    return size;
}

RtfEditorCore::ToolbarState RtfEditorCore::stateAt(const QTextCursor &cursor) const
{
    ToolbarState s;
    const QTextCharFormat f = cursor.charFormat();
    s.bold = f.fontWeight() >= QFont::Bold;
    s.italic = f.fontItalic();
    s.underline = f.fontUnderline();
    const QStringList families = f.fontFamilies().toStringList();
    // A format with no family or point size of its own shows the document's default font.
    s.family = families.isEmpty() || families.first().isEmpty() ? m_doc.defaultFont().family()
                                                                : families.first();
    const double size =
        f.fontPointSize() > 0 ? f.fontPointSize() : m_doc.defaultFont().pointSizeF();
    s.size = int(std::lround(size));
    s.bullets = cursor.currentList() != nullptr;
    s.alignment = cursor.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    // Rows and columns are shown counting from 1.
    s.row = cursor.blockNumber() + 1;
    s.column = cursor.positionInBlock() + 1;
    s.hasSelection = cursor.hasSelection();
    return s;
}

QString RtfEditorCore::rowColumnText(int row, int column)
{
    return QString::asprintf("Row: %3d   column: %3d", row, column);
}

// The ruler --------------------------------------------------------------------------

RtfEditorCore::RulerMarks RtfEditorCore::rulerMarks(const QTextBlockFormat &format, int width)
{
    RulerMarks m;
    // Positions count from the text's left edge. Left margin 20, text indent -10 and right margin
    // 30 in width 400 give first 10, left 20 and right 370.
    m.left = int(std::lround(format.leftMargin()));
    m.first = int(std::lround(format.leftMargin() + format.textIndent()));
    m.right = int(std::lround(width - format.rightMargin()));
    return m;
}

void RtfEditorCore::dropMarker(Marker marker, int x, int width, QTextBlockFormat &format)
{
    // x is kept within 0..width first.
    x = std::clamp(x, 0, std::max(0, width));
    switch (marker) {
    case Marker::First:
        // The text indent is relative to the left margin, so the first line lands at x.
        format.setTextIndent(x - format.leftMargin());
        break;
    case Marker::Left: {
        const double first = format.leftMargin() + format.textIndent();
        // The first-line mark stays put by changing the text indent: with first at 10, a left
        // marker dropped at 40 gives indent -30.
        format.setLeftMargin(x);
        format.setTextIndent(first - x);
        break;
    }
    case Marker::Right:
        format.setRightMargin(width - x);
        break;
    }
}

RtfEditorCore::RulerMarks RtfEditorCore::marksAt(const QTextCursor &cursor, int width)
{
    // A list's indent lies before the margins, so marks are worked out in the narrower width and
    // shifted right by it; dropMarkerAt removes the same shift.
    const int shift = listIndent(cursor);
    RulerMarks m = rulerMarks(cursor.blockFormat(), width - shift);
    m.first += shift;
    m.left += shift;
    m.right += shift;
    return m;
}

void RtfEditorCore::dropMarkerAt(QTextCursor &cursor, Marker marker, int x, int width)
{
    const int shift = listIndent(cursor);
    QTextBlockFormat format = cursor.blockFormat();
    dropMarker(marker, x - shift, width - shift, format);
    // Only the three ruler properties are merged, so the block's other formats stay as they are.
    QTextBlockFormat change;
    change.setLeftMargin(format.leftMargin());
    change.setTextIndent(format.textIndent());
    change.setRightMargin(format.rightMargin());
    cursor.mergeBlockFormat(change);
}

// Files ------------------------------------------------------------------------------

void RtfEditorCore::setFileName(const QString &name)
{
    // fileNameChanged is emitted only on a real change.
    if (name == m_fileName)
        return;
    m_fileName = name;
    emit fileNameChanged(name);
}

void RtfEditorCore::newDocument()
{
    m_doc.clear();
    m_dropped.clear();
    m_doc.clearUndoRedoStacks();
    m_doc.setModified(false);
    // save() treats the untitled name as having no file yet.
    setFileName(QString::fromLatin1(kUntitled));
}

void RtfEditorCore::loadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open file \"%1\": %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // A failed open or read throws before the document changes.
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Cannot read file \"%1\": %2").arg(path, file.errorString()));
    if (isRtf(bytes)) {
        readInto(bytes);
    } else {
        m_dropped.clear();
        m_doc.setPlainText(decodeScriptText(bytes));
        m_doc.clearUndoRedoStacks();
        m_doc.setModified(false);
    }
    setFileName(path);
}

void RtfEditorCore::saveFile(const QString &path)
{
    QByteArray bytes;
    // Only a .txt name saves plain text; any other name gets RTF.
    if (path.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive)) {
        const QString text = plainTextOf(m_doc).replace(u'\n', QLatin1String("\r\n"));
        // Lines end in CRLF. The system code page is used when it encodes every character, and
        // UTF-8 with a byte order mark otherwise.
        if (CodePage::system().firstUnencodable(text) < 0)
            bytes = toSystemCp(text);
        else
            bytes = "\xEF\xBB\xBF" + text.toUtf8();
    } else {
        bytes = writeRtf(m_doc, m_dpi);
    }
    // QSaveFile replaces the target only on commit, so a failed write leaves an existing file as
    // it was and the document stays modified.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Error(QStringLiteral("Cannot write file \"%1\": %2").arg(path, file.errorString()));
    m_doc.setModified(false);
    setFileName(path);
}

bool RtfEditorCore::save()
{
    if (m_fileName == QLatin1String(kUntitled))
        return saveAs();
    saveFile(m_fileName);
    return true;
}

bool RtfEditorCore::saveAs()
{
    // The save window starts empty for an untitled document.
    const QString path =
        m_prompts.askSaveFileName(m_fileName == QLatin1String(kUntitled) ? QString() : m_fileName);
    if (path.isEmpty())
        return false;
    if (QFileInfo::exists(path) && !m_prompts.askOverwrite(path))
        return false;
    saveFile(path);
    return true;
}

bool RtfEditorCore::canLeave()
{
    // A window opened by editLines never asks here, since its text goes back through ok(). A file
    // document asks only when modified, and Yes leaves only if saving succeeds.
    if (m_openedByEdit || !m_doc.isModified())
        return true;
    switch (m_prompts.askSaveChanges(m_fileName)) {
    case RtfEditorPrompts::Answer::Yes:
        return save();
    case RtfEditorPrompts::Answer::No:
        return true;
    case RtfEditorPrompts::Answer::Cancel:
        break;
    }
    return false;
}

// Paste ------------------------------------------------------------------------------

void RtfEditorCore::paste(QTextCursor &cursor, const QMimeData &data) const
{
    // Pasted content is built in a separate document first, so it can be trimmed before insertion.
    ResourcelessDocument kept;
    kept.setDefaultFont(m_doc.defaultFont());
    bool formatted = false;
    for (const char *format : kRtfFormats) {
        if (data.hasFormat(QLatin1String(format))) {
            readRtf(data.data(QLatin1String(format)), kept, m_dpi);
            formatted = true;
            break;
        }
    }
    // HTML is written as RTF and read back, so it keeps only what the RTF reader keeps.
    if (!formatted && data.hasHtml()) {
        ResourcelessDocument html;
        html.setDefaultFont(m_doc.defaultFont());
        html.setIndentWidth(m_doc.indentWidth());
        html.setHtml(data.html());
        readRtf(writeRtf(html, m_dpi), kept, m_dpi);
        formatted = true;
    }
    if (formatted) {
        // A table or a last paragraph mark leaves an empty paragraph at
        // the end, which a paste does not bring.
        QTextCursor end(&kept);
        end.movePosition(QTextCursor::End);
        if (kept.blockCount() > 1 && end.block().text().isEmpty())
            end.deletePreviousChar();
        cursor.insertFragment(QTextDocumentFragment(&kept));
    } else if (data.hasText()) {
        cursor.insertText(data.text());
    }
}

} // namespace dorvane
