#pragma once

#include "dialogs/dlglayout.h"

#include <QDialog>
#include <QList>
#include <QPointer>

class QScrollArea;
class QTabWidget;
class QToolButton;

namespace dorvane {

class TInputDLG;
class TDLGItem;

// The window of one run of an input dialog: header band, pages of items and
// the OK/Cancel band.  It lives only while TInputDLG::execute runs; the
// items and the dialog object keep the model and the values.
class InputDlgWindow : public QDialog
{
    Q_OBJECT

public:
    InputDlgWindow(TInputDLG &dialog, QWidget *parent);
    // The dialog the window shows (its items and values).
    TInputDLG &dialog() const { return m_dialog; }
    ~InputDlgWindow() override;

    void build();
    void restoreCursor();

    QTabWidget *notebook() const { return m_notebook; }
    const QList<QScrollArea *> &pages() const { return m_pages; }
    QToolButton *okButton() const { return m_okButton; }
    QToolButton *cancelButton() const { return m_cancelButton; }
    int headerHeight() const { return m_headerHeight; }

    // OK: values refreshed, validation, the focused control's exit, close.
    void tryAccept();
    // Ctrl+Tab and Ctrl+Shift+Tab; after the last page comes the first.
    void changePage(int step);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    QScrollArea *makePage(int tab, int pageIndex);
    TDLGItem *itemOf(QObject *object) const;
    bool runExitOfFocused();
    void focusItem(TDLGItem *item);
    void activateOnce();
    void sizeToWorkArea();
    bool handleKey(QObject *watched, QKeyEvent *key);
    void report(const QString &message);

    TInputDLG &m_dialog;
    dlglayout::Accelerators m_accelerators;
    QTabWidget *m_notebook = nullptr;
    QList<QScrollArea *> m_pages;
    QToolButton *m_okButton = nullptr;
    QToolButton *m_cancelButton = nullptr;
    QPointer<QWidget> m_firstFocus;
    TDLGItem *m_focusedItem = nullptr;
    // The item whose exit already ran for a page change; its focus-out does
    // not run it again.
    TDLGItem *m_exitDone = nullptr;
    int m_headerHeight = 0;
    bool m_cursorSet = true;
    bool m_activated = false;
};

} // namespace dorvane
