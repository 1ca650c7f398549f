#include "widgets/windowkeys.h"

#include "common/registrystore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
#include <numeric>

namespace dorvane {

QString componentClassName(const QObject *object)
{
    const QString name = QString::fromLatin1(object->metaObject()->className());
    return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}

QString programFileName()
{
    const QString path = QCoreApplication::applicationFilePath();
    return path.isEmpty() ? QStringLiteral("dorvane") : QFileInfo(path).fileName();
}

int screenWidthOf(const QWidget *widget)
{
    const QScreen *screen = widget ? widget->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 0;
}

QString FormStateKey(const QString &programFile, const QString &formName, const QString &formClass,
                     int screenWidth, const QString &componentName, const QString &componentClass,
                     bool haveForm)
{
    QString key = QStringLiteral("Software\\Harnwick\\dims\\") + programFile;
    if (haveForm)
        key += QLatin1Char('\\') + formName + QLatin1Char(':') + formClass + QLatin1Char('\\');
    else
        key += QStringLiteral("\\NullForm\\");
    key += QString::number(screenWidth) + QLatin1Char('\\') + componentName + QLatin1Char(':') +
           componentClass;
    return key;
}

QString FormStateKey(const QWidget *form, const QObject *component)
{
    return FormStateKey(programFileName(), form ? form->objectName() : QString(),
                        form ? componentClassName(form) : QString(),
                        screenWidthOf(form ? form : qobject_cast<const QWidget *>(component)),
                        component->objectName(), componentClassName(component), form != nullptr);
}

QString ProgramKey()
{
    return QStringLiteral("Software\\Harnwick\\") + programFileName();
}

static QPoint handlePos(QSplitter *splitter)
{
    if (splitter->count() < 2)
        return QPoint();
    return splitter->handle(1)->pos();
}

void SplitterKeeper::SaveSplitterPos(QWidget *form, QSplitter *splitter)
{
    if (m_restoring || !splitter)
        return;
    const QString key = FormStateKey(form, splitter);
    const QPoint pos = handlePos(splitter);
    m_registry.writeInteger(key, QStringLiteral("Left"), pos.x());
    m_registry.writeInteger(key, QStringLiteral("Top"), pos.y());
}

void SplitterKeeper::RestoreSplitters(QWidget *form)
{
    m_restoring = true;
    const auto splitters = form->findChildren<QSplitter *>();
    for (QSplitter *splitter : splitters) {
        const QString key = FormStateKey(form, splitter);
        if (!m_registry.valueExists(key, QStringLiteral("Left")))
            continue;
        const int left = m_registry.readInteger(key, QStringLiteral("Left"), -1);
        const int top = m_registry.readInteger(key, QStringLiteral("Top"), -1);
        const bool horizontal = splitter->orientation() == Qt::Horizontal;
        const int wanted = horizontal ? left : top;
        QList<int> sizes = splitter->sizes();
        const int total = std::accumulate(sizes.begin(), sizes.end(), 0);
        if (sizes.size() < 2 || wanted < 0 || (total > 0 && wanted > total)) {
            // A value this splitter cannot take: forget it.
            m_registry.deleteKey(key);
            break;
        }
        // Move the first control's edge to the stored position, as a drag
        // would; the second control takes what is left.
        const int delta = wanted - sizes[0];
        sizes[0] += delta;
        sizes[1] = std::max(0, sizes[1] - delta);
        splitter->setSizes(sizes);
    }
    m_restoring = false;
}

} // namespace dorvane
