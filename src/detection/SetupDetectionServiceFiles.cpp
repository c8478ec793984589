// Configuration, backup location and write-access checks of SetupDetectionService.
#include "SetupDetectionService.h"

#include "JsonReader.h"
#include "PrivateFile.h"
#include "RegularFile.h"
#include "SetupDetectionSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStorageInfo>
#include <QUuid>

#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace {

using SetupDetectionSupport::flag;

// Cleaning the path first drops any trailing slash, so "/srv/backups/" gives "/srv" and not
// "/srv/backups". A bare name such as "backups" gives ".", and "/" gives "/" again.
// availableFreeBytes relies on that repeat to stop its upward walk.
QString parentFolder(const QString& path) {
    return QFileInfo(QDir::cleanPath(path)).path();
}

// POSIX access() with W_OK checks the permission bits for the real user and group IDs without
// creating anything. A path that does not exist gives false.
bool isWritable(const QString& path) {
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

// Content of the temporary probe file. The clock is read in UTC, so the literal "+0000" suffix
// matches the time it follows.
QString probeText() {
    return QStringLiteral("write-test ") +
           QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000")) +
           QLatin1Char('\n');
}

} // namespace

// Outcomes: no file gives warning with exists false. A file that cannot be opened or parsed keeps
// exists true but leaves status at the result's default. Valid JSON that is not an object does the
// same. Only a JSON object reaches ok.
SetupConfigurationDetectionResult SetupDetectionService::detectCurrentConfiguration() const {
    const QString path = configurationPath();
    SetupConfigurationDetectionResult result;
    result.path = path;
    if (!QFileInfo::exists(path)) {
        logDebug(QStringLiteral("Current Configuration check: path=") + path +
                 QStringLiteral(", exists=false"));
        result.status = SetupDetectionStatus::warning;
        result.message = QStringLiteral("No existing setup configuration was found.");
        return result;
    }
    result.exists = true;
    QFile file(path);
    QString error;
    QJsonDocument document;
    // A failed open leaves the document null and is expected to report through error. A parse
    // failure replaces error with the parser's own text.
    if (RegularFile::openForReading(file, &error)) {
        QJsonParseError parseError;
        document = JsonReader::parse(file.readAll(), &parseError);
        if (parseError.error != QJsonParseError::NoError)
            error = parseError.errorString();
    }
    // Any read or parse error stops here, before the shape checks. exists stays true, so a caller
    // can tell an unreadable file from a missing one.
    if (!error.isEmpty()) {
        logDebug(QStringLiteral("Current Configuration check failed: path=") + path +
                 QStringLiteral(", error=") + error);
        result.message = QStringLiteral("Existing setup configuration could not be read: ") + error;
        return result;
    }
    // A well-formed JSON array or scalar ends up here rather than in the error branch above.
    if (!document.isObject()) {
        result.message = QStringLiteral("Existing setup configuration is not a JSON object.");
        return result;
    }
    const QJsonObject object = document.object();
    result.status = SetupDetectionStatus::ok;
    // The count is 0 when "libraries" is missing, is not a list, or holds any entry that is not an
    // object. The email flag is true only when "email_alerts" is itself an object.
    result.libraryCount = SetupDetectionSupport::objectLibraryCount(object);
    result.hasEmailSettings = object.value(QStringLiteral("email_alerts")).isObject();
    result.message = QStringLiteral("Existing setup configuration was detected.");
    logDebug(QStringLiteral("Current Configuration check: path=") + path +
             QStringLiteral(", exists=true, libraries=") + QString::number(result.libraryCount) +
             QStringLiteral(", hasEmailSettings=") + flag(result.hasEmailSettings));
    return result;
}

// The configuration argument is not read. The path comes from the first source that yields one:
// the first backup folder of the existing configuration, then the configured default, then the
// shared default. The chosen source label is stored with the result.
SetupBackupLocationDetectionResult
SetupDetectionService::detectDefaultBackupLocation(const SetupConfigurationDetectionResult&) const {
    if (const std::optional<QString> path = firstConfiguredBackupPath())
        return backupLocationResult(*path, QStringLiteral("existing configuration"));
    if (const std::optional<QString> path = configuredDefaultBackupPath())
        return backupLocationResult(*path, QStringLiteral("configured default"));
    return backupLocationResult(defaultSharedBackupPath(), QStringLiteral("shared writable default"));
}

// The configuration scan still runs, including its file read and log line, even though the
// two-argument form ignores its result.
SetupBackupLocationDetectionResult SetupDetectionService::detectDefaultBackupLocation() const {
    return detectDefaultBackupLocation(detectCurrentConfiguration());
}

// Classification: an existing folder is ok, an existing non-folder is failed, and a missing path
// is a warning. Free space is measured in every case, through the nearest existing ancestor.
SetupBackupLocationDetectionResult SetupDetectionService::backupLocationResult(const QString& path,
                                                                               const QString& source) const {
    const QFileInfo info(path);
    SetupBackupLocationDetectionResult result;
    result.path = path;
    result.source = source;
    result.exists = info.exists();
    result.freeBytes = availableFreeBytes(path);
    if (info.isDir()) {
        result.status = SetupDetectionStatus::ok;
        result.message = QStringLiteral("Backup location was detected.");
    } else if (info.exists()) {
        result.status = SetupDetectionStatus::failed;
        result.message = QStringLiteral("The detected backup location exists but is not a folder.");
    } else {
        result.status = SetupDetectionStatus::warning;
        result.message = QStringLiteral("Backup location does not exist yet.");
    }
    return result;
}

// Climbs to the nearest existing ancestor. For "/srv/b/new/deep" where only "/srv" exists, the
// walk goes "/srv/b/new", then "/srv/b", then "/srv", and the free space of /srv's volume is
// reported. The walk stops when the parent is empty or unchanged, as at "/" or ".".
std::optional<qint64> SetupDetectionService::availableFreeBytes(const QString& path) {
    QString current = path;
    while (!current.isEmpty() && !QFileInfo::exists(current)) {
        const QString parent = parentFolder(current);
        if (parent.isEmpty() || parent == current)
            break;
        current = parent;
    }
    // An invalid or unready volume gives nullopt rather than 0, so callers can tell "unknown" from
    // "full".
    const QStorageInfo storage(current);
    if (!storage.isValid() || !storage.isReady())
        return std::nullopt;
    return storage.bytesAvailable();
}

// When the destination is missing and creation is not allowed, only the parent's permission bits
// are checked. Otherwise the folder is created if needed and a real file is written and removed,
// so ok here means a write actually succeeded.
SetupWritePermissionResult SetupDetectionService::checkWritePermissions(const QString& path,
                                                                        bool createIfNeeded) const {
    SetupWritePermissionResult result;
    result.path = path;
    const QFileInfo info(path);
    // Even a writable parent gives only a warning, because the destination itself was not tested.
    if (!info.exists() && !createIfNeeded) {
        const QString parent = parentFolder(path);
        result.canWrite = isWritable(parent);
        result.status = result.canWrite ? SetupDetectionStatus::warning : SetupDetectionStatus::failed;
        result.message =
            result.canWrite
                ? QStringLiteral(
                      "The backup destination does not exist yet, but its parent folder appears writable.")
                : QStringLiteral(
                      "The backup destination does not exist and its parent folder is not writable.");
        result.technicalDetail = QStringLiteral("Parent folder: ") + parent;
        return result;
    }
    // create_directories makes every missing level. The error_code overload reports failure
    // through error instead of throwing.
    if (!info.exists()) {
        std::error_code error;
        std::filesystem::create_directories(QFile::encodeName(path).toStdString(), error);
        if (error) {
            result.message = QStringLiteral("The selected backup destination could not be created.");
            result.technicalDetail = QString::fromLocal8Bit(error.message());
            return result;
        }
        // This flag stays set even if the probe below fails, so the caller can see that a folder
        // was made.
        result.createdDirectory = true;
    } else if (!info.isDir()) {
        result.message = QStringLiteral("The selected backup destination is not a folder.");
        return result;
    }

    // A fresh uppercase UUID in the name keeps concurrent checks from picking the same probe path.
    const QString probe = SetupDetectionSupport::joinPath(
        path, QStringLiteral(".kolvane_backup_write_test_") +
                  QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    QString failure;
    // Created in place, never through a temporary copy that an interrupted scan could leave
    // behind. A failed creation removes what it made itself; a file found there is not ours.
    if (PrivateFile::createNew(probe, probeText().toUtf8(), &failure)) {
        // If the removal fails, the folder counts as not writable even though creation worked, and
        // the probe file stays in place.
        QFile file(probe);
        if (!file.remove())
            failure = file.errorString();
    }
    // A failure text from either the create step or the remove step is reported as the technical
    // detail.
    if (!failure.isEmpty()) {
        result.message = QStringLiteral("The selected backup destination is not writable.");
        result.technicalDetail = failure;
        return result;
    }
    result.status = SetupDetectionStatus::ok;
    result.canWrite = true;
    result.message = QStringLiteral("Backup destination is writable.");
    return result;
}

// Read-only counterpart of checkWritePermissions: it creates no folder and no probe. An existing
// folder is judged by permission bits alone, so ok here is weaker than ok from a real write test.
SetupWritePermissionResult SetupDetectionService::inspectWritePermissions(const QString& path) const {
    SetupWritePermissionResult result;
    result.path = path;
    const QFileInfo info(path);
    if (info.exists() && !info.isDir()) {
        result.message = QStringLiteral("The selected backup destination is not a folder.");
        return result;
    }
    if (info.exists()) {
        result.canWrite = isWritable(path);
        result.status = result.canWrite ? SetupDetectionStatus::ok : SetupDetectionStatus::failed;
        result.message = result.canWrite ? QStringLiteral("Backup destination appears writable.")
                                         : QStringLiteral("Backup destination does not appear writable.");
        result.technicalDetail = QStringLiteral("Read-only permission inspection; no test file was created.");
        return result;
    }
    // A missing parent also fails access(), so a path two or more levels deep into missing folders
    // comes out as failed.
    const QString parent = parentFolder(path);
    result.canWrite = isWritable(parent);
    result.status = result.canWrite ? SetupDetectionStatus::warning : SetupDetectionStatus::failed;
    result.message =
        result.canWrite
            ? QStringLiteral("Backup destination does not exist yet, but its parent folder appears writable.")
            : QStringLiteral(
                  "Backup destination does not exist and its parent folder does not appear writable.");
    result.technicalDetail =
        QStringLiteral("Parent folder: ") + parent +
        QStringLiteral(". Read-only permission inspection; no folder or test file was created.");
    return result;
}
