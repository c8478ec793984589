/*
 * Holds the add sheet's discovery state and hooks into the shared form model's save flow. A scan
 * clears the found list, runs the detection on a worker, turns the report into displayed
 * libraries, a summary line and technical details, and emits discoveryChanged before and after. A
 * generation token discards results from a superseded scan or a destroyed model, while still
 * logging the summary. Selecting a found library fills the name and, when blank, the destination;
 * the save hooks log each validation failure, the submit, and the success or failure, and keep a
 * refused save's technical details for the banner.
 */
#include "NativeAddProjectLibrarySheetModel.h"

#include "NativeAddLibraryDiscovery.h"
#include "NativeLibraryFormRules.h"
#include "SetupDetectionService.h"
#include "SetupDeveloperMode.h"

namespace {

// The default detection creates a new service for each scan.
SetupDetectionReport runDefaultDetection() {
    return SetupDetectionService().runFullDetection();
}

// Booleans in log lines are written as the literal words true or false.
QString flag(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// An empty runDetection in the options falls back to runDefaultDetection, so m_runDetection is
// always callable.
NativeAddProjectLibrarySheetModel::NativeAddProjectLibrarySheetModel(const Services& services,
                                                                     const DiscoveryOptions& options,
                                                                     QObject* parent)
    : NativeLibraryFormModel(services, parent), m_autoStartDiscovery(options.autoStartDiscovery),
      m_runDetection(options.runDetection ? options.runDetection : Detection(&runDefaultDetection)),
      m_log(options.log) {}

// Change-only setter: repeating the current value emits nothing; setSaveTechnicalDetails follows
// the same pattern.
void NativeAddProjectLibrarySheetModel::setDiscoveryTechnicalDetailsExpanded(bool value) {
    if (m_isDiscoveryTechnicalDetailsExpanded == value)
        return;
    m_isDiscoveryTechnicalDetailsExpanded = value;
    emit discoveryTechnicalDetailsExpandedChanged();
}

// The details are kept even while developer mode is off, so turning it on later shows the last
// refused save's details without saving again.
std::optional<QString> NativeAddProjectLibrarySheetModel::bannerTechnicalDetails() const {
    return SetupDeveloperMode::isEnabled() ? m_saveTechnicalDetails : std::nullopt;
}

// Whitespace-only details count as none; for example, details of "  " hide the disclosure.
bool NativeAddProjectLibrarySheetModel::showsDiscoveryTechnicalDetails() const {
    return SetupDeveloperMode::isEnabled() && m_discoveryTechnicalDetails &&
           !NativeLibraryFormRules::trimmed(*m_discoveryTechnicalDetails).isEmpty();
}

QCoro::Task<void> NativeAddProjectLibrarySheetModel::scanForProjectLibraries() {
    // self lets the code after co_await tell whether the model was destroyed during the scan.
    QPointer<NativeAddProjectLibrarySheetModel> self(this);
    setValidationMessage(std::nullopt);
    m_isDiscoveryRunning = true;
    m_didDiscoveryFail = false;
    m_hasRunDiscovery = true;
    // Each scan starts with an empty list, no details and the disclosure collapsed, and the first
    // discoveryChanged shows the running state with that empty list.
    m_discoveredLibraries.clear();
    m_discoveryTechnicalDetails.reset();
    m_isDiscoveryTechnicalDetailsExpanded = false;
    emit discoveryChanged();

    // Each scan takes a new token; a second scan started before this one returns makes this token
    // stale, so only the latest scan's result is applied.
    const quint64 token = m_scanGeneration.begin();
    // The log is copied to a local so the summary can still be written after the model is gone.
    const NativeAddLibraryDiscoveryLog log = m_log;
    // Not runGuarded: a sheet closed during the scan drops the result, but the scan's summary
    // line still belongs in the log.
    const SetupDetectionReport report = co_await BackgroundWork::run(m_runDetection);
    const NativeAddLibraryDiscovery::Outcome outcome = NativeAddLibraryDiscovery::evaluate(report);
    const QString summary = NativeAddLibraryDiscovery::summaryLogLine(report, outcome.displayedLibraries,
                                                                      outcome.filteringReasons);
    // A stale or orphaned scan writes only its summary; the list, selection and running flag are
    // left to the newer scan, or are gone with the model.
    if (!self || !m_scanGeneration.isCurrent(token)) {
        log.append(summary);
        co_return;
    }

    // The report's default backup location is kept so selectDiscoveredLibrary can fill a blank
    // destination.
    m_discoveryDefaultBackupDestination = report.defaultBackupLocation.path;
    m_discoveredLibraries = outcome.displayedLibraries;
    m_discoveryTechnicalDetails = NativeAddLibraryDiscovery::technicalDetails(
        report, outcome.displayedLibraries, outcome.filteringReasons);
    log.append(summary);
    // A selection that the new list no longer holds is dropped; for example, selecting "A" and
    // then rescanning to a list of only "B" clears it, while the name already copied into the form
    // stays.
    if (m_selectedDiscoveredLibraryName) {
        const bool listed = std::any_of(m_discoveredLibraries.cbegin(), m_discoveredLibraries.cend(),
                                        [&](const NativeDiscoveredProjectLibrary& library) {
                                            return library.name == *m_selectedDiscoveredLibraryName;
                                        });
        if (!listed)
            m_selectedDiscoveredLibraryName.reset();
    }
    // Failure is judged on the report together with the list as displayed, after filtering.
    m_didDiscoveryFail = NativeAddLibraryDiscovery::didFail(report, m_discoveredLibraries);
    m_isDiscoveryRunning = false;
    emit discoveryChanged();
}

QCoro::Task<void> NativeAddProjectLibrarySheetModel::startRequestedDiscovery() {
    // Runs at most one automatic scan: none when it was not requested, and none once any scan, or
    // addManually, has set m_hasRunDiscovery.
    if (m_autoStartDiscovery && !m_hasRunDiscovery)
        co_await scanForProjectLibraries();
}

void NativeAddProjectLibrarySheetModel::selectDiscoveredLibrary(
    const NativeDiscoveredProjectLibrary& library) {
    // Already-added and needs-attention libraries cannot be chosen, matching the disabled buttons
    // of their rows.
    if (library.alreadyAdded || library.needsAttention)
        return;
    // The selection is stored and announced before the fields change, so listeners see the row
    // marked as selected.
    m_selectedDiscoveredLibraryName = library.name;
    emit discoveryChanged();
    setLibraryName(library.name);
    setValidationMessage(std::nullopt);
    // Clearing the message and the save details drops any feedback from an earlier failed add.
    setSaveTechnicalDetails(std::nullopt);
    // A destination the user already typed is kept; only a blank one takes the scan's default, and
    // a blank or missing default changes nothing.
    if (!NativeLibraryFormRules::trimmed(backupDestination()).isEmpty())
        return;
    if (!m_discoveryDefaultBackupDestination ||
        NativeLibraryFormRules::trimmed(*m_discoveryDefaultBackupDestination).isEmpty())
        return;
    setBackupDestination(*m_discoveryDefaultBackupDestination);
}

void NativeAddProjectLibrarySheetModel::addManually() {
    // Marks discovery as run, with an empty list that has not failed, so the sheet shows the
    // nothing-found state and startRequestedDiscovery will not scan. No new token is taken, so a
    // scan still running will replace the list when it finishes.
    m_didDiscoveryFail = false;
    m_hasRunDiscovery = true;
    m_discoveredLibraries.clear();
    emit discoveryChanged();
}

QCoro::Task<void> NativeAddProjectLibrarySheetModel::addProjectLibrary() {
    // A new library has no index and no original name, and the shared save flow uses the add
    // success text.
    return runSave({std::nullopt, std::nullopt, successPrefix});
}

QString NativeAddProjectLibrarySheetModel::selectionText() const {
    return m_selectedDiscoveredLibraryName.value_or(QStringLiteral("<none>"));
}

void NativeAddProjectLibrarySheetModel::setSaveTechnicalDetails(const std::optional<QString>& value) {
    if (m_saveTechnicalDetails == value)
        return;
    m_saveTechnicalDetails = value;
    emit saveTechnicalDetailsChanged();
}

// runSave calls this on every attempt, so a retry starts without stale technical details.
void NativeAddProjectLibrarySheetModel::saveStarting() {
    setSaveTechnicalDetails(std::nullopt);
}

// Writes one log line for each kind of failure; the missing-name line leaves out the name, which
// is empty at that point, and the time line adds the raw, unnormalised time.
void NativeAddProjectLibrarySheetModel::validationFailed(ValidationFailure failure,
                                                         const QString& trimmedName) {
    const QString prefix = QStringLiteral("add_validation_failed reason=");
    const QString selected = QStringLiteral(" selected_discovered=") + selectionText();
    switch (failure) {
    case ValidationFailure::missingName:
        m_log.append(prefix + QStringLiteral("missing_project_library") + selected);
        break;
    case ValidationFailure::missingDestination:
        m_log.append(prefix + QStringLiteral("missing_backup_destination") + selected +
                     QStringLiteral(" selected_library=") + trimmedName);
        break;
    case ValidationFailure::backupTime:
        m_log.append(prefix + QStringLiteral("backup_time") + selected +
                     QStringLiteral(" selected_library=") + trimmedName + QStringLiteral(" backup_time=") +
                     backupTime());
        break;
    }
}

// Logs the submitted values and returns the callbacks that log the save's outcome.
NativeLibraryFormModel::SaveJournal
NativeAddProjectLibrarySheetModel::saveSubmitted(const NativeProjectLibraryEditValues& values) {
    m_log.append(QStringLiteral("add_clicked selected_discovered=") + selectionText() +
                 QStringLiteral(" selected_library=") + values.name + QStringLiteral(" backup_destination=") +
                 values.backupDestination + QStringLiteral(" interval_seconds=") +
                 QString::number(values.intervalSeconds) + QStringLiteral(" backup_time=") +
                 values.backupTime + QStringLiteral(" enabled=") + flag(values.isAutomationEnabled) +
                 QStringLiteral(" save_path=python_save_endpoint"));
    // The selection is read when each line is written; a closed sheet leaves its last one.
    const QPointer<NativeAddProjectLibrarySheetModel> self(this);
    const QString lastSelection = selectionText();
    // The log and the name are copied so the callbacks need nothing from the model.
    const NativeAddLibraryDiscoveryLog log = m_log;
    const QString name = values.name;
    auto selected = [self, lastSelection] {
        return self ? self->selectionText() : lastSelection;
    };
    SaveJournal journal;
    journal.succeeded = [log, name, selected] {
        log.append(QStringLiteral("add_succeeded selected_discovered=") + selected() +
                   QStringLiteral(" selected_library=") + name);
    };
    journal.failed = [log, name, selected](const QString& error) {
        log.append(QStringLiteral("add_failed selected_discovered=") + selected() +
                   QStringLiteral(" selected_library=") + name + QStringLiteral(" error=") + error);
    };
    return journal;
}

// Only store refusals carry details; an engine start failure leaves the details that saveStarting
// cleared.
void NativeAddProjectLibrarySheetModel::storeRefused(const std::optional<QString>& technicalDetails) {
    setSaveTechnicalDetails(technicalDetails);
}
