/*
 * Opens URLs and reveals files through the desktop, with test hooks that replace the opener and
 * the revealer. Revealing asks the file manager over the session D-Bus without blocking. Each path
 * that cannot show the file falls back to opening its parent folder through openUrl, which itself
 * goes through the opener when one is set.
 */
#include "Workspace.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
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

// Asks the file manager without waiting for it (starting one can take seconds); `failed` runs
// when it cannot show the file.
void showItemsOverDBus(const QString& path, std::function<void()> failed) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        failed();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URIs and a startup id, passed here as an empty string.
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // The call times out after 3000 ms, which also ends as an error; the watcher has no parent and
    // deletes itself once the reply arrives.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 3000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [failed = std::move(failed)](QDBusPendingCallWatcher* reply) {
                         reply->deleteLater();
                         if (reply->isError())
                             failed();
                     });
}

} // namespace

bool Workspace::openUrl(const QUrl& url) {
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

void Workspace::revealFile(const QString& path) {
    const auto openParent = [path] { openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath())); };
    if (!revealer()) {
        showItemsOverDBus(path, openParent);
        return;
    }
    // A revealer returning false counts as no file manager answering.
    if (!revealer()(path))
        openParent();
}

bool Workspace::openPrivacySettings(const QString& folder) {
    const QString existing = nearestExistingFolder(folder);
    return !existing.isEmpty() && openUrl(QUrl::fromLocalFile(existing));
}

QString Workspace::nearestExistingFolder(const QString& path) {
    const QString trimmed = QDir::fromNativeSeparators(path.trimmed());
    if (trimmed.isEmpty() || !QDir::isAbsolutePath(trimmed))
        return {};
    QString candidate = QDir::cleanPath(trimmed);
    // Walks up until a directory is found: for "/home/u/gone/sub" with only "/home/u" present it
    // returns "/home/u"; at the root, path() returns the root itself, which ends the loop with an
    // empty result.
    while (!QFileInfo(candidate).isDir()) {
        const QString parent = QFileInfo(candidate).path();
        if (parent == candidate)
            return {};
        candidate = parent;
    }
    return candidate;
}

void Workspace::setOpener(Opener value) {
    opener() = std::move(value);
}

void Workspace::setRevealer(Revealer value) {
    revealer() = std::move(value);
}
