#pragma once

#include "dbaccess/userstore.h"
#include "engine/database.h"
#include "engine/datalink.h"
#include "engine/memory/memorytable.h"
#include "engine/table.h"
#include "transfer/ascii/asciilayout.h"
#include "transfer/ascii/asciitemplates.h"
#include "transfer/asciiformlogic.h"

#include <QDialog>
#include <QHash>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QShowEvent;
class QSplitter;
class QToolBar;

namespace dorvane {

class RegistryStore;
class Session;
class SplitterKeeper;
class TDBLookupGrid;
class TIODialog;
class TLookupArea;
class TMyNavigator;
class TMyRecordCount;

// "Import of ASCII tables:": a text file layout edited as a grid of its
// columns and a properties dialog, kept as templates in the document store,
// run to import text files into a memory table or a database table and to
// export a data set to a text file or a database table.
//
// The templates are opened and saved through the window's document
// dialog.  The first time the window needs the store, the template files
// of earlier versions (NAME.layout in the templates folder) are moved into
// it, once per store.
class TAsciiImportForm : public QDialog
{
    Q_OBJECT
public:
    explicit TAsciiImportForm(Session &session, QWidget *parent = nullptr);
    ~TAsciiImportForm() override;

    // Shows the window modally; with a data set, that is shown in the
    // preview first.
    void ShowWith(DataSet *dataSet = nullptr);
    // Where the templates are kept: the document store's alias (or folder
    // or database file) and table, and the logged-in user (nullopt: no
    // user system; a user nobody logged in as: the store refuses).  Until
    // set, the configured store without a user system.  The templates are
    // the documents of the commander's task group (kTaskGroupCommander):
    // the window lists, opens, replaces and deletes no query workspace.
    void setDocumentStore(const QString &alias, const QString &table,
                          const std::optional<UserSession> &user);
    TIODialog &storeDialog() const { return *m_storeDialog; }
    // The preview shows a data set (null hides it).
    void showPreview(DataSet *dataSet);
    DataSet *previewDataSet() const;

    // The toolbar's commands.
    void NewTemplate();
    void Properties();
    void ImportFieldDefinitions();
    void RecordLength();
    // The layout's Print template previewed, then printed landscape on a
    // printer or into a PDF file.
    void PrintTemplate();
    void OpenTemplate();
    void SaveTemplate();
    void ImportToMemory();
    void ImportToDatabase() { TransferToDatabase(nullptr); }
    void ExportToDatabase() { TransferToDatabase(previewDataSet()); }
    void ExportToAscii();

    // The steps the commands share.  AskAsciiFile: false when cancelled.
    bool AskAsciiFile(const QString &title, bool offerAppend, QString &fileName, bool &append,
                      bool appendChecked = true);
    bool MayDiscardImport();
    void TransferToDatabase(DataSet *exportSource);
    bool AskTargetTable(bool &newTable, QString &alias, QString &table);
    // Whether the window may close (asks to save the layout and to drop
    // unsaved imported data).
    bool canClose();

    // The layout is rebuilt from the column grid before it runs, and the
    // grid from the layout after a template was opened.
    void layoutFromGrid();
    void gridFromLayout();
    TGlobalAsciiPty &layout() { return m_layout; }
    MemoryTable &fieldTable() { return m_fieldTable; }
    TDBLookupGrid *fieldGrid() const { return m_fieldGrid; }
    MemoryTable *memoryTable() const { return m_memoryTable.get(); }
    Table &dbTable() { return m_dbTable; }
    // The folder whose template files are moved into the store.
    AsciiTemplates &templates() { return m_templates; }
    void setTemplates(const AsciiTemplates &templates) { m_templates = templates; }
    const QString &templateName() const { return m_templateName; }
    bool layoutSaved() const { return m_layoutSaved; }
    bool importSaved() const { return m_importSaved; }
    const QString &lastFileName() const { return m_lastFile; }
    void setLastFileName(const QString &name) { m_lastFile = name; }
    QAction *action(const QString &name) const { return m_actions.value(name); }
    AsciiButtonStates buttonStates();
    // The message of the last failed import: "Lines processed: N".
    QString linesProcessedText() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void buildToolBar();
    void buildColumnGrid();
    void buildPreview();
    void updateButtons();
    // Where the user left the splitter, while the preview shows.
    void restoreSplitter();
    void setTemplateName(const QString &name);
    void markLayoutChanged();
    // Runs import, which fills target; after a failure the lines read are
    // told and target is shown as far as it got.
    void runImport(DataSet *target, const std::function<void()> &import);
    void exportToTable(DataSet *source, bool newTable, bool append);
    AsciiCallbacks callbacks();
    bool saveLayoutAsked(const QString &question);
    // Moves the old template files into the store when this window first
    // uses it.
    void prepareStore();

    Session &m_session;
    TGlobalAsciiPty m_layout;
    AsciiTemplates m_templates;
    TIODialog *m_storeDialog = nullptr;
    bool m_storePrepared = false;
    MemoryTable m_fieldTable;
    DataSource m_fieldSource;
    TDBLookupGrid *m_fieldGrid = nullptr;
    TMyNavigator *m_fieldNavigator = nullptr;
    TMyRecordCount *m_fieldCount = nullptr;
    QList<TLookupArea *> m_areas;

    QWidget *m_previewPanel = nullptr;
    DataSource m_previewSource;
    TDBLookupGrid *m_previewGrid = nullptr;
    TMyNavigator *m_previewNavigator = nullptr;
    QSplitter *m_splitter = nullptr;
    std::unique_ptr<RegistryStore> m_registry;
    std::unique_ptr<SplitterKeeper> m_splitters;
    QToolBar *m_toolBar = nullptr;
    QHash<QString, QAction *> m_actions;

    std::unique_ptr<MemoryTable> m_memoryTable;
    Database m_dbDatabase;
    Table m_dbTable;
    QString m_templateName;
    bool m_layoutSaved = true;
    bool m_importSaved = true;
    // Whether an import into memory adds to the table shown: the user's
    // last choice.
    bool m_appendToMemory = true;
    bool m_filling = false;
    QString m_lastFile;
};

} // namespace dorvane
