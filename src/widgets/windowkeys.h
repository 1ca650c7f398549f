#pragma once

#include <QString>

class QObject;
class QSplitter;
class QWidget;

namespace dorvane {

class RegistryStore;

// The class name a component reports, without any namespace.
QString componentClassName(const QObject *object);

// "Software\Harnwick\dims\" + program + "\" + form name + ":" + form class +
// "\" + screen width + "\" + component name + ":" + component class, or with
// "NullForm" in place of the form part when there is no form.  Grids and
// record views keep their layouts under the same keys.
QString FormStateKey(const QString &programFile, const QString &formName, const QString &formClass,
                     int screenWidth, const QString &componentName, const QString &componentClass,
                     bool haveForm = true);
QString FormStateKey(const QWidget *form, const QObject *component);

// "Software\Harnwick\" + the program file name: the program's own key.
QString ProgramKey();
QString programFileName();
int screenWidthOf(const QWidget *widget);

// Splitter positions of a window, per window and screen width.  Windows call
// RestoreSplitters when they are activated and SaveSplitterPos when a
// splitter moves; a save during a restore does nothing.  A key that cannot
// be applied is deleted without a message.
class SplitterKeeper
{
public:
    explicit SplitterKeeper(RegistryStore &registry) : m_registry(registry) {}

    void SaveSplitterPos(QWidget *form, QSplitter *splitter);
    void RestoreSplitters(QWidget *form);

private:
    RegistryStore &m_registry;
    bool m_restoring = false;
};

} // namespace dorvane
