#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QTableWidget;
class QToolButton;

namespace dorvane {

class StyleSheet;
class TPrintStyle;

// "Style properties": the styles of a sheet listed by position and name,
// the settings of the selected one (every change written to it at once and
// shown on the example), and the text of the cell the editor was opened
// on.  Closing gives the cell the text (a blank when empty) and the
// selected style.  Deleting a style that cells use asks first, naming how
// many; those cells keep their texts and lose the style.
class TStylePtyForm : public QDialog
{
    Q_OBJECT
public:
    TStylePtyForm(StyleSheet &sheet, int column, int row, QWidget *parent = nullptr);

    TPrintStyle *currentStyle() const { return m_current; }
    void selectStyle(int index);
    void addNew();
    void deleteCurrent();

    void done(int result) override;

private:
    void build();
    void fillList();
    void showStyle();
    void changed();
    void pickColor(bool line);
    void pickFont();
    void updateColorPanels();

    StyleSheet &m_sheet;
    int m_column;
    int m_row;
    TPrintStyle *m_current = nullptr;
    bool m_loading = false;

    QTableWidget *m_list = nullptr;
    QLineEdit *m_text = nullptr;
    QCheckBox *m_edges[4] = {};
    QCheckBox *m_lineTransparent = nullptr;
    QToolButton *m_lineColor = nullptr;
    QSpinBox *m_lineWidth = nullptr;
    QCheckBox *m_cellTransparent = nullptr;
    QToolButton *m_cellColor = nullptr;
    QSpinBox *m_shade = nullptr;
    QComboBox *m_hAlign = nullptr;
    QComboBox *m_vAlign = nullptr;
    QComboBox *m_dataType = nullptr;
    QCheckBox *m_wordWrap = nullptr;
    QSpinBox *m_width = nullptr;
    QSpinBox *m_height = nullptr;
    QWidget *m_example = nullptr;
    QWidget *m_settings = nullptr;
};

} // namespace dorvane
