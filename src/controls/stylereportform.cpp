/*
 * Builds the preview window and runs it for one print job. The constructor lays a flat button bar
 * over an empty body layout. ShowGrid moves the caller's grid into that body for one modal run,
 * and a scope guard hands the grid back however exec ends. Print setup creates its high-resolution
 * printer lazily, in the orientation set beforehand, so setOrientation must be called before exec.
 * chosenPrinter hands the printer out only once a setup dialog was accepted.
 */
#include "controls/stylereportform.h"

#include "controls/stylegrid.h"
#include "controls/styleprint.h"

#include <QBoxLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>

namespace dorvane {

TStyleReportForm::TStyleReportForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("StyleReportForm"));
    setWindowTitle(QStringLiteral("Preview"));
    resize(639, 457);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("TopPanel"));
    auto *buttons = new QHBoxLayout(panel);
    // Buttons are flat and not auto-default, so pressing Enter in the window does not trigger any
    // of them.
    auto add = [&](const char *name, const QString &text) {
        auto *b = new QPushButton(text, panel);
        b->setObjectName(QString::fromLatin1(name));
        b->setFlat(true);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    // Print accepts the dialog, which makes ShowGrid return true; Cancel, like closing the window,
    // rejects it.
    connect(add("SetupBtn", QStringLiteral("Print setup")), &QPushButton::clicked, this,
            [this] { printSetup(); });
    connect(add("PrintBtn", QStringLiteral("Print")), &QPushButton::clicked, this,
            &QDialog::accept);
    connect(add("CancelBtn", QStringLiteral("Cancel")), &QPushButton::clicked, this,
            &QDialog::reject);
    buttons->addStretch();
    layout->addWidget(panel);
    m_body = new QVBoxLayout;
    // Stretch 1 gives the body all the height the button bar does not take.
    layout->addLayout(m_body, 1);
}

TStyleReportForm::~TStyleReportForm() = default;

void TStyleReportForm::printSetup()
{
    // The printer is made on the first setup only; later setups reopen the same printer with the
    // choices made before.
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setPageOrientation(m_orientation);
    }
    QPrintDialog dialog(m_printer.get(), this);
    // A cancelled setup leaves m_setUp as it was, so a printer accepted earlier stays chosen.
    if (dialog.exec() == QDialog::Accepted)
        m_setUp = true;
}

bool TStyleReportForm::ShowGrid(TStyleGrid &grid)
{
    // The grid's parent, geometry and place in the parent's layout are taken before addWidget
    // reparents it. Only a QBoxLayout gets its slot back, with the same stretch.
    QWidget *oldParent = grid.parentWidget();
    const QRect oldGeometry = grid.geometry();
    QBoxLayout *box = oldParent ? qobject_cast<QBoxLayout *>(oldParent->layout()) : nullptr;
    const int index = box ? box->indexOf(&grid) : -1;
    const int stretch = index >= 0 ? box->stretch(index) : 0;
    // The guard runs when ShowGrid leaves, whether exec returns or an exception unwinds. It takes
    // the grid out of the body before reparenting it and hides it so that it does not appear in
    // the old parent before the layout places it.
    const auto giveBack = qScopeGuard([&] {
        m_body->removeWidget(&grid);
        grid.hide();
        grid.setParent(oldParent);
        grid.setGeometry(oldGeometry);
        if (box && index >= 0)
            box->insertWidget(index, &grid, stretch);
    });
    m_body->addWidget(&grid);
    grid.ShowFitted();
    // The window opens maximized so the fitted grid gets the whole screen.
    setWindowState(windowState() | Qt::WindowMaximized);
    return exec() == QDialog::Accepted;
}

bool previewAndPrint(TStyleGrid &grid, QPageLayout::Orientation orientation, const QString &title,
                     QWidget *parent)
{
    // The preview lives on the stack and owns the printer, so the pointer from chosenPrinter is
    // used only before this function returns.
    TStyleReportForm preview(parent);
    preview.setOrientation(orientation);
    if (!preview.ShowGrid(grid))
        return false;
    // With no accepted setup, chosenPrinter is null and printStyleSheet picks the printer itself.
    return printStyleSheet(grid.sheet(), orientation, title, parent, preview.chosenPrinter());
}

} // namespace dorvane
