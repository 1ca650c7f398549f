#pragma once

#include "common/displayformat.h"
#include "querydoc/columnstyleeditor.h"

#include <QDialog>
#include <QHash>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace dorvane {

class TColStyle;
class TInputDLG;
class TStyleSample;
class TTolmarDoc;

struct ColumnStyleOptions
{
    // The help window on a page; without it the Help button is hidden.
    std::function<void(QWidget *parent, const QString &page)> showHelp;
    // How minimum heights are typed.
    FormatSettings formatSettings;
};

// "Column properties": a column's print visibility, type, check box, memo
// and graph settings and its three cells (title, data, total) with their
// looks, formats and minimum heights, over a ColumnStyleEditor.  OK checks
// everything and keeps the window open with the first refusal; only then
// the style and the document's X axis change.  The cells' "..." edit their
// looks on the working copy, so Cancel drops those too.
class TTolmarStyleForm : public QDialog
{
    Q_OBJECT

public:
    TTolmarStyleForm(ColumnStyleEditor &editor, const ColumnStyleOptions &options,
                     QWidget *parent = nullptr);
    ~TTolmarStyleForm() override;

    // Shows the window modally for a column's style; true when closed with
    // OK, the style and doc's X axis then holding the edits.
    static bool EditColumnStyle(TColStyle &style, TTolmarDoc &doc,
                                const ColumnStyleOptions &options = {}, QWidget *parent = nullptr);

    // The help page of the window: help context 79.
    static QString helpPage();

    ColumnStyleEditor &editor() { return m_editor; }
    // The sample of a cell, as the report will print it.
    TStyleSample *sample(ColumnStyleEditor::Cell cell) const;
    // "Properties..": the graph properties of the graph type in an input
    // dialog, stored into the working copy on its OK.
    bool editGraphProperties();
    // "..." of a cell: its look in the text look window.
    bool editCellLook(ColumnStyleEditor::Cell cell);

    void accept() override;

private:
    void buildPropertiesPage(QWidget *page);
    void buildVisualPage(QWidget *page);
    QWidget *buildCell(ColumnStyleEditor::Cell cell, QWidget *parent);
    // Every control shows the working copy; the enabled states follow it.
    void showValues();
    void showSample(ColumnStyleEditor::Cell cell);
    // A control changed: write() puts its value into the working copy
    // (a refusal shows), then every control shows the copy.
    template <class F> void change(F write);

    ColumnStyleEditor &m_editor;
    ColumnStyleOptions m_options;
    QHash<QString, QWidget *> m_widgets;
    TStyleSample *m_samples[3] = {};
};

} // namespace dorvane
