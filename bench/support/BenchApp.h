#pragma once

// The world of an application started by a benchmark: its shared tools folder, backups and
// settings all below one temporary folder.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QString>

namespace BenchApp {

inline QProcessEnvironment environment(const QString& root) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KOLVANE_BACKUP_SHARED_DIR", root + "/shared");
    environment.insert("KOLVANE_BACKUP_DEFAULT_BACKUP_DIR", root + "/backups");
    environment.insert("KOLVANE_BACKUP_SETTINGS_FILE", root + "/settings.ini");
    // A runtime folder of its own, so that a copy of the application already running does not
    // take the start over.
    QDir().mkpath(root + "/run");
    QFile::setPermissions(root + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.insert("XDG_RUNTIME_DIR", root + "/run");
    return environment;
}

// The shared configuration (owner-only, as the application writes it) and settings with setup
// complete, so that the dashboard shows at start.
inline bool writeConfiguration(const QString& root, const QJsonObject& configuration) {
    QFile file(root + "/shared/kolvane_backup_gui_config.json");
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(configuration).toJson());
    file.close();
    QFile::setPermissions(file.fileName(), QFile::ReadOwner | QFile::WriteOwner);
    QFile settings(root + "/settings.ini");
    return settings.open(QIODevice::WriteOnly) && settings.write("[General]\nsetupComplete=true\n") > 0;
}

} // namespace BenchApp
