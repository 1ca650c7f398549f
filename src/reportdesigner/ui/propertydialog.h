#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace dorvane {

struct LookRefs;
class ReportComponent;
class ReportDesignerController;
class TInputDLG;
enum class LookWindow : int;

// What the property dialog opens besides itself.  Each may be left empty:
// the expression builder's "..." is then disabled, and the colour and file
// windows are Qt's own.
struct PropertyDialogOptions
{
    // The report expression builder over the fields, starting from text
    // (the program's window registry entry).
    std::function<std::optional<QString>(const QStringList &fields, const QString &text)>
        expressionBuilder;
    std::function<std::optional<QColor>(QWidget *parent, const QColor &start)> askColor;
    // The picture file to open (empty: cancelled).
    std::function<QString(QWidget *parent)> askPictureFile;
    // "Visual properties" on the sample's look references (the program's
    // window registry entry); empty: the sample's "..." is disabled.
    std::function<bool(const LookRefs &refs, LookWindow window)> editLook;
    // Edits a rich text's lines; true when they were taken (empty: the
    // rich text editor, EditLines mode 2).
    std::function<bool(QWidget *parent, QStringList &lines)> editLines;
};

// The property dialog of a band or control in the shared input dialog: the
// items of its PropertyForm on a "Basic" tab and the class's tab, the
// look's sample, colour panels, the expression builder, "Open picture", a
// rich text's "Text" in the rich text editor.  A
// name another component has is refused when the name item is left; every
// refusal keeps the dialog open.  OK applies the changed items as one step
// of the designer's undo stack; returns whether the dialog closed with OK.
// fields: what the field lists offer.
bool runPropertyDialog(ReportDesignerController &designer, ReportComponent &component,
                       TInputDLG &dialog, const QStringList &fields,
                       const PropertyDialogOptions &options = PropertyDialogOptions());

} // namespace dorvane
