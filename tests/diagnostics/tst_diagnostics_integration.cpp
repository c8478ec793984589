// A diagnostics run against a real PostgreSQL cluster, real tools and the real engine host.
#include "DiagnosticsStore.h"
#include "FreePort.h"
#include "PgCluster.h"
#include "PythonService.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QTest>

namespace {

// Answers at once that the engine is not running, so only detection is exercised.
class UnreachableEngine : public DiagnosticsEngineHost {
public:
    QCoro::Task<Answer> ensureEngineRunning(double) override {
        co_return Answer{std::nullopt, "not started"};
    }
    QUrl webURL() const override { return QUrl("http://127.0.0.1:8766"); }
    QString stateLabel() const override { return "Engine Stopped"; }
    QString lastTechnicalError() const override { return {}; }
};

// Collects "id: detail" for each check that is not ready, so a failing test can print it. An empty
// list means every check is ready.
QStringList attention(const DiagnosticsStore& store) {
    QStringList ids;
    for (const DiagnosticsCheckItem& item : store.checks()) {
        if (item.state != DiagnosticsCheckState::ready)
            ids << item.id.rawValue() + ": " + item.detail;
    }
    return ids;
}

} // namespace

class DiagnosticsIntegrationTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PgCluster> m_cluster;

    // Writes a configuration that points at the shared cluster and its tools, with one library,
    // Alpha, backed up into the environment's backup folder. A port of 0 means the cluster's own
    // port, and any other value replaces it.
    void writeHealthyConfiguration(const TestEnvironment& env, int port = 0) {
        QDir().mkpath(env.backupDir());
        const QString bin = m_cluster->binDir();
        QVERIFY(TestFiles::writeJson(env.sharedDir() + "/kolvane_backup_gui_config.json",
                                     {{"postgres_host", m_cluster->host()},
                                      {"postgres_port", port ? port : m_cluster->port()},
                                      {"postgres_user", m_cluster->user()},
                                      {"postgres_password", m_cluster->password()},
                                      {"pg_dump_path", bin + "/pg_dump"},
                                      {"pg_dumpall_path", bin + "/pg_dumpall"},
                                      {"psql_path", bin + "/psql"},
                                      {"default_backup_dir", env.backupDir()},
                                      {"libraries", QJsonArray{QJsonObject{{"name", "Alpha"},
                                                                           {"dbname", "alpha_library"},
                                                                           {"backup_dir", env.backupDir()}}}},
                                      {"email_alerts", QJsonObject()}}));
    }

private slots:
    // One cluster with the alpha_library database serves every test function. If it fails to
    // start, the cluster's error text is printed.
    void initTestCase() {
        m_cluster = std::make_unique<PgCluster>(QStringList{"alpha_library"});
        QVERIFY2(m_cluster->isRunning(), qPrintable(m_cluster->errorText()));
    }
    void cleanupTestCase() { m_cluster.reset(); }

    void healthySetupLooksGood() {
        TestEnvironment env;
        env.installResources();
        writeHealthyConfiguration(env);
        // A real engine host on a free port, started from the installed resources.
        PythonService service(env.resourcesDir(), freePort());
        DiagnosticsStore store;
        // A loaded machine may need longer than 8 s to start the engine.
        store.setTiming({0, 30.0});
        QCoro::waitFor(store.run(&service));
        // Stopped right after the run so that the engine does not keep running into later tests.
        service.stop();

        // On failure, the full report text is printed as the message.
        QVERIFY2(attention(store).isEmpty(), qPrintable(store.reportText()));
        QCOMPARE(store.summary(), "Everything looks good.");
        QCOMPARE(store.reportLines().last(), "System Status:\nHealthy");
        QVERIFY(
            store.technicalLines().contains(QStringLiteral("Engine URL: ") + service.webURL().toString()));
        QVERIFY(store.technicalLines().contains("Engine state: Engine Running"));
        QVERIFY(store.technicalLines().contains("Project Server Database port: " +
                                                QString::number(m_cluster->port())));
        // The password never reaches the report.
        QVERIFY(!store.reportText().contains(m_cluster->password()));
    }

    // A server that is configured but does not answer (nothing listens on its port).
    void configuredServerThatDoesNotAnswer() {
        TestEnvironment env;
        // freePort gives a port that nothing listens on, so the configured server cannot be
        // reached while the rest of the configuration stays valid.
        writeHealthyConfiguration(env, freePort());
        DiagnosticsStore store;
        store.setTiming({0, 8.0});
        QCoro::waitFor(store.run(std::make_shared<UnreachableEngine>()));
        const DiagnosticsCheckItem server = store.item(DiagnosticsCheckID::projectServer);
        QCOMPARE(server.state, DiagnosticsCheckState::needsAttention);
        QCOMPARE(server.detail, "Configured, but not reachable.");
        QVERIFY(store.reportLines().contains("Project Server Database:\nConfigured, Not Reachable"));
        QVERIFY(store.technicalLines().contains("Project Server Database configured: yes"));
        QVERIFY(store.technicalLines().contains("Project Server Database currently reachable: no"));
    }

    void engineThatCannotStartNamesItsCause() {
        TestEnvironment env;
        writeHealthyConfiguration(env);
        // The resources folder does not exist, so the engine cannot start, and the 0.5 second
        // limit keeps the failure short.
        PythonService service(env.root() + "/no-resources", freePort());
        DiagnosticsStore store;
        store.setTiming({0, 0.5});
        QCoro::waitFor(store.run(&service));

        // Index 1 holds the engine state and index 2 the engine error. The error must match the
        // service's own non-empty last technical error.
        const QStringList lines = store.technicalLines();
        QCOMPARE(lines.at(1), "Engine state: Engine Error");
        QVERIFY(lines.at(2).startsWith("Engine error: "));
        QVERIFY(!service.lastTechnicalError().isEmpty());
        QCOMPARE(lines.at(2), "Engine error: " + service.lastTechnicalError());
        QCOMPARE(store.item(DiagnosticsCheckID::backupEngine).state, DiagnosticsCheckState::needsAttention);
        // The server check stays ready even though the engine failed, since the cluster is
        // running.
        QCOMPARE(store.item(DiagnosticsCheckID::projectServer).state, DiagnosticsCheckState::ready);
        QCOMPARE(store.summary(), "Some items need attention.");
    }
};

QTEST_GUILESS_MAIN(DiagnosticsIntegrationTest)
#include "tst_diagnostics_integration.moc"
