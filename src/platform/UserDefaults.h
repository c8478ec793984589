#pragma once

#include <QObject>
#include <QSettings>
#include <QVariant>
#include <memory>

// The user's stored preferences ("setupComplete", the developer and browser-fallback
// switches). Every write emits `changed`, as the desktop's defaults-changed notice would.
// $KOLVANE_BACKUP_SETTINGS_FILE points it at an INI file (tests).
class UserDefaults : public QObject {
    Q_OBJECT
public:
    static UserDefaults& standard();
    // A store on its own file, for tests.
    explicit UserDefaults(const QString& iniFile, QObject* parent = nullptr);

    bool contains(const QString& key) const;
    QVariant value(const QString& key) const;
    bool boolValue(const QString& key) const;
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    // Drops cached values so that another process's writes are seen (tests).
    void reload();

signals:
    void changed();

private:
    UserDefaults();
    std::unique_ptr<QSettings> m_settings;
};
