#include "NativeDashboardStore.h"

#include "EventLog.h"
#include "SharedPaths.h"

NativeDashboardStore::NativeDashboardStore(QObject* parent) : QObject(parent) {}

QString NativeDashboardStore::configurationURL() {
    return SharedPaths::configFilePath();
}

QString NativeDashboardStore::configBackupURL() {
    return SharedPaths::sharedToolsFolder() + QStringLiteral("/config.backup.json");
}

QString NativeDashboardStore::legacyConfigBackupURL() {
    return SharedPaths::sharedToolsFolder() + QStringLiteral("/kolvane_backup_gui_config.json.backup.json");
}

QString NativeDashboardStore::nativeDashboardLogURL() {
    return SharedPaths::logsFolder() + QStringLiteral("/native-dashboard.log");
}

QString NativeDashboardStore::quarantineURL(const QDateTime& time, int counter) {
    // Qt formats the pattern's digits without locale-specific numerals.
    QString name = QStringLiteral("kolvane_backup_gui_config.bad_") +
                   time.toLocalTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    if (counter > 1)
        name += QLatin1Char('_') + QString::number(counter);
    return SharedPaths::sharedToolsFolder() + QLatin1Char('/') + name + QStringLiteral(".json");
}

QString NativeDashboardStore::describe(const NativeConfigurationError& error) {
    return error.describe();
}

void NativeDashboardStore::logNativeDashboard(const QString& message) {
    EventLog::appendTo(nativeDashboardLogURL(), message);
}
