#include "reportengine/exports.h"

#include "common/errors.h"
#include "engine/text/delimitedtext.h"
#include "reportengine/pagestore.h"
#include "reportengine/reportunits.h"

#include <QFile>
#include <algorithm>

namespace dorvane {

namespace {

void writeText(const QString &fileName, const QString &text)
{
    writeFileWhole(fileName, text.toUtf8());
}

QString mm(double px)
{
    return QString::number(reportunits::pxToMm(px), 'f', 2) + QLatin1String("mm");
}

} // namespace

QStringList csvLines(const PageStore &store)
{
    QStringList lines;
    for (int i = 0; i < store.pageCount(); ++i) {
        QVector<TextRun> runs = store.page(i).texts;
        std::stable_sort(runs.begin(), runs.end(), [](const TextRun &a, const TextRun &b) {
            return a.rect.top() < b.rect.top();
        });
        qsizetype k = 0;
        while (k < runs.size()) {
            const QRectF first = runs.at(k).rect;
            QVector<TextRun> line;
            while (k < runs.size()) {
                const double mid = runs.at(k).rect.center().y();
                if (!line.isEmpty() && (mid < first.top() || mid > first.bottom()))
                    break;
                line.append(runs.at(k++));
            }
            std::stable_sort(line.begin(), line.end(), [](const TextRun &a, const TextRun &b) {
                return a.rect.left() < b.rect.left();
            });
            QStringList fields;
            for (const TextRun &r : line)
                fields.append(csvField(r.text));
            lines.append(fields.join(u','));
        }
    }
    return lines;
}

void writeCsv(const PageStore &store, const QString &fileName)
{
    QString text;
    for (const QString &line : csvLines(store))
        text += line + QLatin1String("\r\n");
    writeText(fileName, text);
}

QString htmlDocument(const PageStore &store)
{
    QString h;
    h += QLatin1String("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>");
    h += store.title.toHtmlEscaped();
    h += QLatin1String(
        "</title>\n<style>\n"
        "body { background: #808080; margin: 0; padding: 8px; }\n"
        ".page { position: relative; background: white; margin: 0 auto 8px auto; overflow: hidden; "
        "}\n"
        ".t { position: absolute; white-space: pre; overflow: hidden; font-family: sans-serif; }\n"
        "</style>\n</head>\n<body>\n");
    for (int i = 0; i < store.pageCount(); ++i) {
        const Page &page = store.page(i);
        h += QStringLiteral("<div class=\"page\" id=\"page%1\" style=\"width:%2;height:%3\">\n")
                 .arg(i + 1)
                 .arg(mm(page.size.width()), mm(page.size.height()));
        for (const TextRun &r : page.texts) {
            const char *align = (r.alignment & Qt::AlignRight)     ? "right"
                                : (r.alignment & Qt::AlignHCenter) ? "center"
                                                                   : "left";
            const double points = r.fontPixelSize * 72.0 / reportunits::kDpi;
            h +=
                QStringLiteral("<div class=\"t\" style=\"left:%1;top:%2;width:%3;height:%4;"
                               "text-align:%5;font-size:%6pt%7\">%8</div>\n")
                    .arg(mm(r.rect.left()), mm(r.rect.top()), mm(r.rect.width()),
                         mm(r.rect.height()), QLatin1String(align), QString::number(points, 'f', 1),
                         r.bold ? QStringLiteral(";font-weight:bold") : QString(),
                         r.text.toHtmlEscaped());
        }
        h += QLatin1String("</div>\n");
    }
    h += QLatin1String("</body>\n</html>\n");
    return h;
}

void writeHtml(const PageStore &store, const QString &fileName)
{
    writeText(fileName, htmlDocument(store));
}

} // namespace dorvane
