#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;

namespace dorvane {

class TTolmarDoc;
struct TTransferClass;

// The query builder's workspace: its documents, the one being designed or
// run, and the number of the document store record it was loaded from.
class TTolmarDocs
{
public:
    // The context is the desktop's and must outlive the workspace.
    explicit TTolmarDocs(TTransferClass *context);
    ~TTolmarDocs();
    TTolmarDocs(const TTolmarDocs &) = delete;
    TTolmarDocs &operator=(const TTolmarDocs &) = delete;

    TTransferClass *Context;
    // Fired whenever the active document is set.
    std::function<void(TTolmarDocs &sender)> OnActiveChange;

    // The record of the stored workspace; -1 when not stored.
    int DocID() const { return m_docID; }
    // Copies a new id into every document.
    void SetDocID(int id);

    // Appends a document captioned "Untitled" + the new document count (so
    // after a delete two documents can share a caption).
    TTolmarDoc *NewDoc();
    // Frees every document, as Delete does.
    void Clear();
    // The active document stops being active before it goes; the window
    // layer is asked to free the lookup pop-ups of its columns.
    void Delete(int index);
    int Count() const { return int(m_docs.size()); }
    TTolmarDoc *Items(int index) const { return m_docs.at(size_t(index)).get(); }
    int IndexOf(const TTolmarDoc *doc) const;
    // Puts the documents in the given order, which must hold every
    // document once; any other list changes nothing and is refused.
    void Reorder(const std::vector<TTolmarDoc *> &order);

    TTolmarDoc *ActiveDoc() const { return m_activeDoc; }
    void SetActive(TTolmarDoc *doc);

    void MarkAllSaved();
    // True for an empty workspace.
    bool AllSaved() const;

    // "Query" + the first number from 0 that no document's query is named;
    // the count stops at 100000, whose name is taken even when in use.
    QString UniqueQueryName() const;

    // The workspace stream (see workspacestream.h).  Saving stores alias,
    // or when it is empty the database's alias or, for a database opened by
    // driver, its driver and parameters without any password; it marks
    // every document saved.  Loading an empty stream changes nothing;
    // otherwise the workspace is replaced only when the whole stream reads
    // and every table is found, and on an error the workspace and the
    // connection stay as they were.
    void SaveToStream(QIODevice &stream, const QString &alias);
    void LoadFromStream(QIODevice &stream);

private:
    friend class WorkspaceStream;

    void freeLookupControls(TTolmarDoc &doc) const;

    int m_docID = -1;
    TTolmarDoc *m_activeDoc = nullptr;
    std::vector<std::unique_ptr<TTolmarDoc>> m_docs;
};

} // namespace dorvane
