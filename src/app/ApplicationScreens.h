/*
 * Declares the concrete RootViewServices for a main window, holding the engine service by
 * reference and owning its setup state and dashboard store.
 */
#pragma once

#include "RootViewServices.h"

#include <memory>

class NativeDashboardStore;
class PythonService;
class SetupState;

// The real screens and sheets of a main window, with the window's own first-run state and
// dashboard store, made once for the window's life.
class ApplicationScreens : public RootViewServices {
public:
    explicit ApplicationScreens(PythonService& pythonService);
    // Out of line so this header can forward-declare the owned types.
    ~ApplicationScreens() override;

    void loadSetup() override;
    void completeSetup() override;
    void showDeveloperWelcome() override;
    bool isSetupComplete() const override;

    QWidget* makeSetupWizard(std::function<void()> openDashboard, bool isDeveloperModeEnabled,
                             QWidget* parent) override;
    QWidget* makeDashboard(std::function<void()> openLegacyDashboard, bool isDeveloperModeEnabled,
                           QWidget* parent) override;
    void setDeveloperModeEnabled(QWidget* screen, bool isDeveloperModeEnabled) override;
    QDialog* makeLegacyDashboardSheet(QWidget* parent) override;
    QDialog* makeDiagnosticsSheet(QWidget* parent) override;

    // Both return references to objects made in the constructor, valid for this object's life.
    SetupState& setupState() { return *m_setupState; }
    NativeDashboardStore& dashboardStore() { return *m_dashboardStore; }

private:
    // Held by reference, so the engine service must outlive this object and every screen it makes.
    PythonService& m_pythonService;
    std::unique_ptr<SetupState> m_setupState;
    std::unique_ptr<NativeDashboardStore> m_dashboardStore;
};
