/*
 * Edits an ASCII import/export layout and runs imports and exports with it. The columns are edited
 * as rows of `m_fieldTable`, and the global settings live in `m_layout`. Every command first calls
 * `layoutFromGrid` to copy the grid into `m_layout.Columns`, and loading a template or field
 * definitions calls `gridFromLayout` for the reverse. Templates are kept in a document store
 * through `m_storeDialog`, which `prepareStore` readies once per store location. Imported or
 * exported data is shown in a preview panel fed by `m_previewSource`, either a memory table or
 * `m_dbTable`. The flags `m_layoutSaved` and `m_importSaved` decide which questions `canClose`
 * asks before work can be lost.
 */
#include "transfer/ui/asciiimportform.h"

#include "common/registrystore.h"
#include "controls/dblookupgrid.h"
#include "controls/finddlg.h"
#include "controls/lookuparea.h"
#include "controls/mynavigator.h"
#include "controls/myrecordcount.h"
#include "controls/stylegrid.h"
#include "controls/stylereportform.h"
#include "dbaccess/fieldutils.h"
#include "dialogs/inputdlg.h"
#include "engine/connection.h"
#include "engine/field.h"
#include "engine/session.h"
#include "querydoc/documentstore.h"
#include "querydoc/ui/iodialog.h"
#include "transfer/ascii/layouttable.h"
#include "transfer/ascii/tableexport.h"
#include "transfer/printing/layoutsheet.h"
#include "transfer/ui/asciitemplatestore.h"
#include "widgets/errorguard.h"
#include "widgets/windowkeys.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QProgressDialog>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace dorvane {

namespace {
// Window title prefix; `setTemplateName` appends the current template's name to it.
const QString kCaption = QStringLiteral("Import of ASCII tables: ");
// The type codes offered in the DataType lookup and measured for that column's display width. The
// grid painter names any code through `FieldTypeName`, including codes not listed here.
const int kTypeCodes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14};

// Returns the clicked button as an int, which callers compare with `QMessageBox::Yes`. The default
// button is the one Enter picks, so it sets the safe answer for each question.
int ask(QWidget *parent, const QString &text, QMessageBox::StandardButtons buttons,
        QMessageBox::StandardButton defaultButton, QMessageBox::Icon icon = QMessageBox::Question)
{
    QMessageBox box(icon, QApplication::applicationDisplayName(), text, buttons, parent);
    box.setDefaultButton(defaultButton);
    return box.exec();
}

// Codes 1 and 2 have names; every other code, out-of-range ones included, reads as Left justify.
// The ids match the Alignment lookup built in `buildColumnGrid`.
QString alignmentName(int code)
{
    switch (code) {
    case 1:
        return QStringLiteral("Right justify");
    case 2:
        return QStringLiteral("Center");
    default:
        return QStringLiteral("Left justify");
    }
}

// Only code 1 means terminator, matching `layoutFromGrid`, which maps `ImportBy` 1 to
// `AsciiCut::Terminator` and everything else to column width.
QString importByName(int code)
{
    return code == 1 ? QStringLiteral("column terminator") : QStringLiteral("Column width");
}

// These four columns are drawn as check boxes and toggled by a click. The painter, `onShowEditor`
// and `onClick` all use this list, so a column added here changes all three at once.
bool isBooleanColumn(const QString &name)
{
    return name == u"RemoveSpaces" || name == u"TrimLeft" || name == u"TrimRight" ||
           name == u"StopOnError";
}
} // namespace

TAsciiImportForm::TAsciiImportForm(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_dbDatabase(&session),
      m_lastFile(QDir::home().filePath(QStringLiteral("test.txt")))
{
    setObjectName(QStringLiteral("AsciiImportForm"));
    setWindowTitle(kCaption);
    m_dbDatabase.setDatabaseName(QStringLiteral("AsciiImportForm-DBTable"));
    m_dbTable.setObjectName(QStringLiteral("DBTable"));
    m_fieldTable.setObjectName(QStringLiteral("FieldTable"));
    // The store dialog must exist before `setDocumentStore` below, which reads and writes its
    // `DocAlias` and `DocTable`.
    m_storeDialog = new TIODialog(session, this);
    m_storeDialog->setObjectName(QStringLiteral("IODialog"));
    m_storeDialog->TreeRoot = QString::fromLatin1(asciistore::kTreeRoot);
    m_storeDialog->Caption = QString::fromLatin1(asciistore::kCaption);
    // The templates are the commander's documents, never shown among the
    // query workspaces of the same store.
    m_storeDialog->TaskGroup = kTaskGroupCommander;
    m_storeDialog->UseTaskGroup = true;
    // Only the location is recorded here, with no user. The store is opened and prepared later, on
    // the first Open or Save.
    const StoreLocation store = StoreLocation::configured();
    setDocumentStore(store.alias, store.table, std::nullopt);

    // The column table is created and opened before any `fieldByName` call, since the field
    // objects adjusted below exist only then.
    m_fieldTable.setFieldDefs(AsciiColumnTable::fieldDefs());
    m_fieldTable.createTable();
    m_fieldTable.open();
    m_fieldTable.fieldByName(u"StopOnError")->setDisplayLabel(QStringLiteral("Stop on error"));
    m_fieldTable.fieldByName(u"DefaultVal")->setVisible(false);
    m_fieldTable.fieldByName(u"StopOnError")->setVisible(false);
    // The coded columns as wide as the longest name they show.
    qsizetype typeName = 0;
    // The DataType column is as wide as the longest name among `kTypeCodes`.
    for (const int code : kTypeCodes)
        typeName = qMax(typeName, FieldTypeName(code).size());
    m_fieldTable.fieldByName(u"DataType")->setDisplayWidth(int(typeName));
    m_fieldTable.fieldByName(u"ImportBy")
        ->setDisplayWidth(int(qMax(importByName(0).size(), importByName(1).size())));
    qsizetype alignment = 0;
    // "Right justify" (13) is longer than "Left justify" (12) and "Center" (6), so Alignment gets
    // width 13.
    for (const int code : {0, 1, 2})
        alignment = qMax(alignment, alignmentName(code).size());
    m_fieldTable.fieldByName(u"Alignment")->setDisplayWidth(int(alignment));
    DataSetEvents events;
    // A new row takes the default values by field position. An invalid entry leaves that field as
    // it is, and the loop stops at whichever of the field count and the value list is shorter.
    events.afterInsert = [](DataSet &ds) {
        const QVariantList values = AsciiColumnTable::newColumnValues();
        for (int i = 0; i < ds.fieldCount() && i < values.size(); ++i) {
            if (values[i].isValid())
                ds.field(i)->setValue(values[i]);
        }
    };
    // Throwing aborts the post, so a column whose name is empty or only blanks is never stored.
    // `layoutFromGrid` posts a pending edit first, so this error also stops any command that reads
    // the grid.
    events.beforePost = [](DataSet &ds) {
        if (ds.fieldByName(u"Name")->asString().trimmed().isEmpty())
            throw DatabaseError(QString::fromLatin1(kNamelessColumnError));
    };
    // Posting or deleting a column marks the template unsaved. `markLayoutChanged` ignores these
    // calls while `gridFromLayout` fills the table.
    events.afterPost = [this](DataSet &) { markLayoutChanged(); };
    events.afterDelete = [this](DataSet &) { markLayoutChanged(); };
    m_fieldTable.setEvents(events);
    m_fieldSource.setDataSet(&m_fieldTable);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    buildToolBar();
    layout->addWidget(m_toolBar);
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(QStringLiteral("Splitter"));
    layout->addWidget(m_splitter, 1);
    buildColumnGrid();
    buildPreview();
    // The preview stays hidden until a data set is shown in it.
    m_previewPanel->hide();
    m_registry = std::make_unique<RegistryStore>();
    m_splitters = std::make_unique<SplitterKeeper>(*m_registry);
    // Every move of the splitter handle is stored at once, so `restoreSplitter` can put it back
    // later.
    connect(m_splitter, &QSplitter::splitterMoved, this,
            guarded(this, [this] { m_splitters->SaveSplitterPos(this, m_splitter); }));
    resize(1180, 660);
    // Called here because `updateButtons` does nothing until `m_fieldGrid` exists.
    updateButtons();
}

TAsciiImportForm::~TAsciiImportForm()
{
    // Both sources are detached before the member tables are torn down, so neither refers to a
    // table that is going away.
    m_previewSource.setDataSet(nullptr);
    m_fieldSource.setDataSet(nullptr);
}

void TAsciiImportForm::buildToolBar()
{
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Each action is registered in `m_actions` under its object name. `updateButtons` looks
    // actions up by these same names, so a renamed action must be renamed there too. A shortcut is
    // set only when one is given.
    auto add = [this](const char *name, const QString &text, const QString &hint, auto slot,
                      const QKeySequence &key = {}) {
        QAction *a = m_toolBar->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, guarded(this, slot));
        m_actions.insert(a->objectName(), a);
        return a;
    };
    add(
        "NewBtn", QStringLiteral("New"), QStringLiteral("New template of Import table"),
        [this] { NewTemplate(); }, QKeySequence::New);
    add("PropertiesBtn", QStringLiteral("Properties"), QStringLiteral("Properties"),
        [this] { Properties(); });
    add("ImportDefsBtn", QStringLiteral("Field definitions"),
        QStringLiteral("Import field definitions from DB table"),
        [this] { ImportFieldDefinitions(); });
    add("RecLengthBtn", QStringLiteral("Record length"), QStringLiteral("Record length"),
        [this] { RecordLength(); });
    add("PrintBtn", QStringLiteral("Print"), QStringLiteral("Print template"),
        [this] { PrintTemplate(); });
    m_toolBar->addSeparator();
    add(
        "OpenBtn", QStringLiteral("Open"), QStringLiteral("Open Export table template"),
        [this] { OpenTemplate(); }, QKeySequence::Open);
    add(
        "SaveBtn", QStringLiteral("Save"), QStringLiteral("Save Export table template"),
        [this] { SaveTemplate(); }, QKeySequence::Save);
    m_toolBar->addSeparator();
    add("ImportMemBtn", QStringLiteral("Import to memory"),
        QStringLiteral("Import to the memory table"), [this] { ImportToMemory(); });
    add("ImportDbBtn", QStringLiteral("Import to database"), QStringLiteral("Import to database"),
        [this] { ImportToDatabase(); });
    add("ExportDbBtn", QStringLiteral("Export to database"),
        QStringLiteral("Data export to database"), [this] { ExportToDatabase(); });
    add("ExportAsciiBtn", QStringLiteral("Export to file"),
        QStringLiteral("Data export to ASCII file"), [this] { ExportToAscii(); });
    // The find dialog on the preview's records, made on first use.
    add("SearchBtn", QStringLiteral("Search"), QStringLiteral("Search.."), [this] {
        DataSet *shown = previewDataSet();
        if (!shown || !shown->isActive())
            return;
        // The find dialog is found again among the form's children by its object name, so one
        // dialog is reused across clicks.
        auto *find = findChild<TFindDlg *>(QStringLiteral("PreviewFind"));
        if (!find) {
            find = new TFindDlg(this);
            find->setObjectName(QStringLiteral("PreviewFind"));
            find->setForFiltering(true);
            find->setAllowAdvancedFind(false);
        }
        // Rows are reloaded only when the dialog was last filled from another data set, for
        // example after switching from the memory table to a database table.
        if (find->dataSet() != shown)
            find->RowsFromDataSet(shown, true);
        find->FindIn(shown, -1, QString());
    });
    m_toolBar->addSeparator();
    // Closing goes through `closeEvent`, so End asks the same save and discard questions as the
    // window's close button.
    add("EndBtn", QStringLiteral("End"), QStringLiteral("End"), [this] { close(); });
}

void TAsciiImportForm::buildColumnGrid()
{
    // First child of the splitter, so the column grid sits above the preview that `buildPreview`
    // adds second.
    auto *panel = new QWidget(m_splitter);
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    auto *strip = new QHBoxLayout;
    m_fieldNavigator = new TMyNavigator(panel);
    m_fieldNavigator->setObjectName(QStringLiteral("FieldNavigator"));
    m_fieldNavigator->setDataSource(&m_fieldSource);
    m_fieldCount = new TMyRecordCount(panel);
    m_fieldCount->setObjectName(QStringLiteral("FieldCount"));
    m_fieldCount->setDataSource(&m_fieldSource);
    strip->addWidget(m_fieldCount);
    strip->addStretch(1);
    strip->addWidget(m_fieldNavigator);
    v->addLayout(strip);
    m_fieldGrid = new TDBLookupGrid(panel);
    m_fieldGrid->setObjectName(QStringLiteral("FieldGrid"));
    m_fieldGrid->setDataSource(&m_fieldSource);
    m_fieldNavigator->setLookupGrid(m_fieldGrid);
    v->addWidget(m_fieldGrid, 1);

    // Coded columns show their names, booleans a check box.
    m_fieldGrid->onDrawDataCell = [](TDBLookupGrid &grid, QPainter &p, const QRect &r, Field *field,
                                     const QVariant &value, QStyle::State state) {
        // A cell without a field is left to the grid's default drawing.
        if (!field)
            return;
        const QString name = field->fieldName();
        QString text;
        if (name == u"DataType")
            text = value.isValid() ? FieldTypeName(value.toInt()) : QString();
        else if (name == u"Alignment")
            text = alignmentName(value.toInt());
        else if (name == u"ImportBy")
            text = importByName(value.toInt());
        else if (!isBooleanColumn(name))
            return;
        const bool selected = state & QStyle::State_Selected;
        // The background is filled first because the check box or name is drawn over it, replacing
        // the raw code.
        p.fillRect(r, selected ? grid.palette().highlight() : grid.palette().base());
        if (isBooleanColumn(name)) {
            QStyleOptionButton box;
            // A 13×13 box centred in the cell: a cell centred at (50,10) gets its box from (44,4)
            // to (56,16).
            box.rect = QRect(r.center() - QPoint(6, 6), QSize(13, 13));
            box.state =
                QStyle::State_Enabled | (value.toBool() ? QStyle::State_On : QStyle::State_Off);
            grid.style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &p, &grid);
            return;
        }
        p.setPen(selected ? grid.palette().highlightedText().color()
                          : grid.palette().text().color());
        p.drawText(r.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
    };
    // A click on a boolean toggles it in place of an editor.
    m_fieldGrid->onShowEditor = [](TDBLookupGrid &, Field *field, bool &show) {
        if (field && isBooleanColumn(field->fieldName()))
            show = false;
    };
    // Toggles the boolean under the cursor without an editor. An empty table has no row to change.
    // A row in Browse is put into Edit first; a row already in Edit or Insert is changed directly,
    // and the later post marks the template unsaved.
    m_fieldGrid->onClick = [this](TDBLookupGrid &grid) {
        Field *f = grid.selectedField();
        if (!f || !isBooleanColumn(f->fieldName()) || m_fieldTable.isEmpty())
            return;
        runGuarded(this, [&] {
            if (m_fieldTable.state() == DataSetState::Browse)
                m_fieldTable.edit();
            f->setValue(!f->asBoolean());
        });
    };
    // One lookup area per coded column, owned by the form and kept in `m_areas`. The first line is
    // a header, each further line reads "id;text", and limiting to the lookup accepts only the
    // listed ids.
    auto area = [this](const QString &field, const QStringList &lines) {
        auto *a = new TLookupArea(this);
        a->setObjectName(field + QStringLiteral("Area"));
        a->setLookupValues(lines);
        a->setUseHeaderLine(true);
        a->setLimitToLookup(true);
        a->setLookupMaster(m_fieldGrid);
        a->setLookupMasterField(field);
        m_areas.append(a);
    };
    QStringList types{QStringLiteral("ID;value")};
    // Builds "1;<name of code 1>" and so on, one line per code in `kTypeCodes` order, after the
    // header line.
    for (int code : kTypeCodes)
        types << QStringLiteral("%1;%2").arg(code).arg(FieldTypeName(code));
    area(QStringLiteral("DataType"), types);
    area(QStringLiteral("ImportBy"), {QStringLiteral("ID;value"), QStringLiteral("0;Column width"),
                                      QStringLiteral("1;column terminator")});
    area(QStringLiteral("Alignment"),
         {QStringLiteral("ID;Description"), QStringLiteral("0;Left justify"),
          QStringLiteral("1;Right justify"), QStringLiteral("2;Center")});
}

void TAsciiImportForm::buildPreview()
{
    // Second child of the splitter, placed below the column grid.
    m_previewPanel = new QWidget(m_splitter);
    m_previewPanel->setObjectName(QStringLiteral("PreviewPanel"));
    auto *v = new QVBoxLayout(m_previewPanel);
    v->setContentsMargins(0, 0, 0, 0);
    auto *strip = new QHBoxLayout;
    auto *caption = new QLabel(QStringLiteral("Imported data"), m_previewPanel);
    caption->setObjectName(QStringLiteral("PreviewCaption"));
    m_previewNavigator = new TMyNavigator(m_previewPanel);
    m_previewNavigator->setObjectName(QStringLiteral("PreviewNavigator"));
    m_previewNavigator->setDataSource(&m_previewSource);
    strip->addWidget(caption);
    strip->addStretch(1);
    strip->addWidget(m_previewNavigator);
    v->addLayout(strip);
    m_previewGrid = new TDBLookupGrid(m_previewPanel);
    m_previewGrid->setObjectName(QStringLiteral("PreviewGrid"));
    m_previewGrid->setDataSource(&m_previewSource);
    m_previewNavigator->setLookupGrid(m_previewGrid);
    v->addWidget(m_previewGrid, 1);
}

// The preview is cleared first so a data set from an earlier call never lingers. The optional one
// is shown, and `exec` runs the dialog modally until it closes.
void TAsciiImportForm::ShowWith(DataSet *dataSet)
{
    showPreview(nullptr);
    if (dataSet)
        showPreview(dataSet);
    exec();
}

void TAsciiImportForm::showPreview(DataSet *dataSet)
{
    // Read before the change, so the splitter is restored only when the panel goes from hidden to
    // shown. `isVisibleTo` answers even while the window itself is not shown.
    const bool shown = m_previewPanel->isVisibleTo(this);
    m_previewSource.setDataSet(dataSet);
    m_previewPanel->setVisible(dataSet != nullptr);
    if (dataSet && !shown)
        restoreSplitter();
    updateButtons();
}

void TAsciiImportForm::restoreSplitter()
{
    // A window not shown yet has no sizes to go by: showing it restores.
    if (!isVisible() || !m_previewPanel->isVisibleTo(this))
        return;
    // The preview just shown takes its share and its handle first.
    m_splitter->refresh();
    m_splitters->RestoreSplitters(this);
}

void TAsciiImportForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    restoreSplitter();
}

// Activation restores the splitter too, because the preview may have been shown while the window
// was inactive.
bool TAsciiImportForm::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        restoreSplitter();
    return QDialog::event(event);
}

DataSet *TAsciiImportForm::previewDataSet() const
{
    // Before the window is shown, child widgets never report visible, so the data set is returned
    // as it stands. Once the window is shown, the data set counts only while the preview panel is
    // visible.
    return m_previewPanel->isVisible() || !isVisible() ? m_previewSource.dataSet() : nullptr;
}

AsciiButtonStates TAsciiImportForm::buttonStates()
{
    DataSet *preview = m_previewSource.dataSet();
    // Four facts go in: whether a preview exists, whether it is the memory table, whether it is
    // the database table, and whether any column exists in the grid or the layout.
    return AsciiButtonStates::compute(preview != nullptr, preview && preview == m_memoryTable.get(),
                                      preview == &m_dbTable,
                                      !m_fieldTable.isEmpty() || !m_layout.Columns.isEmpty());
}

void TAsciiImportForm::updateButtons()
{
    // The constructor can reach this before the column grid exists; nothing is enabled or disabled
    // then.
    if (!m_fieldGrid)
        return;
    const AsciiButtonStates s = buttonStates();
    m_actions.value(QStringLiteral("ImportDefsBtn"))->setEnabled(s.importFieldDefinitions);
    m_actions.value(QStringLiteral("ImportMemBtn"))->setEnabled(s.importToMemory);
    m_actions.value(QStringLiteral("ImportDbBtn"))->setEnabled(s.importToDatabase);
    m_actions.value(QStringLiteral("ExportDbBtn"))->setEnabled(s.exportToDatabase);
    m_actions.value(QStringLiteral("ExportAsciiBtn"))->setEnabled(s.exportToAscii);
    m_actions.value(QStringLiteral("RecLengthBtn"))->setEnabled(s.recordLength);
    // Searching goes through the preview's records, other than the imported
    // memory table's.
    DataSet *shown = previewDataSet();
    m_actions.value(QStringLiteral("SearchBtn"))
        ->setEnabled(shown && shown->isActive() && shown != m_memoryTable.get());
    m_actions.value(QStringLiteral("PrintBtn"))->setEnabled(s.printTemplate);
}

void TAsciiImportForm::setDocumentStore(const QString &alias, const QString &table,
                                        const std::optional<UserSession> &user)
{
    // A different alias or table makes `prepareStore` run again. The same location keeps its
    // prepared state. The user is replaced in every case.
    if (alias != m_storeDialog->DocAlias || table != m_storeDialog->DocTable)
        m_storePrepared = false;
    m_storeDialog->DocAlias = alias;
    m_storeDialog->DocTable = table;
    m_storeDialog->user = user;
}

// Runs at most once per store location and skips a store without alias or table. It opens the
// store's database, loads its users and moves loose template files in. The prepared flag is set
// even when some files stay behind; those are listed with their folder in native separators.
void TAsciiImportForm::prepareStore()
{
    if (m_storePrepared || m_storeDialog->DocAlias.isEmpty() || m_storeDialog->DocTable.isEmpty())
        return;
    const std::unique_ptr<Database> db = m_storeDialog->openDatabase();
    DocumentStore store(*db, m_storeDialog->DocTable, m_storeDialog->storeOptions());
    store.setUser(m_storeDialog->user);
    store.loadUsers(m_session);
    const std::optional<AsciiTemplateMove> move =
        moveTemplateFilesOnce(store, m_storeDialog->DocAlias, m_templates);
    m_storePrepared = true;
    if (move && !move->leftInPlace.isEmpty())
        QMessageBox::information(
            this, QApplication::applicationDisplayName(),
            QStringLiteral("These template files were not moved into the document store and "
                           "stay in %1:\n%2")
                .arg(QDir::toNativeSeparators(m_templates.directory()),
                     move->leftInPlace.join(u'\n')));
}

void TAsciiImportForm::setTemplateName(const QString &name)
{
    m_templateName = name;
    setWindowTitle(kCaption + name);
}

void TAsciiImportForm::markLayoutChanged()
{
    // Filling the grid from a layout is not a change by the user, so opening a template stays
    // saved.
    if (m_filling)
        return;
    m_layoutSaved = false;
    updateButtons();
}

// Layout and grid ----------------------------------------------------------

void TAsciiImportForm::layoutFromGrid()
{
    // A pending edit is posted first so the row being typed in counts. A nameless column throws
    // here through `beforePost`, and `m_layout` is left unchanged.
    if (m_fieldTable.state() == DataSetState::Edit || m_fieldTable.state() == DataSetState::Insert)
        m_fieldTable.post();
    QList<TImportFieldDef> columns;
    // Walking the rows moves the cursor. Controls are disabled so the grid does not follow each
    // row, and the bookmark brings the cursor back afterwards.
    const Bookmark mark = m_fieldTable.bookmark();
    m_fieldTable.disableControls();
    try {
        for (m_fieldTable.first(); !m_fieldTable.eof(); m_fieldTable.next()) {
            auto f = [this](const char16_t *name) { return m_fieldTable.fieldByName(name); };
            TImportFieldDef c;
            c.Name = f(u"Name")->asString();
            c.Caption = f(u"Caption")->asString();
            c.DataType = fieldTypeFromCode(int(f(u"DataType")->asInteger()));
            c.Width = int(f(u"Width")->asInteger());
            c.TerminatedWith = fromHashNotation(f(u"TerminatedWith")->asString());
            c.ImportBy =
                f(u"ImportBy")->asInteger() == 1 ? AsciiCut::Terminator : AsciiCut::ColumnWidth;
            c.RemoveSpaces = f(u"RemoveSpaces")->asBoolean();
            c.TrimLeft = f(u"TrimLeft")->asBoolean();
            c.TrimRight = f(u"TrimRight")->asBoolean();
            const QString trim = fromHashNotation(f(u"TrimChar")->asString());
            // An empty TrimChar becomes a space; longer text contributes only its first character.
            c.TrimChar = trim.isEmpty() ? QChar(u' ') : trim.front();
            // Out-of-range codes are clamped: 7 becomes Center (2), -1 becomes Left justify (0).
            c.Alignment = AsciiAlign(qBound(0, int(f(u"Alignment")->asInteger()), 2));
            c.DefaultVal = f(u"DefaultVal")->asString();
            c.StopOnError = f(u"StopOnError")->asBoolean();
            columns.append(c);
        }
    } catch (...) {
        // On failure `m_layout.Columns` stays untouched, since it is only replaced after the whole
        // walk.
        m_fieldTable.enableControls();
        throw;
    }
    try {
        // A bookmark that no longer holds is ignored; the cursor stays where the walk ended.
        m_fieldTable.gotoBookmark(mark);
    } catch (const Error &) {
    }
    m_fieldTable.enableControls();
    m_layout.Columns = columns;
}

void TAsciiImportForm::gridFromLayout()
{
    // While `m_filling` is set, `markLayoutChanged` does nothing, so loading never marks the
    // template unsaved.
    m_filling = true;
    m_fieldTable.disableControls();
    try {
        // A pending edit is dropped, not posted, because the rows are about to be replaced anyway.
        m_fieldTable.cancel();
        m_fieldTable.emptyTable();
        // Events are taken off while appending, so the `afterInsert` defaults do not overwrite the
        // appended values and `beforePost` does not reject a layout's nameless column.
        const DataSetEvents saved = m_fieldTable.takeEvents();
        for (const TImportFieldDef &c : std::as_const(m_layout.Columns)) {
            // Values go by field position and must follow the column order of
            // `AsciiColumnTable::fieldDefs()`, from Name to StopOnError.
            m_fieldTable.appendRecord({c.Name, c.Caption, fieldTypeCode(c.DataType), c.Width,
                                       toHashNotation(c.TerminatedWith), int(c.ImportBy),
                                       c.RemoveSpaces, c.TrimLeft, c.TrimRight,
                                       toHashNotation(QString(c.TrimChar)), int(c.Alignment),
                                       c.DefaultVal, c.StopOnError});
        }
        m_fieldTable.setEvents(saved);
        m_fieldTable.first();
    } catch (...) {
        m_fieldTable.enableControls();
        m_filling = false;
        throw;
    }
    m_fieldTable.enableControls();
    m_filling = false;
    updateButtons();
}

// Commands -----------------------------------------------------------------

bool TAsciiImportForm::saveLayoutAsked(const QString &question)
{
    if (m_layoutSaved)
        return true;
    switch (ask(this, question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                QMessageBox::Yes)) {
    case QMessageBox::Cancel:
        return false;
    case QMessageBox::Yes:
        SaveTemplate();
        return m_layoutSaved;
    default:
        return true;
    }
}

void TAsciiImportForm::NewTemplate()
{
    if (!saveLayoutAsked(QStringLiteral("Export table template is not saved. Save?")))
        return;
    // A fresh layout resets the global settings as well as the columns. It counts as saved because
    // there is nothing in it to lose.
    m_layout = TGlobalAsciiPty();
    gridFromLayout();
    setTemplateName(QString());
    m_layoutSaved = true;
    updateButtons();
}

void TAsciiImportForm::Properties()
{
    // Edits only the global settings of `m_layout`. The dialog is rebuilt on every call, and
    // nothing is written back unless it is confirmed.
    TInputDLG d;
    d.clear();
    d.clearEvents();
    d.setCaption(QStringLiteral("Import & export properties"));
    d.setFormCaption(QStringLiteral("Import & export properties"));
    // Room for the money formats' examples beside their captions.
    d.setFormWidth(340);
    TGlobalAsciiPty &l = m_layout;
    auto edit = [&](const char *name, const char *caption, const QString &value, bool required,
                    int editWidth = 100) {
        d.addEdit(QString::fromLatin1(name), QString::fromLatin1(caption), required, editWidth, 300,
                  TDString, QString(), value);
    };
    d.addTab(QStringLiteral("Basic"));
    d.addSpin(QStringLiteral("HeaderSpan"), QStringLiteral("Header lines count"), 0, 100000,
              l.HeaderSpan, 300, 100);
    d.addCheck(QStringLiteral("EmptyLines"), QStringLiteral("Skip empty lines"), 300, l.EmptyLines);
    d.addLine(0, 300);
    d.addCheck(QStringLiteral("CaseSen"), QStringLiteral("Case sensitive"), 300, l.CaseSen);
    d.addCheck(QStringLiteral("StartWith"), QStringLiteral("Skip lines starting with.."), 300,
               l.StartWith);
    edit("StartWithStr", "", l.StartWithStr, false, 300);
    d.addCheck(QStringLiteral("Contain"), QStringLiteral("Skip lines containing.."), 300,
               l.Contain);
    edit("ContainStr", "", l.ContainStr, false, 300);
    d.addTab(QStringLiteral("Currency and floating values"));
    edit("CurrStr", "Currency symbol", l.CurrStr, false);
    // Each format with how an amount looks by it.
    auto formats = [&](const char *name, const char *caption, bool negative, int code) {
        TComboItem *combo = d.addCombo(QString::fromLatin1(name), QString::fromLatin1(caption),
                                       true, true, 150, 340, QString(), QString());
        // The choices show amounts formatted by the current layout. A stored code with no matching
        // choice selects an empty text.
        combo->items = currencyFormatChoices(l, negative);
        combo->defaultItem = combo->items.value(code);
        combo->setValueText(combo->defaultItem);
    };
    formats("CurrFmt", "Currency format", false, l.CurrFmt);
    formats("NegCurrFmt", "Negative currency format", true, l.NegCurrFmt);
    edit("ThSep", "Thousand separator", QString(l.ThSep), false);
    edit("DecSep", "Decimal separator", QString(l.DecSep), false);
    d.addEdit(QStringLiteral("Decimals"), QStringLiteral("Decimals count"), true, 100, 300,
              TDNumeric, QStringLiteral("0123456789"), QString::number(l.Decimals));
    d.setEditLimits(QStringLiteral("Decimals"), true, true, 0, 15);
    d.addTab(QStringLiteral("Date and time"));
    edit("DateSep", "Date separator", QString(l.DateSep), false);
    edit("ShortDate", "Short date format", l.ShortDate, false);
    edit("LongDate", "Long date format", l.LongDate, false);
    d.addLine(0, 300);
    edit("TimeSep", "Time separator", QString(l.TimeSep), false);
    edit("TimeAM", "AM text", l.TimeAM, false);
    edit("TimePM", "PM text", l.TimePM, false);
    edit("ShortTime", "Short time format", l.ShortTime, false);
    edit("LongTime", "Long time format", l.LongTime, false);
    if (!d.execute())
        return;
    // A one-character item left empty keeps the character it had.
    auto character = [&](const char *name, QChar &c) {
        const QString text = d.asString(QString::fromLatin1(name));
        if (!text.isEmpty())
            c = text.front();
    };
    // The spin box keeps HeaderSpan in 0..100000, and the edit limits keep Decimals in 0..15.
    l.HeaderSpan = d.asInteger(QStringLiteral("HeaderSpan"));
    l.EmptyLines = d.asBoolean(QStringLiteral("EmptyLines"));
    l.CaseSen = d.asBoolean(QStringLiteral("CaseSen"));
    l.StartWith = d.asBoolean(QStringLiteral("StartWith"));
    l.StartWithStr = d.asString(QStringLiteral("StartWithStr"));
    l.Contain = d.asBoolean(QStringLiteral("Contain"));
    l.ContainStr = d.asString(QStringLiteral("ContainStr"));
    l.CurrStr = d.asString(QStringLiteral("CurrStr"));
    // A negative code means the text matched none of the choices, so the previous code stays.
    if (const int code = currencyFormatCode(d.asString(QStringLiteral("CurrFmt")), false);
        code >= 0)
        l.CurrFmt = code;
    if (const int code = currencyFormatCode(d.asString(QStringLiteral("NegCurrFmt")), true);
        code >= 0)
        l.NegCurrFmt = code;
    character("ThSep", l.ThSep);
    character("DecSep", l.DecSep);
    l.Decimals = d.asInteger(QStringLiteral("Decimals"));
    character("DateSep", l.DateSep);
    l.ShortDate = d.asString(QStringLiteral("ShortDate"));
    l.LongDate = d.asString(QStringLiteral("LongDate"));
    character("TimeSep", l.TimeSep);
    l.TimeAM = d.asString(QStringLiteral("TimeAM"));
    l.TimePM = d.asString(QStringLiteral("TimePM"));
    l.ShortTime = d.asString(QStringLiteral("ShortTime"));
    l.LongTime = d.asString(QStringLiteral("LongTime"));
    // Marked changed after every confirmed dialog, whether or not a value differs.
    markLayoutChanged();
}

void TAsciiImportForm::ImportFieldDefinitions()
{
    DataSet *preview = previewDataSet();
    if (!preview)
        return;
    // Asks only when there are columns to lose; the default answer is No.
    if (!m_fieldTable.isEmpty() &&
        ask(this, QStringLiteral("The template table will be erased. Continue?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    TGlobalAsciiPty fresh;
    fresh.LayoutFromDataSet(*preview);
    // The whole layout is replaced, so global settings made through Properties fall back to those
    // of a fresh layout filled from the data set.
    m_layout = fresh;
    gridFromLayout();
    markLayoutChanged();
}

void TAsciiImportForm::RecordLength()
{
    // The grid is read first so columns still being edited count in the length.
    layoutFromGrid();
    const int length = m_layout.RecordLength();
    QMessageBox::information(this, QApplication::applicationDisplayName(),
                             QStringLiteral("Record length=%1").arg(length));
}

void TAsciiImportForm::PrintTemplate()
{
    layoutFromGrid();
    // The grid lives only for the preview and the print that follows it.
    TStyleGrid grid(this);
    grid.hide();
    grid.setSheet(layoutSheet(m_layout, m_templateName));
    // Printed in landscape, with the template's name as the title.
    previewAndPrint(grid, QPageLayout::Landscape, m_templateName, this);
}

void TAsciiImportForm::OpenTemplate()
{
    // Asks about an unsaved template and unsaved imported data before anything is replaced.
    if (!canClose())
        return;
    prepareStore();
    QByteArray blob;
    // False when the user cancels the open dialog; the layout is then untouched.
    if (!m_storeDialog->Open(blob, this))
        return;
    // A document that is no layout fails here and changes nothing.
    m_layout = AsciiTemplates::fromBytes(blob);
    gridFromLayout();
    // The name shown is the description the store dialog reports for the opened document.
    setTemplateName(m_storeDialog->ShortDescription);
    m_layoutSaved = true;
    updateButtons();
}

void TAsciiImportForm::SaveTemplate()
{
    layoutFromGrid();
    prepareStore();
    // The current name is offered to the dialog. A cancelled save returns here and leaves the
    // template marked unsaved, which `saveLayoutAsked` relies on.
    if (!m_storeDialog->Save(AsciiTemplates::toBytes(m_layout), m_templateName, this))
        return;
    setTemplateName(m_storeDialog->ShortDescription);
    m_layoutSaved = true;
    updateButtons();
}

// Asks for a file name, starting from the last one used. The append check box is offered only when
// `offerAppend` is set and starts as `appendChecked`. On OK the trimmed name becomes the new
// default, and `append` is true only when it was offered and checked.
bool TAsciiImportForm::AskAsciiFile(const QString &title, bool offerAppend, QString &fileName,
                                    bool &append, bool appendChecked)
{
    TInputDLG d;
    d.clear();
    d.clearEvents();
    d.setCaption(title);
    d.setFormCaption(title);
    d.setFormWidth(380);
    d.addLabel(QStringLiteral("FileLabel"), QStringLiteral("ASCII file"));
    d.addEdit(QStringLiteral("FName"), QString(), true, 280, 310, TDString, QString(), m_lastFile);
    d.addButton(QStringLiteral("PickFile"), QStringLiteral("..."), QPixmap(), true, 24, 20);
    if (offerAppend)
        d.addCheck(QStringLiteral("Append"), QStringLiteral("Append to existing data"), 300,
                   appendChecked);
    d.onCtrlClick = [this](TInputDLG &dlg, QWidget *, const QString &, const QString &name) {
        if (name.compare(u"PickFile", Qt::CaseInsensitive) != 0)
            return;
        // A save-style picker without the overwrite question, so it can choose a new file for
        // export as well as an existing one for import.
        const QString chosen = QFileDialog::getSaveFileName(
            this, QStringLiteral("ASCII file"), dlg.getCtrlValue(QStringLiteral("FName")),
            QStringLiteral("Text files (*.txt);;All files (*)"), nullptr,
            QFileDialog::DontConfirmOverwrite);
        if (!chosen.isEmpty())
            dlg.setCtrlValue(QStringLiteral("FName"), chosen);
    };
    if (!d.execute())
        return false;
    fileName = d.asString(QStringLiteral("FName")).trimmed();
    m_lastFile = fileName;
    append = offerAppend && d.asBoolean(QStringLiteral("Append"));
    return true;
}

bool TAsciiImportForm::MayDiscardImport()
{
    // Only the memory table on show can hold imported data that is not saved anywhere else.
    const bool showsMemory = m_previewPanel->isVisible() && m_memoryTable &&
                             m_previewSource.dataSet() == m_memoryTable.get();
    if (!importWouldBeLost(showsMemory, m_importSaved, showsMemory && !m_memoryTable->isEmpty()))
        return true;
    // The default answer is No, so Enter keeps the imported data.
    return ask(this,
               QStringLiteral("Imported data is not saved. Continue? (Imported data will be lost)"),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

AsciiCallbacks TAsciiImportForm::callbacks()
{
    AsciiCallbacks c;
    // Shared between the lambdas so `beginProgress`, `progress` and `endProgress` work on one
    // dialog. Each call to `callbacks()` makes its own.
    auto dialog = std::make_shared<std::unique_ptr<QProgressDialog>>();
    c.busy = [](bool on) {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    c.beginProgress = [this, dialog](const QString &caption, qint64 maximum) {
        // Counts up to 1000 whatever the size, so that files over 2 GB
        // count too.
        auto d =
            std::make_unique<QProgressDialog>(caption, QStringLiteral("Cancel"), 0, 1000, this);
        d->setWindowModality(Qt::WindowModal);
        d->setMinimumDuration(300);
        // The real maximum is kept as a property because the dialog's own range is int.
        d->setProperty("maximum64", maximum);
        *dialog = std::move(d);
    };
    c.progress = [dialog](qint64 position, const QString &message) {
        QProgressDialog *d = dialog->get();
        // Before `beginProgress`, or after `endProgress`, there is no dialog, and the work goes
        // on.
        if (!d)
            return true;
        if (!message.isEmpty())
            d->setLabelText(message.left(128));
        const qint64 max = d->property("maximum64").toLongLong();
        // Scaled to 0..1000: with a maximum of 5,000,000,000 and position 2,500,000,000, the bar
        // shows 500. Positions past the maximum stop at 1000, and a maximum of 0 shows 0.
        d->setValue(max > 0 ? int(qMin<qint64>(1000, position * 1000 / max)) : 0);
        // Lets the Cancel click arrive. Returning false asks the running import or export to stop.
        QApplication::processEvents();
        return !d->wasCanceled();
    };
    // Destroys the dialog, which also takes it off the screen.
    c.endProgress = [dialog] { dialog->reset(); };
    c.confirmCut = [this](const QString &, const QString &question) {
        // Cutting defaults to Yes, while accepting a breaking value below defaults to No.
        return ask(this, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
               QMessageBox::Yes;
    };
    c.confirmBreakingValue = [this](const QString &, const QString &question) {
        return ask(this, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
               QMessageBox::Yes;
    };
    // The message names the file.
    c.problemFileSaved = [this](const QString &message, const QString &) {
        QMessageBox::warning(this, QApplication::applicationDisplayName(), message);
    };
    return c;
}

QString TAsciiImportForm::linesProcessedText() const
{
    // Reads the count at the time of the call, so after a failure it tells how far the import got.
    return QStringLiteral("Lines processed: %1").arg(m_layout.LinesRead);
}

void TAsciiImportForm::runImport(DataSet *target, const std::function<void()> &import)
{
    // Fresh callbacks are installed for each import.
    m_layout.setCallbacks(callbacks());
    try {
        import();
    } catch (...) {
        // The table as far as it got; a table made for the import is gone
        // again, a table it was to replace is there as it was.
        if (target == &m_dbTable && !m_dbTable.isActive()) {
            try {
                // A table that exists is opened again so the preview can show it. Errors while
                // checking or opening are swallowed so the original error is the one rethrown.
                if (m_dbDatabase.connection()->tableExists(m_dbTable.tableName()))
                    m_dbTable.open();
            } catch (const Error &) {
            }
        }
        showPreview(target->isActive() ? target : nullptr);
        QMessageBox::information(this, QApplication::applicationDisplayName(),
                                 linesProcessedText());
        throw;
    }
}

void TAsciiImportForm::ImportToMemory()
{
    // A memory table no longer on show is dropped, so appending is offered only to the table the
    // user sees.
    if (m_memoryTable && m_previewSource.dataSet() != m_memoryTable.get())
        m_memoryTable.reset();
    QString file;
    bool append = false;
    const bool canAppend = m_memoryTable && m_previewSource.dataSet() == m_memoryTable.get();
    if (!AskAsciiFile(QStringLiteral("Import of ASCII file into memory table"), canAppend, file,
                      append, m_appendToMemory))
        return;
    // The check box keeps what the user chose last.
    if (canAppend)
        m_appendToMemory = append;
    // Appending keeps the data already imported, so the discard question is skipped.
    if (!append && !MayDiscardImport())
        return;
    layoutFromGrid();
    // The layout is checked before anything changes; a throw here leaves the old table and preview
    // as they were.
    m_layout.checkForImport();
    if (!append) {
        // The preview is cleared before the old table is replaced, so the source never refers to a
        // destroyed table.
        showPreview(nullptr);
        auto table = std::make_unique<MemoryTable>();
        table->setObjectName(QStringLiteral("MemoryTable"));
        m_layout.CreateFieldsFromLayout(*table);
        table->createTable();
        table->open();
        m_memoryTable = std::move(table);
    }
    // New imported data exists only in memory until it is exported or saved.
    m_importSaved = false;
    MemoryTable *table = m_memoryTable.get();
    runImport(table, [&] { m_layout.ImportAscii(table, 0, file, append); });
    showPreview(m_memoryTable.get());
    // The cursor is put on the first imported row.
    m_memoryTable->first();
}

bool TAsciiImportForm::AskTargetTable(bool &newTable, QString &alias, QString &table)
{
    // Yes asks for a new table's name; No lists the tables of the chosen alias. `newTable` is set
    // even when the second dialog is cancelled.
    newTable = ask(this, QStringLiteral("Do you want to import data to the newly created table?"),
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes,
                   QMessageBox::Information) == QMessageBox::Yes;
    TInputDLG d;
    d.clear();
    d.clearEvents();
    d.setCaption(QStringLiteral("Target table for data export"));
    d.setFormCaption(QStringLiteral("Target table for data export"));
    QStringList aliases = m_session.aliases().names();
    aliases.sort(Qt::CaseInsensitive);
    d.addLabel(QStringLiteral("AliasesLabel"), QStringLiteral("Aliases"));
    d.addListBox(QStringLiteral("Aliases"), QString(), true, 160, 300, -1);
    d.setListItems(QStringLiteral("Aliases"), aliases);
    if (newTable) {
        d.addEdit(
            QStringLiteral("Tables"), QStringLiteral("New table name"), true, 150, 300, TDString,
            QStringLiteral("QWERTYUIOPASDFGHJKLZXCVBNMqwertyuiopasdfghjklzxcvbnm1234567890 -_"),
            QString());
    } else {
        d.addLabel(QStringLiteral("TablesLabel"), QStringLiteral("Tables"));
        d.addListBox(QStringLiteral("Tables"), QString(), true, 160, 300, -1);
        // The tables of the alias chosen, by a click, the keys or a double
        // click.
        const auto listTables = [this](TInputDLG &dlg, QWidget *, const QString &value,
                                       const QString &name) {
            if (name.compare(u"Aliases", Qt::CaseInsensitive) != 0)
                return;
            // The list is cleared first so tables of the previous alias never remain when the new
            // alias is empty or cannot be read.
            dlg.setListItems(QStringLiteral("Tables"), QStringList());
            if (value.isEmpty())
                return;
            runGuarded(this, [&] {
                dlg.setListItems(QStringLiteral("Tables"),
                                 m_session.tableNames(value, QStringLiteral("*.*")));
            });
        };
        d.onCtrlChange = listTables;
        d.onCtrlDblClk = listTables;
    }
    if (!d.execute())
        return false;
    alias = d.asString(QStringLiteral("Aliases"));
    table = d.asString(QStringLiteral("Tables")).trimmed();
    // False on Cancel, and also when no alias or no table name was given.
    return !alias.isEmpty() && !table.isEmpty();
}

// A null `exportSource` imports an ASCII file into a database table; otherwise the given data set
// is exported into one. Both paths share the target question and the reopening of `m_dbTable` on
// the chosen alias.
void TAsciiImportForm::TransferToDatabase(DataSet *exportSource)
{
    if (!exportSource && !MayDiscardImport())
        return;
    bool newTable = false;
    QString alias, table;
    if (!AskTargetTable(newTable, alias, table))
        return;
    layoutFromGrid();
    if (!exportSource)
        m_layout.checkForImport();
    // When the preview shows `m_dbTable`, it is switched away before that table is closed and
    // redirected.
    if (m_previewSource.dataSet() == &m_dbTable)
        showPreview(exportSource);
    // The table is closed and the database disconnected before the alias changes, then reconnected
    // on the new alias.
    m_dbTable.close();
    m_dbTable.clearFields();
    m_dbDatabase.disconnect();
    m_dbDatabase.setAliasName(alias);
    m_dbTable.setDatabase(&m_dbDatabase);
    m_dbTable.setTableName(table);
    m_dbDatabase.connect();

    // Every question comes before anything changes: a Cancel leaves the
    // table as it was.
    QString file;
    bool append = false;
    if (newTable) {
        // Overwriting defaults to No.
        if (m_dbDatabase.connection()->tableExists(table) &&
            ask(this, QStringLiteral("Table %1 already exists. Overwrite?").arg(table),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            return;
        if (!exportSource && !AskAsciiFile(QStringLiteral("Import ASCII table to the database"),
                                           false, file, append))
            return;
    } else {
        m_dbTable.open();
        if (exportSource) {
            // Appending is asked only when the target has rows, and it starts checked.
            if (!m_dbTable.isEmpty()) {
                TInputDLG d;
                d.clear();
                d.setCaption(QStringLiteral("Data export to database"));
                d.setFormCaption(QStringLiteral("Data export to database"));
                d.addCheck(QStringLiteral("Append"), QStringLiteral("Append to existing data"), 300,
                           true);
                if (!d.execute())
                    return;
                append = d.asBoolean(QStringLiteral("Append"));
            }
        } else {
            // The target table is shown before the file is asked for, so the user sees what an
            // append would extend.
            showPreview(&m_dbTable);
            if (!AskAsciiFile(QStringLiteral("Import ASCII table to the database"), true, file,
                              append))
                return;
        }
    }
    // Data written into a database table counts as saved, so closing does not ask about it.
    m_importSaved = true;
    if (!exportSource) {
        runImport(&m_dbTable, [&] {
            if (newTable) {
                // Made (in place of the old one) only when the import
                // succeeds.
                LayoutTable::importInto(m_layout, m_dbTable, 0, file);
                m_dbTable.open();
            } else {
                // An existing table receives the rows, appended or not as the user chose.
                m_layout.ImportAscii(&m_dbTable, 0, file, append);
            }
        });
        showPreview(&m_dbTable);
        return;
    }
    exportToTable(exportSource, newTable, append);
}

void TAsciiImportForm::exportToTable(DataSet *source, bool newTable, bool append)
{
    try {
        // The layout is passed only for a new table; for an existing one it is null.
        dorvane::exportToTable(*source, m_dbTable, newTable ? &m_layout : nullptr, append,
                               callbacks());
    } catch (...) {
        showPreview(source);
        throw;
    }
    // Refreshed so the rows just written are visible when the table is shown.
    m_dbTable.refresh();
    showPreview(source);
}

void TAsciiImportForm::ExportToAscii()
{
    // Exports whatever the preview shows; without a preview there is nothing to write.
    DataSet *source = previewDataSet();
    if (!source)
        return;
    QString file;
    bool append = false;
    if (!AskAsciiFile(QStringLiteral("Export DB table to ASCII file"), false, file, append))
        return;
    // Overwriting an existing file defaults to No.
    if (QFileInfo::exists(file) &&
        ask(this, QStringLiteral("File %1 already exists. Overwrite?").arg(file),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    layoutFromGrid();
    m_layout.setCallbacks(callbacks());
    // Only a successful export marks the imported data as saved.
    if (m_layout.ExportAscii(source, file))
        m_importSaved = true;
}

bool TAsciiImportForm::canClose()
{
    // The template question comes first; Cancel at either question keeps the window open.
    if (!saveLayoutAsked(QStringLiteral("Current work is not saved. Save?")))
        return false;
    return MayDiscardImport();
}

void TAsciiImportForm::closeEvent(QCloseEvent *event)
{
    // `ok` stays false unless `canClose` returns true, so the event is ignored otherwise.
    bool ok = false;
    runGuarded(this, [&] { ok = canClose(); });
    if (ok)
        event->accept();
    else
        event->ignore();
}

// Escape and other rejects pass the same questions as closing the window.
void TAsciiImportForm::reject()
{
    bool ok = false;
    runGuarded(this, [&] { ok = canClose(); });
    if (ok)
        QDialog::reject();
}

} // namespace dorvane
