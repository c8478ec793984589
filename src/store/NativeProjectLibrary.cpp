/*
 * Builds the dashboard model of one Project Library from its configuration record. Text fields are
 * trimmed, missing values take fixed defaults, and an empty name or destination gets a display
 * text. The backup time is parsed into zero-padded "HH:MM" with clamped hour and minute, and the
 * backup history is scanned from the final name and destination.
 */
#include "NativeProjectLibrary.h"

#include "NativeJson.h"

#include <algorithm>

namespace {

QString trimmedOrEmpty(const std::optional<QString>& text) {
    return text ? text->trimmed() : QString();
}

} // namespace

NativeProjectLibrary::NativeProjectLibrary(qint64 index, const NativeProjectLibrarySource& source)
    : index(index), name(trimmedOrEmpty(source.dbname)), backupDestination(trimmedOrEmpty(source.backup_dir)),
      intervalSeconds(source.interval_seconds.value_or(86400)),
      backupTime(normalizedTime(source.backup_time)), isAutomationEnabled(source.enabled.value_or(true)),
      lastBackupStatus(source.last_backup_status.value_or(QString())),
      lastBackupStatusAt(source.last_backup_status_at.value_or(QString())),
      lastBackupError(source.last_backup_error.value_or(QString())),
      lastBackupFinished(source.last_backup_finished.value_or(QString())),
      lastDurationSeconds(source.last_duration_seconds), averageDurationSeconds(source.avg_duration_seconds) {
    if (name.isEmpty())
        name = QStringLiteral("Project Library %1").arg(index + 1);
    if (backupDestination.isEmpty())
        backupDestination = QStringLiteral("Not selected");
    // Runs after the fallbacks, so the scan receives "Not selected" when no destination is set.
    backupHistory = NativeBackupFile::scan(name, backupDestination);
}

QString NativeProjectLibrary::normalizedTime(const std::optional<QString>& text) {
    static const QString fallback = QStringLiteral("02:00");
    if (!text)
        return fallback;
    // Empty parts are dropped and any parts past the second are ignored: "7:5" gives "07:05",
    // "08:30:15" gives "08:30", and "8" falls back to 02:00.
    const QStringList pieces = text->split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return fallback;
    const std::optional<qint64> hour = NativeJson::parseSignedInteger(pieces.at(0));
    const std::optional<qint64> minute = NativeJson::parseSignedInteger(pieces.at(1));
    // The parse does not trim, so " 8:30" falls back to 02:00.
    if (!hour || !minute)
        return fallback;
    // Out-of-range parts are clamped, not rejected: "25:70" gives "23:59", and "-3:10" gives
    // "00:10".
    return QStringLiteral("%1:%2")
        .arg(std::clamp<qint64>(*hour, 0, 23), 2, 10, QLatin1Char('0'))
        .arg(std::clamp<qint64>(*minute, 0, 59), 2, 10, QLatin1Char('0'));
}
