#pragma once

#include "FolderChooser.h"

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

// Asks the desktop's own file chooser for one folder through the desktop portal
// (org.freedesktop.portal.FileChooser). Asynchronous: the answer arrives as the portal's
// Response signal on the request object.
class PortalFolderChooser : public QObject {
    Q_OBJECT

public:
    // `done` gets the chosen folder, or nothing when the user cancelled; `unavailable` runs
    // instead when no portal file chooser answers, so that the caller can show its own dialog.
    static void choose(const QDBusConnection& bus, QWidget* parent, const FolderChooser::Request& request,
                       FolderChooser::Completion done, std::function<void()> unavailable);

private slots:
    void response(uint code, const QVariantMap& results);

private:
    PortalFolderChooser(const QDBusConnection& bus, FolderChooser::Completion done);
    void listenAt(const QString& requestPath);
    void finish(std::optional<QString> folder);

    QDBusConnection m_bus;
    FolderChooser::Completion m_done;
    QString m_requestPath;
    bool m_finished = false;
};
