#include "dialogs/promptsqlparams.h"

#include "common/fontspec.h"
#include "dialogs/inputdlg.h"

namespace dorvane {

namespace {

TEditDataType editTypeOf(SqlValueType type)
{
    switch (type) {
    case SqlValueType::Float:
    case SqlValueType::Integer:
        return TDNumeric;
    case SqlValueType::Date:
        return TDDate;
    case SqlValueType::String:
        break;
    }
    return TDString;
}

QString allowedCharsOf(SqlValueType type, const FormatSettings &fs)
{
    const QString digits = QStringLiteral("1234567890");
    switch (type) {
    case SqlValueType::Float:
        return digits + QLatin1Char('-') + fs.decimalSeparator;
    case SqlValueType::Integer:
        return digits + QLatin1Char('-');
    case SqlValueType::Date:
        return digits + fs.dateSeparator + fs.timeSeparator;
    case SqlValueType::String:
        break;
    }
    return QString();
}

QStringList fieldValues(TInputDLG &dialog, const SqlParamPrompt &prompt)
{
    QStringList values;
    for (const SqlParamField &field : prompt.fields())
        values << dialog.asString(field.itemName);
    return values;
}

} // namespace

bool PromptSqlParams(QString &sql, const QString &caption, SqlPromptMode mode,
                     const AfterCreateCtrlEvent &afterCreateCtrl, QStringList *rememberedValues,
                     QStringList *givenValues, const SqlLiteralStyle &style,
                     const FormatSettings &fs, QWidget *parent)
{
    const SqlParamPrompt prompt(sql, mode, rememberedValues ? *rememberedValues : QStringList(),
                                givenValues ? *givenValues : QStringList());
    if (!prompt.hasParams())
        return true;

    QStringList values;
    if (prompt.needsDialog()) {
        TInputDLG dialog(parent);
        dialog.setFormCaption(caption);
        dialog.setCaption(caption);
        dialog.setFormWidth(300);
        QFont title = dialog.titleFont();
        title.setBold(true);
        dialog.setTitleFont(title);
        dialog.setTitleColor(Qt::red);
        QFont controls(FontSpec::substituteFamily(QStringLiteral("Harnwick 2")));
        controls.setPixelSize(13);
        dialog.setCtrlFont(controls);
        dialog.setFormatSettings(fs);
        dialog.afterCreateCtrl = afterCreateCtrl;
        for (const SqlParamField &field : prompt.fields()) {
            TEditItem *edit = dialog.addEdit(field.itemName, field.prompt, field.required, 100, 300,
                                             editTypeOf(field.type), allowedCharsOf(field.type, fs),
                                             field.defaultText);
            edit->setHint(field.name);
        }
        // A value the SQL cannot take keeps the dialog open, like an empty
        // required field does.
        dialog.onValidate = [&](TInputDLG &d) {
            d.validateItems();
            prompt.rebuild(fieldValues(d, prompt), style, fs);
        };
        if (!dialog.execute())
            return false;
        values = fieldValues(dialog, prompt);
    }

    const QString result = prompt.rebuild(values, style, fs);
    if (mode == SqlPromptMode::List && givenValues)
        *givenValues = prompt.givenWithAsked(*givenValues, values);
    if (rememberedValues)
        *rememberedValues = givenValues ? *givenValues : QStringList();
    sql = result;
    return true;
}

} // namespace dorvane
