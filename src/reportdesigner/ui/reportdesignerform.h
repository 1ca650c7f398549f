#pragma once

#include "reportdesigner/reportdesignercontroller.h"
#include "reportdesigner/ui/propertydialog.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

class QComboBox;
class QGraphicsView;
class QKeyEvent;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSlider;
class QToolButton;

namespace dorvane {

class DesignScene;
class TInputDLG;

// What the report designer's window is given besides the report.
struct ReportDesignerOptions
{
    // Opens a page of the program's help (none: no Help button).
    std::function<void(QWidget *parent, const QString &page)> showHelp;
    // The expression builder, the colour and picture windows of the
    // property dialog.
    PropertyDialogOptions properties;
    // The input dialog the property dialogs are built in, lent by the
    // caller (none: the window's own).  Its title font is 12 while the
    // designer is open.
    TInputDLG *inputDialog = nullptr;
    // The file "Export report definition" writes (empty: cancelled); Qt's
    // save dialog when not set.
    std::function<QString(QWidget *parent)> askExportFile;
};

// "Report design": the report of a query document shown at a zoom over a
// tool panel (zoom, the lists of controls and bands, the buttons) and a
// status bar, edited with the mouse and the keyboard through the designer's
// controller.  Every edit is a step of the controller's undo stack.
class TTolmarReportDesigner : public QDialog
{
    Q_OBJECT

public:
    TTolmarReportDesigner(ReportDesignerController &designer, ReportDesignerOptions options,
                          QWidget *parent = nullptr);
    ~TTolmarReportDesigner() override;

    ReportDesignerController &designer() const { return m_designer; }
    DesignScene *scene() const { return m_scene; }
    QGraphicsView *view() const { return m_view; }
    // Whether OK found the change list modified (the caller's answer).
    bool modified() const { return m_modified; }
    // The status bar's panels.
    QString statusText(int panel) const;

    // The tool panel's and menus' actions.
    void okClicked();
    void cancelClicked();
    void saveChanges();
    void reviewChanges();
    void exportReport();
    void preview();
    void showAddMenu();
    void addControl(int code);
    void showProperties();
    // An item of the selector's menu by its index ("Start" 0 ... 11
    // "Properties...").
    void selectorMenuClick(int index);
    void zoomBy(int step);
    void toggleMemo();
    // A key of the window's keyboard; false when it is not one.
    bool handleKey(QKeyEvent *event);

    QMenu *addMenu() const { return m_addMenu; }
    QMenu *selectorMenu() const { return m_selectorMenu; }

public slots:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QToolButton *addButton(const char *name, const QString &text, const QString &hint,
                           void (TTolmarReportDesigner::*slot)());
    void buildWindow();
    void fillLists();
    void showSelection();
    void updateButtons();
    void updateStatus();
    void writeChanges();
    QStringList fieldNames() const;

    ReportDesignerController &m_designer;
    ReportDesignerOptions m_options;
    std::unique_ptr<TInputDLG> m_ownDialog;
    TInputDLG *m_inputDialog = nullptr;
    QFont m_savedTitleFont;
    DesignScene *m_scene = nullptr;
    QGraphicsView *m_view = nullptr;
    QSlider *m_zoomBar = nullptr;
    QComboBox *m_ctrlsCombo = nullptr;
    QComboBox *m_bandsCombo = nullptr;
    QToolButton *m_addBtn = nullptr;
    QToolButton *m_cutBtn = nullptr;
    QToolButton *m_copyBtn = nullptr;
    QToolButton *m_pasteBtn = nullptr;
    QToolButton *m_printBtn = nullptr;
    QToolButton *m_helpBtn = nullptr;
    QPlainTextEdit *m_memo = nullptr;
    QLabel *m_status[3] = {nullptr, nullptr, nullptr};
    QMenu *m_addMenu = nullptr;
    QMenu *m_selectorMenu = nullptr;
    bool m_modified = false;
    bool m_filling = false;
};

// Opens the designer over the report the factory generated for the
// document: the document's recorded changes are replayed onto it, the
// window shown modally.  True when it closed with OK and the change list
// it recorded differs from the one the document held.
bool editReportDesign(TTolmarDoc &doc, Report &report,
                      const ReportDesignerController::Callbacks &callbacks,
                      const ReportDesignerOptions &options, QWidget *parent = nullptr);

} // namespace dorvane
