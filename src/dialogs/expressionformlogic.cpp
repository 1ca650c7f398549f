/*
 * Holds one Expression session's state and the rules the dialog applies. setDocumentFields, or
 * setFieldList followed by acceptListedNames, decides which names a condition may use (m_varList)
 * and which entries the field list shows. open resets the results for each run. The insert methods
 * build a MemoEdit through append, bounded by kMaxLength. accept optionally parses with TScanner
 * and TWhereParser, then applies the byte limit, and only a passing text is stored as the display
 * and SQL forms.
 */
#include "dialogs/expressionformlogic.h"

#include "common/codepage.h"
#include "expr/scanner.h"
#include "expr/whereparser.h"

namespace dorvane {

// Regional settings are taken from the system once, when the object is built, and are reused by
// every check.
ExpressionFormLogic::ExpressionFormLogic() : m_regionals(RegionalSettings::system()) {}

ExpressionFormLogic::~ExpressionFormLogic() = default;

// Templates that take a quoted value close the quotes around their
// placeholder, so that what the user types stays a string.
QList<ExpressionOperator> ExpressionFormLogic::operators() const
{
    // Each entry's numbers are its placeholder's start and length within its text, and the order
    // must match the operator list's rows. For example, "STARTING WITH " is 14 characters and the
    // quote follows, so "value" starts at 15 with length 5. In "IN (value1,value2...)" the
    // placeholder starts at 4 with length 16.
    const QString q(m_quoteChar);
    return {
        {QStringLiteral("STARTING WITH ") + q + QStringLiteral("value") + q, 15, 5},
        {QStringLiteral("NOT STARTING WITH ") + q + QStringLiteral("value") + q, 19, 5},
        {QStringLiteral("LIKE ") + q + QStringLiteral("value..") + q, 6, 7},
        {QStringLiteral("NOT LIKE ") + q + QStringLiteral("value..") + q, 10, 7},
        {QStringLiteral("BETWEEN value1 AND value2"), 8, 6},
        {QStringLiteral("NOT BETWEEN value1 AND value2"), 12, 6},
        {QStringLiteral("IS NULL ")},
        {QStringLiteral("IS NOT NULL ")},
        {QStringLiteral("IN (value1,value2...)"), 4, 16},
        {QStringLiteral("NOT IN (value1,value2...)"), 8, 16},
        {QStringLiteral("CONTAINING ") + q + QStringLiteral("value") + q, 12, 5},
        {QStringLiteral("NOT CONTAINING ") + q + QStringLiteral("value") + q, 16, 5},
        {QStringLiteral("=")},
        {QStringLiteral(">")},
        {QStringLiteral("<")},
        {QStringLiteral("<>")},
        {QStringLiteral(">=")},
        {QStringLiteral("<=")},
        {QStringLiteral("NOT ")},
        {QStringLiteral("AND ")},
        {QStringLiteral("OR ")},
        {QStringLiteral("AVG(Value1) "), 4, 6},
        {QStringLiteral("MIN(Value1) "), 4, 6},
        {QStringLiteral("MAX(Value1) "), 4, 6},
        {QStringLiteral("SUM(Value1)"), 4, 6},
        {QStringLiteral("COUNT(Value1) "), 6, 6},
        {QStringLiteral("UPPER(Value1) "), 6, 6},
        {QStringLiteral("+")},
        {QStringLiteral("-")},
        {QStringLiteral("*")},
        {QStringLiteral("/")},
    };
}

void ExpressionFormLogic::setSqlWriter(std::shared_ptr<const WhereSqlWriter> writer)
{
    m_writer = std::move(writer);
}

QString ExpressionFormLogic::entryName(const QString &entry)
{
    // Only the part before the first colon counts, so "NAME:Type:Title" gives "NAME" and an entry
    // with no colon is returned whole.
    const qsizetype colon = entry.indexOf(u':');
    return colon < 0 ? entry : entry.left(colon);
}

void ExpressionFormLogic::acceptListedNames()
{
    for (const QString &entry : std::as_const(m_fieldList)) {
        const QString name = entryName(entry);
        // Empty names and names already present, compared case-insensitively, are skipped, and
        // nothing is removed.
        if (!name.isEmpty() && !m_varList.contains(name, Qt::CaseInsensitive))
            m_varList.append(name);
    }
}

void ExpressionFormLogic::setDocumentFields(const QList<ConditionField> &fields)
{
    m_fieldList.clear();
    m_varList.clear();
    for (const ConditionField &field : fields) {
        // Fields of the listed binary, memo, graphic or unknown types are dropped. Such fields can
        // be neither inserted nor named in a checked condition.
        switch (field.type) {
        case FieldType::Unknown:
        case FieldType::Bytes:
        case FieldType::VarBytes:
        case FieldType::Blob:
        case FieldType::Memo:
        case FieldType::Graphic:
            continue;
        default:
            break;
        }
        m_varList.append(field.name);
        // The accepted names get the bare name, while the shown list gets "name:Type" so that
        // entryName can recover the name later.
        m_fieldList.append(field.name + u':' + fieldTypeName(field.type));
    }
}

void ExpressionFormLogic::open(const QString &caption, const QString &currentText)
{
    m_caption = caption;
    m_activeField = entryName(caption);
    // An empty current text starts the memo with the active field name, ready for an operator to
    // follow.
    m_initialText = currentText.isEmpty() ? m_activeField : currentText;
    // The results are cleared on each open, so a cancelled run reports empty texts rather than
    // those of an earlier run.
    m_displayText.clear();
    m_sqlText.clear();
}

std::optional<MemoEdit> ExpressionFormLogic::append(const QString &text, const QString &added,
                                                    int selectionStart, int selectionLength) const
{
    MemoEdit edit;
    // The length cap applies to the joined text. A non-empty memo gains one separating space.
    edit.text = text.isEmpty() ? added : text + u' ' + added;
    if (edit.text.size() > kMaxLength)
        return std::nullopt;
    // at is where the added text starts. "A" plus "IN (value1,value2...)" makes 23 characters, so
    // at is 2, and the placeholder selection is 6 with length 16. A negative start puts the caret
    // at the end instead.
    const int at = int(edit.text.size() - added.size());
    edit.selectionStart = selectionStart < 0 ? int(edit.text.size()) : at + selectionStart;
    edit.selectionLength = selectionStart < 0 ? 0 : selectionLength;
    return edit;
}

std::optional<MemoEdit> ExpressionFormLogic::insertOperator(const QString &text, int index) const
{
    const QList<ExpressionOperator> list = operators();
    if (index < 0 || index >= list.size())
        return std::nullopt;
    const ExpressionOperator &op = list.at(index);
    return append(text, op.text, op.placeholderStart, op.placeholderLength);
}

std::optional<MemoEdit> ExpressionFormLogic::insertField(const QString &text,
                                                         const QString &entry) const
{
    const QString name = entryName(entry);
    if (name.isEmpty())
        return std::nullopt;
    return append(text, name, -1, 0);
}

std::optional<MemoEdit> ExpressionFormLogic::insertActiveField(const QString &text) const
{
    if (m_activeField.isEmpty())
        return std::nullopt;
    return append(text, m_activeField, -1, 0);
}

ExpressionOutcome ExpressionFormLogic::accept(const QString &text, bool shift, bool check)
{
    ExpressionOutcome outcome;
    QString sql = text;
    // With Shift held or checking off, no parsing happens and the SQL form is the text as written.
    if (!shift && check) {
        // Decimals and dates are written with "." whatever the system uses.
        TScanner scanner(m_regionals);
        scanner.SetDetectStrings(true);
        scanner.SetProcessUnderASCII33(false);
        scanner.SetCheckVarList(false);
        scanner.SetAdvancedScan(true);
        scanner.SetStringDelimiter(m_quoteChar);
        scanner.SetDecimalsDelimiter(u'.');
        scanner.SetDateDelimiter(u'.');
        scanner.SetUseWindowsRegionals(false);
        TWhereParser parser(scanner);
        parser.SetTrueFalse(m_trueFalse);
        parser.SetRegionals(m_regionals);
        parser.SetWriter(m_writer.get());
        scanner.SetSource(text);
        try {
            sql = parser.Check(m_varList);
        } catch (const SyntaxError &e) {
            // The previous display text is kept, but the SQL text is emptied. The error's start
            // and end become the selection to show.
            m_sqlText.clear();
            outcome.error = e.message();
            outcome.selectionStart = e.start();
            outcome.selectionLength = e.end() - e.start();
            return outcome;
        }
    }
    if (m_sqlByteLimit > 0) {
        // The limit counts bytes after conversion to the system code page, and it applies even
        // when parsing was skipped. With a limit of 255, a condition whose SQL form converts to
        // 300 bytes is refused.
        const qsizetype bytes = toSystemCp(sql).size();
        if (bytes > m_sqlByteLimit) {
            outcome.error = QStringLiteral("The SQL form of this condition takes %1 bytes; a "
                                           "criterion holds at most %2. Shorten the condition.")
                                .arg(bytes)
                                .arg(m_sqlByteLimit);
            outcome.selectionStart = 0;
            outcome.selectionLength = int(text.size());
            return outcome;
        }
    }
    // Results are stored only here, after every test has passed.
    m_displayText = text;
    m_sqlText = sql;
    outcome.accepted = true;
    return outcome;
}

void ExpressionFormLogic::clear()
{
    m_displayText.clear();
    m_sqlText.clear();
}

} // namespace dorvane
