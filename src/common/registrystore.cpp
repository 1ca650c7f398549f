#include "common/registrystore.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace dorvane {

RegistryStore::RegistryStore() : RegistryStore(defaultFileName()) {}

RegistryStore::RegistryStore(const QString &fileName)
    : m_settings(std::make_unique<QSettings>(fileName, QSettings::IniFormat))
{}

RegistryStore::~RegistryStore() = default;

QString RegistryStore::defaultFileName()
{
    // GenericConfigLocation honours XDG_CONFIG_HOME.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(base).filePath(QStringLiteral("Harnwick/registry.conf"));
}

QString RegistryStore::fileName() const
{
    return m_settings->fileName();
}

QString RegistryStore::keyPath(const QString &key)
{
    // Registry paths use backslashes and ignore case; QSettings groups use
    // slashes and do not.  Empty segments (a trailing "\") are dropped.
    const QStringList parts = key.toLower().split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return parts.join(QLatin1Char('/'));
}

QString RegistryStore::path(const QString &key, const QString &name)
{
    QString p = keyPath(key);
    // The unnamed (default) value of a key is kept under "@".
    const QString n = name.isEmpty() ? QStringLiteral("@") : name.toLower();
    return p.isEmpty() ? n : p + QLatin1Char('/') + n;
}

QString RegistryStore::readString(const QString &key, const QString &name) const
{
    const QVariant v = m_settings->value(path(key, name));
    return v.isValid() ? v.toString() : QString();
}

QString RegistryStore::readSetting(const QString &key, const QString &name) const
{
    if (valueExists(key, name))
        return readString(key, name);
    const QSettings defaults(QStringLiteral(":/dorvane/defaults.conf"), QSettings::IniFormat);
    return defaults.value(path(key, name)).toString();
}

qint32 RegistryStore::readInteger(const QString &key, const QString &name,
                                  qint32 defaultValue) const
{
    const QVariant v = m_settings->value(path(key, name));
    bool ok = false;
    const qint32 i = v.toInt(&ok);
    return ok ? i : defaultValue;
}

QByteArray RegistryStore::readBinary(const QString &key, const QString &name) const
{
    const QVariant v = m_settings->value(path(key, name));
    return v.isValid() ? v.toByteArray() : QByteArray();
}

void RegistryStore::writeString(const QString &key, const QString &name, const QString &value)
{
    m_settings->setValue(path(key, name), value);
}

void RegistryStore::writeInteger(const QString &key, const QString &name, qint32 value)
{
    m_settings->setValue(path(key, name), value);
}

void RegistryStore::writeBinary(const QString &key, const QString &name, const QByteArray &value)
{
    m_settings->setValue(path(key, name), value);
}

bool RegistryStore::valueExists(const QString &key, const QString &name) const
{
    return m_settings->contains(path(key, name));
}

void RegistryStore::deleteValue(const QString &key, const QString &name)
{
    m_settings->remove(path(key, name));
}

bool RegistryStore::keyExists(const QString &key) const
{
    const QString p = keyPath(key);
    if (p.isEmpty())
        return true;
    m_settings->beginGroup(p);
    const bool exists = !m_settings->allKeys().isEmpty();
    m_settings->endGroup();
    return exists;
}

void RegistryStore::deleteKey(const QString &key)
{
    m_settings->remove(keyPath(key));
}

QStringList RegistryStore::valueNames(const QString &key) const
{
    m_settings->beginGroup(keyPath(key));
    const QStringList names = m_settings->childKeys();
    m_settings->endGroup();
    return names;
}

void RegistryStore::sync()
{
    m_settings->sync();
}

} // namespace dorvane
