/*
 * Shows a report's pages in a modal preview dialog while they are being generated. PreviewWindow
 * owns a ReportRunner, and its exec starts generation from the event loop once the window is up.
 * The runner hands its page store to the ReportPreview through onPreview. The preview's page, zoom
 * and progress signals then keep the page box, the "of N" label, the zoom label and the gauge
 * current. Print and Save open only when generation has finished with a page store, and closing is
 * refused until the runner is available. showReportPreview and showCompositePreview build the
 * runner, a CompositeReport standing in as the runner for several reports.
 */
#include "reportwindow.h"

#include "preview/printdialogs.h"
#include "preview/reportpreview.h"
#include "reportengine/compositereport.h"
#include "reportengine/pagerenderer.h"
#include "reportengine/pagestore.h"
#include "reportengine/report.h"
#include "reportengine/reportrunner.h"
#include "widgets/errorguard.h"

#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace dorvane {

namespace {

// One window over a runner (a report's, or a composite's): its pages come
// in while the window shows.
class PreviewWindow : public QDialog
{
public:
    // Takes ownership of the runner. An empty title gives "Print preview", and any other title
    // gives "Print Preview: " followed by it.
    PreviewWindow(std::unique_ptr<ReportRunner> runner, const QString &title, QWidget *parent)
        : QDialog(parent), m_runner(std::move(runner))
    {
        setObjectName(QStringLiteral("PreviewForm"));
        setWindowTitle(title.isEmpty() ? QStringLiteral("Print preview")
                                       : QStringLiteral("Print Preview: ") + title);
        setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
        resize(804, 584);

        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto *bar = new QWidget(this);
        auto *buttons = new QHBoxLayout(bar);
        buttons->setContentsMargins(4, 2, 4, 2);
        // Each button's slot is copied into its click handler and run through runGuarded with this
        // window. The button is returned so that Print and Save can be kept and enabled later.
        const auto add = [&](const char *name, const QString &text, const QString &hint,
                             auto &&slot) {
            auto *button = new QToolButton(bar);
            button->setObjectName(QLatin1String(name));
            button->setText(text);
            button->setToolTip(hint);
            connect(button, &QToolButton::clicked, this,
                    [this, slot] { runGuarded(this, [&] { slot(); }); });
            buttons->addWidget(button);
            return button;
        };
        add("FirstBtn", QStringLiteral("|<"), QStringLiteral("First page (Home)"),
            [this] { goTo(1); });
        // Navigation goes through goTo, which drops pages out of range: Prior on page 1 asks for
        // page 0 and nothing happens.
        add("PriorBtn", QStringLiteral("<"), QStringLiteral("Prior page (Page Up)"),
            [this] { goTo(m_preview->pageNumber() - 1); });
        m_pageEdit = new QSpinBox(bar);
        m_pageEdit->setObjectName(QStringLiteral("PageEdit"));
        // Stays 0..0 until pages exist; showPage widens it.
        m_pageEdit->setRange(0, 0);
        // With tracking off, typing "12" sends one valueChanged when the edit is finished, instead
        // of first jumping to page 1.
        m_pageEdit->setKeyboardTracking(false);
        connect(m_pageEdit, &QSpinBox::valueChanged, this, [this](int page) { goTo(page); });
        buttons->addWidget(m_pageEdit);
        m_pageLabel = new QLabel(bar);
        m_pageLabel->setObjectName(QStringLiteral("PageLabel"));
        buttons->addWidget(m_pageLabel);
        add("NextBtn", QStringLiteral(">"), QStringLiteral("Next page (Page Down)"),
            [this] { goTo(m_preview->pageNumber() + 1); });
        add("LastBtn", QStringLiteral(">|"), QStringLiteral("Last page (End)"),
            [this] { goTo(m_preview->pageCount()); });
        buttons->addSpacing(12);
        add("FullPageBtn", QStringLiteral("Page"), QStringLiteral("Whole page"),
            [this] { m_preview->zoomToFit(); });
        add("WidthBtn", QStringLiteral("Width"), QStringLiteral("Page width"),
            [this] { m_preview->zoomToWidth(); });
        add("A100Btn", QStringLiteral("100%"), QStringLiteral("Real size"),
            [this] { m_preview->setZoom(100); });
        m_zoomLabel = new QLabel(bar);
        m_zoomLabel->setObjectName(QStringLiteral("ZoomLabel"));
        buttons->addWidget(m_zoomLabel);
        buttons->addSpacing(12);
        m_print =
            add("PrintBtn", QStringLiteral("Print"), QStringLiteral("Print"), [this] { print(); });
        // Print and Save stay disabled until the progress reaches 100 or exec finds generation
        // done.
        m_print->setEnabled(false);
        m_save = add("SaveBtn", QStringLiteral("Save"), QStringLiteral("Save as PDF"),
                     [this] { save(); });
        m_save->setEnabled(false);
        buttons->addStretch(1);
        m_progress = new QProgressBar(bar);
        m_progress->setObjectName(QStringLiteral("Gauge"));
        m_progress->setRange(0, 100);
        m_progress->setFixedWidth(120);
        buttons->addWidget(m_progress);
        add("CloseBtn", QStringLiteral("End"), QStringLiteral("Close the preview (Esc)"),
            [this] { close(); });
        layout->addWidget(bar);

        // The preview is made after the buttons, but their slots only use m_preview when clicked,
        // so it already exists by then.
        m_preview = new ReportPreview(this);
        m_preview->setObjectName(QStringLiteral("QRPreview"));
        layout->addWidget(m_preview, 1);
        connect(m_preview, &ReportPreview::pageAvailable, this, [this] { showPage(); });
        connect(m_preview, &ReportPreview::pageChanged, this, [this] { showPage(); });
        connect(m_preview, &ReportPreview::zoomChanged, this,
                [this](int zoom) { m_zoomLabel->setText(QString::number(zoom) + u'%'); });
        // A percentage of 100 opens Print and Save. Anything less, such as 40, keeps them closed.
        connect(m_preview, &ReportPreview::progressUpdate, this, [this](int percent) {
            m_progress->setValue(percent);
            m_print->setEnabled(percent >= 100);
            m_save->setEnabled(percent >= 100);
        });
        // The runner delivers its page store here. The preview widget shows pages from that store
        // and signals as they arrive.
        m_runner->onPreview = [this](std::shared_ptr<PageStore> store) {
            m_preview->setPageStore(std::move(store));
        };
        m_zoomLabel->setText(QString::number(m_preview->zoom()) + u'%');
        // Sets the page box to 0..0 and the label to "of 0" before any page exists.
        showPage();
    }

    // Generates the pages once the window shows.
    int exec() override
    {
        // A zero timer runs once QDialog::exec has entered its loop and shown the window, so the
        // pages are generated with the window visible.
        QTimer::singleShot(0, this, [this] {
            runGuarded(this, [this] { m_runner->preview(); });
            // With no page store, for example when preview threw inside runGuarded, the zoom is
            // left as it was and Print and Save stay closed.
            if (m_runner->pageStore())
                m_preview->zoomToWidth();
            const bool done = m_runner->available() && m_runner->pageStore();
            m_print->setEnabled(done);
            m_save->setEnabled(done);
            showPage();
        });
        return QDialog::exec();
    }

protected:
    // The keys mirror the navigation buttons and share goTo's bounds. Other keys get QDialog's own
    // handling.
    void keyPressEvent(QKeyEvent *event) override
    {
        switch (event->key()) {
        case Qt::Key_PageUp:
            goTo(m_preview->pageNumber() - 1);
            return;
        case Qt::Key_PageDown:
            goTo(m_preview->pageNumber() + 1);
            return;
        case Qt::Key_Home:
            goTo(1);
            return;
        case Qt::Key_End:
            goTo(m_preview->pageCount());
            return;
        default:
            QDialog::keyPressEvent(event);
        }
    }

    void closeEvent(QCloseEvent *event) override
    {
        // Pages still coming: the window goes when generation ends.
        if (!m_runner->available()) {
            // Both the End button's close() and the title bar's close come here, so neither closes
            // the window mid-generation.
            event->ignore();
            return;
        }
        QDialog::closeEvent(event);
    }

private:
    void goTo(int page)
    {
        // With no pages the count is 0, so no page passes and the call does nothing.
        if (page >= 1 && page <= m_preview->pageCount())
            m_preview->setPageNumber(page);
    }

    void showPage()
    {
        const int count = m_preview->pageCount();
        const int page = m_preview->pageNumber();
        // Without the blocker, setValue would emit valueChanged and call goTo back. With 5 pages
        // on page 3 the box becomes 1..5 showing 3, with "of 5" beside it.
        const QSignalBlocker block(m_pageEdit);
        m_pageEdit->setRange(count > 0 ? 1 : 0, count);
        m_pageEdit->setValue(page);
        m_pageLabel->setText(QStringLiteral("of %1").arg(count));
    }

    void print()
    {
        // Printing happens only when the setup dialog reports it should go ahead.
        if (runPrinterSetup(*m_runner, this))
            m_runner->print();
    }

    void save()
    {
        // No pages were generated, so there is nothing to write.
        if (!m_runner->pageStore())
            return;
        // The dialog adds the suffix before it asks about replacing a file.
        QFileDialog dialog(this, QStringLiteral("Save"), QDir::homePath(),
                           QStringLiteral("PDF documents (*.pdf)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("pdf"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        const QString name = dialog.selectedFiles().constFirst();
        writePdf(*m_runner->pageStore(), name);
    }

    // The window owns the runner. The widget pointers are children that Qt deletes with the
    // dialog.
    std::unique_ptr<ReportRunner> m_runner;
    ReportPreview *m_preview = nullptr;
    QSpinBox *m_pageEdit = nullptr;
    QLabel *m_pageLabel = nullptr;
    QLabel *m_zoomLabel = nullptr;
    QToolButton *m_print = nullptr;
    QToolButton *m_save = nullptr;
    QProgressBar *m_progress = nullptr;
};

} // namespace

// Blocks until the window closes. The runner gets the report's address, and the report stays the
// caller's.
void showReportPreview(Report &report, QWidget *parent)
{
    PreviewWindow window(std::make_unique<ReportRunner>(&report), report.title, parent);
    window.exec();
}

void showCompositePreview(const QList<Report *> &reports, QWidget *parent)
{
    auto composite = std::make_unique<CompositeReport>();
    composite->reports = reports;
    // An empty list gives an empty title, so the window is called "Print preview".
    const QString title = reports.isEmpty() ? QString() : reports.first()->title;
    PreviewWindow window(std::move(composite), title, parent);
    window.exec();
}

} // namespace dorvane
