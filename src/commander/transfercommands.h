#pragma once

#include "transfer/batchmover.h"

#include <QObject>
#include <QPoint>
#include <QStringList>
#include <array>

class QMimeData;
class QWidget;

namespace dorvane {

class CommanderPane;
class DataSet;
class TDorvaneForm;

// The commander's copy commands between its panes: Copy all through the
// field mapper, Fast copy by matching fields, and a row dragged from one
// grid onto the other.  It keeps the field mapping between commands (until
// a pane opens something else) and the copy mode for the session, and owns
// the window's batch mover.
class TransferCommands : public QObject
{
    Q_OBJECT
public:
    explicit TransferCommands(TDorvaneForm &form);
    ~TransferCommands() override;

    // The mapping: SourceFields[i] goes into DestFields[i].
    QStringList SourceFields;
    QStringList DestFields;
    // 0 no mapping, 1 left to right, 2 right to left.
    int CopyDirection = 0;
    int CopyMode = 0;
    QString NewTableName;

    TOvBatchMover &mover() { return m_mover; }

    void ForgetMapping();
    // The mode in the header's label, with ">>" or "<<" while a mapping is
    // kept.
    void ShowCopyMode();
    // Copy all of a pane (side 0 left, 1 right): the mapper, then the run.
    void CopyBtnClick(int side);
    // Fast copy of a pane: fields paired by name, type and size (pairs
    // kept from the last copy stay), then the run; stops with the list of
    // fields that found no partner.
    void LFastCopyBtnClick(int side);
    // Runs the kept mapping; fromDrop moves the source's current record only.
    // Afterwards the destination pane's status bar shows the counts, and
    // after Copy the destination pane shows the new table.
    void RunTransfer(bool fromDrop);

    // Row drag: grids of both panes start a drag from a data row and take a
    // drop from the mapping's source pane.
    void installRowDrag(int side);
    // Whether a drag from sourceSide may be dropped on targetSide now.
    bool acceptsDrop(int sourceSide, int targetSide) const;
    // What a drop of a row of sourceSide on targetSide does.
    void dropRow(int sourceSide, int targetSide);

    static QString rowMimeType() { return QStringLiteral("application/x-dorvane-row"); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct MapperRun;
    int sideOfViewport(const QObject *watched) const;
    TransferCallbacks callbacks(int sourceSide);
    bool askTrim(bool &trim);
    // From the report of a run: keeps the result tables in a folder the user
    // picks and has them opened in the source pane once the run is over.
    // False when the user cancelled.
    bool keepResultsForPane(QWidget *over, int side);
    void afterRun(CommanderPane &dest, int destSide, bool succeeded);

    TDorvaneForm &m_form;
    TOvBatchMover m_mover;
    // The result table the report asked to open in the source pane.
    QString m_resultTableToOpen;
    QPoint m_pressPos;
    int m_pressSide = -1;
    // Per side the viewports of the grid and the record view, compared by
    // address only: while the window is destroyed they may outlive their
    // neighbours.
    std::array<std::array<const QObject *, 2>, 2> m_viewports{};
};

} // namespace dorvane
