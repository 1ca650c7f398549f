#pragma once

#include "preview/previewcontroller.h"

#include <QFont>
#include <QList>
#include <QObject>
#include <functional>
#include <memory>

class QWidget;

namespace dorvane {

class PageStore;
class Report;
class TPreviewForm;
class TgroupOrderDlg;

// The program's preview of reports: one report in a window that can search,
// sort and graph its data and restores the data set afterwards, or several
// reports as one.
class TPreviewDlg : public QObject
{
    Q_OBJECT
    // The font of the find, sort and graph windows.
    Q_PROPERTY(QFont CtrlFont READ ctrlFont WRITE setCtrlFont)
    Q_PROPERTY(bool AllowGraph READ allowGraph WRITE setAllowGraph)
    Q_PROPERTY(bool UseForeignMoney READ useForeignMoney WRITE setUseForeignMoney)
    Q_PROPERTY(QString ForeignMoney READ foreignMoney WRITE setForeignMoney)
    // The find window lists, and sort and graph use, only visible fields.
    Q_PROPERTY(bool VisibleFieldsOnly READ visibleFieldsOnly WRITE setVisibleFieldsOnly)

public:
    explicit TPreviewDlg(QObject *owner = nullptr);
    ~TPreviewDlg() override;

    QFont ctrlFont() const { return m_options.ctrlFont; }
    void setCtrlFont(const QFont &font) { m_options.ctrlFont = font; }
    bool allowGraph() const { return m_options.allowGraph; }
    void setAllowGraph(bool on) { m_options.allowGraph = on; }
    bool useForeignMoney() const { return m_options.useForeignMoney; }
    void setUseForeignMoney(bool on) { m_options.useForeignMoney = on; }
    QString foreignMoney() const { return m_options.foreignMoney; }
    void setForeignMoney(const QString &name) { m_options.foreignMoney = name; }
    bool visibleFieldsOnly() const { return m_options.visibleFieldsOnly; }
    void setVisibleFieldsOnly(bool on) { m_options.visibleFieldsOnly = on; }
    // Sort opens the sort and grouping window and Graph the graph dialog,
    // unless the program gives others.
    void setSortHook(PreviewSortHook hook) { m_options.sort = std::move(hook); }
    void setGraphHook(PreviewGraphHook hook) { m_options.graph = std::move(hook); }
    const PreviewOptions &options() const { return m_options; }

    // Opens pages of the program's help ("preview.html").
    std::function<void(QWidget *, const QString &page)> showHelp;

    // Shows the report in a window of its own and returns when it has
    // closed, the report's data set back as it was (its filter, its SQL
    // lines at the three indexes, its record).  A query that does not
    // reopen on the remembered lines is reopened on what the user last
    // had, and the failure is passed on.
    void PreviewReport(Report &report, int WhereLine, int OrderByLine, int GroupByLine,
                       bool AutoShow);
    // Shows the reports, in list order, as one; the window is modal to the
    // whole program and this returns when it has closed.
    void PreviewComposite(const QList<Report *> &reports);

private:
    PreviewOptions m_options;
    TgroupOrderDlg *m_sortDialog = nullptr;
};

// Pages made elsewhere in a composite-mode window.
class TQRSimplePreviewInterface
{
public:
    // A window of its own that deletes itself when closed; returned shown.
    static TPreviewForm *Show(std::shared_ptr<PageStore> store, const PreviewOptions &options = {});
    // The same, modal; returns when it has closed.
    static void ShowModal(std::shared_ptr<PageStore> store, const PreviewOptions &options = {});
};

} // namespace dorvane
