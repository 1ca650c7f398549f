/*
 * Builds the fixed-size Expression dialog from absolute geometries, wires each widget signal
 * through guarded, and leaves every rule about the condition to m_logic. A session starts with
 * EditForFind or EditForDocument, which configure m_logic and call run. run opens the logic, fills
 * both lists and the memo, then blocks in exec. Double-clicks and the field button turn into
 * optional MemoEdit results that applyEdit writes into the memo. OK hands the memo text to
 * m_logic.accept and closes only on acceptance. DisplayText and SQLText then read the results back
 * from m_logic.
 */
#include "dialogs/expressionform.h"

#include "common/fontspec.h"
#include "widgets/errorguard.h"
#include "widgets/memoedit.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <QToolButton>

namespace dorvane {

namespace {

// Every list row gets this fixed height, which suits setUniformItemSizes in makeList.
constexpr int kRowHeight = 16;

const char *const kTips =
    "Double-click an operator to add it to the condition. Its placeholder is selected, so what "
    "you type replaces it.\n\n"
    "Double-click a field, or press the field button above the condition, to add a field "
    "name.\n\n"
    "Put text values in quotes. Write dates with dots in your usual date order, such as "
    "5.3.2001.\n\n"
    "Join conditions with AND and OR, and group them with brackets.\n\n"
    "OK checks the condition before it is taken. Hold Shift while you press OK to take it as "
    "written, without the check.\n\n"
    "Delete clears the condition.";

QListWidget *makeList(QWidget *parent, const QRect &geometry)
{
    auto *list = new QListWidget(parent);
    list->setGeometry(geometry);
    list->setUniformItemSizes(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // With no eliding and a horizontal bar shown as needed, long field entries can be scrolled to
    // instead of being cut short.
    list->setTextElideMode(Qt::ElideNone);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return list;
}

void fill(QListWidget *list, const QStringList &texts)
{
    // Clearing first lets each run refill the same list without stacking items from an earlier
    // run.
    list->clear();
    for (const QString &text : texts) {
        auto *item = new QListWidgetItem(text, list);
        item->setSizeHint(QSize(0, kRowHeight));
    }
}

} // namespace

TExpressionForm::TExpressionForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("Expression"));
    setFont(FontSpec().toQFont());
    setFixedSize(624, 235);

    auto *operatorsLabel = new QLabel(QStringLiteral("Available operators:"), this);
    operatorsLabel->setGeometry(8, 4, 206, 16);
    m_operators = makeList(this, QRect(8, 22, 206, 170));

    auto *memoLabel = new QLabel(QStringLiteral("Expression:"), this);
    memoLabel->setGeometry(222, 4, 216, 16);
    // Shown by the tiny button only; it covers the memo's label.
    m_check = new QCheckBox(QStringLiteral("Check SQL expression"), this);
    // The check box sits exactly on the memo label's rectangle.
    m_check->setGeometry(222, 4, 216, 16);
    // Auto-fill makes the check box opaque, so the label does not show through it when it is
    // visible.
    m_check->setAutoFillBackground(true);
    // It starts checked, so OK checks the condition unless the hidden box has been shown and
    // cleared.
    m_check->setChecked(true);
    m_check->hide();

    m_activeField = new QPushButton(QStringLiteral("Active field"), this);
    m_activeField->setGeometry(222, 22, 216, 24);
    m_activeField->setToolTip(QStringLiteral("Inserts field name in expression field"));
    // Every push button disables auto-default, so no button becomes the default and Enter never
    // presses OK.
    m_activeField->setAutoDefault(false);

    m_memo = new QPlainTextEdit(this);
    m_memo->setGeometry(222, 50, 216, 142);
    m_memo->setToolTip(QStringLiteral("Enter expression"));
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto *fieldsLabel = new QLabel(QStringLiteral("Available fields:"), this);
    fieldsLabel->setGeometry(446, 4, 150, 16);
    m_fields = makeList(this, QRect(446, 22, 170, 170));

    m_toggle = new QToolButton(this);
    // The small no-focus button in the top-right corner only toggles the check box's visibility
    // (see the connection below). Clicking it never moves focus out of the memo.
    m_toggle->setGeometry(610, 2, 12, 12);
    m_toggle->setFocusPolicy(Qt::NoFocus);

    auto button = [this](const QString &text, int x) {
        auto *b = new QPushButton(text, this);
        b->setGeometry(x, 200, 80, 27);
        b->setAutoDefault(false);
        return b;
    };
    m_tips = button(QStringLiteral("&Tips"), 8);
    m_ok = button(QStringLiteral("&OK"), 364);
    m_delete = button(QStringLiteral("&Delete"), 450);
    m_cancel = button(QStringLiteral("Cancel"), 536);

    connect(m_operators, &QListWidget::itemDoubleClicked, this,
            guarded(this,
                    [this](QListWidgetItem *item) { operatorActivated(m_operators->row(item)); }));
    connect(m_fields, &QListWidget::itemDoubleClicked, this,
            guarded(this, [this](QListWidgetItem *item) { fieldActivated(m_fields->row(item)); }));
    connect(m_activeField, &QPushButton::clicked, this,
            guarded(this, &TExpressionForm::activeFieldClick));
    connect(m_memo, &QPlainTextEdit::textChanged, this,
            guarded(this, [this] { limitMemoLength(m_memo, ExpressionFormLogic::kMaxLength); }));
    connect(m_toggle, &QToolButton::clicked, this,
            guarded(this, [this] { m_check->setVisible(!m_check->isVisible()); }));
    connect(m_tips, &QPushButton::clicked, this, guarded(this, &TExpressionForm::tipsClick));
    connect(m_ok, &QPushButton::clicked, this, guarded(this, &TExpressionForm::okClick));
    connect(m_delete, &QPushButton::clicked, this, guarded(this, &TExpressionForm::deleteClick));
    // Cancel goes straight to reject, so exec returns Rejected and m_logic keeps the empty results
    // that open set.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TExpressionForm::~TExpressionForm() = default;

bool TExpressionForm::EditForFind(const QString &currentText, const QString &caption,
                                  const QString &trueFalse)
{
    // acceptListedNames only appends to the accepted names, so names from earlier calls on this
    // form stay accepted.
    m_logic.acceptListedNames();
    m_logic.setTrueFalse(trueFalse);
    return run(caption, currentText);
}

bool TExpressionForm::EditForDocument(const QList<ConditionField> &fields, const QString &trueFalse,
                                      const QString &caption, const QString &currentText)
{
    m_logic.setDocumentFields(fields);
    m_logic.setTrueFalse(trueFalse);
    const int limit = m_logic.sqlByteLimit();
    // The caller's limit is saved and restored around the modal run, so a value set with
    // SetSqlByteLimit still holds after a designer edit.
    m_logic.setSqlByteLimit(255);
    const bool done = run(caption, currentText);
    m_logic.setSqlByteLimit(limit);
    return done;
}

void TExpressionForm::SetQuoteChar(QChar c)
{
    m_logic.setQuoteChar(c);
}

void TExpressionForm::SetFieldList(const QStringList &entries)
{
    m_logic.setFieldList(entries);
}

void TExpressionForm::SetSqlWriter(std::shared_ptr<const WhereSqlWriter> writer)
{
    m_logic.setSqlWriter(std::move(writer));
}

void TExpressionForm::SetSqlByteLimit(int bytes)
{
    m_logic.setSqlByteLimit(bytes);
}

QString TExpressionForm::DisplayText() const
{
    return m_logic.displayText();
}

QString TExpressionForm::SQLText() const
{
    return m_logic.sqlText();
}

bool TExpressionForm::run(const QString &caption, const QString &currentText)
{
    // open must come first, because the active field name and the initial text read below are
    // derived from caption and currentText.
    m_logic.open(caption, currentText);
    m_activeField->setText(caption.isEmpty() ? QStringLiteral("Active field") : caption);
    // The button is disabled when the caption has no name part, and insertActiveField would fail
    // in that case anyway.
    m_activeField->setEnabled(!m_logic.activeFieldName().isEmpty());
    QStringList operatorTexts;
    for (const ExpressionOperator &op : m_logic.operators())
        operatorTexts.append(op.text);
    fill(m_operators, operatorTexts);
    fill(m_fields, m_logic.fieldList());
    m_memo->setPlainText(m_logic.initialText());
    m_memo->moveCursor(QTextCursor::End);
    m_memo->setFocus();
    // This is true after an accepted OK or after Delete, and false after Cancel or Escape.
    return exec() == QDialog::Accepted;
}

void TExpressionForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (const QScreen *where = screen()) {
        // The frame geometry includes the title bar, so the whole window is centred on the
        // available area of its screen.
        QRect placed = frameGeometry();
        placed.moveCenter(where->availableGeometry().center());
        move(placed.topLeft());
    }
}

void TExpressionForm::applyEdit(const std::optional<MemoEdit> &edit)
{
    // A null edit means the text would exceed kMaxLength, the index was out of range, or the name
    // was empty. The memo is left unchanged in each case.
    if (!edit) {
        QApplication::beep();
        return;
    }
    // The whole text is replaced, then the operator's placeholder is selected so that typing
    // replaces it. Fields get an empty selection at the end.
    m_memo->setPlainText(edit->text);
    selectInMemo(m_memo, edit->selectionStart, edit->selectionLength);
}

void TExpressionForm::operatorActivated(int row)
{
    applyEdit(m_logic.insertOperator(m_memo->toPlainText(), row));
}

void TExpressionForm::fieldActivated(int row)
{
    if (row >= 0 && row < m_logic.fieldList().size())
        applyEdit(m_logic.insertField(m_memo->toPlainText(), m_logic.fieldList().at(row)));
}

void TExpressionForm::activeFieldClick()
{
    applyEdit(m_logic.insertActiveField(m_memo->toPlainText()));
}

void TExpressionForm::okClick()
{
    // Shift is read when OK fires, so holding it while clicking or pressing the button's
    // accelerator skips the check.
    const bool shift = QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
    const ExpressionOutcome outcome =
        m_logic.accept(m_memo->toPlainText(), shift, m_check->isChecked());
    if (outcome.accepted) {
        accept();
        return;
    }
    // On refusal the dialog stays open, and the failing span is selected before the message is
    // shown. For the byte limit that span is the whole text.
    selectInMemo(m_memo, outcome.selectionStart, outcome.selectionLength);
    showError(outcome.error, this);
}

void TExpressionForm::deleteClick()
{
    // Both the memo and the stored results are cleared before accept, so the caller gets true with
    // an empty DisplayText and SQLText.
    m_memo->clear();
    m_logic.clear();
    accept();
}

void TExpressionForm::tipsClick()
{
    QMessageBox::information(this, QStringLiteral("Tips"), QString::fromLatin1(kTips));
}

} // namespace dorvane
