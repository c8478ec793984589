#pragma once

#include "BrandTransition.h"

#include <QObject>

class PythonService;
class RootViewServices;

// What the main window shows and when: the transition screen while a transition runs, else the
// setup wizard while first-run setup is incomplete or a developer review is active, else the
// dashboard; and the two sheets over any of them.
class RootViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isDeveloperModeEnabled READ isDeveloperModeEnabled NOTIFY changed)
    Q_PROPERTY(bool isDeveloperFirstRunReviewActive READ isDeveloperFirstRunReviewActive NOTIFY changed)
    Q_PROPERTY(bool didDismissDeveloperFirstRunReview READ didDismissDeveloperFirstRunReview NOTIFY changed)
    Q_PROPERTY(bool isBrandTransitionActive READ isBrandTransitionActive NOTIFY changed)
    Q_PROPERTY(bool isLegacyDashboardPresented READ isLegacyDashboardPresented WRITE
                   setLegacyDashboardPresented NOTIFY changed)
    Q_PROPERTY(
        bool isDiagnosticsPresented READ isDiagnosticsPresented WRITE setDiagnosticsPresented NOTIFY changed)
public:
    enum class Screen { transition, wizard, dashboard };

    RootViewModel(PythonService& pythonService, RootViewServices& services, QObject* parent = nullptr);

    bool isDeveloperModeEnabled() const { return m_isDeveloperModeEnabled; }
    bool isDeveloperFirstRunReviewActive() const { return m_isDeveloperFirstRunReviewActive; }
    bool didDismissDeveloperFirstRunReview() const { return m_didDismissDeveloperFirstRunReview; }
    bool isBrandTransitionActive() const { return m_transition.isActive(); }
    bool isLegacyDashboardPresented() const { return m_isLegacyDashboardPresented; }
    bool isDiagnosticsPresented() const { return m_isDiagnosticsPresented; }
    void setLegacyDashboardPresented(bool presented);
    void setDiagnosticsPresented(bool presented);

    Screen screen() const;
    bool shouldShowSetupWizard() const;

    // The start-up task of a window's first showing.
    void startUp();
    // The developer first-run review rules; run whenever the switch may have changed.
    void refreshDeveloperMode();
    // The wizard's finish: the transition, with setup completed and the engine started behind it.
    void openDashboardFromFirstRun();
    void openLegacyDashboard();

    BrandTransition& brandTransition() { return m_transition; }
    // Engine waits started here (15 s; tests shorten it).
    void setEngineTimeoutSeconds(double seconds) { m_engineTimeoutSeconds = seconds; }

signals:
    void changed();

private:
    void beginBrandTransition(BrandTransition::Preparation prepareDashboard);
    QCoro::Task<> prepareDashboard();

    PythonService& m_pythonService;
    RootViewServices& m_services;
    BrandTransition m_transition;
    bool m_isDeveloperModeEnabled;
    bool m_isDeveloperFirstRunReviewActive;
    bool m_didDismissDeveloperFirstRunReview = false;
    bool m_isLegacyDashboardPresented = false;
    bool m_isDiagnosticsPresented = false;
    double m_engineTimeoutSeconds = 15.0;
};
