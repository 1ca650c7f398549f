#pragma once

#include "controls/lookuptyping.h"

class QWidget;

namespace dorvane {

class Field;
class TCustomLookupArea;

// What a lookup area needs from the grid or edit it serves.
class LookupMaster
{
public:
    enum class Kind { DataGrid, StringGrid, DataEdit, Edit };

    virtual ~LookupMaster() = default;
    virtual Kind lookupKind() const = 0;
    virtual QWidget *lookupWidget() = 0;
    // Whether the master may be edited now (enabled, not read-only, its
    // data set and field modifiable).
    virtual bool lookupEditable() const = 0;
    // The field a data-aware master edits now; null for the others.
    virtual Field *lookupField() const { return nullptr; }
    // The widget the user types in (a line edit or a plain text edit);
    // null when there is none.
    virtual QWidget *lookupEditor() const = 0;
    // Writes the list's choice into the master (and, for a data-aware
    // master, into its field).
    virtual void acceptLookupChoice(const QString &text) = 0;
    // The area closed; the master forgets it.
    virtual void lookupAreaClosed(TCustomLookupArea *area) = 0;
    // After a refused value: a grid opens its cell editor again.
    virtual void reopenLookupEditor() {}
    virtual RefusalStyle refusalStyle() const { return RefusalStyle::SelectAll; }
};

// The text and selection of a QLineEdit or QPlainTextEdit.
EditorState readEditor(const QWidget *editor);
void writeEditor(QWidget *editor, const EditorState &state);
QString editorText(const QWidget *editor);
void setEditorText(QWidget *editor, const QString &text);
void selectAllEditor(QWidget *editor);

} // namespace dorvane
