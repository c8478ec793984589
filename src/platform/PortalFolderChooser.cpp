/*
 * Asks the desktop portal's FileChooser for a folder over D-Bus and reports the answer once.
 * choose() creates a chooser, subscribes it to Response at the request path it predicts, then
 * sends OpenFile asynchronously; if the reply names another path, it subscribes there instead.
 * response() turns the signal into an optional folder, and finish() hands it to the completion and
 * schedules deletion. m_finished stops a second delivery. If the call itself fails, `unavailable`
 * runs instead and the completion is never called.
 */
#include "PortalFolderChooser.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QUrl>
#include <QUuid>
#include <QWidget>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// The window the portal's dialog belongs to; only X11 windows can be named without more help.
QString parentWindowHandle(QWidget* parent) {
    // An empty handle names no parent window, which is what every non-X11 platform gets here.
    if (!parent || QGuiApplication::platformName() != QLatin1String("xcb"))
        return {};
    // The X11 window id is written in hexadecimal after "x11:".
    return QStringLiteral("x11:") + QString::number(parent->window()->winId(), 16);
}

} // namespace

PortalFolderChooser::PortalFolderChooser(const QDBusConnection& bus, FolderChooser::Completion done)
    : m_bus(bus), m_done(std::move(done)) {}

void PortalFolderChooser::choose(const QDBusConnection& bus, QWidget* parent,
                                 const FolderChooser::Request& request, FolderChooser::Completion done,
                                 std::function<void()> unavailable) {
    // Without a bus connection no chooser object is created; the caller falls back at once.
    if (!bus.isConnected()) {
        unavailable();
        return;
    }
    auto* chooser = new PortalFolderChooser(bus, std::move(done));
    // Listen where the request object will appear before asking, so that no answer is missed.
    const QString token = QStringLiteral("kvb") + QUuid::createUuid().toString(QUuid::Id128);
    // The predicted path uses the unique bus name without its leading ':' and with dots replaced
    // by underscores: ":1.42" becomes "1_42".
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    chooser->listenAt(portalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token);

    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("directory"), true);
    options.insert(QStringLiteral("modal"), true);
    if (!request.prompt.isEmpty())
        options.insert(QStringLiteral("accept_label"), request.prompt);
    // A path given as bytes, terminated by a zero byte.
    QByteArray folder = FolderChooser::startDirectory(request.startFolder).toLocal8Bit();
    folder.append('\0');
    options.insert(QStringLiteral("current_folder"), folder);

    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath,
                                                       QStringLiteral("org.freedesktop.portal.FileChooser"),
                                                       QStringLiteral("OpenFile"));
    call << parentWindowHandle(parent) << request.title << options;
    // The watcher is a child of the chooser, so deleting the chooser also removes a watcher still
    // pending.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), chooser);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, chooser,
                     [chooser, unavailable = std::move(unavailable)](QDBusPendingCallWatcher* call) {
                         call->deleteLater();
                         const QDBusPendingReply<QDBusObjectPath> reply = *call;
                         if (reply.isError()) {
                             // On an error the chooser is discarded without finish(), so `done` is
                             // never called and only `unavailable` reports back.
                             chooser->deleteLater();
                             unavailable();
                             return;
                         }
                         // Older portals put the request object elsewhere.
                         if (reply.value().path() != chooser->m_requestPath)
                             chooser->listenAt(reply.value().path());
                     });
}

void PortalFolderChooser::listenAt(const QString& requestPath) {
    // Drops the earlier subscription first, so only the current request path can deliver a
    // Response.
    if (!m_requestPath.isEmpty())
        m_bus.disconnect(portalService, m_requestPath, QStringLiteral("org.freedesktop.portal.Request"),
                         QStringLiteral("Response"), this, SLOT(response(uint, QVariantMap)));
    m_requestPath = requestPath;
    m_bus.connect(portalService, m_requestPath, QStringLiteral("org.freedesktop.portal.Request"),
                  QStringLiteral("Response"), this, SLOT(response(uint, QVariantMap)));
}

void PortalFolderChooser::response(uint code, const QVariantMap& results) {
    // 0 is a choice, 1 a cancellation, anything else a failure of the dialog: nothing chosen.
    const QStringList uris = results.value(QStringLiteral("uris")).toStringList();
    // Only the first URI is used; a URI that is not a local file gives an empty path, which counts
    // as nothing chosen.
    const QString folder = uris.isEmpty() ? QString() : QUrl(uris.first()).toLocalFile();
    finish(code == 0 && !folder.isEmpty() ? std::optional<QString>(folder) : std::nullopt);
}

void PortalFolderChooser::finish(std::optional<QString> folder) {
    // Guards against a second Response, so the completion runs at most once.
    if (m_finished)
        return;
    m_finished = true;
    m_done(folder);
    deleteLater();
}
