#pragma once

#include <QJsonValue>
#include <QString>

// The application's resources folder: engine script, python home, Info.json, logo.
class Resources {
public:
    // $KOLVANE_BACKUP_RESOURCES_DIR, else <exe dir>/../share/kolvane-project-backup.
    static QString folder();
    // A value of Info.json (undefined when missing or unreadable).
    static QJsonValue infoValue(const QString& key);
    static QJsonValue infoValue(const QString& resourcesFolder, const QString& key);
};
