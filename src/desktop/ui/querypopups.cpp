/*
 * Builds two things for the desktop: the lookup pop-up a column describes, and the parameter
 * prompt of a document's run. makeLookupPopup turns a LookupPopupDescription into either a list
 * area over decoded pairs or a grid area over a lookup table, then gives both kinds the same
 * common settings and ties the area to the master widget that owns it. promptDocumentParams
 * connects the document's database when it can, takes its literal style and hands PromptSqlParams
 * a hook that runs for each control the prompt makes. That hook matches an edit's hint against the
 * document's columns and attaches a completer filled by offeredValues.
 */
#include "desktop/ui/querypopups.h"

#include "common/errors.h"
#include "controls/dblookuparea.h"
#include "controls/lookuparea.h"
#include "dialogs/dlgitems.h"
#include "dialogs/promptsqlparams.h"
#include "engine/database.h"
#include "engine/field.h"
#include "engine/table.h"
#include "querydoc/lookupcontrol.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/transferclass.h"

#include <QApplication>
#include <QCompleter>
#include <QLineEdit>
#include <QLocale>
#include <QWidget>
#include <algorithm>

namespace dorvane {

namespace {

// At most this many values of a lookup table are offered to a parameter.
constexpr int kMaxOfferedValues = 1000;

// The column of a document a parameter's name refers to: its identifier or
// its source field, in capitals, when it decodes or looks up its values.
TTolmarColumn *lookupColumnNamed(const TTolmarDoc &doc, const QString &name)
{
    // Both sides are compared in capitals after trimming, so " code " matches a column "Code"; a
    // blank name matches nothing.
    const QString wanted = name.trimmed().toUpper();
    if (wanted.isEmpty())
        return nullptr;
    // Columns are tried in document order and the first match wins; a column that neither decodes
    // nor looks up is skipped even when its name matches.
    for (int i = 0; i < doc.ColumnCount(); ++i) {
        TTolmarColumn *column = doc.Columns(i);
        if (!column->Lookup.DoDecode && !column->Lookup.DoLookup)
            continue;
        if (column->ColumnId.toUpper() == wanted || column->FieldName.toUpper() == wanted)
            return column;
    }
    return nullptr;
}

// The values a column's pop-up offers: the decoded values, or the keys of
// its lookup table.
QStringList offeredValues(TTolmarColumn &column, Database *database)
{
    QStringList values;
    const LookupPopupDescription popup =
        describeLookupControl(column.Lookup, column.ColumnId, database);
    if (popup.kind == LookupPopupDescription::Kind::DecodeList) {
        // The loop starts at 1, so the first row is never offered; each later row gives only its
        // text before the first ";", so "A;Active" offers "A".
        for (qsizetype i = 1; i < popup.rows.size(); ++i)
            values << popup.rows[i].section(u';', 0, 0);
    } else if (popup.kind == LookupPopupDescription::Kind::TableLookup && popup.table) {
        Table &table = *popup.table;
        Field *key = table.findField(popup.keyField);
        // A key field the table lacks leaves the list empty rather than failing.
        if (!key)
            return values;
        // The walk moves the table's own cursor from its first record and stops at its end or at
        // kMaxOfferedValues keys, whichever comes first.
        for (table.first(); !table.eof() && values.size() < kMaxOfferedValues; table.next())
            values << key->asString();
    }
    return values;
}

} // namespace

QObject *makeLookupPopup(const LookupPopupDescription &popup, QObject *master,
                         const QString &masterField)
{
    auto *widget = qobject_cast<QWidget *>(master);
    // The area is parented to master, so a master that is no widget gets no pop-up at all.
    if (!widget)
        return nullptr;
    TCustomLookupArea *area = nullptr;
    switch (popup.kind) {
    case LookupPopupDescription::Kind::None:
        return nullptr;
    case LookupPopupDescription::Kind::DecodeList: {
        auto *list = new TLookupArea(widget);
        list->setLookupValues(popup.rows);
        list->setValuesColWidth(quint16(popup.valueWidth));
        list->setDescColWidth(quint16(popup.descriptionWidth));
        area = list;
        break;
    }
    case LookupPopupDescription::Kind::TableLookup: {
        auto *grid = new TDBLookupArea(widget);
        grid->setLookupDataSet(popup.table);
        grid->setLookupField(popup.keyField);
        grid->setLookupField2(popup.field2 ? popup.shownField : QString());
        area = grid;
        break;
    }
    }
    // The settings from here on are shared by both kinds of area.
    area->setObjectName(popup.name);
    area->setUseHeaderLine(popup.headLine);
    area->setLimitToLookup(popup.limit);
    // A height below 1 is raised to 1 before it is narrowed to 16 bits.
    area->setLookupHeight(quint16(std::max(popup.height, 1)));
    // The low byte is red, the next green and the third blue, so 0x336699 gives red 0x99, green
    // 0x66 and blue 0x33.
    area->setGridColor(QColor(int(popup.color & 0xFF), int((popup.color >> 8) & 0xFF),
                              int((popup.color >> 16) & 0xFF)));
    area->setLookupMasterField(masterField);
    area->setLookupMaster(widget);
    return area;
}

bool promptDocumentParams(TTolmarDoc &doc, QString &sql, const QString &caption,
                          QStringList *remembered, QStringList *given)
{
    Database *database = doc.Context ? doc.Context->Database : nullptr;
    SqlLiteralStyle literals;
    // Literals keep their default style when there is no database or when connecting leaves it
    // disconnected.
    if (database && !database->isConnected())
        database->connect();
    if (database && database->isConnected())
        literals = database->sqlStyle().literals;
    // PromptSqlParams calls this for each control it creates; only line edits whose item hint
    // names a decoded or looked-up column get values.
    const AfterCreateCtrlEvent offerLookups = [&doc, database](TInputDLG &, const QString &,
                                                               QWidget *control, TDLGItem &item) {
        auto *edit = qobject_cast<QLineEdit *>(control);
        TTolmarColumn *column = edit ? lookupColumnNamed(doc, item.hint()) : nullptr;
        if (!column)
            return;
        QStringList values;
        // Errors from opening the lookup are caught here so that one failing column does not stop
        // the whole prompt.
        try {
            values = offeredValues(*column, database);
        } catch (const Error &) {
            // A lookup table that cannot open offers nothing; the value is
            // typed.
            return;
        }
        // The completer is parented to the edit and matches the start of a value in any case; an
        // empty list still gets a completer.
        auto *completer = new QCompleter(values, edit);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        completer->setFilterMode(Qt::MatchStartsWith);
        edit->setCompleter(completer);
    };
    return PromptSqlParams(sql, caption, SqlPromptMode::List, offerLookups, remembered, given,
                           literals, FormatSettings::fromLocale(QLocale()),
                           QApplication::activeWindow());
}

} // namespace dorvane
