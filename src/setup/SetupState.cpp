/*
 * Keeps the first-run wizard's state as a set of properties whose setters compare before assigning
 * and emit their change signal only on a real change. The "setupComplete" default is read at
 * construction through load(), and complete() and reset() write it; every other flag lives only in
 * memory. Each screen transition is a sequence of setter calls. resetChecks() puts the scan rows,
 * status line, ready summary and recovery text back to their initial values. The developer
 * functions step welcome, scan, ready, dashboard without detection, cancelling a running scan
 * first.
 */
#include "SetupState.h"

#include "SharedNames.h"
#include "UserDefaults.h"

namespace {

const QString initialStatusText = QStringLiteral("Preparing your workstation...");
// showDeveloperReady compares against these to tell untouched summary values from scanned ones, so
// they must equal what resetChecks sets.
const QString initialLibraryCount = QStringLiteral("0");
const QString initialBackupLocation = QStringLiteral("Recommended location");

// Builds one row per scan step, each with a new id. Rows built as ok get their success detail; any
// other status gets the waiting detail.
QList<SetupCheck> freshChecks(SetupCheck::Status status) {
    QList<SetupCheck> checks;
    for (SetupScanStep step : SetupScanSteps::allCases()) {
        const QString detail = status == SetupCheck::Status::ok ? SetupScanSteps::successDetail(step)
                                                                : SetupScanSteps::waitingDetail(step);
        checks.append({QUuid::createUuid(), step, status, detail});
    }
    return checks;
}

} // namespace

SetupState::SetupState(UserDefaults* defaults, Timing timing, Detection detection, QObject* parent)
    : QObject(parent), m_defaults(defaults ? defaults : &UserDefaults::standard()), m_timing(timing),
      m_detection(std::move(detection)) {
    // Rows and texts are filled in before load() decides which screen shows.
    resetChecks();
    load();
}

void SetupState::load() {
    setIsSetupComplete(m_defaults->boolValue(DefaultsKey::setupComplete));
    // The welcome screen shows exactly when the stored flag says setup is not complete.
    setIsShowingWelcome(!m_isSetupComplete);
}

void SetupState::complete() {
    // The flag is stored first, so completion survives a restart; then every wizard screen is
    // hidden.
    m_defaults->setValue(DefaultsKey::setupComplete, true);
    setIsSetupComplete(true);
    setIsShowingWelcome(false);
    setIsShowingReady(false);
}

void SetupState::reset() {
    // Cancelling first makes a running scan's next generation check fail, so it stops rather than
    // writing into the rows reset below.
    cancelScan();
    m_defaults->setValue(DefaultsKey::setupComplete, false);
    setIsSetupComplete(false);
    setIsShowingWelcome(true);
    setIsShowingReady(false);
    setIsShowingSettingsPlaceholder(false);
    resetChecks();
}

void SetupState::startQuickSetup() {
    setIsShowingWelcome(false);
    setIsShowingReady(false);
    setIsShowingSettingsPlaceholder(false);
    // runChecks resets the rows itself before starting, so no resetChecks is needed here.
    runChecks();
}

void SetupState::showAdvancedSetup() {
    // The advanced pane and the details pane exclude each other: showing either one hides the
    // other.
    setIsShowingAdvancedSetup(true);
    setIsShowingDetails(false);
}

void SetupState::showDetails() {
    setIsShowingDetails(true);
    setIsShowingAdvancedSetup(false);
}

void SetupState::reviewSettings() {
    // Only raises the flag; resetChecks, reset and startQuickSetup lower it again.
    setIsShowingSettingsPlaceholder(true);
}

void SetupState::showDeveloperWelcome() {
    cancelScan();
    resetChecks();
    setIsShowingWelcome(true);
    setIsShowingReady(false);
}

void SetupState::showDeveloperScan() {
    cancelScan();
    resetChecks();
    setIsShowingWelcome(false);
    setIsShowingReady(false);
}

void SetupState::showDeveloperReady() {
    cancelScan();
    // Builds an all-ok result without running any detection.
    setChecks(freshChecks(SetupCheck::Status::ok));
    setScanStatusText(SetupScanSteps::successStatusText(SetupScanStep::folderAccess));
    setIsScanning(false);
    setDidScanFail(false);
    setIsShowingDetails(false);
    setIsShowingAdvancedSetup(false);
    setIsShowingWelcome(false);
    setIsShowingReady(true);
    setIsShowingSettingsPlaceholder(false);
    // Sample values only where no real scan has filled them in.
    if (m_readyProjectLibraryCount == initialLibraryCount)
        setReadyProjectLibraryCount(QStringLiteral("3"));
    if (m_readyBackupLocation == initialBackupLocation)
        setReadyBackupLocation(QStringLiteral("/media/DR_BACKUPS"));
}

void SetupState::developerGoBack() {
    // Back goes from ready to scan and from scan to welcome; on welcome it does nothing.
    if (m_isShowingReady)
        showDeveloperScan();
    else if (!m_isShowingWelcome)
        showDeveloperWelcome();
}

void SetupState::developerGoForward(const std::function<void()>& openDashboard) {
    // Forward goes from welcome to scan and from scan to ready; on ready it calls `openDashboard`,
    // and an empty function does nothing.
    if (m_isShowingWelcome)
        showDeveloperScan();
    else if (m_isShowingReady) {
        if (openDashboard)
            openDashboard();
    } else
        showDeveloperReady();
}

// The welcome flag and the completion flag are left alone, so each caller chooses the screen.
void SetupState::resetChecks() {
    setChecks(freshChecks(SetupCheck::Status::waiting));
    setScanStatusText(initialStatusText);
    setIsScanning(false);
    setDidScanFail(false);
    setIsShowingDetails(false);
    setIsShowingAdvancedSetup(false);
    setIsShowingReady(false);
    setIsShowingSettingsPlaceholder(false);
    setReadyProjectLibraryCount(initialLibraryCount);
    setReadyBackupLocation(initialBackupLocation);
    setRecoveryDetail(QString());
}

void SetupState::updateCheck(SetupScanStep step, SetupCheck::Status status, const QString& detail) {
    // Updates the first row with this step; a step with no row changes nothing.
    for (qsizetype i = 0; i < m_checks.size(); ++i) {
        if (m_checks.at(i).step != step)
            continue;
        // The list is copied and swapped in through setChecks, so checksChanged fires; editing
        // m_checks in place would skip it. The row's id is kept.
        QList<SetupCheck> checks = m_checks;
        checks[i] = {checks.at(i).id, step, status, detail};
        setChecks(checks);
        return;
    }
}

void SetupState::updateReadySummary(SetupScanStep step, const std::optional<QString>& value) {
    // Absent or empty values keep the previous summary. Steps other than the two handled below are
    // ignored.
    if (!value || value->isEmpty())
        return;
    if (step == SetupScanStep::projectLibraries)
        setReadyProjectLibraryCount(*value);
    else if (step == SetupScanStep::backupLocation)
        setReadyBackupLocation(*value);
}

// Expands to a setter that returns on an equal value, assigns, then emits the given signal.
#define KVB_SETUP_SETTER(name, member, type, signal)                                                         \
    void SetupState::name(type value) {                                                                      \
        if (member == value)                                                                                 \
            return;                                                                                          \
        member = value;                                                                                      \
        emit signal();                                                                                       \
    }

KVB_SETUP_SETTER(setIsSetupComplete, m_isSetupComplete, bool, isSetupCompleteChanged)
KVB_SETUP_SETTER(setIsShowingWelcome, m_isShowingWelcome, bool, isShowingWelcomeChanged)
KVB_SETUP_SETTER(setChecks, m_checks, const QList<SetupCheck>&, checksChanged)
KVB_SETUP_SETTER(setScanStatusText, m_scanStatusText, const QString&, scanStatusTextChanged)
KVB_SETUP_SETTER(setIsScanning, m_isScanning, bool, isScanningChanged)
KVB_SETUP_SETTER(setDidScanFail, m_didScanFail, bool, didScanFailChanged)
KVB_SETUP_SETTER(setIsShowingDetails, m_isShowingDetails, bool, isShowingDetailsChanged)
KVB_SETUP_SETTER(setIsShowingAdvancedSetup, m_isShowingAdvancedSetup, bool, isShowingAdvancedSetupChanged)
KVB_SETUP_SETTER(setIsShowingReady, m_isShowingReady, bool, isShowingReadyChanged)
KVB_SETUP_SETTER(setIsShowingSettingsPlaceholder, m_isShowingSettingsPlaceholder, bool,
                 isShowingSettingsPlaceholderChanged)
KVB_SETUP_SETTER(setReadyProjectLibraryCount, m_readyProjectLibraryCount, const QString&,
                 readyProjectLibraryCountChanged)
KVB_SETUP_SETTER(setReadyBackupLocation, m_readyBackupLocation, const QString&, readyBackupLocationChanged)
KVB_SETUP_SETTER(setRecoveryDetail, m_recoveryDetail, const QString&, recoveryDetailChanged)

#undef KVB_SETUP_SETTER
