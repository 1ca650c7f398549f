#pragma once

#include "expr/regionalsettings.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace dorvane {

// Token codes shared by every small language of the program.  Stored
// programs, the condition builder and the find dialog all speak in these
// numbers, so they never change.
enum TokenCode : int {
    TokEndOfSource = 0,
    TokEndOfLine = 1,
    TokNumeric = 2,
    TokString = 3,
    TokInteger = 4,
    TokFloat = 5,
    TokDate = 6,
    TokPlus = 7,
    TokMinus = 8,
    TokStar = 9,
    TokSlash = 10,
    TokLeftParen = 11,
    TokRightParen = 12,
    TokLeftBrace = 13,
    TokRightBrace = 14,
    TokLeftBracket = 15,
    TokRightBracket = 16,
    TokEqual = 17,
    TokNotEqual = 18,
    TokNotGreater = 19,
    TokNotLess = 20,
    TokLess = 21,
    TokLessEqual = 22,
    TokGreater = 23,
    TokGreaterEqual = 24,
    TokComma = 25,
    TokColon = 26,
    TokSemicolon = 27,
    TokDot = 28,
    TokExclamation = 29,
    TokDoubleQuote = 30,
    TokGrave = 31,
    TokQuote = 32,
    TokDollar = 33,
    TokHash = 34,
    TokAt = 35,
    TokTilde = 36,
    TokPercent = 37,
    TokCaret = 38,
    TokAmpersand = 39,
    TokQuestion = 40,
    TokUnderscore = 41,
    TokBackslash = 42,
    TokControl = 43,
    TokBlank = 44,
    TokUnterminatedString = 46,
    TokIdentifier = 47,
    // Reserved word i of the scanner's list scans as TokReservedWord + i.
    TokReservedWord = 48,
};

// The tokenizer of the program's small languages: calculated-column
// programs, SQL-expression columns, criteria and conditions.  One token of
// look-ahead: Peek scans the next token and keeps it until Match consumes
// it.  The source is scanned by its length; a zero character is not an end.
// Errors are ConvertError with the user's text; after one the scanner stays
// where it stopped and callers start again with SetSource.
class TScanner
{
public:
    // Handlers; each may change the values passed by reference.
    using UnknownCharHandler = std::function<void(TScanner &sender, QChar c, int &code)>;
    using NextTokenHandler = std::function<void(TScanner &sender, int &code, QString &text)>;
    using MatchHandler = std::function<void(TScanner &sender, int &expected, QString &text)>;
    using EndOfFileHandler = std::function<void(TScanner &sender)>;

    // Takes the decimal and date separators of the system settings.
    TScanner();
    explicit TScanner(const RegionalSettings &settings);
    virtual ~TScanner();

    void SetSource(const QString &text);
    // For OnEndOfFile: more text to scan after the current end.
    void AppendSource(const QString &text);
    const QString &Source() const { return m_source; }

    int Peek();
    void Match(int expected);
    static QString TokenName(int code);
    void SetPosition(int position);

    // Offset in the source of the next character to be read.
    int Position() const { return m_position; }
    // The current (last peeked) token, where it starts, and the blanks and
    // control characters skipped before it.
    const QString &Token() const { return m_token; }
    int TokenStart() const { return m_tokenStart; }
    const QString &Blanks() const { return m_blanks; }
    int LastToken() const { return m_lastToken; }
    // Counted by Match at each end of line or end of source.
    int Lines() const { return m_lines; }

    bool DetectStrings() const { return m_detectStrings; }
    void SetDetectStrings(bool on) { m_detectStrings = on; }
    QChar StringDelimiter() const { return m_stringDelimiter; }
    void SetStringDelimiter(QChar c) { m_stringDelimiter = c; }
    // Further string delimiters; when there are any, a string starts at the
    // first character of one of them instead of at StringDelimiter.
    const QStringList &StringDelimiters() const { return m_stringDelimiters; }
    void SetStringDelimiters(const QStringList &list) { m_stringDelimiters = list; }
    // The delimiter twice inside a string stands for one delimiter
    // character ('O''Neil' is one string, as SQL writes it) instead of
    // ending the string and starting another.  The token text keeps it
    // doubled.  Off unless set.
    bool doubledDelimiters() const { return m_doubledDelimiters; }
    void setDoubledDelimiters(bool on) { m_doubledDelimiters = on; }
    bool AdvancedScan() const { return m_advancedScan; }
    void SetAdvancedScan(bool on) { m_advancedScan = on; }
    QChar DecimalsDelimiter() const { return m_decimalsDelimiter; }
    void SetDecimalsDelimiter(QChar c) { m_decimalsDelimiter = c; }
    QChar DateDelimiter() const { return m_dateDelimiter; }
    void SetDateDelimiter(QChar c) { m_dateDelimiter = c; }
    // When on, SetSource re-reads both delimiters from the system settings.
    bool UseWindowsRegionals() const { return m_useWindowsRegionals; }
    void SetUseWindowsRegionals(bool on) { m_useWindowsRegionals = on; }
    bool ProcessUnderASCII33() const { return m_processUnderAscii33; }
    void SetProcessUnderASCII33(bool on) { m_processUnderAscii33 = on; }
    bool CheckVarList() const { return m_checkVarList; }
    void SetCheckVarList(bool on) { m_checkVarList = on; }
    const QStringList &ReservedWords() const { return m_reservedWords; }
    void SetReservedWords(const QStringList &words);
    const QStringList &VarList() const { return m_varList; }
    void SetVarList(const QStringList &names);

    // Copies the decimal and date separators from the system settings now.
    void ReadRegionals();
    void SetRegionals(const RegionalSettings &settings);

    UnknownCharHandler OnUnknownChar;
    NextTokenHandler OnNextToken;
    MatchHandler OnMatch;
    EndOfFileHandler OnEndOfFile;

protected:
    // Scans one token from the position, sets the token text and returns its
    // code; reserved words, the variable list and the handlers are applied
    // by Peek afterwards.
    virtual int ScanToken();

    QString m_source;
    int m_position = 0;
    QString m_token;

private:
    int scanNumber(int start);
    int scanIdentifier(int start);
    int scanString(int start);
    int scanOperator(int start);
    bool startsString(QChar c) const;
    int skipDigits(int from) const;
    bool digitAt(int index) const;
    int identifierCode();

    bool m_detectStrings = true;
    QChar m_stringDelimiter = u'"';
    QStringList m_stringDelimiters;
    bool m_doubledDelimiters = false;
    bool m_advancedScan = true;
    QChar m_decimalsDelimiter;
    QChar m_dateDelimiter;
    bool m_useWindowsRegionals = false;
    bool m_processUnderAscii33 = false;
    bool m_checkVarList = false;
    QStringList m_reservedWords;
    QStringList m_varList;

    QString m_blanks;
    int m_tokenStart = 0;
    bool m_peeked = false;
    int m_lastToken = TokEndOfSource;
    int m_lines = 0;
};

} // namespace dorvane
