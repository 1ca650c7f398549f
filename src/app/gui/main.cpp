#include "common/program.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(dorvane::applicationTitle());
    QApplication::setOrganizationName(QStringLiteral("Harnwick"));
    QApplication::setApplicationVersion(dorvane::programVersion());

    QMainWindow window;
    window.setWindowTitle(dorvane::programTitle());
    window.resize(648, 488);
    window.showMaximized();
    return app.exec();
}
