#pragma once

#include "common/displayformat.h"
#include "engine/currency.h"

#include <QString>
#include <optional>

class QLocale;

namespace dorvane {

// How money amounts are written in a text file: the symbol, where it goes
// for positive and negative amounts, and the decimals shown.  The format
// codes are the ones layouts store:
//   positive 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $";
//   negative 0 "($1)", 1 "-$1", 2 "$-1", 3 "$1-", 4 "(1$)", 5 "-1$",
//   6 "1-$", 7 "1$-", 8 "-1 $", 9 "-$ 1", 10 "1 $-", 11 "$ 1-",
//   12 "$ -1", 13 "1- $", 14 "($ 1)", 15 "(1 $)".
struct CurrencySettings
{
    QString symbol = QStringLiteral("$");
    int format = 0;
    int negativeFormat = 0;
    int decimals = 2;

    bool operator==(const CurrencySettings &) const = default;

    static constexpr int kFormatCount = 4;
    static constexpr int kNegativeFormatCount = 16;

    // The locale's symbol, placement and decimals, as its own currency
    // texts show them.
    static CurrencySettings fromLocale(const QLocale &locale);
};

// An amount as the settings write it, with thousands separators:
// "$1,234.50", "(1 234,50 €)".
QString formatCurrency(Currency value, const CurrencySettings &cs, const FormatSettings &fs);

// How 1234.50 looks by a positive format code, or -1234.50 by a negative
// one, with the settings' symbol ("$" when they have none) and decimals:
// "$1,234.50", "$1,234.50-".
QString currencyFormatExample(int code, bool negative, CurrencySettings cs,
                              const FormatSettings &fs);

// Reads an amount in any of the forms above (or a plain number): the
// symbol, blanks and thousands separators are dropped, parentheses or a
// minus anywhere make it negative.  nullopt when what is left is no number.
std::optional<Currency> parseCurrency(const QString &text, const CurrencySettings &cs,
                                      const FormatSettings &fs);

} // namespace dorvane
