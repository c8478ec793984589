/*
 * Computes what the dashboard shows for a library: status label and tone, schedule and next-run
 * text, size, count, durations and destination checks. The status answers look for substrings in
 * the lowercased lastBackupStatus and test whether lastBackupError is non-empty; the destination
 * is checked against the file system on each call. nextRunDate takes the start of the current day,
 * week or month, places the backup time on it in the given zone through wallClock, and moves one
 * period on when that instant is not after `from`. An interval that NativeBackupFrequencies::from
 * maps to neither monthly nor weekly is treated as daily.
 */
#include "NativeProjectLibrary.h"

#include "NativeBackupFrequency.h"
#include "NativeDateFormat.h"
#include "NativeJson.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cmath>
#include <unistd.h>

namespace {

bool isMonthly(qint64 interval) {
    return NativeBackupFrequencies::from(interval) == NativeBackupFrequency::monthly;
}

bool isWeekly(qint64 interval) {
    return NativeBackupFrequencies::from(interval) == NativeBackupFrequency::weekly;
}

// Asked of the system for the current user; root passes every check, as it may write anywhere.
bool isWritable(const QString& path) {
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

// The instant showing `time` on `date` in `zone`. A wall time that a daylight-saving change
// skips is read with the offset in force before the change, so 02:30 on a night that jumps from
// 02:00 to 03:00 gives 03:30.
QDateTime wallClock(const QDate& date, const QTime& time, const QTimeZone& zone) {
    const QDateTime exact(date, time, zone);
    if (exact.isValid())
        return exact;
    // The date and time are read as if they were UTC, then the offset from a day earlier is
    // subtracted: with +1 before the change and +2 after, 02:30 UTC minus one hour is 01:30 UTC,
    // which shows as 03:30 local.
    const QDateTime asUtc(date, time, Qt::UTC);
    const int offsetBefore = zone.offsetFromUtc(asUtc.addDays(-1));
    return QDateTime::fromSecsSinceEpoch(asUtc.toSecsSinceEpoch() - offsetBefore, zone);
}

// The Monday of the calendar week (by the locale's first weekday) that holds `date`.
QDate mondayOfWeek(const QDate& date) {
    const int firstDay = QLocale().firstDayOfWeek();
    // With a week starting on Sunday (7) and a Wednesday (3), (3 - 7 + 7) % 7 = 3 days back gives
    // Sunday, then (1 - 7 + 7) % 7 = 1 day on gives Monday; so for a Sunday the Monday returned
    // lies after the date itself.
    const QDate weekStart = date.addDays(-((date.dayOfWeek() - firstDay + 7) % 7));
    return weekStart.addDays((Qt::Monday - firstDay + 7) % 7);
}

} // namespace

bool NativeProjectLibrary::isBackupRunning() const {
    // Substrings of the lowercased status count, so "Backup started" and "RUNNING" both read as
    // running.
    const QString status = lastBackupStatus.toLower();
    return status.contains(QStringLiteral("running")) || status.contains(QStringLiteral("started"));
}

bool NativeProjectLibrary::hasBackupFailure() const {
    // Any error text counts as a failure, whatever the status says.
    return lastBackupStatus.toLower().contains(QStringLiteral("fail")) || !lastBackupError.isEmpty();
}

QString NativeProjectLibrary::statusLabel() const {
    static const QString needsAttention = QStringLiteral("Needs Attention");
    static const QString ready = QStringLiteral("Ready");
    const QString status = lastBackupStatus.toLower();
    // The checks run in order: the destination first, then a status containing "success" or "ok"
    // gives Ready before running or an error text is looked at.
    if (backupDestinationNeedsAttention(backupDestination))
        return needsAttention;
    if (status.contains(QStringLiteral("success")) || status.contains(QStringLiteral("ok")))
        return ready;
    if (isBackupRunning())
        return QStringLiteral("Backup Running");
    if (status.contains(QStringLiteral("fail")) || !lastBackupError.isEmpty())
        return needsAttention;
    return ready;
}

NativeDashboardTone NativeProjectLibrary::statusTone() const {
    // Unlike statusLabel, a failure or error text is tested before a success status, so a status
    // of "success" with an error text still gives attention.
    if (backupDestinationNeedsAttention(backupDestination) || hasBackupFailure())
        return NativeDashboardTone::attention;
    if (isBackupRunning())
        return NativeDashboardTone::info;
    return NativeDashboardTone::success;
}

QString NativeProjectLibrary::scheduleLabel() const {
    // The backup time is shown as stored, not passed through normalizedTime.
    if (isMonthly(intervalSeconds))
        return QStringLiteral("Monthly at ") + backupTime;
    if (isWeekly(intervalSeconds))
        return QStringLiteral("Weekly at ") + backupTime;
    return QStringLiteral("Daily at ") + backupTime;
}

QString NativeProjectLibrary::backupEventSignature() const {
    // Empty only when nothing about a backup is recorded; otherwise the fields joined by "|", so
    // any change of status, times, error or history length changes the string, though a change
    // inside the history with the same length does not.
    if (lastBackupStatus.isEmpty() && lastBackupStatusAt.isEmpty() && lastBackupFinished.isEmpty() &&
        lastBackupError.isEmpty() && backupHistory.isEmpty())
        return {};
    return QStringList{name,
                       lastBackupStatus,
                       lastBackupStatusAt,
                       lastBackupFinished,
                       lastBackupError,
                       QString::number(backupHistory.size())}
        .join(QLatin1Char('|'));
}

QString NativeProjectLibrary::lastBackupDisplay() const {
    // The first history entry wins over the stored finish time, which wins over the status time.
    if (!backupHistory.isEmpty())
        return backupHistory.first().dateDisplay();
    if (!lastBackupFinished.isEmpty())
        return lastBackupFinished;
    if (!lastBackupStatusAt.isEmpty())
        return lastBackupStatusAt;
    return QStringLiteral("Not yet");
}

QString NativeProjectLibrary::sizeDisplay() const {
    if (backupHistory.isEmpty())
        return QStringLiteral("Not available");
    return backupHistory.first().sizeDisplay();
}

QString NativeProjectLibrary::backupCountLabel() const {
    // Only exactly one is singular; no files reads "0 Backups".
    if (backupHistory.size() == 1)
        return QStringLiteral("1 Backup");
    return QString::number(backupHistory.size()) + QStringLiteral(" Backups");
}

QString NativeProjectLibrary::nextBackupDisplay(const QDateTime& now) const {
    if (!isAutomationEnabled)
        return QStringLiteral("Automation paused");
    const std::optional<QDateTime> next = nextRunDate(now);
    // The schedule text stands in when the backup time cannot be read.
    return next ? formatRelativeDate(*next, now) : scheduleLabel();
}

std::optional<QDateTime> NativeProjectLibrary::nextRunDate(const QDateTime& from,
                                                           const QTimeZone& zone) const {
    // Empty pieces are skipped, so "02::30" still gives two pieces and is read as 02:30.
    const QStringList pieces = backupTime.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (!from.isValid() || pieces.size() != 2)
        return std::nullopt;
    const std::optional<qint64> hour = NativeJson::parseSignedInteger(pieces.at(0));
    const std::optional<qint64> minute = NativeJson::parseSignedInteger(pieces.at(1));
    if (!hour || !minute || *hour < 0 || *hour > 23 || *minute < 0 || *minute > 59)
        return std::nullopt;
    const QTime time(static_cast<int>(*hour), static_cast<int>(*minute));
    // The calendar date is taken in `zone`, not in the zone `from` carries.
    const QDate today = from.toTimeZone(zone).date();

    QDate candidateDate;
    QDate nextDate;
    // Monthly runs fall on the 1st, weekly ones on Monday and daily ones each day; the candidate
    // is the start of the current period.
    if (isMonthly(intervalSeconds)) {
        candidateDate = QDate(today.year(), today.month(), 1);
        nextDate = candidateDate.addMonths(1);
    } else if (isWeekly(intervalSeconds)) {
        candidateDate = mondayOfWeek(today);
        nextDate = candidateDate.addDays(7);
    } else {
        candidateDate = today;
        nextDate = candidateDate.addDays(1);
    }
    const QDateTime candidate = wallClock(candidateDate, time, zone);
    if (!candidate.isValid())
        return std::nullopt;
    // Strictly after: with a daily 02:00, from 01:00 gives today 02:00, while from 02:00 or 03:00
    // gives tomorrow 02:00.
    if (candidate > from)
        return candidate;
    const QDateTime next = wallClock(nextDate, time, zone);
    // When the next period's time cannot be formed, the candidate is returned even though it is
    // not after `from`.
    return next.isValid() ? next : candidate;
}

QString NativeProjectLibrary::formatDuration(double seconds) {
    if (std::isnan(seconds))
        return QStringLiteral("Unknown");
    // 9223372036854775808.0 is 2^63, one past the largest qint64, so larger values and +infinity
    // stop here before the cast; negatives and -infinity become "0 sec".
    const double rounded = std::round(seconds);
    if (rounded >= 9223372036854775808.0)
        return QStringLiteral("Unknown");
    const qint64 s = rounded > 0 ? static_cast<qint64>(rounded) : 0;
    if (s < 60)
        return QStringLiteral("%1 sec").arg(s);
    // 125 s gives "2:05 min"; in the hour form seconds are dropped, so 7625 s gives 7625 / 3600 =
    // 2 and (7625 / 60) % 60 = 7, "2:07 h".
    if (s < 3600)
        return QStringLiteral("%1:%2 min").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2 h").arg(s / 3600).arg((s / 60) % 60, 2, 10, QLatin1Char('0'));
}

bool NativeProjectLibrary::backupDestinationNeedsAttention(const QString& path) {
    const QString trimmed = path.trimmed();
    // The "Not selected" placeholder is treated like an empty path.
    if (trimmed.isEmpty() || trimmed == QStringLiteral("Not selected"))
        return true;
    const QFileInfo destination(trimmed);
    // An existing path passes only as a writable directory; a file there needs attention.
    if (destination.exists())
        return !destination.isDir() || !isWritable(trimmed);
    // For a missing destination only its immediate parent is checked, so "/a/b/c" needs attention
    // when "/a" exists but "/a/b" does not.
    const QFileInfo parent(QFileInfo(QDir::cleanPath(destination.absoluteFilePath())).absolutePath());
    return !(parent.exists() && parent.isDir() && isWritable(parent.absoluteFilePath()));
}

QString NativeProjectLibrary::formatRelativeDate(const QDateTime& date, const QDateTime& now) {
    return NativeDateFormat::relativeDateTime(date, now);
}
