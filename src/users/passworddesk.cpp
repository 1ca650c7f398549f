/*
 * Edits the user records of a store: a Table over the store's table shows only records whose
 * priority lies between the session's priority and 32000, with a calculated Application column.
 * The grid, navigator and record counter share one DataSource. The priority box, the rights check
 * boxes and Set password write into the current record, entering Edit or appending a record first
 * when needed, and showRecord copies the current record back into those controls on every data or
 * state change. Closing posts a pending edit first and keeps the window open if that fails.
 */
#include "users/passworddesk.h"

#include "common/errors.h"
#include "controls/dblookupgrid.h"
#include "controls/mynavigator.h"
#include "controls/myrecordcount.h"
#include "dialogs/dlgitems.h"
#include "dialogs/inputdlg.h"
#include "engine/datalink.h"
#include "engine/table.h"
#include "widgets/errorguard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace dorvane {

TPasswordDesk::TPasswordDesk(UserStore &store, const UserSession &as, int taskGroup,
                             const QList<AccessRightDef> &rights, QWidget *parent)
    : QDialog(parent), m_store(store), m_as(as), m_taskGroup(taskGroup), m_rights(rights)
{
    setWindowTitle(QStringLiteral("Password desktop - Harnwick Administration Center"));

    m_users = std::make_unique<Table>();
    m_users->setDatabase(&store.database());
    m_users->setTableName(store.tableName());
    // Created before open() so that onCalcFields can fill it for each record.
    m_users->createCalculatedField(QStringLiteral("Application"), FieldType::String, 50);
    // An empty index name leaves the table in its default order.
    const QString order = UserStore::priorityIndex(*m_users);
    if (!order.isEmpty())
        m_users->setIndexName(order);
    DataSetEvents events;
    events.onCalcFields = [](DataSet &ds) {
        ds.fieldByName(u"Application")
            ->setAsString(ApplicationName(UserStore::recordTaskGroup(ds)));
    };
    // Captured by value: the filter keeps the session's priority at construction. With priority
    // 10, records of priority 5 or 32001 are hidden and 10 to 32000 are shown.
    const int lowest = m_as.priority;
    events.onFilterRecord = [lowest](DataSet &ds) {
        const int priority = UserStore::recordPriority(ds);
        return priority >= lowest && priority <= 32000;
    };
    m_users->setEvents(events);
    // The filter event applies only while filtering is on, and it is switched on before open().
    m_users->setFiltered(true);
    m_users->open();
    // Every field starts hidden and optional; only the name and Application are then shown, and
    // only the priority becomes required.
    for (int i = 0; i < m_users->fieldCount(); ++i) {
        Field *f = m_users->field(i);
        const QString name = f->fieldName();
        f->setRequired(false);
        f->setVisible(false);
        if (UserStore::isNameField(*f)) {
            f->setVisible(true);
            f->setDisplayLabel(QStringLiteral("User name"));
            f->setDisplayWidth(16);
        } else if (name == QLatin1String("Application")) {
            f->setVisible(true);
            f->setReadOnly(true);
        } else if (UserStore::isPriorityField(*f)) {
            f->setRequired(true);
        }
    }
    store.attachRules(*m_users, taskGroup, m_as.priority);
    m_source = std::make_unique<DataSource>(m_users.get());

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(ApplicationName(taskGroup), this));
    m_navigator = new TMyNavigator(this);
    m_navigator->setMoveBy(50);
    m_navigator->setDataSource(m_source.get());
    top->addWidget(m_navigator);
    top->addStretch();

    m_grid = new TDBLookupGrid(this);
    m_grid->setDataSource(m_source.get());
    // A name that does not fit is refused as typed, before the field would
    // cut it.
    m_grid->onSetText = [](TDBLookupGrid &, Field *field, const QString &text) {
        // Blank or whitespace-only text is not checked here.
        if (UserStore::isNameField(*field) && !text.trimmed().isEmpty())
            UserStore::checkName(text, field->size());
    };
    m_navigator->setLookupGrid(m_grid);

    m_count = new TMyRecordCount(this);
    m_count->setMask(QStringLiteral("Row #R of #N"));
    m_count->setDataSource(m_source.get());
    m_priority = new QComboBox(this);
    // Only an owner session offers the owner priority; choosePriority refuses any value the box
    // does not hold.
    if (m_as.priority == kPriorityOwner)
        m_priority->addItem(PriorityName(kPriorityOwner), kPriorityOwner);
    m_priority->addItem(PriorityName(kPriorityAdministrator), kPriorityAdministrator);
    m_priority->addItem(PriorityName(kPriorityUser), kPriorityUser);
    m_setPassword = new QPushButton(QStringLiteral("Set password..."), this);
    m_close = new QPushButton(QStringLiteral("&Close"), this);
    auto *side = new QVBoxLayout;
    side->addWidget(m_count);
    side->addWidget(new QLabel(QStringLiteral("Priority Level"), this));
    side->addWidget(m_priority);
    side->addWidget(m_setPassword);
    side->addStretch();
    side->addWidget(m_close);

    auto *middle = new QHBoxLayout;
    middle->addWidget(m_grid, 1);
    middle->addLayout(side);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);

    if (!m_rights.isEmpty()) {
        auto *area = new QScrollArea(this);
        auto *boxes = new QWidget;
        auto *grid = new QGridLayout(boxes);
        grid->setVerticalSpacing(2);
        grid->addWidget(new QLabel(QStringLiteral("User can:"), boxes), 0, 0);
        grid->addWidget(new QLabel(QStringLiteral("User can grant other user to:"), boxes), 0, 1);
        for (int i = 0; i < m_rights.size(); ++i) {
            // An owner may set every right; anyone else only those whose bit i is set in the
            // session's transferAR. With transferAR 5 (binary 101), rows 0 and 2 are enabled and
            // row 1 is not.
            const bool mine = m_as.priority == kPriorityOwner || ((m_as.transferAR >> i) & 1);
            auto *can = new QCheckBox(m_rights[i].caption, boxes);
            auto *grant = new QCheckBox(m_rights[i].caption, boxes);
            can->setEnabled(mine);
            grant->setEnabled(mine);
            can->setMinimumHeight(18);
            grid->addWidget(can, i + 1, 0);
            grid->addWidget(grant, i + 1, 1);
            m_can << can;
            m_grant << grant;
            for (QCheckBox *box : {can, grant})
                connect(box, &QCheckBox::clicked, this, guarded(this, [this] { rightsClicked(); }));
        }
        area->setWidget(boxes);
        area->setWidgetResizable(true);
        layout->addWidget(area);
        const int screenHeight =
            QGuiApplication::primaryScreen()->availableGeometry().height() - 50;
        // Height is 300 plus 20 per right, capped at the screen height less 50; 10 rights give
        // 500.
        resize(560, std::min(screenHeight, 300 + 20 * int(m_rights.size())));
    } else {
        resize(560, 360);
    }

    m_source->onDataChange = [this](Field *) { showRecord(); };
    m_source->onStateChange = [this] { showRecord(); };
    // activated fires only on a user's choice, not when showRecord sets the current index.
    connect(m_priority, &QComboBox::activated, this, guarded(this, [this](int index) {
                choosePriority(m_priority->itemData(index).toInt());
            }));
    connect(m_setPassword, &QPushButton::clicked, this, guarded(this, [this] {
                TInputDLG dlg;
                dlg.setFormCaption(QStringLiteral("Set password"));
                // name[7] is the final digit, choosing the caption for the first and the repeated
                // edit.
                for (const char *name : {"NEWPASS1", "NEWPASS2"}) {
                    TEditItem *item =
                        dlg.addEdit(QString::fromLatin1(name),
                                    name[7] == '1' ? QStringLiteral("New password")
                                                   : QStringLiteral("New password repeated"),
                                    false, 150, 300, TDString, QString(), QString());
                    item->passwordChar = u'#';
                    item->maxLength = 15;
                }
                // An empty password, or one that differs from its repeat, is refused by throwing.
                dlg.onValidate = [](TInputDLG &d) {
                    const QString p = d.asString(QStringLiteral("NEWPASS1"));
                    if (p.isEmpty() || p != d.asString(QStringLiteral("NEWPASS2")))
                        throw Error(QStringLiteral("New password is not accepted"));
                };
                if (dlg.execute())
                    setPassword(dlg.asString(QStringLiteral("NEWPASS1")));
                // Runs whether or not the dialog was executed.
                dlg.clear();
            }));
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    showRecord();
}

TPasswordDesk::~TPasswordDesk()
{
    // A pending edit is cancelled here; done() is where edits get posted.
    if (m_users && m_users->isActive()) {
        if (m_users->state() == DataSetState::Edit || m_users->state() == DataSetState::Insert)
            m_users->cancel();
        m_users->close();
    }
}

void TPasswordDesk::showRecord()
{
    // The flag stops nested calls from data changes and keeps rightsClicked from writing while the
    // boxes are being set.
    if (m_showing)
        return;
    m_showing = true;
    // True when there is a current record or an insert is under way; on an empty browsed table the
    // box is disabled and every check box cleared.
    const bool any =
        m_users->isActive() && (!m_users->isEmpty() || m_users->state() == DataSetState::Insert);
    const int priority = UserStore::recordPriority(*m_users);
    m_priority->setEnabled(any);
    // findData gives -1 for a priority the box lacks, which leaves no item selected.
    m_priority->setCurrentIndex(m_priority->findData(priority));
    const UserStore::RightsMasks masks =
        any ? UserStore::recordRights(*m_users) : UserStore::RightsMasks();
    for (int i = 0; i < m_can.size(); ++i) {
        m_can[i]->setChecked((masks.rights >> i) & 1);
        m_grant[i]->setChecked((masks.transfer >> i) & 1);
    }
    m_showing = false;
}

void TPasswordDesk::choosePriority(int priority)
{
    if (m_priority->findData(priority) < 0)
        throw Error(QStringLiteral("The priority %1 cannot be given here.").arg(priority));
    // An empty table in Browse ignores the choice; a record already in Edit or Insert is written
    // into as it is. The value stays unposted until a later post.
    if (m_users->state() == DataSetState::Browse) {
        if (m_users->isEmpty())
            return;
        m_users->edit();
    }
    UserStore::setRecordPriority(*m_users, priority);
    showRecord();
}

void TPasswordDesk::setPassword(const QString &password)
{
    // On an empty table a record is appended for the password. Only a browsed record left in Edit
    // is posted here; an appended one stays in Insert until posted later.
    const bool wasBrowsing = m_users->state() == DataSetState::Browse;
    if (wasBrowsing && m_users->isEmpty())
        m_users->append();
    m_store.setRecordPassword(*m_users, password);
    if (wasBrowsing && m_users->state() == DataSetState::Edit)
        m_users->post();
}

void TPasswordDesk::rightsClicked()
{
    if (m_showing)
        return;
    UserStore::RightsMasks masks;
    // Row i of the boxes becomes bit i of each mask.
    for (int i = 0; i < m_can.size(); ++i) {
        if (m_can[i]->isChecked())
            masks.rights |= quint32(1) << i;
        if (m_grant[i]->isChecked())
            masks.transfer |= quint32(1) << i;
    }
    if (m_users->state() == DataSetState::Browse) {
        if (m_users->isEmpty())
            return;
        m_users->edit();
    }
    UserStore::setRecordRights(*m_users, masks);
    // Unlike a priority choice, rights are posted at once.
    m_users->post();
    showRecord();
}

void TPasswordDesk::postIfEditing()
{
    if (m_users->state() == DataSetState::Edit || m_users->state() == DataSetState::Insert)
        m_users->post();
}

// accept and reject both end here, so Close and closing the window post the same way.
void TPasswordDesk::done(int result)
{
    // A record still being edited is stored first; when it cannot be, the
    // window stays open with the reason shown.
    if (!runGuarded(this, [this] { postIfEditing(); }))
        return;
    QDialog::done(result);
}

} // namespace dorvane
