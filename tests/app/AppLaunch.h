#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

#include <memory>

#ifndef KVB_APP_EXECUTABLE
#define KVB_APP_EXECUTABLE ""
#endif

// The installed-like executable started on its own folders below `root`: shared tools folder
// "Quenstead", settings "settings.ini", and a runtime folder of its own, so that no other
// running copy takes the start over. `extra` adds to that (the accessibility bus).
inline std::unique_ptr<QProcess> launchApplication(const QString& root,
                                                   const QProcessEnvironment& extra = QProcessEnvironment()) {
    QDir().mkpath(root + "/run");
    QFile::setPermissions(root + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KOLVANE_BACKUP_SHARED_DIR", root + "/Quenstead");
    environment.insert("KOLVANE_BACKUP_DEFAULT_BACKUP_DIR", root + "/KolvaneBackups");
    environment.insert("KOLVANE_BACKUP_SETTINGS_FILE", root + "/settings.ini");
    environment.insert("XDG_DATA_HOME", root + "/data");
    environment.insert("XDG_CACHE_HOME", root + "/cache");
    environment.insert("XDG_RUNTIME_DIR", root + "/run");
    environment.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    environment.remove("KOLVANE_BACKUP_DEVELOPER_MODE");
    environment.remove("KOLVANE_BACKUP_RESOURCES_DIR");
    // The application turns the web view's accessibility on by itself.
    environment.remove("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY");
    environment.insert(extra);
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral(KVB_APP_EXECUTABLE), {});
    return process;
}
