/*
 * Display rules worked out from the models alone, with no widget state: automation label and tone,
 * a duration text with fallbacks, the backup count, and a backup file's status taken from its
 * name. hasErrorAnalysis and statusTone both go through statusLabel, so the name test exists only
 * once. Only fileExists touches the disk.
 */
#include "NativeDashboardCardRules.h"

#include <QFileInfo>

namespace NativeProjectLibraryCardRules {

QString automationLabel(const NativeProjectLibrary& library) {
    return QStringLiteral("Automation ") +
           (library.isAutomationEnabled ? QStringLiteral("ON") : QStringLiteral("OFF"));
}

NativeDashboardTone automationTone(const NativeProjectLibrary& library) {
    return library.isAutomationEnabled ? NativeDashboardTone::success : NativeDashboardTone::neutral;
}

QString estimatedDurationDisplay(const NativeProjectLibrary& library) {
    // The average wins whenever present. For example, with an average of 90 s and a last run of
    // 120 s, 90 s is formatted.
    if (library.averageDurationSeconds)
        return NativeProjectLibrary::formatDuration(*library.averageDurationSeconds);
    if (library.lastDurationSeconds)
        return NativeProjectLibrary::formatDuration(*library.lastDurationSeconds);
    return QStringLiteral("Not available");
}

QString backupCountDisplay(const NativeProjectLibrary& library) {
    return QString::number(library.backupHistory.size());
}

} // namespace NativeProjectLibraryCardRules

namespace NativeBackupFileRowRules {

QString statusLabel(const NativeBackupFile& backup) {
    const bool needsAttention = backup.name.contains(QStringLiteral("error"), Qt::CaseInsensitive) ||
                                backup.name.contains(QStringLiteral("failed"), Qt::CaseInsensitive);
    return needsAttention ? QStringLiteral("Needs Attention") : QStringLiteral("Available");
}

bool hasErrorAnalysis(const NativeBackupFile& backup) {
    // Compares against the label text, so this literal must match the one statusLabel returns.
    return statusLabel(backup) == QStringLiteral("Needs Attention");
}

NativeDashboardTone statusTone(const NativeBackupFile& backup) {
    return hasErrorAnalysis(backup) ? NativeDashboardTone::attention : NativeDashboardTone::success;
}

QString path(const NativeBackupFile& backup) {
    return backup.path();
}

bool fileExists(const NativeBackupFile& backup) {
    return QFileInfo::exists(path(backup));
}

} // namespace NativeBackupFileRowRules
