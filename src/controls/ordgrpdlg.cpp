#include "controls/ordgrpdlg.h"

#include "common/errors.h"
#include "controls/ordgrpform.h"
#include "dbaccess/sortgroupchoice.h"
#include "widgets/errorguard.h"

#include <QApplication>
#include <QScopeGuard>

namespace dorvane {

TgroupOrderDlg::TgroupOrderDlg(QObject *owner) : QObject(owner) {}

TgroupOrderDlg::~TgroupOrderDlg() = default;

void TgroupOrderDlg::report(const QString &message)
{
    if (errorHandler) {
        errorHandler(message);
        return;
    }
    showError(message, QApplication::activeWindow());
}

bool TgroupOrderDlg::Execute()
{
    return run(m_canOrderBy, m_canGroupBy);
}

bool TgroupOrderDlg::run(bool canOrderBy, bool canGroupBy)
{
    if (!m_query) {
        report(QStringLiteral("Sorting and grouping need a query to offer its fields"));
        return false;
    }
    SortGroupChoice choice;
    choice.setCanOrderBy(canOrderBy);
    choice.setCanGroupBy(canGroupBy);
    choice.setFields(SortGroupChoice::knownFields(*m_query, m_useVisibleFields));
    choice.load(m_groupBy, m_orderBy);

    TOrdGrpForm form(choice, QApplication::activeWindow());
    form.setListFont(m_font);
    if (form.exec() != QDialog::Accepted)
        return false;
    m_groupBy = choice.groupByText();
    m_orderBy = choice.orderByText();
    return true;
}

bool TgroupOrderDlg::ApplyTo(Query &query, int orderByLine, const QString &orderByText,
                             int groupByLine, const QString &groupByText)
{
    m_query = &query;
    // A part without a line to write to is not offered.
    if (!run(m_canOrderBy && orderByLine > 0, m_canGroupBy && groupByLine > 0))
        return false;

    bool failed = false;
    QString failure;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        query.disableControls();
        const auto restore = qScopeGuard([&query] {
            query.enableControls();
            QApplication::restoreOverrideCursor();
        });
        try {
            openWithSortLists(query, groupByLine, groupByText, m_groupBy, orderByLine, orderByText,
                              m_orderBy);
        } catch (const Error &e) {
            failed = true;
            failure = e.message();
        }
    }
    // The message is shown with the cursor and the query's controls back.
    if (failed) {
        report(failure);
        return false;
    }
    return true;
}

std::function<bool(Query &, int, const QString &, int, const QString &)>
sortHook(TgroupOrderDlg &dialog)
{
    return [dialog = QPointer<TgroupOrderDlg>(&dialog)](Query &query, int orderByLine,
                                                        const QString &orderByText, int groupByLine,
                                                        const QString &groupByText) {
        return dialog && dialog->ApplyTo(query, orderByLine, orderByText, groupByLine, groupByText);
    };
}

} // namespace dorvane
