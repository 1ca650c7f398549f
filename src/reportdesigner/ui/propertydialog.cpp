/*
 * Builds and runs the property dialog for one report component inside a TInputDLG shared with
 * other uses. PropertyForm supplies the items, and a tab is opened each time an item's tab name
 * changes. addItem maps each item kind to a dialog control. Lambdas installed on the dialog handle
 * the name check and the colour, look, expression, picture and rich text buttons. Validation and
 * OK both read the typed values of items bound to a property, and only OK applies them through the
 * form.
 */
#include "reportdesigner/ui/propertydialog.h"

#include "common/colors.h"
#include "common/errors.h"
#include "dialogs/inputdlg.h"
#include "dialogs/rtfeditor.h"
#include "report/ovqrlabel.h"
#include "report/reportelements.h"
#include "report/windows/stylesample.h"
#include "reportdesigner/propertyform.h"
#include "reportdesigner/reportdesignercontroller.h"
#include "reportengine/reportprintable.h"
#include "widgets/windowhelpers.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QPointer>
#include <QWidget>

namespace dorvane {

namespace {

// A component name may contain only the underscore, letters and digits.
const QString kNameChars =
    QStringLiteral("_qwertyuiopasdfghjklzxcvbnm0123456789ZXCVBNMASDFGHJKLQWERTYUIOP");
constexpr int kItemWidth = 300;
constexpr int kEditWidth = 150;
constexpr int kSampleWidth = 275;

// The look on the sample, captioned with its font's name when it has one.
void showLook(TStyleSample &sample, const LookRefs &refs)
{
    sample.setLook(refs);
    sample.setCaption(refs.font ? refs.font->name : QString());
}

QString pictureFilter()
{
    QStringList patterns;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    return QStringLiteral("Pictures (%1)").arg(patterns.join(u' '));
}

// Adds the control for one item under its key, seeded with the form's text for it. The colour and
// look kinds return early and so skip the shared enabled flag and hint set at the end.
void addItem(TInputDLG &dialog, const PropertyForm &form, const PropItem &item,
             const PropertyDialogOptions &options)
{
    const QString text = form.text(item.key);
    TDLGItem *added = nullptr;
    switch (item.kind) {
    case PropKind::Name:
        added = dialog.addEdit(item.key, item.caption, true, kEditWidth, kItemWidth, TDString,
                               kNameChars, text);
        break;
    case PropKind::Text:
        added = dialog.addEdit(item.key, item.caption, false, kEditWidth, kItemWidth, TDString,
                               QString(), text);
        break;
    case PropKind::Number: {
        TEditItem *edit = dialog.addEdit(
            item.key, item.caption, true, 80, kItemWidth, TDNumeric,
            QStringLiteral("-0123456789") + dialog.formatSettings().decimalSeparator, text);
        edit->decimals = 3;
        added = edit;
        break;
    }
    case PropKind::Integer:
        // The spin's bounds are the item's min and max truncated to int. Its start value is parsed
        // from the text and is 0 when the text is not a number.
        added = dialog.addSpin(item.key, item.caption, int(item.min), int(item.max), text.toInt(),
                               kItemWidth, 60);
        break;
    case PropKind::Check:
    case PropKind::InvertedCheck:
        // Both check kinds start ticked only when the form's text is exactly "1".
        added = dialog.addCheck(item.key, item.caption, kItemWidth, text == QLatin1String("1"));
        break;
    case PropKind::Choice:
    case PropKind::Field:
        added = dialog.addCombo(item.key, item.caption, false, true, kEditWidth, kItemWidth, text,
                                item.choices.join(u';'));
        break;
    case PropKind::Color:
        // This returns at once, so the item's enabled flag and hint are not applied to the colour
        // row.
        dialog.addColorRow(item.key, item.caption, form.color(item.key), 60, 150, 22, 215);
        return;
    case PropKind::Expression: {
        added = dialog.addEdit(item.key, item.caption, false, 220, kItemWidth, TDString, QString(),
                               text);
        TButtonItem *builder = dialog.addButton(QStringLiteral("ExprBtn"), QStringLiteral("..."),
                                                QPixmap(), true, 22, 30);
        // The "..." button is enabled only when a builder was supplied, and otherwise its hint
        // explains why it is disabled.
        builder->enabled = bool(options.expressionBuilder);
        if (!builder->enabled)
            builder->setHint(QStringLiteral("Expression builder\n(this program has no window for "
                                            "it)"));
        break;
    }
    case PropKind::Picture:
    case PropKind::Lines:
        added = dialog.addButton(item.key, item.caption, QPixmap(), false, 25, 120);
        break;
    case PropKind::Heading:
        added = dialog.addLabel(item.key, item.caption);
        break;
    case PropKind::Sample:
        added = dialog.addPanel(item.key, QString(), colors::clSilver, 40, kSampleWidth);
        break;
    case PropKind::Look: {
        TButtonItem *look = dialog.addButton(item.key, item.caption, QPixmap(), true, 22, 30);
        look->enabled = bool(options.editLook);
        if (!look->enabled)
            look->setHint(QStringLiteral("Visual properties\n(this program has no window for "
                                         "it)"));
        return;
    }
    }
    if (!added)
        return;
    added->enabled = item.enabled;
    if (!item.hint.isEmpty()) {
        added->setHint(item.hint);
        added->showHint = true;
    }
}

} // namespace

bool runPropertyDialog(ReportDesignerController &designer, ReportComponent &component,
                       TInputDLG &dialog, const QStringList &fields,
                       const PropertyDialogOptions &options)
{
    PropertyForm form(designer, component, fields, dialog.formatSettings());
    // The dialog is shared, so the previous items and handlers are cleared before this component's
    // items are added.
    dialog.clear();
    dialog.clearEvents();
    dialog.afterCreateCtrl = nullptr;
    dialog.setFormCaption(form.windowCaption());
    dialog.setCaption(form.windowCaption());
    QString tab;
    for (const PropItem &item : form.items()) {
        // A tab starts whenever an item's tab differs from the one before, so the items of one tab
        // must come together. Because tab starts empty, the first item opens a tab unless its own
        // tab name is empty.
        if (item.tab != tab) {
            tab = item.tab;
            dialog.addTab(tab);
        }
        addItem(dialog, form, item, options);
    }

    // Collects the dialog's current text, keyed by item key, for each item bound to a property
    // whose control exists. Validation and OK both use it.
    auto typed = [&form, &dialog] {
        QHash<QString, QString> values;
        for (const PropItem &item : form.items()) {
            if (!item.property.isEmpty() && dialog.hasItem(item.key))
                values.insert(item.key, dialog.asString(item.key));
        }
        return values;
    };

    QPointer<TStyleSample> sample;
    // When the dialog creates the control named VPROPSPanel (compared case-insensitively), a style
    // sample is inset into it and shows the form's look. sample is a QPointer, so later uses find
    // it null if that widget is gone.
    dialog.afterCreateCtrl = [&form, &sample](TInputDLG &, const QString &name, QWidget *control,
                                              TDLGItem &) {
        if (name.compare(QLatin1String("VPROPSPanel"), Qt::CaseInsensitive) != 0 || !control)
            return;
        sample = TStyleSample::insetInto(control);
        sample->setObjectName(QStringLiteral("VPROPSSample"));
        showLook(*sample, form.lookRefs());
    };
    // Leaving the CTRLNAME control hands its new value to the designer's checkRename.
    dialog.onCtrlExit = [&designer, &component](TInputDLG &, QWidget *, const QString &value,
                                                const QString &name) {
        if (name == QLatin1String("CTRLNAME"))
            designer.checkRename(component, value);
    };
    dialog.onCtrlClick = [&](TInputDLG &dlg, QWidget *control, const QString &,
                             const QString &name) {
        QWidget *parent = control ? control->window() : nullptr;
        if (name.endsWith(QLatin1String("BUTTON"))) {
            // A name ending in "BUTTON" is treated as a colour button, and chopping those six
            // characters gives the item key: "XBUTTON" gives "X".
            const QString key = name.chopped(6);
            const PropItem *item = form.item(key);
            if (!item || item->kind != PropKind::Color)
                return;
            const QColor start = toQColor(form.color(item->key));
            // The caller's colour picker is used when one is supplied, otherwise Qt's colour
            // dialog. An invalid colour from Qt's dialog, which means cancelled, becomes nullopt.
            const std::optional<QColor> chosen = options.askColor ? options.askColor(parent, start)
                                                                  : [&]() -> std::optional<QColor> {
                const QColor c = QColorDialog::getColor(start, parent);
                return c.isValid() ? std::optional<QColor>(c) : std::nullopt;
            }();
            if (!chosen)
                return;
            form.setColor(item->key, fromQColor(*chosen));
            // The panel beside the button is repainted with the colour read back from the form,
            // not with the chosen QColor.
            if (QWidget *panel = dlg.controlByName(item->key + QLatin1String("Panel")))
                setBackgroundColor(panel, toQColor(form.color(item->key)));
        } else if (name == QLatin1String("VPROPSBTN") && options.editLook) {
            // The look window edits the form's look; the dialog's OK applies it.
            if (options.editLook(form.lookRefs(), form.lookWindow()) && sample)
                showLook(*sample, form.lookRefs());
        } else if (name == QLatin1String("EXPRBTN") && options.expressionBuilder) {
            // The builder starts from the Expr control's current text, and its result is written
            // back only when it returns a value.
            if (const auto built =
                    options.expressionBuilder(fields, dlg.getCtrlValue(QStringLiteral("Expr"))))
                dlg.setCtrlValue(QStringLiteral("Expr"), *built);
        } else if (name == QLatin1String("IMAGEBTN")) {
            const QString path =
                options.askPictureFile
                    ? options.askPictureFile(parent)
                    : QFileDialog::getOpenFileName(parent, QStringLiteral("Open picture"),
                                                   QString(), pictureFilter());
            // An empty path means cancelled and leaves the picture unchanged.
            if (!path.isEmpty())
                form.setPicture(readPictureFile(path));
        } else if (name == QLatin1String("RTFLINES")) {
            QStringList lines = form.lines();
            bool taken = false;
            if (options.editLines) {
                taken = options.editLines(parent, lines);
            } else {
                TRTFEditor editor(parent);
                taken = editor.EditLines(lines, 2);
            }
            // The form's lines change only when the editor reports them taken.
            if (taken)
                form.setLines(lines);
        }
    };
    // Each validation hands the current typed values to form.changes. typed is captured by copy,
    // but its own captures still refer to form and dialog.
    dialog.onValidate = [&form, typed](TInputDLG &) { form.changes(typed()); };

    const bool ok = dialog.execute();
    // The handlers are removed right after execute because they refer to form, sample, fields and
    // options, which end with this call.
    dialog.clearEvents();
    dialog.afterCreateCtrl = nullptr;
    // Only on OK are the typed values, read from the dialog's final state, applied through the
    // form to the designer.
    if (ok)
        form.apply(designer, typed());
    return ok;
}

} // namespace dorvane
