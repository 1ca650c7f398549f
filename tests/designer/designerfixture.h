#pragma once

// A designer over a real database with the context the desktop gives it,
// and a user who answers from a script.  Criteria the script types are
// checked and written by the condition window's rules, as the window does.

#include "common/errors.h"
#include "designer/designercontroller.h"
#include "designer/designerdialogs.h"
#include "designer/propforms.h"
#include "designer/qbegrid.h"
#include "dialogs/expressionformlogic.h"
#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/session.h"
#include "querydoc/columnstyleeditor.h"
#include "querydoc/tolmarcalculator.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/tolmardocs.h"
#include "querydoc/tolmartable.h"
#include "querydoc/transferclass.h"

#include <QBuffer>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>

namespace dorvane::test {

// The answers of a user, taken in order; a question without an answer
// left is a cancel.  Every question asked is recorded.
class ScriptedDialogs : public DesignerDialogs
{
public:
    std::deque<bool> confirms;
    std::deque<QString> names;
    std::deque<int> choices;
    std::deque<CaptionAnswer> captions;
    // The values typed into each property form, item name and value text,
    // in the order typed; each one's change event fires as it is typed.
    std::deque<QList<std::pair<QString, QString>>> forms;
    std::deque<QString> sqlDefinitions; // typed into "Definition of calculated field"
    bool formsThere = true;
    // What the user does in each "Column properties" window, on the
    // window's own editor; then OK (a refusal passes on).
    std::deque<std::function<void(ColumnStyleEditor &)>> columnStyles;
    bool columnStyleThere = true;
    std::deque<QString> criteria;                               // typed into the condition window
    std::deque<std::pair<std::vector<int>, int>> activeChoices; // row order, chosen row
    QStringList asked;
    QStringList informed;
    CriteriaRequest lastCriteria;
    QStringList lastFormItems; // what the last form showed: its dump
    QString lastSqlDefinition; // the definition the last one started from
    ChoiceRequest lastChoice;

    bool confirm(const QString &message, BoxKind) override
    {
        asked << message;
        return take(confirms).value_or(false);
    }
    void inform(const QString &message) override { informed << message; }
    std::optional<QString> askDocumentName() override
    {
        asked << QStringLiteral("Document name");
        return take(names);
    }
    std::optional<ActiveDocumentAnswer>
    chooseActiveDocument(const std::vector<TTolmarDoc *> &documents, TTolmarDoc *) override
    {
        asked << QStringLiteral("Active document");
        const auto answer = take(activeChoices);
        if (!answer)
            return std::nullopt;
        ActiveDocumentAnswer result;
        for (int row : answer->first)
            result.order.push_back(documents.at(size_t(row)));
        result.chosen = result.order.at(size_t(answer->second));
        return result;
    }
    std::optional<int> askChoice(const ChoiceRequest &request) override
    {
        asked << request.formCaption;
        lastChoice = request;
        return take(choices);
    }
    std::optional<CaptionAnswer> askCaption(const QString &title, const QString &,
                                            const QString &) override
    {
        asked << QStringLiteral("Column caption ") + title;
        return take(captions);
    }
    // The form as the window runs it: values typed, events fired, then
    // applied; a refusal passes on as the window would show it.
    bool runForm(PropForm &form) override
    {
        asked << form.formCaption();
        lastFormItems = form.dump();
        const auto typed = take(forms);
        if (!typed)
            return false;
        for (const auto &[name, value] : *typed) {
            form.setValue(name, value);
            form.changed(name);
        }
        form.apply();
        return true;
    }
    bool hasForms() const override { return formsThere; }
    bool editColumnStyle(TColStyle &style, TTolmarDoc &doc) override
    {
        asked << QStringLiteral("Column properties");
        const auto edit = take(columnStyles);
        if (!edit)
            return false;
        ColumnStyleEditor editor(style, doc);
        (*edit)(editor);
        editor.commit();
        return true;
    }
    bool hasColumnStyle() const override { return columnStyleThere; }
    std::optional<QString> defineSqlCalculated(TTolmarDoc &, const QString &current) override
    {
        asked << QStringLiteral("Definition of calculated field");
        lastSqlDefinition = current;
        return take(sqlDefinitions);
    }
    bool hasSqlDefinition() const override { return true; }
    std::optional<CriteriaAnswer> editCriteria(const CriteriaRequest &request) override
    {
        asked << QStringLiteral("Criteria ") + request.fieldText;
        lastCriteria = request;
        const std::optional<QString> typed = take(criteria);
        if (!typed)
            return std::nullopt;
        ExpressionFormLogic logic;
        QList<ConditionField> fields;
        for (const CriteriaField &f : request.fields)
            fields.append({f.name, f.type});
        logic.setDocumentFields(fields);
        logic.setTrueFalse(request.trueFalse);
        logic.open(request.fieldText, request.currentText);
        if (typed->isEmpty()) {
            logic.clear();
        } else {
            const ExpressionOutcome outcome = logic.accept(*typed, false, true);
            if (!outcome.accepted)
                throw Error(outcome.error);
        }
        return CriteriaAnswer{logic.displayText(), logic.sqlText()};
    }

private:
    template <typename T> static std::optional<T> take(std::deque<T> &queue)
    {
        if (queue.empty())
            return std::nullopt;
        T value = queue.front();
        queue.pop_front();
        return value;
    }
};

// The designer of one desktop on one database.
struct DesignerFixture
{
    Session session;
    Database database{&session};
    QStringList tableNames;
    TTransferClass context;
    ScriptedDialogs dialogs;
    std::unique_ptr<DesignerController> designer;

    DesignerFixture(const QString &driverName, const QStringList &params)
    {
        registerBuiltinDrivers(session.drivers());
        database.setDriverName(driverName);
        database.setParams(params);
        database.setLoginPrompt(false);
        database.connect();
        context.Database = &database;
        context.TableNames = &tableNames;
        designer = std::make_unique<DesignerController>(&context, &dialogs);
        designer->ShowDesigner(true);
    }

    TTolmarDoc &doc() const { return *designer->activeDoc(); }
    QbeGridController &grid() const { return designer->grid(); }

    TTolmarTable *place(const QString &name) const { return designer->AddTableFromCombo(name); }
    static int fieldIndex(const TTolmarTable *table, const QString &field)
    {
        for (int i = 0; i < table->FieldCount(); ++i) {
            if (table->Fields(i)->FieldName.compare(field, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }
    TTolmarColumn *column(TTolmarTable *table, const QString &field) const
    {
        return designer->AddFieldColumn(table, fieldIndex(table, field));
    }
    int gridColumn(const TTolmarColumn *column) const { return grid().gridColumnOf(column); }

    // A local calculated column whose program reads the named columns.
    TTolmarColumn *program(const QString &name, const QStringList &reads, const QString &text) const
    {
        TTolmarColumn *c = doc().AddColumn();
        c->FieldName = name;
        c->ColumnId = name;
        c->Visible = true;
        c->SetKind(TTolmarColumn::LocalCalculated);
        c->SetTableName(QStringLiteral("LOCAL"));
        c->DataType = fieldTypeCode(FieldType::Float);
        TTolmarCalculator *calc = c->Calculator();
        calc->SetVars(QStringList{QStringLiteral("Result")} + reads);
        calc->SetFields(reads);
        calc->SetAggFunctions({"SUM", "COUNT", "AVG", "MIN", "MAX"});
        calc->SetExpression(text);
        grid().RebuildGrid(c);
        return c;
    }

    // The whole workspace as its stream writes it.
    QByteArray streamBytes() const
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        designer->docs().SaveToStream(buffer, QStringLiteral("SHOP"));
        return buffer.data();
    }

    // One row of the grid, its query columns' texts joined by "|".
    QString gridRow(int row) const
    {
        QStringList cells;
        for (int c = 1; c < grid().columnCount(); ++c)
            cells << (row == QbeGridController::VisibleRow ? QString::number(grid().isChecked(c))
                                                           : grid().cellText(c, row));
        return cells.join(u'|');
    }
};

} // namespace dorvane::test
