/*
 * Keeps the workspace's documents as owned pointers in a vector, with a non-owning pointer to the
 * active one that Delete and Clear null before any document goes. Before a document is freed, each
 * of its columns is passed to the context's LookupBuilder with an empty LookupPopupDescription, so
 * the window layer can drop that column's pop-up. The workspace's store id goes into every
 * document when SetDocID changes it, and into each new one when it is made.
 */
#include "querydoc/tolmardocs.h"

#include "engine/query.h"
#include "querydoc/lookupcontrol.h"
#include "querydoc/ownedorder.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/transferclass.h"

#include <QSet>

namespace dorvane {

TTolmarDocs::TTolmarDocs(TTransferClass *context) : Context(context) {}

TTolmarDocs::~TTolmarDocs()
{
    Clear();
}

void TTolmarDocs::SetDocID(int id)
{
    if (id == m_docID)
        return;
    m_docID = id;
    for (const auto &doc : m_docs)
        doc->DocID = id;
}

TTolmarDoc *TTolmarDocs::NewDoc()
{
    m_docs.push_back(std::make_unique<TTolmarDoc>(this, m_docID, Context));
    TTolmarDoc *doc = m_docs.back().get();
    // The count is taken after the push, so the first document of an empty workspace is Untitled1.
    doc->Props.Caption = QStringLiteral("Untitled%1").arg(m_docs.size());
    return doc;
}

void TTolmarDocs::Clear()
{
    m_activeDoc = nullptr;
    // One by one from the end, so that a document going away never sees a
    // workspace holding freed documents.
    while (!m_docs.empty()) {
        freeLookupControls(*m_docs.back());
        m_docs.pop_back();
    }
}

void TTolmarDocs::freeLookupControls(TTolmarDoc &doc) const
{
    if (!Context->LookupBuilder)
        return;
    // An empty description for every column; nothing is called when no builder is set.
    const LookupPopupDescription none;
    for (int i = 0; i < doc.ColumnCount(); ++i)
        Context->LookupBuilder(*doc.Columns(i), none);
}

void TTolmarDocs::Delete(int index)
{
    TTolmarDoc *going = m_docs.at(size_t(index)).get();
    if (going == m_activeDoc)
        m_activeDoc = nullptr;
    freeLookupControls(*going);
    // Moved out first so the document is destroyed only after the erase, when the vector no longer
    // holds it.
    const std::unique_ptr<TTolmarDoc> doc = std::move(m_docs[size_t(index)]);
    m_docs.erase(m_docs.begin() + index);
}

int TTolmarDocs::IndexOf(const TTolmarDoc *doc) const
{
    for (size_t i = 0; i < m_docs.size(); ++i) {
        if (m_docs[i].get() == doc)
            return int(i);
    }
    return -1;
}

void TTolmarDocs::Reorder(const std::vector<TTolmarDoc *> &order)
{
    reorderOwned(m_docs, order);
}

void TTolmarDocs::SetActive(TTolmarDoc *doc)
{
    m_activeDoc = doc;
    if (OnActiveChange)
        OnActiveChange(*this);
}

void TTolmarDocs::MarkAllSaved()
{
    for (const auto &doc : m_docs)
        doc->Saved = true;
}

bool TTolmarDocs::AllSaved() const
{
    for (const auto &doc : m_docs) {
        if (!doc->Saved)
            return false;
    }
    return true;
}

QString TTolmarDocs::UniqueQueryName() const
{
    constexpr int kLast = 100000;
    QSet<QString> used;
    for (const auto &doc : m_docs) {
        if (doc->ResultQuery())
            used.insert(doc->ResultQuery()->objectName());
    }
    int n = 0;
    // Example: queries named Query0 and Query1 give Query2, while Query1 alone gives Query0.
    while (n < kLast && used.contains(QStringLiteral("Query%1").arg(n)))
        ++n;
    return QStringLiteral("Query%1").arg(n);
}

} // namespace dorvane
