#pragma once

#include "preview/previewcontroller.h"

#include <QDialog>
#include <QSlider>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QToolButton;

namespace dorvane {

class ReportPreview;

// Percent as a row of 15 red boxes.
class BoxGauge : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kBoxes = 15;
    static constexpr int kBoxWidth = 7;

    explicit BoxGauge(QWidget *parent = nullptr);
    int value() const { return m_value; }
    void setValue(int percent);
    // Boxes filled at the current value.
    int filledBoxes() const { return (m_value * kBoxes + 50) / 100; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_value = 0;
};

// A slider that marks a selected range of its groove.
class TrackBar : public QSlider
{
    Q_OBJECT

public:
    explicit TrackBar(QWidget *parent = nullptr);
    int selectionStart() const { return m_selStart; }
    int selectionEnd() const { return m_selEnd; }
    void setSelection(int start, int end);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_selStart = 0;
    int m_selEnd = 0;
};

// The "Print preview" window: the page view under two tool bars, over a
// PreviewController that decides what the buttons do.
class TPreviewForm : public QDialog
{
    Q_OBJECT

public:
    // The window takes the controller.  Help opens pages of the program's
    // help through showHelp (F1 does nothing without it).
    explicit TPreviewForm(std::unique_ptr<PreviewController> controller, QWidget *parent = nullptr);
    ~TPreviewForm() override;

    PreviewController &controller() { return *m_controller; }
    ReportPreview *preview() const { return m_preview; }

    std::function<void(QWidget *, const QString &page)> showHelp;
    // Show runs once the window is first shown.
    bool autoShow = false;

    // The buttons' actions.
    void showReport();
    void printReport();
    void printerSetup();
    void openFile(const QString &fileName);
    void saveFile(const QString &fileName);
    void findRows();
    void sortRows();
    void showGraph();
    void end();
    void openClicked();
    void saveClicked();
    void openHelp();
    void goToPage(int page);
    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();
    void pageEditDone();
    void zoomToWidth();
    void zoomToFit();
    void zoomTo100();
    void zoomBy(int step);
    void toggleToolBars();

    // The file windows of Open and Save; they return the chosen name (empty
    // for Cancel).  Tests replace them.
    std::function<QString(QWidget *)> askOpenFile;
    std::function<QString(QWidget *)> askSaveFile;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QToolButton *addButton(QWidget *bar, const char *name, const QString &text, const QString &hint,
                           void (TPreviewForm::*slot)(), QSize size);
    void addShortcut(const QKeySequence &keys, std::function<void()> action);
    void buildWindow();
    void updatePageControls();
    void updateButtons();
    void setTrackBarQuietly(int zoom);
    void generate(const std::function<void()> &run);

    std::unique_ptr<PreviewController> m_controller;
    ReportPreview *m_preview = nullptr;
    QWidget *m_toolBars = nullptr;
    QToolButton *m_openBtn = nullptr;
    QToolButton *m_saveBtn = nullptr;
    QToolButton *m_printSetupBtn = nullptr;
    QToolButton *m_printBtn = nullptr;
    QToolButton *m_viewBtn = nullptr;
    QToolButton *m_sortBtn = nullptr;
    QToolButton *m_findBtn = nullptr;
    QToolButton *m_graphBtn = nullptr;
    QToolButton *m_closeBtn = nullptr;
    QToolButton *m_helpBtn = nullptr;
    BoxGauge *m_gauge = nullptr;
    QLabel *m_zoomLabel = nullptr;
    TrackBar *m_trackBar = nullptr;
    QLineEdit *m_pageEdit = nullptr;
    QLabel *m_pageCntLabel = nullptr;
    QToolButton *m_firstBtn = nullptr;
    QToolButton *m_priorBtn = nullptr;
    QToolButton *m_nextBtn = nullptr;
    QToolButton *m_lastBtn = nullptr;
    bool m_shownOnce = false;
    bool m_closeWhenStopped = false;
};

} // namespace dorvane
