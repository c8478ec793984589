#include "EventLog.h"

#include "SharedPaths.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

QString EventLog::isoTimestamp(const QDateTime& time) {
    return time.toUTC().toString(Qt::ISODate);
}

QString EventLog::entry(const QString& message, const QDateTime& now) {
    return QLatin1Char('[') + isoTimestamp(now) + QStringLiteral("] ") + message + QLatin1Char('\n');
}

void EventLog::append(const QString& fileName, const QString& message) {
    appendTo(SharedPaths::logsFolder() + QLatin1Char('/') + fileName, message);
}

void EventLog::appendTo(const QString& filePath, const QString& message, const QDateTime& now) {
    const QFileInfo info(filePath);
    const QString logsFolder = info.absolutePath();
    // The logs folder's parent is the shared tools folder, which is owner-only when we make it.
    if (!SharedPaths::ensureFolder(QFileInfo(logsFolder).absolutePath(), 0700) ||
        !SharedPaths::ensureFolder(logsFolder))
        return;
    // O_APPEND | O_CREAT: the first entry creates the file, later ones never replace it.
    const int fd =
        ::open(QFile::encodeName(filePath).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const QByteArray bytes = entry(message, now).toUtf8();
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n =
            ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n <= 0)
            break;
        written += n;
    }
    ::close(fd);
}
