/*
 * Parses the configuration root. Non-object "libraries" entries are skipped, so positions count
 * only object entries, and a missing or non-array list gives no libraries. config_error is kept,
 * trimmed, only when non-blank.
 */
#include "NativeDashboardConfiguration.h"

#include <QJsonArray>

NativeDashboardConfiguration::NativeDashboardConfiguration(const QJsonObject& object) {
    for (const QJsonValue& entry : object.value(QStringLiteral("libraries")).toArray()) {
        if (entry.isObject())
            libraries.append(NativeProjectLibrarySource(entry.toObject()));
    }
    const QJsonValue error = object.value(QStringLiteral("config_error"));
    const QString trimmed = error.isString() ? error.toString().trimmed() : QString();
    if (!trimmed.isEmpty())
        configError = trimmed;
}
