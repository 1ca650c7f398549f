#include "common/program.h"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(dorvane::applicationTitle());
    QApplication::setOrganizationName(QStringLiteral("Harnwick"));
    QApplication::setApplicationVersion(dorvane::programVersion());

    QMainWindow window;
    window.setWindowTitle(dorvane::programTitle());
    // The window fills the work area of its screen.
    if (const QScreen *screen = window.screen())
        window.setGeometry(screen->availableGeometry());
    window.show();
    return app.exec();
}
