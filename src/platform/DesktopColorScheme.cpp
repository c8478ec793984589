/*
 * Tracks the desktop's light or dark preference and emits preferenceChanged only when it changes.
 * From Qt 6.5, with an application on the session bus, it mirrors QStyleHints. Otherwise it
 * subscribes to the portal's SettingChanged signal and sends an asynchronous Read. Both answers
 * pass through fromPortalValue and then setPreference.
 */
#include "DesktopColorScheme.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QStyleHints>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

} // namespace

DesktopColorScheme::DesktopColorScheme(QObject* parent)
    : DesktopColorScheme(QDBusConnection::sessionBus(), parent) {}

DesktopColorScheme::DesktopColorScheme(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_bus(bus) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    // Qt reads the portal (or the desktop's own setting) itself from 6.5 on.
    if (QGuiApplication::instance() && m_bus.name() == QDBusConnection::sessionBus().name()) {
        const auto follow = [this] {
            const Qt::ColorScheme scheme = QGuiApplication::styleHints()->colorScheme();
            // Qt's unknown scheme maps to none.
            setPreference(scheme == Qt::ColorScheme::Dark    ? Preference::dark
                          : scheme == Qt::ColorScheme::Light ? Preference::light
                                                             : Preference::none);
        };
        connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, this, follow);
        // Runs once now so the current value is set before the constructor returns; the return
        // below leaves the portal unwatched.
        follow();
        return;
    }
#endif
    watchPortal();
}

void DesktopColorScheme::watchPortal() {
    // Without a connection nothing is watched and the preference stays none.
    if (!m_bus.isConnected())
        return;
    // The slot is matched by its parameter type names, which Qt knows only once registered.
    qRegisterMetaType<QDBusVariant>();
    m_bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                  SLOT(settingChanged(QString, QString, QDBusVariant)));
    // Asked without waiting: the answer arrives on the event loop, the window is never held up.
    QDBusMessage read = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                       QStringLiteral("Read"));
    read << appearanceGroup << colorSchemeKey;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(read), this);
    // An error reply, or a reply without arguments, leaves the preference as it was. The watcher
    // belongs to this object and is deleted after the answer.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusMessage reply = call->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            setPreference(fromPortalValue(reply.arguments().first()));
    });
}

void DesktopColorScheme::settingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    if (group == appearanceGroup && key == colorSchemeKey)
        setPreference(fromPortalValue(value.variant()));
}

DesktopColorScheme::Preference DesktopColorScheme::fromPortalValue(const QVariant& value) {
    // Read answers a variant inside a variant; SettingChanged carries one level.
    QVariant inner = value;
    // Peels at most four levels, each either a QDBusVariant or a QDBusArgument holding a variant:
    // a uint 1 wrapped twice unwraps in two steps to 1 and gives dark.
    for (int depth = 0; depth < 4; ++depth) {
        if (inner.canConvert<QDBusVariant>() && inner.userType() == qMetaTypeId<QDBusVariant>())
            inner = inner.value<QDBusVariant>().variant();
        else if (inner.userType() == qMetaTypeId<QDBusArgument>())
            inner = qdbus_cast<QVariant>(inner.value<QDBusArgument>());
        else
            break;
    }
    bool ok = false;
    const uint number = inner.toUInt(&ok);
    // A value that is not an unsigned number, such as a string, counts as none, as does any number
    // other than 1 or 2.
    if (!ok)
        return Preference::none;
    switch (number) {
    case 1:
        return Preference::dark;
    case 2:
        return Preference::light;
    default:
        return Preference::none;
    }
}

void DesktopColorScheme::setPreference(Preference value) {
    // Repeating the current value, as a SettingChanged for an unchanged scheme would, emits
    // nothing.
    if (m_preference == value)
        return;
    m_preference = value;
    emit preferenceChanged();
}
