#include "controls/navigatoractions.h"

#include "common/errors.h"
#include "engine/dataset.h"

namespace dorvane {

void NavigatorActions::run(TMyNavBtn button, DataSet &ds, qint64 pageStep,
                           const Confirm &confirmDelete)
{
    switch (button) {
    case TMyNavBtn::mnbFirst:
        ds.first();
        break;
    case TMyNavBtn::mnbLast:
        ds.last();
        break;
    case TMyNavBtn::mnbPrior:
        ds.prior();
        break;
    case TMyNavBtn::mnbNext:
        ds.next();
        break;
    case TMyNavBtn::mnbPriorPage:
        ds.moveBy(-pageStep);
        break;
    case TMyNavBtn::mnbNextPage:
        ds.moveBy(pageStep);
        break;
    case TMyNavBtn::mnbAppend:
        ds.append();
        break;
    case TMyNavBtn::mnbInsert:
        ds.insert();
        break;
    case TMyNavBtn::mnbEdit:
        ds.edit();
        break;
    case TMyNavBtn::mnbCancel:
        ds.cancel();
        break;
    case TMyNavBtn::mnbPost:
        if (ds.state() == DataSetState::Edit || ds.state() == DataSetState::Insert)
            ds.post();
        break;
    case TMyNavBtn::mnbDelete:
        if (!ds.isEmpty() && (!confirmDelete || confirmDelete(QStringLiteral(
                                                    "You chose to delete row. Are you sure?"))))
            ds.deleteRecord();
        break;
    case TMyNavBtn::mnbBookmark:
        toggleBookmark(ds);
        break;
    case TMyNavBtn::mnbRefresh:
        refresh(ds);
        break;
    }
}

void NavigatorActions::releaseBookmark()
{
    m_bookmark = Bookmark();
    m_holding = false;
}

void NavigatorActions::toggleBookmark(DataSet &ds)
{
    if (!m_holding) {
        m_bookmark = ds.bookmark();
        m_holding = true;
        return;
    }
    const Bookmark mark = m_bookmark;
    releaseBookmark();
    try {
        ds.gotoBookmark(mark);
    } catch (const Error &) {
        // The marked row was deleted or filtered out: stay where we are.
    }
}

void NavigatorActions::refresh(DataSet &ds)
{
    if (ds.state() == DataSetState::Edit || ds.state() == DataSetState::Insert) {
        if (ds.isModified())
            ds.post();
        else
            ds.cancel();
    }
    try {
        ds.refresh();
        return;
    } catch (const Error &) {
        // Some drivers cannot re-read in place; reopening does the same.
        if (ds.state() != DataSetState::Browse)
            throw;
    }
    const Bookmark mark = ds.bookmark();
    const qint64 number = ds.recordNumber();
    ds.disableControls();
    try {
        ds.close();
        ds.open();
        bool back = false;
        if (!mark.isNull()) {
            try {
                ds.gotoBookmark(mark);
                back = true;
            } catch (const Error &) {
            }
        }
        if (!back && number > 0)
            ds.setRecordNumber(number);
    } catch (...) {
        ds.enableControls();
        throw;
    }
    ds.enableControls();
}

} // namespace dorvane
