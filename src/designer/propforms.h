#pragma once

#include "common/colors.h"
#include "report/cellstyle.h"
#include "report/lookeditor.h"
#include "report/reportelements.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dorvane {

class TPrintGroup;
class TTolmarColumn;
class TTolmarDoc;

// One item of a property form, as the input dialog shows it.  The value is
// the text the item holds: a check "0" or "1", a radio group its index (-1
// none selected), a combo its text, an edit its text with "." as the decimal
// separator, a spin its number, a memo its lines joined by a line feed, a
// colour "#rrggbb"; pages, labels, lines, list boxes, buttons and style
// panels hold none.
struct PropItem
{
    enum class Kind {
        Page,
        Check,
        Radio,
        Combo,
        Edit,
        Spin,
        Label,
        Line,
        Memo,
        ListBox,
        Button,
        StylePanel,
        Color
    };
    Kind kind = Kind::Label;
    QString name;    // matched without regard to case
    QString caption; // page, check, radio, combo, edit, spin caption; label text; button caption
    QString value;
    QStringList choices; // radio, combo (limitToList: only these), list box lines
    bool required = false;
    bool limitToList = false;
    bool number = false;   // an edit of a number (data type 1), else text or integer
    int decimals = -1;     // a number edit's decimals; -1 as typed
    QString allowed;       // an edit's allowed characters; empty: any
    bool hasRange = false; // edit and spin: min .. max
    double min = 0;
    double max = 0;
    int width = 300;                  // of the whole item
    int editWidth = 100;              // the edit, combo or spin part
    int left = -1;                    // >= 0: placed at this x on the previous item's line
    int height = 0;                   // list box, button, panel height in pixels; 0 the default
    int lines = 0;                    // memo lines
    int lineStyle = 0;                // separator line: 0 lowered, 1 raised
    bool framed = false;              // memo
    TColor color = colors::clDefault; // label and memo colour
    QString hint;
    QString fontName; // memo font; empty the control font
    int fontSize = 0;
    int glyph = -1; // button picture of the hot image list; -1 none
    bool flat = false;
    bool enabled = true; // false: a window the program does not have
};

// Where a double click in a list box inserted its text: the memo item and
// the caret after the insertion.
struct TextInsertion
{
    QString memo;
    int caret = 0;
};

// A property dialog without its window: the items it shows, built from the
// model; the events of its controls; the check of its values and their
// commit.  A window (or dorvane-cli docprops) mirrors the items, writes the
// values the user changes back with setValue, calls changed() and shows
// what the form changed.  Nothing reaches the model before apply().
class PropForm
{
public:
    virtual ~PropForm();

    const QString &formCaption() const { return m_formCaption; }
    const QString &title() const { return m_title; }
    // The key prefix of this dialog's values in docprops: "global",
    // "group.N", "union.N", "column.COLUMNID", "calctype", "totals".
    const QString &keyPrefix() const { return m_keyPrefix; }

    const std::vector<PropItem> &items() const { return m_items; }
    PropItem *find(const QString &name);
    const PropItem *find(const QString &name) const;
    bool has(const QString &name) const { return find(name) != nullptr; }
    // Raise Error naming the item when it does not exist.
    QString value(const QString &name) const;
    void setValue(const QString &name, const QString &value);
    bool checked(const QString &name) const { return value(name) == u"1"; }

    // A control's value changed (check, radio, combo, edit, memo): the form
    // updates the values and choices of the items this touches.
    virtual void changed(const QString &name);
    // A double click on row `row` of a list box: text inserted into a memo
    // at the caret caretOf(memo) gives; nothing for other items.
    virtual std::optional<TextInsertion>
    doubleClicked(const QString &name, int row,
                  const std::function<int(const QString &memo)> &caretOf);
    // The first refusal of the values, in the dialog's order; empty when
    // they are acceptable.  Never changes the model.
    virtual QString validate() = 0;
    // validate(), then commits every value; a refusal raises Error with the
    // message and changes nothing; a commit that fails midway puts the
    // model back before the error passes on.
    virtual void apply() = 0;

    // "PREFIX.ITEM=value" for every item holding a value, in item order;
    // line feeds in memo values kept as "\n" escapes and backslashes as
    // "\\", so that every value stays on its line.
    QStringList dump() const;
    // A value as dump() wrote it, the escapes undone.
    static QString valueFromDump(const QString &text);
    // Whether an item of this kind holds a value (and so appears in dump()).
    static bool holdsValue(PropItem::Kind kind);

protected:
    PropForm(QString formCaption, QString title, QString keyPrefix);
    PropItem &add(PropItem item);
    void clearItems() { m_items.clear(); }

    // What the input dialog refuses before its OK handler runs, for every
    // item in order: a required value missing, a check not 0 or 1, a radio
    // index or a spin value out of bounds, a character an edit does not
    // allow, a number that does not read, a value outside its range, a
    // combo value not among the choices of a list-limited combo, a colour
    // not written #rrggbb.  The first refusal; empty when none.
    QString checkItems() const;
    // Keeps the values as built, for edited().
    void remember();
    // Whether the item's value differs from the one the form was built
    // with.  A number shown rounded is written back only when edited, so
    // that opening and confirming a form changes nothing.
    bool edited(const QString &name) const;
    // A number or integer item's value (after checkItems()).
    double number(const QString &name) const;
    int integer(const QString &name) const;
    // Writes the item's number into target only when the user edited it,
    // so that a value shown rounded is kept as stored.
    void takeEditedNumber(const QString &name, double &target) const;

private:
    QString m_formCaption;
    QString m_title;
    QString m_keyPrefix;
    std::vector<PropItem> m_items;
    QHash<QString, QString> m_built; // by name in lower case
};

// "Global properties": the document's TGeneralProps.
class GlobalPropsForm : public PropForm
{
public:
    explicit GlobalPropsForm(TTolmarDoc &doc);
    QString validate() override;
    void apply() override;

private:
    TTolmarDoc &m_doc;
};

// "Group properties": print group `index` (from 0) of the document.  The
// five styles are edited on copies (styles()) that apply() writes back.
class GroupPropsForm : public PropForm
{
public:
    GroupPropsForm(TTolmarDoc &doc, int index);
    QString validate() override;
    void apply() override;

    // The styles of the five style panels, edited by the style windows.
    struct Styles
    {
        TWGradientBand header;
        TWGradientBand data;
        TWGradientBand totals;
        TCellStyle counterTitle;
        TCellStyle counterData;
    };
    Styles &styles() { return m_styles; }
    // What a style button ("HeaderButton", ...) edits: the look of one of
    // styles(), the look window for it (the numbering cells' text looks,
    // the bands' other looks) and the panel that shows it; none for
    // another item.
    struct StyleLook
    {
        LookRefs refs;
        LookWindow window = LookWindow::Text;
        QString panel;
    };
    std::optional<StyleLook> styleLook(const QString &button);
    // The names of the document's query fields the "Expression..."
    // builder offers.
    QStringList expressionFields() const;

private:
    TTolmarDoc &m_doc;
    int m_index;
    Styles m_styles;
};

// "Union properties": the DISTINCT switch of union level `level`.
class UnionLevelForm : public PropForm
{
public:
    UnionLevelForm(TTolmarDoc &doc, int level);
    QString validate() override;
    void apply() override;

private:
    TTolmarDoc &m_doc;
    int m_level;
};

// Where the field properties read the database: the designer's table-combo
// items and a table's field names (an unreadable table raises the engine's
// error naming it).  Unset members read the document's database.
struct FieldPropsSources
{
    std::function<QStringList()> tables;
    std::function<QStringList(const QString &table)> fields;
};

// "Field properties" of one column: pages Calculation, Lookup options,
// Decoding, Program and SQL expression as the column's kind and type allow.
class FieldPropsForm : public PropForm
{
public:
    FieldPropsForm(TTolmarColumn &column, FieldPropsSources sources = {});
    void changed(const QString &name) override;
    std::optional<TextInsertion>
    doubleClicked(const QString &name, int row,
                  const std::function<int(const QString &memo)> &caretOf) override;
    QString validate() override;
    void apply() override;

    TTolmarColumn &column() const { return m_column; }
    // A node of the database structure's tree double clicked: a space and
    // the node's text (cut before the first "(", then before the first
    // ".") appended to "SQLExpr"; false when the form has no such item.
    bool appendStructureNode(const QString &nodeText);

private:
    // The program or statement test-compiled as the values have it.
    QString compileRefusal() const;

    TTolmarColumn &m_column;
    FieldPropsSources m_sources;
};

// "Local calculation": the Calculation page of the field properties alone,
// for the desktop's numeric column.
class TotalsForm : public PropForm
{
public:
    TotalsForm(TTolmarColumn &column, const QString &formCaption);
    QString validate() override;
    void apply() override;

private:
    TTolmarColumn &m_column;
};

// "Calculated field data type": of a new calculated column (column null:
// the kind is asked too, among `kinds`, 0 local and 1 SQL) or of an
// existing local calculated one.  apply() sets an existing column's type
// and size; for a new column it only keeps the answer: the caller makes
// the column after OK.
class CalcTypeForm : public PropForm
{
public:
    CalcTypeForm(TTolmarColumn *column, QList<int> kinds = {0});
    QString validate() override;
    void apply() override;

    struct Answer
    {
        int kind = 1;     // TTolmarColumn kind: 1 local, 2 SQL
        int dataType = 0; // engine field type code
        int size = 10;
    };
    const Answer &answer() const { return m_answer; }

private:
    TTolmarColumn *m_column;
    QList<int> m_kinds;
    Answer m_answer;
};

} // namespace dorvane
