/*
 * Builds a fixed-layout modal dialog for editing a report expression. The field list, the function
 * list and a grid of operator buttons all feed ExpressionBuilder::insert, which returns the new
 * text and the span to select in the memo. OK runs ExpressionBuilder::check on the memo's text.
 * Only a passing text is stored in m_result and accepts the dialog; otherwise the failing span is
 * selected and the error is shown. runExpressionBuilder wraps exec and turns anything but Accepted
 * into no value.
 */
#include "preview/expressionbuilderform.h"

#include "common/fontspec.h"
#include "widgets/errorguard.h"
#include "widgets/memoedit.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

namespace dorvane {

namespace {

constexpr int kRowHeight = 16;
constexpr int kOperatorColumns = 6;

// Rows are added in the order of items, so a row's index is also the item's index in the builder's
// list, which the double-click handlers rely on.
QListWidget *makeList(QWidget *parent, const char *name, const QRect &geometry,
                      const QList<BuilderItem> &items)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setGeometry(geometry);
    list->setUniformItemSizes(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const BuilderItem &item : items) {
        auto *row = new QListWidgetItem(item.text, list);
        // Width 0 leaves the width to the view; with uniform item sizes every row is kRowHeight
        // pixels tall.
        row->setSizeHint(QSize(0, kRowHeight));
    }
    return list;
}

} // namespace

// The window flags give a title bar without the default window buttons. Every widget sits at fixed
// coordinates inside the fixed 620 by 300 size, so changing the size means moving them too.
ExpressionBuilderForm::ExpressionBuilderForm(const QStringList &fields, const QString &text,
                                             QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_builder(fields)
{
    setWindowTitle(QStringLiteral("Expression"));
    setFont(FontSpec().toQFont());
    setFixedSize(620, 300);

    auto label = [this](const QString &text, int x) {
        auto *l = new QLabel(text, this);
        l->setGeometry(x, 4, 180, 16);
    };
    label(QStringLiteral("Fields:"), 8);
    m_fields = makeList(this, "fields", QRect(8, 22, 180, 236), m_builder.fields());
    label(QStringLiteral("Functions:"), 196);
    m_functions = makeList(this, "functions", QRect(196, 22, 180, 236), m_builder.functions());
    label(QStringLiteral("Expression:"), 384);
    m_memo = new QPlainTextEdit(text, this);
    m_memo->setObjectName(QStringLiteral("expression"));
    m_memo->setGeometry(384, 22, 228, 160);
    // The caret starts after the given text, so the first insertion appends to it.
    m_memo->moveCursor(QTextCursor::End);

    const QList<BuilderItem> &operators = m_builder.operators();
    for (int i = 0; i < operators.size(); ++i) {
        auto *b = new QPushButton(operators.at(i).text, this);
        b->setObjectName(QStringLiteral("operator%1").arg(i));
        // Six buttons per row, 38 pixels apart across and 24 down: operator 7 goes to column 1,
        // row 1, at (422, 212).
        b->setGeometry(384 + (i % kOperatorColumns) * 38, 188 + (i / kOperatorColumns) * 24, 36,
                       22);
        b->setAutoDefault(false);
        // Clicking leaves focus in the memo, and with it the caret position that insert reads.
        b->setFocusPolicy(Qt::NoFocus);
        // The lambda holds its own copy of this operator's item, taken at connect time.
        connect(b, &QPushButton::clicked, this,
                guarded(this, [this, item = operators.at(i)] { insert(item); }));
        m_operators.append(b);
    }

    auto button = [this](const QString &text, const char *name, int x) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(x, 266, 80, 27);
        b->setAutoDefault(false);
        return b;
    };
    m_ok = button(QStringLiteral("&OK"), "ok", 446);
    m_cancel = button(QStringLiteral("&Cancel"), "cancel", 532);

    connect(m_fields, &QListWidget::itemDoubleClicked, this,
            guarded(this, [this](QListWidgetItem *item) {
                // A row outside the list gives QList::value's default-constructed item, and insert
                // ignores any item whose text is empty.
                insert(m_builder.fields().value(m_fields->row(item)));
            }));
    connect(m_functions, &QListWidget::itemDoubleClicked, this,
            guarded(this, [this](QListWidgetItem *item) {
                insert(m_builder.functions().value(m_functions->row(item)));
            }));
    connect(m_ok, &QPushButton::clicked, this, guarded(this, &ExpressionBuilderForm::okClick));
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_memo->setFocus();
}

ExpressionBuilderForm::~ExpressionBuilderForm() = default;

void ExpressionBuilderForm::insert(const BuilderItem &item)
{
    if (item.text.isEmpty())
        return;
    const BuilderEdit edit =
        ExpressionBuilder::insert(m_memo->toPlainText(), m_memo->textCursor().position(), item);
    m_memo->setPlainText(edit.text);
    selectInMemo(m_memo, edit.selectionStart, edit.selectionLength);
}

void ExpressionBuilderForm::okClick()
{
    const QString text = m_memo->toPlainText();
    const ExpressionCheck check = m_builder.check(text);
    if (check.accepted) {
        // m_result is set only here, so a cancelled dialog leaves it empty.
        m_result = text;
        accept();
        return;
    }
    selectInMemo(m_memo, check.selectionStart, check.selectionLength);
    showError(check.error, this);
}

std::optional<QString> runExpressionBuilder(const QStringList &fields, const QString &text,
                                            QWidget *parent)
{
    // Cancel or Escape gives no value at all, which callers can tell apart from an accepted empty
    // expression.
    ExpressionBuilderForm form(fields, text, parent);
    if (form.exec() != QDialog::Accepted)
        return std::nullopt;
    return form.result();
}

} // namespace dorvane
