#pragma once

#include "dbaccess/userstore.h"

#include <QDialog>
#include <QList>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace dorvane {

class DataSource;
class Table;
class TDBLookupGrid;
class TMyNavigator;
class TMyRecordCount;

// The administration window, "Password desktop": the users from the
// logged-in user's priority down (an administrator never sees owners),
// ordered by priority where the table has an index on it, in a grid with a
// navigator and a record counter; the current user's "Priority Level", his
// password ("Set password..." asks twice) and, when rights are defined, a
// box per right for what he can do and what he can grant.  Records are
// stored under the rules of UserStore::attachRules; closing the window
// stores a record still being edited.
class TPasswordDesk : public QDialog
{
    Q_OBJECT
public:
    TPasswordDesk(UserStore &store, const UserSession &as, int taskGroup,
                  const QList<AccessRightDef> &rights, QWidget *parent = nullptr);
    ~TPasswordDesk() override;

    Table &users() const { return *m_users; }
    TDBLookupGrid *grid() const { return m_grid; }
    TMyNavigator *navigator() const { return m_navigator; }
    TMyRecordCount *recordCount() const { return m_count; }
    QComboBox *priorityLevel() const { return m_priority; }
    QPushButton *setPasswordButton() const { return m_setPassword; }
    QPushButton *closeButton() const { return m_close; }
    // The "User can:" and "User can grant other user to:" boxes of right i.
    QCheckBox *rightBox(int i) const { return m_can.value(i); }
    QCheckBox *grantBox(int i) const { return m_grant.value(i); }

    // Sets the current record's priority (a value the choice offers).
    void choosePriority(int priority);
    // Sets the current record's password (what "Set password..." does once
    // asked).
    void setPassword(const QString &password);
    // Recomputes both masks from the boxes and stores the record.
    void rightsClicked();

protected:
    void done(int result) override;

private:
    void showRecord();
    void postIfEditing();

    UserStore &m_store;
    UserSession m_as;
    int m_taskGroup;
    QList<AccessRightDef> m_rights;
    std::unique_ptr<Table> m_users;
    std::unique_ptr<DataSource> m_source;
    TDBLookupGrid *m_grid = nullptr;
    TMyNavigator *m_navigator = nullptr;
    TMyRecordCount *m_count = nullptr;
    QComboBox *m_priority = nullptr;
    QPushButton *m_setPassword = nullptr;
    QPushButton *m_close = nullptr;
    QList<QCheckBox *> m_can;
    QList<QCheckBox *> m_grant;
    bool m_showing = false;
};

} // namespace dorvane
