#pragma once

#include <QDialog>
#include <QPageLayout>
#include <memory>

class QPrinter;
class QVBoxLayout;

namespace dorvane {

class TStyleGrid;

// "Preview": a filled style grid shown in a window of its own before it is
// printed, with "Print setup", "Print" and "Cancel".  The grid is borrowed:
// it moves into the window and, however the window closes, goes back to
// its parent and its place in the parent's layout, hidden.
class TStyleReportForm : public QDialog
{
    Q_OBJECT
public:
    explicit TStyleReportForm(QWidget *parent = nullptr);
    ~TStyleReportForm() override;

    // Shows the grid modally; true when the user pressed Print.
    bool ShowGrid(TStyleGrid &grid);

    // The printer the user set up with "Print setup", for this job only
    // (in the orientation given); null when not set up.
    void setOrientation(QPageLayout::Orientation orientation) { m_orientation = orientation; }
    QPrinter *chosenPrinter() const { return m_setUp ? m_printer.get() : nullptr; }

private:
    void printSetup();

    QVBoxLayout *m_body = nullptr;
    std::unique_ptr<QPrinter> m_printer;
    QPageLayout::Orientation m_orientation = QPageLayout::Landscape;
    bool m_setUp = false;
};

// The grid previewed, then printed when the user presses Print: on the
// printer set up in the preview, else as printStyleSheet does.  False when
// cancelled.
bool previewAndPrint(TStyleGrid &grid, QPageLayout::Orientation orientation, const QString &title,
                     QWidget *parent);

} // namespace dorvane
