/*
 * Evaluates local calculated columns in one of two ways: a compiled program over the row's numeric
 * and date-time column values and column aggregates, or an SQL statement run on the shared
 * auxiliary query with the referenced column values bound as parameters. Prepare must run first.
 * It resolves names to document columns, filling m_references, m_itemColumns, m_vars and
 * m_aggrDefs for programs, or m_sqlTokens and m_referenceTypes for statements, and it lays out the
 * result cache. Program results travel as doubles, and fromProgram turns them into the column's
 * type. Statement results are read by readAs and, with caching on, stored in TTolmarCache through
 * toCache and restored by fromCache, keyed by the referenced values.
 */
#include "querydoc/tolmarcalculator.h"

#include "common/errors.h"
#include "common/rounding.h"
#include "engine/currency.h"
#include "engine/field.h"
#include "engine/fieldtype.h"
#include "engine/query.h"
#include "expr/myscanner.h"
#include "querydoc/querynames.h"
#include "querydoc/settingcheck.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/tolmartable.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <limits>

namespace dorvane {

namespace {

// The aggregate functions by their code in TAggrDef.
int aggregateCode(const QString &name)
{
    // The list's order gives the codes 0 to 4. prepareProgram's switch and evaluateProgram's
    // "Function >= 2" test depend on that order, so reordering the list would change which
    // statistic an aggregate reads.
    static const QStringList names = {QStringLiteral("SUM"), QStringLiteral("COUNT"),
                                      QStringLiteral("AVG"), QStringLiteral("MIN"),
                                      QStringLiteral("MAX")};
    // The match ignores ASCII case, so "avg" gives 2. An unknown name throws instead of giving -1.
    const qsizetype code = names.indexOf(querynames::asciiUpper(name));
    if (code < 0)
        throw ConvertError(QStringLiteral("Unknown aggregate function ") + name);
    return int(code);
}

// Programs and statements are stored with "." as the decimal separator,
// whatever the regional settings of the machine that runs them.
RegionalSettings withPointDecimals(RegionalSettings settings)
{
    // The settings come in by value, so the caller's copy keeps its own separator.
    settings.decimalSeparator = u'.';
    return settings;
}

// Day 0 of program numbers: programNumber and fromProgram count days from here, and toCache uses
// it as the date of a bare time. For example, 1899-12-31 is day 1.
const QDate &dayZero()
{
    static const QDate zero(1899, 12, 30);
    return zero;
}

// The column's type; a data column that was given none has its table
// field's.
FieldType typeOf(const TTolmarColumn *column)
{
    // An explicit type wins for every kind of column. Only a data column whose type is Unknown
    // falls back to its table field. If the table or field is not found, the result stays Unknown,
    // which cacheType keys as text.
    const FieldType type = fieldTypeFromCode(column->DataType);
    if (type != FieldType::Unknown || column->Kind() != TTolmarColumn::DataColumn)
        return type;
    if (const TTolmarTable *table = column->Doc->FindTable(column->TableName())) {
        if (const TMyFieldDef *field = table->FindField(column->FieldName))
            return fieldTypeFromCode(field->DataType);
    }
    return type;
}

} // namespace

double programNumber(const QVariant &value)
{
    // Double and Int are read straight from the variant's storage. An invalid variant gives 0, so
    // a program cannot tell a null from a zero.
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return 0;
    case QMetaType::Double:
        return *static_cast<const double *>(value.constData());
    case QMetaType::Int:
        return *static_cast<const int *>(value.constData());
    case QMetaType::QDate:
        return double(dayZero().daysTo(value.toDate()));
    case QMetaType::QDateTime: {
        const QDateTime at = value.toDateTime();
        // Whole days plus the fraction of the day. For example, 1900-01-01 12:00 is 2 days after
        // day zero plus 43200000/86400000, which gives 2.5.
        return double(dayZero().daysTo(at.date())) + at.time().msecsSinceStartOfDay() / 86400000.0;
    }
    case QMetaType::QTime:
        return value.toTime().msecsSinceStartOfDay() / 86400000.0;
    default:
        if (value.metaType() == QMetaType::fromType<Currency>())
            return value.value<Currency>().toDouble();
        return value.toDouble();
    }
}

const QVariant &columnRowValue(const TTolmarColumn *column, const Record *record)
{
    // A function-local static, so the returned reference stays valid for a column that has no
    // result field.
    static const QVariant none;
    const Field *field = column->ResultField;
    if (!field)
        return none;
    // Without a record, the field's current value is read; with one, the value that record holds
    // for the field.
    return record ? field->valueIn(*record) : field->value();
}

namespace {

// A program's result stored as the column's type.
QVariant fromProgram(double value, FieldType type)
{
    // The range test uses nearbyint, while the stored value uses roundHalfEven. The negated
    // comparison also rejects NaN. For SmallInt, 32767.4 passes as 32767, but 32767.6 rounds to
    // 32768 and throws.
    auto integer = [value](qint64 low, qint64 high) {
        const double rounded = std::nearbyint(value);
        if (!(rounded >= double(low) && rounded <= double(high)))
            throw ConvertError(QStringLiteral("The value %1 is out of range")
                                   .arg(QString::number(value, 'g', 15)));
        return QVariant(int(roundHalfEven(value)));
    };
    switch (type) {
    case FieldType::SmallInt:
        return integer(std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max());
    case FieldType::Word:
        return integer(0, std::numeric_limits<quint16>::max());
    case FieldType::Integer:
    case FieldType::AutoInc:
        return integer(std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    // Float and BCD keep the double unchanged.
    case FieldType::Float:
    case FieldType::BCD:
        return value;
    case FieldType::Currency:
        return QVariant::fromValue(Currency::fromDouble(value));
    case FieldType::Date:
    case FieldType::DateTime:
    case FieldType::Time: {
        // floor, not truncation, so negative values count back correctly: -0.25 gives whole -1
        // (1899-12-29) and fraction 0.75 (18:00). More than 3 million days either way is refused
        // as not a date.
        const double whole = std::floor(value);
        if (std::fabs(whole) > 3.0e6)
            throw ConvertError(
                QStringLiteral("The value %1 is not a date").arg(QString::number(value, 'g', 15)));
        const QDate date = dayZero().addDays(qint64(whole));
        if (type == FieldType::Date)
            return date;
        const QTime time =
            QTime(0, 0).addMSecs(int(std::llround((value - whole) * 86400000.0)) % 86400000);
        if (type == FieldType::Time)
            return time;
        return QDateTime(date, time);
    }
    // String, Boolean and the remaining types give no value. evaluateProgram already returns early
    // for types that programComputesType rejects.
    default:
        return QVariant();
    }
}

// A statement's result read as the column's type.
QVariant readAs(const Field &field, FieldType type)
{
    // A null result stays null whatever the column type.
    if (field.isNull())
        return QVariant();
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::FmtMemo:
        return field.asString();
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
        // asInteger is narrowed to int for all four integer kinds.
        return int(field.asInteger());
    case FieldType::Boolean:
        return field.asBoolean();
    case FieldType::Float:
    case FieldType::BCD:
        return field.asFloat();
    case FieldType::Currency:
        return QVariant::fromValue(field.asCurrency());
    case FieldType::Date:
        return field.asDate();
    case FieldType::Time:
        // A Time column keeps only the time part of the field's date-time.
        return field.asDateTime().time();
    case FieldType::DateTime:
        return field.asDateTime();
    default:
        return field.value();
    }
}

// How the cache keeps a value of a column type.  A column whose type is
// not known (a data column of a table not placed) is keyed by its values'
// text, which tells its values apart as well.
int cacheType(FieldType type)
{
    // The codes are TTolmarCache element types. The key layout in layOutCache and the conversion
    // in toCache both switch on this function, so they always agree.
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::FmtMemo:
    case FieldType::Unknown:
        return TTolmarCache::String;
    case FieldType::SmallInt:
        return TTolmarCache::SmallInt;
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
        return TTolmarCache::Integer;
    case FieldType::Float:
    case FieldType::BCD:
        return TTolmarCache::Double;
    case FieldType::Currency:
        return TTolmarCache::Currency;
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        return TTolmarCache::DateTime;
    case FieldType::Boolean:
        return TTolmarCache::Boolean;
    default:
        return 0x2011; // an array of bytes
    }
}

// An invalid value stays invalid, so a null key element or a result with no value is kept as such.
QVariant toCache(const QVariant &value, FieldType type)
{
    if (!value.isValid())
        return value;
    switch (cacheType(type)) {
    case TTolmarCache::String:
        return value.toString();
    case TTolmarCache::SmallInt:
        return QVariant::fromValue(short(value.toInt()));
    case TTolmarCache::Integer:
        return value.toInt();
    case TTolmarCache::Double:
        return programNumber(value);
    case TTolmarCache::Currency:
        // Currency is kept as its raw integer; a value that is not Currency is converted through
        // double first.
        if (value.metaType() == QMetaType::fromType<Currency>())
            return qint64(value.value<Currency>().raw());
        return qint64(Currency::fromDouble(value.toDouble()).raw());
    case TTolmarCache::DateTime:
        // Dates stay QDate, and a bare time gets dayZero as its date. fromCache recovers either
        // one through toDateTime.
        if (value.typeId() == QMetaType::QDate)
            return value;
        if (value.typeId() == QMetaType::QTime)
            return QDateTime(dayZero(), value.toTime());
        return value.toDateTime();
    case TTolmarCache::Boolean:
        return value.toBool();
    default:
        return value;
    }
}

QVariant fromCache(const QVariant &value, FieldType type)
{
    if (!value.isValid())
        return value;
    // This switch is on the column's FieldType, not on cacheType. SmallInt comes back as int
    // instead of the short that toCache stored. Integer, Double, String and Boolean are returned
    // exactly as kept.
    switch (type) {
    case FieldType::SmallInt:
        return value.toInt();
    case FieldType::Currency:
        return QVariant::fromValue(Currency::fromRaw(value.toLongLong()));
    case FieldType::Date:
        return value.toDateTime().date();
    case FieldType::Time:
        return value.toDateTime().time();
    default:
        return value;
    }
}

} // namespace

TTolmarCalculator::TTolmarCalculator(TTolmarColumn *column, Query *query)
    : Column(column), AuxQuery(query)
{
    // Each assignment overwrites m_result, so the last RESULT assignment of a run wins. The index
    // is not checked because prepareProgram lets only RESULT be assigned.
    OnAssignVar = [this](TeeProg &, int, double value) {
        m_result = value;
        m_assigned = true;
    };
}

TTolmarCalculator::~TTolmarCalculator() = default;

std::unique_ptr<TScanner> TTolmarCalculator::NewScanner() const
{
    return std::make_unique<TMyScanner>(withPointDecimals(Regionals()));
}

void TTolmarCalculator::SetMode(int mode)
{
    // m_mode is stored before Prepare runs, so a mode whose preparation throws stays set.
    querydoc::checkRange("Mode", mode, IsProgram, Neither);
    m_mode = mode;
    Prepare();
}

void TTolmarCalculator::SetUseCache(bool on)
{
    // Setting the same value returns early, so an existing cache keeps its entries.
    if (on == m_useCache)
        return;
    m_useCache = on;
    if (!on) {
        m_cache.reset();
        return;
    }
    m_cache = std::make_unique<TTolmarCache>();
    // Only statement mode with references is laid out now. In every other case the cache stays
    // unlaid until Prepare or evaluateStatement runs layOutCache.
    if (m_mode == IsSQLexpr && !m_references.empty()) {
        try {
            layOutCache();
        } catch (const Error &) {
            // Prepare reports the type the cache cannot keep.
        }
    }
}

void TTolmarCalculator::SetExpression(const QString &text)
{
    // In SQL mode the program text is stored without preparing.
    TeeProg::SetExpression(text);
    if (m_mode == IsProgram)
        Prepare();
}

void TTolmarCalculator::clearPrepared()
{
    m_references.clear();
    m_aggrDefs.clear();
    m_sqlTokens.clear();
    m_itemColumns.clear();
    m_vars.clear();
    m_referenceTypes.clear();
    m_runSql.clear();
}

void TTolmarCalculator::Prepare()
{
    // Clearing first means Neither mode ends with nothing resolved, so Reads gives false for every
    // column.
    clearPrepared();
    try {
        if (m_mode == IsProgram)
            prepareProgram();
        else if (m_mode == IsSQLexpr)
            prepareStatement();
    } catch (...) {
        // Half-resolved names would let a delete through that the program
        // still needs; a program without its columns must not run either.
        clearPrepared();
        // Marking the program uncompiled makes evaluateProgram call Prepare again on its next use,
        // so the error comes back on each row until the text is changed.
        SetCompiled(false);
        throw;
    }
}

void TTolmarCalculator::prepareProgram()
{
    Compile();
    const TEEStack &code = Code();
    // Slot 0 is unused because code items are numbered from 1.
    m_itemColumns.assign(size_t(code.Count()) + 1, nullptr);
    for (int position = 1; position <= code.Count(); ++position) {
        const TEEItem &item = code.At(position);
        if (item.code == EEVariable) {
            // References get one entry per occurrence, so a variable used three times appears
            // three times.
            TTolmarColumn *column = Column->Doc->FindColumn(Vars().value(item.index));
            m_itemColumns[size_t(position)] = column;
            m_references.push_back(column);
        } else if (item.code == EEAggregate) {
            // For an aggregate item, item.index picks the function name and item.extra the column
            // name in Fields.
            TTolmarColumn *column = Column->Doc->FindColumn(Fields().value(item.extra));
            m_itemColumns[size_t(position)] = column;
            m_aggrDefs.push_back({aggregateCode(AggFunctions().value(item.index)), column});
            m_references.push_back(column);
        } else if (item.code == EEAssign || item.code == EEIndexAssign) {
            // The value of the row is what RESULT is given; another name
            // would be taken for it unnoticed.
            const QString name =
                item.code == EEAssign ? Vars().value(item.index) : IndexVars().value(item.index);
            // The name is compared in ASCII capitals, so "Result" is accepted. An indexed
            // assignment is refused even when its name is RESULT.
            if (querynames::asciiUpper(name) != QLatin1StringView("RESULT") ||
                item.code == EEIndexAssign)
                throw ConvertError(QStringLiteral("Only RESULT can be assigned: ") +
                                   querynames::asciiUpper(name));
        }
    }
    // Rows fill one double per variable and the program reads it there;
    // aggregates are read straight from their column's statistics.
    m_varValues.assign(size_t(Vars().size()), 0.0);
    // Each variable index is bound once, however often it occurs. m_varValues is sized to Vars
    // before any pointer into it is taken, so each item.index has its own slot.
    for (int position = 1; position <= code.Count(); ++position) {
        const TEEItem &item = code.At(position);
        if (item.code != EEVariable)
            continue;
        const bool known = std::any_of(m_vars.begin(), m_vars.end(),
                                       [&](const VarBinding &v) { return v.index == item.index; });
        if (!known) {
            m_vars.push_back({item.index, m_itemColumns[size_t(position)]});
            BindVariable(item.index, &m_varValues[size_t(item.index)]);
        }
    }
    // Aggregates are bound to the column's Stats fields, so a run reads whatever statistics the
    // column holds at that moment.
    for (int position = 1; position <= code.Count(); ++position) {
        const TEEItem &item = code.At(position);
        if (item.code != EEAggregate)
            continue;
        const TTolmarColumn::Statistics &stats = m_itemColumns[size_t(position)]->Stats;
        const double *source = nullptr;
        // The codes follow aggregateCode's list: 0 SUM, 1 COUNT, 2 AVG, 3 MIN, and the default
        // covers 4, MAX.
        switch (aggregateCode(AggFunctions().value(item.index))) {
        case 0:
            source = &stats.Sum;
            break;
        case 1:
            source = &stats.Count;
            break;
        case 2:
            source = &stats.Avg;
            break;
        case 3:
            source = &stats.Min;
            break;
        default:
            source = &stats.Max;
            break;
        }
        BindAggregate(item.index, item.extra, source);
    }
}

// The statement is cut at each [ColumnId]; the text between references is
// kept as written.  Strings in single or double quotes are read whole, so a
// bracket inside a literal is text.
void TTolmarCalculator::prepareStatement()
{
    TScanner scanner(withPointDecimals(Regionals()));
    scanner.SetStringDelimiters({QStringLiteral("'"), QStringLiteral("\"")});
    scanner.SetUseWindowsRegionals(false);
    // Characters the small languages have no token for (letters with
    // diacritics, "|") are plain text of the statement.
    scanner.OnUnknownChar = [](TScanner &, QChar, int &code) { code = TokControl; };
    scanner.SetSource(m_sqlExpr);

    // Start of the plain text not yet stored. Text is cut from m_sqlExpr by position, so each
    // token's own value never matters.
    qsizetype textStart = 0;
    auto addText = [&](qsizetype end) {
        const QString text = m_sqlExpr.mid(textStart, end - textStart);
        // Text that is only whitespace is dropped, and other text keeps its spaces. For example,
        // "SELECT x FROM t WHERE a = [Price]" gives the text "SELECT x FROM t WHERE a = " and then
        // a column token.
        if (!text.trimmed().isEmpty())
            m_sqlTokens.push_back({text, nullptr});
    };
    for (int code = scanner.Peek(); code != TokEndOfSource; code = scanner.Peek()) {
        if (code != TokLeftBracket) {
            scanner.Match(code);
            continue;
        }
        addText(scanner.TokenStart());
        scanner.Match(TokLeftBracket);
        // Peek loads the name token so that Token() returns it. The Matches then expect an
        // identifier followed by "]".
        scanner.Peek();
        const QString name = scanner.Token();
        scanner.Match(TokIdentifier);
        scanner.Match(TokRightBracket);
        TTolmarColumn *column = Column->Doc->FindColumn(name);
        m_references.push_back(column);
        m_sqlTokens.push_back({QString(), column});
        // The next text run starts right after "]".
        textStart = scanner.Position();
    }
    addText(m_sqlExpr.size());
    for (const TTolmarColumn *column : m_references)
        m_referenceTypes.push_back(fieldTypeCode(typeOf(column)));
    layOutCache();
}

// One key element per reference, of its column's type; the value is one
// element of this column's type.  Without references the constant slot
// serves.
void TTolmarCalculator::layOutCache()
{
    if (!m_useCache)
        return;
    // With no references the cache is freed, and evaluateStatement uses the constant slot instead.
    if (m_references.empty()) {
        m_cache.reset();
        return;
    }
    TTolmarCache::Layout key;
    for (const TTolmarColumn *column : m_references)
        key << cacheType(typeOf(column));
    if (!m_cache)
        m_cache = std::make_unique<TTolmarCache>();
    m_cache->SetLayout(key, {cacheType(typeOf(Column))});
}

QString TTolmarCalculator::ParamName(int reference)
{
    // For example, reference 2 gives "DORVANE_COLUMN2".
    return QStringLiteral("DORVANE_COLUMN%1").arg(reference);
}

QString TTolmarCalculator::StatementText() const
{
    QString text;
    int reference = 0;
    for (const TSQLToken &token : m_sqlTokens) {
        if (token.Column)
            text += QStringLiteral(" :") + ParamName(reference++) + u' ';
        else
            text += token.Text;
    }
    return text;
}

QVariant TTolmarCalculator::Evaluate(const Record *record)
{
    switch (m_mode) {
    case IsProgram:
        return evaluateProgram(record);
    case IsSQLexpr:
        return evaluateStatement(record);
    default:
        return QVariant();
    }
}

QVariant TTolmarCalculator::evaluateProgram(const Record *record)
{
    const FieldType type = typeOf(Column);
    // A column outside numeric and date-time types gives no value without compiling anything.
    if (!programComputesType(int(type)))
        return QVariant();
    // Compiles on first use or after a failed Prepare; it may throw.
    if (!Compiled())
        Prepare();
    for (const TAggrDef &def : m_aggrDefs) {
        // AVG, MIN and MAX of no values are no numbers at all.
        if (def.Function >= 2 && def.Column->Stats.Count == 0)
            return QVariant();
    }
    for (const VarBinding &var : m_vars)
        m_varValues[size_t(var.index)] = programNumber(columnRowValue(var.column, record));
    // Reset on every row, so a row on which no assignment executes gives no value rather than the
    // previous row's result.
    m_assigned = false;
    Run();
    if (!m_assigned)
        return QVariant();
    return fromProgram(m_result, type);
}

QVariant TTolmarCalculator::cacheKey(const Record *record) const
{
    // A single reference is keyed by its bare value, not by a one-element list.
    if (m_references.size() == 1)
        return toCache(columnRowValue(m_references.front(), record),
                       fieldTypeFromCode(m_referenceTypes.front()));
    QVariantList key;
    key.reserve(qsizetype(m_references.size()));
    for (size_t i = 0; i < m_references.size(); ++i)
        key << toCache(columnRowValue(m_references[i], record),
                       fieldTypeFromCode(m_referenceTypes[i]));
    return key;
}

QVariant TTolmarCalculator::evaluateStatement(const Record *record)
{
    // With no auxiliary query the result is an empty string, not a null.
    if (!AuxQuery)
        return QString();
    if (!m_useCache)
        return runStatement(record);
    if (m_references.empty()) {
        // Filled once, until ResetCache, even when the statement gave no value; ConstantFilled
        // separates that case from "not run yet".
        if (!ConstantFilled) {
            ConstantValue = runStatement(record);
            ConstantFilled = true;
        }
        return ConstantValue;
    }
    // The cache is null when UseCache was switched on while the statement was not laid out; an
    // error from layOutCache propagates from here.
    if (!m_cache)
        layOutCache();
    const FieldType type = typeOf(Column);
    const QVariant key = cacheKey(record);
    QVariant kept;
    // A hit is restored to the column's type. A miss returns the value as read, and only its cache
    // form is stored.
    if (m_cache->Find(key, kept))
        return fromCache(kept, type);
    const QVariant value = runStatement(record);
    m_cache->Add(key, toCache(value, type), true);
    return value;
}

QVariant TTolmarCalculator::runStatement(const Record *record)
{
    Query &query = *AuxQuery;
    // A run statement set by SetRunStatement replaces the generated text and must use the same
    // parameter names.
    const QString sql = m_runSql.isEmpty() ? StatementText() : m_runSql;
    // Unchanged text is only closed, keeping the prepared statement while the parameters are bound
    // again.
    if (query.sqlText() != sql)
        query.setSqlText(sql);
    else
        query.close();
    int reference = 0;
    for (const TSQLToken &token : m_sqlTokens) {
        if (token.Column)
            query.setParamValue(ParamName(reference++), columnRowValue(token.Column, record));
    }
    query.open();
    QVariant value;
    if (!query.isEmpty()) {
        // ResultRow is a column index. It is checked only when a row exists, so a bad index with
        // no rows gives no value, not an error.
        if (ResultRow < 0 || ResultRow >= query.fieldCount())
            throw ConvertError(
                QStringLiteral("The statement has no result column %1: it gives %2 columns")
                    .arg(ResultRow)
                    .arg(query.fieldCount()));
        value = readAs(*query.field(ResultRow), typeOf(Column));
    }
    query.close();
    return value;
}

TTolmarColumn *TTolmarCalculator::ItemColumn(int position) const
{
    // Gives null before Prepare, for position 0, and for positions past the compiled code.
    if (position < 1 || size_t(position) >= m_itemColumns.size())
        return nullptr;
    return m_itemColumns[size_t(position)];
}

bool TTolmarCalculator::Reads(const TTolmarColumn *column) const
{
    switch (m_mode) {
    case IsProgram:
        // Program mode searches the resolved references. Statement mode searches the column
        // tokens.
        return std::find(m_references.begin(), m_references.end(), column) != m_references.end();
    case IsSQLexpr:
        return std::any_of(m_sqlTokens.begin(), m_sqlTokens.end(),
                           [column](const TSQLToken &t) { return t.Column == column; });
    default:
        return false;
    }
}

void TTolmarCalculator::ResetCache()
{
    ConstantValue = QVariant();
    ConstantFilled = false;
    // Only the entries are cleared; the cache and its layout stay.
    if (m_cache)
        m_cache->Clear();
}

bool programComputesType(int dataType)
{
    const FieldType type = fieldTypeFromCode(dataType);
    return isNumericType(type) || isDateTimeType(type);
}

ProgramNames defaultProgramNames(const TTolmarColumn &column)
{
    ProgramNames names;
    // "Result" comes first, ahead of the column identifiers added below.
    names.vars << QStringLiteral("Result");
    const TTolmarDoc &doc = *column.Doc;
    for (int i = 0; i < doc.ColumnCount(); ++i) {
        const TTolmarColumn *other = doc.Columns(i);
        // The column itself, hidden columns and columns of other union levels are left out.
        if (other == &column || !other->Visible || other->UnionLevel() != 0)
            continue;
        if (programComputesType(other->DataType))
            names.fields << other->ColumnId;
    }
    names.vars << names.fields;
    names.aggFunctions = {QStringLiteral("SUM"), QStringLiteral("COUNT"), QStringLiteral("AVG"),
                          QStringLiteral("MIN"), QStringLiteral("MAX")};
    return names;
}

} // namespace dorvane
