#pragma once

#include "SetupCommandRunner.h"
#include "SetupDetectionModels.h"

#include <chrono>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// Inspects the workstation for backups: the shared configuration file, the PostgreSQL command
// line tools, the database through psql, the backup location and its write access; and saves
// the detected connection settings. Created for one use and dropped; keeps no state besides
// its options, so every check reads the configuration file afresh. Synchronous: every call
// blocks the calling thread until its child processes are done.
class SetupDetectionService {
public:
    // Where the PostgreSQL tools are looked for after the configured path.
    struct ToolSearchLocations {
        QString preferredBinFolder = QStringLiteral("/usr/lib/postgresql/15/bin");
        // Each holds one folder per installed version with a "bin" folder inside; newest first.
        QStringList versionedBases = {QStringLiteral("/usr/lib/postgresql"),
                                      QStringLiteral("/opt/PostgreSQL")};
        // None: the application's own PATH.
        std::optional<QString> pathVariable;
    };

    struct Options {
        Options();

        QString host = QStringLiteral("localhost");
        int port = 5432;
        QString user = QStringLiteral("postgres");
        // No built-in password: the configuration file holds the real one.
        QString password;
        QString database = QStringLiteral("postgres");
        QString supportBasePath;
        double timeoutSeconds = 8.0;
        bool createBackupDirectoryDuringWriteCheck = false;
        ToolSearchLocations toolSearch;
        // How long a save waits for another writer to release the configuration lock.
        std::chrono::milliseconds configurationLockWait{30000};
    };

    // The connection settings in effect for one check.
    struct RuntimeSettings {
        QString host;
        int port = 0;
        QString user;
        QString password;
        QString database;
        std::optional<QString> pgDumpPath;
        std::optional<QString> pgDumpAllPath;
        std::optional<QString> psqlPath;
    };

    using CommandResult = SetupCommandResult;
    using Environment = SetupCommandRunner::Environment;

    explicit SetupDetectionService(Options options = Options());

    const Options& options() const { return m_options; }

    QString configurationPath() const;
    QString defaultSharedBackupPath() const;
    QString setupDetectionLogPath() const;

    // Command runner and detection log.
    CommandResult runCommand(const QString& executablePath, const QStringList& arguments,
                             const Environment& environment, double timeoutSeconds) const;
    void logDebug(const QString& message) const;
    void logCommandStart(const QString& executablePath, const QStringList& arguments) const;
    void logCommandResult(const QString& executablePath, const QStringList& arguments,
                          const CommandResult& result) const;
    static QString commandPreview(const QString& executablePath, const QStringList& arguments);
    static QString summary(const QString& text, int limit);
    static QStringList nonEmptyLines(const QString& text);
    static std::optional<QString> firstNonEmptyLine(const QString& text);

    // Configuration access.
    QJsonObject configObject() const;
    QJsonArray configLibraries() const;
    RuntimeSettings runtimeSettings() const;
    static std::optional<QString> stringConfigValue(const QString& key, const QJsonObject& object,
                                                    const std::optional<QString>& fallback, bool allowEmpty);
    static int portConfigValue(const QString& key, const QJsonObject& object, int fallback);
    static bool hasProjectServerConfiguration(const QJsonObject& object);
    QSet<QString> configuredLibraryNames() const;
    std::optional<QString> firstConfiguredBackupPath() const;
    std::optional<QString> configuredDefaultBackupPath() const;

    // PostgreSQL tools.
    SetupToolDetectionResult detectTool(const QString& name) const;
    QList<SetupToolDetectionResult> detectPostgreSQLTools() const;
    QStringList candidateToolPaths(const QString& name) const;
    static QStringList globbedToolPaths(const QString& base, const QString& name);
    QStringList pathEnvironmentToolPaths(const QString& name) const;
    static QStringList unique(const QStringList& paths);

    // Database checks.
    SetupPostgreSQLDetectionResult detectPostgreSQL(const std::optional<QString>& psqlPath) const;
    SetupPostgreSQLDetectionResult detectPostgreSQL() const;
    static SetupProjectServerDetectionResult
    detectHalvikProjectServer(const SetupPostgreSQLDetectionResult& postgreSQL);
    SetupProjectServerDetectionResult detectHalvikProjectServer() const;
    SetupProjectServerConnectivityResult checkProjectServerConnectivity() const;
    QList<SetupProjectLibraryDetectionResult>
    detectProjectLibraries(const std::optional<QString>& psqlPath,
                           const QSet<QString>& configuredLibraryNames) const;
    QList<SetupProjectLibraryDetectionResult> detectProjectLibraries() const;
    std::optional<qint64> estimateDatabaseSize(const QString& databaseName, const QString& psqlPath) const;
    QList<SetupProjectLibraryDetectionResult> configuredProjectLibraries() const;
    static QStringList psqlArguments(const QString& database, const QString& command,
                                     const RuntimeSettings& settings);
    static Environment postgresEnvironment(const RuntimeSettings& settings);
    // `dbname='...'` with backslashes and quotes escaped, so that a name holding "=" or a URI
    // is only ever a database name.
    static QString quotedDatabaseConnection(const QString& database);

    // Configuration, location and write access.
    SetupConfigurationDetectionResult detectCurrentConfiguration() const;
    SetupBackupLocationDetectionResult
    detectDefaultBackupLocation(const SetupConfigurationDetectionResult& configuration) const;
    SetupBackupLocationDetectionResult detectDefaultBackupLocation() const;
    SetupBackupLocationDetectionResult backupLocationResult(const QString& path, const QString& source) const;
    static std::optional<qint64> availableFreeBytes(const QString& path);
    SetupWritePermissionResult checkWritePermissions(const QString& path, bool createIfNeeded) const;
    SetupWritePermissionResult inspectWritePermissions(const QString& path) const;

    // Full scan.
    SetupDetectionReport runFullDetection() const;

    // Saving the engine runtime settings. The saves return false and fill `error` on failure;
    // on success `libraryCount` receives the number of libraries the file now configures.
    SetupEngineRuntimeConfiguration engineRuntimeConfiguration(const SetupDetectionReport& report) const;
    bool saveEngineRuntimeConfiguration(const SetupEngineRuntimeConfiguration& configuration,
                                        SetupDetectionError* error = nullptr,
                                        int* libraryCount = nullptr) const;
    bool saveEngineRuntimeConfiguration(const SetupDetectionReport& report,
                                        SetupDetectionError* error = nullptr,
                                        int* libraryCount = nullptr) const;
    static std::optional<QString> nonEmpty(const std::optional<QString>& value);
    static std::optional<int> validPort(int port);

    static QString errorDomain() { return QStringLiteral("SetupDetectionService"); }

private:
    Options m_options;
};
