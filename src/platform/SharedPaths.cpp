/*
 * Computes where shared files live from environment overrides and XDG defaults, and creates
 * folders on demand. The config file, its lock and the logs folder all hang off
 * sharedToolsFolder(), so one override moves them together. ensureLogsFolder() checks the path
 * with lstat so that a link in its place is refused rather than followed, and it tightens
 * permissions through a no-follow descriptor.
 */
#include "SharedPaths.h"

#include "SystemLog.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString envPath(const char* name) {
    const QString value = qEnvironmentVariable(name);
    // Blank or whitespace-only counts as unset; otherwise the path is normalised, so "/a//b/"
    // becomes "/a/b".
    return value.trimmed().isEmpty() ? QString() : QDir::cleanPath(value);
}

QString homeFolder() {
    return QDir::homePath();
}

// Every entry would report it again: once per folder and process is enough.
void reportRefusedLogsFolder(const QString& path) {
    static QMutex mutex;
    // A process-wide record of reported paths, guarded by the mutex so that concurrent callers
    // report each path once.
    static QSet<QString> reported;
    {
        const QMutexLocker lock(&mutex);
        if (reported.contains(path))
            return;
        reported.insert(path);
    }
    SystemLog::write(QStringLiteral("Log entries dropped: the logs folder ") + path +
                     QStringLiteral(" is a link or another file, not a folder."));
}

} // namespace

QString SharedPaths::sharedToolsFolder() {
    const QString overridden = envPath("KOLVANE_BACKUP_SHARED_DIR");
    if (!overridden.isEmpty())
        return overridden;
    QString dataHome = envPath("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as the XDG spec requires, and ~/.local/share is used
    // instead.
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome))
        dataHome = homeFolder() + QStringLiteral("/.local/share");
    return dataHome + QStringLiteral("/Quenstead");
}

QString SharedPaths::defaultBackupLocation() {
    const QString overridden = envPath("KOLVANE_BACKUP_DEFAULT_BACKUP_DIR");
    if (!overridden.isEmpty())
        return overridden;
    return homeFolder() + QStringLiteral("/KolvaneBackups");
}

QString SharedPaths::configFilePath() {
    return sharedToolsFolder() + QLatin1Char('/') + configFileName();
}

QString SharedPaths::configLockFilePath() {
    return configFilePath() + QStringLiteral(".lock");
}

QString SharedPaths::logsFolder() {
    return sharedToolsFolder() + QStringLiteral("/logs");
}

bool SharedPaths::ensureSharedToolsFolder() {
    return ensureFolder(sharedToolsFolder(), 0700);
}

bool SharedPaths::ensureFolder(const QString& path, int mode) {
    QFileInfo info(path);
    if (info.isDir())
        return true;
    if (info.exists())
        return false;
    const QString parent = info.absolutePath();
    // For the root path the parent equals the path itself, so mkpath is skipped.
    if (parent != info.absoluteFilePath() && !QDir().mkpath(parent))
        return false;
    if (::mkdir(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)) != 0)
        return QFileInfo(path).isDir();
    ::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode));
    return true;
}

bool SharedPaths::ensureLogsFolder(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0) {
        // Only a missing path is created; any other lstat error is a failure.
        if (errno != ENOENT || !ensureFolder(path, 0700))
            return false;
        if (::lstat(native.constData(), &info) != 0)
            return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        reportRefusedLogsFolder(path);
        return false;
    }
    // Permissions are tightened only when group or other bits are set and the folder belongs to
    // the effective user; a folder owned by someone else is accepted as it is.
    if ((info.st_mode & 077) != 0 && info.st_uid == ::geteuid()) {
        // Through a descriptor: a link swapped in meanwhile is refused, not followed.
        const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            ::fchmod(fd, 0700);
            ::close(fd);
        }
    }
    return true;
}
