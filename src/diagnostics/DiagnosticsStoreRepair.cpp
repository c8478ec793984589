// Making a chosen folder the backup folder in the shared configuration file.
#include "DiagnosticsStore.h"

#include "JsonReader.h"
#include "NativeDashboardStore.h"
#include "RegularFile.h"
#include "SharedConfigurationWriter.h"
#include "SharedPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <unistd.h>

namespace {

// The per-library key that holds a library's own backup folder.
const QString backupDirKey = QStringLiteral("backup_dir");

// Tests write permission with `access(W_OK)` on the path in local 8-bit encoding. This says
// nothing about whether the path is a folder.
bool isWritableFolder(const QString& path) {
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

bool allObjects(const QJsonArray& list) {
    // True for an empty array as well; the caller rules that case out separately.
    return std::all_of(list.begin(), list.end(), [](const QJsonValue& entry) { return entry.isObject(); });
}

} // namespace

bool DiagnosticsStore::backupDestinationNeedsAttention(const QString& path) {
    // A path of only whitespace counts as empty. Otherwise the trimmed path must exist, be a
    // folder and be writable.
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty())
        return true;
    const QFileInfo info(trimmed);
    return !info.exists() || !info.isDir() || !isWritableFolder(trimmed);
}

QJsonObject DiagnosticsStore::defaultEmailAlerts() {
    return NativeDashboardStore::defaultEmailAlerts();
}

QCoro::Task<bool> DiagnosticsStore::applyBackupDestination(const QString& path) {
    // A named std::function: GCC 12 destroys a lambda temporary in a co_await expression twice.
    const std::function<RepairOutcome()> work = [configPath = m_configPath, path,
                                                 lockWait = m_timing.lockWaitMilliseconds] {
        return writeBackupDestination(configPath, path, lockWait);
    };
    const std::optional<RepairOutcome> outcome = co_await BackgroundWork::runGuarded(this, work);
    // No outcome gives false without showing anything; otherwise `showRepairOutcome` publishes the
    // result and decides the answer.
    co_return outcome && showRepairOutcome(*outcome);
}

DiagnosticsStore::RepairOutcome DiagnosticsStore::writeBackupDestination(const QString& configPath,
                                                                         const QString& path,
                                                                         int lockWaitMilliseconds) {
    RepairOutcome outcome;
    // Makes the path absolute and normalised. For example, "/srv/x/../backups/" becomes
    // "/srv/backups", and a relative path is resolved against the current directory.
    const QString folder = path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // A missing folder or a file is blamed on Backup Destination, while an unwritable folder below
    // is blamed on Folder Access.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        outcome.failedCheck = DiagnosticsCheckID::backupDestination;
        outcome.detail = QStringLiteral("Backup Destination was not found.");
        outcome.summary = QStringLiteral("Backup Destination needs attention.");
        outcome.technicalLine = QStringLiteral("Backup Destination update error: selected path is not a folder: ") + path;
        return outcome;
    }
    if (!isWritableFolder(folder)) {
        outcome.failedCheck = DiagnosticsCheckID::folderAccess;
        outcome.detail = outcome.summary = QStringLiteral("Folder Access needs attention.");
        outcome.technicalLine =
            QStringLiteral("Backup Destination update error: selected path is not writable: ") + path;
        return outcome;
    }

    QString error;
    // The lock file lies beside the configuration file, so its folder comes first.
    bool saved = SharedPaths::ensureFolder(QFileInfo(configPath).absolutePath(), 0700);
    if (!saved)
        error = QStringLiteral("The shared tools folder could not be created.");
    if (saved) {
        // Held from the read to the write, so the repair changes what is on disk under the lock.
        const SharedConfigurationWriter writer(configPath, std::chrono::milliseconds(lockWaitMilliseconds));
        QJsonObject object;
        // Sets a specific message when the lock wait ran out, or the writer's own failure
        // otherwise. The `isLocked()` test below then skips both the read and the write.
        if (writer.timedOut())
            error = QStringLiteral("Shared Configuration is locked by another writer; nothing was changed.");
        else if (!writer.isLocked())
            error = writer.lockFailure() + QStringLiteral(" Nothing was changed.");
        // On a lock failure, error keeps the lock message from above. Otherwise a failing read or
        // write puts its own sentence into error.
        saved = writer.isLocked() && readSharedConfigurationObject(configPath, &object, &error) &&
                writeSharedConfigurationObject(configPath, repairedConfiguration(object, folder), &error);
    }
    if (!saved) {
        // Every save failure, including a folder that could not be created, is reported against
        // Backup Destination.
        outcome.failedCheck = DiagnosticsCheckID::backupDestination;
        outcome.detail = outcome.summary = QStringLiteral("Backup Destination could not be saved.");
        outcome.technicalLine = QStringLiteral("Backup Destination update error: ") + error;
        return outcome;
    }
    // Success leaves `failedCheck` empty and only records the folder written.
    outcome.technicalLine = QStringLiteral("Backup Destination updated from Diagnostics: ") + folder;
    return outcome;
}

bool DiagnosticsStore::showRepairOutcome(const RepairOutcome& outcome) {
    // On success, check states and the summary stay as they were. Only the technical line is
    // added, and it is published at once.
    if (outcome.failedCheck) {
        set(*outcome.failedCheck, DiagnosticsCheckState::needsAttention, outcome.detail);
        setSummary(outcome.summary);
    }
    appendTechnicalLine(outcome.technicalLine);
    return !outcome.failedCheck;
}

QJsonObject DiagnosticsStore::repairedConfiguration(QJsonObject object, const QString& folder) {
    // `config_version` is added only when missing, while `default_backup_dir` is always
    // overwritten with the folder.
    if (!object.contains(QStringLiteral("config_version")))
        object.insert(QStringLiteral("config_version"), 1);
    object.insert(QStringLiteral("default_backup_dir"), folder);

    const QString librariesKey = QStringLiteral("libraries");
    if (!object.contains(librariesKey)) {
        object.insert(librariesKey, QJsonArray());
    } else if (const QJsonValue value = object.value(librariesKey); value.isArray()) {
        QJsonArray libraries = value.toArray();
        // If any entry is not an object, the whole array is left untouched. For example, with
        // [{"backup_dir":"/gone"},{"backup_dir":"/ok"}] and /gone missing, only the first entry
        // gets the new folder.
        if (!libraries.isEmpty() && allObjects(libraries)) {
            for (qsizetype index = 0; index < libraries.size(); ++index) {
                QJsonObject library = libraries.at(index).toObject();
                const QJsonValue current = library.value(backupDirKey);
                if (!current.isString() || backupDestinationNeedsAttention(current.toString()))
                    library.insert(backupDirKey, folder);
                libraries.replace(index, library);
            }
            object.insert(librariesKey, libraries);
        }
    }

    // Existing email alert settings are kept; defaults are added only when the key is absent.
    if (!object.contains(QStringLiteral("email_alerts")))
        object.insert(QStringLiteral("email_alerts"), defaultEmailAlerts());
    return object;
}

bool DiagnosticsStore::readSharedConfigurationObject(const QString& configPath, QJsonObject* object,
                                                     QString* error) {
    // A missing file is not an error: it yields a fresh default object, so the repair creates the
    // file.
    if (!QFileInfo::exists(configPath)) {
        *object = QJsonObject{{QStringLiteral("config_version"), 1},
                              {QStringLiteral("libraries"), QJsonArray()},
                              {QStringLiteral("email_alerts"), defaultEmailAlerts()}};
        return true;
    }
    QFile file(configPath);
    QString openError;
    if (!RegularFile::openForReading(file, &openError)) {
        *error = QStringLiteral("Shared Configuration could not be read: %1.").arg(openError);
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = JsonReader::parse(file.readAll(), &parseError);
    // Parse errors and a top-level value that is not an object fail separately, each with its own
    // sentence.
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("Shared Configuration is not valid JSON: %1.").arg(parseError.errorString());
        return false;
    }
    if (!document.isObject()) {
        *error = QStringLiteral("Shared Configuration is not readable.");
        return false;
    }
    *object = document.object();
    return true;
}

bool DiagnosticsStore::writeSharedConfigurationObject(const QString& configPath, const QJsonObject& object,
                                                      QString* error) {
    // Shares the lock of the writer that the repair holds around its read.
    const SharedConfigurationWriter writer(configPath);
    QString writeError;
    if (writer.write(object, &writeError))
        return true;
    *error = QStringLiteral("Shared Configuration could not be written: %1").arg(writeError);
    // Makes the message end with a full stop whether or not `writeError` already had one.
    if (!error->endsWith(QLatin1Char('.')))
        error->append(QLatin1Char('.'));
    return false;
}
