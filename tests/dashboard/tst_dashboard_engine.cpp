// The dashboard against the real engine stand-in and a throwaway PostgreSQL cluster: a backup
// started from a card, a backup the engine runs on its own schedule, and an engine that cannot
// start.
#include "DashboardFixture.h"
#include "KitButton.h"
#include "KitLabel.h"
#include "NativeBackupFileRow.h"
#include "NativeDashboardBackupHistoryView.h"
#include "NativeDashboardMessageView.h"
#include "NativeDashboardView.h"
#include "NativeProjectLibraryCard.h"
#include "PgCluster.h"

#include <QTest>

// One PostgreSQL cluster is shared by the class; each test builds its own fixture and writes the
// cluster's connection settings into the configuration.
class DashboardEngineTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PgCluster> m_cluster;

    QJsonObject settings() const { return m_cluster->connectionSettings(); }

private slots:
    void initTestCase() {
        // Two databases named as the libraries; the marker table gives alpha's backup some
        // content.
        m_cluster = std::make_unique<PgCluster>(QStringList{"alpha_library", "beta_library"});
        QVERIFY2(m_cluster->isRunning(), qPrintable(m_cluster->errorText()));
        QVERIFY(m_cluster->psql("alpha_library", "CREATE TABLE marker AS SELECT 1 AS id"));
    }
    void cleanupTestCase() { m_cluster.reset(); }

    void backupNowShowsRunningThenTheNewFile() {
        DashboardFixture fixture;
        QVERIFY(DashboardFixture::writeLibraries(
            {DashboardFixture::library("alpha_library", fixture.folder("alpha"))}, settings()));
        NativeDashboardView view(fixture.engine(), fixture.store(), false, [] {});
        // A 200 ms passive interval lets several passive refreshes run during the later 700 ms
        // wait.
        view.controller()->setPassiveRefreshIntervalMs(200);
        view.show();
        QTRY_VERIFY_WITH_TIMEOUT(view.controller()->hasInitializedBackupEventSignature(), 30000);
        NativeProjectLibraryCard* card = view.card(0);
        card->history()->setExpanded(true);
        // No backup file exists yet, so the expanded history starts empty.
        QCOMPARE(card->history()->rows().size(), 0);

        QList<QString> buttonTexts;
        // Records the button text at each change of the running set; the first change must show
        // the backup as running.
        connect(fixture.store(), &NativeDashboardStore::runningLibraryBackupIDsChanged, this,
                [&] { buttonTexts.append(card->backupNowButton()->text()); });
        QTest::mouseClick(card->backupNowButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(buttonTexts.value(0), QStringLiteral("Backup Running"), 20000);
        // Up to 60 s for the real backup to finish and its file to appear in the history.
        QTRY_COMPARE_WITH_TIMEOUT(card->history()->rows().size(), 1, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(card->backupNowButton()->isEnabled(), 20000);
        // The same card object survives the reloads, and its history stays expanded.
        QCOMPARE(view.card(0), card);
        QVERIFY(card->history()->isExpanded());
        QVERIFY(card->history()->rows().first()->backup().name.startsWith("alpha_library_"));
        QVERIFY(card->history()->rows().first()->showInFinderButton()->isEnabled());
        QTRY_COMPARE(view.messageView()->textLabel()->text(),
                     QStringLiteral("Backup completed for alpha_library."));
        // The user's own backup is not announced again by the passive refresh.
        QTest::qWait(700);
        QCOMPARE(view.messageView()->textLabel()->text(),
                 QStringLiteral("Backup completed for alpha_library."));
    }

    void scheduledBackupIsAnnouncedOnce() {
        DashboardFixture fixture;
        // Due at once: automation on and last backed up days ago, so the engine makes up the
        // missed run when it starts.
        const QString daysAgo = QDateTime::currentDateTime().addDays(-3).toString("yyyy-MM-dd HH:mm:ss");
        QVERIFY(DashboardFixture::writeLibraries(
            {DashboardFixture::library(
                 "alpha_library", fixture.folder("alpha"),
                 {{"enabled", true}, {"last_backup_status", "success"}, {"last_backup_status_at", daysAgo}}),
             DashboardFixture::library("beta_library", fixture.folder("beta"))},
            settings()));
        NativeDashboardController controller(fixture.engine(), fixture.store());
        fixture.store()->load("dashboard");
        // The baseline is taken before the engine starts, so its own run is the only change.
        controller.recordCurrentBackupEventSignature();
        QStringList banners;
        connect(fixture.store(), &NativeDashboardStore::actionMessageChanged, this, [&] {
            if (fixture.store()->actionMessage())
                banners.append(fixture.store()->actionMessage()->text);
        });

        QVERIFY(fixture.startEngine());
        // The run counts as finished once the first library shows success with a time other than
        // the one written above.
        const auto finished = [&] {
            const QJsonObject entry = TestFiles::readJson(NativeDashboardStore::configurationURL())
                                          .value("libraries")
                                          .toArray()
                                          .at(0)
                                          .toObject();
            return entry.value("last_backup_status").toString() == QStringLiteral("success") &&
                   entry.value("last_backup_status_at").toString() != daysAgo;
        };
        QTRY_VERIFY_WITH_TIMEOUT(finished(), 60000);
        // The scheduled refresh announces the run once and reloads its single new history file.
        controller.refreshDashboardForBackupEvents(NativeDashboardController::scheduledRefreshSource);
        QCOMPARE(banners, QStringList{"Automatic backup completed."});
        QCOMPARE(fixture.store()->libraries().at(0).backupHistory.size(), 1);
        // Neither becoming active nor another scheduled refresh repeats the banner.
        controller.refreshDashboardForBackupEvents(NativeDashboardController::becameActiveSource);
        controller.refreshDashboardForBackupEvents(NativeDashboardController::scheduledRefreshSource);
        QCOMPARE(banners.size(), 1);
    }

    void stoppedEngineShowsStartingThenTheFailure() {
        DashboardFixture fixture(false);
        QVERIFY(DashboardFixture::writeLibraries(
            {DashboardFixture::library("alpha_library", fixture.folder("a"))}));
        NativeDashboardView view(fixture.engine(), fixture.store(), false, [] {});
        // A 0.5 s timeout lets the failure arrive well within the 10 s wait.
        view.controller()->setEngineTimeoutSeconds(0.5);
        view.show();
        QTRY_VERIFY_WITH_TIMEOUT(view.controller()->hasInitializedBackupEventSignature(), 10000);
        QStringList shown;
        connect(fixture.store(), &NativeDashboardStore::actionMessageChanged, this,
                [&] { shown.append(view.messageView()->textLabel()->text()); });
        QTest::mouseClick(view.card(0)->backupNowButton(), Qt::LeftButton);
        // The "starting" banner with info tone is already shown right after the click, before the
        // engine attempt ends.
        QCOMPARE(view.messageView()->textLabel()->text(), QStringLiteral("Backup service is starting."));
        QCOMPARE(view.messageView()->tone(), KitTone::info);
        // The second message is the failure, and the tone switches to attention.
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 2, 10000);
        QCOMPARE(shown.last(), PythonService::userMessage());
        QCOMPARE(view.messageView()->tone(), KitTone::attention);
        QVERIFY(!DashboardFixture::logText().contains("Project Library Backup response"));
    }

    void closingTheDashboardMidActionIsSafe() {
        DashboardFixture fixture(false);
        QVERIFY(DashboardFixture::writeLibraries(
            {DashboardFixture::library("alpha_library", fixture.folder("a"))}));
        auto view = std::make_unique<NativeDashboardView>(fixture.engine(), fixture.store(), false, [] {});
        view->controller()->setEngineTimeoutSeconds(0.4);
        view->show();
        // Loading the store here gives the view a card to click before its own first load ends.
        fixture.store()->load("dashboard");
        QTest::mouseClick(view->card(0)->backupNowButton(), Qt::LeftButton);
        // The view is destroyed while the backup waits for the engine.
        view.reset();
        // 1.5 s outlasts the 0.4 s timeout; the banner must still be "starting", with nothing
        // after it.
        QTest::qWait(1500);
        QCOMPARE(fixture.store()->actionMessage()->text, QStringLiteral("Backup service is starting."));
    }
};

QTEST_MAIN(DashboardEngineTest)
#include "tst_dashboard_engine.moc"
