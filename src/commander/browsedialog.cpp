/*
 * A non-native file dialog for picking a database. Open accepts an existing file, and the added
 * Open folder button accepts the directory being shown; both leave the path in m_chosen.
 */
#include "commander/browsedialog.h"

#include <QDialogButtonBox>
#include <QPushButton>

namespace dorvane {

BrowseDialog::BrowseDialog(QWidget *parent)
    : QFileDialog(parent, QStringLiteral("Choose a database directory or file"))
{
    setObjectName(QStringLiteral("BrowseDialog"));
    // Our own dialog everywhere, so that it has the folder button.
    setOption(QFileDialog::DontUseNativeDialog, true);
    // Existing-file mode makes Open on a folder walk into it instead of accepting the folder.
    setFileMode(QFileDialog::ExistingFile);
    setNameFilters({QStringLiteral("Paradox & DBase files (*.DB *.db *.DBF *.dbf)"),
                    QStringLiteral("InterBase files (*.GDB *.gdb *.FDB *.fdb)"),
                    QStringLiteral("SQLite files (*.sqlite *.sqlite3 *.db3)"),
                    QStringLiteral("All files (*)")});
    // The button box is looked up among the dialog's children. If none is found, the dialog has no
    // folder button.
    if (auto *box = findChild<QDialogButtonBox *>()) {
        QPushButton *folder =
            box->addButton(QStringLiteral("Open &folder"), QDialogButtonBox::ActionRole);
        folder->setObjectName(QStringLiteral("OpenFolderBtn"));
        folder->setToolTip(QStringLiteral("Open the folder shown as a database of tables"));
        connect(folder, &QPushButton::clicked, this, &BrowseDialog::acceptFolder);
    }
}

void BrowseDialog::accept()
{
    // QFileDialog walks into a folder chosen with Open; a file ends the
    // dialog.
    QFileDialog::accept();
    // After a walk into a folder the dialog stays open, so m_chosen is set only when the result is
    // Accepted.
    if (result() == QDialog::Accepted && !selectedFiles().isEmpty())
        m_chosen = selectedFiles().constFirst();
}

void BrowseDialog::acceptFolder()
{
    // done is called directly, skipping accept, so the current folder is returned rather than
    // entered.
    m_chosen = directory().absolutePath();
    done(QDialog::Accepted);
}

} // namespace dorvane
