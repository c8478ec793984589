#pragma once

#include <QByteArray>
#include <QString>

// An append-only log file that stays bounded: when an entry would take the file past the size
// limit, the file is renamed to "<name>.1" (replacing an older one) and a new file is started,
// so one log never holds more than two files. An entry is bounded well below that limit: a longer
// one is cut on a whole character and ends saying how many bytes were left out, so one entry can
// neither take a file past its limit nor fill the disk. Entries are written one writer at a time
// within the process, so none is split between the two files or lost across a rotation.
// Neither the folder nor the file is followed through a link, and a new file is owner-only.
class LogFile {
public:
    static constexpr qint64 defaultSizeLimit = 10 * 1024 * 1024;
    // The most one entry takes, line feed included; well above the largest debug report.
    static constexpr qint64 entryLimit = 256 * 1024;

    // Appends `entry` (ending in a line feed) to `path`, cut to entrySizeLimit(); false when the
    // entry was dropped.
    static bool append(const QString& path, const QByteArray& entry);
    static QString rotatedPath(const QString& path) { return path + QStringLiteral(".1"); }

    static qint64 sizeLimit();
    // entryLimit, or the file size limit when a test made that smaller.
    static qint64 entrySizeLimit();
    // A smaller limit for tests; 0 restores the default.
    static void setSizeLimitForTesting(qint64 bytes);
};
