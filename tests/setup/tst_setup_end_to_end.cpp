// One first run through the real detection bridge, found by name, against a throwaway cluster
// in a temporary shared tools folder.
#include "ConfigFileLock.h"
#include "FileMode.h"
#include "PgCluster.h"
#include "SetupDetectionObjCBridge.h"
#include "SetupReadyView.h"
#include "SetupState.h"
#include "SetupText.h"
#include "SetupWizardView.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QTest>
#include <QThreadPool>

class SetupEndToEndTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PgCluster> m_cluster;

private slots:
    void initTestCase() {
        SetupDetectionObjCBridge::registerClass();
        m_cluster = std::make_unique<PgCluster>(QStringList{"alpha_library", "beta_library"});
        QVERIFY2(m_cluster->isRunning(), qPrintable(m_cluster->errorText()));
    }
    void cleanupTestCase() { m_cluster.reset(); }

    void firstRunSavesTheDetectedSettings() {
        TestEnvironment env;
        QVERIFY(QDir().mkpath(env.backupDir()));
        const QString config = env.sharedDir() + "/kolvane_backup_gui_config.json";
        const QJsonObject before{{"postgres_host", m_cluster->host()},
                                 {"postgres_port", m_cluster->port()},
                                 {"postgres_user", m_cluster->user()},
                                 {"postgres_password", m_cluster->password()},
                                 {"custom_key", "kept"}};
        QVERIFY(TestFiles::writeJson(config, before));
        // Readable by others before; the save leaves it owner-only (it holds the password).
        QVERIFY(QFile::setPermissions(config, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                  QFile::ReadOther));
        const QString log = env.sharedDir() + "/logs/setup-detection.log";

        UserDefaults defaults(env.settingsFile());
        SetupState state(&defaults,
                         SetupScanTiming{std::chrono::milliseconds(1), std::chrono::milliseconds(1)});
        int opened = 0;
        SetupWizardView view(&state, false, {[&] { ++opened; }, {}});
        view.resize(1100, 760);
        view.show();

        // Another writer holds the configuration lock while the wizard saves.
        auto lock = std::make_unique<ConfigFileLock>(config + ".lock");
        QVERIFY(lock->isLocked());
        state.startQuickSetup();
        QVERIFY(QTest::qWaitFor(
            [&] { return state.didScanFail() || state.scanStatusText() == "Everything looks good."; },
            120000));
        QVERIFY2(!state.didScanFail(), qPrintable(state.recoveryDetail()));
        // Once the save's own scan has finished writing its log, it waits for the lock.
        qint64 size = -1;
        QVERIFY(QTest::qWaitFor(
            [&] {
                const qint64 now = QFileInfo(log).size();
                const bool calm = now == size;
                size = now;
                return calm;
            },
            60000));
        QTest::qWait(500);
        QCOMPARE(TestFiles::readJson(config), before);
        QVERIFY(!state.isShowingReady());
        lock.reset();

        QVERIFY(QTest::qWaitFor([&] { return state.isShowingReady() || state.didScanFail(); }, 60000));
        QVERIFY2(state.isShowingReady(), qPrintable(state.recoveryDetail()));
        const QJsonObject saved = TestFiles::readJson(config);
        QCOMPARE(saved.value("custom_key"), QJsonValue("kept"));
        QCOMPARE(saved.value("config_version"), QJsonValue(1));
        QCOMPARE(saved.value("postgres_port"), QJsonValue(m_cluster->port()));
        QCOMPARE(saved.value("postgres_password"), QJsonValue(m_cluster->password()));
        QVERIFY(saved.value("psql_path").toString().endsWith("/psql"));
        QVERIFY(saved.value("pg_dump_path").toString().endsWith("/pg_dump"));
        QCOMPARE(fileMode(config), 0600);
        // The save's write probe is gone again.
        QCOMPARE(QDir(env.backupDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());

        auto* ready = qobject_cast<SetupReadyView*>(view.currentScreen());
        QVERIFY(ready);
        QCOMPARE(ready->findChild<SetupText*>("setupReadyLibraryCount")->text(), "2");
        QCOMPARE(ready->findChild<SetupText*>("setupReadyBackupLocation")->text(), env.backupDir());
        QCOMPARE(opened, 0);
        QThreadPool::globalInstance()->waitForDone();
    }
};

QTEST_MAIN(SetupEndToEndTest)
#include "tst_setup_end_to_end.moc"
