#pragma once

#include <QDBusConnection>
#include <QObject>

class QDBusVariant;

// The desktop's colour-scheme preference, followed live. Qt before 6.5 has no colour scheme
// of its own, so the value comes from the desktop portal (org.freedesktop.appearance
// color-scheme: read once, then its SettingChanged signal). Without a portal it stays `none`.
class DesktopColorScheme : public QObject {
    Q_OBJECT
    Q_PROPERTY(Preference preference READ preference NOTIFY preferenceChanged)

public:
    enum class Preference { none, dark, light };
    Q_ENUM(Preference)

    explicit DesktopColorScheme(QObject* parent = nullptr);
    // Watches the portal on the given bus (tests use a private one).
    DesktopColorScheme(const QDBusConnection& bus, QObject* parent = nullptr);

    Preference preference() const { return m_preference; }
    // The portal's value (0 none, 1 dark, 2 light), however deeply it is wrapped in variants.
    static Preference fromPortalValue(const QVariant& value);

signals:
    void preferenceChanged();

private slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void watchPortal();
    void setPreference(Preference value);

    QDBusConnection m_bus;
    Preference m_preference = Preference::none;
};
