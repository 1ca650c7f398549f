#pragma once

#include "desktop/tolmarplayer.h"
#include "querydoc/querywindows.h"

#include <QByteArray>
#include <QPointer>
#include <QStringList>
#include <functional>

namespace dorvane {

class DesktopController;
class Field;
class TTolmarDocs;

// The launcher of the query desktop.  The host gives it a database and the
// tables to offer, calls OpenDesktop, and afterwards reads the statement the
// user built (SQL) to show its result itself.
class TTolmarDesktop : public TTolmarPlayer
{
    Q_OBJECT
public:
    // The windows of the query module, as the program fills them (see
    // QueryWindows): the desktop and designer windows, the store, the
    // parameter prompt and the rest.  Until a designer or a desktop window
    // is there, the desktop cannot be opened.  The program's report
    // previews become OnCreateReport and OnCreateCompositeReport when the
    // host has not set those events itself.
    const QueryWindows &windows() const { return m_windows; }
    void setWindows(QueryWindows windows);
    // Whether OpenDesktop has a window to show.
    bool canOpen() const { return bool(m_windows.desktop) || bool(m_windows.designer); }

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

    // Handed to the ASCII window as its table.
    QString asciiImportTable() const { return m_asciiImportTable; }
    void setAsciiImportTable(const QString &table) { m_asciiImportTable = table; }
    // Kept for the documents; the desktop converts no currency.
    bool useForeignMoney() const { return m_useForeignMoney; }
    void setUseForeignMoney(bool on) { m_useForeignMoney = on; }
    QString foreignMoneySign() const { return m_foreignMoneySign; }
    void setForeignMoneySign(const QString &sign) { m_foreignMoneySign = sign; }
    // Handed to the document store.
    bool usersShareData() const { return m_usersShareData; }
    void setUsersShareData(bool on) { m_usersShareData = on; }
    // The store's password dialog; forgotten when that object goes.
    QObject *passwordDlg() const { return m_passwordDlg; }
    void setPasswordDlg(QObject *dialog) { m_passwordDlg = dialog; }

    // Which buttons the desktop shows: the designer, Save and Open.
    bool allowDesigner() const { return m_allowDesigner; }
    void setAllowDesigner(bool on) { m_allowDesigner = on; }
    bool allowSaveDoc() const { return m_allowSaveDoc; }
    void setAllowSaveDoc(bool on) { m_allowSaveDoc = on; }
    bool allowLoadDoc() const { return m_allowLoadDoc; }
    void setAllowLoadDoc(bool on) { m_allowLoadDoc = on; }
    // The result is not to be changed: the grid and record view edit
    // nothing, and Delete all, Massive update, check-box clicks and the
    // special editors are off.
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }
    // The program's page orientation (0 portrait, 1 landscape): a loaded
    // workspace sets it, and a saved one keeps it.
    int printerOrientation() const { return m_printerOrientation; }
    void setPrinterOrientation(int orientation) { m_printerOrientation = orientation; }

    // When set, replaces the desktop's own editors of memo, picture and
    // blob fields.
    std::function<void(QObject *sender, TTolmarDoc &doc, Field &field)> OnSpecialFieldEdit;

    // The active document's statement when the desktop last closed, one
    // clause a line; empty when that document had no columns or its
    // statement could not be built.
    const QStringList &SQL() const { return m_sql; }

    // Opens the desktop on a workspace of one empty document, or on the
    // stored workspace in blob (the first document active), and returns
    // when the user has closed it.  SQL then holds the active document's
    // statement.  When that statement cannot be built the reason is shown
    // to the user, SQL stays empty and false is returned.  Raises
    // "Database must be defined" without a database, and the window's own
    // errors (after SQL was taken).
    bool OpenDesktop();
    bool OpenDesktop(const QByteArray &blob);
    bool OpenDesktop(Field &blobField);

private:
    bool open(const QByteArray *blob);
    bool takeSql(TTolmarDocs &docs, bool showRefusal);

    QueryWindows m_windows;
    bool m_previewIsReportEvent = false;    // OnCreateReport is the program's preview
    bool m_previewIsCompositeEvent = false; // and so is OnCreateCompositeReport
    QStringList m_tableNames;
    QString m_startQuote = QStringLiteral("\"");
    QString m_endQuote = QStringLiteral("\"");
    QString m_asciiImportTable;
    bool m_useForeignMoney = false;
    QString m_foreignMoneySign;
    bool m_usersShareData = false;
    QPointer<QObject> m_passwordDlg;
    bool m_allowDesigner = true;
    bool m_allowSaveDoc = true;
    bool m_allowLoadDoc = true;
    bool m_readOnly = false;
    int m_printerOrientation = 0;
    QStringList m_sql;
};

} // namespace dorvane
