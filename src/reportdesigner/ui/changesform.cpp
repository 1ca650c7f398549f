/*
 * Shows a report's changes against its snapshot in a fixed-size dialog whose grid is backed by
 * ChangesModel. The grid allows no editing, so a private delegate paints the state column as a
 * raised coloured cell and the cancel column as a check box. It also turns left clicks on the
 * cancel column into toggleCancel calls on the model. ShowChanges runs the dialog modally and,
 * when it is accepted, returns the model's cancelNames.
 */
#include "reportdesigner/ui/changesform.h"

#include "controls/checkboxcell.h"
#include "queryreport/changesmodel.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace dorvane {

namespace {

// The state cell raised and coloured with its word; the cancel cell a
// check box a click toggles.
class ChangesDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        if (index.column() == ChangesModel::StateColumn) {
            // The fill comes from the model's BackgroundRole. Lighter top and left edges with
            // darker bottom and right edges give the raised look.
            const QColor fill = index.data(Qt::BackgroundRole).value<QColor>();
            const QRect r = option.rect;
            painter->fillRect(r, fill);
            painter->setPen(fill.lighter(150));
            painter->drawLine(r.topLeft(), r.topRight());
            painter->drawLine(r.topLeft(), r.bottomLeft());
            painter->setPen(fill.darker(160));
            painter->drawLine(r.bottomLeft(), r.bottomRight());
            painter->drawLine(r.topRight(), r.bottomRight());
            painter->setPen(Qt::black);
            painter->drawText(r, Qt::AlignCenter, index.data().toString());
            return;
        }
        if (index.column() == ChangesModel::CancelColumn) {
            // The tick is read from CheckStateRole, and only Qt::Checked counts, so a partial
            // state is drawn unticked.
            drawCheckBoxCell(*painter, option.rect, QStyle::State_None,
                             index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked,
                             option.palette.color(QPalette::Base), Qt::AlignHCenter,
                             option.palette);
            return;
        }
        QStyledItemDelegate::paint(painter, option, index);
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &,
                     const QModelIndex &index) override
    {
        // Only a left-button release on the cancel column toggles. Other events and columns return
        // false and the view handles them as usual.
        if (index.column() != ChangesModel::CancelColumn ||
            event->type() != QEvent::MouseButtonRelease)
            return false;
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        // The cast holds because the constructor installs this delegate only on a grid whose model
        // is a ChangesModel.
        static_cast<ChangesModel *>(model)->toggleCancel(index.row());
        return true;
    }
};

} // namespace

TChangesForm::TChangesForm(const Report &report, const ElementList &snapshot,
                           const ElementList &changes, QWidget *parent)
    : QDialog(parent), m_model(new ChangesModel(report, snapshot, changes, this)),
      m_grid(new QTableView(this))
{
    setObjectName(QStringLiteral("ChangesForm"));
    setWindowTitle(QStringLiteral("Changed components"));
    setFixedSize(454, 292);
    m_grid->setObjectName(QStringLiteral("ChangesGrid"));
    m_grid->setModel(m_model);
    m_grid->setItemDelegate(new ChangesDelegate(m_grid));
    // With no edit triggers the view never opens editors, and the cancel boxes change only through
    // the delegate's editorEvent.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    // The row header is hidden but still fixes every row at 20 pixels.
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(20);
    m_grid->setColumnWidth(ChangesModel::ElementColumn, 264);
    m_grid->setColumnWidth(ChangesModel::StateColumn, 72);
    m_grid->setColumnWidth(ChangesModel::CancelColumn, 95);

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OkBtn"));
    ok->setToolTip(QStringLiteral("OK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    cancel->setToolTip(QStringLiteral("Cancel"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);

    // The dialog is centred on the primary screen's available area. Without a primary screen it
    // stays where Qt places it.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TChangesForm::~TChangesForm() = default;

QStringList TChangesForm::cancelNames() const
{
    return m_model->cancelNames();
}

std::optional<QStringList> ShowChanges(const Report &report, const ElementList &snapshot,
                                       const ElementList &changes, QWidget *parent)
{
    TChangesForm form(report, snapshot, changes, parent);
    // Any close other than OK, the window's close button included, yields nullopt, so the caller
    // can tell a cancel from an accepted empty list.
    if (form.exec() != QDialog::Accepted)
        return std::nullopt;
    return form.cancelNames();
}

} // namespace dorvane
