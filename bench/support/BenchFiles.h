#pragma once

#include <QFile>
#include <QJsonObject>
#include <QString>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BenchFiles {

// A sparse backup file of the given size and modification time; no data is written, so
// thousands of them cost no disk.
inline bool makeBackupFile(const QString& filePath, qint64 size, std::time_t modified) {
    const QByteArray path = QFile::encodeName(filePath);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const timespec times[2] = {{0, UTIME_OMIT}, {modified, 0}};
    const bool ok = ::ftruncate(fd, size) == 0 && ::futimens(fd, times) == 0;
    ::close(fd);
    return ok;
}

// A daily library entry at 02:00 whose last backup succeeded.
inline QJsonObject libraryEntry(const QString& name, const QString& folder, bool automation) {
    return {{QStringLiteral("dbname"), name},
            {QStringLiteral("backup_dir"), folder},
            {QStringLiteral("interval_seconds"), 86400},
            {QStringLiteral("backup_time"), QStringLiteral("02:00")},
            {QStringLiteral("enabled"), automation},
            {QStringLiteral("last_backup_status"), QStringLiteral("success")}};
}

} // namespace BenchFiles
