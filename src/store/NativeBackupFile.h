#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

// One backup file found in a library's destination folder.
struct NativeBackupFile {
    QUuid id;
    // The folder as the library names it; the file's path and URL are made when asked for.
    QString folder;
    QString name;
    // In UTC; shown in local time.
    std::optional<QDateTime> modifiedAt;
    std::optional<qint64> sizeBytes;

    QString path() const;
    QUrl url() const { return QUrl::fromLocalFile(path()); }

    // The modification date in the shared medium date and short time form, or "Unknown".
    QString dateDisplay() const;
    // The size as a decimal byte count (1 kB = 1000 bytes), or "Unknown".
    QString sizeDisplay() const;

    // The library's ".backup" files in the destination folder, newest first, undated last.
    static QList<NativeBackupFile> scan(const QString& libraryName, const QString& backupDestination);
    // The library name as the engine spells it in file names.
    static QString safeName(const QString& name);

    // The shared formatters: user's locale, calendar and time zone.
    static QString formatDate(const QDateTime& date);
    static QString formatByteCount(qint64 bytes);
};
