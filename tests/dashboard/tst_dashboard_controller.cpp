// The dashboard's actions and passive refresh over a real store in a temporary shared tools
// folder, with the real engine stand-in launched by the engine host (or none at all).
#include "DashboardFixture.h"
#include "NativeDashboardController.h"
#include "NotificationCenter.h"
#include "SharedNames.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Counts occurrences of `part` in `text`; used to count reload lines in the log.
int countOf(const QString& text, const QString& part) {
    return int(text.count(part));
}

} // namespace

// The class shares one fixture and one started engine across all tests; init rewrites the two
// libraries, deletes the log, clears the banner and makes a fresh controller before each test.
class DashboardControllerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DashboardFixture> m_fixture;
    // Recreated before each test, so no test inherits another's baseline signature.
    std::unique_ptr<NativeDashboardController> m_controller;

    NativeDashboardStore& store() { return *m_fixture->store(); }
    // Texts and tones of every non-empty action message the store publishes, in order; a cleared
    // message is not recorded.
    QStringList m_banners;
    QList<NativeDashboardTone> m_tones;

    // Uses a 20 s engine timeout so slow engine answers don't fail tests that expect success.
    void newController() {
        m_controller = std::make_unique<NativeDashboardController>(m_fixture->engine(), &store());
        m_controller->setEngineTimeoutSeconds(20);
        m_banners.clear();
        m_tones.clear();
        // The controller is the connection's context, so replacing the controller drops the old
        // connection and messages are not recorded twice.
        connect(&store(), &NativeDashboardStore::actionMessageChanged, m_controller.get(), [this] {
            if (store().actionMessage()) {
                m_banners.append(store().actionMessage()->text);
                m_tones.append(store().actionMessage()->tone);
            }
        });
    }
    void writeLibraries(const QJsonArray& libraries) { QVERIFY(DashboardFixture::writeLibraries(libraries)); }
    // What the engine writes when it ran a backup of the library at `position`.
    void finishBackupInFile(int position, const QString& status, const QString& error = {}) {
        QJsonObject root = TestFiles::readJson(NativeDashboardStore::configurationURL());
        QJsonArray libraries = root.value("libraries").toArray();
        QJsonObject entry = libraries.at(position).toObject();
        entry.insert("last_backup_status", status);
        entry.insert("last_backup_status_at", "2026-12-17 03:00:00");
        entry.insert("last_backup_error", error);
        libraries.replace(position, entry);
        root.insert("libraries", libraries);
        QVERIFY(TestFiles::writeJson(NativeDashboardStore::configurationURL(), root));
    }
    // Counts scheduled passive reloads logged since init deleted the log.
    int passiveReloads() const {
        return countOf(DashboardFixture::logText(),
                       "Dashboard reload started: context=passive_scheduled_refresh");
    }

private slots:
    void initTestCase() {
        m_fixture = std::make_unique<DashboardFixture>();
        // The engine is started once for the class; init checks before each test that it is still
        // running.
        QVERIFY(m_fixture->startEngine());
    }
    void cleanupTestCase() {
        m_controller.reset();
        m_fixture.reset();
    }
    void init() {
        QVERIFY(m_fixture->engine()->state().isRunning());
        // Both libraries start without any backup status, so neither contributes a backup event
        // yet.
        writeLibraries({DashboardFixture::library("alpha_library", m_fixture->folder("alpha")),
                        DashboardFixture::library("beta_library", m_fixture->folder("beta"))});
        QFile::remove(NativeDashboardStore::nativeDashboardLogURL());
        store().assignActionMessage(std::nullopt);
        newController();
    }

    // Passive refresh ----------------------------------------------------------------------

    void firstPassiveRefreshOnlyTakesTheBaseline() {
        // The file already shows a finished backup, yet the first passive refresh has no baseline:
        // it only records the current signature, announces nothing and reloads exactly once.
        finishBackupInFile(0, "success");
        m_controller->refreshDashboardForBackupEvents(NativeDashboardController::scheduledRefreshSource);
        QVERIFY(m_controller->hasInitializedBackupEventSignature());
        QCOMPARE(m_controller->lastKnownBackupEventSignature(), m_controller->currentBackupEventSignature());
        QVERIFY(!m_controller->lastKnownBackupEventSignature().isEmpty());
        QVERIFY(m_banners.isEmpty());
        QCOMPARE(passiveReloads(), 1);
    }

    // Only libraries with an event enter the signature, joined by "||" in library order: with just
    // beta finished the signature equals beta's alone, and once alpha fails, alpha's part comes
    // first.
    void signatureLeavesOutLibrariesWithoutEvents() {
        finishBackupInFile(1, "success");
        store().load("dashboard");
        const QString beta = store().libraries().at(1).backupEventSignature();
        QVERIFY(!beta.isEmpty());
        QCOMPARE(m_controller->currentBackupEventSignature(), beta);
        finishBackupInFile(0, "failed", "boom");
        store().load("dashboard");
        QCOMPARE(m_controller->currentBackupEventSignature(),
                 store().libraries().at(0).backupEventSignature() + "||" + beta);
    }

    // A backup the engine runs on its own: seen running, then finished, announced once.
    void automaticBackupIsAnnouncedOnce_data() {
        // Each row gives the final status and error the engine writes, and the banner text and
        // tone expected; the third row shows an error text turns even a success into attention.
        QTest::addColumn<QString>("finalStatus");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("text");
        QTest::addColumn<NativeDashboardTone>("tone");
        QTest::newRow("success") << "success"
                                 << ""
                                 << "Automatic backup completed." << NativeDashboardTone::success;
        QTest::newRow("failed status") << "failed"
                                       << ""
                                       << "Backup needs attention." << NativeDashboardTone::attention;
        QTest::newRow("error text") << "success"
                                    << "disk full"
                                    << "Backup needs attention." << NativeDashboardTone::attention;
    }
    void automaticBackupIsAnnouncedOnce() {
        QFETCH(QString, finalStatus);
        QFETCH(QString, error);
        QFETCH(QString, text);
        QFETCH(NativeDashboardTone, tone);
        store().load("dashboard");
        // Baseline taken before the engine's run so that the run is the only change.
        m_controller->recordCurrentBackupEventSignature();

        // A library seen running moves the baseline to the new signature without any banner.
        finishBackupInFile(0, "running");
        m_controller->refreshDashboardForBackupEvents(NativeDashboardController::scheduledRefreshSource);
        QVERIFY(m_banners.isEmpty());
        QCOMPARE(m_controller->lastKnownBackupEventSignature(), m_controller->currentBackupEventSignature());

        // The finished run is announced when the application becomes active, with the text and
        // tone of the row.
        finishBackupInFile(0, finalStatus, error);
        m_controller->refreshDashboardForBackupEvents(NativeDashboardController::becameActiveSource);
        QCOMPARE(m_banners, QStringList{text});
        QCOMPARE(m_tones, QList<NativeDashboardTone>{tone});
        QVERIFY(!store().actionMessage()->technicalDetails);
        // Assigned directly: no banner line in the log.
        QVERIFY(!DashboardFixture::logText().contains("Dashboard banner set"));
        QVERIFY(DashboardFixture::logText().contains("Dashboard reload started: context=app_became_active"));

        // A second refresh over the same signature must not announce the run again.
        m_controller->refreshDashboardForBackupEvents(NativeDashboardController::scheduledRefreshSource);
        QCOMPARE(m_banners.size(), 1);
    }

    // Beta's earlier failure stays in the file, so even though the new event is alpha's success
    // the banner asks for attention.
    void failureElsewhereTurnsTheMessage() {
        finishBackupInFile(1, "failed", "earlier failure");
        store().load("dashboard");
        m_controller->recordCurrentBackupEventSignature();
        finishBackupInFile(0, "success");
        m_controller->refreshDashboardForBackupEvents(NativeDashboardController::scheduledRefreshSource);
        QCOMPARE(m_banners, QStringList{"Backup needs attention."});
    }

    // Alpha keeps the same status, time and error as the baseline while its folder, backup time
    // and interval change; since none of these are event fields, the passive refresh stays silent.
    void otherChangesAreNotAnnounced() {
        finishBackupInFile(0, "success");
        store().load("dashboard");
        m_controller->recordCurrentBackupEventSignature();
        writeLibraries({DashboardFixture::library("alpha_library", m_fixture->folder("elsewhere"),
                                                  {{"last_backup_status", "success"},
                                                   {"last_backup_status_at", "2026-12-17 03:00:00"},
                                                   {"last_backup_error", ""},
                                                   {"backup_time", "04:30"},
                                                   {"interval_seconds", 604800}}),
                        DashboardFixture::library("beta_library", m_fixture->folder("beta"))});
        m_controller->refreshDashboardForBackupEvents(NativeDashboardController::scheduledRefreshSource);
        QVERIFY(m_banners.isEmpty());
    }

    // With an engine host that cannot start, neither a scheduled refresh nor becoming active
    // reloads or takes a baseline.
    void nothingHappensWhileTheEngineIsNotRunning() {
        DashboardFixture stopped(false);
        NativeDashboardController controller(stopped.engine(), stopped.store());
        QFile::remove(NativeDashboardStore::nativeDashboardLogURL());
        controller.refreshDashboardForBackupEvents(NativeDashboardController::scheduledRefreshSource);
        controller.applicationStateChanged(Qt::ApplicationActive);
        QVERIFY(!controller.hasInitializedBackupEventSignature());
        QVERIFY(!DashboardFixture::logText().contains("Dashboard reload started"));
    }

    void timerAndActivationDriveThePassiveRefresh() {
        // A 30 ms interval lets the timer fire several times within the 5 s wait.
        m_controller->setPassiveRefreshIntervalMs(30);
        QCOMPARE(passiveReloads(), 0);
        m_controller->startObserving();
        QTRY_VERIFY_WITH_TIMEOUT(passiveReloads() >= 2, 5000);
        m_controller->stopObserving();
        const int seen = passiveReloads();
        // 150 ms is five intervals, long enough to show the timer stopped with stopObserving.
        QTest::qWait(150);
        QCOMPARE(passiveReloads(), seen);

        // Only becoming active, not going inactive, triggers the became-active reload.
        m_controller->applicationStateChanged(Qt::ApplicationInactive);
        QVERIFY(!DashboardFixture::logText().contains("context=app_became_active"));
        m_controller->applicationStateChanged(Qt::ApplicationActive);
        QVERIFY(DashboardFixture::logText().contains("context=app_became_active"));
    }

    // Add-library notifications ------------------------------------------------------------

    void notificationsOpenTheAddSheetOnlyWhileObserving() {
        // Notifications are ignored until startObserving and after stopObserving; the "and scan"
        // one emits true and sets the auto-start flag, the plain one emits false and clears it,
        // and the diagnostics one emits nothing.
        QSignalSpy requests(m_controller.get(), &NativeDashboardController::addLibraryRequested);
        NotificationCenter::defaultCenter().post(NotificationName::openNativeAddProjectLibraryAndScan);
        QCOMPARE(requests.count(), 0);
        m_controller->startObserving();
        NotificationCenter::defaultCenter().post(NotificationName::openNativeAddProjectLibraryAndScan);
        QVERIFY(m_controller->shouldAutoStartAddLibraryScan());
        NotificationCenter::defaultCenter().post(NotificationName::openNativeAddProjectLibrary);
        NotificationCenter::defaultCenter().post(NotificationName::runSystemDiagnostics);
        QCOMPARE(requests.count(), 2);
        QCOMPARE(requests.at(0).at(0).toBool(), true);
        QCOMPARE(requests.at(1).at(0).toBool(), false);
        QVERIFY(!m_controller->shouldAutoStartAddLibraryScan());
        m_controller->stopObserving();
        NotificationCenter::defaultCenter().post(NotificationName::openNativeAddProjectLibrary);
        QCOMPARE(requests.count(), 2);
    }

    // Actions against the engine -----------------------------------------------------------

    void refreshReloadsAndTakesABaseline() {
        // An explicit refresh reloads both libraries and takes a baseline without announcing the
        // backup already in the file.
        finishBackupInFile(0, "success");
        QCoro::waitFor(m_controller->refreshDashboard());
        QCOMPARE(store().libraries().size(), 2);
        QVERIFY(m_controller->hasInitializedBackupEventSignature());
        QCOMPARE(m_controller->lastKnownBackupEventSignature(), m_controller->currentBackupEventSignature());
        QVERIFY(m_banners.isEmpty());
    }

    // Removing a library or saving one in a sheet changes the signature; neither is an
    // automatic backup.
    void removalIsNotAnnounced() {
        // After the removal banner, a passive refresh adds no banner although the signature
        // changed.
        finishBackupInFile(0, "success");
        QCoro::waitFor(m_controller->refreshDashboard());
        QCoro::waitFor(m_controller->removeProjectLibrary(store().libraries().at(0)));
        QCOMPARE(store().libraries().size(), 1);
        QCOMPARE(m_banners.last(),
                 QStringLiteral("Project Library removed. Existing backup files were not deleted."));
        const qsizetype shown = m_banners.size();
        m_controller->refreshDashboardForBackupEvents(NativeDashboardController::scheduledRefreshSource);
        QCOMPARE(m_banners.size(), shown);
    }

    // Renaming the library changes the file outside an engine run.
    void savedSheetIsNotAnnounced() {
        finishBackupInFile(0, "success");
        QCoro::waitFor(m_controller->refreshDashboard());
        // What an edit sheet's save does to the file: the library is renamed.
        QJsonObject root = TestFiles::readJson(NativeDashboardStore::configurationURL());
        QJsonArray libraries = root.value("libraries").toArray();
        QJsonObject entry = libraries.at(0).toObject();
        entry.insert("dbname", "alpha_renamed");
        libraries.replace(0, entry);
        root.insert("libraries", libraries);
        QVERIFY(TestFiles::writeJson(NativeDashboardStore::configurationURL(), root));
        store().load("dashboard");

        // Called after the store reload and before the passive refresh, as a finished sheet would
        // be, so the changed signature is not taken for an automatic backup.
        m_controller->librarySheetFinished();
        m_controller->refreshDashboardForBackupEvents(NativeDashboardController::scheduledRefreshSource);
        QVERIFY(m_banners.isEmpty());
    }

    // Editing emits the library itself; index 1 is the second library.
    void editAsksForTheSheetOfThatLibrary() {
        store().load("dashboard");
        QSignalSpy requests(m_controller.get(), &NativeDashboardController::editLibraryRequested);
        m_controller->editProjectLibrary(store().libraries().at(1));
        QCOMPARE(requests.count(), 1);
        QCOMPARE(requests.at(0).at(0).value<NativeProjectLibrary>().index, 1);
    }

    // With no engine to start -----------------------------------------------------------------

    void actionsWithoutAnEngine_data() {
        // Actions that need the engine first show the info "starting" banner, then the engine's
        // failure message; refresh and the first load show only the failure.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("banners");
        const QString failure = PythonService::userMessage();
        QTest::newRow("backup now") << "backup" << QStringList{"Backup service is starting.", failure};
        QTest::newRow("remove") << "remove" << QStringList{"Backup service is starting.", failure};
        QTest::newRow("full backup") << "full" << QStringList{"Backup service is starting.", failure};
        QTest::newRow("refresh") << "refresh" << QStringList{failure};
        QTest::newRow("first load") << "prepare" << QStringList{failure};
    }
    void actionsWithoutAnEngine() {
        QFETCH(QString, action);
        QFETCH(QStringList, banners);
        DashboardFixture stopped(false);
        QVERIFY(DashboardFixture::writeLibraries(
            {DashboardFixture::library("alpha_library", stopped.folder("a"))}));
        stopped.store()->load("dashboard");
        NativeDashboardController controller(stopped.engine(), stopped.store());
        // A 0.4 s timeout keeps each row short, since this engine never starts.
        controller.setEngineTimeoutSeconds(0.4);
        QStringList shown;
        QList<NativeDashboardTone> tones;
        connect(stopped.store(), &NativeDashboardStore::actionMessageChanged, &controller, [&] {
            if (stopped.store()->actionMessage()) {
                shown.append(stopped.store()->actionMessage()->text);
                tones.append(stopped.store()->actionMessage()->tone);
            }
        });
        // Deleted after the store load so the checks below see only the action's log lines.
        QFile::remove(NativeDashboardStore::nativeDashboardLogURL());
        const NativeProjectLibrary library = stopped.store()->libraries().at(0);
        if (action == "backup")
            QCoro::waitFor(controller.backupNow(library));
        else if (action == "remove")
            QCoro::waitFor(controller.removeProjectLibrary(library));
        else if (action == "full")
            QCoro::waitFor(controller.startFullBackup());
        else if (action == "refresh")
            QCoro::waitFor(controller.refreshDashboard());
        else
            QCoro::waitFor(controller.prepareDashboard());

        QCOMPARE(shown, banners);
        QCOMPARE(tones.last(), NativeDashboardTone::attention);
        // Two-message rows start with the info tone and end with attention.
        if (banners.size() == 2)
            QCOMPARE(tones.first(), NativeDashboardTone::info);
        const QString log = DashboardFixture::logText();
        // No engine response is ever logged, and no library is left marked as running.
        QVERIFY(!log.contains("response:"));
        QVERIFY(stopped.store()->runningLibraryBackupIDs().isEmpty());
        // Refresh and the first load reload and take a baseline whatever the engine did.
        const bool reloads = action == "refresh" || action == "prepare";
        QCOMPARE(log.contains("Dashboard reload started: context=dashboard"), reloads);
        QCOMPARE(controller.hasInitializedBackupEventSignature(), reloads);
    }

    void closedDashboardMidActionDoesNotCrash() {
        DashboardFixture stopped(false);
        auto controller = std::make_unique<NativeDashboardController>(stopped.engine(), stopped.store());
        controller->setEngineTimeoutSeconds(0.3);
        // The task starts the action and waits for the engine; the controller is destroyed while
        // it waits, then the task is awaited to completion.
        QCoro::Task<void> task = controller->backupNow(NativeProjectLibrary());
        controller.reset();
        QCoro::waitFor(std::move(task));
        // The store keeps the "starting" banner because no failure message follows once the
        // controller is gone.
        QCOMPARE(stopped.store()->actionMessage()->text, QStringLiteral("Backup service is starting."));
    }
};

QTEST_MAIN(DashboardControllerTest)
#include "tst_dashboard_controller.moc"
