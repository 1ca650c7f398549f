/*
 * Builds the item sets the level editor arranges (print grouping, union definition and calculation
 * order) and keeps the rules for union levels and print groups. Each set holds one list shared by
 * its describe and set callbacks, so an item index means the same entry in both. Every set marks
 * the document unsaved after a move, and its snapshot records every place a setter may touch and
 * returns a closure that writes them back. Once an editor closes, its Done function brings the
 * document in line: print groups are counted again, union flags are resized or calculators are
 * sorted.
 */
#include "designer/designerlevels.h"

#include "common/errors.h"
#include "designer/propforms.h"
#include "querydoc/colstyle.h"
#include "querydoc/tolmarcalculator.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace dorvane::designerlevels {

namespace {

// The column's id, with its caption in parentheses when it has one: id F1 and caption Total give
// "F1 (Total)".
QString columnText(const TTolmarColumn &column)
{
    return column.Caption.isEmpty()
               ? column.ColumnId
               : column.ColumnId + QStringLiteral(" (") + column.Caption + QStringLiteral(")");
}

// Everything the three setters may change.
std::function<void()> takeSnapshot(TTolmarDoc &doc)
{
    struct ColumnPlace
    {
        TTolmarColumn *column;
        int unionLevel, levelPos, printGroup, groupPos;
    };
    struct CalcPlace
    {
        TTolmarCalculator *calculator;
        int group, order;
    };
    std::vector<ColumnPlace> columns;
    for (int i = 0; i < doc.ColumnCount(); ++i) {
        TTolmarColumn *c = doc.Columns(i);
        columns.push_back({c, c->UnionLevel(), c->LevelPos, c->PrintGroup, c->GroupPos});
    }
    std::vector<CalcPlace> calculators;
    for (int i = 0; i < doc.CalculatorCount(); ++i) {
        TTolmarCalculator *c = doc.Calculators(i);
        calculators.push_back({c, c->CalcGroup, c->CalcOrder});
    }
    // The closure writes the recorded values straight back through the column's SetUnionLevel, not
    // setUnionLevel, so restoring is never refused and does not move print groups; it holds the
    // document by reference, so the document must outlive it.
    return [&doc, columns = std::move(columns), calculators = std::move(calculators),
            flags = doc.UnionFlags, saved = doc.Saved, requery = doc.NeedsRequery] {
        for (const ColumnPlace &p : columns) {
            p.column->SetUnionLevel(p.unionLevel);
            p.column->LevelPos = p.levelPos;
            p.column->PrintGroup = p.printGroup;
            p.column->GroupPos = p.groupPos;
        }
        for (const CalcPlace &p : calculators) {
            p.calculator->CalcGroup = p.group;
            p.calculator->CalcOrder = p.order;
        }
        doc.UnionFlags = flags;
        doc.Saved = saved;
        doc.NeedsRequery = requery;
    };
}

// Items over a list the callbacks index.
template <class T, class Describe, class Set>
LevelItems itemsOver(TTolmarDoc &doc, std::vector<T *> list, Describe describe, Set set)
{
    // One shared copy of the list keeps describe and set indexing the same entries however often
    // the LevelItems is copied; at() raises on an index outside the list.
    auto shared = std::make_shared<std::vector<T *>>(std::move(list));
    LevelItems items;
    items.count = int(shared->size());
    items.describe = [shared, describe](int item) { return describe(*shared->at(size_t(item))); };
    // Saved goes false only after the setter returned, so a refused move leaves the flag as it
    // was.
    items.set = [shared, set, &doc](int item, int level, int order) {
        set(*shared->at(size_t(item)), level, order);
        doc.Saved = false;
    };
    // The snapshot is taken when the editor asks for it, not when the items are built.
    items.snapshot = [&doc] { return takeSnapshot(doc); };
    return items;
}

template <class Keep> std::vector<TTolmarColumn *> columnsWhere(const TTolmarDoc &doc, Keep keep)
{
    std::vector<TTolmarColumn *> out;
    for (int i = 0; i < doc.ColumnCount(); ++i) {
        if (keep(*doc.Columns(i)))
            out.push_back(doc.Columns(i));
    }
    return out;
}

} // namespace

LevelItems printGroupingItems(TTolmarDoc &doc, const PropFormRunner &properties)
{
    LevelItems items = itemsOver(
        doc,
        columnsWhere(doc,
                     [](const TTolmarColumn &c) {
                         // Only level-0 columns are arranged into print groups here; hidden or
                         // print-hidden columns keep their groups.
                         return c.UnionLevel() == 0 && c.Visible && c.Style.PrintVisible;
                     }),
        [](const TTolmarColumn &c) {
            return LevelItems::Place{columnText(c), c.PrintGroup, c.GroupPos};
        },
        [](TTolmarColumn &c, int level, int order) {
            c.PrintGroup = level;
            c.GroupPos = order;
        });
    if (properties) {
        items.properties = [&doc, properties](int level) {
            // Aligning first makes sure the group of the chosen level exists; a level below 0 or
            // beyond the aligned count opens nothing.
            alignPrintGroups(doc);
            if (level < 0 || level >= doc.PrintGroupCount())
                return;
            GroupPropsForm form(doc, level);
            properties(form);
        };
    }
    return items;
}

LevelItems unionItems(TTolmarDoc &doc, const PropFormRunner &properties)
{
    LevelItems items = itemsOver(
        doc, columnsWhere(doc, [](const TTolmarColumn &c) { return c.Visible; }),
        [](const TTolmarColumn &c) {
            return LevelItems::Place{columnText(c), c.UnionLevel(), c.LevelPos};
        },
        [](TTolmarColumn &c, int level, int order) {
            // A refused move raises here, before LevelPos or NeedsRequery change.
            setUnionLevel(&c, level);
            c.LevelPos = order;
            c.Doc->NeedsRequery = true;
        });
    if (properties) {
        items.properties = [&doc, properties](int level) {
            UnionLevelForm form(doc, level);
            properties(form);
        };
    }
    return items;
}

LevelItems calculationOrderItems(TTolmarDoc &doc)
{
    std::vector<TTolmarCalculator *> calculators;
    for (int i = 0; i < doc.CalculatorCount(); ++i)
        calculators.push_back(doc.Calculators(i));
    return itemsOver(
        doc, std::move(calculators),
        [](const TTolmarCalculator &c) {
            // A calculator is listed by its column with a prefix, for example "Calc:F3 (Tax)".
            return LevelItems::Place{QStringLiteral("Calc:") + columnText(*c.Column), c.CalcGroup,
                                     c.CalcOrder};
        },
        [&doc](TTolmarCalculator &c, int level, int order) {
            c.CalcGroup = level;
            c.CalcOrder = order;
            doc.NeedsRequery = true;
        });
}

void alignPrintGroups(TTolmarDoc &doc)
{
    // Starting from 0 keeps at least one group and ignores negative groups; columns of every union
    // level count. Visible, print-visible columns in groups 0 and 2 give top 2 and three groups,
    // and a hidden column in group 5 does not count.
    int top = 0;
    for (int i = 0; i < doc.ColumnCount(); ++i) {
        const TTolmarColumn *column = doc.Columns(i);
        if (column->Visible && column->Style.PrintVisible)
            top = std::max(top, column->PrintGroup);
    }
    // Surplus groups are deleted from the end, so the lower groups keep their objects.
    while (doc.PrintGroupCount() > top + 1)
        doc.DeletePrintGroup(doc.PrintGroups(doc.PrintGroupCount() - 1));
    while (doc.PrintGroupCount() < top + 1)
        doc.AddPrintGroup();
}

void setUnionLevel(TTolmarColumn *column, int level)
{
    TTolmarDoc *doc = column->Doc;
    // The refusals guard only moves above level 0, and each comes before any change, so a refused
    // column stays as it was.
    if (level > 0) {
        if (column->Kind() == TTolmarColumn::LocalCalculated)
            throw Error(QStringLiteral("Cannot change union level of local calculated field:") +
                        column->ColumnId);
        if (const TTolmarColumn *user = doc->ColumnUsedInProgram(column))
            throw Error(QStringLiteral("Cannot change field`s union level bacause the field is "
                                       "used in expression for ") +
                        user->ColumnId);
        if (doc->UsesGraph() && column->ColumnId == doc->Props.XAxisField)
            throw Error(
                QStringLiteral("Cannot move the graph's X axis column above union level 0: ") +
                column->ColumnId);
    }
    // A move to the column's own level changes nothing, not even Saved.
    if (level == column->UnionLevel())
        return;
    if (level == 0) {
        // Counts every other column in print group 0, whatever its level or visibility, so the
        // column lands after them: three such columns give GroupPos 3.
        int inGroup = 0;
        for (int i = 0; i < doc->ColumnCount(); ++i) {
            if (doc->Columns(i) != column && doc->Columns(i)->PrintGroup == 0)
                ++inGroup;
        }
        column->PrintGroup = 0;
        column->GroupPos = inGroup;
    }
    column->SetUnionLevel(level);
    doc->Saved = false;
    doc->NeedsRequery = true;
}

void printGroupingDone(TTolmarDoc &doc)
{
    alignPrintGroups(doc);
}

void unionDone(TTolmarDoc &doc)
{
    // One flag per level from 0 to the highest, at least one; new levels get flag 0 and existing
    // flags keep their values. A highest level of 2 gives three flags.
    doc.UnionFlags.resize(size_t(std::max(doc.HighestLevel(), 0) + 1), 0);
}

// Calculators are sorted only here; while the editor is open, only their CalcGroup and CalcOrder
// change.
void calculationOrderDone(TTolmarDoc &doc)
{
    doc.SortCalculators();
}

} // namespace dorvane::designerlevels
