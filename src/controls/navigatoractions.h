#pragma once

#include "controls/navbuttons.h"
#include "engine/bookmark.h"

#include <functional>

namespace dorvane {

class DataSet;

// What the navigator's buttons do to a data set, apart from the window: the
// page step, the delete question and the mark / go-to toggle.
class NavigatorActions
{
public:
    // Asked before a delete; true goes ahead.
    using Confirm = std::function<bool(const QString &question)>;

    // Runs a button's action.  pageStep is the number of rows a page button
    // moves.
    void run(TMyNavBtn button, DataSet &dataSet, qint64 pageStep, const Confirm &confirmDelete);

    // The mark / go-to button is down: a bookmark is held.
    bool bookmarkHeld() const { return m_holding; }
    void releaseBookmark();

    // Re-reads the rows.  Changes not yet posted are posted first (a post
    // that fails stops here, with the changes still in the record).  When
    // the re-read itself fails the data set is closed and opened again on
    // the same record.
    static void refresh(DataSet &dataSet);

private:
    void toggleBookmark(DataSet &dataSet);

    Bookmark m_bookmark;
    bool m_holding = false;
};

} // namespace dorvane
