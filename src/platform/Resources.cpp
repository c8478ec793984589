/*
 * Locates the resources folder, preferring a non-blank environment override over a path relative
 * to the executable, and reads single top-level values from the Info.json inside it.
 */
#include "Resources.h"

#include "JsonReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

QString Resources::folder() {
    const QString overridden = qEnvironmentVariable("KOLVANE_BACKUP_RESOURCES_DIR");
    // A variable set to only whitespace counts as unset.
    if (!overridden.trimmed().isEmpty())
        return QDir::cleanPath(overridden);
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../share/kolvane-project-backup"));
}

QJsonValue Resources::infoValue(const QString& key) {
    return infoValue(folder(), key);
}

QJsonValue Resources::infoValue(const QString& resourcesFolder, const QString& key) {
    QFile file(resourcesFolder + QStringLiteral("/Info.json"));
    if (!file.open(QIODevice::ReadOnly))
        return QJsonValue(QJsonValue::Undefined);
    const QJsonDocument document = JsonReader::parse(file.readAll());
    // Anything but a top-level object, such as an array or unparsable text, yields Undefined, just
    // as a missing file does.
    if (!document.isObject())
        return QJsonValue(QJsonValue::Undefined);
    return document.object().value(key);
}
