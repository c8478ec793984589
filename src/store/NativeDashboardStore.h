#pragma once

#include "NativeConfigurationError.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// The store behind the native dashboard. The static members own the shared configuration file:
// its locations, reading, shape check, normalisation, atomic writing, startup repair, debug
// report with redaction, and the native dashboard log. They hold no state and run on the main
// thread; every reader reads the file afresh.
class NativeDashboardStore : public QObject {
    Q_OBJECT

public:
    explicit NativeDashboardStore(QObject* parent = nullptr);

    // Locations, as absolute paths in the shared tools folder.
    static QString configurationURL();
    static QString configBackupURL();
    static QString legacyConfigBackupURL();
    static QString nativeDashboardLogURL();
    // "kolvane_backup_gui_config.bad_<yyyyMMdd_HHmmss>.json", with "_<counter>" before ".json"
    // for a counter above 1.
    static QString quarantineURL(const QDateTime& time, int counter = 1);

    // Reading, checking and writing the shared configuration file.
    static std::optional<QJsonObject> readConfigurationObject(const QString& path,
                                                              NativeConfigurationError* error = nullptr);
    static QStringList configurationShapeErrors(const QJsonObject& configuration);
    static std::optional<qint64> configVersionValue(const QJsonValue& value);
    // An absent value is QJsonValue::Undefined (what QJsonObject::value gives for a missing key).
    static bool isNumericConfigVersion(const QJsonValue& value);
    static bool isBooleanValue(const QJsonValue& value);
    static QJsonObject normalizedConfiguration(const QJsonObject& configuration);
    // The bytes that writeConfigurationObject writes: normalised, keys sorted, indented, one final
    // line feed.
    static QByteArray configurationFileBytes(const QJsonObject& configuration);
    // Normalises and replaces configurationURL() atomically; a new file is 0600. Callers doing a
    // read-modify-write hold ConfigFileLock around it.
    static bool writeConfigurationObject(const QJsonObject& configuration,
                                         NativeConfigurationError* error = nullptr);
    static QJsonObject defaultConfiguration(const std::optional<QString>& configError = std::nullopt);
    static QJsonObject defaultEmailAlerts();

    // Startup validation, repair and restore. validateConfigurationForStartup() takes the
    // configuration lock itself; the three steps below it expect the caller to hold it.
    static QString restoredFromBackupNotice();
    static QString damagedSettingsNotice();
    static bool validateConfigurationForStartup(std::optional<QString>& notice,
                                                NativeConfigurationError* error = nullptr,
                                                const QDateTime& now = QDateTime::currentDateTime());
    static bool restoreOrCreateDefaultConfiguration(const QString& reason, std::optional<QString>& notice,
                                                    NativeConfigurationError* error = nullptr,
                                                    const QDateTime& now = QDateTime::currentDateTime());
    // Keeps a copy of a damaged configuration file. Returns false only when a damaged file is
    // there and no copy of it could be made; a missing or valid file needs no copy.
    static bool quarantineCurrentConfiguration(const QString& reason,
                                               const QDateTime& now = QDateTime::currentDateTime());
    static bool backupCurrentConfigurationIfValid(NativeConfigurationError* error = nullptr,
                                                  const QDateTime& now = QDateTime::currentDateTime());
    static QString describe(const NativeConfigurationError& error);

    // Configuration debug report and redaction.
    struct LibraryDiagnostics {
        QStringList names;
        QStringList rejectedReasons;
    };
    static QString configurationDebugReport(const QString& stage,
                                            const std::optional<QStringList>& validationOverride,
                                            const std::optional<QString>& parseResult,
                                            const QString& migrationResult,
                                            const QString& backupRestoreAction);
    static QString configurationDebugReportText(
        const QString& stage, bool exists, qint64 rawContentLength, const QString& rawContent,
        const QString& parseResult, const QStringList& validationErrors, const QString& configVersion,
        const QString& topLevelKeys, const QString& libraryArrayKey, qint64 libraryCount,
        const QStringList& libraryNames, const QStringList& rejectedLibraryReasons,
        const QString& migrationResult, const QString& backupRestoreAction);
    static LibraryDiagnostics libraryDiagnostics(const QJsonArray& entries);
    static std::optional<QString> redactedConfigurationContent(const QString& path);
    static QJsonValue redactSensitiveValues(const QJsonValue& value);
    static QString redactSensitiveText(const QString& text);

    // Appends one entry to the native dashboard log; never fails.
    static void logNativeDashboard(const QString& message);
};
