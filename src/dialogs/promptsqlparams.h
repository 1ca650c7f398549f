#pragma once

#include "common/displayformat.h"
#include "dbaccess/sqlparamdescriptors.h"
#include "sqltext/sqlliteral.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace dorvane {

class TInputDLG;
class TDLGItem;

using AfterCreateCtrlEvent =
    std::function<void(TInputDLG &, const QString &name, QWidget *control, TDLGItem &item)>;

// PromptSqlParams: asks for the values of the parameters written into an SQL
// text (see SqlParamPrompt for the syntax) and writes them in as literals of
// the database's kind.  Dialog mode asks for every parameter; list mode takes
// what it can from givenValues (NAME;value lines), asks for the rest and
// appends what it asked to givenValues.  After a successful run
// rememberedValues, which supplied the fields' default texts, becomes the
// given-values list.
//
// Returns true when the SQL may be run (no parameters, or the dialog was
// confirmed) and false when the user cancelled; sql and the lists change only
// on true.  Malformed parameters raise ConvertError.
bool PromptSqlParams(QString &sql, const QString &caption, SqlPromptMode mode,
                     const AfterCreateCtrlEvent &afterCreateCtrl, QStringList *rememberedValues,
                     QStringList *givenValues, const SqlLiteralStyle &style,
                     const FormatSettings &fs = FormatSettings::fromLocale(QLocale()),
                     QWidget *parent = nullptr);

} // namespace dorvane
