#pragma once

#include <QDateTime>
#include <QString>

// The plain-text event logs in the shared tools folder's logs folder: one entry per event,
// "[<ISO 8601 UTC time>] <message>\n", appended by opening, writing and closing the file.
// Files are owner-only, bounded and never written through a link (LogFile); the logs folder is
// owner-only and refused when it is not a real folder (SharedPaths::ensureLogsFolder).
class EventLog {
public:
    // Appends to logs/<fileName> in the shared tools folder. Never fails: a folder that cannot be
    // made, a link in the folder's or file's place, or a file that cannot be opened drops the entry.
    static void append(const QString& fileName, const QString& message);
    static void appendTo(const QString& filePath, const QString& message,
                         const QDateTime& now = QDateTime::currentDateTimeUtc());
    // The entry, with the message cut so that the whole takes at most LogFile::entrySizeLimit() bytes.
    static QString entry(const QString& message, const QDateTime& now);
    static QString isoTimestamp(const QDateTime& time);
};
