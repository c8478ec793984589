/*
 * Checks and repairs the shared configuration file at startup while holding the shared writer
 * lock. validateConfigurationForStartup takes the lock and removes leftover temporary copies once
 * per folder. It then writes a default when the file is missing; otherwise it reads the file and
 * sends a readable object through validateReadableConfiguration, which normalises it and, when
 * that changed anything, backs up and rewrites. A failed read, a shape error or a failed migration
 * falls to restoreOrCreateDefaultConfiguration. That function rechecks the current file, then
 * quarantines it before overwriting it with the first valid backup or a default. The notice
 * out-parameter carries the user-facing message and is set only when a backup or default replaced
 * damaged settings.
 */
#include "NativeDashboardStore.h"

#include "PrivateFile.h"
#include "RegularFile.h"
#include "SharedConfigurationWriter.h"
#include "SharedPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

namespace {

// Quarantine names tried for one time stamp before giving up.
constexpr int maximumQuarantineCopies = 100;

// Wraps configurationDebugReport. The validation override and parse result default to none, so
// only the failure stages pass them: shape errors in the valid-file branch and the read failure
// description in the startup path.
void logReport(const QString& stage, const QString& migrationResult, const QString& backupRestoreAction,
               const std::optional<QStringList>& validationOverride = std::nullopt,
               const std::optional<QString>& parseResult = std::nullopt) {
    NativeDashboardStore::logNativeDashboard(NativeDashboardStore::configurationDebugReport(
        stage, validationOverride, parseResult, migrationResult, backupRestoreAction));
}

// A null target means the caller wants no details, so the error is dropped.
void setError(NativeConfigurationError* target, const NativeConfigurationError& error) {
    if (target)
        *target = error;
}

// The configuration at `path` when it reads as an object without shape errors.
std::optional<QJsonObject> validConfigurationAt(const QString& path) {
    // No error pointer is passed, so a read failure simply gives none here, the same as a shape
    // failure.
    const std::optional<QJsonObject> object = NativeDashboardStore::readConfigurationObject(path);
    if (!object || !NativeDashboardStore::configurationShapeErrors(*object).isEmpty())
        return std::nullopt;
    return object;
}

// Gives none only when opening or reading fails; an empty file gives an empty array. The
// quarantine loop uses this to compare an existing copy byte for byte with the damaged file.
std::optional<QByteArray> fileBytes(const QString& path) {
    QFile file(path);
    QString openError;
    if (!RegularFile::openForReading(file, &openError))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// The valid-file branch of the startup validation: normalise, and when that changed anything,
// keep the last valid copy and rewrite the file.
bool validateReadableConfiguration(QJsonObject object, std::optional<QString>& notice,
                                   NativeConfigurationError* error, const QDateTime& now) {
    const QString path = NativeDashboardStore::configurationURL();
    const QStringList shapeErrors = NativeDashboardStore::configurationShapeErrors(object);
    // A readable object with shape errors is not normalised; it is handed to the repair, which
    // rereads the file itself.
    if (!shapeErrors.isEmpty()) {
        // The repair reads the file afresh; a huge damaged file is not held twice meanwhile.
        object = QJsonObject();
        logReport(QStringLiteral("startup_validation_failed"), QStringLiteral("not run"),
                  QStringLiteral("restore or create default requested"), shapeErrors);
        return NativeDashboardStore::restoreOrCreateDefaultConfiguration(
            shapeErrors.join(QStringLiteral("; ")), notice, error, now);
    }

    const QJsonObject normalized = NativeDashboardStore::normalizedConfiguration(object);
    // True when normalisation changed anything, for example a filled-in default or a dropped
    // config_error key; an already normal file is neither backed up nor rewritten.
    const bool migrate = normalized != object;
    if (object.contains(QStringLiteral("config_error"))) {
        // A missing or non-array libraries value reads as an empty array here, so the count logged
        // is 0.
        const qsizetype count = normalized.value(QStringLiteral("libraries")).toArray().size();
        NativeDashboardStore::logNativeDashboard(
            QStringLiteral("Configuration validation: removed stale config_error from structurally valid "
                           "configuration with %1 Project Libraries.")
                .arg(count));
    }
    if (migrate) {
        NativeDashboardStore::logNativeDashboard(
            QStringLiteral("Configuration validation: migrating valid configuration at ") + path +
            QLatin1Char('.'));
        // The backup is taken before the write, so config.backup.json holds the content from
        // before migration. If either step fails, false goes back with the error, and the startup
        // path then runs the repair.
        if (!NativeDashboardStore::backupCurrentConfigurationIfValid(error, now) ||
            !NativeDashboardStore::writeConfigurationObject(normalized, error))
            return false;
        logReport(QStringLiteral("startup_migration_complete"),
                  QStringLiteral("normalized config_version/defaults/stale config_error"),
                  QStringLiteral("config.backup.json updated before migration"));
    }
    NativeDashboardStore::logNativeDashboard(QStringLiteral("Configuration validation: valid at ") + path +
                                             QLatin1Char('.'));
    logReport(QStringLiteral("startup_valid"), migrate ? QStringLiteral("migrated") : QStringLiteral("none"),
              migrate ? QStringLiteral("backup before migration") : QStringLiteral("none"));
    // Success clears any notice, so a valid file never shows a damage message.
    notice.reset();
    return true;
}

// Copies that a writer killed before its rename left behind may hold the password. They are
// removed once per process start for each shared tools folder, not on every reload: a reload
// cannot tell a copy left long ago from one of a start that failed a moment ago.
void removeLeftoverTemporaryCopiesOnce(const SharedConfigurationWriter& writer) {
    // Function statics shared by every call in the process; the mutex guards the set when several
    // stores start at once.
    static QMutex mutex;
    static QSet<QString> cleanedFolders;
    const QMutexLocker locker(&mutex);
    const QString folder = SharedPaths::sharedToolsFolder();
    // A folder is marked only once the lock is held, so a start without the lock leaves the
    // cleanup to a later start that has it.
    if (cleanedFolders.contains(folder) || !writer.isLocked())
        return;
    cleanedFolders.insert(folder);
    for (const QString& path : writer.removeLeftoverTemporaryCopies())
        NativeDashboardStore::logNativeDashboard(
            QStringLiteral("Removed a temporary copy of the configuration left by an interrupted write: ") + path);
}

} // namespace

QString NativeDashboardStore::restoredFromBackupNotice() {
    return QStringLiteral("Settings were restored from the last valid backup.");
}

QString NativeDashboardStore::damagedSettingsLeftInPlaceNotice() {
    return QStringLiteral("Settings appear to be damaged and were left untouched, because no copy of them "
                          "could be kept.");
}

QString NativeDashboardStore::damagedSettingsNotice() {
    return QStringLiteral(
        "Settings appear to be damaged. A new configuration has been created. Your previous "
        "configuration has been backed up.");
}

bool NativeDashboardStore::validateConfigurationForStartup(
    std::optional<QString>& notice, NativeConfigurationError* error, const QDateTime& now,
    std::optional<std::chrono::milliseconds> lockWait) {
    // Cleared first, so every early return leaves no stale notice from an earlier call.
    notice.reset();
    if (!SharedPaths::ensureSharedToolsFolder()) {
        setError(error, NativeConfigurationError::fileOperation(
                            QStringLiteral("The shared tools folder could not be created."),
                            SharedPaths::sharedToolsFolder()));
        return false;
    }
    // Held for the whole validation: every write, copy and removal below happens under it.
    const SharedConfigurationWriter writer(configurationURL(), lockWait);
    const QString path = configurationURL();
    if (writer.timedOut()) {
        logNativeDashboard(
            QStringLiteral("Configuration validation: the configuration lock was not had within "
                           "%1 ms; reading without repair at ")
                .arg(lockWait->count()) +
            path + QLatin1Char('.'));
        // The file is left as it is and is not even read; the call counts as success with no
        // notice.
        return true;
    }
    if (!writer.isLocked()) {
        // Nothing is repaired or written without the lock. A file that reads as valid is shown
        // as it is; anything else fails with the lock's reason.
        logNativeDashboard(QStringLiteral("Configuration validation: ") + writer.lockFailure() +
                           QStringLiteral(" Nothing was repaired at ") + path + QLatin1Char('.'));
        if (validConfigurationAt(path))
            return true;
        // The error names the lock file, not the configuration, since the lock is what failed.
        setError(error, NativeConfigurationError::fileOperation(writer.lockFailure(),
                                                                SharedPaths::configLockFilePath()));
        return false;
    }
    logReport(QStringLiteral("startup_begin"), QStringLiteral("not run"), QStringLiteral("none"));
    // Runs before the existence check, so even a first start that writes a default clears
    // leftovers.
    removeLeftoverTemporaryCopiesOnce(writer);

    // A missing file is not damage: a default is written and no notice is set.
    if (!QFileInfo::exists(path)) {
        if (!writeConfigurationObject(defaultConfiguration(), error))
            return false;
        logReport(QStringLiteral("startup_missing_config"), QStringLiteral("created default configuration"),
                  QStringLiteral("none"));
        return true;
    }

    // A failed read, migration or repair all end here; the second repair attempt names the cause.
    NativeConfigurationError failure;
    // The same failure collects read errors and, through validateReadableConfiguration, migration
    // and repair errors, so the description below names whichever came last.
    std::optional<QJsonObject> object = readConfigurationObject(path, &failure);
    if (object && validateReadableConfiguration(std::move(*object), notice, &failure, now))
        return true;
    // Frees the parsed object before the repair rereads the file, so a large file is not held
    // twice.
    object.reset();

    const QString description = describe(failure);
    logNativeDashboard(QStringLiteral("Configuration validation: invalid at ") + path +
                       QStringLiteral(". Reason: ") + description);
    logReport(QStringLiteral("startup_parse_or_read_failed"), QStringLiteral("not run"),
              QStringLiteral("restore or create default requested"), std::nullopt, description);
    // When the shape-error repair inside validateReadableConfiguration already failed, this is a
    // second attempt, now with that failure's description as the reason.
    return restoreOrCreateDefaultConfiguration(description, notice, error, now);
}

bool NativeDashboardStore::restoreOrCreateDefaultConfiguration(const QString& reason,
                                                               std::optional<QString>& notice,
                                                               NativeConfigurationError* error,
                                                               const QDateTime& now) {
    notice.reset();
    const QString path = configurationURL();
    // Rechecked under the lock, because the caller's reason may come from an earlier read. A file
    // that now reads as valid is kept and at most normalised; nothing is quarantined or replaced,
    // and no notice is set.
    if (const std::optional<QJsonObject> current = validConfigurationAt(path)) {
        const QJsonObject normalized = normalizedConfiguration(*current);
        if (normalized == *current) {
            logReport(QStringLiteral("startup_false_damage_prevented"), QStringLiteral("none"),
                      QStringLiteral("none; current configuration is valid"));
            return true;
        }
        if (!writeConfigurationObject(normalized, error))
            return false;
        logReport(QStringLiteral("startup_false_damage_prevented"),
                  QStringLiteral("normalized valid current configuration"),
                  QStringLiteral("none; current configuration is valid"));
        return true;
    }

    // Without a kept copy the damaged file is the only record of the user's settings.
    QString failure;
    // The quarantine must succeed before anything is overwritten; otherwise the damaged file stays
    // and the error carries both the quarantine failure and the reason.
    if (!quarantineCurrentConfiguration(reason, now, &failure)) {
        setError(error, NativeConfigurationError::damagedLeftInPlace(path, failure, reason));
        return false;
    }

    // The current backup is tried before the legacy one; the first that reads as valid and
    // shape-clean is written back, and unreadable candidates are skipped.
    for (const QString& candidate : {configBackupURL(), legacyConfigBackupURL()}) {
        const std::optional<QJsonObject> backup = validConfigurationAt(candidate);
        if (!backup)
            continue;
        if (!writeConfigurationObject(*backup, error))
            return false;
        logReport(QStringLiteral("startup_restore_from_backup"), QStringLiteral("restored normalized backup"),
                  QStringLiteral("restored ") + candidate);
        notice = restoredFromBackupNotice();
        return true;
    }

    // With no usable backup, a default replaces the damaged file, which is already quarantined.
    if (!writeConfigurationObject(defaultConfiguration(), error))
        return false;
    logReport(QStringLiteral("startup_default_after_damage"), QStringLiteral("fresh default configuration"),
              QStringLiteral("created default after invalid config"));
    notice = damagedSettingsNotice();
    return true;
}

bool NativeDashboardStore::quarantineCurrentConfiguration(const QString& reason, const QDateTime& now,
                                                          QString* failureText) {
    const QString path = configurationURL();
    // With no file there is nothing to lose, so a missing file counts as quarantined.
    if (!QFileInfo::exists(path))
        return true;
    if (validConfigurationAt(path)) {
        logNativeDashboard(QStringLiteral("Configuration quarantine skipped. Current configuration is valid. "
                                          "Requested reason: ") +
                           reason);
        return true;
    }

    // This text stays when the file cannot be read; once it is read, the text becomes the
    // no-free-name message, and copyNew may replace it with its own failure.
    QString failure = QStringLiteral("The configuration file could not be read.");
    if (const std::optional<QByteArray> damaged = fileBytes(path)) {
        failure = QStringLiteral("No free quarantine name was left.");
        // Tries names 1 to 100 for the same time stamp. For example, if name 1 holds other bytes,
        // name 2 is tried; if name 1 holds the same bytes, it is reused and its permissions are
        // restricted.
        for (int counter = 1; counter <= maximumQuarantineCopies; ++counter) {
            const QString target = quarantineURL(now, counter);
            // An earlier repair in the same second may have kept these very bytes already; a copy
            // of other bytes is never replaced.
            const bool kept = QFileInfo::exists(target)
                                  ? fileBytes(target) == damaged && PrivateFile::restrictToOwner(target)
                                  : PrivateFile::copyNew(path, target, &failure);
            if (kept) {
                logNativeDashboard(QStringLiteral("Configuration quarantined at ") + target +
                                   QStringLiteral(". Reason: ") + reason);
                return true;
            }
            // A copy that failed while its target still does not exist is a copy failure, not a
            // name clash, so further names would fail too.
            if (!QFileInfo::exists(target))
                break;
        }
    }
    logNativeDashboard(QStringLiteral("Configuration quarantine failed. Reason: ") + reason +
                       QStringLiteral(". Error: ") + failure);
    // The out-text is optional; the log line above always records the failure.
    if (failureText)
        *failureText = failure;
    return false;
}

bool NativeDashboardStore::backupCurrentConfigurationIfValid(NativeConfigurationError* error,
                                                             const QDateTime& now) {
    const QString path = configurationURL();
    // A read failure stops the backup and passes the read error up, so the migration writes
    // nothing.
    const std::optional<QJsonObject> object = readConfigurationObject(path, error);
    if (!object)
        return false;
    // A file that reads but fails shape is quarantined instead of backed up; the quarantine's
    // result is not checked, and true is returned so that the caller goes on to write.
    if (!configurationShapeErrors(*object).isEmpty()) {
        quarantineCurrentConfiguration(QStringLiteral("Current configuration is invalid before migration."),
                                       now);
        return true;
    }
    QString message;
    // The copy goes through a separate writer object on the same path. A failure reports its
    // message against the backup path.
    if (SharedConfigurationWriter(path).copyConfiguration(configBackupURL(), &message))
        return true;
    setError(error, NativeConfigurationError::fileOperation(message, configBackupURL()));
    return false;
}
