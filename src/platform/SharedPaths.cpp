#include "SharedPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

namespace {

QString envPath(const char* name) {
    const QString value = qEnvironmentVariable(name);
    return value.trimmed().isEmpty() ? QString() : QDir::cleanPath(value);
}

QString homeFolder() {
    return QDir::homePath();
}

} // namespace

QString SharedPaths::sharedToolsFolder() {
    const QString overridden = envPath("KOLVANE_BACKUP_SHARED_DIR");
    if (!overridden.isEmpty())
        return overridden;
    QString dataHome = envPath("XDG_DATA_HOME");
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
    if (parent != info.absoluteFilePath() && !QDir().mkpath(parent))
        return false;
    if (::mkdir(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)) != 0)
        return QFileInfo(path).isDir();
    ::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode));
    return true;
}
