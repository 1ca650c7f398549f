#include "desktop/desktopcontroller.h"

#include "common/errors.h"
#include "designer/designercontroller.h"
#include "desktop/tolmardesktop.h"
#include "engine/database.h"
#include "engine/field.h"
#include "engine/query.h"
#include "querydoc/calculatedcolumns.h"
#include "querydoc/docrun.h"
#include "querydoc/generatedsql.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/tolmardocs.h"
#include "transfer/resultexport.h"

#include <QBuffer>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>

namespace dorvane {

namespace {

TTolmarColumn *columnOf(const Field *field)
{
    return field ? reinterpret_cast<TTolmarColumn *>(field->tag()) : nullptr;
}

// The rows of a result are read a page at a time for the loops that must
// see every row; the grid keeps its own pages.
constexpr qint64 kScanPage = 1024;

// A row's identity as the memo search keeps it.
QString rowKey(const RowId &id)
{
    if (id.typeId() == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant &v : id.toList())
            parts << QString::fromLatin1(v.typeName()) + u':' + v.toString();
        return parts.join(QChar(0x1f));
    }
    return QString::fromLatin1(id.typeName()) + u':' + id.toString();
}

DesktopDocumentStore &registeredStore()
{
    static DesktopDocumentStore store;
    return store;
}

bool isMemoField(const Field *field)
{
    return field && isMemoType(field->dataType());
}

} // namespace

DesktopController::DesktopController(TTolmarDesktop &launcher, QObject *parent)
    : QObject(parent), m_launcher(launcher),
      m_docs(std::make_unique<TTolmarDocs>(&launcher.context()))
{
    launcher.context().RecalcAfterPost = &m_recalcNow;
    m_docs->OnActiveChange = [this](TTolmarDocs &) { rebindGrid(); };
    m_docs->SetActive(m_docs->NewDoc());
}

DesktopController::~DesktopController()
{
    if (m_launcher.context().RecalcAfterPost == &m_recalcNow)
        m_launcher.context().RecalcAfterPost = nullptr;
    m_docs->OnActiveChange = nullptr;
    for (int i = 0; i < m_docs->Count(); ++i) {
        TTolmarDoc *doc = m_docs->Items(i);
        doc->ResultQuery()->close();
        doc->OnFilterRecord = nullptr;
    }
}

TTolmarDoc *DesktopController::activeDoc() const
{
    return m_docs->ActiveDoc();
}

Query *DesktopController::query() const
{
    TTolmarDoc *doc = activeDoc();
    return doc ? doc->ResultQuery() : nullptr;
}

bool DesktopController::queryOpen() const
{
    const Query *q = query();
    return q && q->isActive();
}

DesktopUi &DesktopController::checkedUi() const
{
    if (!m_ui)
        throw Error(QStringLiteral("The desktop window is not open"));
    return *m_ui;
}

void DesktopController::reportError(const QString &message)
{
    checkedUi().showError(message);
}

void DesktopController::loadWorkspace(const QByteArray &blob)
{
    QByteArray bytes = blob;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    m_docs->LoadFromStream(buffer);
    if (m_docs->Count() > 0 && m_docs->ActiveDoc() != m_docs->Items(0))
        m_docs->SetActive(m_docs->Items(0));
    rebindGrid();
    emit captionChanged();
}

// Buttons ----------------------------------------------------------------------

const std::vector<DesktopButtonDef> &DesktopController::toolBar()
{
    using B = DesktopButton;
    static const QString decision =
        QStringLiteral("Decision support system:\nYou can use it if fields from begging of dataset "
                       "all have GROUP BY clause and\nfields at the end of dataset have SUM or "
                       "COUNT clause.");
    // clang-format off
    static const std::vector<DesktopButtonDef> buttons{
        {B::EditQBE, "EditQBE", "Tolmar document creation", false},
        {B::Execute, "ExecuteBtn", "Open table", false},
        {B::Open, "OpenBtn", "Open document", true},
        {B::Save, "SaveBtn", "Save document", false},
        {B::Print, "PrintBtn", "Print preview", true},
        {B::ChangeActive, "ChangeActiveBtn", "Change of active document", false},
        {B::ReportEdit, "ReportEditBtn", "Report editor", false},
        {B::Group, "GroupBtn", "Print gruping", false},
        {B::PrintSetup, "PrintSetupBtn", "Printer setup", false},
        {B::Find, "findBtn", "Find", true},
        {B::MemoSearch, "MemoSearchBtn", "Search memo fields", false},
        {B::DeleteAll, "DeleteAllBtn", "Delete all rows from table", true},
        {B::Update, "UpdateBtn", "Massive update of table", false},
        {B::ExportDBF, "ExportDBFBtn", "Export data to Paradox or DBase table", false},
        {B::Decision, "DecisionBtn", decision, false},
        {B::ExecSQL, "ExecSQLBtn", "Execute SQL statement", false},
        {B::RecGridSwap, "RecGridSwapBtn", "Grid / Record view", true},
        {B::ExportToASCII, "ExportToASCIIBtn", "Export DB table to ASCII file", true},
        {B::ImportFromAscii, "ImportFromAsciiBtn", "Import ASCII file to the database", false},
        {B::Help, "HelpBtn", "Help", true},
        {B::Close, "CloseBtn", "End of work", false},
    };
    // clang-format on
    return buttons;
}

const DesktopButtonDef &DesktopController::buttonDef(DesktopButton button)
{
    return toolBar().at(size_t(button));
}

void DesktopController::setDocumentStore(DesktopDocumentStore store)
{
    registeredStore() = std::move(store);
}

bool DesktopController::storeAvailable() const
{
    const DesktopDocumentStore &store = registeredStore();
    return store.open && store.save && !m_launcher.documentAlias().isEmpty() &&
           !m_launcher.documentTable().isEmpty();
}

bool DesktopController::Open()
{
    if (!storeAvailable())
        return false;
    bool opened = false;
    try {
        opened = registeredStore().open(*this);
    } catch (const Error &e) {
        // The store replaces the workspace only when the stored one loaded:
        // the work on screen stays and only the error is shown.
        reportError(e.message());
        return false;
    }
    if (!opened)
        return false;
    if (m_docs->Count() == 0)
        m_docs->SetActive(m_docs->NewDoc());
    else if (!m_docs->ActiveDoc())
        m_docs->SetActive(m_docs->Items(0));
    if (TTolmarDoc *doc = activeDoc()) {
        try {
            if (doc->ColumnCount() > 0)
                doc->BuildSQL();
        } catch (const Error &) {
            // Open table reports it when pressed.
        }
        m_launcher.setUnionFlag(doc->HighestLevel() > 0);
    }
    rebindGrid();
    return true;
}

bool DesktopController::Save()
{
    if (!storeAvailable())
        return false;
    try {
        if (!registeredStore().save(*this))
            return false;
    } catch (const Error &e) {
        reportError(e.message());
        return false;
    }
    m_docs->MarkAllSaved();
    emit captionChanged();
    return true;
}

bool DesktopController::canEdit() const
{
    const Query *q = query();
    return q && q->isActive() && q->canModify() && !m_launcher.readOnly();
}

DesktopButtonState DesktopController::button(DesktopButton which) const
{
    using B = DesktopButton;
    DesktopButtonState state;
    const TTolmarDoc *doc = activeDoc();
    const bool open = queryOpen();
    switch (which) {
    case B::EditQBE:
        state.visible = m_launcher.allowDesigner();
        state.enabled = TTolmarDesktop::hasDesignerWindow();
        break;
    case B::Execute:
        state.enabled = doc && doc->ColumnCount() > 0;
        break;
    case B::Open:
        state.visible = m_launcher.allowLoadDoc();
        state.enabled = storeAvailable();
        break;
    case B::Save:
        state.visible = m_launcher.allowSaveDoc();
        state.enabled = storeAvailable();
        break;
    case B::Print:
        state.visible = m_launcher.allowPrintDoc();
        break;
    case B::ChangeActive:
        state.enabled = m_docs->Count() > 1;
        break;
    case B::Find:
        state.enabled = open && doc->HighestLevel() <= 0;
        break;
    case B::MemoSearch:
        state.enabled = open && !memoFieldLabels().isEmpty();
        break;
    case B::DeleteAll:
        state.enabled = open && canEdit();
        break;
    case B::ExportDBF:
        state.enabled = open;
        break;
    case B::RecGridSwap:
        state.enabled = true;
        state.down = m_recordView;
        break;
    case B::Help:
    case B::Close:
        state.enabled = true;
        break;
    case B::ReportEdit:
    case B::Group:
    case B::PrintSetup:
    case B::Update:
    case B::Decision:
    case B::ExecSQL:
    case B::ExportToASCII:
    case B::ImportFromAscii:
        break;
    }
    state.enabled = state.enabled && hasWindow(which);
    return state;
}

bool DesktopController::hasWindow(DesktopButton which)
{
    using B = DesktopButton;
    switch (which) {
    // The windows of these commands are not part of the program yet: their
    // buttons stay off, never faked.
    case B::Print:
    case B::ReportEdit:
    case B::Group:
    case B::PrintSetup:
    case B::Update:
    case B::Decision:
    case B::ExecSQL:
    case B::ExportToASCII:
    case B::ImportFromAscii:
        return false;
    default:
        return true;
    }
}

void DesktopController::UpdateDesktopButtons()
{
    emit buttonsChanged();
}

QString DesktopController::caption() const
{
    const TTolmarDoc *doc = activeDoc();
    return QStringLiteral("Tolmar Desktop - ") + lastStoredName + QStringLiteral(" [") +
           (doc ? doc->Props.Caption : QString()) + u']';
}

void DesktopController::notAvailable(DesktopButton which)
{
    reportError(
        QStringLiteral("\"%1\" is not available in this version").arg(buttonDef(which).hint));
}

// Grid -------------------------------------------------------------------------

std::vector<DesktopGridColumn> DesktopController::gridColumns(int gridWidth)
{
    std::vector<DesktopGridColumn> result;
    TTolmarDoc *doc = activeDoc();
    if (!doc || !queryOpen())
        return result;
    const bool editable = canEdit();
    for (const ResultGridColumn &c : resultGridColumns(*doc)) {
        DesktopGridColumn g;
        g.column = c.column;
        g.field = c.field;
        g.title = c.title;
        g.dataAlignment = c.dataAlignment;
        g.dataColor = c.dataColor;
        g.titleAlignment = c.titleAlignment;
        g.titleColor = c.titleColor;
        if (c.width == -1)
            c.column->DisplayWidth = gridWidth;
        g.width = c.column->DisplayWidth;
        g.ellipsisButton = c.ellipsisButton;
        g.checkBox = c.column->Style.AsCheckBox;
        g.checkedText = c.column->Style.TrueValue;
        g.popup = c.popup;
        g.readOnly = !editable || c.field->isReadOnly() || c.field->isCalculated();
        result.push_back(g);
    }
    return result;
}

DesktopGridSettings DesktopController::gridSettings() const
{
    DesktopGridSettings s;
    s.readOnly = m_launcher.readOnly() || !canEdit();
    if (const TTolmarDoc *doc = activeDoc()) {
        s.linesPerRow = doc->Props.RowCnt();
        s.columnResize = doc->Props.CResize;
    }
    return s;
}

QString DesktopController::recordViewFieldCaption() const
{
    const Query *q = query();
    return QString::number(q && q->isActive() ? q->fieldCount() : 0) + QStringLiteral(" Field(s)");
}

void DesktopController::setLinesPerRow(int lines)
{
    if (TTolmarDoc *doc = activeDoc()) {
        if (doc->Props.RowCnt() != lines) {
            doc->Props.SetRowCnt(lines);
            doc->Saved = false;
        }
    }
}

void DesktopController::saveGridLayout(const std::vector<int> &widths)
{
    Query *q = query();
    if (!q || !q->isActive())
        return;
    for (int i = 0; i < q->fieldCount(); ++i) {
        if (TTolmarColumn *column = columnOf(q->field(i)))
            column->DisplayWidth = i < int(widths.size()) ? widths[size_t(i)] : -1;
    }
    resetMemoSearch();
}

void DesktopController::toggleRecordView()
{
    m_recordView = !m_recordView;
    emit recordViewToggled(m_recordView);
    UpdateDesktopButtons();
}

void DesktopController::rebindGrid()
{
    resetMemoSearch();
    clearTotals();
    m_findRowsStale = true;
    emit gridRebound();
    UpdateDesktopButtons();
    emit captionChanged();
}

void DesktopController::restyleColumns()
{
    emit gridRebound();
}

void DesktopController::clearTotals()
{
    m_totals.clear();
    if (TTolmarDoc *doc = activeDoc())
        doc->TotalsDone = false;
}

// Running ----------------------------------------------------------------------

bool DesktopController::RunActiveDocument()
{
    TTolmarDoc *doc = activeDoc();
    if (!doc)
        return false;
    clearTotals();
    Query &q = *doc->ResultQuery();
    if (q.isActive()) {
        q.close();
        doc->NeedsRequery = false;
    }
    // A new result: the memo matches of the old one mean nothing.
    m_memoMatches.clear();
    DocRunEvents events;
    events.desktop = &m_launcher;
    events.onProgress = [this](qint64 position, qint64 maximum) {
        if (m_ui)
            m_ui->setProgressBar(maximum > 0 ? int(position * 100 / maximum) : 0);
    };
    events.onFilterRecord = [this](DataSet &data) { return memoFilter(data); };
    events.onRowCalculated = [this](TTolmarDoc &d) {
        if (m_launcher.OnCalcFields)
            m_launcher.OnCalcFields(&m_launcher, d, *d.ResultQuery());
    };
    events.onError = [this](TTolmarDoc &, const QString &message) {
        if (m_ui)
            m_ui->showError(message);
    };
    events.beforeOpen = [this](QObject *, TTolmarDoc &d, Query &query) {
        query.setFiltered(bool(m_launcher.OnFilterRecord));
        if (m_launcher.BeforeOpenQuery)
            m_launcher.BeforeOpenQuery(&m_launcher, d, query);
    };
    bool opened = false;
    try {
        opened = doc->Run(events) != TTolmarDoc::RunOutcome::Cancelled;
    } catch (const Error &e) {
        q.close();
        rebindGrid();
        reportError(e.message());
        return false;
    }
    if (m_ui)
        m_ui->setProgressBar(0);
    rebindGrid();
    if (opened && !m_memoRequest.text.isEmpty())
        memoSearchFor(m_memoRequest);
    return opened && q.isActive();
}

void DesktopController::EditQBE()
{
    const TTolmarDesktop::DesignerWindow &designer = TTolmarDesktop::designerWindow();
    if (!designer)
        return notAvailable(DesktopButton::EditQBE);
    TTolmarDoc *doc = activeDoc();
    if (doc && queryOpen())
        doc->ResultQuery()->setFiltered(false);
    if (doc)
        doc->NeedsRequery = false;
    designer(*m_docs, m_launcher);
    clearTotals();
    rebindGrid();
}

void DesktopController::ChangeActiveDocument()
{
    clearTotals();
    if (m_docs->Count() < 2)
        return;
    try {
        DesignerController designer(*m_docs, &checkedUi().designerDialogs());
        designer.ChangeActiveDocument();
    } catch (const Error &e) {
        reportError(e.message());
    }
    rebindGrid();
}

// Totals -------------------------------------------------------------------------

TotalsSwitches DesktopController::switchesOf(const TTolmarColumn &column)
{
    const TLookupProps &l = column.Lookup;
    return {l.Sum, l.Min, l.Max, l.Avg, l.Cnt};
}

QString DesktopController::totalsText(const FieldTotals &totals, const TotalsSwitches &switches)
{
    QString text;
    auto line = [&text](bool on, const char *name, const std::optional<double> &value) {
        if (on) {
            text += QLatin1String(name) + QStringLiteral("=\t");
            if (value)
                text += QString::number(*value, 'f', 5);
        }
        text += QStringLiteral("\r\n");
    };
    line(switches.sum, "Sum", totals.sum);
    line(switches.min, "Min", totals.min);
    line(switches.max, "Max", totals.max);
    line(switches.avg, "Avg", totals.avg);
    if (switches.cnt)
        text += QStringLiteral("Count=\t") + QString::number(totals.count) + QStringLiteral("\r\n");
    return text;
}

void DesktopController::computeTotals(Field *asked)
{
    Query *q = query();
    if (!q || !q->isActive())
        return;
    // The database totals the asked column alone in one statement; a scan
    // reads every row once, so it totals every numeric column at once.
    std::vector<FieldTotals> one(1);
    if (totalsByStatement({asked}, one)) {
        m_totals.emplace_back(asked, one.front());
        if (TTolmarDoc *doc = activeDoc())
            doc->TotalsDone = true;
        return;
    }
    m_totals.clear();
    std::vector<Field *> fields;
    for (int i = 0; i < q->fieldCount(); ++i) {
        if (isNumericType(q->field(i)->dataType()))
            fields.push_back(q->field(i));
    }
    std::vector<FieldTotals> totals(fields.size());
    scanResult(*q, QStringLiteral("Totals..."), [&](const Record &record) {
        for (size_t f = 0; f < fields.size(); ++f) {
            FieldTotals &t = totals[f];
            ++t.count;
            const QVariant &v = fields[f]->valueIn(record);
            if (!v.isValid()) {
                ++t.nullCount;
                continue;
            }
            const double value = v.toDouble();
            t.sum += value;
            if (!t.min || value < *t.min)
                t.min = value;
            if (!t.max || value > *t.max)
                t.max = value;
            if (value == 0)
                ++t.zeroCount;
        }
    });
    for (size_t f = 0; f < fields.size(); ++f) {
        FieldTotals &t = totals[f];
        const qint64 values = t.count - t.nullCount;
        if (values > 0)
            t.avg = t.sum / double(values);
        m_totals.emplace_back(fields[f], t);
    }
    if (TTolmarDoc *doc = activeDoc())
        doc->TotalsDone = true;
}

// The totals of a result that holds exactly the rows of its statement, by
// one aggregate statement over it in the database: no row travels.  A
// filtered result, calculated fields, parameters still bound, or a
// database that refuses the statement leave it to the scan.
bool DesktopController::totalsByStatement(const std::vector<Field *> &fields,
                                          std::vector<FieldTotals> &totals)
{
    Query *q = query();
    Database *database = q ? q->database() : nullptr;
    if (!database || !database->isConnected() || q->isFiltered() ||
        q->state() != DataSetState::Browse || !q->params().isEmpty())
        return false;
    for (int i = 0; i < q->fieldCount(); ++i) {
        if (q->field(i)->isCalculated())
            return false;
    }
    try {
        const SqlStyle style = database->sqlStyle();
        QStringList parts{QStringLiteral("COUNT(*)")};
        for (const Field *field : fields) {
            const QString name = QStringLiteral("R_.") + style.quoteName(field->fieldName());
            parts << QStringLiteral("SUM(%1)").arg(name) << QStringLiteral("MIN(%1)").arg(name)
                  << QStringLiteral("MAX(%1)").arg(name) << QStringLiteral("COUNT(%1)").arg(name)
                  << QStringLiteral("SUM(CASE WHEN %1 = 0 THEN 1 ELSE 0 END)").arg(name);
        }
        Query aggregate;
        aggregate.setDatabase(database);
        aggregate.setSqlText(QStringLiteral("SELECT ") + parts.join(QStringLiteral(", ")) +
                             QStringLiteral(" FROM (") + q->sqlText() + QStringLiteral(") R_"));
        aggregate.open();
        const qint64 rows = aggregate.field(0)->asInteger();
        for (size_t f = 0; f < fields.size(); ++f) {
            FieldTotals &t = totals[f];
            const int at = 1 + int(f) * 5;
            t.count = rows;
            const qint64 values = aggregate.field(at + 3)->asInteger();
            t.nullCount = rows - values;
            t.zeroCount = aggregate.field(at + 4)->asInteger();
            if (values > 0) {
                t.sum = aggregate.field(at)->asFloat();
                t.min = aggregate.field(at + 1)->asFloat();
                t.max = aggregate.field(at + 2)->asFloat();
                t.avg = t.sum / double(values);
            }
        }
    } catch (const Error &) {
        totals.assign(fields.size(), FieldTotals());
        return false;
    }
    return true;
}

const FieldTotals *DesktopController::totals(Field *field)
{
    TTolmarDoc *doc = activeDoc();
    if (!field || !doc || !queryOpen() || !isNumericType(field->dataType()))
        return nullptr;
    if (!doc->TotalsDone)
        m_totals.clear();
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto &entry : m_totals) {
            if (entry.first == field)
                return &entry.second;
        }
        if (pass == 0)
            computeTotals(field);
    }
    return nullptr;
}

QString DesktopController::showTotals(Field *field)
{
    const TTolmarColumn *column = columnOf(field);
    if (!column || !field || !queryOpen() || !isNumericType(field->dataType()))
        return QString();
    const TotalsSwitches switches = switchesOf(*column);
    QString text;
    if (!switches.sum && !switches.min && !switches.max && !switches.avg && !switches.cnt) {
        // Nothing to compute: the user hears how to choose.
        text = QStringLiteral("No totals chosen: double-click the column title to choose them");
    } else {
        const FieldTotals *t = totals(field);
        if (!t)
            return QString();
        text = totalsText(*t, switches);
    }
    if (m_ui)
        m_ui->showTotalsHint(text);
    return text;
}

bool DesktopController::localCalculation(Field *field)
{
    TTolmarColumn *column = columnOf(field);
    TTolmarDoc *doc = activeDoc();
    if (!column || !doc || !queryOpen())
        return false;
    switch (field->dataType()) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
    case FieldType::AutoInc:
        break;
    default:
        return false;
    }
    TotalsSwitches switches = switchesOf(*column);
    const QString windowCaption =
        (column->FieldName.isEmpty() ? field->fieldName() : column->FieldName) + u':' +
        column->Caption;
    if (!checkedUi().editTotals(windowCaption, switches))
        return false;
    TLookupProps &l = column->Lookup;
    l.Sum = switches.sum;
    l.Min = switches.min;
    l.Max = switches.max;
    l.Avg = switches.avg;
    l.Cnt = switches.cnt;
    doc->Saved = false;
    clearTotals();
    return true;
}

void DesktopController::setRecalculateNow(bool on)
{
    m_recalcNow = on;
    TTolmarDoc *doc = activeDoc();
    if (!on || !doc || !queryOpen() || !doc->RecalcAggregates)
        return;
    try {
        doc->RecalcAggregates(*doc);
    } catch (const Error &e) {
        reportError(e.message());
    }
}

// Memo search ----------------------------------------------------------------------

QStringList DesktopController::memoFieldLabels() const
{
    QStringList labels;
    const Query *q = query();
    if (!q || !q->isActive())
        return labels;
    for (int i = 0; i < q->fieldCount(); ++i) {
        if (isMemoField(q->field(i)))
            labels << q->field(i)->displayLabel();
    }
    return labels;
}

Field *DesktopController::memoFieldByLabel(const QString &label) const
{
    const Query *q = query();
    for (int i = 0; q && i < q->fieldCount(); ++i) {
        if (isMemoField(q->field(i)) && q->field(i)->displayLabel() == label)
            return q->field(i);
    }
    return nullptr;
}

void DesktopController::resetMemoSearch()
{
    const bool had = !m_memoMatches.isEmpty();
    m_memoMatches.clear();
    Query *q = query();
    if (had && q && q->isActive() && !m_launcher.OnFilterRecord)
        q->setFiltered(false);
}

bool DesktopController::memoFilter(DataSet &data) const
{
    if (m_launcher.OnFilterRecord) {
        TTolmarDoc *doc = activeDoc();
        if (doc && !m_launcher.OnFilterRecord(&m_launcher, *doc, data))
            return false;
    }
    return m_memoMatches.isEmpty() || m_memoMatches.contains(rowKey(data.activeRowId()));
}

bool DesktopController::MemoSearch()
{
    const QStringList labels = memoFieldLabels();
    if (labels.isEmpty()) {
        UpdateDesktopButtons();
        return false;
    }
    const std::optional<MemoSearchRequest> request =
        checkedUi().askMemoSearch(labels, m_memoRequest);
    if (!request)
        return false;
    try {
        memoSearchFor(*request);
    } catch (const Error &e) {
        reportError(e.message());
        return false;
    }
    return true;
}

void DesktopController::memoSearchFor(const MemoSearchRequest &request)
{
    m_memoRequest = request;
    Query *q = query();
    if (!q || !q->isActive())
        return;
    m_memoMatches.clear();
    if (request.text.isEmpty()) {
        q->setFiltered(bool(m_launcher.OnFilterRecord));
        q->refresh();
        return;
    }
    Field *field = memoFieldByLabel(request.fieldLabel);
    if (!field)
        return;
    // The rows are scanned without the search's own filter.
    q->setFiltered(bool(m_launcher.OnFilterRecord));
    const QString wanted = request.text.toUpper();
    QSet<QString> matches;
    scanResult(*q, QStringLiteral("Searching..."), [&](const Record &record) {
        const QVariant &v = field->valueIn(record);
        if (v.isValid() && v.toString().toUpper().contains(wanted))
            matches.insert(rowKey(record.rowId));
    });
    m_memoMatches = matches;
    q->setFiltered(!m_memoMatches.isEmpty() || bool(m_launcher.OnFilterRecord));
    clearTotals();
    if (TTolmarDoc *doc = activeDoc(); doc && doc->RecalcAggregates && queryOpen())
        doc->RecalcAggregates(*doc);
    UpdateDesktopButtons();
}

// Find -------------------------------------------------------------------------------

namespace {

// The statement a search adds to: the one the document last opened.
QStringList findStatement(const TTolmarDoc &doc)
{
    return doc.OpenedSQL.isEmpty() ? doc.SQLLines : doc.OpenedSQL.split(u'\n');
}

} // namespace

std::vector<DesktopFindRow> DesktopController::findRows() const
{
    std::vector<DesktopFindRow> rows;
    const Query *q = query();
    if (!q || !q->isActive())
        return rows;
    for (int i = 0; i < q->fieldCount(); ++i) {
        Field *field = q->field(i);
        const FieldType type = field->dataType();
        if (!field->isVisible() || field->isCalculated() || type == FieldType::Unknown ||
            type == FieldType::Bytes || type == FieldType::VarBytes || int(type) >= 15)
            continue;
        DesktopFindRow row;
        row.fieldName = field->fieldName().left(40);
        TTolmarColumn *column = columnOf(field);
        row.column = column;
        row.label = (column ? column->Caption : field->displayLabel()).left(40);
        if (column && (column->Lookup.DoLookup || column->Lookup.DoDecode)) {
            row.lookup = true;
            row.label2 =
                (column->Lookup.DoLookup ? column->Lookup.LookRep : QStringLiteral("Description"))
                    .left(40);
        }
        rows.push_back(row);
    }
    return rows;
}

void DesktopController::addFindCondition(bool advanced, const QString &text,
                                         const QString &operation, const QString &fieldName)
{
    auto append = [](QString &to, const QString &part) {
        if (part.isEmpty())
            return;
        to = to.isEmpty() ? part : to + QStringLiteral(" AND ") + part;
    };
    const TTolmarDoc *doc = activeDoc();
    const SearchTarget target = searchTarget(
        doc ? selectedColumns(findStatement(*doc)) : QList<SelectedColumn>(), fieldName, fieldName);
    QString &clause = target.clause == SqlClause::Having ? m_having : m_where;
    if (advanced)
        append(clause, text);
    else
        append(clause, target.expression + u' ' + operation + u' ' + text);
}

bool DesktopController::Find()
{
    Query *q = query();
    if (!q || !q->isActive())
        return false;
    if (q->fieldCount() == 0) {
        reportError(QStringLiteral("Table does not have any fields"));
        return false;
    }
    m_where.clear();
    m_having.clear();
    const bool rebuild = m_findRowsStale;
    m_findRowsStale = false;
    if (!checkedUi().runFind(findRows(), rebuild))
        return false;
    return applyFind();
}

bool DesktopController::applyFind()
{
    TTolmarDoc *doc = activeDoc();
    Query *q = query();
    if (!doc || !q)
        return false;
    QStringList lines = findStatement(*doc);
    const Database *database = q->database();
    m_launcher.setUnionFlag(doc->HighestLevel() > 0);
    bool ok = true;
    try {
        const QString where = m_where.isEmpty() ? QString() : u'(' + m_where + u')';
        lines = linesWithSearch(lines, 2, {lines.value(2), lines.value(4)}, {where, m_having});
        q->close();
        q->setSql(lines);
        q->open();
    } catch (const Error &e) {
        ok = false;
        // The document's own statement on the database the query had.
        q->close();
        q->setDatabase(const_cast<Database *>(database));
        q->setSqlText(doc->OpenedSQL.isEmpty() ? doc->SQLLines.join(u'\n') : doc->OpenedSQL);
        try {
            q->open();
        } catch (const Error &) {
            // The first error is the one the user hears about.
        }
        UpdateDesktopButtons();
        reportError(e.message());
    }
    if (ok)
        clearTotals();
    restyleColumns();
    UpdateDesktopButtons();
    return ok;
}

// Delete all -----------------------------------------------------------------------

bool DesktopController::DeleteAll()
{
    Query *q = query();
    if (!q || !q->isActive() || !canEdit())
        return false;
    DesktopUi &ui = checkedUi();
    if (ui.ask(QStringLiteral("You choose to delete all rows. Are you sure?"), false) !=
        DesktopUi::Answer::Yes)
        return false;
    Database *database = q->database();
    const bool ownTransaction = database && !database->inTransaction();
    q->disableControls();
    const auto enable = qScopeGuard([q] { q->enableControls(); });
    try {
        if (ownTransaction)
            database->startTransaction();
    } catch (const Error &e) {
        reportError(e.message());
        return false;
    }
    const qint64 rows = q->recordCount();
    ui.progressStart(QStringLiteral("Deleting..."), rows);
    try {
        const auto done = qScopeGuard([&ui] { ui.progressEnd(); });
        qint64 deleted = 0;
        q->first();
        while (!q->isEmpty()) {
            q->deleteRecord();
            ui.progressStep(++deleted);
        }
        if (ownTransaction)
            database->commit();
    } catch (const Error &e) {
        if (ownTransaction) {
            try {
                database->rollback();
            } catch (const Error &) {
                // The error that stopped the deleting is the one to show.
            }
        }
        try {
            q->refresh();
        } catch (const Error &) {
        }
        clearTotals();
        reportError(e.message());
        return false;
    }
    clearTotals();
    UpdateDesktopButtons();
    return true;
}

// Export -----------------------------------------------------------------------------

bool DesktopController::Export()
{
    if (!queryOpen())
        return false;
    const ExportDialogSettings dialog{
        QStringLiteral("Export of data"),
        {QStringLiteral("Paradox table (*.db)"), QStringLiteral("DBase table (*.dbf)")},
        QStringLiteral("DB")};
    const QString path = checkedUi().askExportFile(dialog);
    if (path.isEmpty())
        return false;
    return exportTo(path);
}

bool DesktopController::exportTo(const QString &path)
{
    Query *q = query();
    if (!q || !q->isActive())
        return false;
    DesktopUi &ui = checkedUi();
    const QString existing = existingExportTable(path);
    if (!existing.isEmpty() &&
        ui.ask(QStringLiteral("The table %1 exists. Replace it?").arg(existing), false) !=
            DesktopUi::Answer::Yes)
        return false;
    ResultExportReport report;
    ui.progressStart(QStringLiteral("Exporting..."), 100);
    try {
        const auto done = qScopeGuard([&ui] { ui.progressEnd(); });
        Session *session = q->database() ? q->database()->session() : nullptr;
        report = exportResult(session, *q, path, !existing.isEmpty(), [&ui](int percent) {
            ui.progressStep(percent);
            return true;
        });
    } catch (const Error &e) {
        reportError(e.message());
        return false;
    }
    if (!report.fieldChanges.isEmpty())
        ui.showInformation(report.fieldChanges.join(u'\n'));
    return true;
}

// Editing ----------------------------------------------------------------------------

bool DesktopController::CheckBoxClick(Field *field)
{
    TTolmarColumn *column = columnOf(field);
    Query *q = query();
    if (!column || !q || !column->Style.AsCheckBox || !canEdit() || field->isReadOnly())
        return false;
    try {
        if (q->state() == DataSetState::Browse) {
            q->edit();
            return true;
        }
        const QString first = column->Style.FalseValue;
        const QString second = column->Style.TrueValue;
        field->setAsString(field->asString() == first ? second : first);
    } catch (const Error &e) {
        reportError(e.message());
        return false;
    }
    return true;
}

bool DesktopController::SpecialEdit(Field *field)
{
    TTolmarDoc *doc = activeDoc();
    Query *q = query();
    if (!field || !doc || !q || !q->isActive())
        return false;
    if (m_launcher.OnSpecialFieldEdit) {
        m_launcher.OnSpecialFieldEdit(&m_launcher, *doc, *field);
        return true;
    }
    if (!canEdit() || field->isReadOnly())
        return false;
    DesktopUi &ui = checkedUi();
    const FieldType type = field->dataType();
    bool edited = false;
    try {
        if (!isBlobType(type) || type == FieldType::String)
            edited = ui.editPictureField(*field);
        else if (isMemoType(type))
            edited = ui.editMemoField(*field, QStringLiteral("Tolmar - ") + field->displayLabel());
        else
            edited = ui.editPictureField(*field);
    } catch (const Error &e) {
        if (q->state() == DataSetState::Edit || q->state() == DataSetState::Insert)
            q->cancel();
        reportError(e.message());
        return false;
    }
    if (!edited) {
        if (q->state() == DataSetState::Edit || q->state() == DataSetState::Insert)
            q->cancel();
        return false;
    }
    if (q->state() != DataSetState::Edit && q->state() != DataSetState::Insert)
        return true;
    try {
        q->post();
    } catch (const Error &e) {
        q->cancel();
        reportError(e.message());
        return false;
    }
    return true;
}

// Closing ------------------------------------------------------------------------------

bool DesktopController::canClose()
{
    if (!storeAvailable() || m_docs->AllSaved())
        return true;
    switch (checkedUi().ask(QStringLiteral("Current work is not saved. Save?"), true)) {
    case DesktopUi::Answer::Cancel:
        return false;
    case DesktopUi::Answer::No:
        return true;
    case DesktopUi::Answer::Yes:
        // The window closes only when the work was saved.
        return Save();
    }
    return false;
}

// Reads every row of the result a page at a time, behind the progress
// window, without moving the grid's current row.
void DesktopController::scanResult(Query &q, const QString &caption,
                                   const std::function<void(const Record &)> &each)
{
    DesktopUi *ui = m_ui;
    if (ui)
        ui->progressStart(caption, q.recordCount());
    const auto done = qScopeGuard([ui] {
        if (ui)
            ui->progressEnd();
    });
    std::vector<Record> page;
    qint64 first = 0;
    for (;;) {
        const qint64 read = q.readRecords(first, kScanPage, page);
        for (qint64 r = 0; r < read; ++r)
            each(page[size_t(r)]);
        first += read;
        if (ui)
            ui->progressStep(first);
        if (read < kScanPage)
            break;
    }
}

} // namespace dorvane
