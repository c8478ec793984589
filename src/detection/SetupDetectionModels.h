#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What setup detection finds: plain values, created whole by the check that produces them.

enum class SetupDetectionStatus { notStarted, checking, ok, warning, failed, skipped };

QString rawValue(SetupDetectionStatus status);
// None for any text that is not one of the raw values ("error" is not a status).
std::optional<SetupDetectionStatus> setupDetectionStatus(const QString& rawValue);

struct SetupDetectionIssue {
    enum class Severity { warning, error };

    Severity severity = Severity::warning;
    QString message;
    std::optional<QString> technicalDetail;

    bool operator==(const SetupDetectionIssue&) const = default;
};

QString rawValue(SetupDetectionIssue::Severity severity);
std::optional<SetupDetectionIssue::Severity> setupDetectionIssueSeverity(const QString& rawValue);

struct SetupToolDetectionResult {
    QString name;
    SetupDetectionStatus status = SetupDetectionStatus::failed;
    std::optional<QString> path;
    std::optional<QString> version;
    QString message;
    QStringList searchedPaths;

    bool operator==(const SetupToolDetectionResult&) const = default;
};

struct SetupPostgreSQLDetectionResult {
    SetupDetectionStatus status = SetupDetectionStatus::failed;
    QString host;
    int port = 0;
    QString user;
    QString database;
    std::optional<QString> version;
    QString message;
    std::optional<QString> technicalDetail;

    bool operator==(const SetupPostgreSQLDetectionResult&) const = default;
};

struct SetupProjectServerDetectionResult {
    SetupDetectionStatus status = SetupDetectionStatus::failed;
    QString message;
    std::optional<QString> technicalDetail;

    bool operator==(const SetupProjectServerDetectionResult&) const = default;
};

struct SetupProjectServerConnectivityResult {
    bool isConfigured = false;
    bool isReachable = false;
    QString host;
    int port = 0;
    QString user;
    std::optional<QString> psqlPath;
    QString message;
    std::optional<QString> technicalDetail;

    bool operator==(const SetupProjectServerConnectivityResult&) const = default;
};

struct SetupProjectLibraryDetectionResult {
    QString id;
    QString databaseName;
    bool isAlreadyConfigured = false;
    std::optional<qint64> estimatedSizeBytes;
    SetupDetectionStatus status = SetupDetectionStatus::ok;
    QString message;

    bool operator==(const SetupProjectLibraryDetectionResult&) const = default;
};

struct SetupConfigurationDetectionResult {
    SetupDetectionStatus status = SetupDetectionStatus::failed;
    QString path;
    bool exists = false;
    int libraryCount = 0;
    bool hasEmailSettings = false;
    QString message;

    bool operator==(const SetupConfigurationDetectionResult&) const = default;
};

struct SetupBackupLocationDetectionResult {
    SetupDetectionStatus status = SetupDetectionStatus::failed;
    QString path;
    QString source;
    bool exists = false;
    std::optional<qint64> freeBytes;
    QString message;

    bool operator==(const SetupBackupLocationDetectionResult&) const = default;
};

struct SetupWritePermissionResult {
    SetupDetectionStatus status = SetupDetectionStatus::failed;
    QString path;
    bool canWrite = false;
    bool createdDirectory = false;
    QString message;
    std::optional<QString> technicalDetail;

    bool operator==(const SetupWritePermissionResult&) const = default;
};

struct SetupDetectionReport {
    QDateTime scannedAt;
    SetupProjectServerDetectionResult projectServer;
    SetupPostgreSQLDetectionResult postgreSQL;
    SetupToolDetectionResult pgDump;
    SetupToolDetectionResult pgDumpAll;
    SetupToolDetectionResult psql;
    QList<SetupProjectLibraryDetectionResult> projectLibraries;
    SetupConfigurationDetectionResult configuration;
    SetupBackupLocationDetectionResult defaultBackupLocation;
    SetupWritePermissionResult writePermission;
    QList<SetupDetectionIssue> issues;

    bool operator==(const SetupDetectionReport&) const = default;
};

// What a passing scan writes into the shared configuration file: the connection settings and
// tool paths (an absent field is not written) and the libraries it found, protected in the
// scan's default backup location.
struct SetupEngineRuntimeConfiguration {
    std::optional<QString> postgresHost;
    std::optional<int> postgresPort;
    std::optional<QString> postgresUser;
    std::optional<QString> postgresPassword;
    std::optional<QString> pgDumpPath;
    std::optional<QString> pgDumpAllPath;
    std::optional<QString> psqlPath;
    // Created when missing; the backup folder of every library added from `libraryNames`.
    std::optional<QString> backupLocation;
    // Found libraries in the listing's order; those not configured yet are added.
    QStringList libraryNames;

    // Each present field under its configuration key: texts as JSON strings, the port as an
    // integer.
    QJsonObject dictionaryRepresentation() const;

    bool operator==(const SetupEngineRuntimeConfiguration&) const = default;
};

// A failure of the runtime-settings save: a domain, a code and a one-sentence description.
struct SetupDetectionError {
    QString domain;
    int code = 0;
    QString localizedDescription;
};
