#pragma once

#include <QRect>
#include <QString>

namespace dorvane {

// The text of an editor with its selection.
struct EditorState
{
    QString text;
    int selStart = 0;
    int selLength = 0;
    bool operator==(const EditorState &) const = default;
};

// How a limited list puts its value back after a key that matches nothing:
// the data grid leaves the caret at the end, the string grid and the edits
// select the whole text.
enum class RefusalStyle { CaretAtEnd, SelectAll };

struct TypingInput
{
    EditorState typed;    // the editor after the key
    bool found = false;   // the list found an entry for typed.text
    bool limited = true;  // LimitToLookup
    QString masterText;   // what the list's current entry would write
    EditorState accepted; // the editor before the key
    RefusalStyle refusal = RefusalStyle::SelectAll;
};

// The editor after a character key while a lookup list is open: a found
// entry completes the text (what was typed stays, the rest is selected); in
// a limited list a text that matches nothing is taken back.
EditorState completeTyping(const TypingInput &input);

// Where a lookup panel goes on its form.  The cell's top left is at (x, y)
// in the form's client coordinates.  formHeight is the form's outer height;
// ownerIsForm is set when the area belongs to the form itself.
struct PanelPlacementInput
{
    int x = 0;
    int y = 0;
    int cellHeight = 0;
    int clientWidth = 0;
    int clientHeight = 0;
    int formHeight = 0;
    int lookupWidth = 400;
    int lookupHeight = 200;
    bool ownerIsForm = true;
};

QRect lookupPanelGeometry(const PanelPlacementInput &in);

} // namespace dorvane
