// The live scan of SetupState: five checks in turn, then the save of the detected settings.
#include "SetupState.h"

#include <QCoroTimer>
#include <QPointer>

void SetupState::runChecks() {
    cancelScan();
    resetChecks();
    setScanStatusText(QStringLiteral("Preparing your workstation..."));
    setRecoveryDetail(QString());
    setIsShowingDetails(false);
    setIsShowingAdvancedSetup(false);
    setDidScanFail(false);
    // isScanning rises only after resetChecks has lowered it, so observers see the rows reset
    // before the scan starts.
    setIsScanning(true);
    // The task runs detached; the generation tells it when it has been superseded.
    runLiveDetection(m_scanGeneration.begin());
}

// Walks the steps in order: mark a row checking, run detection off the main thread, then apply the
// result. An empty answer or a destroyed state ends the task silently.
QCoro::Task<void> SetupState::runLiveDetection(quint64 token) {
    // The state can be destroyed while the task is suspended, so `self` is checked after each
    // await before members are touched.
    QPointer<SetupState> self(this);
    std::optional<std::pair<SetupScanStep, SetupOperationalDetectionResult>> heldFailure;
    for (SetupScanStep step : SetupScanSteps::allCases()) {
        updateCheck(step, SetupCheck::Status::checking, SetupScanSteps::checkingDetail(step));
        const std::optional<SetupOperationalDetectionResult> answer = co_await runDetection(token, step);
        if (!answer || !self)
            co_return;
        const SetupOperationalDetectionResult result = *answer;
        if (result.status == SetupCheck::Status::ok) {
            updateCheck(step, SetupCheck::Status::ok, result.displayDetail);
            updateReadySummary(step, result.summaryValue);
            setScanStatusText(SetupScanSteps::successStatusText(step));
            if (!co_await self->pause(token, m_timing.stepPause))
                co_return;
            // A held Project Server failure is reported only after the libraries step succeeds and
            // its pause ends. If the libraries step fails, that failure is reported instead.
            if (heldFailure && step == SetupScanStep::projectLibraries) {
                stopWithFailure(SetupScanSteps::failureStatusText(heldFailure->first),
                                heldFailure->second.recoveryDetail);
                co_return;
            }
            continue;
        }
        updateCheck(step, SetupCheck::Status::failed, result.displayDetail);
        setScanStatusText(SetupScanSteps::failureStatusText(step));
        setRecoveryDetail(result.recoveryDetail);
        // A failed step other than Project Server stops the scan at once, with its own status and
        // recovery text.
        if (step != SetupScanStep::projectServer) {
            setDidScanFail(true);
            setIsScanning(false);
            co_return;
        }
        // A Project Server failure is held so the libraries are still looked for.
        if (!co_await self->pause(token, m_timing.stepPause))
            co_return;
        // The failure is held only after the pause, so a cancelled scan never records it.
        heldFailure = std::make_pair(step, result);
    }

    setScanStatusText(QStringLiteral("Everything looks good."));
    // Scanning ends before the save, while the status already reads success.
    setIsScanning(false);
    const std::optional<SetupRuntimeSettingsSaveResult> saved = co_await saveDetectedRuntimeSettings(token);
    if (!saved || !self)
        co_return;
    if (saved->didSave) {
        // The ready screen counts what is protected now, not what the listing showed.
        updateReadySummary(SetupScanStep::projectLibraries, saved->protectedLibraryCount);
        if (!co_await self->pause(token, m_timing.readyPause))
            co_return;
        setIsShowingReady(true);
        co_return;
    }
    // A failed save is shown on the folder access row, with the recovery text from the save
    // result.
    updateCheck(SetupScanStep::folderAccess, SetupCheck::Status::failed,
                QStringLiteral("Setup settings could not be saved."));
    stopWithFailure(SetupScanSteps::failureStatusText(SetupScanStep::folderAccess), saved->recoveryDetail);
}

void SetupState::stopWithFailure(const QString& statusText, const QString& recovery) {
    setScanStatusText(statusText);
    setRecoveryDetail(recovery);
    setDidScanFail(true);
    setIsScanning(false);
}

QCoro::Task<std::optional<SetupOperationalDetectionResult>> SetupState::runDetection(quint64 token,
                                                                                     SetupScanStep step) {
    // The work captures a copy of the detection function and the step, not `this`, so the worker
    // thread never touches the state.
    auto work = [runCheck = m_detection.runCheck, step] {
        return runCheck(step);
    };
    co_return co_await BackgroundWork::runGuarded(this, &m_scanGeneration, token, std::move(work));
}

QCoro::Task<std::optional<SetupRuntimeSettingsSaveResult>>
SetupState::saveDetectedRuntimeSettings(quint64 token) {
    co_return co_await BackgroundWork::runGuarded(this, &m_scanGeneration, token,
                                                  m_detection.saveRuntimeSettings);
}

// False when the scan was cancelled or the state went away meanwhile: the caller must stop.
QCoro::Task<bool> SetupState::pause(quint64 token, std::chrono::milliseconds duration) {
    QPointer<SetupState> self(this);
    co_await QCoro::sleepFor(duration);
    // `self` is checked before the generation is read, since the state may be gone after the
    // sleep.
    co_return self && self->m_scanGeneration.isCurrent(token);
}
