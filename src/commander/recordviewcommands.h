#pragma once

#include <QObject>

namespace dorvane {

class Field;
class TDorvaneForm;
class TRecordView;

// The one-record view of each pane: made in place of the grid, switched
// with the pane's record view button, its key-field captions coloured; and
// the "..." editors of memo and picture fields, in the record view and in
// the grid alike.
class RecordViewCommands : public QObject
{
    Q_OBJECT
public:
    explicit RecordViewCommands(TDorvaneForm &form);
    ~RecordViewCommands() override;

    // Makes the pane's record view (on the pane's data source, hidden) and
    // wires its events.
    void install(int side);

    // The record view button: down shows the record view in the grid's
    // place with the grid's lines per row, up the grid with the view's.
    void RRecViewBtnClick(int side);
    // Shows the record view (or the grid) whatever the button says, and
    // sets the button to match.
    void showRecordView(int side, bool shown);

    // Memo and picture fields get the "..." button (ShowBlobButtons).
    static bool LRecViewShowEditButton(Field *field);
    // The button of the record view or the grid: a memo opens in the rich
    // text editor, a picture in the picture editor; true when the field was
    // changed.
    bool RRecViewClickEditButton(int side, Field &field);

private:
    TDorvaneForm &m_form;
};

} // namespace dorvane
