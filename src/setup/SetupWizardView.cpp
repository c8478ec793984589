/*
 * Hosts one setup screen at a time, chosen from the setup state's welcome and ready flags, and
 * rebuilds it when either flag's change signal reaches updateScreen. In developer mode, an overlay
 * with back and forward buttons drives the state directly. After each update the overlay is
 * relabelled, placed again and raised above the screen. The state is held through a guarded
 * pointer, so calls into it first check that it still exists.
 */
#include "SetupWizardView.h"

#include "SetupDeveloperFlowControls.h"
#include "SetupReadyView.h"
#include "SetupScanView.h"
#include "SetupScreenLayout.h"
#include "SetupState.h"
#include "SetupWelcomeView.h"

#include <QAbstractButton>
#include <QEvent>
#include <QVBoxLayout>

using SetupScreenLayout::localized;

namespace {

// Drops the second press of a double-click: the overlay's forward button is at the same spot
// on every screen, so a double-click would step from the scan screen past the ready screen
// straight into the dashboard.
class DoubleClickFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Returning true for a double-click consumes it before the button sees it; every other
        // event passes to the base filter.
        return event->type() == QEvent::MouseButtonDblClick || QObject::eventFilter(watched, event);
    }
};

} // namespace

SetupWizardView::SetupWizardView(SetupState* state, bool isDeveloperModeEnabled, Callbacks callbacks,
                                 QWidget* parent)
    : QWidget(parent), m_state(state), m_isDeveloperModeEnabled(isDeveloperModeEnabled),
      m_callbacks(std::move(callbacks)) {
    setObjectName(QStringLiteral("setupWizardView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_overlay = new SetupDeveloperFlowControls(
        [this] {
            if (m_state)
                m_state->developerGoBack();
        },
        [this] {
            if (m_state)
                m_state->developerGoForward([this] { openDashboard(); });
        },
        this);
    // The filter is parented to the overlay, so it lives as long as the buttons. It is installed
    // only on the buttons that exist at this moment.
    auto* filter = new DoubleClickFilter(m_overlay);
    for (QAbstractButton* button : m_overlay->findChildren<QAbstractButton*>())
        button->installEventFilter(filter);
    connect(state, &SetupState::isShowingWelcomeChanged, this, &SetupWizardView::updateScreen);
    connect(state, &SetupState::isShowingReadyChanged, this, &SetupWizardView::updateScreen);
    // The first call runs with m_screen null, so it always builds a screen.
    updateScreen();
}

void SetupWizardView::setDeveloperModeEnabled(bool on) {
    m_isDeveloperModeEnabled = on;
    updateOverlay();
}

SetupWizardView::Screen SetupWizardView::selectedScreen() const {
    // A missing state falls back to welcome. The welcome flag wins over the ready flag whatever
    // the ready flag says.
    if (!m_state || m_state->isShowingWelcome())
        return Screen::welcome;
    return m_state->isShowingReady() ? Screen::ready : Screen::scan;
}

QString SetupWizardView::developerCurrentScreen() const {
    switch (selectedScreen()) {
    case Screen::welcome:
        return QStringLiteral("UI-001");
    case Screen::ready:
        return QStringLiteral("UI-003");
    case Screen::scan:
        break;
    }
    return QStringLiteral("UI-002");
}

void SetupWizardView::updateScreen() {
    const Screen wanted = selectedScreen();
    // The same screen stays with its own state; only the overlay is refreshed.
    if (m_screen && wanted == m_shown) {
        updateOverlay();
        return;
    }
    // A screen's own state starts anew each time it is selected.
    if (m_screen) {
        m_screen->hide();
        // Hiding first makes the old screen vanish at once; deleteLater waits for control to
        // return to the event loop, since this may run inside a signal raised from that screen's
        // own code.
        m_screen->deleteLater();
    }
    m_shown = wanted;
    switch (wanted) {
    case Screen::welcome:
        m_screen = new SetupWelcomeView(
            [this] {
                if (m_state)
                    m_state->startQuickSetup();
            },
            this);
        break;
    case Screen::scan:
        m_screen = new SetupScanView(m_state, this);
        break;
    case Screen::ready:
        m_screen = new SetupReadyView(
            m_state, [this] { openDashboard(); }, m_callbacks.primaryButtonActivated, this);
        break;
    }
    layout()->addWidget(m_screen);
    m_screen->show();
    updateOverlay();
}

void SetupWizardView::updateOverlay() {
    m_overlay->setVisible(m_isDeveloperModeEnabled);
    if (!m_isDeveloperModeEnabled || !m_state)
        return;
    const Screen screen = selectedScreen();
    // Back is enabled except on welcome; forward reads "Dashboard" on the ready screen and "Next"
    // otherwise.
    m_overlay->setScreen(developerCurrentScreen(), screen != Screen::welcome,
                         screen == Screen::ready ? localized("Dashboard") : localized("Next"));
    placeOverlay();
    // Raising is needed because each new screen is added after the overlay and would otherwise
    // cover it.
    m_overlay->raise();
}

void SetupWizardView::placeOverlay() {
    // The bar sits 48 below the top and 16 from the trailing edge.
    m_overlay->adjustSize();
    // For a 1000-wide view and a 200-wide overlay, x = 1000 - 16 - 200 = 784.
    m_overlay->move(width() - 16 - m_overlay->width(), 48);
}

void SetupWizardView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeOverlay();
}

void SetupWizardView::openDashboard() {
    if (m_callbacks.openDashboard)
        m_callbacks.openDashboard();
}
