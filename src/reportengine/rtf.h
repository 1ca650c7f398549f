#pragma once

#include <QByteArray>
#include <QString>

class QTextDocument;

namespace dorvane {

// The RTF subset that rich-text memos and report texts use: font table and
// fonts, sizes, bold, italic, underline, strike-out, colour table with
// text and highlight colours, paragraph alignment, left, right and
// first-line indents, spacing before and after, bullets and numbered
// paragraphs, tabs, line breaks, \'hh characters in the document's code
// page and \uN characters.  Unknown control words and destinations are
// skipped, so texts from richer writers read as their plain content.

// True when the bytes start an RTF document ("{\rtf").
bool isRtf(const QByteArray &bytes);

// Replaces the document's content.  Text that is not RTF is read as plain
// text in the system code page.
void readRtf(const QByteArray &rtf, QTextDocument &document);

// The document as RTF: 7-bit text, characters outside ASCII as \'hh in the
// system code page when it holds them, else \uN.
QByteArray writeRtf(const QTextDocument &document);

} // namespace dorvane
