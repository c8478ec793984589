#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class SetupDeveloperFlowControls;
class SetupState;

// The first-run wizard: shows the welcome, scan or ready screen as the setup state says and,
// in developer mode, an overlay at the top right that steps through the screens. The screen
// shown is rebuilt each time the selection changes.
class SetupWizardView : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        // Ends the wizard (the hand-over to the dashboard); called once per ready screen.
        std::function<void()> openDashboard;
        // Called on every activation of "Start Protecting My Projects" (the transition debug log).
        std::function<void()> primaryButtonActivated;
    };

    SetupWizardView(SetupState* state, bool isDeveloperModeEnabled, Callbacks callbacks = {},
                    QWidget* parent = nullptr);

    void setDeveloperModeEnabled(bool on);
    bool isDeveloperModeEnabled() const { return m_isDeveloperModeEnabled; }
    // "UI-001" (welcome), "UI-003" (ready) or "UI-002" (scan).
    QString developerCurrentScreen() const;
    QWidget* currentScreen() const { return m_screen; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Screen { welcome, scan, ready };
    Screen selectedScreen() const;
    void updateScreen();
    void updateOverlay();
    void placeOverlay();
    void openDashboard();

    QPointer<SetupState> m_state;
    bool m_isDeveloperModeEnabled;
    Callbacks m_callbacks;
    QWidget* m_screen = nullptr;
    Screen m_shown = Screen::welcome;
    SetupDeveloperFlowControls* m_overlay = nullptr;
};
