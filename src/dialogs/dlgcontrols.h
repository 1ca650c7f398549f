#pragma once

#include "dialogs/dlgitems.h"
#include "dialogs/dlglayout.h"

#include <QFont>
#include <QRect>

class QLabel;

namespace dorvane {

// What an item needs to make its control(s) on a page of the running dialog.
struct DlgControlContext
{
    TInputDLG *dialog = nullptr;
    QWidget *parent = nullptr;
    // The column's left edge on the page.
    int columnX = 0;
    // Null when captions get no accelerators.
    dlglayout::Accelerators *accelerators = nullptr;
    bool backImage = false;

    // The item's rectangle on the page.
    QRect rect(const TDLGItem &item) const;
    QString captionOf(const QString &caption) const;
    // The item's font, bold when the item is required and says so.
    QFont fontOf(const TDLGItem &item) const;
    // Makes the caption label of an edit, combo or spin item across the whole
    // row and returns the rectangle left for the editor at the row's end.
    QRect captionRow(const TDLGItem &item, int editorWidth, QLabel **label) const;
    // Passes a change or click of an item's control to the dialog; an error a
    // handler raises is shown, since it cannot travel through the toolkit.
    void notify(TDLGItem &item, DlgControlEvent event, QWidget *control) const;
};

// The property by which a widget of the dialog finds its item: the item's
// position in the list plus one.
inline constexpr char kDlgTagProperty[] = "dorvaneDlgTag";

} // namespace dorvane
