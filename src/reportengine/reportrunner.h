#pragma once

#include <QDateTime>
#include <QObject>
#include <functional>
#include <memory>

class QPrinter;

namespace dorvane {

class PageStore;
class Report;

// Runs a report: generates its pages into a page store, previews, prints
// and exports them.  The report itself stays a model; one report can have
// several runners, each with its own pages and printer.
class ReportRunner : public QObject
{
    Q_OBJECT

public:
    explicit ReportRunner(Report *report = nullptr, QObject *parent = nullptr);
    ~ReportRunner() override;

    Report *report() const { return m_report; }

    // Receives the page store preview() generates into, before the first
    // page, so a preview shows pages as they come.
    std::function<void(std::shared_ptr<PageStore>)> onPreview;
    // Called between the pages preview() generates (a window lets its
    // events run there); returning false stops the generation: the store
    // keeps the pages made so far and stopped() tells it.
    std::function<bool()> betweenPages;
    bool stopped() const { return m_stopped; }
    // The time the report shows as "now" (tests fix it); the clock when unset.
    std::function<QDateTime()> clock;

    // Generates the pages into a new page store and gives the page count.
    int prepare();
    void preview();
    std::shared_ptr<PageStore> pageStore() const { return m_store; }
    void setPageStore(std::shared_ptr<PageStore> store) { m_store = std::move(store); }
    // False while pages are being generated.
    bool available() const { return !m_generating; }

    // The printer, created on first use; PDF output when the machine has no
    // printer.
    QPrinter &printer();
    // Whether the last print dialog over this runner's printer was
    // cancelled (the dialog is the windows' own: preview/printdialogs.h).
    bool printerSetupCancelled() const { return m_setupCancelled; }
    void setPrinterSetupCancelled(bool cancelled) { m_setupCancelled = cancelled; }
    // Prints the page store, generating it first when there is none.
    void print();

    void exportCsv(const QString &fileName);
    void exportHtml(const QString &fileName);

    // Generates the pages into a store; raises Error when this runner is
    // generating already.  With between, it is called between the pages
    // as betweenPages is in preview().
    void generate(PageStore &store, const std::function<bool()> &between = {});

protected:
    // Fills the store (the report's pages; several reports for a composite).
    virtual void run(PageStore &store);
    QDateTime now() const { return clock ? clock() : QDateTime::currentDateTime(); }
    // What the current run calls between pages (empty when nothing), and
    // how a run that stopped on it says so.
    const std::function<bool()> &between() const { return m_between; }
    void setStopped() { m_stopped = true; }

private:
    Report *m_report = nullptr;
    std::shared_ptr<PageStore> m_store;
    std::unique_ptr<QPrinter> m_printer;
    bool m_generating = false;
    bool m_setupCancelled = false;
    bool m_stopped = false;
    std::function<bool()> m_between; // the run's betweenPages (preview() only)
};

} // namespace dorvane
