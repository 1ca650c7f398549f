#pragma once

#include <QList>
#include <QObject>
#include <functional>
#include <memory>

class QPrinter;
class QWidget;

namespace dorvane {

class PageStore;
class Report;

// Several reports previewed and printed as one: their pages follow each
// other in the order of the report list, each report numbering its own
// pages.
class CompositeReport : public QObject
{
    Q_OBJECT

public:
    explicit CompositeReport(QObject *parent = nullptr);
    ~CompositeReport() override;

    QList<Report *> reports;
    // Fills the report list before each run.
    std::function<void(CompositeReport &)> onAddReports;
    // The preview interface: receives the page store Preview generates into.
    std::function<void(std::shared_ptr<PageStore>)> previewInterface;

    int prepare();
    void preview();
    std::shared_ptr<PageStore> pageStore() const { return m_store; }

    QPrinter &printer();
    bool printerSetup(QWidget *parent = nullptr);
    bool printerSetupCancelled() const { return m_setupCancelled; }
    void print();

private:
    void generate(PageStore &store);

    std::shared_ptr<PageStore> m_store;
    std::unique_ptr<QPrinter> m_printer;
    bool m_setupCancelled = false;
};

} // namespace dorvane
