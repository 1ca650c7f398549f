#pragma once

#include <functional>

namespace dorvane {

class DataSet;
class DatabaseError;

// What a post-error handler wants done with a failed post.
enum class PostErrorAction {
    Fail,  // the error reaches the caller (the default)
    Abort, // the error is dropped; the data set stays in edit or insert state
    Retry, // post again (the handler has changed something)
};

// The events of a data set: one swappable handler each.  The whole set is a
// value, so a caller can take the handlers away for a loop and put them back
// afterwards:
//     DataSetEvents saved = dataSet.takeEvents();
//     ...
//     dataSet.setEvents(saved);
// A before-handler stops its operation by throwing; the data set is left as
// it was before the operation.
struct DataSetEvents
{
    using Handler = std::function<void(DataSet &)>;

    Handler beforeOpen, afterOpen;
    Handler beforeClose, afterClose;
    Handler beforeEdit, afterEdit;
    Handler beforeInsert, afterInsert;
    Handler beforePost, afterPost;
    Handler beforeCancel, afterCancel;
    Handler beforeDelete, afterDelete;
    Handler beforeScroll, afterScroll;
    // Fills the calculated fields of the record being calculated (the data
    // set is in Calculating state; its fields read and write that record).
    Handler onCalcFields;
    // Sets default values of a record just appended or inserted.
    Handler onNewRecord;
    // Decides whether the record being filtered is shown (the data set is in
    // Filter state; its fields read that record).
    std::function<bool(DataSet &)> onFilterRecord;
    std::function<PostErrorAction(DataSet &, const DatabaseError &)> onPostError;
};

} // namespace dorvane
