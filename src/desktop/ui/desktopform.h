#pragma once

#include "desktop/desktopcontroller.h"
#include "engine/datalink.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>

class QCheckBox;
class QLabel;
class QTimer;
class QProgressBar;
class QProgressDialog;
class QSplitter;
class QToolBar;
class QMenu;
class QToolButton;
class QVBoxLayout;

namespace dorvane {

class TMyNavigator;
class TMyRecordCount;
class TPictLookupGrid;
class TRecordView;

// What the window takes from the program around it.
struct DesktopWindowOptions
{
    // Opens a page of the help (a file of the help folder, "#anchor"
    // allowed); without it Help is hidden.
    std::function<void(QWidget *parent, const QString &page)> showHelp;
};

// The query desktop: the tool bar, the active document's result in the
// grid or the record view, the record counter, the navigator and the
// progress bar.  A view of DesktopController, which decides what every
// button does and may do; the window shows, forwards and asks.
class TTolmarMainForm : public QDialog, public DesktopUi
{
    Q_OBJECT
public:
    // The controller is the caller's and outlives the window; the window
    // answers its questions while it exists.
    explicit TTolmarMainForm(DesktopController &controller, QWidget *parent = nullptr,
                             DesktopWindowOptions options = {});
    ~TTolmarMainForm() override;

    DesktopController &controller() const { return m_controller; }

    // Parts of the window.
    QToolButton *toolButton(DesktopButton button) const;
    QToolBar *toolBar() const { return m_toolBar; }
    TPictLookupGrid *grid() const { return m_grid; }
    TRecordView *recordView() const { return m_recView; }
    QWidget *recordViewPanel() const { return m_recPanel; }
    TMyRecordCount *recordCount() const { return m_recordCount; }
    TMyNavigator *navigator() const { return m_navigator; }
    QProgressBar *progressBar() const { return m_progress; }
    QCheckBox *recalculateBox() const { return m_recalc; }
    // The totals hint of the last right click (null before the first), and
    // the text it shows as the controller made it.
    QLabel *totalsHint() const { return m_hint; }
    const QString &totalsHintText() const { return m_hintText; }

    // Brings the buttons, the caption and the grid up to the controller.
    void updateButtons();
    void updateCaption();

    // DesktopUi
    Answer ask(const QString &text, bool withCancel) override;
    void showError(const QString &message) override;
    void showInformation(const QString &text) override;
    void progressStart(const QString &caption, qint64 maximum) override;
    bool progressStep(qint64 position) override;
    void progressEnd() override;
    void setProgressBar(int percent) override;
    void showTotalsHint(const QString &text) override;
    bool editMemoField(Field &field, const QString &title) override;
    bool editPictureField(Field &field) override;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void hideTotalsHint();
    void buildToolBar();
    void buildGrid();
    void buildRecordView();
    void buildBottomPanel();
    void buttonClicked(DesktopButton button);
    void rebindGrid();
    void applyColumns();
    // The lookup pop-ups of the decoded and looked-up columns, for the grid
    // and the record view, from the program's windows.
    void rebuildLookupPopups();
    void recordViewToggled(bool shown);
    void saveGridLayout();
    const DesktopGridColumn *columnOf(const Field *field) const;
    int gridColumnOf(const Field *field) const;

    DesktopController &m_controller;
    DesktopWindowOptions m_options;
    DataSource m_source;
    QToolBar *m_toolBar = nullptr;
    std::map<DesktopButton, QToolButton *> m_buttons;
    // The print button's menu, offered with two or more documents.
    QMenu *m_printMenu = nullptr;
    QAction *m_compositeAction = nullptr;
    QVBoxLayout *m_centerLayout = nullptr;
    TPictLookupGrid *m_grid = nullptr;
    QWidget *m_recPanel = nullptr;
    QSplitter *m_splitter = nullptr;
    TRecordView *m_recView = nullptr;
    QWidget *m_rightPanel = nullptr;
    QCheckBox *m_recalc = nullptr;
    TMyRecordCount *m_recordCount = nullptr;
    TMyNavigator *m_navigator = nullptr;
    QProgressBar *m_progress = nullptr;
    QPointer<QProgressDialog> m_progressWindow;
    qint64 m_progressScale = 1;
    QLabel *m_hint = nullptr;
    QTimer *m_hintTimer = nullptr;
    QString m_hintText;
    QPoint m_mousePos;
    std::vector<DesktopGridColumn> m_columns;
    QList<QPointer<QObject>> m_popups;
    bool m_closing = false;
};

// Shows the desktop window modally over the controller and returns when
// the user has closed it.
void runDesktopWindow(DesktopController &controller, QWidget *parent,
                      DesktopWindowOptions options = {});

} // namespace dorvane
