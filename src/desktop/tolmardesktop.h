#pragma once

#include "desktop/tolmarplayer.h"

#include <QStringList>
#include <functional>

namespace dorvane {

class TTolmarDocs;

// The launcher of the query desktop.  The host gives it a database and the
// tables to offer, calls OpenDesktop, and afterwards reads the statement the
// user built (SQL) to show its result itself.
class TTolmarDesktop : public TTolmarPlayer
{
    Q_OBJECT
public:
    // The window that lets the user design the workspace's documents,
    // shown modally; it returns when the user has closed it.  The designer
    // window library registers it; until then there is no way to open the
    // desktop.
    using DesignerWindow = std::function<void(TTolmarDocs &docs, TTolmarDesktop &launcher)>;
    static void setDesignerWindow(DesignerWindow window);
    static bool hasDesignerWindow();

    explicit TTolmarDesktop(QObject *parent = nullptr);
    ~TTolmarDesktop() override;

    // The tables offered to the designer: "NAME", or "NAME;TRUE" for a
    // table placed on every new document.  Assigning copies the list.
    const QStringList &tableNames() const { return m_tableNames; }
    void setTableNames(const QStringList &names) { m_tableNames = names; }

    // Put around table and field names that need quoting ("[" and "]" on
    // MS Access, the double quote elsewhere).
    QString startQuotationMark() const { return m_startQuote; }
    void setStartQuotationMark(const QString &mark) { m_startQuote = mark; }
    QString endQuotationMark() const { return m_endQuote; }
    void setEndQuotationMark(const QString &mark) { m_endQuote = mark; }

    // The active document's statement when the desktop last closed, one
    // clause a line; empty when that document had no columns or its
    // statement could not be built.
    const QStringList &SQL() const { return m_sql; }
    // The active document had union levels above the first.
    bool unionFlag() const { return m_union; }

    // Opens the desktop on a workspace of one empty document and returns
    // when the user has closed it.  SQL then holds the active document's
    // statement.  When that statement cannot be built the reason is shown
    // to the user, SQL stays empty and false is returned.  Raises
    // "Database must be defined" without a database, and the designer
    // window's own errors (after SQL was taken).
    bool OpenDesktop();

private:
    bool takeSql(TTolmarDocs &docs, bool showRefusal);

    QStringList m_tableNames;
    QString m_startQuote = QStringLiteral("\"");
    QString m_endQuote = QStringLiteral("\"");
    QStringList m_sql;
    bool m_union = false;
};

} // namespace dorvane
