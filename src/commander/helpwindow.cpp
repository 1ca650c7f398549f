#include "commander/helpwindow.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace dorvane {

QString helpDirectory()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + u'/' +
                           QStringLiteral(DORVANE_HELP_RELATIVE_DIR));
}

void showHelp(QWidget *parent, const QString &page)
{
    auto *window = new QDialog(parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(QStringLiteral("HelpWindow"));
    window->setWindowTitle(QStringLiteral("Dorvane help"));
    auto *browser = new QTextBrowser(window);
    browser->setSearchPaths({helpDirectory()});
    browser->setSource(QUrl(page));
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
    window->resize(640, 480);
    window->show();
}

} // namespace dorvane
