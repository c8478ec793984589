#pragma once

#include "BackgroundWork.h"
#include "SetupCheck.h"
#include "SetupDetectionBridge.h"

#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

class UserDefaults;

// Pauses of the scan: after each reported step, and between a successful save and the ready
// screen.
struct SetupScanTiming {
    std::chrono::milliseconds stepPause{280};
    std::chrono::milliseconds readyPause{1500};
};

// The detection calls of the scan; the default goes through the bridge by name. Called on
// worker threads.
struct SetupDetectionCalls {
    std::function<SetupOperationalDetectionResult(SetupScanStep)> runCheck =
        &SetupDetectionBridge::runOperationalCheck;
    std::function<SetupRuntimeSettingsSaveResult()> saveRuntimeSettings =
        &SetupDetectionBridge::saveRuntimeSettingsAfterSuccessfulScan;
};

// The first-run wizard's state: whether setup is finished (the "setupComplete" user default),
// which screen shows, the five scan rows with the status line, the ready-screen summary and the
// recovery text of a failed scan. Main thread only; the scan leaves it only for the detection
// calls, which run on worker threads.
class SetupState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isSetupComplete READ isSetupComplete NOTIFY isSetupCompleteChanged)
    Q_PROPERTY(bool isShowingWelcome READ isShowingWelcome NOTIFY isShowingWelcomeChanged)
    Q_PROPERTY(QList<SetupCheck> checks READ checks NOTIFY checksChanged)
    Q_PROPERTY(QString scanStatusText READ scanStatusText NOTIFY scanStatusTextChanged)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    Q_PROPERTY(bool didScanFail READ didScanFail NOTIFY didScanFailChanged)
    Q_PROPERTY(bool isShowingDetails READ isShowingDetails NOTIFY isShowingDetailsChanged)
    Q_PROPERTY(bool isShowingAdvancedSetup READ isShowingAdvancedSetup NOTIFY isShowingAdvancedSetupChanged)
    Q_PROPERTY(bool isShowingReady READ isShowingReady NOTIFY isShowingReadyChanged)
    Q_PROPERTY(bool isShowingSettingsPlaceholder READ isShowingSettingsPlaceholder NOTIFY
                   isShowingSettingsPlaceholderChanged)
    Q_PROPERTY(
        QString readyProjectLibraryCount READ readyProjectLibraryCount NOTIFY readyProjectLibraryCountChanged)
    Q_PROPERTY(QString readyBackupLocation READ readyBackupLocation NOTIFY readyBackupLocationChanged)
    Q_PROPERTY(QString recoveryDetail READ recoveryDetail NOTIFY recoveryDetailChanged)

public:
    using Timing = SetupScanTiming;
    using Detection = SetupDetectionCalls;

    // `defaults` null means the standard user defaults.
    explicit SetupState(UserDefaults* defaults = nullptr, Timing timing = Timing(),
                        Detection detection = Detection(), QObject* parent = nullptr);

    bool isSetupComplete() const { return m_isSetupComplete; }
    bool isShowingWelcome() const { return m_isShowingWelcome; }
    QList<SetupCheck> checks() const { return m_checks; }
    QString scanStatusText() const { return m_scanStatusText; }
    bool isScanning() const { return m_isScanning; }
    bool didScanFail() const { return m_didScanFail; }
    bool isShowingDetails() const { return m_isShowingDetails; }
    bool isShowingAdvancedSetup() const { return m_isShowingAdvancedSetup; }
    bool isShowingReady() const { return m_isShowingReady; }
    bool isShowingSettingsPlaceholder() const { return m_isShowingSettingsPlaceholder; }
    QString readyProjectLibraryCount() const { return m_readyProjectLibraryCount; }
    QString readyBackupLocation() const { return m_readyBackupLocation; }
    QString recoveryDetail() const { return m_recoveryDetail; }

    void load();
    void complete();
    // "Cancel Setup": stops the scan, records setup as not complete, back to the welcome screen.
    void reset();
    void startQuickSetup();
    // Starts a new scan, cancelling a running one.
    void runChecks();
    void showAdvancedSetup();
    void showDetails();
    void reviewSettings();
    void showDeveloperWelcome();
    void showDeveloperScan();
    void showDeveloperReady();
    void developerGoBack();
    void developerGoForward(const std::function<void()>& openDashboard);

signals:
    void isSetupCompleteChanged();
    void isShowingWelcomeChanged();
    void checksChanged();
    void scanStatusTextChanged();
    void isScanningChanged();
    void didScanFailChanged();
    void isShowingDetailsChanged();
    void isShowingAdvancedSetupChanged();
    void isShowingReadyChanged();
    void isShowingSettingsPlaceholderChanged();
    void readyProjectLibraryCountChanged();
    void readyBackupLocationChanged();
    void recoveryDetailChanged();

private:
    void cancelScan() { m_scanGeneration.cancel(); }
    void resetChecks();
    void updateCheck(SetupScanStep step, SetupCheck::Status status, const QString& detail);
    void updateReadySummary(SetupScanStep step, const std::optional<QString>& value);
    void stopWithFailure(const QString& statusText, const QString& recovery);
    QCoro::Task<void> runLiveDetection(quint64 token);
    // Each answers only when this scan is still the current one.
    QCoro::Task<std::optional<SetupOperationalDetectionResult>> runDetection(quint64 token,
                                                                             SetupScanStep step);
    QCoro::Task<std::optional<SetupRuntimeSettingsSaveResult>> saveDetectedRuntimeSettings(quint64 token);
    QCoro::Task<bool> pause(quint64 token, std::chrono::milliseconds duration);

    void setIsSetupComplete(bool value);
    void setIsShowingWelcome(bool value);
    void setChecks(const QList<SetupCheck>& value);
    void setScanStatusText(const QString& value);
    void setIsScanning(bool value);
    void setDidScanFail(bool value);
    void setIsShowingDetails(bool value);
    void setIsShowingAdvancedSetup(bool value);
    void setIsShowingReady(bool value);
    void setIsShowingSettingsPlaceholder(bool value);
    void setReadyProjectLibraryCount(const QString& value);
    void setReadyBackupLocation(const QString& value);
    void setRecoveryDetail(const QString& value);

    UserDefaults* m_defaults;
    Timing m_timing;
    Detection m_detection;
    WorkGeneration m_scanGeneration;

    bool m_isSetupComplete = false;
    bool m_isShowingWelcome = true;
    QList<SetupCheck> m_checks;
    QString m_scanStatusText = QStringLiteral("Preparing your workstation...");
    bool m_isScanning = false;
    bool m_didScanFail = false;
    bool m_isShowingDetails = false;
    bool m_isShowingAdvancedSetup = false;
    bool m_isShowingReady = false;
    bool m_isShowingSettingsPlaceholder = false;
    QString m_readyProjectLibraryCount = QStringLiteral("0");
    QString m_readyBackupLocation = QStringLiteral("Recommended location");
    QString m_recoveryDetail;
};
