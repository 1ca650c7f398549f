/*
 * Shows a PropForm in a TInputDLG and keeps the two in step for one modal run. FormMirror builds
 * one dialog control per form item, then routes the dialog's change, click, double-click, show and
 * validate events to the form. After each form event, showAll copies changed values and choice
 * lists back into the dialog. Validation reads every value into the form and applies it, so run
 * reports success only when execute returned true and the validate handler reached its end.
 * Buttons open a color chooser, the calculation order editor, the database structure window, the
 * expression builder or a style's look editor, through the QueryWindows callbacks or the form's
 * subclass.
 */
#include "designer/ui/propformwindow.h"

#include "common/errors.h"
#include "designer/propforms.h"
#include "designer/ui/levelwindows.h"
#include "dialogs/dlgitems.h"
#include "dialogs/inputdlg.h"
#include "querydoc/querywindows.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/transferclass.h"
#include "report/windows/stylesample.h"
#include "widgets/windowhelpers.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QHash>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStyle>
#include <map>

namespace dorvane {

namespace {

using Kind = PropItem::Kind;

// Appended to the hint of every disabled item, whether the form disabled it or windowThere found
// no window, because build tests only the combined flag.
const QString kMissingWindow = QStringLiteral(" (this program has no window for it)");

// Parses a color name such as "#ff0000" or "red". A value QColor cannot parse falls back to white,
// so color rows and the color chooser always start from a valid color.
QColor colorOf(const QString &value)
{
    const QColor color(value);
    return color.isValid() ? color : QColor(Qt::white);
}

// The icons of the form's buttons, from the style: the calculation order is
// a list, the database structure a folder tree, the expression a page.
QPixmap glyphOf(const PropItem &item)
{
    // A negative glyph means no icon, 0 the folder icon, and any other value the detailed-view
    // icon.
    if (item.glyph < 0)
        return QPixmap();
    QStyle *style = QApplication::style();
    const QStyle::StandardPixmap picture =
        item.glyph == 0 ? QStyle::SP_DirIcon : QStyle::SP_FileDialogDetailedView;
    return style->standardIcon(picture).pixmap(16, 16);
}

// One run of a form in a dialog.
class FormMirror
{
public:
    FormMirror(PropForm &form, TInputDLG &dialog, const QueryWindows &windows)
        : m_form(form), m_dialog(dialog), m_windows(windows)
    {}

    // Clears the dialog first because a caller-kept dialog may still hold items and handlers from
    // an earlier form. The handlers capture this, so clearEvents after execute removes them before
    // the mirror is destroyed.
    bool run()
    {
        m_dialog.clear();
        m_dialog.clearEvents();
        m_dialog.setFormCaption(m_form.formCaption());
        m_dialog.setCaption(m_form.title());
        build();
        m_dialog.onCtrlChange = [this](TInputDLG &, QWidget *, const QString &value,
                                       const QString &name) { controlChanged(name, value); };
        m_dialog.onCtrlClick = [this](TInputDLG &, QWidget *, const QString &,
                                      const QString &name) { clicked(name); };
        m_dialog.onCtrlDblClk = [this](TInputDLG &, QWidget *control, const QString &,
                                       const QString &name) { doubleClicked(name, control); };
        m_dialog.onShow = [this](TInputDLG &) { showStylePanels(); };
        m_dialog.onValidate = [this](TInputDLG &dlg) {
            // The dialog's own checks (required items, ranges) come first.
            dlg.validateItems();
            // readAll comes before apply so the form checks the values as typed. If apply throws,
            // m_applied stays false.
            readAll();
            m_form.apply();
            m_applied = true;
        };
        const bool ok = m_dialog.execute();
        m_dialog.clearEvents();
        // The database structure window is not modal and may still be open. Its callback captures
        // this, so it is closed before the mirror ends.
        if (m_structure)
            m_structure->close();
        return ok && m_applied;
    }

private:
    // The dialog's text of a form value and back: numbers are typed with
    // the dialog's decimal separator.
    QString toDialog(const PropItem &item, const QString &value) const
    {
        // With a comma as separator, a stored "3.5" shows as "3,5", and fromDialog turns it back
        // into "3.5".
        if (item.kind == Kind::Edit && item.number)
            return QString(value).replace(u'.', m_dialog.formatSettings().decimalSeparator);
        return value;
    }
    QString fromDialog(const PropItem &item, const QString &value) const
    {
        if (item.kind == Kind::Edit && item.number)
            return QString(value).replace(m_dialog.formatSettings().decimalSeparator, u'.');
        // Memo text from the dialog may carry carriage returns. The form keeps lines split by a
        // bare \n, as add expects when it splits the value.
        if (item.kind == Kind::Memo)
            return QString(value).remove(u'\r');
        return value;
    }

    void build()
    {
        // previous is the last item that produced a control. Page and Color items return null and
        // are skipped, so a left offset joins the row of the control before them.
        const TDLGItem *previous = nullptr;
        for (const PropItem &item : m_form.items()) {
            TDLGItem *made = add(item);
            if (!made)
                continue;
            // A non-negative left places this control on the previous control's row at that
            // offset; the first control has no row to join.
            if (item.left >= 0 && previous)
                m_dialog.placeOnRow(made, previous, item.left);
            const bool enabled = item.enabled && windowThere(item);
            made->enabled = enabled;
            if (!item.hint.isEmpty() || !enabled)
                made->setHint(item.hint + (enabled ? QString() : kMissingWindow));
            if (!item.fontName.isEmpty())
                made->setFont(QFont(item.fontName, item.fontSize > 0 ? item.fontSize : 8));
            previous = made;
            // Choice lists are remembered by upper-cased name, so showAll can tell when a form
            // event replaced one and refill only that control.
            m_choices[item.name.toUpper()] = item.choices;
        }
    }

    // Whether the registry has the window a button opens.
    bool windowThere(const PropItem &item) const
    {
        // Only the style-look buttons of a group form depend on the registry; they are disabled
        // when no look editor is registered.
        auto *group = dynamic_cast<GroupPropsForm *>(&m_form);
        if (item.kind == Kind::Button && group && group->styleLook(item.name))
            return bool(m_windows.lookEditor);
        return true;
    }

    TDLGItem *add(const PropItem &item)
    {
        TInputDLG &d = m_dialog;
        const QString value = toDialog(item, item.value);
        switch (item.kind) {
        case Kind::Page:
            d.addTab(item.caption);
            return nullptr;
        case Kind::Check:
            // A value of "1" is checked; any other value, empty included, is unchecked.
            return d.addCheck(item.name, item.caption, item.width, item.value == u"1");
        case Kind::Radio:
            // An empty value selects no radio button (-1). The choices reach the dialog joined
            // with ';'.
            return d.addRadio(item.name, item.caption, item.required, item.width,
                              item.value.isEmpty() ? -1 : item.value.toInt(),
                              item.choices.join(u';'));
        case Kind::Combo: {
            TComboItem *combo = d.addCombo(item.name, item.caption, item.required, item.limitToList,
                                           item.editWidth, item.width, item.value, QString());
            combo->items = item.choices;
            return combo;
        }
        case Kind::Edit: {
            TEditItem *edit =
                d.addEdit(item.name, item.caption, item.required, item.editWidth, item.width,
                          item.number ? TDNumeric : TDString, item.allowed, value);
            // A negative decimals keeps the dialog's default.
            if (item.decimals >= 0)
                edit->decimals = item.decimals;
            if (item.hasRange)
                d.setEditLimits(item.name, true, true, item.min, item.max);
            return edit;
        }
        case Kind::Spin:
            // The spin bounds are min and max truncated to int.
            return d.addSpin(item.name, item.caption, int(item.min), int(item.max),
                             item.value.toInt(), item.width, item.editWidth);
        case Kind::Label:
            // clDefault falls back to the window text color.
            return d.addLabel(item.name, item.caption,
                              item.color == colors::clDefault ? colors::clWindowText : item.color);
        case Kind::Line:
            return d.addLine(item.lineStyle, item.width);
        case Kind::Memo: {
            TMemoItem *memo =
                d.addMemo(item.name, item.framed, std::max(item.lines, 1), item.width,
                          item.color == colors::clDefault ? colors::clWindow : item.color);
            // Each \n-separated line becomes a memo line; an empty value still adds one empty
            // line.
            for (const QString &line : item.value.split(u'\n'))
                d.addMemoLine(item.name, line);
            return memo;
        }
        case Kind::ListBox: {
            TListBoxItem *list = d.addListBox(item.name, QString(), false,
                                              item.height > 0 ? item.height : 50, item.width, -1);
            d.setListItems(item.name, item.choices);
            return list;
        }
        case Kind::Button:
            return d.addButton(item.name, item.caption, glyphOf(item), item.flat,
                               item.height > 0 ? item.height : 25, item.width);
        case Kind::StylePanel:
            // Panel names are kept so showStylePanels can inset samples once the dialog is shown.
            m_stylePanels << item.name;
            return d.addPanel(item.name, QString(), colors::clSilver,
                              item.height > 0 ? item.height : 50, item.width);
        case Kind::Color:
            // A color row returns no item, so build gives it no row placement, enabled state, hint
            // or font. Its name is kept so clicked can match "<name>Button" to it.
            d.addColorRow(item.name, item.caption, fromQColor(colorOf(item.value)), 100, 150, 25,
                          255);
            m_colors << item.name;
            return nullptr;
        }
        return nullptr;
    }

    // Every value of the dialog into the form.
    void readAll()
    {
        for (const PropItem &item : m_form.items()) {
            // Kinds that hold no value, and names without a dialog item, are skipped.
            if (PropForm::holdsValue(item.kind) && m_dialog.hasItem(item.name))
                m_form.setValue(item.name, fromDialog(item, m_dialog.getCtrlValue(item.name)));
        }
    }

    // What the form's event changed, into the dialog, without events.
    void showAll()
    {
        // Runs after every form event. Choice lists are refilled before values, so a combo's new
        // value is set against its new list. Values are written only where they differ, and
        // controlChanged ignores changes raised while the dialog writes.
        for (const PropItem &item : m_form.items()) {
            if (!m_dialog.hasItem(item.name))
                continue;
            QStringList &known = m_choices[item.name.toUpper()];
            if (known != item.choices) {
                known = item.choices;
                refillChoices(item);
            }
            if (!PropForm::holdsValue(item.kind))
                continue;
            const QString shown = toDialog(item, item.value);
            if (m_dialog.getCtrlValue(item.name) != shown)
                m_dialog.setCtrlValue(item.name, shown);
        }
    }

    void refillChoices(const PropItem &item)
    {
        if (item.kind == Kind::ListBox) {
            m_dialog.setListItems(item.name, item.choices);
            return;
        }
        // Combo choices live both on the dialog item and in the widget. The widget's signals are
        // blocked while it is refilled, and nothing is selected afterwards, leaving showAll to set
        // the value.
        auto *dlgItem = dynamic_cast<TComboItem *>(m_dialog.findItem(item.name));
        if (!dlgItem)
            return;
        dlgItem->items = item.choices;
        if (auto *combo = qobject_cast<QComboBox *>(m_dialog.controlByName(item.name))) {
            const QSignalBlocker quiet(combo);
            combo->clear();
            combo->addItems(item.choices);
            combo->setCurrentIndex(-1);
        }
    }

    void controlChanged(const QString &name, const QString &value)
    {
        const PropItem *item = m_form.find(name);
        // Changes raised while the dialog writes a value itself are ignored, so showAll never
        // re-enters the form's event.
        if (!item || !PropForm::holdsValue(item->kind) || m_dialog.writingValue())
            return;
        m_form.setValue(name, fromDialog(*item, value));
        // If the form's event throws, the dialog still shows whatever the form changed before the
        // error; the exception then goes on to the dialog.
        try {
            m_form.changed(name);
        } catch (...) {
            showAll();
            throw;
        }
        showAll();
    }

    int caretOf(const QString &memo) const
    {
        auto *edit = qobject_cast<QPlainTextEdit *>(m_dialog.controlByName(memo));
        // Returns 0 when the memo is not a plain text editor.
        return edit ? edit->textCursor().position() : 0;
    }

    void moveCaret(const TextInsertion &insertion)
    {
        // The form has already inserted text into its value; showAll puts it into the memo before
        // the caret moves.
        showAll();
        auto *edit = qobject_cast<QPlainTextEdit *>(m_dialog.controlByName(insertion.memo));
        if (!edit)
            return;
        QTextCursor cursor = edit->textCursor();
        // The caret is clamped to the text length: caret 40 in a 25-character memo lands at 25.
        cursor.setPosition(std::min<int>(insertion.caret, int(edit->toPlainText().size())));
        edit->setTextCursor(cursor);
        edit->setFocus();
    }

    void doubleClicked(const QString &name, QWidget *control)
    {
        auto *list = qobject_cast<QListWidget *>(control);
        // Only a double-click on a list box with a selected row acts.
        if (!list || list->currentRow() < 0)
            return;
        // readAll first, so the form inserts into the memo text as typed; caretOf tells it where
        // the caret stands.
        readAll();
        const auto insertion = m_form.doubleClicked(
            name, list->currentRow(), [this](const QString &memo) { return caretOf(memo); });
        if (insertion)
            moveCaret(*insertion);
    }

    void clicked(const QString &name)
    {
        // Names compare case-insensitively. A color's button is its name plus "Button", so a color
        // named "Back" matches "BACKBUTTON".
        const QString upper = name.toUpper();
        for (const QString &color : m_colors) {
            if (upper == (color + QLatin1String("Button")).toUpper())
                return chooseColor(color);
        }
        if (upper == u"CALCLIST1" || upper == u"CALCLIST2")
            return calculationOrder();
        if (upper == u"DBSTRUCTURE")
            return databaseStructure();
        if (upper == u"EXPRBTN")
            return expressionBuilder();
        // Any other button of a group form may be a style-look button.
        if (auto *group = dynamic_cast<GroupPropsForm *>(&m_form)) {
            if (const auto look = group->styleLook(name))
                return editStyle(*look);
        }
    }

    // A style's look in its look window; OK shows it in the style's panel.
    // The form's copy of the style changes: the group only at the form's
    // OK.
    void editStyle(const GroupPropsForm::StyleLook &look)
    {
        // Nothing happens without a registered look editor, or when the editor returns false.
        if (!m_windows.lookEditor || !m_windows.lookEditor(look.refs, look.window))
            return;
        // The sample exists only after showStylePanels; the QPointer is null if the sample was
        // destroyed.
        if (TStyleSample *sample = m_samples.value(look.panel.toUpper()))
            showStyle(*sample, look.panel);
    }

    void chooseColor(const QString &name)
    {
        readAll();
        const QColor chosen = QColorDialog::getColor(
            colorOf(m_form.value(name)), m_dialog.controlByName(name + QStringLiteral("Panel")));
        // A cancelled chooser returns an invalid color and changes nothing. Otherwise the form
        // gets the #rrggbb name and "<name>Panel" is repainted.
        if (!chosen.isValid())
            return;
        m_form.setValue(name, chosen.name());
        if (QWidget *panel = m_dialog.controlByName(name + QStringLiteral("Panel")))
            setBackgroundColor(panel, chosen);
    }

    void calculationOrder()
    {
        auto *field = dynamic_cast<FieldPropsForm *>(&m_form);
        // Only a field form whose column belongs to a document opens the calculation order editor,
        // parented to the CalcList1 control.
        if (field && field->column().Doc)
            runCalculationOrder(*field->column().Doc,
                                m_dialog.controlByName(QStringLiteral("CalcList1")));
    }

    void databaseStructure()
    {
        auto *field = dynamic_cast<FieldPropsForm *>(&m_form);
        TTolmarDoc *doc = field ? field->column().Doc : nullptr;
        Database *database = doc && doc->Context ? doc->Context->Database : nullptr;
        if (!database || !m_windows.databaseStructure)
            return;
        // A second click brings the open structure window forward instead of opening another.
        if (m_structure) {
            m_structure->raise();
            m_structure->activateWindow();
            return;
        }
        // Each node the window sends is appended to SQLExpr, and the caret moves to the
        // expression's end. Nodes that arrive while the dialog is not active are ignored.
        m_structure = m_windows.databaseStructure(
            *database, m_dialog.controlByName(QStringLiteral("DBStructure"))->window(),
            [this, field](const QString &node) {
                if (!m_dialog.isActive())
                    return;
                readAll();
                // A refused node leaves the dialog as it is.
                if (!field->appendStructureNode(node))
                    return;
                moveCaret({QStringLiteral("SQLExpr"),
                           int(field->value(QStringLiteral("SQLExpr")).size())});
            });
    }

    void expressionBuilder()
    {
        auto *group = dynamic_cast<GroupPropsForm *>(&m_form);
        if (!group || !m_windows.expressionBuilder)
            return;
        // readAll lets the builder start from the expression as typed. A result replaces the
        // expression and sets UseDefaultEx to 0; no result changes nothing.
        readAll();
        const auto text = m_windows.expressionBuilder(group->expressionFields(),
                                                      group->value(QStringLiteral("Expression")));
        if (!text)
            return;
        group->setValue(QStringLiteral("Expression"), *text);
        group->setValue(QStringLiteral("UseDefaultEx"), QStringLiteral("0"));
        showAll();
    }

    // A sample of each style in its panel, as the report will paint it.
    void showStylePanels()
    {
        // Style samples are made only for group forms, because showStyle casts the form to
        // GroupPropsForm.
        if (!dynamic_cast<GroupPropsForm *>(&m_form))
            return;
        for (const QString &name : m_stylePanels) {
            QWidget *panel = m_dialog.controlByName(name);
            if (!panel)
                continue;
            // Runs when the dialog is shown, once the panel widgets exist. Each sample is
            // registered by upper-cased panel name for editStyle.
            TStyleSample *sample = TStyleSample::insetInto(panel);
            sample->setObjectName(name + QStringLiteral("Sample"));
            m_samples.insert(name.toUpper(), sample);
            showStyle(*sample, name);
            sample->show();
        }
    }

    void showStyle(TStyleSample &sample, const QString &panel)
    {
        // The reference cast throws std::bad_cast on a non-group form; both callers reach it only
        // for group forms.
        GroupPropsForm::Styles &styles = dynamic_cast<GroupPropsForm &>(m_form).styles();
        const QString upper = panel.toUpper();
        // Counter panels show a cell style with a caption, while header, data and total panels
        // show a band style. Any other panel name is left unpainted.
        if (upper == u"COUNTERHPANEL") {
            sample.setCaption(QStringLiteral("Title"));
            sample.setCellStyle(styles.counterTitle);
        } else if (upper == u"COUNTERDPANEL") {
            sample.setCaption(QStringLiteral("1."));
            sample.setCellStyle(styles.counterData);
        } else if (upper == u"HEADERPANEL") {
            sample.setBandStyle(styles.header);
        } else if (upper == u"DATAPANEL") {
            sample.setBandStyle(styles.data);
        } else if (upper == u"TOTALPANEL") {
            sample.setBandStyle(styles.totals);
        }
    }

    PropForm &m_form;
    TInputDLG &m_dialog;
    const QueryWindows &m_windows;
    std::map<QString, QStringList> m_choices;
    QStringList m_colors;
    QStringList m_stylePanels;
    QHash<QString, QPointer<TStyleSample>> m_samples; // by panel name in capitals
    // The open database structure window, if any. The QPointer becomes null once the window is
    // destroyed, so the next click opens a new one.
    QPointer<QWidget> m_structure;
    // Set by the validate handler only after apply returns.
    bool m_applied = false;
};

} // namespace

void stylePropertyDialog(TInputDLG &dialog)
{
    dialog.setCaption3D(true);
    dialog.setShowCaption(true);
    dialog.setShowShortcuts(true);
    QFont title(QStringLiteral("Handel Gothic CE"), 14);
    title.setBold(true);
    dialog.setTitleFont(title);
    dialog.setTitleColor(Qt::red);
    dialog.setCtrlFont(QFont(QStringLiteral("MS Sans Serif"), 10));
    dialog.setFormWidth(300);
}

bool runPropForm(PropForm &form, TInputDLG &dialog, const QueryWindows &windows)
{
    // The mirror lives only for this call, and its handlers are removed from the dialog before the
    // call returns.
    return FormMirror(form, dialog, windows).run();
}

bool runPropForm(PropForm &form, const QueryWindows &windows, QWidget *parent)
{
    // The dialog belongs to this call and is destroyed when the call returns.
    TInputDLG dialog(parent);
    stylePropertyDialog(dialog);
    return runPropForm(form, dialog, windows);
}

} // namespace dorvane
