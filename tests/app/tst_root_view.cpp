/*
 * Tests how RootView chooses between the setup wizard, the brand transition and the dashboard, and
 * how it presents the legacy dashboard and diagnostics sheets. The choice is driven by the
 * setupComplete and developerMode defaults and by posted notifications. StandInServices hands the
 * view labelled QLabel screens and bare QDialog sheets and counts each one it makes. It also keeps
 * the callbacks the view passes in, so a test can finish the wizard or open the legacy sheet the
 * way those screens would. Window builds, shows and settles a RootView with short fade, engine and
 * transition limits, and init gives every test a fresh scriptless engine and cleared defaults.
 */
#include "BrandTransitionView.h"
#include "NotificationCenter.h"
#include "RootView.h"
#include "RootViewServices.h"
#include "ScriptedEngine.h"
#include "SharedNames.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

namespace {

// Stand-in screens and sheets that record how they were made and used; the first-run state is
// the "setupComplete" default, as the real one keeps it.
class StandInServices : public RootViewServices {
public:
    // Rereads the default into the cached flag, so a value a test wrote before the view loads is
    // what the view sees.
    void loadSetup() override {
        m_isSetupComplete = UserDefaults::standard().boolValue(DefaultsKey::setupComplete);
    }
    // Writes the default before the cache, so afterwards both isSetupComplete() and UserDefaults
    // read true; finishingTheWizardCompletesSetupBehindTheTransition checks both.
    void completeSetup() override {
        UserDefaults::standard().setValue(DefaultsKey::setupComplete, true);
        m_isSetupComplete = true;
    }
    // The tests compare this count to tell a new developer review apart from a refresh of one
    // already shown.
    void showDeveloperWelcome() override { ++welcomes; }
    bool isSetupComplete() const override { return m_isSetupComplete; }

    // The kept callback lets a test call finishWizard() to act as the wizard finishing; the
    // developer flag records the mode the wizard was built in.
    QWidget* makeSetupWizard(std::function<void()> openDashboard, bool developer, QWidget* parent) override {
        finishWizard = std::move(openDashboard);
        wizardDeveloperMode = developer;
        ++wizardsMade;
        return screen(QStringLiteral("standInWizard"), parent);
    }
    // The developer flag is ignored here; the kept callback lets dashboard tests open the legacy
    // sheet the way the dashboard would.
    QWidget* makeDashboard(std::function<void()> openLegacy, bool, QWidget* parent) override {
        openLegacyFromDashboard = std::move(openLegacy);
        ++dashboardsMade;
        return screen(QStringLiteral("standInDashboard"), parent);
    }
    // Every request makes a new QDialog, so the counts tell a reused sheet from a freshly made
    // one.
    QDialog* makeLegacyDashboardSheet(QWidget* parent) override {
        ++legacySheetsMade;
        return sheet(QStringLiteral("standInLegacySheet"), parent);
    }
    QDialog* makeDiagnosticsSheet(QWidget* parent) override {
        ++diagnosticsSheetsMade;
        return sheet(QStringLiteral("standInDiagnosticsSheet"), parent);
    }

    // Both stay empty until the view makes the matching screen; calling one earlier throws
    // std::bad_function_call.
    std::function<void()> finishWizard;
    std::function<void()> openLegacyFromDashboard;
    bool wizardDeveloperMode = false;
    int welcomes = 0, wizardsMade = 0, dashboardsMade = 0, legacySheetsMade = 0, diagnosticsSheetsMade = 0;
    // Read at construction, so the flag is right before loadSetup runs; Window constructs services
    // before view, so a default the test wrote beforehand is seen.
    bool m_isSetupComplete = UserDefaults::standard().boolValue(DefaultsKey::setupComplete);

private:
    // The object name equals the label text, so nameOf() can tell which screen is current; the
    // parent owns the label.
    static QWidget* screen(const QString& name, QWidget* parent) {
        auto* label = new QLabel(name, parent);
        label->setObjectName(name);
        return label;
    }
    static QDialog* sheet(const QString& name, QWidget* parent) {
        auto* dialog = new QDialog(parent);
        dialog->setObjectName(name);
        return dialog;
    }
};

// Returns an empty string when no screen widget is set, so a failed comparison prints a value
// instead of dereferencing null.
QString nameOf(RootView& view) {
    return view.screenWidget() ? view.screenWidget()->objectName() : QString();
}

// The tests check the screen right after this call with no event processing in between, so the
// view reacts to the change within the write.
void setDeveloperMode(bool on) {
    UserDefaults::standard().setValue(DefaultsKey::developerMode, on);
}

// A window with a root view over stand-ins, shown, its start-up task run.
struct Window {
    // services is declared before view, so it is built first and destroyed last, and the view
    // never outlives what it calls. A zero fade makes screen swaps immediate, and the 0.3 s engine
    // limit keeps failing waits short.
    explicit Window(PythonService& service) : view(service, services) {
        view.setFadeMilliseconds(0);
        view.model().setEngineTimeoutSeconds(0.3);
        view.model().brandTransition().setMinimumDurationMilliseconds(50);
        view.resize(1100, 760);
        view.show();
        // The short wait and event processing let the start-up task run, so the launch screen is
        // in place when the constructor returns.
        QTest::qWait(1);
        QCoreApplication::processEvents();
    }
    StandInServices services;
    RootView view;
};

} // namespace

class RootViewTest : public QObject {
    Q_OBJECT

private:
    // Created once for the whole run in initTestCase.
    std::unique_ptr<TestEnvironment> m_environment;
    std::unique_ptr<ScriptedEngine> m_engine;

    PythonService& engine() { return m_engine->service(); }

private slots:
    void initTestCase() { m_environment = std::make_unique<TestEnvironment>(); }

    // A new engine per test keeps one test's engine state, such as a failure, from reaching the
    // next. Removing both keys makes every test start as a first run unless it writes them itself.
    void init() {
        // No engine script: every engine wait fails at its limit.
        m_engine = std::make_unique<ScriptedEngine>();
        UserDefaults::standard().remove(DefaultsKey::setupComplete);
        UserDefaults::standard().remove(DefaultsKey::developerMode);
    }

    // None of the four launches shows the developer welcome. Only complete setup without developer
    // mode launches into the dashboard.
    void launchRouting_data() {
        QTest::addColumn<bool>("setupComplete");
        QTest::addColumn<bool>("developerMode");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("welcomes");
        QTest::newRow("incomplete") << false << false << "standInWizard" << 0;
        QTest::newRow("incomplete, developer") << false << true << "standInWizard" << 0;
        QTest::newRow("complete") << true << false << "standInDashboard" << 0;
        // The review is active from the start, so the refreshes at launch do not reset the wizard.
        QTest::newRow("complete, developer review") << true << true << "standInWizard" << 0;
    }

    void launchRouting() {
        QFETCH(bool, setupComplete);
        QFETCH(bool, developerMode);
        QFETCH(QString, screen);
        QFETCH(int, welcomes);
        UserDefaults::standard().setValue(DefaultsKey::setupComplete, setupComplete);
        setDeveloperMode(developerMode);
        Window window(engine());
        QCOMPARE(nameOf(window.view), screen);
        QCOMPARE(window.services.welcomes, welcomes);
        // Exactly one screen is made at launch, which shows the launch refreshes do not rebuild or
        // replace the first screen.
        QCOMPARE(window.services.wizardsMade + window.services.dashboardsMade, 1);
        // The developer flag is only recorded when a wizard was made, so it is checked only in
        // that case.
        if (screen == "standInWizard")
            QCOMPARE(window.services.wizardDeveloperMode, developerMode);
    }

    // Turning developer mode on over a launched dashboard destroys the dashboard, makes a
    // developer wizard and shows the welcome once.
    void developerModeOnReplacesTheDashboardWithTheWelcome() {
        UserDefaults::standard().setValue(DefaultsKey::setupComplete, true);
        Window window(engine());
        QPointer<QWidget> dashboard = window.view.screenWidget();
        QCOMPARE(nameOf(window.view), QString("standInDashboard"));
        setDeveloperMode(true);
        QCOMPARE(nameOf(window.view), QString("standInWizard"));
        // The QPointer becomes null once the dashboard widget is deleted.
        QVERIFY(!dashboard); // destroyed, so it keeps no timer
        QCOMPARE(window.services.welcomes, 1);
        QCOMPARE(window.services.wizardDeveloperMode, true);
        QCoreApplication::processEvents(); // the wizard's appearance refresh starts nothing new
        QCOMPARE(window.services.welcomes, 1);
    }

    // Once a review is finished, an unrelated defaults write and a posted developer-mode
    // notification leave the dashboard in place. Only turning the mode off and on again starts a
    // second review.
    void finishedReviewDoesNotStartAgain() {
        UserDefaults::standard().setValue(DefaultsKey::setupComplete, true);
        Window window(engine());
        setDeveloperMode(true);
        QCOMPARE(nameOf(window.view), QString("standInWizard"));
        window.services.finishWizard();
        QCOMPARE(window.view.shownScreen(), RootViewModel::Screen::transition);
        // The transition lasts at least 50 ms and the engine wait gives up after 0.3 s, so 5 s
        // leaves a wide margin.
        QTRY_COMPARE_WITH_TIMEOUT(nameOf(window.view), QString("standInDashboard"), 5000);
        QVERIFY(window.view.model().didDismissDeveloperFirstRunReview());
        // An unrelated key is written to show that not every defaults change restarts the review.
        UserDefaults::standard().setValue(QStringLiteral("unrelated"), 1);
        NotificationCenter::defaultCenter().post(NotificationName::setupDeveloperModeDidChange);
        QCOMPARE(nameOf(window.view), QString("standInDashboard"));
        QCOMPARE(window.services.welcomes, 1);
        // Off and on again is a new review from the welcome screen.
        setDeveloperMode(false);
        setDeveloperMode(true);
        QCOMPARE(nameOf(window.view), QString("standInWizard"));
        QCOMPARE(window.services.welcomes, 2);
    }

    // Turning developer mode off mid-review swaps straight to the dashboard; the spy stays empty
    // because the brand transition never changes its active state.
    void developerModeOffDuringReviewShowsTheDashboardAtOnce() {
        UserDefaults::standard().setValue(DefaultsKey::setupComplete, true);
        setDeveloperMode(true);
        Window window(engine());
        QCOMPARE(nameOf(window.view), QString("standInWizard"));
        QSignalSpy transitions(&window.view.model().brandTransition(), &BrandTransition::activeChanged);
        setDeveloperMode(false);
        QCOMPARE(nameOf(window.view), QString("standInDashboard"));
        QVERIFY(transitions.isEmpty());
        QVERIFY(!window.view.model().isDeveloperFirstRunReviewActive());
    }

    // Setup is marked complete while the transition still covers the window, and the dashboard is
    // made only when the transition ends.
    void finishingTheWizardCompletesSetupBehindTheTransition() {
        Window window(engine());
        QCOMPARE(nameOf(window.view), QString("standInWizard"));
        window.services.finishWizard();
        QVERIFY(qobject_cast<BrandTransitionView*>(window.view.screenWidget()));
        // Polled, because completion happens only after events are processed.
        QTRY_VERIFY(window.services.isSetupComplete());
        QVERIFY(UserDefaults::standard().boolValue(DefaultsKey::setupComplete));
        // Setup is complete but the transition still covers the window.
        QCOMPARE(window.view.shownScreen(), RootViewModel::Screen::transition);
        QCOMPARE(window.services.dashboardsMade, 0);
        QTRY_COMPARE_WITH_TIMEOUT(nameOf(window.view), QString("standInDashboard"), 5000);
        QCOMPARE(window.services.dashboardsMade, 1);
    }

    // With a 1 s engine limit and no script, the dashboard still arrives, only after at least 1000
    // ms, and the engine ends in its failed state.
    void engineThatNeverStartsStillLeadsToTheDashboard() {
        Window window(engine());
        window.view.model().setEngineTimeoutSeconds(1.0);
        QElapsedTimer clock;
        clock.start();
        window.services.finishWizard();
        QTRY_COMPARE_WITH_TIMEOUT(nameOf(window.view), QString("standInDashboard"), 10000);
        // On failure the message shows the elapsed milliseconds.
        QVERIFY2(clock.elapsed() >= 1000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(engine().state().isFailed());
    }

    void sheetsOverAnyScreen_data() {
        QTest::addColumn<QString>("screen");
        QTest::newRow("wizard") << "wizard";
        QTest::newRow("transition") << "transition";
        QTest::newRow("dashboard") << "dashboard";
    }

    // Each case posts both sheet requests over a different current screen and expects both sheets
    // presented, the legacy one window-modal.
    void sheetsOverAnyScreen() {
        QFETCH(QString, screen);
        // Only the dashboard case marks setup complete; the wizard and transition cases launch
        // into the wizard.
        UserDefaults::standard().setValue(DefaultsKey::setupComplete, screen == "dashboard");
        Window window(engine());
        if (screen == "transition") {
            // A 60 s minimum keeps the transition on screen for the rest of this case.
            window.view.model().brandTransition().setMinimumDurationMilliseconds(60000);
            window.services.finishWizard();
            QCOMPARE(window.view.shownScreen(), RootViewModel::Screen::transition);
        }
        // The spy is made after launch, so it counts only engine state changes caused by the sheet
        // requests.
        QSignalSpy states(&engine(), &PythonService::stateChanged);
        NotificationCenter::defaultCenter().post(NotificationName::openLegacyDashboard);
        NotificationCenter::defaultCenter().post(NotificationName::runSystemDiagnostics);
        QVERIFY(window.view.legacyDashboardSheet());
        QVERIFY(window.view.diagnosticsSheet());
        QVERIFY(window.view.legacyDashboardSheet()->isVisible());
        QCOMPARE(window.view.legacyDashboardSheet()->windowModality(), Qt::WindowModal);
        QVERIFY(window.view.model().isLegacyDashboardPresented());
        QVERIFY(window.view.model().isDiagnosticsPresented());
        // Opening the legacy dashboard makes sure the engine runs.
        QVERIFY(!states.isEmpty());
    }

    // A second diagnostics request while the sheet is open keeps the same dialog and never calls
    // the factory again.
    void secondDiagnosticsRequestChangesNothing() {
        Window window(engine());
        NotificationCenter::defaultCenter().post(NotificationName::runSystemDiagnostics);
        QPointer<QDialog> first = window.view.diagnosticsSheet();
        NotificationCenter::defaultCenter().post(NotificationName::runSystemDiagnostics);
        // first.data() is null if the dialog was deleted, so a replaced sheet also fails this
        // comparison.
        QCOMPARE(window.view.diagnosticsSheet(), first.data());
        QCOMPARE(window.services.diagnosticsSheetsMade, 1);
    }

    // Rejecting the sheet clears both the model flag and the view's pointer, and the next request
    // makes a second sheet, raising the count to 2.
    void dismissingASheetClearsItsFlag() {
        UserDefaults::standard().setValue(DefaultsKey::setupComplete, true);
        Window window(engine());
        window.services.openLegacyFromDashboard();
        QPointer<QDialog> sheet = window.view.legacyDashboardSheet();
        QVERIFY(sheet);
        sheet->reject();
        QVERIFY(!window.view.model().isLegacyDashboardPresented());
        QVERIFY(!window.view.legacyDashboardSheet());
        // A new request presents a new sheet.
        NotificationCenter::defaultCenter().post(NotificationName::openLegacyDashboard);
        QVERIFY(window.view.legacyDashboardSheet());
        QCOMPARE(window.services.legacySheetsMade, 2);
    }

    // With a 300 ms fade, the transition widget still exists after the dashboard becomes current,
    // and it is deleted within 3 s.
    void transitionFadesOutOverTheDashboard() {
        Window window(engine());
        window.view.setFadeMilliseconds(300);
        window.services.finishWizard();
        QPointer<QWidget> transition = window.view.screenWidget();
        QTRY_COMPARE_WITH_TIMEOUT(nameOf(window.view), QString("standInDashboard"), 5000);
        // The dashboard is in place while the transition screen fades out above it.
        QVERIFY(transition);
        // Polled until the QPointer goes null, which happens when the faded-out transition widget
        // is deleted.
        QTRY_VERIFY_WITH_TIMEOUT(!transition, 3000);
    }
};

// Supplies main, which creates the application object and runs each private slot, calling init
// before every test function.
QTEST_MAIN(RootViewTest)
#include "tst_root_view.moc"
