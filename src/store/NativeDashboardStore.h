#pragma once

#include "BoundedText.h"
#include "EngineState.h"
#include "NativeConfigurationError.h"
#include "NativeConfigurationSnapshot.h"
#include "NativeDashboardActionMessage.h"
#include "NativeDashboardLoadResult.h"
#include "NativeProjectLibrary.h"
#include "NativeProjectLibraryEditValues.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <optional>
#include <source_location>

struct NativeEngineResponse;

// The store behind the native dashboard. The static members own the shared configuration file:
// its locations, reading, shape check, normalisation, atomic writing, startup repair, debug
// report with redaction, and the native dashboard log. They hold no state and run on the main
// thread; every reader reads the file afresh.
//
// An instance publishes what the dashboard shows (libraries, status line, banner, running
// backups), reloads it from the file on demand and runs the engine's four form actions. It
// lives on the main thread; every published assignment emits its signal, also when the value
// did not change. The store never starts the engine: actions need the caller's engine state to
// be running.
class NativeDashboardStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<NativeProjectLibrary> libraries READ libraries NOTIFY librariesChanged)
    Q_PROPERTY(QString configurationMessage READ configurationMessage NOTIFY configurationMessageChanged)
    Q_PROPERTY(std::optional<NativeDashboardActionMessage> actionMessage READ actionMessage WRITE
                   assignActionMessage NOTIFY actionMessageChanged)
    Q_PROPERTY(QSet<qint64> runningLibraryBackupIDs READ runningLibraryBackupIDs NOTIFY
                   runningLibraryBackupIDsChanged)
    Q_PROPERTY(bool isFullBackupRunning READ isFullBackupRunning NOTIFY isFullBackupRunningChanged)

public:
    using ConfigurationSnapshot = NativeConfigurationSnapshot;

    // Waits and limits of the engine actions. The defaults are the product's; tests shorten them.
    struct Timing {
        std::chrono::milliseconds pollInterval{1000};
        int maximumPolls = 180;
        std::chrono::milliseconds backupTimeout{8000};
        std::chrono::milliseconds fullBackupTimeout{600000};
        std::chrono::milliseconds saveTimeout{5000};
        std::chrono::milliseconds removeTimeout{5000};
        // The reload runs on the main thread and lays the dashboard out in the same slice, so
        // it only tries the configuration lock (waits this long at most); when another holder
        // has it, it reads without repairing and the next reload repairs.
        std::chrono::milliseconds reloadLockWait{0};
    };

    explicit NativeDashboardStore(QObject* parent = nullptr);

    Timing timing() const { return m_timing; }
    void setTiming(const Timing& timing) { m_timing = timing; }

    // Published state.
    QList<NativeProjectLibrary> libraries() const { return m_libraries; }
    QString configurationMessage() const { return m_configurationMessage; }
    std::optional<NativeDashboardActionMessage> actionMessage() const { return m_actionMessage; }
    QSet<qint64> runningLibraryBackupIDs() const { return m_runningLibraryBackupIDs; }
    bool isFullBackupRunning() const { return m_isFullBackupRunning; }

    // Derived flags, computed on each read.
    bool hasBackupActivity() const;
    bool hasBackupFailure() const;
    bool isLibraryBackupRunning(const NativeProjectLibrary& library) const;

    // The reload: startup validation, read, libraries, status line, banner rules, two log
    // lines. Synchronous; never throws. `context` only names the caller in the log.
    NativeDashboardLoadResult load(const QString& context);

    // A banner without technical details, set through the logged setter.
    void showPlaceholder(const QString& text, NativeDashboardTone tone);
    // The only banner change that is logged: names the calling operation and its source place.
    void setActionMessage(const std::optional<NativeDashboardActionMessage>& message, const QString& source,
                          const QString& fileID, const QString& function, int line);
    void setActionMessage(const std::optional<NativeDashboardActionMessage>& message, const QString& source,
                          const std::source_location& location = std::source_location::current());
    // Sets the banner directly, without a banner log line: the engine actions, the debug-report
    // copy and the dashboard's passive refresh announce their results this way.
    void assignActionMessage(const std::optional<NativeDashboardActionMessage>& message);

    // Copies the configuration debug report to the pasteboard and shows it as banner details.
    void copyCurrentConfigDebugReport();

    // Engine actions. Each takes the engine's root URL and the engine state the caller saw.
    // Starts one backup of `library` and follows it to its end; true only when it completed
    // without failure.
    QCoro::Task<bool> backupNow(NativeProjectLibrary library, QUrl webURL, EngineState engineState);
    QCoro::Task<bool> waitForLibraryBackupCompletion(qint64 index, QString fallbackName);
    // Backs up all libraries in one long request; true only for "Full Backup completed.".
    QCoro::Task<bool> fullBackupNow(QUrl webURL, EngineState engineState);
    // Adds (no index) or edits a library and proves the save took effect. Throws
    // NativeDashboardStoreError; a transport failure is thrown as its `message` case.
    QCoro::Task<void> saveProjectLibrary(NativeProjectLibraryEditValues values, QUrl webURL,
                                         EngineState engineState, QString successMessage);
    QCoro::Task<void> removeProjectLibrary(NativeProjectLibrary library, QUrl webURL,
                                           EngineState engineState);

    // Engine action helpers.
    // The first query item called `name` of `url`, percent-decoded ("+" stays "+") and trimmed;
    // none when absent, without "=", or blank.
    static std::optional<QString> redirectValue(const QString& name, const std::optional<QUrl>& url);
    // One line: line feeds become blanks, trimmed, "<empty>" when empty, cut to `limit`
    // user-perceived characters followed by "...".
    static QString summary(const QString& text, int limit);
    static QString engineNotRunningMessage();
    static QString fullBackupTechnicalDetails(const QUrl& endpointURL, const QString& requestPayload,
                                              std::optional<int> statusCode,
                                              const std::optional<QUrl>& finalURL,
                                              const std::optional<QString>& backendError,
                                              const std::optional<QString>& backendMessage,
                                              const QString& responseText);
    static ConfigurationSnapshot configurationSnapshot();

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
    // Normalises and replaces configurationURL() atomically, owner-only, through
    // SharedConfigurationWriter: under the configuration lock, refused without it. Callers doing
    // a read-modify-write hold a SharedConfigurationWriter around it, whose lock this one shares.
    static bool writeConfigurationObject(const QJsonObject& configuration,
                                         NativeConfigurationError* error = nullptr);
    static QJsonObject defaultConfiguration(const std::optional<QString>& configError = std::nullopt);
    static QJsonObject defaultEmailAlerts();

    // Startup validation, repair and restore. validateConfigurationForStartup() takes the
    // configuration lock itself for its whole run; the writes of the steps below it share that
    // lock, or take it themselves when called alone.
    static QString restoredFromBackupNotice();
    static QString damagedSettingsNotice();
    // The banner of a damaged file that no copy could be made of, so it was left in place.
    static QString damagedSettingsLeftInPlaceNotice();
    // Without `lockWait` the validation waits for the lock as long as it takes. With it, when the
    // lock is not had in time, nothing is repaired or written: it logs that and returns true
    // without a notice, so the caller reads the file as it is and the next call tries again.
    // A lock file that cannot be used at all (a link, a folder, a FIFO, no permission) is logged
    // too; then only a valid file passes, anything else fails with the lock's reason. The first
    // locked call of a process for a shared tools folder removes the temporary copies that
    // interrupted writers left there.
    static bool validateConfigurationForStartup(std::optional<QString>& notice,
                                                NativeConfigurationError* error = nullptr,
                                                const QDateTime& now = QDateTime::currentDateTime(),
                                                std::optional<std::chrono::milliseconds> lockWait = {});
    static bool restoreOrCreateDefaultConfiguration(const QString& reason, std::optional<QString>& notice,
                                                    NativeConfigurationError* error = nullptr,
                                                    const QDateTime& now = QDateTime::currentDateTime());
    // Keeps a copy of a damaged configuration file. Returns false only when a damaged file is
    // there and no copy of it could be made (why in `failure`); a missing or valid file needs
    // no copy.
    static bool quarantineCurrentConfiguration(const QString& reason,
                                               const QDateTime& now = QDateTime::currentDateTime(),
                                               QString* failure = nullptr);
    static bool backupCurrentConfigurationIfValid(NativeConfigurationError* error = nullptr,
                                                  const QDateTime& now = QDateTime::currentDateTime());
    static QString describe(const NativeConfigurationError& error);

    // Configuration debug report and redaction.
    // Gathered only to be shown: the first names and reasons are kept, the rest counted.
    struct LibraryDiagnostics {
        BoundedText::List names;
        BoundedText::List rejectedReasons;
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
        const BoundedText::List& libraryNames, const BoundedText::List& rejectedLibraryReasons,
        const QString& migrationResult, const QString& backupRestoreAction);
    static LibraryDiagnostics libraryDiagnostics(const QJsonArray& entries);
    static std::optional<QString> redactedConfigurationContent(const QString& path);
    static QJsonValue redactSensitiveValues(const QJsonValue& value);
    static QString redactSensitiveText(const QString& text);
    // The shown start of a longer text, redacted as the whole text requires.
    static QString redactSensitiveText(QStringView shown, QStringView whole);

    // Appends one entry to the native dashboard log; never fails.
    static void logNativeDashboard(const QString& message);

signals:
    void librariesChanged();
    void configurationMessageChanged();
    void actionMessageChanged();
    void runningLibraryBackupIDsChanged();
    void isFullBackupRunningChanged();

private:
    void setLibraries(const QList<NativeProjectLibrary>& libraries);
    void setConfigurationMessage(const QString& message);
    void setFullBackupRunning(bool running);
    void markLibraryBackupRunning(qint64 index, bool running);
    void showActionResult(const QString& text, NativeDashboardTone tone,
                          const std::optional<QString>& technicalDetails = std::nullopt);
    void applyBannerRules(const std::optional<QString>& startupNotice,
                          const std::optional<QString>& configError);
    NativeDashboardLoadResult failedLoad(const QString& context, const QString& errorText);
    void showDamagedLeftInPlace(const NativeConfigurationError& error);
    // The name of the library at `index` in the file as it is now; none when the file cannot be
    // read or has no entry there.
    static std::optional<QString> currentLibraryName(qint64 index);
    // Judges, logs and shows the full backup's answer; true for "Full Backup completed.".
    bool finishFullBackup(const QUrl& endpoint, const NativeEngineResponse& response);

    Timing m_timing;
    QList<NativeProjectLibrary> m_libraries;
    QString m_configurationMessage = QStringLiteral("Loading Project Libraries...");
    std::optional<NativeDashboardActionMessage> m_actionMessage;
    QSet<qint64> m_runningLibraryBackupIDs;
    bool m_isFullBackupRunning = false;
};
