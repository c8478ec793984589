/*
 * Keeps one screen widget in step with RootViewModel. Each changed signal runs sync, which
 * replaces the screen when the model's screen differs from the one shown. It then opens a sheet
 * for each presented flag that has none open. Screens and sheets come from RootViewServices.
 * Dismissing a sheet writes its flag back to the model, so state flows both ways. The model starts
 * up once, from the event loop, after the first show.
 */
#include "RootView.h"

#include "BrandTransitionView.h"
#include "NotificationCenter.h"
#include "RootViewServices.h"
#include "SharedNames.h"
#include "UserDefaults.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

RootView::RootView(PythonService& pythonService, RootViewServices& services, QWidget* parent)
    : QWidget(parent), m_services(services), m_model(pythonService, services) {
    setObjectName(QStringLiteral("rootView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    connect(&m_model, &RootViewModel::changed, this, &RootView::sync);
    connect(&UserDefaults::standard(), &UserDefaults::changed, &m_model,
            &RootViewModel::refreshDeveloperMode);
    connect(&NotificationCenter::defaultCenter(), &NotificationCenter::posted, this,
            &RootView::notificationPosted);

    // The first screen is built from the model's state before startUp has loaded setup. Sync
    // replaces it if the loaded state asks for another screen.
    m_shownScreen = m_model.screen();
    m_shownDeveloperMode = m_model.isDeveloperModeEnabled();
    m_screen = makeScreen(m_shownScreen);
    layout->addWidget(m_screen);
}

RootView::RootView(PythonService& pythonService, std::unique_ptr<RootViewServices> services, QWidget* parent)
    : RootView(pythonService, *services, parent) {
    // The delegated constructor already bound m_services to *services. Moving the pointer keeps
    // that reference valid, because the pointed-to object does not move.
    m_ownedServices = std::move(services);
}

RootView::~RootView() {
    // Screens and sheets go before the services whose state objects they observe.
    delete m_legacySheet;
    // The services in m_ownedServices are destroyed only after this body. Deleting a null QPointer
    // does nothing, so a screen or sheet that is already gone is skipped.
    delete m_diagnosticsSheet;
    delete m_fadingScreen;
    delete m_screen;
}

void RootView::notificationPosted(const QString& name) {
    if (name == NotificationName::setupDeveloperModeDidChange)
        m_model.refreshDeveloperMode();
    else if (name == NotificationName::openLegacyDashboard)
        m_model.openLegacyDashboard();
    else if (name == NotificationName::runSystemDiagnostics)
        m_model.setDiagnosticsPresented(true);
}

void RootView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_hasAppeared)
        return;
    m_hasAppeared = true;
    // Deferred to the event loop so the window is on screen before startUp runs. The flag stops a
    // hide and a second show from starting up again.
    QTimer::singleShot(0, this, [this] { m_model.startUp(); });
}

void RootView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_fadingScreen)
        m_fadingScreen->setGeometry(rect());
}

void RootView::sync() {
    syncScreen();
    syncSheets();
}

void RootView::syncScreen() {
    const RootViewModel::Screen wanted = m_model.screen();
    // The same screen stays in place and is only told of a changed developer switch. A screen
    // widget that was destroyed elsewhere leaves m_screen null, and that case falls through to a
    // rebuild.
    if (wanted == m_shownScreen && m_screen) {
        if (m_shownDeveloperMode != m_model.isDeveloperModeEnabled()) {
            m_shownDeveloperMode = m_model.isDeveloperModeEnabled();
            m_services.setDeveloperModeEnabled(m_screen, m_shownDeveloperMode);
        }
        return;
    }
    QWidget* old = m_screen;
    // This is read before m_shownScreen is overwritten. For example, transition to dashboard
    // fades, while wizard to dashboard deletes the old screen at once.
    const bool endsTransition = m_shownScreen == RootViewModel::Screen::transition;
    m_shownScreen = wanted;
    m_shownDeveloperMode = m_model.isDeveloperModeEnabled();
    m_screen = makeScreen(wanted);
    // The new screen enters the layout before the old one leaves it, so the fading screen covers a
    // widget already in place.
    layout()->addWidget(m_screen);
    if (old) {
        layout()->removeWidget(old);
        // The end of a transition is a cross-fade; the other switches are immediate.
        if (endsTransition && m_fadeMs > 0)
            fadeOut(old);
        else
            delete old;
    }
}

QWidget* RootView::makeScreen(RootViewModel::Screen screen) {
    // The screens' callbacks hold a guarded pointer, so a callback run after the model is gone
    // does nothing.
    QPointer<RootViewModel> model(&m_model);
    switch (screen) {
    case RootViewModel::Screen::transition:
        return new BrandTransitionView(this);
    case RootViewModel::Screen::wizard: {
        QWidget* wizard = m_services.makeSetupWizard(
            [model] {
                if (model)
                    model->openDashboardFromFirstRun();
            },
            m_model.isDeveloperModeEnabled(), this);
        // The wizard coming into view re-reads the developer switch.
        QTimer::singleShot(0, &m_model, &RootViewModel::refreshDeveloperMode);
        return wizard;
    }
    case RootViewModel::Screen::dashboard:
        return m_services.makeDashboard(
            [model] {
                if (model)
                    model->openLegacyDashboard();
            },
            m_model.isDeveloperModeEnabled(), this);
    }
    return nullptr;
}

void RootView::fadeOut(QWidget* transitionScreen) {
    // Only one screen fades at a time; a second fade deletes the previous one at once.
    delete m_fadingScreen;
    m_fadingScreen = transitionScreen;
    // The screen stays a child of this view but is out of the layout. resizeEvent keeps it sized
    // to the whole view, and raise puts it over the new screen.
    transitionScreen->setParent(this);
    transitionScreen->setGeometry(rect());
    transitionScreen->show();
    transitionScreen->raise();
    auto* effect = new QGraphicsOpacityEffect(transitionScreen);
    effect->setOpacity(1.0);
    transitionScreen->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", transitionScreen);
    fade->setDuration(m_fadeMs);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    // The effect and the animation are children of the screen, so deleting the screen at the end
    // removes them too.
    connect(fade, &QPropertyAnimation::finished, transitionScreen, &QObject::deleteLater);
    fade->start();
}

void RootView::syncSheets() {
    // The null check stops a second sheet while one is open. If a sheet is destroyed some other
    // way, the QPointer reads null and a later sync presents a new one.
    if (m_model.isLegacyDashboardPresented() && !m_legacySheet)
        m_legacySheet = present(m_services.makeLegacyDashboardSheet(this), [this] {
            m_legacySheet = nullptr;
            m_model.setLegacyDashboardPresented(false);
        });
    if (m_model.isDiagnosticsPresented() && !m_diagnosticsSheet)
        m_diagnosticsSheet = present(m_services.makeDiagnosticsSheet(this), [this] {
            m_diagnosticsSheet = nullptr;
            m_model.setDiagnosticsPresented(false);
        });
}

QDialog* RootView::present(QDialog* sheet, std::function<void()> dismissed) {
    // Window-modal blocks only this window, and open returns at once instead of running a nested
    // loop.
    sheet->setWindowModality(Qt::WindowModal);
    connect(sheet, &QDialog::finished, this, [sheet, dismissed = std::move(dismissed)] {
        // Gone from the view at once, so that a new request presents a new sheet.
        sheet->setParent(nullptr);
        sheet->deleteLater();
        // The flag is reset last. The changed signal it emits then finds the view's pointer
        // already null.
        dismissed();
    });
    sheet->open();
    return sheet;
}
