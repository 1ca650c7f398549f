/*
 * Answers the designer's questions through one reused TInputDLG, message boxes, the
 * calculated-column form and the expression form. Each input-dialog question calls prepare, adds
 * its items, runs execute and reads the values back by item name, returning nullopt when the
 * dialog is cancelled. Property dialogs and column styles are handed to the QueryWindows callbacks
 * given by setWindows; without those windows the has… queries report false. The database set by
 * setDatabase decides how criteria SQL writes literals and quotes names.
 */
#include "designer/ui/windowdialogs.h"

#include "designer/ui/calcform.h"
#include "dialogs/expressionform.h"
#include "dialogs/inputdlg.h"
#include "engine/database.h"
#include "expr/whereparser.h"
#include "querydoc/querywindows.h"
#include "querydoc/tolmardoc.h"
#include "widgets/windowhelpers.h"

#include <QHeaderView>
#include <QMessageBox>
#include <QTableWidget>

namespace dorvane {

// The parent is held in a QPointer, so it reads as null once that widget is destroyed.
WindowDialogs::WindowDialogs(TInputDLG &dialog, QWidget *parent)
    : m_dialog(dialog), m_parent(parent)
{}

void WindowDialogs::prepare(const QString &formCaption, const QString &title)
{
    // Clearing both items and events keeps the previous question's controls and callbacks out of
    // this one.
    m_dialog.clear();
    m_dialog.clearEvents();
    m_dialog.setFormCaption(formCaption);
    m_dialog.setCaption(title);
}

bool WindowDialogs::confirm(const QString &message, BoxKind kind)
{
    // Only Warning gets the warning icon; every other kind gets the information icon. No is the
    // default button.
    const QMessageBox::Icon icon =
        kind == BoxKind::Warning ? QMessageBox::Warning : QMessageBox::Information;
    return ConfirmBox(message, icon, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
                      m_parent) == QMessageBox::Yes;
}

void WindowDialogs::inform(const QString &message)
{
    QMessageBox::information(m_parent, QStringLiteral("Tolmar Designer"), message);
}

std::optional<QString> WindowDialogs::askDocumentName()
{
    prepare(QStringLiteral("Document name"), QStringLiteral("Document name"));
    m_dialog.addEdit(QStringLiteral("DocName"), QStringLiteral("Document name"), true, 150, 300,
                     TDString, QString(), QString());
    if (!m_dialog.execute())
        return std::nullopt;
    // The text is returned as entered and may be empty.
    return m_dialog.asString(QStringLiteral("DocName"));
}

std::optional<DesignerDialogs::ActiveDocumentAnswer>
WindowDialogs::chooseActiveDocument(const std::vector<TTolmarDoc *> &documents, TTolmarDoc *active)
{
    prepare(QStringLiteral("Active document"), QStringLiteral("Active document"));
    // The fixed column holds each row's place in the workspace, which binds
    // the row to its document whatever the captions are.
    QStringList rows;
    for (size_t i = 0; i < documents.size(); ++i) {
        QString caption = documents[i]->Props.Caption;
        // ';' separates cells and '@' separates rows in the string given to the grid, so both are
        // replaced in captions; "A;B@C" becomes "A,B C".
        caption.replace(u';', u',').replace(u'@', u' ');
        // E.g. "0;Sales" for the first document.
        rows << QString::number(i) + u';' + caption;
    }
    // Rows may be reordered in the grid; onValidate reads them back in their shown order.
    m_dialog.addLookupGrid(QStringLiteral("Active"), rows.join(u'@'), 100, 300, 250, 20, 1, 0, 2,
                           int(documents.size()), goRowSelect | goRowMoving);
    // When active is null or not in the list, this equals documents.size(), so onShow selects no
    // row.
    const int activeRow =
        int(std::find(documents.begin(), documents.end(), active) - documents.begin());
    ActiveDocumentAnswer answer;
    m_dialog.onShow = [activeRow](TInputDLG &dlg) {
        auto *grid = qobject_cast<QTableWidget *>(dlg.controlByName(QStringLiteral("Active")));
        if (!grid)
            return;
        grid->setColumnWidth(0, 15);
        if (activeRow >= 0 && activeRow < grid->rowCount())
            grid->setCurrentCell(activeRow, 1);
    };
    // Capturing by reference holds because execute runs inside this call, and clearEvents after it
    // drops both callbacks before these locals end.
    m_dialog.onValidate = [&answer, &documents](TInputDLG &dlg) {
        auto *grid = qobject_cast<QTableWidget *>(dlg.controlByName(QStringLiteral("Active")));
        if (!grid)
            return;
        answer.order.clear();
        for (int v = 0; v < grid->rowCount(); ++v) {
            // Shown row v maps to its logical row, whose column 0 holds the document's index; if
            // document 2 was moved to the top, v = 0 reads "2" and yields documents[2].
            const int row = grid->verticalHeader()->logicalIndex(v);
            answer.order.push_back(documents.at(size_t(grid->item(row, 0)->text().toInt())));
        }
        // With no current row the first logical row is the one chosen.
        const int current = std::max(grid->currentRow(), 0);
        answer.chosen = documents.at(size_t(grid->item(current, 0)->text().toInt()));
    };
    const bool ok = m_dialog.execute();
    m_dialog.clearEvents();
    // If onValidate never filled the order (no grid found), the answer is dropped even after OK.
    if (!ok || answer.order.size() != documents.size())
        return std::nullopt;
    return answer;
}

std::optional<int> WindowDialogs::askChoice(const ChoiceRequest &request)
{
    prepare(request.formCaption, request.title);
    m_dialog.addRadio(request.itemName, request.itemCaption, false, 300, request.index,
                      request.choices.join(u';'));
    if (!m_dialog.execute())
        return std::nullopt;
    return m_dialog.asInteger(request.itemName);
}

std::optional<DesignerDialogs::CaptionAnswer>
WindowDialogs::askCaption(const QString &title, const QString &caption, const QString &description)
{
    prepare(QStringLiteral("Column caption"), title);
    m_dialog.addEdit(QStringLiteral("Label"), QStringLiteral("Enter column caption"), false, 150,
                     300, TDString, QString(), caption);
    m_dialog.addLabel(QStringLiteral("DescLabel"), QStringLiteral("Column description"),
                      colors::clRed);
    m_dialog.addMemo(QStringLiteral("Desc"), true, 6, 300, colors::clWindow);
    // Each line of the description becomes one memo line.
    for (const QString &line : description.split(u'\n'))
        m_dialog.addMemoLine(QStringLiteral("Desc"), line);
    if (!m_dialog.execute())
        return std::nullopt;
    return CaptionAnswer{m_dialog.asString(QStringLiteral("Label")),
                         m_dialog.asString(QStringLiteral("Desc"))};
}

bool WindowDialogs::runForm(PropForm &form)
{
    // False when no callback is set, otherwise the callback's own result.
    return hasForms() && m_windows->propertyDialogs(form);
}

bool WindowDialogs::hasForms() const
{
    return m_windows && m_windows->propertyDialogs;
}

bool WindowDialogs::editColumnStyle(TColStyle &style, TTolmarDoc &doc)
{
    return hasColumnStyle() && m_windows->columnStyle(style, doc);
}

bool WindowDialogs::hasColumnStyle() const
{
    return m_windows && m_windows->columnStyle;
}

std::optional<QString> WindowDialogs::defineSqlCalculated(TTolmarDoc &doc, const QString &current)
{
    // Trimmed only when the form returned text; nullopt passes through.
    std::optional<QString> text = runCalcForm(doc, current, m_parent);
    if (text)
        *text = text->trimmed();
    return text;
}

bool WindowDialogs::hasSqlDefinition() const
{
    // Always true: the calculated-column form is built into this program.
    return true;
}

std::optional<DesignerDialogs::CriteriaAnswer>
WindowDialogs::editCriteria(const CriteriaRequest &request)
{
    TExpressionForm form(m_parent);
    // Without a database no SQL writer is set here.
    if (m_database) {
        const SqlStyle style = m_database->sqlStyle();
        // The style is copied into the lambda, so name quoting still works after this function
        // returns.
        form.SetSqlWriter(std::make_shared<LiteralWhereSqlWriter>(
            style.literals, [style](const QString &name) { return style.quoteName(name); }));
    }
    QList<ConditionField> fields;
    for (const CriteriaField &f : request.fields)
        fields.append({f.name, f.type});
    if (!form.EditForDocument(fields, request.trueFalse, request.fieldText, request.currentText))
        return std::nullopt;
    // Both texts come from the form: the one shown to the user and the SQL one.
    return CriteriaAnswer{form.DisplayText(), form.SQLText()};
}

} // namespace dorvane
