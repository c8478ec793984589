/*
 * Works out the shown screen from three things: the brand transition, the services' setup state
 * and the developer first-run review flags. Every change of state emits changed, and the
 * transition's activeChanged is forwarded the same way. Finishing the wizard starts a transition
 * whose preparation completes setup and waits for the engine behind it.
 */
#include "RootViewModel.h"

#include "BrandTransitionDebugLog.h"
#include "EngineWait.h"
#include "PythonService.h"
#include "RootViewServices.h"
#include "SetupDeveloperMode.h"

#include <QPointer>

RootViewModel::RootViewModel(PythonService& pythonService, RootViewServices& services, QObject* parent)
    : QObject(parent), m_pythonService(pythonService), m_services(services),
      m_isDeveloperModeEnabled(SetupDeveloperMode::isEnabled()),
      m_isDeveloperFirstRunReviewActive(SetupDeveloperMode::isEnabled()) {
    connect(&m_transition, &BrandTransition::activeChanged, this, &RootViewModel::changed);
}

void RootViewModel::setLegacyDashboardPresented(bool presented) {
    if (m_isLegacyDashboardPresented == presented)
        return;
    m_isLegacyDashboardPresented = presented;
    emit changed();
}

void RootViewModel::setDiagnosticsPresented(bool presented) {
    if (m_isDiagnosticsPresented == presented)
        return;
    m_isDiagnosticsPresented = presented;
    emit changed();
}

RootViewModel::Screen RootViewModel::screen() const {
    if (isBrandTransitionActive())
        return Screen::transition;
    return shouldShowSetupWizard() ? Screen::wizard : Screen::dashboard;
}

bool RootViewModel::shouldShowSetupWizard() const {
    if (isBrandTransitionActive())
        return false;
    if (!m_services.isSetupComplete())
        return true;
    return m_isDeveloperFirstRunReviewActive;
}

void RootViewModel::startUp() {
    m_services.loadSetup();
    refreshDeveloperMode();
    emit changed();
}

void RootViewModel::refreshDeveloperMode() {
    const bool enabled = SetupDeveloperMode::isEnabled();
    const bool wasEnabled = m_isDeveloperModeEnabled;
    m_isDeveloperModeEnabled = enabled;
    // When the switch is on and no review is running or dismissed, a review starts.
    // shouldShowSetupWizard then returns the wizard even when setup is complete.
    if (enabled && !m_isDeveloperFirstRunReviewActive && !m_didDismissDeveloperFirstRunReview) {
        m_isDeveloperFirstRunReviewActive = true;
        m_services.showDeveloperWelcome();
        emit changed();
        return;
    }
    // Turning the switch off clears both flags, so turning it on again starts a fresh review with
    // a welcome.
    if (!enabled && (m_isDeveloperFirstRunReviewActive || m_didDismissDeveloperFirstRunReview)) {
        m_isDeveloperFirstRunReviewActive = false;
        m_didDismissDeveloperFirstRunReview = false;
        emit changed();
        return;
    }
    // Otherwise changed fires only when the switch itself moved. For example, turning it on after
    // a dismissed review only updates the screens.
    if (enabled != wasEnabled)
        emit changed();
}

void RootViewModel::openDashboardFromFirstRun() {
    BrandTransitionDebugLog::log(QStringLiteral("openDashboardFromFirstRun entered"));
    QPointer<RootViewModel> self(this);
    // The guarded pointer keeps a preparation that runs after the model is gone from touching it.
    beginBrandTransition([self]() -> QCoro::Task<> {
        if (self)
            co_await self->prepareDashboard();
    });
}

QCoro::Task<> RootViewModel::prepareDashboard() {
    QPointer<RootViewModel> self(this);
    BrandTransitionDebugLog::log(QStringLiteral("dashboard preparation starts"));
    // The review ends before setup completes, so no refresh in between starts a new one.
    if (m_isDeveloperModeEnabled) {
        m_isDeveloperFirstRunReviewActive = false;
        m_didDismissDeveloperFirstRunReview = true;
    }
    m_services.completeSetup();
    emit changed();
    // The wait is awaited so the transition stays up while the engine starts. self is checked
    // afterwards because the model may be destroyed during the wait.
    co_await ensureEngineRunningIgnoringOutcome(&m_pythonService, m_engineTimeoutSeconds);
    if (!self)
        co_return;
    BrandTransitionDebugLog::log(QStringLiteral("dashboard preparation completes"));
}

void RootViewModel::beginBrandTransition(BrandTransition::Preparation prepare) {
    m_transition.begin(std::move(prepare));
}

void RootViewModel::openLegacyDashboard() {
    setLegacyDashboardPresented(true);
    // This call is not awaited. The sheet is already flagged, and changed has already been
    // emitted, before the engine wait begins.
    ensureEngineRunningIgnoringOutcome(&m_pythonService, m_engineTimeoutSeconds);
}
