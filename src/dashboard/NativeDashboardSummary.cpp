/*
 * Pure functions that turn the engine state and the store's library list into the header badge,
 * the health summary and the four summary cards. cards calls the last-backup, next-backup and
 * health functions once each. It picks each card's tone by comparing the results with the same
 * "Not yet" and "Not Scheduled" strings that those functions return when nothing is found.
 */
#include "NativeDashboardSummary.h"

namespace NativeDashboardSummary {

namespace {

// A library whose lastBackupDisplay equals this exact text counts as having no backup. The Last
// Backup card's attention tone depends on the same comparison.
const QString notYet = QStringLiteral("Not yet");
const QString notScheduled = QStringLiteral("Not Scheduled");

} // namespace

// failed breaks out to the shared return after the switch. The same return also covers any kind
// value not listed.
Badge engineStatus(const EngineState& state) {
    switch (state.kind()) {
    case EngineState::Kind::stopped:
        return {QStringLiteral("Stopped"), NativeDashboardTone::neutral};
    case EngineState::Kind::starting:
        return {QStringLiteral("Starting"), NativeDashboardTone::info};
    case EngineState::Kind::running:
        return {QStringLiteral("Engine Running"), NativeDashboardTone::success};
    case EngineState::Kind::failed:
        break;
    }
    return {QStringLiteral("Needs Attention"), NativeDashboardTone::attention};
}

// For libraries showing "Not yet", "10:00" and "09:00" in that order, the result is "10:00": the
// first match wins, not the latest backup.
QString lastBackupSummary(const QList<NativeProjectLibrary>& libraries) {
    for (const NativeProjectLibrary& library : libraries) {
        const QString display = library.lastBackupDisplay();
        if (display != notYet)
            return display;
    }
    return notYet;
}

// Only the first automation-enabled library counts, even when a later one is due sooner: for [A
// off, B on at 10:00, C on at 09:00] the result is B's 10:00.
QString nextBackupSummary(const QList<NativeProjectLibrary>& libraries) {
    for (const NativeProjectLibrary& library : libraries) {
        if (library.isAutomationEnabled)
            return library.nextBackupDisplay();
    }
    return notScheduled;
}

// Any state other than running returns at once, without looking at the libraries.
Health systemHealth(const EngineState& state, const QList<NativeProjectLibrary>& libraries) {
    switch (state.kind()) {
    case EngineState::Kind::stopped:
        return {QStringLiteral("Stopped"), QStringLiteral("Backup service is not running."),
                NativeDashboardTone::neutral};
    case EngineState::Kind::starting:
        return {QStringLiteral("Starting"), QStringLiteral("Preparing backup service."),
                NativeDashboardTone::info};
    case EngineState::Kind::failed:
        return {QStringLiteral("Needs Attention"), QStringLiteral("Backup service needs review."),
                NativeDashboardTone::attention};
    case EngineState::Kind::running:
        break;
    }
    // With the engine running, libraries whose status tone is attention are counted. Two of them
    // give "2 Project Libraries need review.", and none gives Ready.
    qsizetype needingReview = 0;
    for (const NativeProjectLibrary& library : libraries) {
        if (library.statusTone() == NativeDashboardTone::attention)
            ++needingReview;
    }
    if (needingReview > 0)
        return {QStringLiteral("Needs Attention"),
                QString::number(needingReview) + QStringLiteral(" Project Libraries need review."),
                NativeDashboardTone::attention};
    return {QStringLiteral("Ready"), QStringLiteral("Backup and automation are available."),
            NativeDashboardTone::success};
}

// An empty library list gives "0" with attention tone on the first card, "Not yet" and "Not
// Scheduled" with attention on the next two, and health from the engine state alone.
QList<Card> cards(const EngineState& state, const QList<NativeProjectLibrary>& libraries,
                  const QString& configurationMessage) {
    const QString last = lastBackupSummary(libraries);
    const QString next = nextBackupSummary(libraries);
    const Health health = systemHealth(state, libraries);
    return {
        {QStringLiteral("Project Libraries"), QString::number(libraries.size()), configurationMessage,
         libraries.isEmpty() ? NativeDashboardTone::attention : NativeDashboardTone::success,
         QStringLiteral("square.stack.3d.up.fill")},
        {QStringLiteral("Last Backup"), last, QStringLiteral("Most recent completed backup"),
         last == notYet ? NativeDashboardTone::attention : NativeDashboardTone::success,
         QStringLiteral("clock.arrow.circlepath")},
        {QStringLiteral("Next Backup"), next, QStringLiteral("Upcoming automatic backup"),
         next == notScheduled ? NativeDashboardTone::attention : NativeDashboardTone::info,
         QStringLiteral("calendar.badge.clock")},
        {QStringLiteral("System Health"), health.title, health.detail, health.tone,
         QStringLiteral("waveform.path.ecg")},
    };
}

} // namespace NativeDashboardSummary
