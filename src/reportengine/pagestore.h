#pragma once

#include "reportengine/page.h"

#include <QObject>
#include <QString>
#include <QVector>

class QIODevice;
class QPrinter;

namespace dorvane {

// The pages of a generated report: recorded drawing plus text runs.  A
// report generates into it; the preview, the printer, PDF and the exports
// read it; it saves to and loads from a file of its own format.
class PageStore : public QObject
{
    Q_OBJECT

public:
    explicit PageStore(QObject *parent = nullptr);

    int pageCount() const { return int(m_pages.size()); }
    const Page &page(int index) const { return m_pages.at(index); } // 0-based
    void addPage(Page page);
    void clear();

    QString title;

    // Tells the viewers how far generation has come (0-100) and that it
    // finished (complete: every page is there, which reports 100 %; a run
    // stopped half-way or failed does not); the report calls these while it
    // generates.
    void reportProgress(int percent);
    void finishGeneration(bool complete = true);
    bool isGenerating() const { return m_generating; }
    void startGeneration();

    // The file: magic "DVRP", a format version, the title and the pages.  A
    // damaged or foreign file raises StreamError and leaves the store as it
    // was.
    void save(const QString &fileName) const;
    void load(const QString &fileName);
    void save(QIODevice &device) const;
    void load(QIODevice &device);

    // Prints every page (or the printer's page range), each page scaled from
    // the logical resolution to the printer's.
    void print(QPrinter &printer) const;

signals:
    void pageAdded(int pageCount);
    void progressChanged(int percent);
    void generationFinished();
    void cleared();

private:
    QVector<Page> m_pages;
    bool m_generating = false;
};

} // namespace dorvane
