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
    // The library name as the engine spells it in file names. The engine's safe_name() follows
    // this same rule, and tests/support/safe_names.json holds the cases both are run through:
    // 1. Split the name into code points (a surrogate without its partner is one of its own,
    //    category Cs) and group them into characters. A code point continues the character
    //    before it when it is a combining mark (Mn, Mc, Me), U+200D ZERO WIDTH JOINER, a skin
    //    tone modifier U+1F3FB-U+1F3FF, LF after CR, any code point after U+200D, or a regional
    //    indicator U+1F1E6-U+1F1FF preceded directly by an odd number of regional indicators.
    // 2. A character stays as it is when it is exactly "-", "_" or ".", or when its first code
    //    point is a letter or number (L*, N*) and none of its code points is "/", a control
    //    (Cc: C0, DEL, C1), a surrogate (Cs) or a bidi control (U+061C, U+200E, U+200F,
    //    U+202A-U+202E, U+2066-U+2069). Every other character becomes one "_".
    // 3. Trim "_" from the end, and "_" and "." from the start: a file name beginning with "."
    //    is hidden, and the folder scan skips it.
    // 4. When nothing is left, the safe name is "database".
    // A change of this rule renames backups: every name that is safe now must keep its spelling,
    // or the backups written under it are no longer found.
    static QString safeName(const QString& name);

    // The shared formatters: user's locale, calendar and time zone.
    static QString formatDate(const QDateTime& date);
    static QString formatByteCount(qint64 bytes);
};
