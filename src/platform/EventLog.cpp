#include "EventLog.h"

#include "BoundedText.h"
#include "LogFile.h"
#include "SharedPaths.h"

#include <QFileInfo>

QString EventLog::isoTimestamp(const QDateTime& time) {
    return time.toUTC().toString(Qt::ISODate);
}

QString EventLog::entry(const QString& message, const QDateTime& now) {
    const QString head = QLatin1Char('[') + isoTimestamp(now) + QStringLiteral("] ");
    // Cut here, before the message is encoded, so that the log file's own bound never cuts again.
    return head + BoundedText::cut(message, LogFile::entrySizeLimit() - head.size() - 1) + QLatin1Char('\n');
}

void EventLog::append(const QString& fileName, const QString& message) {
    appendTo(SharedPaths::logsFolder() + QLatin1Char('/') + fileName, message);
}

void EventLog::appendTo(const QString& filePath, const QString& message, const QDateTime& now) {
    const QString logsFolder = QFileInfo(filePath).absolutePath();
    // The logs folder's parent is the shared tools folder, which is owner-only when we make it.
    if (!SharedPaths::ensureFolder(QFileInfo(logsFolder).absolutePath(), 0700) ||
        !SharedPaths::ensureLogsFolder(logsFolder))
        return;
    LogFile::append(filePath, entry(message, now).toUtf8());
}
