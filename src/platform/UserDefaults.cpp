/*
 * Wraps one QSettings store behind key reads, a lenient boolean read and writes that flush to disk
 * before signalling `changed`. standard() gives the process-wide store, built once on the
 * platform's default location or on an INI file named by the environment.
 */
#include "UserDefaults.h"

#include <QCoreApplication>

UserDefaults& UserDefaults::standard() {
    // The environment is read only on the first call, and the instance is never deleted.
    static UserDefaults* instance = [] {
        const QString file = qEnvironmentVariable("KOLVANE_BACKUP_SETTINGS_FILE");
        return file.isEmpty() ? new UserDefaults() : new UserDefaults(file);
    }();
    return *instance;
}

UserDefaults::UserDefaults()
    : m_settings(std::make_unique<QSettings>(QStringLiteral("Quenstead"),
                                             QStringLiteral("KOLVANE Project Backup"))) {}

UserDefaults::UserDefaults(const QString& iniFile, QObject* parent)
    : QObject(parent), m_settings(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)) {}

bool UserDefaults::contains(const QString& key) const {
    return m_settings->contains(key);
}

QVariant UserDefaults::value(const QString& key) const {
    return m_settings->value(key);
}

bool UserDefaults::boolValue(const QString& key) const {
    const QVariant stored = m_settings->value(key);
    if (!stored.isValid())
        return false;
    // INI files give text back; "true"/"1" read as set, as the defaults system would.
    if (stored.typeId() == QMetaType::QString) {
        // Trimmed and lower-cased, so " True ", "yes" and "2" read as set, while "false", "no" and
        // "0" do not, since toLongLong gives 0 for non-numbers.
        const QString text = stored.toString().trimmed().toLower();
        return text == QLatin1String("true") || text == QLatin1String("yes") || text.toLongLong() != 0;
    }
    return stored.toBool();
}

void UserDefaults::setValue(const QString& key, const QVariant& value) {
    m_settings->setValue(key, value);
    // Syncing before the signal means listeners that read the key see the new value.
    m_settings->sync();
    emit changed();
}

void UserDefaults::remove(const QString& key) {
    m_settings->remove(key);
    m_settings->sync();
    emit changed();
}

void UserDefaults::reload() {
    m_settings->sync();
}
