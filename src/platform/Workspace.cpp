#include "Workspace.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>

namespace {

Workspace::Opener& opener() {
    static Workspace::Opener value;
    return value;
}

Workspace::Revealer& revealer() {
    static Workspace::Revealer value;
    return value;
}

bool showItemsOverDBus(const QString& path) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace

bool Workspace::openUrl(const QUrl& url) {
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

void Workspace::revealFile(const QString& path) {
    const bool shown = revealer() ? revealer()(path) : showItemsOverDBus(path);
    if (!shown)
        openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

void Workspace::openPrivacySettings(const QString& folder) {
    openUrl(QUrl::fromLocalFile(folder));
}

void Workspace::setOpener(Opener value) {
    opener() = std::move(value);
}

void Workspace::setRevealer(Revealer value) {
    revealer() = std::move(value);
}
