#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace dorvane {

class TDorvaneForm;
class TTolmarDesktop;

// The Tolmar button of each pane: the query desktop on the pane's database
// and tables, and the statement the user built there shown in the pane.
class TolmarCommands : public QObject
{
    Q_OBJECT
public:
    explicit TolmarCommands(TDorvaneForm &form);
    ~TolmarCommands() override;

    // The launcher the window keeps for both panes.
    TTolmarDesktop &launcher() const { return *m_launcher; }

    // The run's login, which the Tolmar button and the text-file window
    // share: the first time, when a users table is set, the login window
    // (as tolmarLogin); afterwards nothing.  The user is the launcher's
    // (launcher().user(); nobody when the login was cancelled, and the
    // document store then refuses).  False only when every attempt was
    // refused: the module does not open.
    bool logIn();

    // Opens the desktop on the pane's database and tables; the first time
    // in a run, when a users table is set, after the login.  When it closes
    // with a statement, the pane shows its result, unless Shift was held
    // at the click.  A statement the desktop could not build leaves the
    // pane as it was.
    void LTolmarBtnClick(int side);

    // What the pane does with the desktop's statement (given as lines):
    // notedAlias is the pane's alias, in capitals, as it was before the
    // desktop opened; when the desktop left the database on another alias
    // the pane follows it.  The statement's parameters are asked for (a
    // cancelled prompt leaves the pane showing what it showed); it opens
    // live when it can, read-only otherwise, as the pane's "SQL Query".
    void showStatement(int side, const QStringList &sql, const QString &notedAlias);

private:
    TDorvaneForm &m_form;
    TTolmarDesktop *m_launcher;
    bool m_loggedIn = false; // the login was shown and let the module open
};

} // namespace dorvane
