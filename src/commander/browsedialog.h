#pragma once

#include <QFileDialog>

namespace dorvane {

// The Browse chooser of a pane: a table or database file opens with its
// "Open" button or a double click, the folder shown with "Open folder" —
// so that a folder of tables can be opened even before it holds any.
class BrowseDialog : public QFileDialog
{
    Q_OBJECT
public:
    explicit BrowseDialog(QWidget *parent = nullptr);

    // The file or the folder chosen; empty when cancelled.
    QString chosenPath() const { return m_chosen; }

    void accept() override;

private:
    void acceptFolder();

    QString m_chosen;
};

} // namespace dorvane
