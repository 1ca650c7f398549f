#pragma once

// Reading and writing a report control's settings through its properties
// by name, so that the elements follow the property description the
// controls publish instead of knowing each class's setters.

#include "common/errors.h"

#include <QMetaProperty>
#include <QObject>
#include <QVariant>

namespace dorvane::controlprops {

// The property of the object's class with the name; invalid when the class
// has none.  The index is looked up once per class and name.
QMetaProperty find(const QObject &object, const char *name);

inline bool has(const QObject &object, const char *name)
{
    return find(object, name).isValid();
}

// Raises Error when the class has no such property: a control and its
// element class disagree.
QVariant read(const QObject &object, const char *name);
void write(QObject &object, const char *name, const QVariant &value);

template <class T> T get(const QObject &object, const char *name)
{
    return read(object, name).value<T>();
}

template <class T> void set(QObject &object, const char *name, const T &value)
{
    write(object, name, QVariant::fromValue(value));
}

} // namespace dorvane::controlprops
