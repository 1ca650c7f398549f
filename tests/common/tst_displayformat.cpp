/*
 * Checks the display formatting and parsing functions against fixed tables. The tables cover
 * number masks with sections, rounding and scientific notation, date and time masks with named and
 * nested formats, text read back into dates, times and floats, and settings taken from a locale.
 * The general float format is also checked against std::to_chars on random values. Most slots pair
 * a _data function that adds named rows with a body that fetches each row and compares the result.
 * Every parseDateTime call passes the same reference year as its last argument, and the two-digit
 * year rows count their window from it.
 */
#include "common/displayformat.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QTest>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

using namespace dorvane;

namespace {

// Comma decimals, dot thousands, and separators and AM/PM texts unlike the
// standard ones, so that every place that must use the settings shows it.
FormatSettings european()
{
    // Fields not set below keep what the default constructor gives them.
    FormatSettings fs;
    fs.decimalSeparator = u',';
    fs.thousandSeparator = u'.';
    fs.dateSeparator = u'-';
    fs.timeSeparator = u'.';
    // The '/' in this mask is not written as-is: the rows expect it replaced by dateSeparator,
    // giving 05-03-2026.
    fs.shortDateFormat = QStringLiteral("dd/mm/yyyy");
    fs.longDateFormat = QStringLiteral("d. mmmm yyyy");
    // Likewise ':' becomes timeSeparator, so this mask writes 14.07.
    fs.shortTimeFormat = QStringLiteral("hh:nn");
    fs.longTimeFormat = QStringLiteral("hh:nn:ss");
    fs.timeAMString = QStringLiteral("vorm.");
    fs.timePMString = QStringLiteral("nachm.");
    return fs;
}

// Builds a fresh value on each call, so a slot that calls it twice gets two equal settings
// objects.
FormatSettings settings(bool europeanSettings)
{
    return europeanSettings ? european() : FormatSettings::standard();
}

// Shared by the format, round-trip and locale tests. Its 45 ms lets the z and zzz fields and the
// full round trip carry milliseconds, while rows whose masks drop them build truncated copies.
const QDateTime kThursdayAfternoon(QDate(2026, 3, 5), QTime(14, 7, 9, 45));

} // namespace

// By QTest's naming rule each X_data slot feeds its rows to slot X; the slots without a _data
// partner run once.
class TestDisplayFormat : public QObject
{
    Q_OBJECT

private slots:
    void formatFloat_data();
    void formatFloat();
    void formatInteger_data();
    void formatInteger();
    void formatDateTime_data();
    void formatDateTime();
    void formatDateOrTimeAlone();
    void parseRoundTrip_data();
    void parseRoundTrip();
    void parseDateTime_data();
    void parseDateTime();
    void parseFloat_data();
    void parseFloat();
    void fromLocale();
    void generalFormatMatchesPrintf();
};

void TestDisplayFormat::formatFloat_data()
{
    // The column order must match the order in which row() streams its values.
    QTest::addColumn<QString>("mask");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("european");
    QTest::addColumn<QString>("expected");

    // %.17g gives each double enough digits to tell apart values that would print alike with
    // fewer, and " eu" marks rows run with european().
    const auto row = [](const char *mask, double value, const char *expected, bool eu = false) {
        QTest::addRow("%s | %.17g%s", mask, value, eu ? " eu" : "")
            << QString::fromUtf8(mask) << value << eu << QString::fromUtf8(expected);
    };

    // Placeholders, separators, literals.
    row("#,##0.00", 1234.5, "1,234.50");
    row("#,##0.00", -1234.5, "-1,234.50");
    row("#,##0.00", 1234.5, "1.234,50", true);
    // A comma anywhere among the placeholders turns on grouping every three digits, even when it
    // leads the mask.
    row(",#0.00", 1234567.891, "1,234,567.89");
    row("#,##0", 1234567, "1,234,567");
    row("#,##0", 0, "0");
    // Four zero placeholders force 0005, and grouping then splits off the first digit: 0,005.
    row("0,000", 5, "0,005");
    row("000", 5, "005");
    row("0#", 5, "05");
    // '#' writes no digit that is not needed, so zero under a lone '#' writes nothing at all.
    row("#", 0, "");
    row("#", 12345, "12345");
    // '-' is a literal between digit positions: 1234 fills the four places and is split as 12-34.
    row("00-00", 1234, "12-34");
    row("#.##", 0.5, ".5");
    row("#.##", 1, "1");
    row("0.##", 1.25, "1.25");
    // The 0 in second place forces two decimals, while the trailing # adds none, so 1.5 gives
    // 1.50.
    row("0.#0#", 1.5, "1.50");
    row(".00", 12.5, "12.50");
    // Only the first point is the decimal point. The later one writes nothing, and its 0 counts as
    // a third decimal place.
    row("0.00.0", 1.5, "1.500");
    row("\"$\"#,##0", 1000, "$1,000");
    // The minus sign goes before the leading literal, not next to the digits.
    row("\"$\"#,##0", -1000, "-$1,000");
    row("0 'kg'", 5, "5 kg");
    // '%' is copied as a literal here; the value is not multiplied by 100.
    row("0%", 50, "50%");
    // A ';' inside quotes does not split the mask into sections.
    row("\"#0;\"0", 7, "#0;7");
    // A mask without placeholders writes only its literals, and the value never shows.
    row("abc", 12, "abc");

    // Rounding: half away from zero on the 15-digit decimal text.
    row("0", 0.5, "1");
    row("0", -0.5, "-1");
    row("0", 1.49999, "1");
    row("0.00", 2.675, "2.68");
    row("0.00", 1.005, "1.01");
    // The carry runs through every digit and adds one in front: 9.995 gives 10.00.
    row("0.00", 9.995, "10.00");
    // The carry also crosses a group boundary, so 999.5 becomes 1,000.
    row("#,##0", 999.5, "1,000");
    row("0.000", 0.0005, "0.001");
    // 0.1 + 0.2 is 0.30000000000000004, whose 15 digits read 0.3.
    row("0.00", 0.1 + 0.2, "0.30");
    // Integer digits are written in full even far beyond qint64.
    row("0", 1e20, "100000000000000000000");

    // Sections.
    row("0.00;(0.00)", -5, "(5.00)");
    row("0.00;(0.00)", 5, "5.00");
    // With two sections, zero takes the first one.
    row("0.00;(0.00)", 0, "0.00");
    row("0.00;(0.00);\"zero\"", 0, "zero");
    // The zero section is chosen after rounding to the first section's decimals: -0.001 and 0.004
    // round to 0.00, but 0.005 rounds to 0.01.
    row("0.00;(0.00);\"zero\"", -0.001, "zero");
    row("0.00;(0.00);\"zero\"", 0.004, "zero");
    row("0.00;(0.00);\"zero\"", 0.005, "0.01");
    // An empty negative section falls back to the first section with a minus sign.
    row("0.00;;\"zero\"", -5, "-5.00");
    // With a single section, -0.001 rounds to zero and loses its sign.
    row("0.00", -0.001, "0.00");
    // Here the negative section is taken by the sign before rounding, so -0.001 still shows
    // (0.00).
    row("0.00;(0.00)", -0.001, "(0.00)");
    row("0.00;\"a;b\"0", -3, "a;b3");
    // An empty first section writes positives in the general format; the negative section rounds
    // -2.5 away from zero to (3).
    row(";(0)", 2.5, "2.5");
    row(";(0)", -2.5, "(3)");

    // Scientific.
    row("0.00E+00", 1234.5, "1.23E+03");
    row("0.00E-00", 1234.5, "1.23E03");
    // A lower-case e stays lower case in the output.
    row("0.00e+00", 0.000123, "1.23e-04");
    // The exponent is padded to as many digits as there are zeros after E.
    row("0.0E-0", 0.00012, "1.2E-4");
    row("0.00E+00", 0, "0.00E+00");
    row("0.00E+00", -1234.5, "-1.23E+03");
    // Two integer placeholders put two digits before the point: 1234.5 becomes 12.345E+2, rounded
    // to 12.3.
    row("00.0E+0", 1234.5, "12.3E+2");
    // When rounding the mantissa carries, it is normalised again: 9.96 becomes 10.0 and is written
    // as 1.0E+1.
    row("0.0E+0", 9.96, "1.0E+1");
    // Decimals under '#' drop trailing zeros and then the point.
    row("0.##E+0", 1000, "1E+3");
    row("0E+0", 123456, "1E+5");
    row("0.0E+000", 1.5e-300, "1.5E-300");

    // General format.
    row("", 1234.5, "1234.5");
    row("", 1234.5, "1234,5", true);
    row("", 0.1, "0.1");
    row("", 0, "0");
    row("", -2, "-2");
    // The general format keeps 15 significant digits: 1/3 gives fifteen 3s.
    row("", 1.0 / 3, "0.333333333333333");
    row("", 123456789012345, "123456789012345");
    // From 1e15 upward it switches to E notation, written with no '+' and no padding.
    row("", 1e15, "1E15");
    row("", 1e20, "1E20");
    // 0.0001 is still written fixed; 2.5e-5 and -1.5e-7 below it are not.
    row("", 0.0001, "0.0001");
    row("", -1.5e-7, "-1.5E-7");
    row("", 2.5e-5, "2,5E-5", true);
    // NaN and the infinities bypass the mask: even 0.00 writes -INF.
    row("", std::numeric_limits<double>::quiet_NaN(), "NAN");
    row("", std::numeric_limits<double>::infinity(), "INF");
    row("0.00", -std::numeric_limits<double>::infinity(), "-INF");
}

void TestDisplayFormat::formatFloat()
{
    QFETCH(QString, mask);
    QFETCH(double, value);
    QFETCH(bool, european);
    QFETCH(QString, expected);
    QCOMPARE(dorvane::formatFloat(mask, value, settings(european)), expected);
    // A mask read once serves value after value, each written after what
    // the buffer holds already.
    const NumberFormat once(mask);
    QString out = QStringLiteral("|");
    once.appendFloat(out, value, settings(european));
    once.appendFloat(out, value, settings(european));
    QCOMPARE(out, u'|' + expected + expected);
}

void TestDisplayFormat::formatInteger_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("expected");

    // Beyond 2^53, where a double would lose the last digits.
    QTest::newRow("exact") << "#,##0" << Q_INT64_C(9007199254740993) << "9,007,199,254,740,993";
    // The minimum has no positive counterpart in qint64, so writing its magnitude must not negate
    // it.
    QTest::newRow("minimum") << "0" << std::numeric_limits<qint64>::min() << "-9223372036854775808";
    QTest::newRow("negative section") << "0;<0>" << Q_INT64_C(-42) << "<42>";
    QTest::newRow("zero section") << "0;-0;\"none\"" << Q_INT64_C(0) << "none";
    // Integers still take decimal places from the mask.
    QTest::newRow("decimals") << "0.00" << Q_INT64_C(7) << "7.00";
    QTest::newRow("general") << "" << Q_INT64_C(-1234567890123) << "-1234567890123";
}

void TestDisplayFormat::formatInteger()
{
    QFETCH(QString, mask);
    QFETCH(qint64, value);
    QFETCH(QString, expected);
    QCOMPARE(dorvane::formatInteger(mask, value, FormatSettings::standard()), expected);
}

void TestDisplayFormat::formatDateTime_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<bool>("european");
    QTest::addColumn<QString>("expected");

    const QDateTime thu = kThursdayAfternoon;
    const QDateTime midnight(QDate(2026, 3, 5), QTime(0, 0));
    const QDateTime morning(QDate(1999, 12, 31), QTime(0, 30, 5, 7));
    const QDateTime noon(QDate(2026, 11, 22), QTime(12, 0));
    const auto row = [](const char *name, const char *mask, const QDateTime &value,
                        const char *expected, bool eu = false) {
        QTest::newRow(name) << QString::fromUtf8(mask) << value << eu
                            << QString::fromUtf8(expected);
    };

    row("dd.mm.yyyy", "dd.mm.yyyy", thu, "05.03.2026");
    row("d m yy", "d m yy", thu, "5 3 26");
    // A single y writes the two-digit year.
    row("y", "y", morning, "99");
    row("day names", "ddd dddd", thu, "Thu Thursday");
    row("sunday", "dddd", noon, "Sunday");
    row("month names", "mmm mmmm", thu, "Mar March");
    row("long month", "mmmm d, yyyy", thu, "March 5, 2026");
    // ddddd expands to shortDateFormat and dddddd to longDateFormat from the settings.
    row("short date", "ddddd", thu, "3/5/2026");
    row("long date", "dddddd", thu, "Thursday, March 5, 2026");
    // The european expansions use its formats and separators, but the month name stays English,
    // since names do not come from FormatSettings.
    row("nested settings", "ddddd|dddddd|t|tt", thu, "05-03-2026|5. March 2026|14.07|14.07.09",
        true);
    row("hh:nn:ss", "hh:nn:ss", thu, "14:07:09");
    row("h:n:s", "h:n:s", morning, "0:30:5");
    row("hh:nn:ss european", "hh:nn:ss", thu, "14.07.09", true);
    // An m right after an hour field, even across a quoted literal, means minutes; anywhere else
    // it means the month.
    row("m after hh is minutes", "hh:mm", thu, "14:07");
    row("m after h through a literal", "h'h'm", thu, "14h7");
    row("m not after h is the month", "mm hh", thu, "03 14");
    // z writes milliseconds unpadded and zzz pads them to three digits.
    row("milliseconds", "z zzz", morning, "7 007");
    row("am/pm", "h:nn am/pm", thu, "2:07 pm");
    // Hour 0 becomes 12 on the 12-hour clock, and the letter case of the AM/PM text follows the
    // mask.
    row("AM/PM", "hh:nn AM/PM", morning, "12:30 AM");
    row("Am/Pm", "h Am/Pm", noon, "12 Pm");
    row("a/p", "h a/p", thu, "2 p");
    row("A/P", "h A/P", morning, "12 A");
    // ampm writes the AM/PM strings of the settings: PM in standard, vorm. in european.
    row("ampm", "h ampm", thu, "2 PM");
    row("ampm european", "h ampm", morning, "12 vorm.", true);
    row("am/pm before the hour", "am/pm h", thu, "pm 2");
    // An a not followed by /p is a literal, and the hour stays on the 24-hour clock.
    row("lone a", "h a", thu, "14 a");
    row("short time", "t", thu, "2:07 PM");
    row("long time", "tt", thu, "2:07:09 PM");
    // c writes the short date and the long time; at midnight the time is left out.
    row("c", "c", thu, "3/5/2026 2:07:09 PM");
    row("c at midnight", "c", midnight, "3/5/2026");
    // An empty mask behaves like c.
    row("empty mask", "", thu, "3/5/2026 2:07:09 PM");
    row("empty mask european", "", morning, "31-12-1999 00.30.05", true);
    row("upper case", "YYYY-MM-DD HH:NN", thu, "2026-03-05 14:07");
    row("separators", "d/m/yyyy h:nn", thu, "5-3-2026 14.07", true);
    row("quoted", "\"day\" d 'of' mmmm \"/:\"", thu, "day 5 of March /:");
    // An unterminated quote turns the rest of the mask into literal text.
    row("unterminated quote", "d 'hh", thu, "5 hh");
    row("other characters", "d# x!", thu, "5# x!");
}

void TestDisplayFormat::formatDateTime()
{
    QFETCH(QString, mask);
    QFETCH(QDateTime, value);
    QFETCH(bool, european);
    QFETCH(QString, expected);
    QCOMPARE(dorvane::formatDateTime(mask, value, settings(european)), expected);
}

void TestDisplayFormat::formatDateOrTimeAlone()
{
    const FormatSettings fs = FormatSettings::standard();
    // A date alone is taken at midnight, so the empty mask writes only the date and hh:nn writes
    // 00:00.
    QCOMPARE(dorvane::formatDateTime(QString(), QDate(2026, 3, 5), fs), QStringLiteral("3/5/2026"));
    QCOMPARE(dorvane::formatDateTime(QStringLiteral("hh:nn"), QDate(2026, 3, 5), fs),
             QStringLiteral("00:00"));
    // A time alone is placed on the base date that the expected text shows.
    QCOMPARE(dorvane::formatDateTime(QString(), QTime(14, 7, 9), fs),
             QStringLiteral("12/30/1899 2:07:09 PM"));
    // Invalid dates, times and date-times format to an empty string.
    QCOMPARE(dorvane::formatDateTime(QStringLiteral("d"), QDate(), fs), QString());
    QCOMPARE(dorvane::formatDateTime(QStringLiteral("h"), QTime(), fs), QString());
    QCOMPARE(dorvane::formatDateTime(QStringLiteral("d"), QDateTime(), fs), QString());

    // A settings format naming itself expands once instead of recursing.
    FormatSettings looping = fs;
    // The inner ddddd writes nothing, so the result is the day and a space: "5 ".
    looping.shortDateFormat = QStringLiteral("d ddddd");
    QCOMPARE(dorvane::formatDateTime(QStringLiteral("ddddd"), QDate(2026, 3, 5), looping),
             QStringLiteral("5 "));
}

void TestDisplayFormat::parseRoundTrip_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<bool>("european");

    const QDateTime thu = kThursdayAfternoon;
    // These copies drop what c and t do not write, so the read-back time can equal them exactly.
    const QDateTime thuSeconds(thu.date(), QTime(14, 7, 9));
    const QDateTime thuMinutes(thu.date(), QTime(14, 7));
    const QDateTime midnight(QDate(2026, 3, 5), QTime(0, 0));
    // 00:59:59 covers the 12 am hour when it is read back.
    const QDateTime lateAm(QDate(2026, 12, 31), QTime(0, 59, 59));
    const QDateTime noon(QDate(2026, 9, 1), QTime(12, 0));

    QTest::newRow("full") << "dd.mm.yyyy hh:nn:ss.zzz" << thu << false;
    QTest::newRow("unpadded") << "d/m/yyyy h:n:s.z" << thu << true;
    QTest::newRow("compact") << "yyyymmddhhnnsszzz" << thu << false;
    QTest::newRow("names") << "dddd, mmmm d, yyyy" << midnight << false;
    QTest::newRow("short names") << "ddd d-mmm-yyyy" << midnight << false;
    QTest::newRow("c with time") << "c" << thuSeconds << false;
    QTest::newRow("c at midnight") << "c" << midnight << false;
    QTest::newRow("c european") << "c" << thuSeconds << true;
    QTest::newRow("nested") << "dddddd t" << thuMinutes << true;
    QTest::newRow("12 am") << "mm/dd/yyyy hh:nn:ss am/pm" << lateAm << false;
    QTest::newRow("12 pm") << "mm/dd/yyyy h:nn a/p" << noon << false;
    QTest::newRow("ampm strings") << "yyyy-mm-dd h:nn ampm" << noon << true;
    QTest::newRow("pm strings") << "yyyy-mm-dd h:nn:ss ampm" << thuSeconds << true;
}

void TestDisplayFormat::parseRoundTrip()
{
    QFETCH(QString, mask);
    QFETCH(QDateTime, value);
    QFETCH(bool, european);
    const FormatSettings fs = settings(european);
    const QString text = dorvane::formatDateTime(mask, value, fs);
    const std::optional<QDateTime> read = dorvane::parseDateTime(mask, text, fs, 2026);
    // The formatted text is shown if reading fails.
    QVERIFY2(read.has_value(), qPrintable(text));
    QCOMPARE(read->date(), value.date());
    QCOMPARE(read->time(), value.time());
}

void TestDisplayFormat::parseDateTime_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("window");
    // An invalid value: the text must be rejected.
    QTest::addColumn<QDateTime>("expected");

    const auto row = [](const char *name, const char *mask, const char *text,
                        const QDateTime &expected, int window = 50) {
        QTest::newRow(name) << QString::fromUtf8(mask) << QString::fromUtf8(text) << window
                            << expected;
    };
    const auto date = [](int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); };
    // A parsed time without a date lands on the base date, the same one formatting uses for a time
    // alone.
    const auto time = [](int h, int m, int s = 0, int ms = 0) {
        return QDateTime(QDate(1899, 12, 30), QTime(h, m, s, ms));
    };
    const QDateTime reject;

    // Numeric fields and their widths.
    row("short fields", "dd.mm.yyyy", "5.3.2026", date(2026, 3, 5));
    row("fixed widths", "yymmdd", "260305", date(2026, 3, 5));
    row("year adjacent to day", "yyyymmdd", "20260305", date(2026, 3, 5));
    // A yy field takes four digits as they stand.
    row("four digits for yy", "dd.mm.yy", "05.03.1926", date(1926, 3, 5));
    // Three digits in dd are rejected, not truncated.
    row("too many digits", "dd.mm.yyyy", "005.03.2026", reject);
    // Surrounding whitespace is trimmed, but any other trailing character rejects the text.
    row("trimmed", "dd.mm.yyyy", "  05.03.2026 ", date(2026, 3, 5));
    row("trailing text", "dd.mm.yyyy", "05.03.2026x", reject);
    row("missing field", "dd.mm.yyyy", "05.03.", reject);
    row("empty text", "dd.mm.yyyy", "", reject);
    row("letter for digit", "dd.mm.yyyy", "O5.03.2026", reject);

    // Two-digit years.
    row("pivot upper end", "dd.mm.yy", "05.03.75", date(2075, 3, 5));
    row("pivot lower end", "dd.mm.yy", "05.03.76", date(1976, 3, 5));
    row("pivot current", "dd.mm.yy", "05.03.26", date(2026, 3, 5));
    // Two digits in a yyyy field also go through the window.
    row("pivot in yyyy", "d.m.yyyy", "5.3.99", date(1999, 3, 5));
    // A 10-year window spans 2016..2115, so 15 maps to 2115.
    row("narrow window", "yy", "15", date(2115, 1, 1), 10);
    row("no window", "yy", "99", date(2099, 1, 1), 0);

    // Invalid dates and times.
    row("31 February", "dd.mm.yyyy", "31.02.2026", reject);
    row("29 February leap year", "dd.mm.yyyy", "29.02.2024", date(2024, 2, 29));
    row("29 February", "dd.mm.yyyy", "29.02.2026", reject);
    row("month 13", "dd.mm.yyyy", "01.13.2026", reject);
    row("hour 24", "hh:nn", "24:00", reject);
    row("minute 60", "hh:nn", "12:60", reject);

    // Separators and literals.
    row("date separator", "d/m/yyyy", "5/3/2026", date(2026, 3, 5));
    row("wrong separator", "d/m/yyyy", "5.3.2026", reject);
    row("time separator", "h:nn", "14:07", time(14, 7));
    // Literals and names are matched without regard to case.
    row("quoted literal", "\"on\" d 'of' mmmm yyyy", "ON 5 of march 2026", date(2026, 3, 5));
    // A space in the mask matches any run of whitespace, tabs included, but at least one
    // character.
    row("spaces", "d mmm yyyy", "5   Mar\t2026", date(2026, 3, 5));
    row("missing space", "d mmm yyyy", "5Mar 2026", reject);

    // Names.
    row("short month", "mmm d yyyy", "MAR 5 2026", date(2026, 3, 5));
    // Both the short and long month names are accepted for mmm and for mmmm.
    row("long month for mmm", "mmm d yyyy", "march 5 2026", date(2026, 3, 5));
    row("short month for mmmm", "mmmm d yyyy", "Sep 1 2026", date(2026, 9, 1));
    row("unknown month", "mmm d yyyy", "Mrz 5 2026", reject);
    row("day name", "ddd d.m.yyyy", "Thu 5.3.2026", date(2026, 3, 5));
    row("unknown day name", "dddd d.m.yyyy", "Thorsday 5.3.2026", reject);

    // Hours.
    row("pm", "h:nn am/pm", "2:07 PM", time(14, 7));
    row("12 am", "h:nn am/pm", "12:00 am", time(0, 0));
    row("12 pm", "h:nn am/pm", "12:30 pm", time(12, 30));
    row("13 pm", "h:nn am/pm", "13:00 pm", reject);
    row("a/p", "h a/p", "9 P", time(21, 0));
    row("ampm", "h ampm", "9 AM", time(9, 0));
    // An am/pm field in the mask must be present in the text.
    row("missing am/pm", "h am/pm", "9", reject);
    row("m after h", "hh:mm", "14:07", time(14, 7));
    row("seconds and ms", "hh:nn:ss.zzz", "14:07:09.045", time(14, 7, 9, 45));

    // Missing fields and nested formats.
    row("no year", "dd.mm", "05.03", date(2026, 3, 5));
    row("only a year", "yyyy", "1999", date(1999, 1, 1));
    row("c without time", "c", "3/5/2026", date(2026, 3, 5));
    // c accepts the short time even though it writes the long one, but a wrong AM/PM text still
    // fails.
    row("c with short time", "c", "3/5/2026 2:07 PM", QDateTime(QDate(2026, 3, 5), QTime(14, 7)));
    row("c with bad time", "c", "3/5/2026 2:07 XM", reject);
    row("empty mask", "", "3/5/2026 2:07:09 PM", QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)));
}

void TestDisplayFormat::parseDateTime()
{
    QFETCH(QString, mask);
    QFETCH(QString, text);
    QFETCH(int, window);
    QFETCH(QDateTime, expected);

    FormatSettings fs = FormatSettings::standard();
    fs.twoDigitYearCenturyWindow = window;
    const std::optional<QDateTime> read = dorvane::parseDateTime(mask, text, fs, 2026);
    // An invalid expected value means the text must be rejected; the failure message shows what
    // was read.
    if (!expected.isValid()) {
        if (read)
            QFAIL(qPrintable(read->toString(Qt::ISODateWithMs)));
        return;
    }
    QVERIFY(read.has_value());
    QCOMPARE(read->date(), expected.date());
    QCOMPARE(read->time(), expected.time());
}

void TestDisplayFormat::parseFloat_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("european");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("expected");

    const auto ok = [](const char *text, double expected, bool eu = false) {
        QTest::addRow("%s%s", text, eu ? " eu" : "")
            << QString::fromUtf8(text) << eu << true << expected;
    };
    const auto bad = [](const char *text, bool eu = false) {
        QTest::addRow("%s%s", text, eu ? " eu" : "")
            << QString::fromUtf8(text) << eu << false << 0.0;
    };

    ok("1234.5", 1234.5);
    ok("-1,234,567.25", -1234567.25);
    ok("+5", 5);
    ok(".5", 0.5);
    ok("5.", 5);
    ok("-0.125", -0.125);
    ok("1.5e3", 1500);
    ok("1E-2", 0.01);
    ok("2e+2", 200);
    ok(" 42\t", 42);
    // A group separator must be followed by exactly three digits, and the first group may hold at
    // most three.
    ok("123,456", 123456);
    ok("1.234,5", 1234.5, true);
    ok("1,5", 1.5, true);
    ok("0,25e1", 2.5, true);

    bad("");
    bad("abc");
    bad("-");
    bad(".");
    bad("1,23");
    bad("1234,567");
    bad(",123");
    bad("1,,234");
    bad("1,234,56");
    bad("1,23,456");
    bad("1.2.3");
    // With standard settings '.' is the decimal point, so a comma after it is rejected.
    bad("1.234,5");
    bad("1e");
    bad("1e+");
    bad("e5");
    bad("--1");
    bad("1 2");
    bad("12a");
    // A value that overflows a double is rejected, and so is the text inf, even though INF is what
    // formatFloat writes.
    bad("1e400");
    bad("inf");
    // With european settings '.' groups digits, so 1.5 has too few digits after it.
    bad("1.5", true);
    bad("1,234.5", true);
}

void TestDisplayFormat::parseFloat()
{
    QFETCH(QString, text);
    QFETCH(bool, european);
    QFETCH(bool, valid);
    QFETCH(double, expected);
    const std::optional<double> read = dorvane::parseFloat(text, settings(european));
    // Validity is compared first, and the value is read only for rows that must parse.
    QCOMPARE(read.has_value(), valid);
    if (valid)
        QCOMPARE(*read, expected);
}

void TestDisplayFormat::fromLocale()
{
    const FormatSettings de =
        FormatSettings::fromLocale(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(de.decimalSeparator, QChar(u','));
    QCOMPARE(de.thousandSeparator, QChar(u'.'));
    QCOMPARE(de.dateSeparator, QChar(u'.'));
    QCOMPARE(de.timeSeparator, QChar(u':'));
    QCOMPARE(dorvane::formatFloat(QStringLiteral("#,##0.00"), 1234.5, de),
             QStringLiteral("1.234,50"));
    // The two-digit year of the locale's short date is widened.
    QCOMPARE(dorvane::formatDateTime(QString(), kThursdayAfternoon, de),
             QStringLiteral("05.03.2026 14:07:09"));
    // Day and month names stay English whatever the locale.
    QCOMPARE(dorvane::formatDateTime(QStringLiteral("dddddd"), kThursdayAfternoon, de),
             QStringLiteral("Thursday, 5. March 2026"));

    // Literal words are quoted and a bracketed time zone dropped.
    const FormatSettings es = FormatSettings::fromLocale(QLocale(QLocale::Spanish, QLocale::Spain));
    QCOMPARE(dorvane::formatDateTime(QStringLiteral("dddddd|tt"), kThursdayAfternoon, es),
             QStringLiteral("Thursday, 5 de March de 2026|14:07:09"));

    const FormatSettings us =
        FormatSettings::fromLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(dorvane::formatDateTime(QStringLiteral("ddddd"), kThursdayAfternoon, us),
             QStringLiteral("3/5/2026"));
    // The locale's 12-hour clock and AM/PM texts; whatever space the locale
    // puts before them, the hour is 2 and the text PM.
    const QString time = dorvane::formatDateTime(QStringLiteral("t"), kThursdayAfternoon, us);
    QVERIFY2(time.startsWith(QStringLiteral("2:07")) && time.endsWith(QStringLiteral("PM")),
             qPrintable(time));
    // What the locale writes is read back.
    const std::optional<QDateTime> read = dorvane::parseDateTime(
        QString(), dorvane::formatDateTime(QString(), kThursdayAfternoon, us), us, 2026);
    QVERIFY(read.has_value());
    QCOMPARE(read->time(), QTime(14, 7, 9));
}

// The general format writes the 15 significant digits of a value; in fixed
// notation that is what %.15g writes (to_chars of the value, which rounds an
// exact tie to even where glibc's printf rounds it up).  Decimals read from
// text (amounts, quantities), whole numbers and arbitrary doubles, of both
// signs, from 1e-4 up to 1e15.
void TestDisplayFormat::generalFormatMatchesPrintf()
{
    // A fixed seed makes any failure repeat from run to run.
    QRandomGenerator random(20261214);
    const FormatSettings fs = FormatSettings::standard();
    int checked = 0;
    QStringList wrong;
    const auto check = [&](double v) {
        char text[64];
        // The precision of 15 matches the digits the general format keeps.
        const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 15);
        const QString expected = QString::fromLatin1(text, end.ptr - text);
        // Only values that to_chars writes in fixed notation inside the range are compared, since
        // the formatter has its own E notation.
        if (!(std::fabs(v) >= 1e-4 && std::fabs(v) < 1e15) || expected.contains(u'e'))
            return;
        const QString got = dorvane::formatFloat(QString(), v, fs);
        // At most five mismatches are kept for the message, but every one still fails the test.
        if (got != expected && wrong.size() < 5)
            wrong << QString::asprintf("%.17g: ", v) + got + QStringLiteral(" instead of ") +
                         expected;
        ++checked;
    };
    // Hand-picked values sit near rounding ties and the range edges; 999999999999999.9 rounds to
    // 1e15, which to_chars writes with an exponent, so it is skipped.
    for (double v : {0.1 + 0.2, 1.0 / 3, 2.675, 1e15 - 1, 999999999999999.9, 123456789012345.6,
                     0.000123, 5e-4, 4503599627370497.0, 0.1 * 3, 1e14 + 0.5})
        check(v), check(-v);
    constexpr double kPowers[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    for (int i = 0; i < 20000; ++i) {
        const int k = int(random.bounded(9));
        // A value below 2^50, shifted right by 0 to 49 bits, spreads magnitudes widely; dividing
        // by a power of ten gives up to eight decimals.
        const qint64 m = qint64(random.bounded(Q_UINT64_C(1) << 50)) >> random.bounded(50);
        check(double(m) / kPowers[k]);
        check(-double(m) / kPowers[k]);
        // Random bits make any double, NaN and infinities included; most fall outside the range
        // and are skipped.
        quint64 bits = random.generate64();
        double any;
        std::memcpy(&any, &bits, sizeof any);
        check(any);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    // The count makes sure the filter did not skip most values.
    QVERIFY2(checked > 30000, qPrintable(QString::number(checked)));
}

QTEST_GUILESS_MAIN(TestDisplayFormat)
#include "tst_displayformat.moc"
