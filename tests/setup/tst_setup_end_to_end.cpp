// First runs through the real detection bridge, found by name, against a throwaway cluster
// in a temporary shared tools folder; then the dashboard store, diagnostics and the engine read
// what the quick setup saved.
#include "ConfigFileLock.h"
#include "DiagnosticsEngineHost.h"
#include "DiagnosticsStore.h"
#include "EngineProcess.h"
#include "EngineState.h"
#include "FileMode.h"
#include "NativeDashboardStore.h"
#include "PgCluster.h"
#include "SetupDetectionObjCBridge.h"
#include "SetupReadyView.h"
#include "SetupState.h"
#include "SetupText.h"
#include "SetupWizardView.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "UserDefaults.h"

#include <QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QTest>
#include <QThreadPool>

namespace {

// The entry the quick setup writes for a library it found.
QJsonObject protectedEntry(const QString& name, const QString& folder) {
    // One entry for each library the quick setup protects: a daily interval (86400 seconds = 24 ×
    // 3600) starting at 02:00, switched on. The tests compare whole arrays of these objects, so
    // any missing or extra key in the saved entries fails the comparison.
    return {{"dbname", name},
            {"backup_dir", folder},
            {"interval_seconds", 86400},
            {"backup_time", "02:00"},
            {"enabled", true}};
}

// Diagnostics reach the engine that the test started.
class StartedEngine : public DiagnosticsEngineHost {
public:
    // Holds the URL of the engine process that the test itself started. The diagnostics run reads
    // that URL through the overrides below, so it never starts an engine of its own.
    explicit StartedEngine(QUrl url) : m_url(std::move(url)) {}
    // Ignores the wait time it is given and answers at once with the known URL and an empty error
    // text, so the diagnostics run does not wait for a start-up.
    QCoro::Task<Answer> ensureEngineRunning(double) override { co_return Answer{m_url, QString()}; }
    QUrl webURL() const override { return m_url; }
    // A fixed label, so the diagnostics always see the engine as running.
    QString stateLabel() const override { return "Engine Running"; }
    QString lastTechnicalError() const override { return {}; }

private:
    QUrl m_url;
};

// The engine's own page, empty when it did not answer.
QString enginePage(const QUrl& url) {
    // Each call uses its own manager. The unique_ptr deletes the reply before the manager goes out
    // of scope at the end of the function.
    QNetworkAccessManager manager;
    // Turning the proxy off keeps a request to the local engine from going through a system proxy.
    manager.setProxy(QNetworkProxy::NoProxy);
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(url)));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    // Waits up to 15 seconds for the reply to finish. On a timeout the empty string tells the
    // caller's polling loop that there was no answer yet.
    if (!finished.wait(15000))
        return {};
    // A failed request also emits finished. Its body, which may be empty, is returned, and an
    // empty body makes the caller try again.
    return QString::fromUtf8(reply->readAll());
}

} // namespace

// All test functions share one cluster. Each test builds its own TestEnvironment, so configuration
// files and backup folders from one test do not carry over into the next.
class SetupEndToEndTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PgCluster> m_cluster;

    // The connection keys of the shared configuration, filled from the running cluster. They are
    // written as the starting configuration file.
    QJsonObject connection() const {
        return {{"postgres_host", m_cluster->host()},
                {"postgres_port", m_cluster->port()},
                {"postgres_user", m_cluster->user()},
                {"postgres_password", m_cluster->password()}};
    }
    // Runs the quick setup to its end: the ready screen or a stop.
    static bool runQuickSetup(SetupState& state) {
        state.startQuickSetup();
        const bool ended =
            QTest::qWaitFor([&] { return state.isShowingReady() || state.didScanFail(); }, 120000);
        // Work the scan started in the background may still be running after the state reports an
        // end. Waiting for it here stops that work from touching files after the test's
        // environment is gone.
        QThreadPool::globalInstance()->waitForDone();
        return ended;
    }

private slots:
    void initTestCase() {
        // Registers the real bridge under its name, so the setup state finds live detection rather
        // than a fake.
        SetupDetectionObjCBridge::registerClass();
        // Two databases are created, so each test can check that both are found and both are
        // protected.
        m_cluster = std::make_unique<PgCluster>(QStringList{"alpha_library", "beta_library"});
        // If the cluster did not start, the test case stops here with the cluster's own error
        // text.
        QVERIFY2(m_cluster->isRunning(), qPrintable(m_cluster->errorText()));
    }
    void cleanupTestCase() { m_cluster.reset(); }

    void firstRunSavesTheDetectedSettings() {
        TestEnvironment env;
        // The backup folder exists beforehand. This test therefore checks the write probe and the
        // lock rather than folder creation.
        QVERIFY(QDir().mkpath(env.backupDir()));
        const QString config = env.sharedDir() + "/kolvane_backup_gui_config.json";
        const QJsonObject before{{"postgres_host", m_cluster->host()},
                                 {"postgres_port", m_cluster->port()},
                                 {"postgres_user", m_cluster->user()},
                                 {"postgres_password", m_cluster->password()},
                                 {"custom_key", "kept"}};
        // custom_key is a key the save knows nothing about. It must come through the save
        // unchanged.
        QVERIFY(TestFiles::writeJson(config, before));
        // Readable by others before; the save leaves it owner-only (it holds the password).
        QVERIFY(QFile::setPermissions(config, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                  QFile::ReadOther));
        // The save's own scan writes to this log. When the log stops growing, the save has moved
        // past its scan.
        const QString log = env.sharedDir() + "/logs/setup-detection.log";

        UserDefaults defaults(env.settingsFile());
        SetupState state(&defaults,
                         SetupScanTiming{std::chrono::milliseconds(1), std::chrono::milliseconds(1)});
        int opened = 0;
        // Counts calls of the first callback given to the view. The end of the test expects 0, so
        // the quick setup must never trigger it on its own.
        SetupWizardView view(&state, false, {[&] { ++opened; }, {}});
        view.resize(1100, 760);
        view.show();

        // Another writer holds the configuration lock while the wizard saves.
        auto lock = std::make_unique<ConfigFileLock>(config + ".lock");
        // The lock is taken before the scan starts, so the save finds it already held.
        QVERIFY(lock->isLocked());
        state.startQuickSetup();
        // "Everything looks good." appears once the last check passes. At that point the save has
        // not finished yet.
        QVERIFY(QTest::qWaitFor(
            [&] { return state.didScanFail() || state.scanStatusText() == "Everything looks good."; },
            120000));
        QVERIFY2(!state.didScanFail(), qPrintable(state.recoveryDetail()));
        // Once the save's own scan has finished writing its log, it waits for the lock.
        qint64 size = -1;
        // Reads the log size again on each poll until two reads in a row match. The first read is
        // compared with -1, so it can never pass.
        QVERIFY(QTest::qWaitFor(
            [&] {
                const qint64 now = QFileInfo(log).size();
                const bool calm = now == size;
                size = now;
                return calm;
            },
            60000));
        // Gives the save another half second to reach the lock before the file is checked.
        QTest::qWait(500);
        // While the lock is held, the configuration still has the same JSON content as before, and
        // the ready screen has not appeared.
        QCOMPARE(TestFiles::readJson(config), before);
        QVERIFY(!state.isShowingReady());
        // Releasing the lock lets the waiting save go on and finish.
        lock.reset();

        QVERIFY(QTest::qWaitFor([&] { return state.isShowingReady() || state.didScanFail(); }, 60000));
        QVERIFY2(state.isShowingReady(), qPrintable(state.recoveryDetail()));
        const QJsonObject saved = TestFiles::readJson(config);
        QCOMPARE(saved.value("custom_key"), QJsonValue("kept"));
        // The save adds config_version with the value 1.
        QCOMPARE(saved.value("config_version"), QJsonValue(1));
        QCOMPARE(saved.value("postgres_port"), QJsonValue(m_cluster->port()));
        QCOMPARE(saved.value("postgres_password"), QJsonValue(m_cluster->password()));
        // The tool paths depend on the machine. Only the program name at the end of each path is
        // checked.
        QVERIFY(saved.value("psql_path").toString().endsWith("/psql"));
        QVERIFY(saved.value("pg_dump_path").toString().endsWith("/pg_dump"));
        QCOMPARE(saved.value("libraries"),
                 QJsonValue(QJsonArray{protectedEntry("alpha_library", env.backupDir()),
                                       protectedEntry("beta_library", env.backupDir())}));
        // 0600 is octal: read and write for the owner only. The group and other read bits set
        // above must be gone.
        QCOMPARE(fileMode(config), 0600);
        // The save's write probe is gone again.
        QCOMPARE(QDir(env.backupDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());

        auto* ready = qobject_cast<SetupReadyView*>(view.currentScreen());
        QVERIFY(ready);
        // The ready screen finds its text items by object name. The count must show both
        // libraries, and the location must show the backup folder.
        QCOMPARE(ready->findChild<SetupText*>("setupReadyLibraryCount")->text(), "2");
        QCOMPARE(ready->findChild<SetupText*>("setupReadyBackupLocation")->text(), env.backupDir());
        QCOMPARE(opened, 0);
        // Lets background work end before the environment is destroyed.
        QThreadPool::globalInstance()->waitForDone();
    }

    // Nothing configured and no backup folder yet: after the quick setup both libraries are
    // protected in the created folder, and the store, diagnostics and the engine all agree.
    void quickSetupProtectsWhatItFound() {
        TestEnvironment env;
        QVERIFY(
            m_cluster->psql("alpha_library", "CREATE TABLE IF NOT EXISTS alpha_marker AS SELECT 1 AS id"));
        const QString config = env.sharedDir() + "/kolvane_backup_gui_config.json";
        QVERIFY(TestFiles::writeJson(config, connection()));
        // Precondition: the folder does not exist yet, so the checks below prove that the save
        // created it.
        QVERIFY(!QFileInfo::exists(env.backupDir()));

        UserDefaults defaults(env.settingsFile());
        SetupState state(&defaults,
                         SetupScanTiming{std::chrono::milliseconds(1), std::chrono::milliseconds(1)});
        SetupWizardView view(&state, false, {[] {}, {}});
        view.resize(1100, 760);
        view.show();
        QVERIFY(runQuickSetup(state));
        QVERIFY2(state.isShowingReady(), qPrintable(state.recoveryDetail()));
        auto* ready = qobject_cast<SetupReadyView*>(view.currentScreen());
        QVERIFY(ready);
        QCOMPARE(ready->findChild<SetupText*>("setupReadyLibraryCount")->text(), "2");
        QCOMPARE(ready->findChild<SetupText*>("setupReadyBackupLocation")->text(), env.backupDir());
        QVERIFY(QFileInfo(env.backupDir()).isDir());
        QCOMPARE(TestFiles::readJson(config).value("libraries"),
                 QJsonValue(QJsonArray{protectedEntry("alpha_library", env.backupDir()),
                                       protectedEntry("beta_library", env.backupDir())}));

        // The dashboard store reads the same shared configuration. Its polling is set to at most
        // 600 polls 100 ms apart, which is 60 seconds in all.
        NativeDashboardStore store;
        NativeDashboardStore::Timing timing;
        timing.pollInterval = std::chrono::milliseconds(100);
        timing.maximumPolls = 600;
        store.setTiming(timing);
        store.load("dashboard");
        QCOMPARE(store.libraries().size(), 2);
        for (const NativeProjectLibrary& library : store.libraries()) {
            QCOMPARE(library.backupDestination, env.backupDir());
            QCOMPARE(library.intervalSeconds, qint64(86400));
            QCOMPARE(library.backupTime, "02:00");
            QVERIFY(library.isAutomationEnabled);
        }
        // The store keeps the order of the configuration's libraries array, so beta_library comes
        // second.
        QCOMPARE(store.libraries().at(1).name, "beta_library");

        // The engine runs on the same shared folder, so it reads the configuration the quick setup
        // saved.
        EngineProcess engine(env.sharedDir());
        QVERIFY2(engine.waitUntilListening(), qPrintable(engine.output()));
        QString page;
        // The assignment inside the lambda keeps the last page fetched. Polling goes on until the
        // engine returns a non-empty body, or for 15 seconds.
        QVERIFY(QTest::qWaitFor([&] { return !(page = enginePage(engine.url())).isEmpty(); }, 15000));
        // The values of each row, without the page's break points and cell wrappers.
        page.remove("<wbr>");
        // Strips the cell wrappers. For example, <td title="x"><div
        // class="v">alpha_library</div></td> becomes <td>alpha_library</td> after this replace and
        // the next one.
        page.replace(QRegularExpression("<td title=\"[^\"]*\"><div class=\"v\">"), "<td>");
        page.replace("</div></td>", "</td>");
        // Each row must show the name, the folder, "Daily at 02:00" (from 86400 seconds at 02:00)
        // and "On" for an enabled library.
        for (const QString name : {"alpha_library", "beta_library"})
            QVERIFY2(page.contains("<td>" + name + "</td><td>" + env.backupDir() +
                                   "</td><td>Daily at 02:00</td>"
                                   "<td>On</td>"),
                     qPrintable(page));

        DiagnosticsStore diagnostics;
        diagnostics.setTiming({0, 8.0});
        // QCoro::waitFor runs the coroutine to its end and keeps the event loop running meanwhile.
        QCoro::waitFor(diagnostics.run(std::make_shared<StartedEngine>(engine.url())));
        QCOMPARE(diagnostics.item(DiagnosticsCheckID::projectLibraries).detail, "2 configured.");
        QCOMPARE(diagnostics.item(DiagnosticsCheckID::backupDestination).detail, "Exists.");
        QVERIFY(diagnostics.technicalLines().contains("Shared Configuration libraries: 2"));
        QCOMPARE(diagnostics.summary(), "Everything looks good.");

        // Runs one backup of alpha_library through the running engine.
        QVERIFY(
            QCoro::waitFor(store.backupNow(store.libraries().at(0), engine.url(), EngineState::running())));
        // Exactly one file matching alpha_library_*.backup shows that the backup went to the
        // folder the quick setup saved.
        const QStringList files = QDir(env.backupDir()).entryList({"alpha_library_*.backup"}, QDir::Files);
        QCOMPARE(files.size(), 1);
        QCOMPARE(store.libraries().at(0).lastBackupStatus, "success");
    }

    // The save cannot make the backup folder (a file stands where a parent folder belongs): the
    // wizard shows the save failure with the reason and the configuration stays as it was.
    void backupFolderThatCannotBeMadeFailsTheSave() {
        TestEnvironment env;
        // A regular file named blocker makes any folder path beneath it impossible to create.
        QVERIFY(TestFiles::writeFile(env.root() + "/blocker", "a file\n"));
        const QString location = env.root() + "/blocker/backups";
        QJsonObject before = connection();
        // default_backup_dir points the save at the blocked path.
        before.insert("default_backup_dir", location);
        const QString config = env.sharedDir() + "/kolvane_backup_gui_config.json";
        QVERIFY(TestFiles::writeJson(config, before));
        // The raw bytes are kept, so the final check proves the file was not rewritten at all, not
        // merely that its JSON still matches.
        const QByteArray bytes = TestFiles::readFile(config);

        UserDefaults defaults(env.settingsFile());
        SetupState state(&defaults,
                         SetupScanTiming{std::chrono::milliseconds(1), std::chrono::milliseconds(1)});
        QVERIFY(runQuickSetup(state));
        QVERIFY(state.didScanFail());
        QVERIFY(!state.isShowingReady());
        // Index 4 is the fifth check, Folder Access, which is where a save failure is shown.
        QCOMPARE(state.checks().at(4).status, SetupCheck::Status::failed);
        QCOMPARE(state.checks().at(4).detail, "Setup settings could not be saved.");
        QCOMPARE(state.scanStatusText(), "Folder Access needs attention.");
        // Only the start of the text is compared. The reason in parentheses after the path comes
        // from the system and varies.
        QVERIFY2(state.recoveryDetail().startsWith(
                     "Setup settings could not be saved. Run the scan again or use Advanced Setup.\n\n"
                     "Technical Details:\nThe selected backup destination could not be created. Path: " +
                     location + " ("),
                 qPrintable(state.recoveryDetail()));
        // The failed save left the configuration file exactly as it was.
        QCOMPARE(TestFiles::readFile(config), bytes);
    }
};

// QTEST_MAIN creates a full GUI application, which the wizard views in these tests need.
QTEST_MAIN(SetupEndToEndTest)
#include "tst_setup_end_to_end.moc"
