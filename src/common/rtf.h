#pragma once

#include <QByteArray>
#include <QFont>
#include <QString>
#include <QStringList>

class QTextDocument;

namespace dorvane {

// The RTF subset that rich-text memos, report texts and the rich text
// editor keep: font table and fonts, sizes, bold, italic, underline,
// strike-out, colour table with text and highlight colours, paragraph
// alignment, left, right and first-line indents, spacing before and after,
// one level of bullets or numbered paragraphs, tabs, line breaks, \'hh
// characters in the document's code page and \uN characters.  Unknown
// control words and destinations are skipped, so texts from richer writers
// read as their plain content; what the subset cannot keep of them is
// reported (RtfDropped).
//
// Indents and spacing are points in RTF (twips) and pixels in a
// QTextDocument, which lays text out in the pixels of its paint device:
// reader and writer take the resolution the document is laid out at.

// True when the bytes start an RTF document ("{\rtf").
bool isRtf(const QByteArray &bytes);

// What the reader met but could not keep, each at most once, in this order.
namespace RtfDropped {
inline const QString kPictures = QStringLiteral("pictures");
inline const QString kObjects = QStringLiteral("embedded objects");
inline const QString kTables = QStringLiteral("tables");
inline const QString kHiddenText = QStringLiteral("hidden text");
inline const QString kHeadersFooters = QStringLiteral("headers and footers");
inline const QString kNotes = QStringLiteral("footnotes and comments");
} // namespace RtfDropped

// Replaces the document's content; returns what was dropped (see
// RtfDropped).  Text that is not RTF is read as plain text in the system
// code page.  Damaged RTF reads as far as it goes.  Tables read as one line
// per row with a tab between cells; the text of hidden parts, pictures,
// objects, headers, footers and notes is left out.
QStringList readRtf(const QByteArray &rtf, QTextDocument &document, double dpi);

// The longest line the writer writes, in bytes: report texts keep their
// lines as short strings.
inline constexpr int kRtfMaxLineBytes = 255;

// The document as RTF: 7-bit text in lines of at most kRtfMaxLineBytes
// bytes, never broken inside a control word, its parameter and delimiter,
// or an escape; characters outside ASCII as \'hh in the system code page
// when it holds them, else \uN.  Text without a size of its own is written
// in the document's default size; a table is written as one paragraph per
// row with a tab between cells; pictures are left out.
QByteArray writeRtf(const QTextDocument &document, double dpi);

// The document's text: paragraphs and line breaks end lines ("\n"), the
// places of pictures are left out, other characters kept as they are.
QString plainTextOf(const QTextDocument &document);

// The look of text without one of its own in the rich text editor, and so
// in what it stores: the application's font at 8 points.
QFont rtfDefaultFont();

// True when the document shows nothing but its text: every run and
// paragraph in the document's default look, no list.  A plain note edited
// without formatting is kept as plain text.
bool isPlainDocument(const QTextDocument &document);

} // namespace dorvane
