/*
 * Provides the program's preview component, whose settings live in one PreviewOptions that each
 * window receives a copy of when it is built. The constructor makes the sort and graph hooks,
 * which read this component's settings when they run rather than when they were made.
 * PreviewReport wraps the window in begin and finish so the report's data set is put back.
 * PreviewComposite and TQRSimplePreviewInterface open composite-mode windows over reports or over
 * pages already made.
 */
#include "preview/previewdlg.h"

#include "controls/ordgrpdlg.h"
#include "preview/graphdlg.h"
#include "preview/previewform.h"

#include <QApplication>
#include <QScopeGuard>

namespace dorvane {

TPreviewDlg::TPreviewDlg(QObject *owner) : QObject(owner)
{
    m_options.ctrlFont = QFont(QStringLiteral("Harnwick 2"));
    // The sort and grouping window (the component keeps it, so the lists
    // carry over from one Sort to the next), with this component's font and
    // visible-fields setting as they are when Sort is pressed.
    m_sortDialog = new TgroupOrderDlg(this);
    m_sortDialog->setCanOrderBy(true);
    m_sortDialog->setCanGroupBy(true);
    // The lambda captures this, so a font or visible-fields change made after construction still
    // reaches the dialog, even though the controller holds only a copy of m_options; sortHook is
    // built once from the kept dialog.
    m_options.sort = [this, apply = sortHook(*m_sortDialog)](
                         Query &query, int orderByLine, const QString &orderByText, int groupByLine,
                         const QString &groupByText) {
        m_sortDialog->setFont(m_options.ctrlFont);
        m_sortDialog->setUseVisibleFields(m_options.visibleFieldsOnly);
        return apply(query, orderByLine, orderByText, groupByLine, groupByText);
    };
    // The graph dialog, with this component's settings as they are when
    // Graph is pressed.
    m_options.graph = [this](DataSet &data, QWidget *parent) {
        // Made fresh on each Graph press, unlike the sort dialog, so nothing carries over between
        // graphs.
        TGraphDlg graph;
        graph.setCanGroup(true);
        graph.setUseForeignMoney(m_options.useForeignMoney);
        graph.setForeignMoney(m_options.foreignMoney);
        graph.setVisibleFieldsOnly(m_options.visibleFieldsOnly);
        graph.setCtrlFont(m_options.ctrlFont);
        graph.setDataSet(&data);
        graph.Execute(parent);
    };
}

TPreviewDlg::~TPreviewDlg() = default;

void TPreviewDlg::PreviewReport(Report &report, int WhereLine, int OrderByLine, int GroupByLine,
                                bool AutoShow)
{
    std::unique_ptr<TPreviewForm> form;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The wait cursor covers only building the window and controller; the guard restores it
        // even when construction throws, and it is off again before exec.
        const auto cursorBack = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        form = std::make_unique<TPreviewForm>(std::make_unique<PreviewController>(
            report, WhereLine, OrderByLine, GroupByLine, m_options));
    }
    form->showHelp = showHelp;
    form->autoShow = AutoShow;
    PreviewController &controller = form->controller();
    controller.begin();
    bool finished = false;
    // If exec throws, finish still runs and its own errors are swallowed so the first exception is
    // the one that propagates; finished stops a second finish when the normal one below throws.
    const auto restoreOnFailure = qScopeGuard([&] {
        if (!finished) {
            try {
                controller.finish();
            } catch (...) {
            }
        }
    });
    form->exec();
    finished = true;
    // On the normal path, an error from finish, such as the query not reopening, goes on to the
    // caller.
    controller.finish();
}

void TPreviewDlg::PreviewComposite(const QList<Report *> &reports)
{
    TPreviewForm form(std::make_unique<PreviewController>(reports, m_options));
    form.showHelp = showHelp;
    form.autoShow = true;
    form.setWindowModality(Qt::ApplicationModal);
    form.exec();
}

TPreviewForm *TQRSimplePreviewInterface::Show(std::shared_ptr<PageStore> store,
                                              const PreviewOptions &options)
{
    auto *form = new TPreviewForm(std::make_unique<PreviewController>(std::move(store), options));
    // The form owns its controller, so both go when the window closes; the returned pointer must
    // not be used after that.
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
    return form;
}

void TQRSimplePreviewInterface::ShowModal(std::shared_ptr<PageStore> store,
                                          const PreviewOptions &options)
{
    TPreviewForm form(std::make_unique<PreviewController>(std::move(store), options));
    form.exec();
}

} // namespace dorvane
