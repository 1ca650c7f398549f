#pragma once

#include <QString>
#include <QStringList>

namespace dorvane {

// A manual page in man(7) markup, written by a program from its own help
// texts so that the page and --help say the same.
class ManPage
{
public:
    // The heading and the NAME section: "name \- summary".
    ManPage(const QString &name, const QString &summary);

    void section(const QString &title);
    void subsection(const QString &title);
    void paragraph(const QString &text);
    // A command line in bold (a synopsis line).
    void command(const QString &line);
    // An indented term with its description (an option, an exit status).
    void item(const QString &term, const QString &text);
    // Lines shown as typed, indented and unfilled.
    void example(const QStringList &lines);

    QString text() const { return m_text; }

    // Text made safe as the body of a line: backslashes kept, hyphens
    // written as minus signs (as options are typed), and a line that would
    // start with a control character guarded.
    static QString escape(const QString &text);

private:
    QString m_text;
};

} // namespace dorvane
