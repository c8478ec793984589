#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// The add-library discovery log ("logs/add-library-discovery.log" in the shared tools folder):
// one "[<ISO 8601 UTC time>] <line>" entry per event. Entries are appended to the file, which the
// first one creates; a link in the file's place is never followed, and control characters in a
// line are escaped, so names and paths from outside can never start a forged entry.
class NativeAddLibraryDiscoveryLog {
public:
    using Clock = std::function<QDateTime()>;

    // The shared tools folder's log, timed by the system clock.
    NativeAddLibraryDiscoveryLog();
    NativeAddLibraryDiscoveryLog(QString path, Clock clock);

    static QString defaultPath();
    QString path() const { return m_path; }

    // Never fails visibly: an entry that cannot be written is dropped.
    void append(const QString& line) const;

    // The line with line breaks, tabs and other control characters written as escapes.
    static QString escaped(const QString& line);

private:
    QString m_path;
    Clock m_clock;
};
