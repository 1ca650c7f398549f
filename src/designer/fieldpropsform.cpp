/*
 * Builds and applies three property forms over a column: the field properties (totals, lookup,
 * decoding and, for local calculated columns, the program and SQL expression of the calculator),
 * the totals alone, and the data type of a calculated field, new or existing. Each constructor
 * adds its items and then calls remember. validate gives the first refusal as text, and apply
 * raises that refusal before it writes anything. FieldPropsForm::apply copies the totals, lookup
 * and calculator first, puts them back if any later step throws, and then rethrows. changed and
 * doubleClicked keep dependent items in step while the user edits.
 */
#include "common/errors.h"
#include "dbaccess/fieldutils.h"
#include "designer/calcfieldtype.h"
#include "designer/propforms.h"
#include "designer/propitems.h"
#include "engine/fieldtype.h"
#include "engine/table.h"
#include "querydoc/lookupcontrol.h"
#include "querydoc/settingcheck.h"
#include "querydoc/tolmarcalculator.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/transferclass.h"

#include <algorithm>

namespace dorvane {

using namespace propitems;

namespace {

// Item names that the constructor, changed, validate and apply must spell alike; changed compares
// them ignoring case.
const QString kDecodeValues = QStringLiteral("DecodeValues");
const QString kLookupTable = QStringLiteral("LookupTable");
const QString kLookKey = QStringLiteral("LookKey");
const QString kLookRep = QStringLiteral("LookRep");
const QString kProgExpr = QStringLiteral("ProgExpr");
const QString kSqlExpr = QStringLiteral("SQLExpr");
const QString kIsProgram = QStringLiteral("IsProgram");
const QString kIsSqlExpr = QStringLiteral("IsSQLexpr");

// Compares data type codes by value; an empty list matches nothing.
bool isAnyOf(int code, std::initializer_list<int> codes)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Totals ---------------------------------------------------------------------------------

// The seven totals switches by item name.
struct TotalsSwitch
{
    const char *name;
    bool TLookupProps::*member;
};
// Each item name is also the name of the flag it sets, and TotalsState stores the flags by index
// in this same order.
constexpr TotalsSwitch kSwitches[] = {
    {"Sum", &TLookupProps::Sum},   {"Min", &TLookupProps::Min}, {"Max", &TLookupProps::Max},
    {"Avg", &TLookupProps::Avg},   {"Cnt", &TLookupProps::Cnt}, {"Null", &TLookupProps::Null},
    {"Zero", &TLookupProps::Zero},
};

// Numbers are totalled (an autoincrement is a key, not an amount), and so
// is any column SQL aggregates (groupings AVG to SUM).
bool hasCalculationPage(const TTolmarColumn &column)
{
    const FieldType type = fieldTypeFromCode(column.DataType);
    // A float column qualifies by its type alone, while a text or autoincrement column qualifies
    // only when its grouping is 2 or more.
    return (isNumericType(type) && type != FieldType::AutoInc) || column.Grouping() >= 2;
}

// The item names match kSwitches so that applyCalculation reads back what was shown; the print
// mode radio starts at the column's Reset index.
std::vector<PropItem> calculationItems(const TTolmarColumn &column)
{
    const TLookupProps &p = column.Lookup;
    return {
        page(QStringLiteral("Calculation")),
        check(QStringLiteral("Sum"), QStringLiteral("Sum column"), p.Sum),
        check(QStringLiteral("Min"), QStringLiteral("Find column minimum"), p.Min),
        check(QStringLiteral("Max"), QStringLiteral("Find column maximum"), p.Max),
        check(QStringLiteral("Avg"), QStringLiteral("Find average of column"), p.Avg),
        check(QStringLiteral("Cnt"), QStringLiteral("Count rows"), p.Cnt),
        check(QStringLiteral("Null"), QStringLiteral("Don`t count \"null\" values"), p.Null),
        check(QStringLiteral("Zero"), QStringLiteral("Don`t count zero values"), p.Zero),
        line(1),
        radio(QStringLiteral("Reset"), QStringLiteral("Totals print mode"),
              {QStringLiteral("Reset after print"), QStringLiteral("Cumulative"),
               QStringLiteral("Group default")},
              column.Reset()),
    };
}

// The switches and the print mode, or (without the page) no totals.
void applyCalculation(const PropForm &form, TTolmarColumn &column)
{
    // The Sum item stands for the whole page: a form built without it clears every switch and
    // leaves the print mode alone.
    const bool page = form.has(QStringLiteral("Sum"));
    for (const TotalsSwitch &s : kSwitches)
        column.Lookup.*s.member = page && form.checked(QString::fromLatin1(s.name));
    if (page)
        column.SetReset(form.value(QStringLiteral("Reset")).toInt());
}

struct TotalsState
{
    bool switches[std::size(kSwitches)];
    int reset;

    // Taken before apply writes anything, so that a failure can put the switches and the print
    // mode back together.
    explicit TotalsState(const TTolmarColumn &column) : reset(column.Reset())
    {
        for (size_t i = 0; i < std::size(kSwitches); ++i)
            switches[i] = column.Lookup.*kSwitches[i].member;
    }
    void restore(TTolmarColumn &column) const
    {
        for (size_t i = 0; i < std::size(kSwitches); ++i)
            column.Lookup.*kSwitches[i].member = switches[i];
        column.SetReset(reset);
    }
};

// Decoding -------------------------------------------------------------------------------

// The memo's lines as DecodeValues keeps them: "value;description"
// entries joined with ",".  Lines are numbered as the memo shows them;
// blank lines are left out.
struct DecodeEntries
{
    QString text;
    QString refusal;
};

DecodeEntries decodeEntries(const QString &memo)
{
    DecodeEntries result;
    QStringList entries;
    const QStringList lines = memo.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        // Carriage returns are dropped, so a memo with CRLF line ends is checked and stored the
        // same as one with LF.
        line.remove(u'\r');
        if (line.trimmed().isEmpty())
            continue;
        // The count includes blank lines, so the number matches the line the user sees.
        const QString where = QStringLiteral("Decoding line %1: ").arg(i + 1);
        if (line.count(u';') != 1) {
            result.refusal = where + QStringLiteral("use the format Value;Description");
            return result;
        }
        const qsizetype semicolon = line.indexOf(u';');
        if (line.left(semicolon).contains(u',')) {
            result.refusal = where + QStringLiteral("\",\" and \";\" are not allowed in a value");
            return result;
        }
        if (line.mid(semicolon + 1).contains(u',')) {
            result.refusal = where + QStringLiteral("\",\" is not allowed in a description");
            return result;
        }
        entries << line;
    }
    result.text = entries.join(u',');
    return result;
}

// The reverse of decodeEntries for the memo: "1;One,2;Two" shows as two lines, and an empty value
// shows as an empty memo.
QString decodeMemo(const QString &decodeValues)
{
    return decodeValues.isEmpty() ? QString() : decodeValues.split(u',').join(u'\n');
}

// Lookup ---------------------------------------------------------------------------------

// The column's lookup pop-up and table made again from its settings, for
// the desktop's grid; a table lookup opens its table on the database.
void rebuildLookup(TTolmarColumn &column)
{
    TTransferClass *context = column.Doc->Context;
    // A document without a context still gets its popup described, with no database; nothing is
    // built when there is no LookupBuilder.
    Database *database = context ? context->Database : nullptr;
    const LookupPopupDescription popup =
        describeLookupControl(column.Lookup, column.ColumnId, database);
    if (context && context->LookupBuilder)
        context->LookupBuilder(column, popup);
}

// Calculation of local calculated columns -----------------------------------------------------

// Programs compute integers, floats and dates.
bool hasProgramPage(const TTolmarColumn &column)
{
    return column.Kind() == TTolmarColumn::LocalCalculated &&
           isAnyOf(column.DataType,
                   {fieldTypeCode(FieldType::Integer), fieldTypeCode(FieldType::Float),
                    fieldTypeCode(FieldType::Date)});
}

// A list box entry: the column's name, then its caption when it has one.
QString fieldEntry(const TTolmarColumn &column)
{
    // Id and caption are joined by ':' so that entryName can cut the id back out: "F1:Total" gives
    // F1, and an entry without a caption is the id itself.
    return column.Caption.isEmpty() ? column.ColumnId : column.ColumnId + u':' + column.Caption;
}

QString entryName(const QString &entry)
{
    return entry.section(u':', 0, 0);
}

QStringList programFieldEntries(const TTolmarColumn &column)
{
    QStringList entries;
    // The entries list the fields that defaultProgramNames gives for the column, in its order.
    for (const QString &id : defaultProgramNames(column).fields)
        entries << fieldEntry(*column.Doc->FindColumn(id));
    return entries;
}

// Statements read the other shown columns of simple types: text, numbers,
// booleans, dates and times (codes 1 to 11, and 14, the autoincrement).
QStringList sqlFieldEntries(const TTolmarColumn &column)
{
    QStringList entries;
    const TTolmarDoc &doc = *column.Doc;
    for (int i = 0; i < doc.ColumnCount(); ++i) {
        const TTolmarColumn *other = doc.Columns(i);
        // The column itself, hidden columns and columns above union level 0 are not offered.
        if (other == &column || !other->Visible || other->UnionLevel() != 0)
            continue;
        if ((other->DataType >= 1 && other->DataType <= 11) || other->DataType == 14)
            entries << fieldEntry(*other);
    }
    return entries;
}

void setProgramNames(TTolmarCalculator &calculator)
{
    // The names a program compiles against are the column's defaults, the same ones the Program
    // page lists.
    const ProgramNames names = defaultProgramNames(*calculator.Column);
    calculator.SetVars(names.vars);
    calculator.SetFields(names.fields);
    calculator.SetAggFunctions(names.aggFunctions);
}

// What a calculator holds that the form sets.
struct CalculatorState
{
    // The calculator's settings before apply. They are compared afterwards to decide whether the
    // query must run again, and written back when apply fails.
    QStringList vars;
    QStringList fields;
    QStringList aggFunctions;
    QString program;
    QString sql;
    int mode = TTolmarCalculator::Neither;
    int resultRow = 0;
    bool useCache = false;

    explicit CalculatorState(const TTolmarCalculator &c)
        : vars(c.Vars()), fields(c.Fields()), aggFunctions(c.AggFunctions()),
          program(c.Expression()), sql(c.SQLExpr()), mode(c.Mode()), resultRow(c.ResultRow),
          useCache(c.UseCache())
    {}
    bool operator==(const CalculatorState &) const = default;

    // Puts the calculator back; a program that did not compile before does
    // not now either, and stays so.
    void restore(TTolmarCalculator &c) const
    {
        // The mode goes to Neither first and is set again only after every other value is back, so
        // it acts on the restored values. Its error is swallowed so that restore never raises
        // while apply is already failing.
        c.SetMode(TTolmarCalculator::Neither);
        c.SetVars(vars);
        c.SetFields(fields);
        c.SetAggFunctions(aggFunctions);
        c.SetExpression(program);
        c.SetSQLExpr(sql);
        c.ResultRow = resultRow;
        c.SetUseCache(useCache);
        try {
            c.SetMode(mode);
        } catch (const Error &) {
        }
        // The cache is reset once the calculator is back, as apply does after changing it.
        c.ResetCache();
    }
};

} // namespace

// Field properties ---------------------------------------------------------------------------

FieldPropsForm::FieldPropsForm(TTolmarColumn &column, FieldPropsSources sources)
    : PropForm(QStringLiteral("Field properties"), column.ColumnId + u':' + column.Caption,
               QStringLiteral("column.") + column.ColumnId),
      m_column(column), m_sources(std::move(sources))
{
    // Both sources default to lookups on the document itself; a caller may pass its own, which the
    // constructor and changed then use.
    TTolmarDoc &doc = *column.Doc;
    if (!m_sources.tables) {
        m_sources.tables = [&doc] {
            // Reading the list fills an empty table list of the context;
            // a form only reads.
            QStringList *names = doc.Context ? doc.Context->TableNames : nullptr;
            // The list is copied and written back after TableList, so the form leaves the
            // context's table list as it found it, filled or empty.
            const QStringList kept = names ? *names : QStringList();
            const QStringList tables = doc.TableList();
            if (names)
                *names = kept;
            return tables;
        };
    }
    if (!m_sources.fields) {
        m_sources.fields = [&doc](const QString &tableName) {
            // A Table made only for this call, on the context's database or on none, gives the
            // lookup table's field names.
            Table table;
            table.setDatabase(doc.Context ? doc.Context->Database : nullptr);
            table.setTableName(tableName);
            return FieldNamesOfTable(&table, false);
        };
    }

    // The Calculation page comes first and is added only for columns that hasCalculationPage
    // accepts; applyCalculation tells from the Sum item whether the page was built.
    if (hasCalculationPage(column)) {
        for (PropItem &item : calculationItems(column))
            add(std::move(item));
    }

    const TLookupProps &p = column.Lookup;
    add(page(QStringLiteral("Lookup options")));
    add(check(QStringLiteral("HeadLine"), QStringLiteral("Show caption"), p.HeadLine));
    add(check(QStringLiteral("Field2"), QStringLiteral("Search by description field"), p.Field2));
    add(check(QStringLiteral("Limit"), QStringLiteral("Limit values to lookup"), p.Limit));
    add(check(QStringLiteral("AllDBFields"), QStringLiteral("Show all fields from lookup table"),
              p.AllDBFields));
    add(line());
    // Both widths stay between 50 and 1000.
    add(spin(QStringLiteral("LookW"), QStringLiteral("Lookup table width"), p.LookW, 50, 1000));
    add(spin(QStringLiteral("LookKeyW"), QStringLiteral("Description column width"), p.LookKeyW, 50,
             1000));

    add(page(QStringLiteral("Decoding")));
    add(check(QStringLiteral("DoDecode"), QStringLiteral("Decode values"), p.DoDecode));
    PropItem &decode = add(memo(kDecodeValues, decodeMemo(p.DecodeValues()), 7));
    decode.color = colors::clWindow;
    decode.hint = QStringLiteral("Use format Value;Description");
    add(line(1));
    add(check(QStringLiteral("DoLookup"), QStringLiteral("Table Lookup"), p.DoLookup));
    // What the column holds stays a choice even when the database no
    // longer has it, so that confirming the form keeps it.
    auto withStored = [](QStringList choices, const QString &stored) {
        if (!stored.isEmpty() && !choices.contains(stored))
            choices << stored;
        return choices;
    };
    // The empty first choice lets the user pick no lookup table.
    add(combo(kLookupTable, QStringLiteral("Lookup table"),
              withStored(QStringList{QString()} + m_sources.tables(), p.LookupTable), p.LookupTable,
              150));
    QStringList fieldNames;
    // Field choices are read only when a table is stored; changing the lookup table combo refills
    // them later.
    if (!p.LookupTable.isEmpty()) {
        try {
            fieldNames = m_sources.fields(p.LookupTable);
        } catch (const Error &) {
            // The table is gone; its names stay until another is chosen.
        }
    }
    add(combo(kLookKey, QStringLiteral("Lookup key field"), withStored(fieldNames, p.LookKey),
              p.LookKey, 150));
    add(combo(kLookRep, QStringLiteral("Lookup field"), withStored(fieldNames, p.LookRep),
              p.LookRep, 150));
    add(line());
    add(edit(QStringLiteral("DefaultVal"), QStringLiteral("Default value"), p.DefaultVal(), false,
             150));

    const TTolmarCalculator *calc = column.Calculator();
    // The Program and SQL pages need a calculator to read. Without one the form has no SQL memo,
    // and compileRefusal, apply and appendStructureNode then leave the calculator alone.
    if (column.Kind() == TTolmarColumn::LocalCalculated && calc) {
        // The Calculation order button is shown only when at least two local calculated columns
        // exist to be ordered.
        int localColumns = 0;
        for (int i = 0; i < doc.ColumnCount(); ++i)
            localColumns += doc.Columns(i)->Kind() == TTolmarColumn::LocalCalculated;
        // Code memos use a fixed-width font.
        auto courier = [](PropItem item) {
            item.fontName = QStringLiteral("Courier new");
            item.fontSize = 8;
            return item;
        };
        auto calculationOrder = [&](const QString &name) {
            if (localColumns >= 2)
                add(button(name, QStringLiteral("Calculation order"), 300, 22, 10));
        };
        // Only integer, float and date columns get the Program page, so kProgExpr may be missing
        // while kSqlExpr is there.
        if (hasProgramPage(column)) {
            add(page(QStringLiteral("Program")));
            add(check(kIsProgram, QStringLiteral("Field as program"),
                      calc->Mode() == TTolmarCalculator::IsProgram));
            add(label(QStringLiteral("ProgLabel"), QStringLiteral("Program")));
            add(courier(memo(kProgExpr, calc->Expression(), 6)));
            add(label(QStringLiteral("ProgFieldsLabel"), QStringLiteral("Available fields")));
            add(listBox(QStringLiteral("ProgFields"), programFieldEntries(column), 50));
            add(label(QStringLiteral("AggrFunctionsLabel"), QStringLiteral("Available functions")));
            add(listBox(QStringLiteral("AggrFunctions"), defaultProgramNames(column).aggFunctions));
            calculationOrder(QStringLiteral("CalcList1"));
        }
        add(page(QStringLiteral("SQL expression")));
        add(check(kIsSqlExpr, QStringLiteral("Field as SQL expression"),
                  calc->Mode() == TTolmarCalculator::IsSQLexpr));
        add(check(QStringLiteral("UseCache"), QStringLiteral("Use \"cache\""), calc->UseCache()));
        add(spin(QStringLiteral("ResultRow"), QStringLiteral("SQL result column"), calc->ResultRow,
                 0, 30));
        add(label(QStringLiteral("SQLLabel"), QStringLiteral("Expression")));
        add(courier(memo(kSqlExpr, calc->SQLExpr(), 6)));
        add(label(QStringLiteral("SQLFieldsLabel"), QStringLiteral("Available fields")));
        add(listBox(QStringLiteral("SQLFields"), sqlFieldEntries(column)));
        calculationOrder(QStringLiteral("CalcList2"));
        add(button(QStringLiteral("DBStructure"), QStringLiteral("Database structure"), 300, 22,
                   0));
    }
    remember();
}

void FieldPropsForm::changed(const QString &name)
{
    // Keeps the two mode boxes opposite when the other box exists: checking the SQL box unchecks
    // the program box, and unchecking it checks the program box.
    auto opposite = [this](const QString &target, const QString &source) {
        if (has(target))
            setValue(target, checked(source) ? QStringLiteral("0") : QStringLiteral("1"));
    };
    // Makes the two lookup kinds exclusive in one direction only: checking one unchecks the other,
    // and unchecking one leaves both off.
    auto exclusive = [this](const QString &target, const QString &source) {
        if (checked(source))
            setValue(target, QStringLiteral("0"));
    };
    if (name.compare(QStringLiteral("DoLookup"), Qt::CaseInsensitive) == 0) {
        exclusive(QStringLiteral("DoDecode"), QStringLiteral("DoLookup"));
    } else if (name.compare(QStringLiteral("DoDecode"), Qt::CaseInsensitive) == 0) {
        exclusive(QStringLiteral("DoLookup"), QStringLiteral("DoDecode"));
    } else if (name.compare(kIsSqlExpr, Qt::CaseInsensitive) == 0) {
        opposite(kIsProgram, kIsSqlExpr);
    } else if (name.compare(kIsProgram, Qt::CaseInsensitive) == 0) {
        opposite(kIsSqlExpr, kIsProgram);
    } else if (name.compare(kLookupTable, Qt::CaseInsensitive) == 0) {
        // A new lookup table empties the key and field combos, both choices and values, so no name
        // of the old table stays; an empty table leaves them empty.
        PropItem *key = find(kLookKey);
        PropItem *shown = find(kLookRep);
        for (PropItem *item : {key, shown}) {
            item->choices.clear();
            item->value.clear();
        }
        const QString table = value(kLookupTable);
        if (table.isEmpty())
            return;
        const QStringList names = m_sources.fields(table);
        key->choices = names;
        shown->choices = names;
    }
}

std::optional<TextInsertion>
FieldPropsForm::doubleClicked(const QString &name, int row,
                              const std::function<int(const QString &memo)> &caretOf)
{
    const PropItem *list = find(name);
    // Nothing for an unknown item, an item that is not a list box, or a row outside its choices.
    if (!list || list->kind != PropItem::Kind::ListBox || row < 0 || row >= list->choices.size())
        return std::nullopt;
    const QString entry = list->choices.at(row);
    QString memoName;
    QString text;
    bool append = false;
    // ProgFields inserts the bare id at the caret, AggrFunctions appends the whole entry at the
    // end whatever the caret, and SQLFields inserts the id in brackets: "F1:Total" gives "[F1]".
    if (name.compare(QStringLiteral("ProgFields"), Qt::CaseInsensitive) == 0) {
        memoName = kProgExpr;
        text = entryName(entry);
    } else if (name.compare(QStringLiteral("AggrFunctions"), Qt::CaseInsensitive) == 0) {
        memoName = kProgExpr;
        text = entry;
        append = true;
    } else if (name.compare(QStringLiteral("SQLFields"), Qt::CaseInsensitive) == 0) {
        // A statement reads a column's value where it names it in brackets.
        memoName = kSqlExpr;
        text = u'[' + entryName(entry) + u']';
    } else {
        return std::nullopt;
    }
    QString memoText = value(memoName);
    // Without a caret callback the text goes at the start; a caret past the memo's end is held to
    // the end.
    const qsizetype at =
        append ? memoText.size()
               : std::clamp<qsizetype>(caretOf ? caretOf(memoName) : 0, 0, memoText.size());
    memoText.insert(at, text);
    setValue(memoName, memoText);
    // The caret reported is the end of the whole memo.
    return TextInsertion{memoName, int(memoText.size())};
}

bool FieldPropsForm::appendStructureNode(const QString &nodeText)
{
    if (!has(kSqlExpr))
        return false;
    // Keeps the node text before any '(' and then before any '.', trimmed: "Amount (Float)"
    // appends " Amount".
    const QString name = nodeText.section(u'(', 0, 0).section(u'.', 0, 0).trimmed();
    setValue(kSqlExpr, value(kSqlExpr) + u' ' + name);
    return true;
}

QString FieldPropsForm::compileRefusal() const
{
    if (!has(kSqlExpr))
        return QString();
    // With the SQL box off, the program text is checked whether or not its own box is on; a form
    // with the SQL box off and no Program page checks nothing.
    const bool sql = checked(kIsSqlExpr);
    if (!sql && !has(kProgExpr))
        return QString();
    // A calculator of its own over the same document: the column's keeps
    // its program, statement and names while the user is still deciding.
    TTolmarCalculator probe(&m_column, nullptr);
    if (const TTolmarCalculator *live = m_column.Calculator()) {
        // The probe takes the live calculator's Regionals and AllowDates, so it reads the text as
        // the column's calculator would.
        probe.SetRegionals(live->Regionals());
        probe.SetAllowDates(live->AllowDates());
    }
    return refusalOf([&] {
        // The SQL text is tested by switching the probe to SQL mode after it is set; a program is
        // tested by setting its text against the column's default names.
        if (sql) {
            probe.SetUseCache(checked(QStringLiteral("UseCache")));
            probe.SetSQLExpr(value(kSqlExpr));
            probe.SetMode(TTolmarCalculator::IsSQLexpr);
        } else {
            setProgramNames(probe);
            probe.SetExpression(value(kProgExpr));
        }
    });
}

QString FieldPropsForm::validate()
{
    // Checks run in this order, and the first refusal wins: the items, a missing or malformed
    // decoding, a decoding that TLookupProps refuses, the program or statement, an incomplete
    // table lookup, the default value, and then the length of the program and the statement.
    QString refusal = checkItems();
    if (!refusal.isEmpty())
        return refusal;
    const DecodeEntries decode = decodeEntries(value(kDecodeValues));
    // A checked Decode values box with a memo of only blank lines is refused; a malformed memo is
    // refused whether or not the box is checked.
    if (checked(QStringLiteral("DoDecode")) && decode.text.isEmpty() && decode.refusal.isEmpty())
        return QStringLiteral("You must enter decoding values");
    if (!decode.refusal.isEmpty())
        return decode.refusal;
    // A scratch TLookupProps takes the decoding and the default value, so validating writes
    // nothing to the column.
    TLookupProps probe;
    refusal = refusalOf([&] { probe.SetDecodeValues(decode.text); });
    if (refusal.isEmpty())
        refusal = compileRefusal();
    if (!refusal.isEmpty())
        return refusal;
    if (checked(QStringLiteral("DoLookup")) &&
        (value(kLookupTable).isEmpty() || value(kLookKey).isEmpty() || value(kLookRep).isEmpty()))
        return QStringLiteral("You must enter values in all lookup related fields");
    refusal = refusalOf([&] { probe.SetDefaultVal(value(QStringLiteral("DefaultVal"))); });
    for (const QString &name : {kProgExpr, kSqlExpr}) {
        if (refusal.isEmpty() && has(name))
            refusal = refusalOf(
                [&] { querydoc::checkLongText(name.toLatin1().constData(), value(name)); });
    }
    return refusal;
}

void FieldPropsForm::apply()
{
    // Nothing is written when the form is refused.
    raiseRefusal(validate());
    TTolmarColumn &c = m_column;
    TLookupProps &p = c.Lookup;
    TTolmarCalculator *calc = has(kSqlExpr) ? c.Calculator() : nullptr;

    // Totals, lookup and calculator are copied before the first write, so the catch below can put
    // each one back.
    const TotalsState totals(c);
    TLookupProps lookup;
    lookup.Assign(p);
    const std::optional<CalculatorState> calculation =
        calc ? std::optional<CalculatorState>(*calc) : std::nullopt;
    bool lookupRebuilt = false;
    try {
        applyCalculation(*this, c);

        p.DoDecode = checked(QStringLiteral("DoDecode"));
        p.SetDefaultVal(value(QStringLiteral("DefaultVal")));
        p.HeadLine = checked(QStringLiteral("HeadLine"));
        p.Field2 = checked(QStringLiteral("Field2"));
        p.LookW = integer(QStringLiteral("LookW"));
        p.LookKeyW = integer(QStringLiteral("LookKeyW"));
        p.AllDBFields = checked(QStringLiteral("AllDBFields"));
        p.Limit = checked(QStringLiteral("Limit"));
        p.SetDecodeValues(decodeEntries(value(kDecodeValues)).text);
        p.DoLookup = checked(QStringLiteral("DoLookup"));
        p.LookupTable = value(kLookupTable);
        p.LookKey = value(kLookKey);
        p.LookRep = value(kLookRep);
        // Set before the rebuild, so a rebuild that fails partway is run again from the restored
        // settings.
        lookupRebuilt = true;
        rebuildLookup(c);

        if (calc) {
            const bool program = has(kProgExpr);
            // With the SQL box on, the mode is SQL; otherwise a form with the Program page gives
            // program mode, and one without gives neither.
            const int mode = checked(kIsSqlExpr) ? TTolmarCalculator::IsSQLexpr
                             : program           ? TTolmarCalculator::IsProgram
                                                 : TTolmarCalculator::Neither;
            calc->SetSQLExpr(value(kSqlExpr));
            if (program)
                setProgramNames(*calc);
            calc->ResultRow = integer(QStringLiteral("ResultRow"));
            calc->SetUseCache(checked(QStringLiteral("UseCache")));
            // The program is compiled only once the mode asks for it.
            if (mode != TTolmarCalculator::IsProgram)
                calc->SetMode(mode);
            // In program mode the expression is set before the mode, so setting the mode acts on
            // the new program; for the other modes the mode was already set, and the expression is
            // stored outside program mode.
            if (program)
                calc->SetExpression(value(kProgExpr));
            calc->SetMode(mode);
            calc->ResetCache();
        }
    } catch (...) {
        // Each part is restored from its copy, and the original exception is rethrown once all
        // three are back.
        totals.restore(c);
        p.Assign(lookup);
        if (lookupRebuilt) {
            try {
                // A failed rebuild from the old settings is ignored, so the original error is the
                // one raised.
                rebuildLookup(c);
            } catch (const Error &) {
                // The table that was shown may be gone as well.
            }
        }
        if (calculation)
            calculation->restore(*calc);
        throw;
    }
    // The query is marked to run again only when the calculator's settings differ from before;
    // Saved goes false on every apply that succeeds.
    if (calculation && !(*calculation == CalculatorState(*calc)))
        c.Doc->NeedsRequery = true;
    c.Doc->Saved = false;
}

// Local calculation --------------------------------------------------------------------------

TotalsForm::TotalsForm(TTolmarColumn &column, const QString &formCaption)
    : PropForm(formCaption, QStringLiteral("Local calculation"), QStringLiteral("totals")),
      m_column(column)
{
    // Only the Calculation page, so applyCalculation always finds the Sum item and writes the
    // print mode.
    for (PropItem &item : calculationItems(column))
        add(std::move(item));
    remember();
}

QString TotalsForm::validate()
{
    return checkItems();
}

void TotalsForm::apply()
{
    raiseRefusal(validate());
    // Only the totals and the print mode change; the query is not marked to run again.
    applyCalculation(*this, m_column);
    m_column.Doc->Saved = false;
}

// Calculated field data type -------------------------------------------------------------------

CalcTypeForm::CalcTypeForm(TTolmarColumn *column, QList<int> kinds)
    : PropForm(column ? calcfieldtype::editCaption(*column) : calcfieldtype::kTitle,
               calcfieldtype::kTitle, QStringLiteral("calctype")),
      m_column(column), m_kinds(kinds.isEmpty() ? QList<int>{0} : std::move(kinds))
{
    // The kind radio appears only for a new field and starts at the first allowed kind; an empty
    // kinds list was replaced by kind 0.
    if (!column)
        add(radio(calcfieldtype::kKindName, calcfieldtype::kKindCaption,
                  calcfieldtype::kindChoices(), m_kinds.first()));
    add(line(1));
    // A new field starts as Float, and an existing one at its own type.
    add(radio(
        calcfieldtype::kTypeName, calcfieldtype::kTypeCaption, calcfieldtype::typeChoices(),
        calcfieldtype::typeIndex(column ? fieldTypeFromCode(column->DataType) : FieldType::Float)));
    // The length the column has, not a default that would cut it.
    const int size = column && column->Size > 0 ? column->Size : calcfieldtype::kDefaultSize;
    add(integerEdit(calcfieldtype::kSizeName, calcfieldtype::kSizeCaption, size,
                    calcfieldtype::kSizeMin, calcfieldtype::kSizeMax));
    remember();
}

QString CalcTypeForm::validate()
{
    const QString refusal = checkItems();
    // An existing column keeps its kind, so only the items are checked.
    if (!refusal.isEmpty() || m_column)
        return refusal;
    const int kind = integer(calcfieldtype::kKindName);
    // A kind outside the allowed list is refused and named by its caption; an index with no
    // caption gives an empty name.
    if (!m_kinds.contains(kind))
        return QStringLiteral("A field of the type \"%1\" cannot be added here")
            .arg(calcfieldtype::kindChoices().value(kind));
    return QString();
}

void CalcTypeForm::apply()
{
    raiseRefusal(validate());
    // Radio indices start at 0 while kinds start at 1, so the first choice gives kind 1; an
    // existing column keeps its own kind.
    m_answer.kind = m_column ? m_column->Kind() : integer(calcfieldtype::kKindName) + 1;
    m_answer.dataType =
        fieldTypeCode(calcfieldtype::typeOfIndex(integer(calcfieldtype::kTypeName)));
    m_answer.size = integer(calcfieldtype::kSizeName);
    // For a new field only the answer is filled; an existing column takes the type and size, and
    // its styles follow the new type.
    if (!m_column)
        return;
    m_column->DataType = m_answer.dataType;
    m_column->Size = m_answer.size;
    calcfieldtype::applyTypeStyles(*m_column);
    m_column->Doc->Saved = false;
}

} // namespace dorvane
