// Decoding column values for display: 1,000,000 values against a list of
// 50 "value;description" pairs (as many as fit in the 255 bytes a list may
// take), as a results grid does for every cell it paints, against a QHash
// of the same pairs built once and looked up as often in the same run.
// Prints the times and their ratio (target: at most 2).  The list taken
// apart on every call is timed too, for comparison.
#include "querydoc/decodetext.h"
#include "querydoc/lookupprops.h"

#include <QElapsedTimer>
#include <QHash>
#include <QStringList>
#include <cstdio>
#include <vector>

using namespace dorvane;

namespace {

constexpr int kValues = 1000000;
constexpr int kPairs = 50;

// Every value of the list and a few that are not in it.
std::vector<QString> values()
{
    std::vector<QString> out;
    out.reserve(kValues);
    for (int i = 0; i < kValues; ++i)
        out.push_back(QString::number(i % (kPairs + 5)));
    return out;
}

QString description(int i)
{
    return QString(QChar(i < 26 ? u'A' + i : u'a' + (i - 26)));
}

QString decodeBySplitting(const QString &pairs, const QString &text, const QString &fallback)
{
    for (const QStringView pair : QStringView(pairs).split(u',')) {
        const qsizetype semicolon = pair.indexOf(u';');
        if (semicolon >= 0 && pair.left(semicolon) == text)
            return pair.mid(semicolon + 1).toString();
    }
    return fallback;
}

} // namespace

int main()
{
    // A list must fit in 255 bytes: one-letter descriptions.
    QStringList pairs;
    for (int i = 0; i < kPairs; ++i)
        pairs << QString::number(i) + u';' + description(i);
    const QString list = pairs.join(u',');
    const QString fallback = QStringLiteral("unknown");
    const std::vector<QString> texts = values();

    QElapsedTimer t;
    t.start();
    QHash<QString, QString> hash;
    for (int i = 0; i < kPairs; ++i)
        hash.insert(QString::number(i), description(i));
    qsizetype hashChars = 0;
    for (const QString &text : texts)
        hashChars += hash.value(text, fallback).size();
    const qint64 reference = t.nsecsElapsed();

    t.restart();
    TLookupProps props;
    props.DoDecode = true;
    props.SetDecodeValues(list);
    props.SetDefaultVal(fallback);
    qsizetype decodedChars = 0;
    for (const QString &text : texts)
        decodedChars += decodeText(props, text, nullptr).size();
    const qint64 decoded = t.nsecsElapsed();

    t.restart();
    qsizetype splitChars = 0;
    for (const QString &text : texts)
        splitChars += decodeBySplitting(list, text, fallback).size();
    const qint64 split = t.nsecsElapsed();

    if (decodedChars != hashChars || splitChars != hashChars) {
        std::printf("bench_querydoc: the decoded texts differ from the reference\n");
        return 1;
    }
    auto ms = [](qint64 ns) { return double(ns) / 1e6; };
    std::printf("bench_querydoc: %d values, %d pairs\n", kValues, kPairs);
    std::printf("  QHash reference:        %8.1f ms\n", ms(reference));
    std::printf("  decodeText:             %8.1f ms\n", ms(decoded));
    std::printf("  split on every call:    %8.1f ms\n", ms(split));
    const double ratio = reference > 0 ? double(decoded) / double(reference) : 0.0;
    std::printf("  ratio decodeText/QHash: %.2f (target <= 2.00)\n", ratio);
    return 0;
}
