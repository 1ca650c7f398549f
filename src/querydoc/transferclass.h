#pragma once

#include "engine/database.h"

#include <QString>
#include <QStringList>
#include <functional>

class QObject;

namespace dorvane {

class TTolmarColumn;
class TTolmarDoc;
class TTolmarTable;
struct LookupPopupDescription;

// One entry of the context's table list: a table name, optionally followed
// by ";" and a flag word.
struct TableNameEntry
{
    QString name;
    bool flag = false;

    // The flag is set when the (at most) five characters after the first
    // ";" read "TRUE" in any case, so "ORDERS;true" sets it and
    // "ORDERS;TRUE1" does not.
    static TableNameEntry parse(const QString &entry);
};

// The context shared by the desktop component, the workspace, every document
// and the designer.  It refers to settings the desktop owns and never owns
// them: the pointers stay null until the desktop points them at its own
// values, and the accessors below give the defaults meanwhile.
struct TTransferClass
{
    // Asked for values of SQL parameters when a document runs: the desktop
    // that asks, the document and the list of NAME;value lines to fill.
    using GetSQLParamsHandler =
        std::function<void(QObject *desktop, TTolmarDoc &doc, QStringList &params)>;
    // The parameter prompt of a document's run, in list mode (the desktop
    // plugs in its window): values of given (NAME;value lines) are taken
    // from there, the others asked for with remembered supplying default
    // texts; the asked values are appended to given, remembered becomes
    // given, and the values are written into sql as literals.  False when
    // the user cancelled; sql and the lists then stay as they were.
    using SqlParamsPrompt =
        std::function<bool(TTolmarDoc &doc, QString &sql, const QString &caption,
                           QStringList *remembered, QStringList *given)>;
    // Makes, remakes or (for a popup of kind None) frees a column's lookup
    // pop-up: the window layer owns the pop-ups.
    using LookupBuilderHandler =
        std::function<void(TTolmarColumn &column, const LookupPopupDescription &popup)>;

    // Table names (see TableNameEntry); when not empty they limit the
    // tables the designer offers and name the tables SQL expressions use.
    QStringList *TableNames = nullptr;
    // The database documents run on and table structures are read from.
    dorvane::Database *Database = nullptr;
    // Put before and after an identifier that needs quoting; a loaded
    // workspace sets them.
    QString *StartQuotationMark = nullptr;
    QString *endQuotationMark = nullptr;
    bool *UseForeignMoney = nullptr;
    // Off: a stored workspace of another alias, or of another driver or
    // parameters, is refused.  Unset, any database may be loaded.
    bool *CanChangeAlias = nullptr;
    // On: a loaded workspace runs on the context's database as it is,
    // whatever database its stream names (the command line's run on an
    // alias of the user's choice).
    bool KeepDatabase = false;
    // Alias and table of the document store.
    const QString *DocumentAlias = nullptr;
    const QString *DocumentTable = nullptr;
    const QString *ASCIIImportTable = nullptr;
    const bool *UsersShareData = nullptr;
    const GetSQLParamsHandler *OnGetSQLParams = nullptr;
    // Without one a run asks nobody: every parameter must be given, and a
    // missing one is an error that names it.
    SqlParamsPrompt PromptParams;
    LookupBuilderHandler LookupBuilder;
    // The desktop's switch: posting an edited result row recalculates the
    // aggregates of local calculated columns.
    const bool *RecalcAfterPost = nullptr;
    // Set by the designer: a table was placed on a document, its grid is
    // wanted.  The grid is the designer's; the model keeps only the
    // rectangle it was last saved at.
    std::function<void(TTolmarTable &table)> OnTableGridCreated;
    // The program's page orientation (0 portrait, 1 landscape): stored in
    // the workspace stream's header and set when a workspace is loaded.
    int *PrinterOrientation = nullptr;
    // Shown to the user while a workspace loads: a calculated column whose
    // program does not compile; loading goes on.
    std::function<void(const QString &message)> OnLoadWarning;
    // Asks for the user name and password when a loaded workspace connects
    // anew (stored workspaces keep no password).  Without it the database
    // connects with what it has.
    dorvane::Database::LoginPrompt OnLogin;

    QString startQuote() const
    {
        return StartQuotationMark ? *StartQuotationMark : QStringLiteral("\"");
    }
    QString endQuote() const { return endQuotationMark ? *endQuotationMark : QStringLiteral("\""); }
    bool recalcAfterPost() const { return RecalcAfterPost && *RecalcAfterPost; }
};

} // namespace dorvane
