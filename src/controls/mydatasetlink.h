#pragma once

#include "engine/datalink.h"

#include <functional>

namespace dorvane {

// A data link that hands its notifications to the control owning it.
class TMyDataSetLink : public DataLink
{
public:
    // Opened, closed, or pointed at another source.
    std::function<void()> onActiveChanged;
    // Scrolled, rows changed, or a field of the current record changed.
    std::function<void()> onDataChanged;
    // Browse, edit, insert.
    std::function<void()> onEditingChanged;

protected:
    void activeChanged() override { call(onActiveChanged); }
    void stateChanged() override { call(onEditingChanged); }
    void scrolled(long long) override { call(onDataChanged); }
    void dataSetChanged() override { call(onDataChanged); }
    void recordChanged(Field *) override { call(onDataChanged); }
    void layoutChanged() override { call(onDataChanged); }

private:
    static void call(const std::function<void()> &f)
    {
        if (f)
            f();
    }
};

} // namespace dorvane
