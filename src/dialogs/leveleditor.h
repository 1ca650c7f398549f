#pragma once

#include "common/levelitems.h"

#include <QString>
#include <vector>

namespace dorvane {

// The level editor without its window: the items in their list order, the
// grid the window shows (row 0 the level headers, then one row per item with
// its text in the column of its level), and the gestures that move items.
//
// Levels are kept normalised: the lowest level is 0 and orders run 0, 1, 2,
// ... within each level (gaps between levels stay).  Every gesture is a
// transaction: when the items' owner refuses one change, everything the
// gesture did is put back (through LevelItems::snapshot when given) and the
// refusal passes on.
class LevelEditor
{
public:
    static constexpr int kDefaultWidth = 130;
    static constexpr int kHandleWidth = 12; // column 0, where rows are grabbed
    static constexpr int kMaxText = 255;

    // Reads and normalises the items; a refusal passes on with nothing changed.
    explicit LevelEditor(LevelItems items);

    bool isEmpty() const { return m_entries.empty(); }
    bool hasProperties() const { return bool(m_items.properties); }

    // The grid ---------------------------------------------------------------
    // Items + 1 rows; highest level + 2 columns.
    int rowCount() const { return int(m_entries.size()) + 1; }
    int columnCount() const { return int(m_widths.size()); }
    QString cell(int row, int column) const;
    // Columns keep their widths when the grid grows or shrinks; new columns
    // get the default width.
    const std::vector<int> &columnWidths() const { return m_widths; }
    void setColumnWidth(int column, int width);
    // The item shown on a row (-1 for the header or past the end), and the
    // grid column of a row's text.
    int itemAt(int row) const;
    int textColumn(int row) const;

    // Gestures -----------------------------------------------------------------
    // Each returns the row its item stands on afterwards.
    // A row dragged from one row to another: the item takes the place within
    // its level that its new position gives it.
    int moveRow(int from, int to);
    // The item of a row one level up (+1) or down (-1).  A change that would
    // empty a level between the lowest and the highest (more empty levels
    // than before) is undone without a word (changed() tells).
    int changeLevel(int row, int delta);
    bool changed() const { return m_changed; }
    // Reads the items again and normalises them.
    void normalise();

    // Header clicks: a press on header column c >= 1 chooses level c - 1.
    // The left button opens its properties at once; the right one asks for
    // the menu (returns true) whose "Properties..." is propertiesChosen().
    bool headerPressed(int column, bool rightButton);
    void propertiesChosen();
    int chosenLevel() const { return m_headerColumn - 1; }

private:
    struct Entry
    {
        int item = 0;
        QString text;
        int level = 0;
        int order = 0;
    };

    void read();
    static void normalised(std::vector<Entry> &entries);
    void apply(std::vector<Entry> plan);
    template <class F> void transaction(F &&gesture);
    int rowOf(int item) const;
    void fitWidths();

    LevelItems m_items;
    std::vector<Entry> m_entries; // list order
    std::vector<int> m_widths;
    int m_headerColumn = 0;
    bool m_changed = false;
};

} // namespace dorvane
