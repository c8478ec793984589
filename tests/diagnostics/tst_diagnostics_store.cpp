// A diagnostics run driven by a stand-in engine host and stand-in detection results.
#include "AppConstants.h"
#include "DiagnosticsFakes.h"
#include "DiagnosticsStore.h"
#include "Pasteboard.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

using namespace DiagnosticsFakes;

namespace {

// Timing used by runTo. It keeps 8.0, the value the engine host receives under default timing (see
// usesTheEightSecondLimitAndPauses). Its first member is 0, where the progress tests pass 10 or
// 20, so table-driven runs stay short.
DiagnosticsStore::Timing fast() {
    return {0, 8.0};
}

// Collects the raw ids of checks in needsAttention in the store's own check order, so comparing
// with an expected list also checks that order. With no such checks the result is empty, which is
// what rows counted as ready expect.
QStringList attentionIds(const DiagnosticsStore& store) {
    QStringList ids;
    for (const DiagnosticsCheckItem& item : store.checks()) {
        if (item.state == DiagnosticsCheckState::needsAttention)
            ids << item.id.rawValue();
    }
    return ids;
}

// Changes a healthy setup in one named way.
void spoil(const QString& change, DiagnosticsDetection& detection, FakeEngineHost& engine) {
    SetupDetectionReport& report = detection.report;
    // Each string must match a readyRules_data row exactly. An empty change, as in the healthy
    // row, or any unknown text matches no branch and leaves the healthy setup as it is.
    if (change == "engine down") {
        // Clearing the URL is what makes the engine down. readyRules expects this to flag the
        // scheduler as well as backupEngine.
        engine.url.reset();
    } else if (change == "server configured, unreachable") {
        detection.connectivity.isReachable = false;
    } else if (change == "no libraries") {
        // Clearing both the configured count and the detected list is the only library change that
        // readyRules flags. The next two branches clear just one side, and the store still counts
        // that as ready.
        report.configuration.libraryCount = 0;
        report.projectLibraries.clear();
    } else if (change == "libraries only detected") {
        report.configuration.libraryCount = 0;
    } else if (change == "libraries only configured") {
        report.projectLibraries.clear();
    } else if (change == "pg_dump missing") {
        // A failed pg_dump flags backupTools. A failed pg_dumpall (below) flags nothing, because
        // pgDumpAllMissingStaysReady shows it is not a core tool.
        report.pgDump = tool("pg_dump", SetupDetectionStatus::failed);
    } else if (change == "psql without version") {
        // A warning status alone is enough to flag backupTools, even though the tool is still
        // found.
        report.psql = tool("psql", SetupDetectionStatus::warning);
    } else if (change == "pg_dumpall missing") {
        report.pgDumpAll = tool("pg_dumpall", SetupDetectionStatus::failed);
    } else if (change == "location missing") {
        // Both fields change together, so the store sees a missing folder with a matching warning.
        report.defaultBackupLocation.exists = false;
        report.defaultBackupLocation.status = SetupDetectionStatus::warning;
    } else if (change == "write ok but cannot write") {
        // Only canWrite changes and the status stays ok, yet folderAccess is still flagged.
        // Likewise a failed status with canWrite left true is flagged by the next branch.
        report.writePermission.canWrite = false;
    } else if (change == "write check failed") {
        report.writePermission.status = SetupDetectionStatus::failed;
    } else if (change == "configuration warning") {
        report.configuration.status = SetupDetectionStatus::warning;
    } else if (change == "configuration missing") {
        report.configuration.exists = false;
    }
}

} // namespace

// Drives whole DiagnosticsStore runs with a FakeEngineHost and a detection runner that answers
// with a prepared DiagnosticsDetection. It then checks the published checks, summary, subtitle,
// report lines and technical lines.
class DiagnosticsStoreTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> m_env;

    // The store is expected to report exactly this file under TestEnvironment's shared directory.
    // beforeTheFirstRun, healthy() and the full report text all compare against it.
    QString configPath() const { return m_env->sharedDir() + "/kolvane_backup_gui_config.json"; }

    // Blocks until one run has finished. Timing and the detection runner are installed before run
    // is called, so the run uses this detection and the short timing from its first step.
    void runTo(DiagnosticsStore& store, std::shared_ptr<DiagnosticsEngineHost> engine,
               const DiagnosticsDetection& detection) {
        store.setTiming(fast());
        store.setDetectionRunner(answering(detection));
        QCoro::waitFor(store.run(std::move(engine)));
    }

private slots:
    // Every test function and every data row gets a fresh TestEnvironment, and cleanup destroys
    // it.
    void init() { m_env = std::make_unique<TestEnvironment>(); }
    void cleanup() { m_env.reset(); }

    // Before any run there are nine checks and neutral texts. After a run the report has ten
    // lines, because System Status is added to the nine checks.
    void beforeTheFirstRun() {
        DiagnosticsStore store;
        QCOMPARE(store.checks().size(), 9);
        QCOMPARE(store.summary(), "Diagnostics are ready to run.");
        QCOMPARE(store.subtitle(), "Checking your backup environment...");
        QCOMPARE(store.technicalDetails(), "No diagnostic run has completed yet.");
        QCOMPARE(store.configPath(), configPath());
        QVERIFY(!store.isRunning());
        QVERIFY(!store.hasAttentionItems());
    }

    // Each row names a change for spoil and the check ids expected in needsAttention, in check
    // order. Rows with an empty list are changes the store still counts as ready.
    void readyRules_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("attention");
        QTest::newRow("healthy") << "" << QStringList();
        QTest::newRow("engine down") << "engine down" << QStringList{"backupEngine", "scheduler"};
        QTest::newRow("server unreachable")
            << "server configured, unreachable" << QStringList{"projectServer"};
        QTest::newRow("no libraries") << "no libraries" << QStringList{"projectLibraries", "scheduler"};
        QTest::newRow("detected only") << "libraries only detected" << QStringList();
        QTest::newRow("configured only") << "libraries only configured" << QStringList();
        QTest::newRow("pg_dump missing") << "pg_dump missing" << QStringList{"backupTools"};
        QTest::newRow("psql warning") << "psql without version" << QStringList{"backupTools"};
        QTest::newRow("pg_dumpall missing") << "pg_dumpall missing" << QStringList();
        QTest::newRow("location missing") << "location missing" << QStringList{"backupDestination"};
        QTest::newRow("not writable") << "write ok but cannot write" << QStringList{"folderAccess"};
        QTest::newRow("write failed") << "write check failed" << QStringList{"folderAccess"};
        QTest::newRow("config warning") << "configuration warning" << QStringList{"sharedConfiguration"};
        QTest::newRow("config missing") << "configuration missing" << QStringList{"sharedConfiguration"};
    }
    void readyRules() {
        QFETCH(QString, change);
        QFETCH(QStringList, attention);
        // The setup is spoiled before the run. The engine is handed to the store as a shared
        // pointer, so spoil's change to its url is what the run sees.
        DiagnosticsDetection detection = healthy(configPath());
        auto engine = FakeEngineHost::running();
        spoil(change, detection, *engine);
        DiagnosticsStore store;
        runTo(store, engine, detection);

        QCOMPARE(attentionIds(store), attention);
        QVERIFY(!store.isRunning());
        // Summary and subtitle switch to the same verdict, and that verdict depends only on
        // whether any check needs attention.
        const QString verdict = attention.isEmpty() ? "Everything looks good." : "Some items need attention.";
        QCOMPARE(store.summary(), verdict);
        QCOMPARE(store.subtitle(), verdict);
        // Ten lines for every change: Version first, the eight other checks, then System Status,
        // which reads Healthy or Needs Attention to match the verdict.
        QCOMPARE(store.reportLines().size(), 10);
        QCOMPARE(store.reportLines().first(), "Version:\n" + AppConstants::versionDisplay());
        QCOMPARE(store.reportLines().last(),
                 attention.isEmpty() ? "System Status:\nHealthy" : "System Status:\nNeeds Attention");
        // The version check's detail is the same versionDisplay text that heads the report.
        QCOMPARE(store.item(DiagnosticsCheckID::versionInformation).detail, AppConstants::versionDisplay());
    }

    // Pins the whole text of a healthy run. It starts with a title and a blank gap, then the ten
    // "Label:\nValue" report lines joined by blank lines, another gap, and the technical lines one
    // per line with no trailing newline.
    void allReadyReportText() {
        DiagnosticsStore store;
        runTo(store, FakeEngineHost::running(), healthy(configPath()));
        const QString version = AppConstants::versionDisplay();
        // Host, port, user, paths and "/srv/backups" are the values that healthy() provides.
        // configPath() appears twice, as the configuration file location and as the Shared
        // Configuration path.
        const QString expected = "KOLVANE Project Backup Diagnostics\n\n\n\n"
                                 "Version:\n" +
                                 version +
                                 "\n\n"
                                 "Engine:\nRunning\n\n"
                                 "Project Server Database:\nCurrently Reachable\n\n"
                                 "Project Libraries:\n1 configured\n\n"
                                 "Backup Tools:\nReady\n\n"
                                 "Backup Destination:\nExists\n\n"
                                 "Folder Access:\nWritable\n\n"
                                 "Scheduler:\nRunning\n\n"
                                 "Shared Configuration:\nReadable\n\n"
                                 "System Status:\nHealthy\n\n\n\n"
                                 "Technical Details:\n\n"
                                 "Engine URL: http://127.0.0.1:8766\n"
                                 "Engine state: Engine Running\n"
                                 "Project Server Database configured: yes\n"
                                 "Project Server Database currently reachable: yes\n"
                                 "Project Server Database host: 127.0.0.1\n"
                                 "Project Server Database port: 5432\n"
                                 "Project Server Database user: postgres\n"
                                 "Project Server Database detail: PostgreSQL 15.8\n"
                                 "pg_dump path: /usr/lib/postgresql/15/bin/pg_dump\n"
                                 "pg_dumpall path: /usr/lib/postgresql/15/bin/pg_dumpall\n"
                                 "psql path: /usr/lib/postgresql/15/bin/psql\n"
                                 "Configuration file location: " +
                                 configPath() +
                                 "\n"
                                 "Project Libraries configured: 1\n"
                                 "Project Libraries detected: 1\n"
                                 "pg_dump status: ok, path: /usr/lib/postgresql/15/bin/pg_dump\n"
                                 "pg_dumpall status: ok, path: /usr/lib/postgresql/15/bin/pg_dumpall\n"
                                 "psql status: ok, path: /usr/lib/postgresql/15/bin/psql\n"
                                 "Backup Destination path: /srv/backups\n"
                                 "Backup Destination source: configured library\n"
                                 "Folder Access path: /srv/backups\n"
                                 "Folder Access detail: Backup folder is writable.\n"
                                 "Scheduler source: internal backup engine scheduler\n"
                                 "Scheduler engine reachable: yes\n"
                                 "Shared Configuration path: " +
                                 configPath() +
                                 "\n"
                                 "Shared Configuration libraries: 1\n"
                                 "App version: " +
                                 AppConstants::appVersion() +
                                 "\n"
                                 "Build number: " +
                                 AppConstants::buildNumber();
        QCOMPARE(store.reportText(), expected);
        // The item's statusLabel for a reachable server, "Currently reachable.", differs in case
        // and punctuation from the report value "Currently Reachable".
        QCOMPARE(store.item(DiagnosticsCheckID::projectServer).statusLabel(), "Currently reachable.");
        // The detail "Ready." is what all-ok tools give. pgDumpAllMissingStaysReady shows how it
        // changes when pg_dumpall fails.
        QCOMPARE(store.item(DiagnosticsCheckID::backupTools).detail, "Ready.");
    }

    // When the host names a cause, that cause follows "Engine error: ". When it names none, the
    // user-facing start message is used instead.
    void unreachableEngineGivesThreeTechnicalLines_data() {
        QTest::addColumn<QString>("technical");
        QTest::addColumn<QString>("errorLine");
        QTest::newRow("host names the cause")
            << "Engine script is missing: /x/kolvane_project_backup.py"
            << "Engine error: Engine script is missing: /x/kolvane_project_backup.py";
        QTest::newRow("no cause named")
            << ""
            << "Engine error: Backup service could not be started. Please try again or open the Legacy "
               "Dashboard.";
    }
    void unreachableEngineGivesThreeTechnicalLines() {
        QFETCH(QString, technical);
        QFETCH(QString, errorLine);
        DiagnosticsStore store;
        runTo(store, FakeEngineHost::unreachable(technical), healthy(configPath()));
        const QStringList lines = store.technicalLines();
        // The engine lines come first: URL, then state, then an error line. The healthy report has
        // no error line, so it appears only when the engine is unreachable.
        QCOMPARE(lines.mid(0, 3),
                 QStringList({"Engine URL: http://127.0.0.1:8766", "Engine state: Engine Error", errorLine}));
        // The error line pushes the server lines down by one, so the fourth line is already the
        // server's.
        QVERIFY(lines.at(3).startsWith("Project Server Database configured: "));
        QCOMPARE(store.item(DiagnosticsCheckID::backupEngine).detail, "Backup service could not be reached.");
        QVERIFY(store.reportLines().contains("Engine:\nNeeds Attention"));
        // The scheduler also depends on the engine: an unreachable engine makes its technical line
        // read "no".
        QVERIFY(lines.contains("Scheduler engine reachable: no"));
    }

    // pg_dumpall is not a core tool. Its failure leaves backupTools ready, but the detail changes
    // from "Ready." to "Core tools are ready.", and both pg_dumpall technical lines show "<not
    // found>" for the path.
    void pgDumpAllMissingStaysReady() {
        DiagnosticsDetection detection = healthy(configPath());
        detection.report.pgDumpAll = tool("pg_dumpall", SetupDetectionStatus::failed);
        DiagnosticsStore store;
        runTo(store, FakeEngineHost::running(), detection);
        const DiagnosticsCheckItem tools = store.item(DiagnosticsCheckID::backupTools);
        QCOMPARE(tools.state, DiagnosticsCheckState::ready);
        QCOMPARE(tools.detail, "Core tools are ready.");
        QVERIFY(store.reportLines().contains("Backup Tools:\nReady"));
        QVERIFY(store.technicalLines().contains("pg_dumpall status: failed, path: <not found>"));
        QVERIFY(store.technicalLines().contains("pg_dumpall path: <not found>"));
    }

    // Whether the server is configured changes only the wording. In both rows the check needs
    // attention.
    void serverConfiguredOrNot_data() {
        QTest::addColumn<bool>("configured");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("reportValue");
        QTest::newRow("configured") << true << "Configured, but not reachable."
                                    << "Configured, Not Reachable";
        QTest::newRow("unconfigured") << false << "Not reachable."
                                      << "Not Reachable";
    }
    void serverConfiguredOrNot() {
        QFETCH(bool, configured);
        QFETCH(QString, detail);
        QFETCH(QString, reportValue);
        DiagnosticsDetection detection = healthy(configPath());
        // The connectivity detail and psql path are reset below, so the technical lines must fall
        // back as the comment further down describes.
        detection.connectivity.isConfigured = configured;
        detection.connectivity.isReachable = false;
        detection.connectivity.technicalDetail.reset();
        detection.connectivity.psqlPath.reset();
        detection.connectivity.message = "Project Server Database is not reachable.";
        DiagnosticsStore store;
        runTo(store, FakeEngineHost::running(), detection);
        const DiagnosticsCheckItem server = store.item(DiagnosticsCheckID::projectServer);
        QCOMPARE(server.detail, detail);
        QCOMPARE(server.statusLabel(), "Needs Attention");
        QVERIFY(store.reportLines().contains("Project Server Database:\n" + reportValue));
        const QStringList lines = store.technicalLines();
        QVERIFY(
            lines.contains(QString("Project Server Database configured: ") + (configured ? "yes" : "no")));
        QVERIFY(lines.contains("Project Server Database currently reachable: no"));
        // Without a detail of its own the message stands in; without its own psql path the report's.
        QVERIFY(lines.contains("Project Server Database detail: Project Server Database is not reachable."));
        QVERIFY(lines.contains("psql path: /usr/lib/postgresql/15/bin/psql"));
    }

    // With zero libraries the report still prints a count, "0 configured", rather than dropping
    // the number.
    void noLibrariesStillReportsACount() {
        DiagnosticsDetection detection = healthy(configPath());
        detection.report.configuration.libraryCount = 0;
        detection.report.projectLibraries.clear();
        DiagnosticsStore store;
        runTo(store, FakeEngineHost::running(), detection);
        QVERIFY(store.reportLines().contains("Project Libraries:\n0 configured"));
        QCOMPARE(store.item(DiagnosticsCheckID::projectLibraries).detail,
                 "No Project Libraries are configured.");
    }

    // During a run the published fields show progress in order, the technical details of the
    // previous run stay, and a report copied meanwhile has neither Version nor System Status.
    void progressDuringARun() {
        DiagnosticsStore store;
        // A completed first run supplies technical details and a copied flag. The second run keeps
        // the details but clears the flag.
        runTo(store, FakeEngineHost::running(), healthy(configPath()));
        const QString previousDetails = store.technicalDetails();
        store.copyReportToClipboard();
        QVERIFY(store.didCopyReport());

        auto engine = FakeEngineHost::running();
        // The engine delay and the 20 in Timing keep the second run in progress long enough to
        // observe its intermediate state.
        engine->delayMilliseconds = 200;
        QList<QPair<QString, int>> seen;
        // Records a check each time it is in checking. Repeats of the same id on consecutive
        // notifications are skipped, so seen becomes the order in which checks were started.
        connect(&store, &DiagnosticsStore::checksChanged, this, [&] {
            for (const DiagnosticsCheckItem& item : store.checks()) {
                if (item.state == DiagnosticsCheckState::checking &&
                    (seen.isEmpty() || seen.last().first != item.id.rawValue()))
                    seen.append({item.id.rawValue(), int(item.state)});
            }
        });
        store.setTiming({20, 8.0});
        // The task is not awaited yet. The checks that follow rely on the run having set its
        // running state, summary and first detail before run returns.
        auto task = store.run(engine);
        QVERIFY(store.isRunning());
        QVERIFY(!store.didCopyReport());
        QCOMPARE(store.summary(), "Diagnostics are running.");
        QCOMPARE(store.item(DiagnosticsCheckID::backupEngine).detail, "Checking backup service.");
        // Waits for the first report line of the new run. The partial report then lacks Version
        // and System Status but still ends with the previous run's technical details.
        QTRY_VERIFY(store.reportLines().size() >= 1);
        QCOMPARE(store.technicalDetails(), previousDetails);
        const QString partial = store.reportText();
        QVERIFY(!partial.contains("Version:"));
        QVERIFY(!partial.contains("System Status:"));
        QVERIFY(partial.endsWith(previousDetails));
        QCoro::waitFor(std::move(task));
        QStringList order;
        for (const auto& entry : seen)
            order << entry.first;
        QStringList all;
        for (const DiagnosticsCheckID id : DiagnosticsCheckID::allCases())
            all << id.rawValue();
        // Each check, versionInformation included, entered checking in allCases order with no id
        // repeated.
        QCOMPARE(order, all);
    }

    // No setTiming here, so the default timing applies. The engine receives 8.0 and the run lasts
    // at least 8 × 180 × 0.92 ≈ 1325 ms.
    void usesTheEightSecondLimitAndPauses() {
        DiagnosticsStore store;
        auto engine = FakeEngineHost::running();
        store.setDetectionRunner(answering(healthy(configPath())));
        QElapsedTimer timer;
        timer.start();
        QCoro::waitFor(store.run(engine));
        QCOMPARE(engine->lastLimit, 8.0);
        // Eight pauses of 180 ms; timers may fire a few per cent early.
        QVERIFY2(timer.elapsed() >= 8 * 180 * 0.92, qPrintable(QString::number(timer.elapsed())));
    }

    // A second run started while one is in progress takes over: the first stops at its next
    // wait, so the finished report holds each line once.
    void overlappingRunsGiveOneCoherentReport() {
        DiagnosticsStore store;
        store.setTiming({10, 8.0});
        DiagnosticsDetection spoiled = healthy(configPath());
        // The first run has a failed pg_dump and an engine that is unreachable with "first run" as
        // its cause. Any of its results left in the final state would show as attention items or
        // as that text.
        spoiled.report.pgDump = tool("pg_dump", SetupDetectionStatus::failed);
        store.setDetectionRunner(answering(spoiled));
        auto slow = FakeEngineHost::unreachable("first run");
        slow->delayMilliseconds = 300;
        auto first = store.run(slow);
        // Lets the first run get under way, with its engine still inside its 300 ms delay.
        QTest::qWait(50);
        // The runner is replaced before the second run starts, so the second run gets healthy
        // detection.
        store.setDetectionRunner(answering(healthy(configPath())));
        auto second = store.run(FakeEngineHost::running());
        QCoro::waitFor(std::move(second));
        QCoro::waitFor(std::move(first));
        // Both tasks have finished. The extra 400 ms outlasts the slow host's 300 ms delay, so any
        // late write by the first run would land before the assertions.
        QTest::qWait(400);

        QVERIFY(!store.isRunning());
        QCOMPARE(store.summary(), "Everything looks good.");
        QCOMPARE(attentionIds(store), QStringList());
        QCOMPARE(store.reportLines().size(), 10);
        // Exactly one Engine URL line shows the technical lines were not built twice.
        QCOMPARE(store.technicalLines().filter("Engine URL: ").size(), 1);
        QVERIFY(!store.technicalDetails().contains("first run"));
    }

    // The store is deleted while its detection runner is still sleeping. Waiting on the task
    // afterwards has to complete without failing the test.
    void storeMayGoAwayDuringARun() {
        auto store = new DiagnosticsStore;
        store->setTiming({10, 8.0});
        store->setDetectionRunner([] {
            QThread::msleep(150);
            return DiagnosticsDetection();
        });
        auto task = store->run(FakeEngineHost::running());
        // Waits until the run has moved past the engine check to projectServer, so the delete
        // happens mid-run.
        QTRY_COMPARE(store->item(DiagnosticsCheckID::projectServer).state, DiagnosticsCheckState::checking);
        delete store;
        QCoro::waitFor(std::move(task));
    }

    // One copy emits didCopyReportChanged once and puts exactly reportText on the pasteboard. A
    // later run clears didCopyReport again.
    void copyPutsTheReportOnThePasteboard() {
        DiagnosticsStore store;
        runTo(store, FakeEngineHost::running(), healthy(configPath()));
        QSignalSpy copied(&store, &DiagnosticsStore::didCopyReportChanged);
        store.copyReportToClipboard();
        QCOMPARE(Pasteboard::string(), store.reportText());
        QCOMPARE(copied.size(), 1);
        runTo(store, FakeEngineHost::running(), healthy(configPath()));
        QVERIFY(!store.didCopyReport());
    }
};

QTEST_MAIN(DiagnosticsStoreTest)
#include "tst_diagnostics_store.moc"
