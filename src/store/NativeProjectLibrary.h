#pragma once

#include "NativeBackupFile.h"
#include "NativeDashboardTone.h"
#include "NativeProjectLibrarySource.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QTimeZone>

#include <optional>

// One configured project library as the dashboard shows it; `index` (its position among the
// object entries of "libraries") is its identity. The display and schedule rules are computed
// afresh on each call.
struct NativeProjectLibrary {
    NativeProjectLibrary() = default;
    // Fills defaults for whatever the source lacks and scans the destination for backup files.
    NativeProjectLibrary(qint64 index, const NativeProjectLibrarySource& source);

    qint64 id() const { return index; }

    qint64 index = 0;
    QString name;
    QString backupDestination;
    qint64 intervalSeconds = 86400;
    QString backupTime;
    bool isAutomationEnabled = true;
    QString lastBackupStatus;
    QString lastBackupStatusAt;
    QString lastBackupError;
    QString lastBackupFinished;
    std::optional<double> lastDurationSeconds;
    std::optional<double> averageDurationSeconds;
    QList<NativeBackupFile> backupHistory;

    // "HH:mm" from a stored time: pieces clamped to 0...23 and 0...59; "02:00" when unreadable.
    static QString normalizedTime(const std::optional<QString>& text);

    bool isBackupRunning() const;
    bool hasBackupFailure() const;
    // These two test the destination on the file system on every call.
    QString statusLabel() const;
    NativeDashboardTone statusTone() const;
    QString scheduleLabel() const;
    QString backupEventSignature() const;
    QString lastBackupDisplay() const;
    QString sizeDisplay() const;
    QString backupCountLabel() const;
    QString nextBackupDisplay(const QDateTime& now = QDateTime::currentDateTime()) const;
    // The first scheduled run after `from`, in `zone`; none when the backup time is unreadable.
    std::optional<QDateTime> nextRunDate(const QDateTime& from,
                                         const QTimeZone& zone = QTimeZone::systemTimeZone()) const;

    // "45 sec", "1:05 min", "2:07 h"; "Unknown" for a duration that is not a number or too long.
    static QString formatDuration(double seconds);
    // True when the engine could not write backups to `path`: not set, not a folder, not
    // writable, or missing under a parent that is missing or not writable.
    static bool backupDestinationNeedsAttention(const QString& path);
    // Medium date and short time, with the locale's words for today and tomorrow relative to `now`.
    static QString formatRelativeDate(const QDateTime& date,
                                      const QDateTime& now = QDateTime::currentDateTime());
};

Q_DECLARE_METATYPE(NativeProjectLibrary)
