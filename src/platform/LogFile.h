#pragma once

#include <QByteArray>
#include <QString>

// An append-only log file that stays bounded: when an entry would take the file past the size
// limit, the file is renamed to "<name>.1" (replacing an older one) and a new file is started,
// so one log never holds more than two files. Entries are written whole, one writer at a time
// within the process, so none is split between the two files or lost across a rotation.
// Neither the folder nor the file is followed through a link, and a new file is owner-only.
class LogFile {
public:
    static constexpr qint64 defaultSizeLimit = 10 * 1024 * 1024;

    // Appends `bytes` to `path`; false when the entry was dropped.
    static bool append(const QString& path, const QByteArray& bytes);
    static QString rotatedPath(const QString& path) { return path + QStringLiteral(".1"); }

    static qint64 sizeLimit();
    // A smaller limit for tests; 0 restores the default.
    static void setSizeLimitForTesting(qint64 bytes);
};
