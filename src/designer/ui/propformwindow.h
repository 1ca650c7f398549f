#pragma once

class QWidget;

namespace dorvane {

class PropForm;
class TInputDLG;
struct QueryWindows;

// Shows a property form in an input dialog and mirrors it both ways: the
// user's changes go to the form, whose events may change other items, and
// OK checks and applies the form while the dialog is still open, so a
// refusal keeps it open with its message.  Buttons of the form reach the
// windows of the registry (expression builder, database structure) and the
// level editor (calculation order).  True when the form was applied.
bool runPropForm(PropForm &form, const QueryWindows &windows, QWidget *parent);

// The same on a dialog the caller keeps (the designer's own); its items
// and events are replaced.
bool runPropForm(PropForm &form, TInputDLG &dialog, const QueryWindows &windows);

// The look every property dialog shares: raised caption, title 14 point
// bold red, controls 10 point, 300 pixels wide.
void stylePropertyDialog(TInputDLG &dialog);

} // namespace dorvane
