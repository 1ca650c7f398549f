#pragma once

#include <QDialog>
#include <QStringList>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableWidget;

namespace dorvane {

// A list of problem lines (table repair, transfer reports, unassigned
// fields) with Copy, Save and Close, and buttons of its caller's own.
class TErrorsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TErrorsForm(QWidget *parent = nullptr);

    // Fills the window; with wrap on each row is as high as its text
    // word-wrapped to the column.  Does not show it.
    void setLines(const QStringList &lines, const QString &caption, bool wrap);
    // setLines, then shows the window modally.
    void ShowErrors(const QStringList &lines, const QString &caption, bool wrap);

    // The lines as given (tabs and all).
    const QStringList &lines() const { return m_lines; }
    QStringList selectedLines() const;
    void copySelected() const;
    // Saves the lines as a text file; errors are thrown as Error.
    void saveTo(const QString &fileName) const;
    // A button before Copy, for the caller to connect.
    QPushButton *addButton(const QString &text, const QString &hint);

    QTableWidget *grid() const { return m_grid; }
    QString footerText() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void fitRows();

    QTableWidget *m_grid;
    QLabel *m_footer;
    QHBoxLayout *m_buttons;
    int m_ownButtons = 0;
    QStringList m_lines;
    bool m_wrap = false;
};

} // namespace dorvane
