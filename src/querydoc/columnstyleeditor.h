#pragma once

#include "common/colors.h"
#include "common/displayformat.h"
#include "querydoc/colstyle.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <vector>

namespace dorvane {

class TTolmarColumn;
class TTolmarDoc;

// "Column properties" without its window: one column's style edited on a
// working copy, which the window's controls change and only commit()
// writes back, together with the document's X-axis column.  Cancel is
// dropping the editor.
//
// The rules: a column shows as a check box unless its type is no scalar
// (bytes, large objects, unknown, cursor); it goes on a graph only when it
// is a number, a date or a time.  The graph's controls follow "Field on
// graph", the check box's texts "Field as Check Box", each minimum height
// its "Use group height".  "Equidistant x values" and "X axis value as
// ordinal numeral" exclude each other.
class ColumnStyleEditor
{
public:
    // The three cells of a column in a report.
    enum class Cell { Title, Data, Total };
    static constexpr std::array<Cell, 3> kCells{Cell::Title, Cell::Data, Cell::Total};

    // The help page of the window.
    static constexpr int kHelpContext = 79;

    // style belongs to a column of doc (its Column may be null: a style
    // edited for no column of the document offers every column as X axis
    // and allows every switch).  Minimum heights are shown and typed with
    // fs's decimal separator.
    ColumnStyleEditor(TColStyle &style, TTolmarDoc &doc,
                      const FormatSettings &fs = FormatSettings());

    TColStyle &copy() { return m_copy; }
    const TColStyle &copy() const { return m_copy; }
    TCellStyle &cellStyle(Cell cell);
    const TCellStyle &cellStyle(Cell cell) const;
    static QString cellName(Cell cell); // "Title", "Data", "Total"

    // The column name, and ":" and its caption when it has one.
    QString windowCaption() const;

    // Which controls are on.
    static bool canBeCheckBox(int fieldType);
    static bool canBeOnGraph(int fieldType);
    bool checkBoxAllowed() const;
    bool graphAllowed() const;
    bool checkTextsEnabled() const { return checkBoxAllowed() && m_copy.AsCheckBox; }
    bool graphControlsEnabled() const { return graphAllowed() && m_copy.FieldInGraph; }
    // "Properties..": every graph type but Area has some.
    bool graphPropertiesEnabled() const;
    bool minHeightEnabled(Cell cell) const;

    // Switches with rules of their own; the rest are set on copy().
    void setEquidistant(bool on);
    void setXValueAsCnt(bool on);
    void setGraphType(int type);

    // The X axis: the document's visible scalar columns but this one; what
    // the list shows first is the document's X-axis column.  choices() has
    // an empty entry first (no X axis) and keeps the current name when it
    // is no longer a candidate, so that what shows is what is stored.
    QStringList xAxisCandidates() const;
    QStringList xAxisChoices() const;
    const QString &xAxis() const { return m_xAxis; }
    // Raises Error for a name that is not among the choices.
    void setXAxis(const QString &name);

    // A minimum height as typed (two decimals when shown).
    const QString &minHeightText(Cell cell) const { return m_minHeight[index(cell)]; }
    void setMinHeightText(Cell cell, const QString &text) { m_minHeight[index(cell)] = text; }

    // The graph properties dialog of the current graph type: its caption
    // and items, each holding the working copy's value (a check a bool, a
    // spin or list an int, a colour a TColor).  No items for Area.
    struct GraphItem
    {
        enum class Kind { Check, Spin, Color, Heading, List };
        QString key;
        QString caption;
        Kind kind = Kind::Heading;
        int min = 0;
        int max = 0;
        QStringList choices;
        QVariant value;
    };
    QString graphDialogCaption() const;
    std::vector<GraphItem> graphItems() const;
    // The dialog's values by key into the working copy, all or nothing; a
    // value out of range raises Error naming the item.
    void storeGraphValues(const QHash<QString, QVariant> &values);

    // The first refusal of OK, empty when there is none: the false text
    // of a check box, the X axis of a graph, every minimum height a number
    // from 0, texts the document stores in 255 bytes.
    QString validate() const;
    // validate(), then the working copy into the style and the X axis into
    // the document; a refusal raises Error and changes nothing.
    void commit();

    // The style copied to other columns ("Apply to all selected fields"):
    // a switch the target's type forbids (check box, graph) keeps the
    // target's own value.
    static void copyTo(const TColStyle &from, TTolmarColumn &target);

private:
    static int index(Cell cell) { return int(cell); }
    int columnType() const;
    QString minHeightRefusal(Cell cell) const;
    double minHeightOf(Cell cell) const;

    TColStyle &m_style;
    TTolmarDoc &m_doc;
    FormatSettings m_fs;
    TColStyle m_copy;
    QString m_xAxis;
    std::array<QString, 3> m_minHeight;
    std::array<QString, 3> m_minHeightShown;
};

} // namespace dorvane
