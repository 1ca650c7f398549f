#pragma once

#include "engine/dataset.h"

#include <QString>
#include <bitset>

namespace dorvane {

// The navigator's buttons, in the order they stand on the panel.
enum class TMyNavBtn {
    mnbFirst,
    mnbPriorPage,
    mnbPrior,
    mnbNext,
    mnbNextPage,
    mnbLast,
    mnbAppend,
    mnbBookmark,
    mnbInsert,
    mnbDelete,
    mnbEdit,
    mnbPost,
    mnbCancel,
    mnbRefresh,
};

inline constexpr int kNavButtonCount = 14;
using TMyNavButtons = std::bitset<kNavButtonCount>;

inline int navIndex(TMyNavBtn button)
{
    return static_cast<int>(button);
}
inline TMyNavBtn navButton(int index)
{
    return static_cast<TMyNavBtn>(index);
}
inline TMyNavButtons allNavButtons()
{
    return TMyNavButtons().set();
}

// "NBFIRST", ...: the resource name of the button's glyph.
QString navButtonBitmapName(TMyNavBtn button);
// "First row", ...
QString navButtonDefaultHint(TMyNavBtn button);

// What the enabling rules look at, read from a data set in one go.
struct NavigatorState
{
    bool hasDataSet = false;
    bool active = false;
    bool atBeginning = true;
    bool atEnd = true;
    bool canModify = false;
    bool hasRows = false;
    DataSetState state = DataSetState::Inactive;

    static NavigatorState of(DataSet *dataSet);
};

bool navButtonEnabled(TMyNavBtn button, const NavigatorState &state);

// Where the visible buttons go on a panel of the given size.
struct NavigatorGeometry
{
    int buttonWidth = 1;
    int panelWidth = 2;
    int panelHeight = 15;
    int buttonHeight = 13;
    // Left edge of the i-th visible button.
    int buttonLeft(int visibleIndex) const { return 1 + visibleIndex * buttonWidth; }
};

NavigatorGeometry navigatorGeometry(int width, int height, int visibleButtons);

} // namespace dorvane
