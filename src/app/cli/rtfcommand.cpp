#include "builtincommands.h"

#include "cliargs.h"
#include "common/errors.h"
#include "common/rtf.h"
#include "dbaccess/scripttext.h"

#include <QFile>
#include <QTextDocument>
#include <QTextStream>

#include <cstdio>

namespace dorvane::cli {

namespace {

// The resolution the document is read and written at: any one gives the
// same RTF back.
constexpr double kDpi = 96;

QByteArray readInput(const QString &name)
{
    QFile file;
    bool opened = false;
    if (name == QLatin1String("-")) {
        opened = file.open(stdin, QIODevice::ReadOnly);
    } else {
        file.setFileName(name);
        opened = file.open(QIODevice::ReadOnly);
    }
    if (!opened)
        throw Error(QStringLiteral("Cannot open file \"%1\": %2").arg(name, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Cannot read file \"%1\": %2").arg(name, file.errorString()));
    return bytes;
}

} // namespace

// A rich text as the rich text editor reads it: its plain text, or the RTF
// the editor would store of it; what the editor cannot keep on standard
// error.
Command rtfCommand()
{
    Command c;
    c.name = QStringLiteral("rtf");
    c.usage = QStringLiteral("FILE|- [--text | --rtf]");
    c.summary = QStringLiteral(
        "read a rich text file (- for standard input) as the rich text editor does and print its "
        "plain text (--text, the default) or the RTF the editor would store of it (--rtf); what "
        "the editor cannot keep (pictures, tables, hidden text ...) is listed on standard error");
    c.example = QStringLiteral("dorvane-cli rtf letter.rtf --rtf");
    c.needsGui = true;
    c.run = [usage = QStringLiteral("dorvane-cli rtf ") + c.usage](const QStringList &args,
                                                                   QTextStream &out) {
        const CliArgs a =
            CliArgs::parse(args, usage, 1, {}, {QStringLiteral("--text"), QStringLiteral("--rtf")});
        const bool rtf = a.isSet(QStringLiteral("--rtf"));
        if (rtf && a.isSet(QStringLiteral("--text")))
            throw Error(QStringLiteral("--text and --rtf exclude each other\nUsage: ") + usage);
        const QByteArray bytes = readInput(a.positional[0]);
        QTextDocument doc;
        doc.setDefaultFont(rtfDefaultFont());
        QStringList dropped;
        // Plain text is read as the editor loads a text file.
        if (isRtf(bytes))
            dropped = readRtf(bytes, doc, kDpi);
        else
            doc.setPlainText(decodeScriptText(bytes));
        QTextStream err(stderr);
        for (const QString &part : std::as_const(dropped))
            err << "dorvane-cli rtf: left out: " << part << '\n';
        err.flush();
        if (rtf) {
            out << QString::fromLatin1(writeRtf(doc, kDpi));
        } else {
            const QString text = plainTextOf(doc);
            out << text;
            if (!text.isEmpty() && !text.endsWith(u'\n'))
                out << '\n';
        }
        return 0;
    };
    return c;
}

} // namespace dorvane::cli
