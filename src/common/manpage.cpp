#include "common/manpage.h"

#include "common/program.h"

namespace dorvane {

ManPage::ManPage(const QString &name, const QString &summary)
{
    m_text = QStringLiteral(".TH \"%1\" 1 \"\" \"%2\" \"User Commands\"\n")
                 .arg(name.toUpper(), programTitle());
    section(QStringLiteral("NAME"));
    m_text += escape(name) + QStringLiteral(" \\- ") + escape(summary) + u'\n';
}

void ManPage::section(const QString &title)
{
    m_text += QStringLiteral(".SH ") + escape(title) + u'\n';
}

void ManPage::subsection(const QString &title)
{
    m_text += QStringLiteral(".SS ") + escape(title) + u'\n';
}

void ManPage::paragraph(const QString &text)
{
    m_text += QStringLiteral(".PP\n") + escape(text) + u'\n';
}

void ManPage::command(const QString &line)
{
    m_text += QStringLiteral(".PP\n\\fB") + escape(line) + QStringLiteral("\\fR\n");
}

void ManPage::item(const QString &term, const QString &text)
{
    m_text += QStringLiteral(".TP\n\\fB") + escape(term) + QStringLiteral("\\fR\n") + escape(text) +
              u'\n';
}

void ManPage::example(const QStringList &lines)
{
    m_text += QStringLiteral(".PP\n.RS 4\n.nf\n");
    for (const QString &line : lines)
        m_text += escape(line) + u'\n';
    m_text += QStringLiteral(".fi\n.RE\n");
}

QString ManPage::escape(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == u'\\')
            out += QStringLiteral("\\e");
        else if (c == u'-')
            out += QStringLiteral("\\-");
        else
            out += c;
    }
    // A line may not start with a control character ('.' or '\'').
    QStringList lines = out.split(u'\n');
    for (QString &line : lines) {
        if (line.startsWith(u'.') || line.startsWith(u'\''))
            line.prepend(QStringLiteral("\\&"));
    }
    return lines.join(u'\n');
}

} // namespace dorvane
