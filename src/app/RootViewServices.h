#pragma once

#include <functional>

class QDialog;
class QWidget;

// What the root view needs of the other subsystems: the window's first-run state and the
// screens and sheets it shows. The application gives the real ones; tests give stand-ins.
class RootViewServices {
public:
    virtual ~RootViewServices() = default;

    // The first-run state of the window.
    virtual void loadSetup() = 0;
    virtual void completeSetup() = 0;
    virtual void showDeveloperWelcome() = 0;
    virtual bool isSetupComplete() const = 0;

    // Screens, made anew each time the root view switches to them.
    virtual QWidget* makeSetupWizard(std::function<void()> openDashboard, bool isDeveloperModeEnabled,
                                     QWidget* parent) = 0;
    virtual QWidget* makeDashboard(std::function<void()> openLegacyDashboard, bool isDeveloperModeEnabled,
                                   QWidget* parent) = 0;
    // Passes a changed developer-mode switch to a screen that stays.
    virtual void setDeveloperModeEnabled(QWidget* screen, bool isDeveloperModeEnabled) {
        (void)screen;
        (void)isDeveloperModeEnabled;
    }

    // Sheets, made each time they are presented.
    virtual QDialog* makeLegacyDashboardSheet(QWidget* parent) = 0;
    virtual QDialog* makeDiagnosticsSheet(QWidget* parent) = 0;
};
