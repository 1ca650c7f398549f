/*
 * Looks up a control's property by name through a per-class cache, and reads or writes it, turning
 * a missing property or a rejected value into an Error that names the class.
 */
#include "report/controlproperties.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>

namespace dorvane::controlprops {

QMetaProperty find(const QObject &object, const char *name)
{
    const QMetaObject *meta = object.metaObject();
    // One cache serves all threads, keyed by meta-object and then by name, and the mutex guards
    // it; misses are stored too (as -1), so each pair of class and name is resolved only once.
    static QMutex mutex;
    static QHash<const QMetaObject *, QHash<QByteArray, int>> indices;
    int index;
    {
        QMutexLocker lock(&mutex);
        QHash<QByteArray, int> &ofClass = indices[meta];
        const QByteArray key(name);
        auto it = ofClass.constFind(key);
        if (it == ofClass.constEnd())
            it = ofClass.insert(key, meta->indexOfProperty(name));
        index = it.value();
    }
    return index >= 0 ? meta->property(index) : QMetaProperty();
}

namespace {

[[noreturn]] void missing(const QObject &object, const char *name)
{
    throw Error(
        QStringLiteral("%1 has no property %2")
            .arg(QString::fromLatin1(object.metaObject()->className()), QString::fromLatin1(name)));
}

} // namespace

QVariant read(const QObject &object, const char *name)
{
    const QMetaProperty p = find(object, name);
    if (!p.isValid())
        missing(object, name);
    return p.read(&object);
}

void write(QObject &object, const char *name, const QVariant &value)
{
    const QMetaProperty p = find(object, name);
    if (!p.isValid())
        missing(object, name);
    // QMetaProperty::write returns false when the value cannot be converted to the property's type
    // or the property cannot be written.
    if (!p.write(&object, value))
        throw Error(QStringLiteral("Cannot set %1 of %2 from a value of type %3")
                        .arg(QString::fromLatin1(name),
                             QString::fromLatin1(object.metaObject()->className()),
                             QString::fromLatin1(value.typeName())));
}

} // namespace dorvane::controlprops
