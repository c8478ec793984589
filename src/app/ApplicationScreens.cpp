/*
 * Implements the root view's services for one main window. Setup calls are forwarded to the owned
 * SetupState. The factory methods build the wizard, dashboard and sheets, handing each the engine
 * service and, where needed, the owned setup state or dashboard store. Sheets opened from the
 * dashboard get pointers to that same store, so they share its state.
 */
#include "ApplicationScreens.h"

#include "BrandTransitionDebugLog.h"
#include "LegacyDashboardSheet.h"
#include "NativeAddProjectLibrarySheet.h"
#include "NativeDashboardStore.h"
#include "NativeDashboardView.h"
#include "NativeProjectLibraryEditSheet.h"
#include "PythonService.h"
#include "SetupState.h"
#include "SetupWizardView.h"
#include "SystemDiagnosticsSheet.h"

ApplicationScreens::ApplicationScreens(PythonService& pythonService)
    : m_pythonService(pythonService), m_setupState(std::make_unique<SetupState>()),
      m_dashboardStore(std::make_unique<NativeDashboardStore>()) {}

// Defined here, not in the header, because destroying the unique_ptr members needs the complete
// SetupState and NativeDashboardStore types.
ApplicationScreens::~ApplicationScreens() = default;

void ApplicationScreens::loadSetup() {
    m_setupState->load();
}

void ApplicationScreens::completeSetup() {
    m_setupState->complete();
}

void ApplicationScreens::showDeveloperWelcome() {
    m_setupState->showDeveloperWelcome();
}

bool ApplicationScreens::isSetupComplete() const {
    return m_setupState->isSetupComplete();
}

// The wizard gets a non-owning pointer to the setup state this object owns.
QWidget* ApplicationScreens::makeSetupWizard(std::function<void()> openDashboard, bool isDeveloperModeEnabled,
                                             QWidget* parent) {
    SetupWizardView::Callbacks callbacks;
    callbacks.openDashboard = std::move(openDashboard);
    // Pressing the wizard's primary button restarts the transition log's clock, so its timings
    // count from the click.
    callbacks.primaryButtonActivated = [] {
        BrandTransitionDebugLog::resetAndLog(QStringLiteral("Button clicked"));
    };
    return new SetupWizardView(m_setupState.get(), isDeveloperModeEnabled, std::move(callbacks), parent);
}

QWidget* ApplicationScreens::makeDashboard(std::function<void()> openLegacyDashboard,
                                           bool isDeveloperModeEnabled, QWidget* parent) {
    auto* dashboard = new NativeDashboardView(&m_pythonService, m_dashboardStore.get(),
                                              isDeveloperModeEnabled, openLegacyDashboard, parent);
    // The factories capture raw pointers rather than this, so the service and the store must
    // outlive every sheet the dashboard makes.
    PythonService* service = &m_pythonService;
    NativeDashboardStore* store = m_dashboardStore.get();
    // The add sheet gets the dashboard's own legacy-dashboard callback.
    dashboard->setAddLibrarySheetFactory(
        [service, store, openLegacyDashboard](QWidget* sheetParent, bool autoStartDiscovery) -> QDialog* {
            return new NativeAddProjectLibrarySheet(service, store, openLegacyDashboard, autoStartDiscovery,
                                                    sheetParent);
        });
    dashboard->setEditLibrarySheetFactory(
        [service, store](QWidget* sheetParent, const NativeProjectLibrary& library) -> QDialog* {
            return new NativeProjectLibraryEditSheet(library, service, store, sheetParent);
        });
    return dashboard;
}

// Only the two known screen types take the flag; any other widget, or null, is ignored because
// both casts fail.
void ApplicationScreens::setDeveloperModeEnabled(QWidget* screen, bool isDeveloperModeEnabled) {
    if (auto* wizard = qobject_cast<SetupWizardView*>(screen))
        wizard->setDeveloperModeEnabled(isDeveloperModeEnabled);
    else if (auto* dashboard = qobject_cast<NativeDashboardView*>(screen))
        dashboard->setDeveloperModeEnabled(isDeveloperModeEnabled);
}

QDialog* ApplicationScreens::makeLegacyDashboardSheet(QWidget* parent) {
    return new LegacyDashboardSheet(m_pythonService, MainWebViewLoader::factory(), parent);
}

QDialog* ApplicationScreens::makeDiagnosticsSheet(QWidget* parent) {
    return new SystemDiagnosticsSheet(&m_pythonService, parent);
}
