#include "controls/navbuttons.h"

#include <array>

namespace dorvane {

namespace {

struct NavButtonInfo
{
    const char *bitmap;
    const char *hint;
};

constexpr std::array<NavButtonInfo, kNavButtonCount> kButtons = {{
    {"NBFIRST", "First row"},
    {"NBPRIORPAGE", "Previous page"},
    {"NBPRIOR", "Previous row"},
    {"NBNEXT", "Next row"},
    {"NBNEXTPAGE", "Next page"},
    {"NBLAST", "Last row"},
    {"NBAPPEND", "Add new row"},
    {"NBBOOKMARK", "Mark / go to"},
    {"NBINSERT", "Insert row"},
    {"NBDELETE", "Delete row"},
    {"NBEDIT", "Edit row"},
    {"NBPOST", "Post changes"},
    {"NBCANCEL", "Cancel changes"},
    {"NBREFRESH", "Refresh data"},
}};

} // namespace

QString navButtonBitmapName(TMyNavBtn button)
{
    return QString::fromLatin1(kButtons[size_t(navIndex(button))].bitmap);
}

QString navButtonDefaultHint(TMyNavBtn button)
{
    return QString::fromLatin1(kButtons[size_t(navIndex(button))].hint);
}

NavigatorState NavigatorState::of(DataSet *dataSet)
{
    NavigatorState s;
    s.hasDataSet = dataSet != nullptr;
    if (!dataSet || !dataSet->isActive())
        return s;
    s.active = true;
    s.state = dataSet->state();
    s.canModify = dataSet->canModify();
    s.hasRows = !dataSet->isEmpty();
    // A record reached by a click in a grid is not at BOF/EOF by the data
    // set's flags; the first and last rows count as the ends all the same.
    const bool browsing = s.state == DataSetState::Browse || s.state == DataSetState::Edit;
    const qint64 index = dataSet->currentIndex();
    s.atBeginning = dataSet->bof() || (browsing && index <= 0);
    s.atEnd = dataSet->eof() || (browsing && index >= dataSet->recordCount() - 1);
    return s;
}

bool navButtonEnabled(TMyNavBtn button, const NavigatorState &s)
{
    if (!s.hasDataSet || !s.active)
        return false;
    const bool editing = s.state == DataSetState::Edit || s.state == DataSetState::Insert;
    switch (button) {
    case TMyNavBtn::mnbFirst:
    case TMyNavBtn::mnbPriorPage:
    case TMyNavBtn::mnbPrior:
        return !s.atBeginning;
    case TMyNavBtn::mnbLast:
    case TMyNavBtn::mnbNextPage:
    case TMyNavBtn::mnbNext:
        return !s.atEnd;
    case TMyNavBtn::mnbAppend:
    case TMyNavBtn::mnbInsert:
        return s.canModify;
    case TMyNavBtn::mnbBookmark:
    case TMyNavBtn::mnbRefresh:
        return true;
    case TMyNavBtn::mnbDelete:
        return s.canModify && s.hasRows;
    case TMyNavBtn::mnbEdit:
        return s.state == DataSetState::Browse && s.canModify;
    case TMyNavBtn::mnbPost:
        return editing && s.canModify;
    case TMyNavBtn::mnbCancel:
        return editing;
    }
    return false;
}

NavigatorGeometry navigatorGeometry(int width, int height, int visibleButtons)
{
    NavigatorGeometry g;
    g.buttonWidth = visibleButtons > 0 ? qMax(width / visibleButtons, 16) : 16;
    g.panelWidth = visibleButtons * g.buttonWidth + 2;
    g.panelHeight = qMax(height, 15);
    g.buttonHeight = g.panelHeight - 2;
    return g;
}

} // namespace dorvane
