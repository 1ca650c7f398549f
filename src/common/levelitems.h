#pragma once

#include <QString>
#include <functional>

namespace dorvane {

// Items arranged in numbered levels, each level an ordered list, as the
// level editor shows them.  The editor knows the items only by their index
// (0 .. count - 1) and reaches them through these callbacks; whoever owns the
// items (print groups, union levels, calculation order) fills them in.
struct LevelItems
{
    struct Place
    {
        QString text; // what the editor shows for the item
        int level = 0;
        int order = 0; // position within the level
    };

    int count = 0;
    std::function<Place(int item)> describe;
    // Moves an item; refuses by throwing Error, whose message the user reads.
    std::function<void(int item, int level, int order)> set;
    // The properties of a level; empty when levels have none.
    std::function<void(int level)> properties;
    // Takes what set may change, items and anything else it touches, and
    // returns what puts all of it back.  Without it a refused change is
    // undone by setting every item back to its place.
    std::function<std::function<void()>()> snapshot;
};

} // namespace dorvane
