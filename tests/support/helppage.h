#pragma once

// The help pages as a test reads them: what a page describes, and the
// names it lists as not part of this version (its <ul class="absent">), so
// that tests hold the pages to the windows the program has.

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace dorvane::test {

struct HelpPage
{
    bool found = false;
    QStringList absent; // the items of the page's list of what is not there
    QString text;       // the rest of the page as plain text, blanks folded
};

inline QString plainText(QString html)
{
    html.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    html.replace(QStringLiteral("&amp;"), QStringLiteral("&"))
        .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    return html.simplified();
}

// name: a page of docs/help ("desktop.html").
inline HelpPage readHelpPage(const QString &name)
{
    HelpPage page;
    // The tests' data folder is tests/data of the source tree.
    QFile file(qEnvironmentVariable("DORVANE_TEST_DATA") + QStringLiteral("/../../docs/help/") +
               name);
    if (!file.open(QIODevice::ReadOnly))
        return page;
    page.found = true;
    QString html = QString::fromUtf8(file.readAll());
    static const QRegularExpression list(QStringLiteral("<ul class=\"absent\">(.*?)</ul>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression item(QStringLiteral("<li>(.*?)</li>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch absent = list.match(html);
    if (absent.hasMatch()) {
        for (auto it = item.globalMatch(absent.captured(1)); it.hasNext();)
            page.absent.append(plainText(it.next().captured(1)));
        html.remove(absent.capturedStart(), absent.capturedLength());
    }
    page.text = plainText(html);
    return page;
}

} // namespace dorvane::test
