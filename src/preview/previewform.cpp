/*
 * Builds the preview window: two tool rows (buttons with a box gauge, then zoom track bar, page
 * edit and page buttons) above the ReportPreview view that draws pages. Every rule comes from
 * PreviewController; the form copies its state into widgets through updateButtons and
 * updatePageControls, called after its signals and after each action. Show, Print, Find and Sort
 * go through generate, which lets the window's events run between pages while an application-wide
 * event filter swallows the user's input except End, Escape and Alt+F4. Asking to stop mid-run
 * sets m_closeWhenStopped, and the window closes once the run has returned. Zoom normally changes
 * through the track bar; the zoom buttons set the view first and then move the bar without its
 * signal.
 */
#include "preview/previewform.h"

#include "common/errors.h"
#include "preview/printdialogs.h"
#include "preview/reportpreview.h"
#include "reportengine/pagestore.h"
#include "reportengine/reportrunner.h"
#include "widgets/errorguard.h"
#include "widgets/windowhelpers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QScopeGuard>
#include <QShortcut>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace dorvane {

namespace {

// Minimum sizes of the first row's captioned buttons and the second row's small ones; addButton
// fixes only the height.
const QSize kCaptionedButton(57, 45);
const QSize kSmallButton(27, 26);

// A hint with the keys that do the same.
QString withKeys(const QString &hint, const QString &keys)
{
    // Example: hint "Find" with keys "Ctrl+F" gives "Find (Ctrl+F)"; empty keys leave the hint as
    // it is.
    return keys.isEmpty() ? hint : hint + QStringLiteral(" (") + keys + u')';
}

// The events eventFilter swallows during a run; paint, timer and other unlisted events still pass,
// so the window keeps redrawing while pages come.
bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

} // namespace

// ---- BoxGauge ----------------------------------------------------------------

BoxGauge::BoxGauge(QWidget *parent) : QWidget(parent)
{
    // Fixed, so the layout keeps the gauge at its sizeHint instead of stretching it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void BoxGauge::setValue(int percent)
{
    // Out-of-range percentages are pinned to 0..100, and an unchanged value skips the repaint.
    percent = std::clamp(percent, 0, 100);
    if (percent == m_value)
        return;
    m_value = percent;
    update();
}

QSize BoxGauge::sizeHint() const
{
    // One box width plus a 1-pixel gap per box, and 3 more pixels for the frame and the 2-pixel
    // left margin.
    return QSize(kBoxes * (kBoxWidth + 1) + 3, 16);
}

void BoxGauge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    // Boxes start 2 pixels inside the frame and step kBoxWidth + 1 to the right, filling the
    // height less 2 pixels at top and bottom.
    const int filled = filledBoxes();
    for (int i = 0; i < filled; ++i)
        p.fillRect(QRect(2 + i * (kBoxWidth + 1), 2, kBoxWidth, height() - 4), Qt::red);
}

// ---- TrackBar ----------------------------------------------------------------

TrackBar::TrackBar(QWidget *parent) : QSlider(Qt::Horizontal, parent) {}

// The selection is in slider values, not pixels; paintEvent turns it into a strip under the
// groove.
void TrackBar::setSelection(int start, int end)
{
    m_selStart = start;
    m_selEnd = end;
    update();
}

void TrackBar::paintEvent(QPaintEvent *event)
{
    QSlider::paintEvent(event);
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const auto xOf = [&](int value) {
        // Values outside the range are pinned to the groove's ends: the form's setSelection(0,
        // 100) on range 10..500 puts 0 at the left end, so the strip runs from there to the
        // position of 100.
        value = std::clamp(value, minimum(), maximum());
        return groove.left() +
               QStyle::sliderPositionFromValue(minimum(), maximum(), value, groove.width());
    };
    const int from = xOf(m_selStart);
    const int to = xOf(m_selEnd);
    // An empty or reversed selection draws no strip.
    if (to <= from)
        return;
    QPainter p(this);
    // A 3-pixel strip drawn 2 pixels below the groove, over the standard slider drawn above.
    p.fillRect(QRect(from, groove.bottom() + 2, to - from, 3),
               palette().color(QPalette::Highlight));
}

// ---- TPreviewForm ------------------------------------------------------------

TPreviewForm::TPreviewForm(std::unique_ptr<PreviewController> controller, QWidget *parent)
    : QDialog(parent), m_controller(std::move(controller))
{
    setObjectName(QStringLiteral("PreviewForm"));
    // No maximize button: only title, system menu, minimize and close.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    const auto store = m_controller->pageStore();
    // A composite window whose store has a title shows it; report mode, or no store or an empty
    // title, gives the plain caption.
    setWindowTitle(m_controller->compositeMode() && store && !store->title.isEmpty()
                       ? QStringLiteral("Print Preview: ") + store->title
                       : QStringLiteral("Print preview"));
    buildWindow();

    PreviewController &c = *m_controller;
    connect(&c, &PreviewController::pageStoreChanged, this,
            [this](std::shared_ptr<PageStore> s) { m_preview->setPageStore(std::move(s)); });
    connect(&c, &PreviewController::pagesChanged, this, &TPreviewForm::updatePageControls);
    // Print's state depends on progress reaching 100, so the buttons are refreshed with the gauge.
    connect(&c, &PreviewController::progressChanged, this, [this](int percent) {
        m_gauge->setValue(percent);
        updateButtons();
    });
    connect(m_preview, &ReportPreview::pageChanged, this, &TPreviewForm::updatePageControls);
    connect(m_preview, &ReportPreview::doubleClicked, this, &TPreviewForm::toggleToolBars);
    // Composite mode over pages already made has its store now; report mode gets one only when a
    // run starts.
    if (store)
        m_preview->setPageStore(store);

    // The track bar starts at 100 in buildWindow, so the view opens at that zoom without going
    // through the valueChanged handler.
    m_preview->setZoom(m_trackBar->value());
    m_zoomLabel->setText(c.zoomLabel());
    updateButtons();
    updatePageControls();

    resize(804, 584);
    TFormSizer(this).FitToWorkArea();
}

TPreviewForm::~TPreviewForm()
{
    // The filter can still be installed if the form is destroyed during a run; removing one that
    // is not installed does nothing.
    qApp->removeEventFilter(this);
}

QToolButton *TPreviewForm::addButton(QWidget *bar, const char *name, const QString &text,
                                     const QString &hint, void (TPreviewForm::*slot)(), QSize size)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::StrongFocus);
    // At least the classic size; a longer caption widens its button.
    button->setMinimumSize(size);
    button->setFixedHeight(size.height());
    // Each click calls the given member slot on this form inside runGuarded.
    connect(button, &QToolButton::clicked, this,
            [this, slot] { runGuarded(this, [&] { (this->*slot)(); }); });
    bar->layout()->addWidget(button);
    return button;
}

void TPreviewForm::addShortcut(const QKeySequence &keys, std::function<void()> action)
{
    auto *shortcut = new QShortcut(keys, this);
    // Shortcut actions go through runGuarded like button clicks.
    connect(shortcut, &QShortcut::activated, this,
            [this, action] { runGuarded(this, [&] { action(); }); });
}

void TPreviewForm::buildWindow()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toolBars = new QWidget(this);
    m_toolBars->setObjectName(QStringLiteral("CoolBar"));
    auto *bars = new QVBoxLayout(m_toolBars);
    bars->setContentsMargins(2, 2, 2, 2);
    bars->setSpacing(2);
    // m_toolBars holds both rows, so toggleToolBars hides or shows them together.
    layout->addWidget(m_toolBars);

    auto *first = new QWidget(m_toolBars);
    first->setObjectName(QStringLiteral("FirstToolbar"));
    auto *firstRow = new QHBoxLayout(first);
    firstRow->setContentsMargins(0, 0, 0, 0);
    firstRow->setSpacing(1);
    bars->addWidget(first);
    const QSize big = kCaptionedButton;
    m_openBtn = addButton(first, "OpenBtn", QStringLiteral("Open"),
                          withKeys(QStringLiteral("Open report"), QStringLiteral("Ctrl+O")),
                          &TPreviewForm::openClicked, big);
    m_saveBtn = addButton(first, "SaveBtn", QStringLiteral("Save"),
                          withKeys(QStringLiteral("Save report"), QStringLiteral("Ctrl+S")),
                          &TPreviewForm::saveClicked, big);
    m_printSetupBtn = addButton(first, "PrintSetupBtn", QStringLiteral("Print setup"),
                                QStringLiteral("Print setup"), &TPreviewForm::printerSetup, big);
    m_printBtn = addButton(first, "PrintBtn", QStringLiteral("Print"),
                           withKeys(QStringLiteral("Print"), QStringLiteral("Ctrl+P")),
                           &TPreviewForm::printReport, big);
    m_viewBtn = addButton(first, "ViewBtn", QStringLiteral("Show"),
                          withKeys(QStringLiteral("Show report"), QStringLiteral("F5")),
                          &TPreviewForm::showReport, big);
    m_sortBtn = addButton(first, "SortBtn", QStringLiteral("Sort"), QStringLiteral("Sort"),
                          &TPreviewForm::sortRows, big);
    m_findBtn = addButton(first, "FindBtn", QStringLiteral("Find"),
                          withKeys(QStringLiteral("Find"), QStringLiteral("Ctrl+F")),
                          &TPreviewForm::findRows, big);
    m_graphBtn = addButton(first, "GraphBtn", QStringLiteral("Graph"), QStringLiteral("Graph"),
                           &TPreviewForm::showGraph, big);
    m_closeBtn =
        addButton(first, "CloseBtn", QStringLiteral("End"),
                  withKeys(QStringLiteral("End"), QStringLiteral("Esc")), &TPreviewForm::end, big);
    m_helpBtn = addButton(first, "HelpBtn", QStringLiteral("Help"),
                          withKeys(QStringLiteral("Help"), QStringLiteral("F1")),
                          &TPreviewForm::openHelp, big);
    firstRow->addSpacing(8);
    m_gauge = new BoxGauge(first);
    m_gauge->setObjectName(QStringLiteral("ProgressBar"));
    firstRow->addWidget(m_gauge, 0, Qt::AlignVCenter);
    // The stretch keeps the buttons and gauge packed to the left.
    firstRow->addStretch(1);

    auto *second = new QWidget(m_toolBars);
    second->setObjectName(QStringLiteral("SecondToolBar"));
    auto *secondRow = new QHBoxLayout(second);
    secondRow->setContentsMargins(0, 0, 0, 0);
    secondRow->setSpacing(2);
    bars->addWidget(second);
    m_zoomLabel = new QLabel(second);
    m_zoomLabel->setObjectName(QStringLiteral("ZoomLabel"));
    m_zoomLabel->setMinimumWidth(40);
    secondRow->addWidget(m_zoomLabel);
    m_trackBar = new TrackBar(second);
    m_trackBar->setObjectName(QStringLiteral("TrackBar"));
    // Zoom in percent from 10 to 500; arrow keys step 10, page keys 50.
    m_trackBar->setRange(10, 500);
    m_trackBar->setSingleStep(10);
    m_trackBar->setPageStep(50);
    m_trackBar->setFixedWidth(150);
    m_trackBar->setValue(100);
    // The strip marks 0 up to the current value and is updated whenever the value changes.
    m_trackBar->setSelection(0, 100);
    m_trackBar->setToolTip(
        withKeys(QStringLiteral("Zoom control"), QStringLiteral("Ctrl++, Ctrl+-, Ctrl+0")));
    // Any change of value passes here, including zoomBy and Ctrl+0: the controller updates the
    // label, the strip follows and the view takes the new zoom.
    connect(m_trackBar, &QSlider::valueChanged, this, [this](int position) {
        m_controller->trackBarChanged(position);
        m_zoomLabel->setText(m_controller->zoomLabel());
        m_trackBar->setSelection(0, position);
        m_preview->setZoom(position);
    });
    secondRow->addWidget(m_trackBar);
    const QSize small = kSmallButton;
    addButton(second, "WidthBtn", QStringLiteral("\u2194"), QStringLiteral("Page width"),
              &TPreviewForm::zoomToWidth, small);
    addButton(second, "FullPageBtn", QStringLiteral("\u25AF"), QStringLiteral("Whole page"),
              &TPreviewForm::zoomToFit, small);
    addButton(second, "A100Btn", QStringLiteral("1:1"), QStringLiteral("Text width"),
              &TPreviewForm::zoomTo100, small);
    secondRow->addSpacing(8);
    auto *pagesLabel = new QLabel(QStringLiteral("Page"), second);
    pagesLabel->setObjectName(QStringLiteral("PagesLabel"));
    secondRow->addWidget(pagesLabel);
    m_pageEdit = new QLineEdit(second);
    m_pageEdit->setObjectName(QStringLiteral("PageEdit"));
    m_pageEdit->setFixedWidth(48);
    m_pageEdit->setToolTip(
        withKeys(QStringLiteral("Enter page number to show"), QStringLiteral("Ctrl+G")));
    // Fires on Enter or when the edit loses focus.
    connect(m_pageEdit, &QLineEdit::editingFinished, this, &TPreviewForm::pageEditDone);
    pagesLabel->setBuddy(m_pageEdit);
    secondRow->addWidget(m_pageEdit);
    m_pageCntLabel = new QLabel(second);
    m_pageCntLabel->setObjectName(QStringLiteral("PageCntLabel"));
    m_pageCntLabel->setToolTip(QStringLiteral("Total report page count"));
    secondRow->addWidget(m_pageCntLabel);
    m_firstBtn = addButton(second, "FirstBtn", QStringLiteral("|\u25C0"),
                           withKeys(QStringLiteral("First page"), QStringLiteral("Ctrl+Home")),
                           &TPreviewForm::firstPage, small);
    m_priorBtn = addButton(second, "PriorBtn", QStringLiteral("\u25C0"),
                           withKeys(QStringLiteral("Previous page"), QStringLiteral("PgUp")),
                           &TPreviewForm::priorPage, small);
    m_nextBtn = addButton(second, "NextBtn", QStringLiteral("\u25B6"),
                          withKeys(QStringLiteral("Next page"), QStringLiteral("PgDown")),
                          &TPreviewForm::nextPage, small);
    m_lastBtn = addButton(second, "LastBtn", QStringLiteral("\u25B6|"),
                          withKeys(QStringLiteral("Last page"), QStringLiteral("Ctrl+End")),
                          &TPreviewForm::lastPage, small);
    secondRow->addStretch(1);

    m_preview = new ReportPreview(this);
    m_preview->setObjectName(QStringLiteral("QRPreview"));
    m_preview->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(m_preview, 1);

    // Previous and Next need no check here: goToPage ignores pages out of range.
    addShortcut(QKeySequence(Qt::Key_PageDown), [this] { nextPage(); });
    addShortcut(QKeySequence(Qt::Key_PageUp), [this] { priorPage(); });
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { firstPage(); });
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_End), [this] { lastPage(); });
    // QSlider keeps setValue inside 10..500, so zooming further at either end does nothing.
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_Plus), [this] { zoomBy(10); });
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal), [this] { zoomBy(10); });
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus), [this] { zoomBy(-10); });
    // Going through the track bar keeps the label, strip and view in step.
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_0), [this] { m_trackBar->setValue(100); });
    // Shortcuts fire even when a button is disabled, so F5, Ctrl+P and Ctrl+F check their button's
    // enabled state; Ctrl+S and Ctrl+O do not.
    addShortcut(QKeySequence(Qt::Key_F5), [this] {
        if (m_viewBtn->isEnabled())
            showReport();
    });
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), [this] {
        if (m_printBtn->isEnabled())
            printReport();
    });
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { saveClicked(); });
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), [this] { openClicked(); });
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
        if (m_findBtn->isEnabled())
            findRows();
    });
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_G), [this] {
        m_pageEdit->setFocus(Qt::ShortcutFocusReason);
        m_pageEdit->selectAll();
    });
    // Through end, so an Alt+F4 pressed while idle closes the window; during a run the event
    // filter handles Alt+F4 instead.
    addShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), [this] { end(); });
    addShortcut(QKeySequence(Qt::Key_F1), [this] { openHelp(); });

    // Tab goes through the first row's buttons and on to the track bar.
    const QList<QWidget *> order = {m_openBtn,  m_saveBtn, m_printSetupBtn, m_printBtn,
                                    m_viewBtn,  m_sortBtn, m_findBtn,       m_graphBtn,
                                    m_closeBtn, m_helpBtn, m_trackBar};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
}

void TPreviewForm::updateButtons()
{
    const PreviewController &c = *m_controller;
    m_printBtn->setEnabled(c.printEnabled());
    m_viewBtn->setEnabled(c.showEnabled());
    m_findBtn->setEnabled(c.findEnabled());
    m_sortBtn->setEnabled(c.sortEnabled());
    m_graphBtn->setEnabled(c.graphEnabled());
    // Help works only when the owner gave a help hook.
    m_helpBtn->setEnabled(bool(showHelp));
}

void TPreviewForm::updatePageControls()
{
    // The view's page goes into the controller first, so the page text and the enabled states
    // match what is shown.
    m_controller->setCurrentPage(m_preview->pageNumber());
    const PreviewController &c = *m_controller;
    m_pageCntLabel->setText(c.pageCountText());
    m_pageEdit->setText(c.pageText());
    m_firstBtn->setEnabled(c.firstEnabled());
    m_priorBtn->setEnabled(c.priorEnabled());
    m_nextBtn->setEnabled(c.nextEnabled());
    m_lastBtn->setEnabled(c.lastEnabled());
}

void TPreviewForm::goToPage(int page)
{
    // Pages out of range move nothing but the controls are still refreshed: Previous on page 1
    // asks for 0 and stays.
    if (page >= 1 && page <= m_controller->pageCount())
        m_preview->setPageNumber(page);
    updatePageControls();
}

void TPreviewForm::firstPage()
{
    goToPage(1);
}

void TPreviewForm::priorPage()
{
    goToPage(m_preview->pageNumber() - 1);
}

void TPreviewForm::nextPage()
{
    goToPage(m_preview->pageNumber() + 1);
}

void TPreviewForm::lastPage()
{
    goToPage(m_controller->pageCount());
}

void TPreviewForm::pageEditDone()
{
    // A text that is not a page number leaves the page as it is and writes the current page back
    // into the edit.
    if (const auto page = m_controller->pageFromText(m_pageEdit->text()))
        goToPage(*page);
    else
        updatePageControls();
}

// Blocked so the valueChanged handler does not set the view's zoom again or update the
// controller's label; the strip is set by hand instead.
void TPreviewForm::setTrackBarQuietly(int zoom)
{
    {
        const QSignalBlocker quiet(m_trackBar);
        m_trackBar->setValue(zoom);
    }
    // Uses the slider's value rather than the requested zoom, since the slider pins it to 10..500:
    // a fit zoom of 8 shows as 10.
    m_trackBar->setSelection(0, m_trackBar->value());
}

void TPreviewForm::zoomToWidth()
{
    m_preview->zoomToWidth();
    updatePageControls();
    setTrackBarQuietly(m_preview->zoom());
}

void TPreviewForm::zoomToFit()
{
    m_preview->zoomToFit();
    updatePageControls();
    setTrackBarQuietly(m_preview->zoom());
}

void TPreviewForm::zoomTo100()
{
    m_preview->setZoom(100);
    updatePageControls();
    setTrackBarQuietly(m_preview->zoom());
}

void TPreviewForm::zoomBy(int step)
{
    m_trackBar->setValue(m_trackBar->value() + step);
}

void TPreviewForm::toggleToolBars()
{
    m_toolBars->setVisible(!m_toolBars->isVisible());
}

void TPreviewForm::generate(const std::function<void()> &run)
{
    // While pages come, the window's events run between them but the user's
    // input waits, except End, Escape and closing, which stop the run.
    qApp->installEventFilter(this);
    // The controller calls pump between pages; it is set only for this run.
    m_controller->pump = [] { QCoreApplication::processEvents(); };
    {
        // Runs even when run throws: the filter comes off, pump is cleared, and buttons and page
        // controls are refreshed.
        const auto done = qScopeGuard([this] {
            qApp->removeEventFilter(this);
            m_controller->pump = nullptr;
            updateButtons();
            updatePageControls();
        });
        run();
    }
    // Reached only when run returned normally; a stop asked for by End or closing then closes the
    // window.
    if (m_closeWhenStopped)
        close();
}

void TPreviewForm::showReport()
{
    // A call that arrives while a run is pumping events is ignored rather than starting a second
    // run.
    if (m_controller->generating())
        return;
    generate([this] { m_controller->show(); });
}

void TPreviewForm::printReport()
{
    if (m_controller->generating())
        return;
    // Pages are made first when there are none yet; then nothing is printed when the user ended
    // the run or no page store exists.
    generate([this] { m_controller->ensurePages(); });
    if (m_closeWhenStopped || !m_controller->runner().pageStore())
        return;
    // Prints only when runPrinterSetup returns true.
    if (runPrinterSetup(m_controller->runner(), this))
        m_controller->runner().print();
}

void TPreviewForm::printerSetup()
{
    runPrinterSetup(m_controller->runner(), this);
}

void TPreviewForm::openClicked()
{
    // The owner's askOpenFile replaces the file dialog when set; an empty name means nothing was
    // chosen.
    const QString name =
        askOpenFile ? askOpenFile(this)
                    : QFileDialog::getOpenFileName(this, QStringLiteral("Open report"), QString(),
                                                   QStringLiteral("Report file (*.qrp)"));
    if (!name.isEmpty())
        openFile(name);
}

void TPreviewForm::openFile(const QString &fileName)
{
    m_controller->open(fileName);
    updatePageControls();
}

void TPreviewForm::saveClicked()
{
    QString name;
    if (askSaveFile) {
        name = askSaveFile(this);
    } else {
        // The dialog adds the chosen filter's extension before it asks
        // about replacing a file.
        QFileDialog dialog(this, QStringLiteral("Save report"), QString(),
                           PreviewController::saveFilters().join(QStringLiteral(";;")));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("qrp"));
        // The suffix follows the chosen filter: for a filter such as "Text (*.txt)", "*." is
        // found, mid gives "txt)" and chopped(1) gives "txt"; a filter without "*." keeps the
        // previous suffix.
        connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &filter) {
            const qsizetype dot = filter.indexOf(QLatin1String("*."));
            if (dot >= 0)
                dialog.setDefaultSuffix(filter.mid(dot + 2).chopped(1));
        });
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            name = dialog.selectedFiles().constFirst();
    }
    if (!name.isEmpty())
        saveFile(name);
}

void TPreviewForm::saveFile(const QString &fileName)
{
    // A refusal writes nothing and is shown as a message; write errors raise out of here to the
    // click's runGuarded.
    const QString refusal = m_controller->save(fileName);
    if (!refusal.isEmpty())
        QMessageBox::information(this, windowTitle(), refusal);
    updatePageControls();
}

void TPreviewForm::findRows()
{
    if (m_controller->generating())
        return;
    // Find and Sort run inside generate because an applied condition or sort shows the report
    // again.
    generate([this] { m_controller->find(); });
}

void TPreviewForm::sortRows()
{
    if (m_controller->generating())
        return;
    generate([this] { m_controller->sort(); });
}

void TPreviewForm::showGraph()
{
    // Graph makes no pages, so it runs outside generate.
    m_controller->graph(this);
}

void TPreviewForm::openHelp()
{
    if (showHelp)
        showHelp(this, QStringLiteral("preview.html"));
}

void TPreviewForm::end()
{
    // During a run, End only asks for a stop and marks the window for closing; generate closes it
    // once the run returns.
    if (m_controller->generating()) {
        m_controller->requestStop();
        m_closeWhenStopped = true;
        return;
    }
    close();
}

void TPreviewForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    updateButtons();
    // The report runs automatically only on the first show and only when autoShow is set.
    if (m_shownOnce || !autoShow)
        return;
    m_shownOnce = true;
    // Deferred to the event loop so showEvent returns and the window is up before the run starts;
    // errors from the run go through runGuarded.
    QTimer::singleShot(0, this, [this] {
        runGuarded(this, [this] {
            if (m_controller->compositeMode())
                generate([this] { m_controller->show(); });
            else
                showReport();
        });
    });
}

void TPreviewForm::closeEvent(QCloseEvent *event)
{
    // A close asked for mid-run is refused but remembered, as with End.
    if (m_controller->generating()) {
        // The run stops at the next page; the window closes then.
        m_controller->requestStop();
        m_closeWhenStopped = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TPreviewForm::keyPressEvent(QKeyEvent *event)
{
    // Escape closes like End (a dialog would only reject).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Goes through end, so Escape during a run stops it instead of closing at once.
        runGuarded(this, [this] { end(); });
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TPreviewForm::eventFilter(QObject *watched, QEvent *event)
{
    // Outside a run, and for events that are not user input, the filter lets everything through.
    if (!m_controller->generating() || !isUserInput(event->type()))
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Escape, and Alt+F4 when it arrives as a key press, stop the run; every other key is
        // swallowed.
        if (key->key() == Qt::Key_Escape ||
            (key->key() == Qt::Key_F4 && key->modifiers() & Qt::AltModifier))
            end();
        return true;
    }
    if (event->type() == QEvent::Shortcut) {
        const auto *shortcut = static_cast<QShortcutEvent *>(event);
        // Alt+F4 can arrive as a shortcut event because of its QShortcut; any other shortcut, such
        // as Ctrl+P, is swallowed.
        if (shortcut->key() == QKeySequence(Qt::ALT | Qt::Key_F4))
            end();
        return true;
    }
    // End's own clicks go through.
    if (watched == m_closeBtn &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease))
        return false;
    return true;
}

} // namespace dorvane
