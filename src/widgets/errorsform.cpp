/*
 * A modal dialog that lists text lines in a read-only two-column table: column 0 is a narrow empty
 * margin and the lines sit in column 1. A footer shows the line count, next to Copy, Save and
 * Close buttons, and addButton can add more. setLines fills the table and calls fitRows, which
 * sets the text column's width and, when wrapping, each row's height; resize and show events call
 * fitRows again. Copy and Save use m_lines, the lines exactly as given, not the displayed items.
 */
#include "widgets/errorsform.h"

#include "common/errors.h"
#include "widgets/errorguard.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextStream>
#include <QVBoxLayout>

namespace dorvane {

TErrorsForm::TErrorsForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ErrorsForm"));
    setModal(true);
    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("ErrGrid"));
    m_grid->setColumnCount(2);
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setWordWrap(true);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_grid->setColumnWidth(0, 20);

    m_footer = new QLabel(this);
    auto *copy = new QPushButton(QStringLiteral("&Copy"), this);
    copy->setToolTip(QStringLiteral("Copy selected lines"));
    copy->setFlat(true);
    auto *save = new QPushButton(QStringLiteral("&Save"), this);
    save->setFlat(true);
    auto *close = new QPushButton(QStringLiteral("C&lose"), this);
    close->setFlat(true);
    // guarded shows an exception over this dialog instead of letting it leave the slot; saveTo's
    // Error reaches the user this way.
    connect(copy, &QPushButton::clicked, this, guarded(this, &TErrorsForm::copySelected));
    connect(save, &QPushButton::clicked, this, guarded(this, [this] {
                const QString name = QFileDialog::getSaveFileName(
                    this, QStringLiteral("Save"), QString(),
                    QStringLiteral("Text files (*.txt);;All files (*)"));
                if (name.isEmpty())
                    return;
                // A name without a suffix gets ".txt", so "log" becomes "log.txt", while "a.log"
                // is kept.
                saveTo(QFileInfo(name).suffix().isEmpty() ? name + QStringLiteral(".txt") : name);
            }));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    m_buttons = new QHBoxLayout;
    m_buttons->addWidget(m_footer, 1);
    m_buttons->addWidget(copy);
    m_buttons->addWidget(save);
    m_buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(m_buttons);
    resize(520, 360);
}

void TErrorsForm::setLines(const QStringList &lines, const QString &caption, bool wrap)
{
    m_lines = lines;
    m_wrap = wrap;
    setWindowTitle(caption);
    // The row count is set to the new size, so rows left from a longer earlier list disappear.
    m_grid->clearContents();
    m_grid->setRowCount(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        QString text = lines[i];
        // Tabs become eight spaces for display only; m_lines keeps them, so copying and saving
        // give the original text.
        text.replace(QLatin1Char('\t'), QStringLiteral("        "));
        m_grid->setItem(i, 1, new QTableWidgetItem(text));
    }
    m_footer->setText(QStringLiteral("Total lines: ") + QString::number(lines.size()));
    fitRows();
}

void TErrorsForm::ShowErrors(const QStringList &lines, const QString &caption, bool wrap)
{
    setLines(lines, caption, wrap);
    exec();
}

void TErrorsForm::fitRows()
{
    // The width is the grid's contents minus the scroll bar and a margin of 24, at least 40:
    // contents 500 with a 17-pixel bar give 459.
    const int width = std::max(40, m_grid->contentsRect().width() -
                                       m_grid->verticalScrollBar()->sizeHint().width() - 24);
    m_grid->setColumnWidth(1, width);
    // Without wrapping, the row heights are left as they are.
    if (!m_wrap)
        return;
    const QFontMetrics fm(m_grid->font());
    for (int i = 0; i < m_grid->rowCount(); ++i) {
        // Each row is measured by word-wrapping its text at width - 2 in a very tall rectangle; a
        // height under 2 becomes 10, and any other gets 3 pixels of padding.
        const QRect r = fm.boundingRect(QRect(0, 0, width - 2, 100000), Qt::TextWordWrap,
                                        m_grid->item(i, 1)->text());
        const int h = r.height();
        m_grid->setRowHeight(i, h < 2 ? 10 : h + 3);
    }
}

void TErrorsForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    fitRows();
}

void TErrorsForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The grid has its size only once the window is laid out for showing.
    layout()->activate();
    fitRows();
}

QStringList TErrorsForm::selectedLines() const
{
    QList<int> rows;
    for (const QModelIndex &index : m_grid->selectionModel()->selectedRows())
        rows.append(index.row());
    // selectedRows follows the selection order, so the rows are sorted to copy the lines in list
    // order.
    std::sort(rows.begin(), rows.end());
    QStringList out;
    for (int r : rows)
        out.append(m_lines.value(r));
    return out;
}

void TErrorsForm::copySelected() const
{
    // Lines are joined with CR LF.
    QApplication::clipboard()->setText(selectedLines().join(QStringLiteral("\r\n")));
}

void TErrorsForm::saveTo(const QString &fileName) const
{
    QFile f(fileName);
    // The error names the file and the reason; the guarded Save slot shows it.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        throw Error(QStringLiteral("Cannot create file %1: %2").arg(fileName, f.errorString()));
    QTextStream out(&f);
    for (const QString &line : m_lines)
        out << line << '\n';
}

QPushButton *TErrorsForm::addButton(const QString &text, const QString &hint)
{
    auto *button = new QPushButton(text, this);
    button->setToolTip(hint);
    button->setFlat(true);
    // After the footer and the buttons added before.
    m_buttons->insertWidget(1 + m_ownButtons++, button);
    return button;
}

QString TErrorsForm::footerText() const
{
    return m_footer->text();
}

} // namespace dorvane
