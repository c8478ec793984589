// The wizard's screens and shell, driven by clicks and keys, with a fake detection bridge.
#include "AccessibleTree.h"
#include "Appearance.h"
#include "FakeDetectionBridge.h"
#include "SetupButton.h"
#include "SetupDeveloperFlowControls.h"
#include "SetupPalette.h"
#include "SetupProductCard.h"
#include "SetupReadyView.h"
#include "SetupScanRow.h"
#include "SetupScanStatusBadge.h"
#include "SetupScanView.h"
#include "SetupState.h"
#include "SetupText.h"
#include "SetupWelcomeTitleBar.h"
#include "SetupWelcomeView.h"
#include "SetupWizardView.h"
#include "SharedNames.h"
#include "UserDefaults.h"

#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

using Status = SetupCheck::Status;
using Bridge = SetupDetectionObjCBridge;

// Test fixture: init() and cleanup() run around every test slot, while each test builds its own
// state and view through makeWizard, so no test sees another's screens or counters.
class SetupWizardTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Backed by settings.ini in m_dir, which lives as long as the test object, so the file is
    // shared by all tests and init() must clear the setup flag each time.
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<SetupState> m_state;
    // Declared after m_state, which it was built from; cleanup() still resets it explicitly first.
    std::unique_ptr<SetupWizardView> m_view;
    // Counts calls to the openDashboard callback, so tests can assert the dashboard opened exactly
    // once.
    int m_opened = 0;
    // Counts calls to primaryButtonActivated, which can differ from m_opened when activations are
    // swallowed by an already-pressed button.
    int m_activations = 0;

    void makeWizard(bool developer) {
        // Both SetupScanTiming values are one millisecond, keeping any delays the scan uses far
        // below the seconds-long qWaitFor limits used by the tests.
        m_state = std::make_unique<SetupState>(
            m_defaults.get(), SetupScanTiming{std::chrono::milliseconds(1), std::chrono::milliseconds(1)});
        SetupWizardView::Callbacks callbacks;
        callbacks.openDashboard = [this] {
            ++m_opened;
        };
        callbacks.primaryButtonActivated = [this] {
            ++m_activations;
        };
        // Developer mode decides whether the flow-control overlay with its UI-00x screen codes is
        // shown.
        m_view = std::make_unique<SetupWizardView>(m_state.get(), developer, callbacks);
        // Fixed size so pixel and geometry checks, such as the background sample at 600,700, land
        // at known spots.
        m_view->resize(1100, 760);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }
    void activate() {
        // Xvfb has no window manager to activate windows; shortcuts only need Qt's active window.
        QApplication::setActiveWindow(m_view.get());
        QCOMPARE(QApplication::activeWindow(), m_view.get());
    }
    // Returns the first visible child with this object name, or nullptr; hidden widgets are
    // skipped, so a nullptr result is how tests assert that a panel or text is not on screen.
    template <typename T> T* find(const QString& name) const {
        for (T* widget : m_view->findChildren<T*>(name)) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }
    // qobject_cast yields nullptr when the current screen is another type, so QVERIFY(screen<X>())
    // asserts which screen is showing.
    template <typename T> T* screen() const { return qobject_cast<T*>(m_view->currentScreen()); }
    void click(const QString& name) {
        auto* button = find<QAbstractButton>(name);
        QVERIFY2(button, qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Drains the global thread pool, where background scan work may run, then spins the event loop
    // for 30 ms so results queued back to the main thread are delivered. Always returns true so it
    // can sit inside QVERIFY.
    bool waitForCalm() {
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(30);
        return true;
    }

private slots:
    void init() {
        // Installs the fake detection bridge before any state or view exists for this test.
        Bridge::install();
        m_defaults = std::make_unique<UserDefaults>(m_dir.filePath("settings.ini"));
        // Without this, a test that completed setup would leave later tests starting from a
        // completed state instead of the welcome screen.
        m_defaults->remove(DefaultsKey::setupComplete);
        m_opened = 0;
        m_activations = 0;
    }
    void cleanup() {
        // The view was given a raw pointer to the state, so it goes first; the pool is drained
        // before the state is freed so no queued scan work outlives it.
        m_view.reset();
        QThreadPool::globalInstance()->waitForDone();
        m_state.reset();
        // The appearance override is global; resetting it keeps the scheme chosen by palette tests
        // from leaking into later ones.
        Appearance::setOverride(Appearance::Override::None);
    }

    void noOverlayOutsideDeveloperMode() {
        makeWizard(false);
        QVERIFY(screen<SetupWelcomeView>());
        // Without developer mode the overlay is not created or stays hidden, and no visible text
        // may show a UI-00x screen code.
        QVERIFY(!find<SetupDeveloperFlowControls>("setupDeveloperFlowControls"));
        for (SetupText* text : m_view->findChildren<SetupText*>()) {
            if (text->isVisible())
                QVERIFY2(!text->text().startsWith("UI-00"), qPrintable(text->text()));
        }
        // Turning developer mode on at run time must bring the overlay up on the existing view.
        m_view->setDeveloperModeEnabled(true);
        QVERIFY(find<SetupDeveloperFlowControls>("setupDeveloperFlowControls"));
    }

    void developerOverlayStepsThroughTheScreens() {
        makeWizard(true);
        auto* overlay = find<SetupDeveloperFlowControls>("setupDeveloperFlowControls");
        QVERIFY(overlay);
        QCOMPARE(overlay->currentScreen(), "UI-001");
        // Back is disabled on the first screen, so the click below must leave the welcome screen
        // in place.
        QVERIFY(!find<QAbstractButton>("setupDeveloperBackButton")->isEnabled());
        click("setupDeveloperBackButton");
        QVERIFY(screen<SetupWelcomeView>());

        // Forward to the scan screen: fresh queued rows, so the screen starts a real scan.
        click("setupDeveloperNextButton");
        QVERIFY(screen<SetupScanView>());
        QCOMPARE(overlay->currentScreen(), "UI-002");
        QVERIFY(find<QAbstractButton>("setupDeveloperBackButton")->isEnabled());
        // The fake bridge being asked for Project Server proves the scan screen really started a
        // scan, not just a static display.
        QVERIFY(QTest::qWaitFor([] { return Bridge::calls().contains("Project Server"); }, 5000));

        click("setupDeveloperNextButton");
        QVERIFY(screen<SetupReadyView>());
        QCOMPARE(overlay->currentScreen(), "UI-003");
        // On the ready screen the forward button reads Dashboard, because its next step is the
        // dashboard callback rather than another screen.
        QCOMPARE(find<QAbstractButton>("setupDeveloperNextButton")->text(), "Dashboard");
        QCOMPARE(find<SetupText>("setupReadyLibraryCount")->text(), "3");
        QCOMPARE(find<SetupText>("setupReadyBackupLocation")->text(), "/media/DR_BACKUPS");

        click("setupDeveloperNextButton");
        // Forward from the ready screen opens the dashboard but neither leaves the ready screen
        // nor marks setup complete.
        QCOMPARE(m_opened, 1);
        QVERIFY(m_state->isShowingReady());
        QVERIFY(!m_state->isSetupComplete());

        click("setupDeveloperBackButton");
        QVERIFY(screen<SetupScanView>());
        click("setupDeveloperBackButton");
        QVERIFY(screen<SetupWelcomeView>());
        QVERIFY(waitForCalm());
        // The scan started on the scan screen was cancelled by the navigation: it never saved.
        QVERIFY(!Bridge::calls().contains("save"));
        // Going back from the scan screen must cancel its scan, so no save is recorded and
        // scanning stops.
        QVERIFY(!m_state->isScanning());
    }

    void welcomeWinsWhenBothFlagsAreSet() {
        makeWizard(true);
        m_state->showDeveloperReady();
        QVERIFY(screen<SetupReadyView>());
        // load() raises the welcome flag again while the ready flag remains set, and the view must
        // then prefer welcome.
        m_state->load(); // setup not complete: welcome again, ready flag left as it was
        QVERIFY(m_state->isShowingReady() && m_state->isShowingWelcome());
        QVERIFY(screen<SetupWelcomeView>());
        QCOMPARE(m_view->developerCurrentScreen(), "UI-001");
    }

    void returnOnTheWelcomeScreenStartsSetupOnce() {
        // Holding Project Server keeps the scan busy on its first check, so the second Return
        // arrives while the scan screen is already up.
        Bridge::hold("Project Server");
        makeWizard(false);
        activate();
        QTest::keyClick(m_view.get(), Qt::Key_Return);
        QTest::keyClick(m_view.get(), Qt::Key_Return);
        QVERIFY(screen<SetupScanView>());
        QVERIFY(m_state->isScanning());
        // Waits until the scan screen has shown itself, so a second scan it might wrongly start
        // would already be under way before release.
        QTest::qWait(50); // the scan screen's appear rule has run by now
        Bridge::release();
        QVERIFY(QTest::qWaitFor([&] { return m_state->isShowingReady(); }, 10000));
        QVERIFY(waitForCalm());
        // Two Returns still produce one scan and one save: the second key neither restarts setup
        // nor starts a scan from the scan screen.
        QCOMPARE(Bridge::calls().count("Project Server"), 1);
        QCOMPARE(Bridge::calls().count("save"), 1);
        QVERIFY(screen<SetupReadyView>());
    }

    // Keys only, from the welcome screen to the dashboard; on each screen a screen reader finds
    // names on everything it can reach, texts as labels and no symbol names.
    void keyboardAloneFromWelcomeToTheDashboard() {
        // Holding Backup Tools stops the scan on check index 2, giving a stable moment to inspect
        // the running screen.
        Bridge::hold("Backup Tools");
        makeWizard(false);
        activate();
        AccessibleTree::verifyReadable(m_view.get());
        // Keys go to the window handle, so they pass through Qt's own focus and shortcut delivery
        // as a real keypress would.
        QTest::keyClick(m_view->windowHandle(), Qt::Key_Return);
        QVERIFY(screen<SetupScanView>());
        QVERIFY(QTest::qWaitFor([&] { return m_state->checks().at(2).status == Status::checking; }, 5000));
        AccessibleTree::verifyReadable(m_view.get());
        // Only the running row publishes its activity indicator.
        QCOMPARE(AccessibleTree::count(m_view.get(), QStringLiteral("In progress")), 1);
        Bridge::release();
        QVERIFY(QTest::qWaitFor([&] { return screen<SetupReadyView>() != nullptr; }, 10000));
        // Once the scan finishes, no row may still announce itself as in progress.
        QCOMPARE(AccessibleTree::count(m_view.get(), QStringLiteral("In progress")), 0);
        QVERIFY(waitForCalm());
        AccessibleTree::verifyReadable(m_view.get());
        // Return on the ready screen is enough to open the dashboard, completing the keyboard-only
        // path.
        QTest::keyClick(m_view->windowHandle(), Qt::Key_Return);
        QCOMPARE(m_opened, 1);
    }

    void clickingStartRunsOneScanToTheReadyScreen() {
        // The summaryValue of these answers is what the ready screen shows as library count and
        // backup location.
        Bridge::setAnswer("Project Libraries", {{"status", "ok"}, {"summaryValue", "5"}});
        Bridge::setAnswer("Backup Location", {{"status", "ok"}, {"summaryValue", "/srv/kolvane"}});
        makeWizard(false);
        click("setupStartQuickSetupButton");
        QVERIFY(screen<SetupScanView>());
        QVERIFY(QTest::qWaitFor([&] { return screen<SetupReadyView>() != nullptr; }, 10000));
        QCOMPARE(Bridge::calls().count("Project Server"), 1);
        QCOMPARE(find<SetupText>("setupReadyLibraryCount")->text(), "5");
        QCOMPARE(find<SetupText>("setupReadyBackupLocation")->text(), "/srv/kolvane");
    }

    void scanScreenShowsRowsAndRecovery() {
        Bridge::hold("Backup Tools");
        // The held check will fail once released, carrying the display and recovery texts checked
        // below.
        Bridge::setAnswer("Backup Tools", {{"status", "failed"},
                                           {"displayDetail", "Backup tools need attention."},
                                           {"recoveryDetail", "Tools recovery."}});
        makeWizard(false);
        m_state->startQuickSetup();
        auto* view = screen<SetupScanView>();
        QVERIFY(view);
        // Index 2 is Backup Tools; while it is checking, earlier rows are done and later rows are
        // queued.
        QVERIFY(QTest::qWaitFor([&] { return m_state->checks().at(2).status == Status::checking; }, 5000));
        const QList<SetupScanRow*> rows = view->rows();
        QCOMPARE(rows.size(), 5);
        QVERIFY(rows.at(2)->isIndicatorVisible());
        QVERIFY(!rows.at(1)->isIndicatorVisible());
        QCOMPARE(rows.at(2)->findChild<SetupScanStatusBadge*>()->text(), "Checking");
        QCOMPARE(rows.at(3)->findChild<SetupScanStatusBadge*>()->text(), "Queued");
        QCOMPARE(find<SetupText>("setupScanStatusText")->text(), "Project Libraries found.");
        QVERIFY(find<SetupText>("setupScanHint"));
        // The recovery panel exists only after a failure; during a scan the hint shows instead.
        QVERIFY(!find<QWidget>("setupRecoveryPanel"));
        // Four hairlines between five rows, none below the last.
        QCOMPARE(rows.at(4)->y() + rows.at(4)->height(), find<QWidget>("setupScanRows")->height());

        Bridge::release();
        // didScanFail turns true once the failed answer for Backup Tools is processed.
        QVERIFY(QTest::qWaitFor([&] { return m_state->didScanFail(); }, 5000));
        QVERIFY(!rows.at(2)->isIndicatorVisible());
        QCOMPARE(rows.at(2)->findChild<SetupScanStatusBadge*>()->text(), "Needs Attention");
        QVERIFY(find<QWidget>("setupRecoveryPanel"));
        QVERIFY(!find<SetupText>("setupScanHint"));
        QCOMPARE(find<SetupProductCard>("setupProductCard")->statusText(), "Needs Attention");
        QVERIFY(!find<SetupText>("setupAdvancedSetupText"));
        QVERIFY(!find<SetupText>("setupRecoveryDetailText"));

        click("setupAdvancedSetupButton");
        // Advanced setup and technical details are alternatives: opening one closes the other.
        QVERIFY(find<SetupText>("setupAdvancedSetupText"));
        click("setupTechnicalDetailsButton");
        QVERIFY(!find<SetupText>("setupAdvancedSetupText"));
        QCOMPARE(find<SetupText>("setupRecoveryDetailText")->text(), "Tools recovery.");

        // Shown again after a stopped scan, the screen starts nothing by itself.
        const int callsBefore = Bridge::calls().size();
        // Hide and show fire the screen's appear handling again; after a stopped scan it must not
        // call the bridge.
        view->hide();
        view->show();
        QTest::qWait(30);
        QCOMPARE(Bridge::calls().size(), callsBefore);

        Bridge::hold(QString());
        // Running the scan again clears the failure at once, restoring hint and Ready status
        // before the checks rerun.
        click("setupRunScanAgainButton");
        QVERIFY(!find<QWidget>("setupRecoveryPanel"));
        QVERIFY(find<SetupText>("setupScanHint"));
        QCOMPARE(find<SetupProductCard>("setupProductCard")->statusText(), "Ready");
        // The answer for Backup Tools still says failed, so the rerun ends in failure as well.
        QVERIFY(QTest::qWaitFor([&] { return m_state->didScanFail(); }, 5000));
    }

    void cancelSetupReturnsToWelcome() {
        Bridge::hold("Project Libraries");
        makeWizard(false);
        // Marks setup complete first, so the assertion below proves cancelling writes the flag
        // back to false.
        m_state->complete();
        m_state->startQuickSetup();
        // The bridge asked for Project Libraries means the scan is stuck on that held check when
        // Cancel is clicked.
        QVERIFY(QTest::qWaitFor([] { return Bridge::calls().contains("Project Libraries"); }, 5000));
        click("setupCancelSetupButton");
        QVERIFY(screen<SetupWelcomeView>());
        QCOMPARE(m_defaults->value(DefaultsKey::setupComplete), QVariant(false));
        Bridge::release();
        QVERIFY(waitForCalm());
        // Only the two checks started before the cancel reached the bridge; releasing the held one
        // started no further checks and no save.
        QCOMPARE(Bridge::calls().size(), 2);
        QVERIFY(screen<SetupWelcomeView>());
        // Cancelling resets the checks, so the first is waiting again.
        QCOMPARE(m_state->checks().at(0).status, Status::waiting);
    }

    void readyButtonOpensTheDashboardOnce() {
        makeWizard(false);
        m_state->showDeveloperReady();
        auto* ready = screen<SetupReadyView>();
        QVERIFY(ready);
        activate();
        QVERIFY(!find<SetupText>("setupSettingsPlaceholder"));
        // Reviewing settings only reveals a placeholder text; it must not open the dashboard.
        click("setupReviewSettingsButton");
        QVERIFY(find<SetupText>("setupSettingsPlaceholder"));
        QCOMPARE(m_opened, 0);

        auto* primary = find<SetupButton>("setupStartProtectingButton");
        // Clicks through the window, so they land wherever the pointer hits.
        const QPoint centre = primary->mapTo(m_view.get(), primary->rect().center());
        // Both clicks go through the window at the button's centre, so the second lands on
        // whatever the window routes there after the first.
        QTest::mouseClick(m_view->windowHandle(), Qt::LeftButton, {}, centre);
        QTest::mouseClick(m_view->windowHandle(), Qt::LeftButton, {}, centre);
        QTest::keyClick(m_view.get(), Qt::Key_Return);
        QCOMPARE(m_opened, 1);
        // After opening, the primary button stays forced pressed and its press animation settles
        // at 1.0 instead of springing back.
        QVERIFY(primary->isForcedPressed());
        QVERIFY(QTest::qWaitFor([&] { return primary->pressProgress() == 1.0; }, 2000)); // stays pressed
        QVERIFY(ready->isOpeningDashboard());
        // The first click and the Return both activate the button, yet only the first activation
        // opens the dashboard.
        QCOMPARE(m_activations, 2); // the mouse no longer reaches the pressed button; Return does
        QVERIFY(m_state->isShowingReady());
    }

    void readyScreenNamesTheDayOfTheFirstBackup_data() {
        // Rows cover the 02:00 boundary: any time before 02:00 names today, from 02:00 onward
        // names tomorrow, e.g. 01:59:59 gives today and 02:00 gives tomorrow.
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("day");
        QTest::newRow("midnight") << QTime(0, 0) << "today";
        QTest::newRow("a second before") << QTime(1, 59, 59) << "today";
        QTest::newRow("at 02:00") << QTime(2, 0) << "tomorrow";
        QTest::newRow("afternoon") << QTime(15, 0) << "tomorrow";
        QTest::newRow("late evening") << QTime(23, 59, 59) << "tomorrow";
    }
    void readyScreenNamesTheDayOfTheFirstBackup() {
        QFETCH(QTime, time);
        QFETCH(QString, day);
        makeWizard(false);
        m_state->showDeveloperReady();
        auto* ready = screen<SetupReadyView>();
        QVERIFY(ready);
        const QDateTime now(QDate(2026, 12, 17), time);
        // The injected clock fixes the time the ready screen reads, so the day wording depends
        // only on the row's time.
        ready->setClock([now] { return now; });
        QCOMPARE(find<SetupText>("setupReadyStartText")->text(),
                 QString("Automatic backups will start %1 at 02:00.").arg(day));
        QCOMPARE(find<SetupText>("setupReadyBannerText")->text(),
                 QString("Your first automatic backup will run %1 at 02:00.\n"
                         "You can change every setting later in Settings.")
                     .arg(day));
        click("setupReviewSettingsButton");
        QCOMPARE(find<SetupText>("setupSettingsPlaceholder")->text(),
                 "Settings review will be available from Settings.");
    }

    void readyScreenOpensAfreshEachTime() {
        makeWizard(false);
        m_state->showDeveloperReady();
        QTest::mouseClick(find<SetupButton>("setupStartProtectingButton"), Qt::LeftButton);
        QCOMPARE(m_opened, 1);
        // Leaving for the scan screen and coming back must clear the opening-dashboard state so
        // the button works again.
        m_state->showDeveloperScan();
        m_state->showDeveloperReady();
        QVERIFY(!screen<SetupReadyView>()->isOpeningDashboard());
        QTest::mouseClick(find<SetupButton>("setupStartProtectingButton"), Qt::LeftButton);
        QCOMPARE(m_opened, 2);
    }

    void wizardWithoutCallbacksDoesNothing() {
        // Built without callbacks, so clicking the primary and overlay buttons must be harmless
        // and leave the ready screen showing.
        m_state = std::make_unique<SetupState>(m_defaults.get());
        m_view = std::make_unique<SetupWizardView>(m_state.get(), true);
        m_view->show();
        m_state->showDeveloperReady();
        QTest::mouseClick(find<SetupButton>("setupStartProtectingButton"), Qt::LeftButton);
        click("setupDeveloperNextButton");
        QVERIFY(m_state->isShowingReady());
    }

    // Return held down from the welcome screen: its repeats reach neither the scan nor the ready
    // screen, so the ready screen stays until Return is pressed anew.
    void heldReturnStopsAtTheReadyScreen() {
        makeWizard(false);
        activate();
        // keyPress without a release starts the hold; the scan then runs through to the ready
        // screen.
        QTest::keyPress(m_view.get(), Qt::Key_Return);
        QVERIFY(screen<SetupScanView>());
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Every poll sends another auto-repeat Return, so repeats keep arriving during the
                // scan and on the ready screen.
                QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"),
                                 true);
                QApplication::sendEvent(m_view->windowHandle(), &repeat);
                return screen<SetupReadyView>() != nullptr;
            },
            10000));
        // One more repeat after the ready screen appears must not open the dashboard.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
        QApplication::sendEvent(m_view->windowHandle(), &repeat);
        QTest::keyRelease(m_view.get(), Qt::Key_Return);
        QCOMPARE(m_opened, 0);
        // A single save shows the repeats also never restarted setup during the scan.
        QCOMPARE(Bridge::calls().count("save"), 1);
        // Only a fresh press after the release opens the dashboard.
        QTest::keyClick(m_view.get(), Qt::Key_Return);
        QCOMPARE(m_opened, 1);
    }

    // The overlay's forward button sits at the same spot on every screen: a double-click on it
    // is one step, so it never passes the ready screen on the way to the dashboard.
    void doubleClickOnTheOverlayIsOneStep() {
        // Holding Project Server keeps the scan screen up, so the double-click can only advance by
        // navigation.
        Bridge::hold("Project Server");
        makeWizard(true);
        click("setupDeveloperNextButton");
        QVERIFY(screen<SetupScanView>());
        auto* next = find<QAbstractButton>("setupDeveloperNextButton");
        const QPoint spot = next->mapTo(m_view.get(), next->rect().center());
        // One double-click at the forward button's spot on the scan screen moves just to the ready
        // screen.
        QTest::mouseDClick(m_view->windowHandle(), Qt::LeftButton, {}, spot);
        QVERIFY(screen<SetupReadyView>());
        QCOMPARE(m_opened, 0);
        // The same double-click on the ready screen opens the dashboard once, not twice.
        QTest::mouseDClick(m_view->windowHandle(), Qt::LeftButton, {}, spot);
        QCOMPARE(m_opened, 1);
        Bridge::release();
    }

    void paletteFollowsTheScheme_data() {
        // The screen is passed as int because the column needs a type QTest can store; it is cast
        // back to SetupPalette::Screen below.
        QTest::addColumn<int>("screen");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("card");
        QTest::addColumn<QColor>("secondary");
        using S = SetupPalette::Screen;
        QTest::newRow("welcome dark")
            << int(S::welcome) << true << QColor::fromRgbF(0.045f, 0.075f, 0.09f, 0.95f)
            << QColor::fromRgbF(1, 1, 1, 0.72f);
        QTest::newRow("welcome light") << int(S::welcome) << false << QColor::fromRgbF(1, 1, 1, 0.72f)
                                       << QColor::fromRgbF(0, 0, 0, 0.66f);
        QTest::newRow("scan dark") << int(S::scan) << true << QColor::fromRgbF(1, 1, 1, 0.045f)
                                   << QColor::fromRgbF(1, 1, 1, 0.68f);
        QTest::newRow("ready light") << int(S::ready) << false << QColor::fromRgbF(1, 1, 1, 0.72f)
                                     << QColor::fromRgbF(0, 0, 0, 0.62f);
    }
    void paletteFollowsTheScheme() {
        QFETCH(int, screen);
        QFETCH(bool, dark);
        Appearance::setOverride(dark ? Appearance::Override::Dark : Appearance::Override::Light);
        // current() reads the global appearance override set just above.
        const SetupPalette palette = SetupPalette::current(SetupPalette::Screen(screen));
        QTEST(palette.cardColor, "card");
        QTEST(palette.secondaryTextColor, "secondary");
        // The red accent is the same in every row, and the background depends only on the scheme,
        // not on the screen.
        QCOMPARE(palette.redAccent, QColor::fromRgbF(0.94f, 0.08f, 0.10f));
        QCOMPARE(palette.backgroundColor,
                 dark ? QColor::fromRgbF(0.02f, 0.05f, 0.07f) : QColor::fromRgbF(0.94f, 0.96f, 0.97f));
    }

    // A scheme change repaints every screen in its new colours.
    void screensRepaintOnSchemeChange() {
        makeWizard(false);
        Appearance::setOverride(Appearance::Override::Light);
        const QImage light = m_view->grab().toImage();
        Appearance::setOverride(Appearance::Override::Dark);
        const QImage dark = m_view->grab().toImage();
        // The sample point sits in plain background in the 1100 by 760 window, so it must equal
        // the palette's background colour for each scheme.
        QCOMPARE(light.pixel(600, 700), QColor::fromRgbF(0.94f, 0.96f, 0.97f).rgba());
        QCOMPARE(dark.pixel(600, 700), QColor::fromRgbF(0.02f, 0.05f, 0.07f).rgba());
    }

    // What the wizard draws around its screens: no imitation window buttons, and an overlay
    // that takes clicks only on its own bar.
    void titleBarLeavesWindowControlsToTheDesktop() {
        makeWizard(true);
        auto* bar = m_view->findChild<SetupWelcomeTitleBar*>();
        QVERIFY(bar);
        QCOMPARE(bar->height(), 38);
        // Checked in both schemes, since each draws the bar in its own veil colour.
        for (const auto scheme : {Appearance::Override::Light, Appearance::Override::Dark}) {
            Appearance::setOverride(scheme);
            const QImage image = bar->grab().toImage();
            // The leading end, where drawn window buttons would sit, is the bar's veil alone.
            const QColor veil = image.pixelColor(2, image.height() / 2);
            // Every pixel in the leading 90 columns must match the sampled veil, leaving no drawn
            // window buttons.
            for (int x = 0; x < 90; ++x)
                for (int y = 0; y < image.height(); ++y)
                    QVERIFY2(image.pixelColor(x, y) == veil, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        }
    }

    void overlayTakesClicksOnlyOnItsBar() {
        makeWizard(true);
        auto* overlay = m_view->findChild<SetupDeveloperFlowControls*>("setupDeveloperFlowControls");
        QVERIFY(overlay && overlay->isVisible());
        // The bar is 32 high, 48 below the top and 16 from the trailing edge.
        const QRect bar = overlay->geometry();
        QCOMPARE(bar.height(), 32);
        QCOMPARE(bar.top(), 48);
        // QRect::right() is left + width - 1, so the trailing gap is width - 1 - right; with width
        // 1100 and right 1083 that gives 16.
        QCOMPARE(m_view->width() - 1 - bar.right(), 16);
        const auto belongsToOverlay = [overlay](QWidget* widget) {
            return widget && (widget == overlay || overlay->isAncestorOf(widget));
        };
        // Just outside the bar, where its shadow is drawn, clicks reach what lies beneath.
        for (const QPoint outside : {bar.topLeft() - QPoint(0, 6), bar.bottomLeft() + QPoint(4, 6),
                                     bar.topLeft() + QPoint(-6, 10), bar.topRight() + QPoint(6, 10)})
            QVERIFY2(!belongsToOverlay(m_view->childAt(outside)),
                     qPrintable(QStringLiteral("%1,%2").arg(outside.x()).arg(outside.y())));
        // Inside the bar, even one pixel from its corner, hit-testing reaches the overlay.
        QVERIFY(belongsToOverlay(m_view->childAt(bar.center())));
        QVERIFY(belongsToOverlay(m_view->childAt(bar.topLeft() + QPoint(1, 1))));
    }
};

QTEST_MAIN(SetupWizardTest)
#include "tst_setup_wizard.moc"
