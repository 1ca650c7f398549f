#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

class QSettings;

namespace dorvane {

// The program's registry: values under key paths such as
// "Software\harnwick\Dorvane", kept in one QSettings file in the user's
// configuration folder (~/.config/Harnwick/registry.conf, or under
// $XDG_CONFIG_HOME).  Key paths and value names compare without regard to
// case, as registry keys do; a read of a missing value gives an empty value.
class RegistryStore
{
public:
    RegistryStore();
    // A store on a given file (tests and tools).
    explicit RegistryStore(const QString &fileName);
    ~RegistryStore();

    static QString defaultFileName();
    QString fileName() const;

    QString readString(const QString &key, const QString &name) const;
    // The user's value, or the program's default for it (defaults.conf)
    // when the user has none.
    QString readSetting(const QString &key, const QString &name) const;
    qint32 readInteger(const QString &key, const QString &name, qint32 defaultValue = 0) const;
    QByteArray readBinary(const QString &key, const QString &name) const;

    void writeString(const QString &key, const QString &name, const QString &value);
    void writeInteger(const QString &key, const QString &name, qint32 value);
    void writeBinary(const QString &key, const QString &name, const QByteArray &value);

    bool valueExists(const QString &key, const QString &name) const;
    void deleteValue(const QString &key, const QString &name);
    bool keyExists(const QString &key) const;
    void deleteKey(const QString &key);
    QStringList valueNames(const QString &key) const;

    void sync();

private:
    static QString path(const QString &key, const QString &name);
    static QString keyPath(const QString &key);
    std::unique_ptr<QSettings> m_settings;
};

} // namespace dorvane
