/*
 * Builds the fixed-size dialog in which a calculated field's SQL definition is written, and ties
 * its widgets to a CalcDefinition that holds the rules and the result. The field list is a
 * one-column view over the definition's rows, read on demand through a small model whose header is
 * the definition's row 0. A click, a double click and OK each pass the current text or row to the
 * definition and show what comes back: a hint, new editor text, or an outcome that closes the
 * dialog or selects the failing part. Cancel, Escape and closing all go through reject, so the
 * definition always hears of a cancel.
 */
#include "designer/ui/calcform.h"

#include "common/fontspec.h"
#include "widgets/errorguard.h"
#include "widgets/memoedit.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

namespace dorvane {

namespace {

// Every list row gets this fixed height in pixels, so the view never has to measure a row.
constexpr int kRowHeight = 16;

// The field rows as one column; row 0 of the definition's list ("Field
// list") is the column's fixed title.  The view asks only for the rows it
// shows, so thousands of fields cost no more than one screen.
class FieldRowsModel : public QAbstractTableModel
{
public:
    // Keeps a reference to the form's definition rather than a copy, so the list always shows the
    // definition's current rows.
    FieldRowsModel(const CalcDefinition &definition, QObject *parent)
        : QAbstractTableModel(parent), m_definition(definition)
    {}

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // One row fewer than the definition, because the definition's row 0 is the header: a
        // definition of 5 rows gives 4 list rows.
        return parent.isValid() ? 0 : m_definition.rowCount() - 1;
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : 1;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return QVariant();
        // Model row r is definition row r + 1, so model row 0 shows the first field.
        return m_definition.row(index.row() + 1);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Only the single horizontal section has a title; the vertical header is hidden.
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section != 0)
            return QVariant();
        return m_definition.row(0);
    }

private:
    const CalcDefinition &m_definition;
};

} // namespace

// CustomizeWindowHint with only WindowTitleHint asks for a title bar without the system menu
// buttons.
TCalcForm::TCalcForm(const TTolmarDoc &doc, const QString &current, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_definition(doc, current)
{
    setWindowTitle(QStringLiteral("Definition of calculated field"));
    setFont(FontSpec().toQFont());
    // The size is fixed because every child below is placed at an absolute position, with no
    // layout.
    setFixedSize(565, 251);

    m_fields = new QTableView(this);
    m_fields->setObjectName(QStringLiteral("fieldList"));
    m_fields->setGeometry(8, 8, 182, 235);
    m_fields->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_fields->setSelectionMode(QAbstractItemView::SingleSelection);
    m_fields->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_fields->setShowGrid(false);
    m_fields->setWordWrap(false);
    m_fields->setTextElideMode(Qt::ElideNone);
    m_fields->verticalHeader()->hide();
    m_fields->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_fields->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_fields->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_fields->horizontalHeader()->setHighlightSections(false);
    // After the headers are set up: a row height set later walks every row.
    m_fields->setModel(new FieldRowsModel(m_definition, m_fields));
    m_fields->setToolTip(QStringLiteral("List of all fields in database"));

    auto *previousLabel = new QLabel(QStringLiteral("Previous calculated field definition:"), this);
    previousLabel->setGeometry(198, 8, 359, 16);
    // The previous definition appears twice: read-only in this panel and as the starting text of
    // the editor below.
    m_previous = new QLabel(m_definition.previous(), this);
    m_previous->setObjectName(QStringLiteral("previous"));
    m_previous->setGeometry(198, 26, 359, 56);
    m_previous->setFrameShape(QFrame::Panel);
    m_previous->setFrameShadow(QFrame::Sunken);
    m_previous->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_previous->setWordWrap(true);
    // Plain text, so SQL containing < or & is shown literally and not read as rich text.
    m_previous->setTextFormat(Qt::PlainText);
    m_previous->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *expressionLabel =
        new QLabel(QStringLiteral("Enter new definition of calculated field:"), this);
    expressionLabel->setGeometry(198, 90, 359, 16);
    m_expression = new QPlainTextEdit(m_definition.previous(), this);
    m_expression->setObjectName(QStringLiteral("expression"));
    m_expression->setGeometry(198, 108, 359, 100);
    // Puts the caret after the previous definition, so typing continues it.
    m_expression->moveCursor(QTextCursor::End);

    auto button = [this](const QString &text, const char *name, int x) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(x, 216, 80, 27);
        // A button that is not auto-default never becomes the dialog's default button when it
        // takes focus, so Enter does not press it.
        b->setAutoDefault(false);
        return b;
    };
    m_ok = button(QStringLiteral("&OK"), "ok", 391);
    m_cancel = button(QStringLiteral("&Cancel"), "cancel", 477);

    connect(m_fields, &QTableView::clicked, this, guarded(this, &TCalcForm::rowClicked));
    connect(m_fields, &QTableView::doubleClicked, this,
            guarded(this, &TCalcForm::rowDoubleClicked));
    connect(m_expression, &QPlainTextEdit::textChanged, this,
            guarded(this, [this] { limitMemoLength(m_expression, CalcDefinition::kMaxLength); }));
    connect(m_ok, &QPushButton::clicked, this, guarded(this, &TCalcForm::okClick));
    // Cancel is connected straight to reject; that is the override below, so the definition's
    // cancel still runs.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_expression->setFocus();
}

TCalcForm::~TCalcForm() = default;

void TCalcForm::rowClicked(const QModelIndex &index)
{
    // The hint replaces the list's tooltip and stays until another row is clicked; the row is
    // shifted by one to match the definition's numbering.
    if (index.isValid())
        m_fields->setToolTip(m_definition.hint(index.row() + 1));
}

void TCalcForm::rowDoubleClicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // The definition builds the new text from the editor's current text and the chosen row; an
    // empty optional means the field was refused, so the editor is left as it is.
    const std::optional<QString> text =
        m_definition.appendRow(m_expression->toPlainText(), index.row() + 1);
    if (!text) {
        QApplication::beep();
        return;
    }
    m_expression->setPlainText(*text);
    // A selection of length zero starting at the text's length leaves the caret after the added
    // field.
    selectInMemo(m_expression, int(text->size()), 0);
}

void TCalcForm::okClick()
{
    // Shift is read at the moment OK is clicked and passed to the definition, which decides what
    // it changes.
    const bool shift = QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
    const CalcOutcome outcome = m_definition.accept(m_expression->toPlainText(), shift);
    if (outcome.accepted) {
        accept();
        return;
    }
    // On failure the dialog stays open: the failing part is selected first, then the error is
    // shown.
    selectInMemo(m_expression, outcome.selectionStart, outcome.selectionLength);
    showError(outcome.error, this);
}

// Cancel, Escape and the window's close button alike.
void TCalcForm::reject()
{
    // The definition is told before the dialog closes, so that result() then gives the previous
    // definition.
    m_definition.cancel();
    QDialog::reject();
}

std::optional<QString> runCalcForm(TTolmarDoc &doc, const QString &current, QWidget *parent)
{
    TCalcForm form(doc, current, parent);
    // Any result other than Accepted, which includes Cancel, Escape and the close button, gives no
    // definition.
    if (form.exec() != QDialog::Accepted)
        return std::nullopt;
    return form.result();
}

} // namespace dorvane
