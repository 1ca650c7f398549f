#pragma once

#include <QString>
#include <QtGlobal>
#include <array>

namespace dorvane {

// Codes of compiled programs; the numbers are those of the program
// listing and never change.
enum EECode : quint8 {
    EEAdd = 0,
    EESubtract = 1,
    EEMultiply = 2,
    EEDivide = 3,
    EEPower = 4,
    EEValue = 5,
    EEIndexVariable = 6,
    EEVariable = 7,
    EEAggregate = 8,
    EEFunction = 9,
    EEIf = 10,
    EEThen = 11,
    EEElse = 12,
    EEEndIf = 13,
    EEAnd = 14,
    EEOr = 15,
    EEAssign = 16,
    EEIndexAssign = 17,
    EECompare = 18,
};

// One item of compiled code.  index and extra depend on the code: a name's
// place in its list, an array element, a comparison's token code, or for
// THEN, ELSE, AND and OR the item where execution goes on when that part is
// skipped.  ref, when the embedding code sets it on a VARIABLE, INDEX
// VARIABLE or AGGREGATE FUNCTION item, is read instead of asking an event.
struct TEEItem
{
    quint8 code = EEValue;
    qint32 index = 0;
    qint32 extra = 0;
    double value = 0;
    const double *ref = nullptr;
};

// The code list of a compiled expression or program: a fixed array of
// items numbered from 1, filled at the top when compiling and read from the
// bottom (the read cursor) when running.  Nothing here allocates after
// construction.
class TEEStack
{
public:
    static constexpr int kCapacity = 1000;

    static QString CodeName(int code);

    void Clear()
    {
        m_count = 0;
        m_bottom = 1;
    }
    int Count() const { return m_count; }
    bool IsEmpty() const { return m_bottom > m_count; }
    // The read cursor: the next item TakeBottom returns.
    int Bottom() const { return m_bottom; }
    void SetBottom(int position) { m_bottom = position; }

    // At the top; "Stack Full" when all items are used.
    void Push(const TEEItem &item);
    // Below the read cursor; "Stack full" when the cursor is at item 1.
    void PushBottom(const TEEItem &item);
    // "Stack Empty" when no item is left between the cursor and the top.
    TEEItem Pop();
    TEEItem &TakeBottom();
    // Items from the cursor to the top; "Index out of range" elsewhere.
    TEEItem &Item(int position);
    const TEEItem &Item(int position) const;

    // Unchecked access for the interpreter, which keeps within 1..Count().
    const TEEItem &At(int position) const { return m_items[position - 1]; }
    TEEItem &At(int position) { return m_items[position - 1]; }

private:
    void checkIndex(int position) const;

    std::array<TEEItem, kCapacity> m_items{};
    int m_count = 0;
    int m_bottom = 1;
};

} // namespace dorvane
