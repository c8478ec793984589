// The full scan, its issue list and the save of the engine runtime settings.
#include "SetupDetectionService.h"

#include "JsonReader.h"
#include "NativeDashboardStore.h"
#include "RegularFile.h"
#include "SharedConfigurationWriter.h"
#include "SharedPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>

#include <algorithm>

namespace {

using Severity = SetupDetectionIssue::Severity;

// Failed always maps to an error, whatever the override. Warning maps to the override or to
// warning. Ok and any other status add nothing.
void appendIssue(SetupDetectionStatus status, const QString& message,
                 const std::optional<QString>& technicalDetail,
                 std::optional<Severity> warningSeverityOverride, QList<SetupDetectionIssue>& issues) {
    if (status == SetupDetectionStatus::failed)
        issues.append({Severity::error, message, technicalDetail});
    else if (status == SetupDetectionStatus::warning)
        issues.append({warningSeverityOverride.value_or(Severity::warning), message, technicalDetail});
}

// The detail is the tool's path when it was found, else every searched path on its own line. A
// tool that was not found is failed and so always an error. The flag only decides whether a found
// tool that gave no version counts as an error or a warning.
void appendIssueIfNeeded(const SetupToolDetectionResult& tool, bool missingIsError,
                         QList<SetupDetectionIssue>& issues) {
    const QString detail = tool.path.value_or(tool.searchedPaths.join(QLatin1Char('\n')));
    appendIssue(tool.status, tool.message, detail, missingIsError ? Severity::error : Severity::warning,
                issues);
}

// Fills error only when the caller passed one, and always returns false, so callers can write
// "return fail(...)".
bool fail(SetupDetectionError* error, const QString& domain, int code, const QString& description) {
    if (error)
        *error = {domain, code, description};
    return false;
}

// The entry the engine writes for a library added from its form: daily at 02:00, automated.
QJsonObject newLibraryEntry(const QString& name, const QString& backupFolder) {
    // 86400 seconds is 24 hours, the daily interval that pairs with the 02:00 start.
    return QJsonObject{
        {QStringLiteral("dbname"), name},
        {QStringLiteral("backup_dir"), backupFolder},
        {QStringLiteral("interval_seconds"), 86400},
        {QStringLiteral("backup_time"), QStringLiteral("02:00")},
        {QStringLiteral("enabled"), true},
    };
}

// Appends an entry for every name that is not configured yet. Names are compared trimmed, as
// the engine reads them, so the engine never sees the same library twice.
void addLibraries(QJsonArray& libraries, const QStringList& names, const QString& backupFolder) {
    // Only object entries with a string "dbname" count as configured. Example: with " sales "
    // already listed, the names ["sales", "Sales ", "", "hr", "hr"] add "Sales" and "hr" once
    // each. The comparison is case-sensitive.
    QSet<QString> configured;
    for (const QJsonValue& entry : libraries) {
        const QJsonValue name = entry.toObject().value(QStringLiteral("dbname"));
        if (entry.isObject() && name.isString())
            configured.insert(name.toString().trimmed());
    }
    for (const QString& found : names) {
        const QString name = found.trimmed();
        if (name.isEmpty() || configured.contains(name))
            continue;
        configured.insert(name);
        libraries.append(newLibraryEntry(name, backupFolder));
    }
}

// One line for the wizard's technical details: the check's message, the path and the cause.
QString locationFailure(const SetupWritePermissionResult& folder) {
    // Example: "The selected backup destination is not writable. Path: /srv/b (Permission
    // denied)". The parentheses are left out when the detail is absent or empty.
    QString text = folder.message + QStringLiteral(" Path: ") + folder.path;
    if (folder.technicalDetail && !folder.technicalDetail->isEmpty())
        text += QStringLiteral(" (") + *folder.technicalDetail + QLatin1Char(')');
    return text;
}

// The libraries the engine and the dashboard read: the object entries of the list.
int objectEntryCount(const QJsonValue& libraries) {
    // Non-object entries are skipped rather than voiding the count. [obj, 5, obj] counts 2 here
    // but 0 in objectLibraryCount.
    const QJsonArray list = libraries.toArray();
    return static_cast<int>(
        std::count_if(list.begin(), list.end(), [](const QJsonValue& entry) { return entry.isObject(); }));
}

} // namespace

// Order matters. psql is located before the server and library checks, which use its path. The
// project server check takes the PostgreSQL result. The write check runs on the backup path just
// detected and may create that folder when the option allows it. Issues are then listed in a fixed
// order: server, PostgreSQL, pg_dump, pg_dumpall, psql, configuration, location, write access,
// libraries.
SetupDetectionReport SetupDetectionService::runFullDetection() const {
    logDebug(QStringLiteral("Starting full setup detection scan."));
    SetupDetectionReport report;
    report.configuration = detectCurrentConfiguration();
    report.psql = detectTool(QStringLiteral("psql"));
    report.pgDump = detectTool(QStringLiteral("pg_dump"));
    report.pgDumpAll = detectTool(QStringLiteral("pg_dumpall"));
    report.postgreSQL = detectPostgreSQL(report.psql.path);
    report.projectServer = detectHalvikProjectServer(report.postgreSQL);
    report.projectLibraries = detectProjectLibraries(report.psql.path, configuredLibraryNames());
    report.defaultBackupLocation = detectDefaultBackupLocation(report.configuration);
    report.writePermission = checkWritePermissions(report.defaultBackupLocation.path,
                                                   m_options.createBackupDirectoryDuringWriteCheck);

    QList<SetupDetectionIssue>& issues = report.issues;
    appendIssue(report.projectServer.status, report.projectServer.message,
                report.projectServer.technicalDetail, std::nullopt, issues);
    appendIssue(report.postgreSQL.status, report.postgreSQL.message, report.postgreSQL.technicalDetail,
                std::nullopt, issues);
    appendIssueIfNeeded(report.pgDump, true, issues);
    appendIssueIfNeeded(report.pgDumpAll, false, issues);
    appendIssueIfNeeded(report.psql, true, issues);
    appendIssue(report.configuration.status, report.configuration.message, report.configuration.path,
                std::nullopt, issues);
    appendIssue(report.defaultBackupLocation.status, report.defaultBackupLocation.message,
                report.defaultBackupLocation.path, std::nullopt, issues);
    appendIssue(report.writePermission.status, report.writePermission.message,
                report.writePermission.technicalDetail, std::nullopt, issues);
    // Added whatever the other results are. A scan with no libraries always carries at least this
    // warning.
    if (report.projectLibraries.isEmpty())
        issues.append(
            {Severity::warning, QStringLiteral("No project libraries were detected."), std::nullopt});
    // Stamped after every check, so the time marks the end of the scan.
    report.scannedAt = QDateTime::currentDateTimeUtc();
    return report;
}

// Blank strings become nullopt after trimming, and ports outside 1–65535 are dropped. The password
// comes from the runtime settings, not from the scan. Only libraries not yet configured are
// carried over for saving.
SetupEngineRuntimeConfiguration
SetupDetectionService::engineRuntimeConfiguration(const SetupDetectionReport& report) const {
    const RuntimeSettings settings = runtimeSettings();
    SetupEngineRuntimeConfiguration configuration;
    configuration.postgresHost = nonEmpty(report.postgreSQL.host);
    configuration.postgresPort = validPort(report.postgreSQL.port);
    configuration.postgresUser = nonEmpty(report.postgreSQL.user);
    configuration.postgresPassword = settings.password;
    configuration.pgDumpPath = nonEmpty(report.pgDump.path);
    configuration.pgDumpAllPath = nonEmpty(report.pgDumpAll.path);
    configuration.psqlPath = nonEmpty(report.psql.path);
    configuration.backupLocation = nonEmpty(report.defaultBackupLocation.path);
    for (const SetupProjectLibraryDetectionResult& library : report.projectLibraries) {
        if (!library.isAlreadyConfigured)
            configuration.libraryNames.append(library.databaseName);
    }
    return configuration;
}

// Error codes in errorDomain(): 1 means the file is not an object, 2 a folder or lock failure, 3 a
// bad backup location, 4 a "libraries" value that is not a list. Open, parse and write failures
// use the QFileDevice and QJsonParseError domains instead. Every refusal comes before the single
// write.
bool SetupDetectionService::saveEngineRuntimeConfiguration(
    const SetupEngineRuntimeConfiguration& configuration, SetupDetectionError* error,
    int* libraryCount) const {
    const QJsonObject entries = configuration.dictionaryRepresentation();
    const std::optional<QString> backupLocation = nonEmpty(configuration.backupLocation);
    // Nothing to save returns true without touching the file or setting libraryCount.
    if (entries.isEmpty() && !backupLocation)
        return true;
    // The engine refuses a relative backup folder, and a relative folder made here would depend
    // on the application's working folder.
    if (backupLocation && !QDir::isAbsolutePath(*backupLocation))
        return fail(error, errorDomain(), 3,
                    QStringLiteral("The backup location is not an absolute folder path: ") + *backupLocation);
    // The lock file lies beside the configuration file, so the folder is made first.
    if (!SharedPaths::ensureFolder(m_options.supportBasePath, 0700))
        return fail(error, errorDomain(), 2, QStringLiteral("The shared tools folder could not be created."));
    const QString path = configurationPath();
    // Held from the read to the write: the save changes what is on disk under the lock, or
    // nothing at all.
    const SharedConfigurationWriter writer(path, m_options.configurationLockWait);
    if (writer.timedOut())
        return fail(error, errorDomain(), 2,
                    QStringLiteral("Shared Configuration stayed locked by another writer; nothing was saved."));
    if (!writer.isLocked())
        return fail(error, errorDomain(), 2, writer.lockFailure() + QStringLiteral(" Nothing was saved."));

    // A missing file starts from an empty object, so the first save builds the file from scratch.
    QJsonObject object;
    if (QFileInfo::exists(path)) {
        QFile file(path);
        QString openError;
        if (!RegularFile::openForReading(file, &openError))
            return fail(error, QStringLiteral("QFileDevice"), QFileDevice::OpenError, openError);
        QJsonParseError parseError;
        const QJsonDocument document = JsonReader::parse(file.readAll(), &parseError);
        if (parseError.error != QJsonParseError::NoError)
            return fail(error, QStringLiteral("QJsonParseError"), parseError.error, parseError.errorString());
        if (!document.isObject())
            return fail(error, errorDomain(), 1,
                        QStringLiteral("Existing setup configuration is not a JSON object."));
        object = document.object();
    }
    // The key is added as an empty list when absent, so a saved file always has "libraries".
    if (!object.contains(QStringLiteral("libraries")))
        object.insert(QStringLiteral("libraries"), QJsonArray());
    // Libraries are added only when a backup location is known, since each new entry needs a
    // backup_dir. A non-list "libraries" is refused only here. With no names to add, it is written
    // back unchanged.
    if (backupLocation && !configuration.libraryNames.isEmpty()) {
        if (!object.value(QStringLiteral("libraries")).isArray())
            return fail(
                error, errorDomain(), 4,
                QStringLiteral("Shared Configuration could not be read: libraries must be a list. The "
                               "file was left unchanged."));
        QJsonArray libraries = object.value(QStringLiteral("libraries")).toArray();
        addLibraries(libraries, configuration.libraryNames, *backupLocation);
        object.insert(QStringLiteral("libraries"), libraries);
    }
    // Last before the write, so that a refused file leaves no new folder behind.
    if (backupLocation) {
        // createIfNeeded is true, so this may create the folder and write a probe into it.
        const SetupWritePermissionResult folder = checkWritePermissions(*backupLocation, true);
        if (folder.status != SetupDetectionStatus::ok)
            return fail(error, errorDomain(), 3, locationFailure(folder));
    }
    // config_version is reset to 1 on every save. email_alerts gets the default only when absent,
    // keeping existing settings. The runtime entries go in last and replace any same-named keys
    // read from the file.
    object.insert(QStringLiteral("config_version"), 1);
    if (!object.contains(QStringLiteral("email_alerts")))
        object.insert(QStringLiteral("email_alerts"), NativeDashboardStore::defaultEmailAlerts());
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it)
        object.insert(it.key(), it.value());

    QString writeError;
    // libraryCount is set only after a successful write and counts the object entries now saved.
    if (!writer.write(object, &writeError))
        return fail(error, QStringLiteral("QFileDevice"), QFileDevice::WriteError, writeError);
    if (libraryCount)
        *libraryCount = objectEntryCount(object.value(QStringLiteral("libraries")));
    return true;
}

bool SetupDetectionService::saveEngineRuntimeConfiguration(const SetupDetectionReport& report,
                                                           SetupDetectionError* error,
                                                           int* libraryCount) const {
    return saveEngineRuntimeConfiguration(engineRuntimeConfiguration(report), error, libraryCount);
}

// "  /usr/bin/psql " gives "/usr/bin/psql". "   " and nullopt both give nullopt.
std::optional<QString> SetupDetectionService::nonEmpty(const std::optional<QString>& value) {
    if (!value)
        return std::nullopt;
    const QString trimmed = value->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// 5432 is kept, while 0, -1 and 70000 give nullopt.
std::optional<int> SetupDetectionService::validPort(int port) {
    return port >= 1 && port <= 65535 ? std::optional<int>(port) : std::nullopt;
}
