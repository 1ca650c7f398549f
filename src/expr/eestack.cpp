#include "expr/eestack.h"

#include "common/errors.h"

namespace dorvane {

namespace {

const char *const kCodeNames[] = {"+",
                                  "-",
                                  "*",
                                  "/",
                                  "^",
                                  "VALUE",
                                  "INDEX VARIABLE",
                                  "VARIABLE",
                                  "AGGREGATE FUNCTION",
                                  "FUNCTION",
                                  "IF",
                                  "THEN",
                                  "ELSE",
                                  "ENDIF",
                                  "AND",
                                  "OR",
                                  "VAR=",
                                  "VAR[]=",
                                  "COMPARE OP"};

} // namespace

QString TEEStack::CodeName(int code)
{
    if (code < 0 || code >= int(std::size(kCodeNames)))
        return QString();
    return QString::fromLatin1(kCodeNames[code]);
}

void TEEStack::Push(const TEEItem &item)
{
    if (m_count >= kCapacity)
        throw ConvertError(QStringLiteral("Stack Full"));
    m_items[m_count++] = item;
}

void TEEStack::PushBottom(const TEEItem &item)
{
    if (m_bottom <= 1)
        throw ConvertError(QStringLiteral("Stack full"));
    m_items[--m_bottom - 1] = item;
}

TEEItem TEEStack::Pop()
{
    if (IsEmpty())
        throw ConvertError(QStringLiteral("Stack Empty"));
    return m_items[--m_count];
}

TEEItem &TEEStack::TakeBottom()
{
    if (IsEmpty())
        throw ConvertError(QStringLiteral("Stack Empty"));
    return m_items[m_bottom++ - 1];
}

void TEEStack::checkIndex(int position) const
{
    if (position < m_bottom || position > m_count)
        throw ConvertError(QStringLiteral("Index out of range"));
}

TEEItem &TEEStack::Item(int position)
{
    checkIndex(position);
    return m_items[position - 1];
}

const TEEItem &TEEStack::Item(int position) const
{
    checkIndex(position);
    return m_items[position - 1];
}

} // namespace dorvane
