/*
 * Collects per-row search criteria through an input dialog and turns them into WHERE and HAVING
 * text for a query, or a filter text for any data set. Rows are defined by hand or taken from a
 * data set's fields. m_state keeps, by row position, the operation and value entered last time or
 * an advanced expression, and it can be saved to and loaded from a stream. FindIn checks the
 * target and calls Execute, which resolves each row's field and builds the dialog; acceptRows
 * converts the entries when the dialog validates; FindIn then opens the query with the clauses or
 * sets the filter. Controls are named by a kind letter plus the row index, and that name links
 * dialog events back to rows.
 */
#include "controls/finddlg.h"

#include "common/errors.h"
#include "controls/customlookuparea.h"
#include "controls/findrowitems.h"
#include "dialogs/dlglayout.h"
#include "dialogs/expressionform.h"
#include "dialogs/inputdlgwindow.h"
#include "engine/database.h"
#include "engine/dataset.h"
#include "engine/field.h"
#include "engine/query.h"
#include "engine/querysearch.h"
#include "expr/whereparser.h"
#include "widgets/errorguard.h"

#include <QApplication>
#include <QBoxLayout>
#include <QPainter>
#include <QScopeGuard>
#include <QStyle>
#include <QToolButton>

namespace dorvane {

namespace {

// Shown in the disabled value edit of a row that holds an advanced expression, in place of a typed
// value.
const QString kAdvancedText = QStringLiteral("#ADVANCED#");
// Pixel positions within a row: a 175-wide label, the operator combo at 180, the value edit at
// 265, and the button 4 pixels after the edit.
constexpr int kLabelWidth = 175;
constexpr int kComboLeft = 180;
constexpr int kComboWidth = 80;
constexpr int kEditLeft = 265;
constexpr int kButtonGap = 4;
constexpr int kButtonWidth = 24;

// For example, kind E and row 3 give "E3"; onCtrlClick parses the number back from such names.
QString itemName(QChar kind, int row)
{
    return kind + QString::number(row);
}

} // namespace

TFindDlg::TFindDlg(QObject *owner) : QObject(owner), m_font(QStringLiteral("Harnwick 2")) {}

TFindDlg::~TFindDlg() = default;

// Rows -----------------------------------------------------------------------

TFindRow &TFindDlg::AddRow()
{
    m_rows.emplace_back();
    return m_rows.back();
}

// Throws an Error for an index outside the defined rows.
void TFindDlg::DeleteRow(int index)
{
    if (index < 0 || index >= RowCount())
        throw Error(QStringLiteral("Row definition index is out of range"));
    m_rows.erase(m_rows.begin() + index);
    // The remembered values belong to row positions: those of the rows
    // after it move up with them.
    if (index < kMaxRows) {
        // Example: deleting row 2 moves the remembered values of rows 3 and onward to positions 2
        // and onward, and clears the last position. State exists only for the first kMaxRows
        // positions, hence the index check.
        std::move(m_state.rows.begin() + index + 1, m_state.rows.end(),
                  m_state.rows.begin() + index);
        m_state.rows.back() = FindRowValues();
    }
}

TFindRow &TFindDlg::Rows(int index)
{
    // Range-checked access; an index outside the defined rows throws an Error.
    if (index < 0 || index >= RowCount())
        throw Error(QStringLiteral("Find row index out of range"));
    return m_rows[size_t(index)];
}

void TFindDlg::ClearRows()
{
    m_rows.clear();
    // The remembered values are cleared as well, because they belong to row positions that no
    // longer exist.
    m_state.clear();
}

// Replaces all rows with one row per searchable field. A null data set leaves no rows. Labels are
// cut to kMaxLabelLength, and field types that isSearchable rejects are skipped.
void TFindDlg::RowsFromDataSet(DataSet *dataSet, bool visibleOnly)
{
    ClearRows();
    if (!dataSet)
        return;
    auto add = [this](const QString &name, const QString &label) {
        TFindRow &row = AddRow();
        row.fieldName = name;
        row.labelName = label.left(TFindRow::kMaxLabelLength);
        row.useLabels = true;
    };
    // When the data set has fields, their display labels are used and, if asked, hidden fields are
    // skipped. Otherwise the field definitions are used, with the name doubling as the label and
    // calculated taken as false.
    if (dataSet->fieldCount() > 0) {
        for (int i = 0; i < dataSet->fieldCount(); ++i) {
            const Field *field = dataSet->field(i);
            if (visibleOnly && !field->isVisible())
                continue;
            if (FindConditions::isSearchable(field->dataType(), field->isCalculated(),
                                             m_limitedFields))
                add(field->fieldName(), field->displayLabel());
        }
        return;
    }
    for (const FieldDef &def : dataSet->fieldDefs()) {
        if (FindConditions::isSearchable(def.type, false, m_limitedFields))
            add(def.name, def.name);
    }
}

// State ----------------------------------------------------------------------

void TFindDlg::SaveState(QIODevice &stream)
{
    // Only the first kMaxRows rows have state, so the saved count is capped there.
    m_state.rowCount = std::min(RowCount(), kMaxRows);
    m_state.save(stream);
}

void TFindDlg::LoadState(QIODevice &stream)
{
    try {
        m_state.load(stream);
    } catch (const StreamError &) {
        m_state.clear();
        throw;
    }
}

// Conditions -----------------------------------------------------------------

FindConditions TFindDlg::conditions() const
{
    // Filtering uses only the case and format settings. SQL searching also takes name quoting from
    // the database and the quote characters, literal syntax only while the database is connected,
    // and the selected column list from a query's SQL.
    FindConditions c;
    c.syntax.forFiltering = m_forFiltering;
    c.syntax.caseSensitive = m_caseSensitive;
    c.syntax.formats = m_dataSet ? m_dataSet->formatSettings() : FormatSettings::standard();
    if (!m_forFiltering) {
        Database *database = m_dataSet ? m_dataSet->database() : nullptr;
        c.syntax.names = SqlNameStyle::forDatabase(database, m_startQuote, m_endQuote);
        if (database && database->isConnected())
            c.syntax.literals = database->sqlStyle().literals;
        if (const auto *query = qobject_cast<const Query *>(m_dataSet.data()))
            c.syntax.columns = selectedColumns(query->sql());
    }
    // The callback hands the dialog to onCreateCond as non-const, which needs self to be a mutable
    // pointer.
    auto *self = const_cast<TFindDlg *>(this);
    c.onCreateCond = [self](bool advanced, QString &fieldName, QString &operation,
                            QString &expression) {
        if (self->onCreateCond)
            self->onCreateCond(*self, advanced, fieldName, operation, expression);
    };
    return c;
}

// Resolution order: an onGetField handler wins outright, and a null field it leaves gives nullopt.
// Otherwise the data set's fields are searched by name, then by label; failing those, its field
// definitions by name, then by label. Boolean fields carry their display format as the words for
// true and false.
std::optional<FindField> TFindDlg::resolveField(const TFindRow &row) const
{
    Field *field = nullptr;
    if (onGetField) {
        onGetField(*const_cast<TFindDlg *>(this), row.fieldName, field);
    } else if (m_dataSet && m_dataSet->fieldCount() > 0) {
        field = m_dataSet->findField(row.fieldName);
        if (!field && !row.labelName.isEmpty())
            field = m_dataSet->findField(row.labelName);
    } else if (m_dataSet) {
        const FieldDefs defs = m_dataSet->fieldDefs();
        int at = indexOfFieldDef(defs, row.fieldName);
        if (at < 0 && !row.labelName.isEmpty())
            at = indexOfFieldDef(defs, row.labelName);
        if (at >= 0)
            return FindField{defs.at(at).name, defs.at(at).type, false, QString()};
    }
    if (!field)
        return std::nullopt;
    return FindField{field->fieldName(), field->dataType(), field->isCalculated(),
                     field->dataType() == FieldType::Boolean ? field->displayFormat() : QString()};
}

void TFindDlg::report(const QString &message)
{
    // An errorHandler replaces the built-in message box entirely.
    if (errorHandler) {
        errorHandler(message);
        return;
    }
    QString shown = message;
    // Carriage returns are turned into newlines before the message is shown.
    shown.replace(u'\r', u'\n');
    showError(shown, QApplication::activeWindow());
}

// Running --------------------------------------------------------------------

bool TFindDlg::Execute()
{
    // Lacking rights throws instead of reporting, unlike the row errors below.
    if (!m_allowFind)
        throw Error(QStringLiteral("Insufficient rights to use Find Dialog!"));
    // m_run fixes the syntax used for this run; buildWindow, editAdvanced and acceptRows all read
    // it.
    m_run = conditions();
    m_shown.clear();
    const int count = std::min(RowCount(), kMaxRows);
    for (int i = 0; i < count; ++i) {
        const TFindRow &row = m_rows[size_t(i)];
        const std::optional<FindField> field = resolveField(row);
        // A single row whose field cannot be resolved aborts the whole run with a message, before
        // any dialog is shown.
        if (!field) {
            report(QStringLiteral("Define label for field %1 if you want to use it!")
                       .arg(row.fieldName));
            return false;
        }
        // Unsearchable rows are skipped, but shown.row keeps the original index, so control names
        // and state positions still match the row definitions.
        if (!FindConditions::isSearchable(field->type, field->calculated, m_limitedFields))
            continue;
        ShownRow shown;
        shown.row = i;
        shown.field = *field;
        // Only labelled rows get a hint, which shows the underlying field name and type.
        const bool labelled = row.useLabels && !row.labelName.isEmpty();
        shown.label = labelled ? row.labelName : row.fieldName;
        if (labelled)
            shown.hint =
                QStringLiteral("Field:=") + field->name + u':' + fieldTypeName(field->type);
        // A filter has no advanced conditions: one kept from an SQL search
        // is dropped rather than shown as a condition that does nothing.
        if (m_forFiltering && m_state.rows[size_t(i)].advanced)
            m_state.rows[size_t(i)] = FindRowValues();
        m_shown.push_back(shown);
    }
    buildWindow();
    // m_shown is cleared however execute ends, including when it throws.
    const auto done = qScopeGuard([this] { m_shown.clear(); });
    return m_dialog.execute();
}

// Sets up the dialog from scratch for each run. The form width is the widest row's edit plus 305
// with buttons or 275 without; for example, a 100-pixel edit with buttons gives 405. With no rows
// the width is 300.
void TFindDlg::buildWindow()
{
    m_dialog.clear();
    m_dialog.clearEvents();
    m_dialog.setCaption(QString());
    m_dialog.setShowCaption(false);
    m_dialog.setFormCaption(QStringLiteral("Search criteria"));
    m_dialog.setCtrlFont(m_font);
    m_dialog.setFormatSettings(m_run.syntax.formats);
    m_dialog.errorHandler = errorHandler;

    const bool withButtons = m_allowAdvancedFind && !m_forFiltering;
    int widest = 0;
    for (const ShownRow &shown : m_shown)
        widest = std::max(widest,
                          FindConditions::editWidth(shown.field.type) + (withButtons ? 305 : 275));
    m_dialog.setFormWidth(widest > 0 ? widest : 300);

    for (const ShownRow &shown : m_shown) {
        const TFindRow &row = m_rows[size_t(shown.row)];
        // A row with a page name opens a new tab, which then holds that row and the rows after it.
        if (!row.pageName.isEmpty())
            m_dialog.addTab(row.pageName);
        const bool advanced = m_state.rows[size_t(shown.row)].advanced;
        addRowItems(shown, advanced, withButtons);
        if (row.lineBreak)
            m_dialog.addLine(0, m_dialog.formWidth() - dlglayout::kColumnGap);
    }

    m_dialog.onShow = [this](TInputDLG &) { windowShown(); };
    m_dialog.onValidate = [this](TInputDLG &) { acceptRows(); };
    // Only the '...' buttons react. A name whose number does not parse, or that belongs to no
    // shown row, is ignored.
    m_dialog.onCtrlClick = [this](TInputDLG &, QWidget *, const QString &, const QString &name) {
        if (!name.startsWith(u'B'))
            return;
        bool ok = false;
        const int row = name.mid(1).toInt(&ok);
        if (ok && shownRow(row))
            editAdvanced(row);
    };
    m_dialog.onPaintCtrl = [this](TInputDLG &, const QString &name, TDLGItem &item, bool &handled,
                                  const QString &text, const QRect &rect, QPainter &painter,
                                  QWidget *control) {
        paintValue(name, item, handled, text, rect, painter, control);
    };
}

// An advanced row gets an empty, disabled combo and a disabled edit showing kAdvancedText. Any
// other row gets back the operation and value remembered for its position.
void TFindDlg::addRowItems(const ShownRow &shown, bool advanced, bool withButton)
{
    const int i = shown.row;
    const FindRowValues &old = m_state.rows[size_t(i)];
    const int rowHeight = dlglayout::captionedEditHeight(dlglayout::textHeight(m_font));
    const int editWidth = FindConditions::editWidth(shown.field.type);

    auto label = std::make_unique<TLabelItem>();
    label->setCtrlName(itemName(u'L', i));
    label->caption = shown.label;
    label->width = kLabelWidth;
    label->layout = Qt::AlignVCenter;
    label->setHint(shown.hint);
    m_dialog.addItem(std::move(label), rowHeight);

    auto combo = std::make_unique<SameRowItem<TComboItem>>();
    combo->rowHeight = rowHeight;
    combo->setCtrlName(itemName(u'C', i));
    combo->items = FindConditions::operatorsFor(shown.field.type);
    combo->defaultItem = advanced ? QString() : old.operation;
    combo->setValueText(combo->defaultItem);
    // Only the operators listed for the field type can be chosen.
    combo->limitToList = true;
    combo->comboWidth = kComboWidth;
    combo->width = kComboWidth;
    combo->enabled = !advanced;
    m_dialog.addItem(std::move(combo), 0)->left = kComboLeft;

    auto edit = std::make_unique<SameRowItem<FindValueItem>>();
    edit->rowHeight = rowHeight;
    edit->setCtrlName(itemName(u'E', i));
    edit->editWidth = editWidth;
    edit->width = editWidth;
    // The characters allowed in the edit depend on the field type and the data set's format
    // settings.
    edit->allowedChars = FindConditions::allowedChars(shown.field.type, m_run.syntax.formats);
    edit->maxLength = FindConditions::kMaxValueLength;
    edit->useMinMaxHint = false;
    edit->defaultValue = advanced ? kAdvancedText : old.typedValue;
    edit->setValueText(edit->defaultValue);
    edit->enabled = !advanced;
    m_dialog.addItem(std::move(edit), 0)->left = kEditLeft;

    if (withButton) {
        auto button = std::make_unique<SameRowItem<TButtonItem>>();
        button->rowHeight = rowHeight;
        button->setCtrlName(itemName(u'B', i));
        button->caption = QStringLiteral("...");
        button->width = kButtonWidth;
        button->setHint(QStringLiteral("Advanced search criteria options"));
        // Example: a 100-pixel edit puts the button at 265 + 100 + 4 = 369.
        m_dialog.addItem(std::move(button), rowHeight)->left = kEditLeft + editWidth + kButtonGap;
    }
}

const TFindDlg::ShownRow *TFindDlg::shownRow(int row) const
{
    for (const ShownRow &shown : m_shown) {
        if (shown.row == row)
            return &shown;
    }
    return nullptr;
}

void TFindDlg::windowShown()
{
    InputDlgWindow *window = nullptr;
    // Picks the visible top-level window that hosts this dialog.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *candidate = qobject_cast<InputDlgWindow *>(w);
        if (candidate && &candidate->dialog() == &m_dialog && candidate->isVisible())
            window = candidate;
    }
    // A window shown again (after being minimized) already has its button and lookup lists.
    if (!window || m_deleteAll)
        return;
    // Lookups are attached before the Delete all button is added; that button, copied from OK's
    // look, goes just left of OK in the same layout.
    for (const ShownRow &shown : m_shown)
        attachLookup(shown, window);

    QToolButton *ok = window->okButton();
    auto *band = qobject_cast<QBoxLayout *>(ok->parentWidget()->layout());
    auto *button = new QToolButton(ok->parentWidget());
    button->setObjectName(QStringLiteral("DeleteAllBtn"));
    button->setText(QStringLiteral("Delete all"));
    button->setIcon(window->style()->standardIcon(QStyle::SP_DialogResetButton));
    button->setToolButtonStyle(ok->toolButtonStyle());
    button->setAutoRaise(ok->autoRaise());
    button->setFocusPolicy(Qt::NoFocus);
    button->setFont(ok->font());
    button->setFixedSize(ok->size());
    band->insertWidget(band->indexOf(ok), button);
    connect(button, &QToolButton::clicked, button, guarded(button, [this] { deleteAll(); }));
    m_deleteAll = button;
}

// Searches the owner's children for a lookup area whose object name matches the row's lookup name,
// ignoring case. It does nothing when the row has no lookup name, there is no owner, the area or
// edit is missing, or the edit already has a lookup.
void TFindDlg::attachLookup(const ShownRow &shown, QWidget *window)
{
    const QString name = m_rows[size_t(shown.row)].lookupName;
    if (name.isEmpty() || !parent())
        return;
    TCustomLookupArea *source = nullptr;
    for (TCustomLookupArea *area : parent()->findChildren<TCustomLookupArea *>()) {
        if (area->objectName().compare(name, Qt::CaseInsensitive) == 0) {
            source = area;
            break;
        }
    }
    auto *edit = qobject_cast<FindValueEdit *>(m_dialog.controlByName(itemName(u'E', shown.row)));
    if (!source || !edit || edit->lookupArea())
        return;
    // The copy is made inside the dialog window, made no wider than the window, and, below 180
    // pixels of window height, barred from searching by the second field.
    TCustomLookupArea *copy = source->clone(window);
    copy->setLookupMaster(edit);
    if (copy->lookupWidth() > window->width())
        copy->setLookupWidth(quint16(window->width()));
    if (window->height() < 180)
        copy->setCanSearchBySecondField(false);
    edit->setLookupArea(copy);
}

void TFindDlg::paintValue(const QString &name, TDLGItem &item, bool &handled, const QString &text,
                          const QRect &rect, QPainter &painter, QWidget *control)
{
    // An onPaintCtrl handler replaces the default drawing entirely.
    if (onPaintCtrl) {
        onPaintCtrl(*this, name, item, handled, text, rect, painter, control);
        return;
    }
    auto *edit = qobject_cast<FindValueEdit *>(control);
    if (!edit || !edit->lookupArea() || text.isEmpty())
        return;
    const QString description = edit->lookupArea()->decode(text);
    // The description starts after the value plus two spaces, measured in the edit's font, and is
    // drawn in the placeholder colour.
    const int valueWidth = edit->fontMetrics().horizontalAdvance(text + QStringLiteral("  "));
    painter.setFont(edit->font());
    painter.setPen(edit->palette().color(QPalette::Text));
    painter.drawText(rect, int(Qt::AlignLeft | Qt::AlignVCenter), text);
    painter.setPen(edit->palette().color(QPalette::PlaceholderText));
    painter.drawText(rect.adjusted(valueWidth, 0, 0, 0), int(Qt::AlignLeft | Qt::AlignVCenter),
                     description);
    handled = true;
}

// Clears every remembered value, advanced ones included, then re-enables and empties each shown
// row's combo and edit before calling onClearAll.
void TFindDlg::deleteAll()
{
    m_state.clear();
    for (const ShownRow &shown : m_shown) {
        for (QChar kind : {u'C', u'E'}) {
            const QString name = itemName(kind, shown.row);
            m_dialog.itemByName(name).enabled = true;
            m_dialog.controlByName(name)->setEnabled(true);
            m_dialog.setCtrlValue(name, QString());
        }
    }
    if (onClearAll)
        onClearAll(*this);
}

// Each entry reads name:type, with :title added only when the title differs from the name. With
// limited fields or no data set, only the shown rows are listed; otherwise every field of the data
// set is.
QStringList TFindDlg::fieldListEntries() const
{
    auto entry = [](const QString &name, FieldType type, const QString &title) {
        QString text = name + u':' + fieldTypeName(type);
        if (!title.isEmpty() && title != name)
            text += u':' + title;
        return text;
    };
    QStringList entries;
    if (m_limitedFields || !m_dataSet) {
        for (const ShownRow &shown : m_shown)
            entries << entry(shown.field.name, shown.field.type, shown.label);
        return entries;
    }
    for (int i = 0; i < m_dataSet->fieldCount(); ++i) {
        const Field *field = m_dataSet->field(i);
        entries << entry(field->fieldName(), field->dataType(), field->displayLabel());
    }
    return entries;
}

void TFindDlg::editAdvanced(int row)
{
    const ShownRow *shown = shownRow(row);
    if (!shown)
        return;
    const QString combo = itemName(u'C', row);
    const QString edit = itemName(u'E', row);
    FindRowValues &entry = m_state.rows[size_t(row)];
    // An advanced row starts from its stored display text. Any other row starts from text built
    // out of the current operator and value.
    const QString current = entry.advanced
                                ? entry.displayText
                                : m_run.windowText(shown->field, m_dialog.getCtrlValue(combo),
                                                   m_dialog.getCtrlValue(edit));

    TExpressionForm form(m_dialog.controlByName(edit)->window());
    form.SetQuoteChar(quoteChar());
    form.SetFieldList(fieldListEntries());
    const SqlNameStyle names = m_run.syntax.names;
    // Field names in the generated SQL are quoted by the same naming style the search itself uses.
    form.SetSqlWriter(std::make_shared<LiteralWhereSqlWriter>(
        m_run.syntax.literals, [names](const QString &name) { return names.quoteName(name); }));
    form.SetSqlByteLimit(255);
    const QString trueFalse =
        shown->field.type == FieldType::Boolean ? shown->field.booleanWords : QString();
    // A cancelled editor leaves the row and its controls untouched.
    if (!form.EditForFind(current, shown->field.name + u':' + fieldTypeName(shown->field.type),
                          trueFalse))
        return;

    entry = FindRowValues();
    // A non-empty SQL text makes the row advanced and locks its combo and edit. An empty one turns
    // the row back into a plain row with empty controls.
    const bool advanced = !form.SQLText().isEmpty();
    if (advanced) {
        entry.advanced = true;
        entry.displayText = form.DisplayText();
        entry.sqlText = form.SQLText().trimmed();
    }
    for (const QString &name : {combo, edit}) {
        m_dialog.itemByName(name).enabled = !advanced;
        m_dialog.controlByName(name)->setEnabled(!advanced);
    }
    m_dialog.setCtrlValue(combo, QString());
    m_dialog.setCtrlValue(edit, advanced ? kAdvancedText : QString());
}

// Builds the condition of each shown row. The controls of an advanced row are read only when
// filtering, since a filter has no advanced conditions. If rowCondition throws, nothing below runs
// and no state or text changes.
void TFindDlg::acceptRows()
{
    QStringList texts;
    QStringList where;
    QStringList having;
    bool caseInsensitive = false;
    std::vector<std::pair<int, FindRowValues>> remembered;
    for (const ShownRow &shown : m_shown) {
        const FindRowValues &old = m_state.rows[size_t(shown.row)];
        QString operation;
        QString value;
        if (!old.advanced || m_forFiltering) {
            operation = m_dialog.asString(itemName(u'C', shown.row));
            value = m_dialog.asString(itemName(u'E', shown.row));
        }
        const FindRowCondition condition =
            m_run.rowCondition(shown.field, shown.label, old, operation, value);
        texts << condition.text;
        (condition.having ? having : where) << condition.text;
        // A row counts towards case-insensitive searching only if it produced some text.
        caseInsensitive =
            caseInsensitive || (condition.caseInsensitive && !condition.text.isEmpty());
        remembered.emplace_back(shown.row, condition.remembered);
    }
    // Only a whole set of rows that all convert is kept.
    for (const auto &[row, values] : remembered)
        m_state.rows[size_t(row)] = values;
    m_state.rowCount = std::min(RowCount(), kMaxRows);
    // WHERE and HAVING parts are joined separately; the display lines come from all rows in order.
    m_conditionText = FindConditions::join(where).text;
    m_havingText = FindConditions::join(having).text;
    m_conditionLines = FindConditions::join(texts).lines;
    m_caseInsensitive = caseInsensitive;
}

// Applying -------------------------------------------------------------------

bool TFindDlg::FindIn(DataSet *dataSet, int lineIndex, const QString &baseText,
                      const std::optional<QString> &baseHaving)
{
    // A null data set throws. Other problems are reported, and the method returns false.
    if (!dataSet)
        throw Error(QStringLiteral("Find needs a data set"));
    auto *query = qobject_cast<Query *>(dataSet);
    if (!m_forFiltering) {
        // Refused before the window opens: criteria that cannot be applied
        // are not asked for.
        try {
            // SQL searching needs a query whose statement has its WHERE clause at lineIndex; both
            // are checked before the dialog opens.
            if (!query)
                throw Error(QStringLiteral("Search criteria written as SQL need a query; a "
                                           "table is searched with a filter"));
            if (conditionClause(query->sql(), lineIndex) != SqlClause::Where)
                throw DatabaseError(QStringLiteral("Line %1 of the query's statement is not "
                                                   "its WHERE line")
                                        .arg(lineIndex + 1));
        } catch (const Error &e) {
            report(e.message());
            return false;
        }
    }
    // The rows are found in the data set that is searched.
    m_dataSet = dataSet;
    if (!Execute())
        return false;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor on success. On error it is dismissed and the cursor restored
    // by hand, so the message box appears with the normal cursor.
    auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    try {
        if (!m_forFiltering) {
            // Without a given base HAVING, the statement line two after lineIndex is used;
            // QStringList::value yields an empty string past the end.
            const SearchClauses base{baseText,
                                     baseHaving.value_or(query->sql().value(lineIndex + 2))};
            openWithSearch(*query, lineIndex, base, {m_conditionText, m_havingText});
        } else {
            // What others changed since the data set was read is searched
            // too: its rows are read anew, as a query's are when it opens.
            dataSet->refresh();
            const QString oldText = dataSet->filterText();
            const bool oldFiltered = dataSet->isFiltered();
            const FilterOptions oldOptions = dataSet->filterOptions();
            // The new condition is combined with the base text into one filter text.
            const QString text = andCondition(baseText, m_conditionText);
            try {
                // Case-insensitive filtering is only ever switched on here, never off.
                if (m_caseInsensitive && !oldOptions.caseInsensitive) {
                    FilterOptions options = oldOptions;
                    options.caseInsensitive = true;
                    dataSet->setFilterOptions(options);
                }
                dataSet->setFilterText(text);
                // The data set is filtered only when the combined text is not blank.
                dataSet->setFiltered(!text.trimmed().isEmpty());
            } catch (const Error &) {
                // The previous filter stays in force; only what was changed
                // before the refusal goes back.
                try {
                    // Errors while restoring are swallowed, so the original error is the one
                    // rethrown and reported.
                    if (dataSet->filterText() != oldText)
                        dataSet->setFilterText(oldText);
                    dataSet->setFilterOptions(oldOptions);
                    dataSet->setFiltered(oldFiltered);
                } catch (const Error &) {
                }
                throw;
            }
        }
    } catch (const Error &e) {
        cursor.dismiss();
        QApplication::restoreOverrideCursor();
        report(e.message());
        return false;
    }
    return true;
}

} // namespace dorvane
