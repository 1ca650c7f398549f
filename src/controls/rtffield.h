#pragma once

#include <QString>
#include <functional>

namespace dorvane {

class Field;
class RtfEditorCore;
class TRTFEditor;

// Memos and other text fields in the rich text editor.
//
// A field's text loads formatted when it is RTF, else as plain text; a
// value holding bytes below 32 other than tab, CR, LF and FF is binary data
// and is refused ("Field NAME holds binary data and cannot be edited as
// text."), nothing written.  OK stores before the window closes: a memo or
// blob as RTF or plain text (mode 0 RTF, 1 plain, 2 the "Text format"
// question), any other field its plain text; plain text keeps the line
// ends the field held.  Nothing is written when neither the text nor its
// format changed.  What the data set refuses (a record locked or changed
// by another user, a text longer than a string field) is shown and keeps
// the window with the text; an edit the store began is cancelled then.
// flags bit 0: opened by an edit operation, so closing never asks to save
// to a file.  The result: the window closed with OK.

// The editing of one field without the window: exec shows it and says
// whether it closed with OK.
bool editFieldText(RtfEditorCore &core, Field &field, int mode, int flags,
                   const std::function<bool()> &exec);

// The window's edit of a field (the commander's record view and grid, the
// desktop's special edit: mode 2, flags 1).
bool EditField(TRTFEditor &editor, const QString &caption, Field &field, int mode, int flags);

} // namespace dorvane
