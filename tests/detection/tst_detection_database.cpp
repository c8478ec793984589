// The database checks through psql, against the PostgreSQL fixture and against stand-in psql
// programs for the answers a real server does not give on demand.
#include "DetectionTestSupport.h"
#include "PgCluster.h"
#include "SetupDetectionService.h"
#include "TestEnvironment.h"

#include <QJsonArray>
#include <QTest>

using namespace DetectionTestSupport;

namespace {

// A database name that reads like connection keywords. Tests use it to check that it reaches psql
// as one quoted dbname value and that it still measures its own database.
const QString oddName = QStringLiteral("dbname=postgres port=1");

// A psql stand-in that answers each of the three queries with fixed text.
const QByteArray scriptedPsql = R"(for a; do last=$a; done
case "$last" in
  "SELECT version();") echo "PostgreSQL 99.0 stand-in" ;;
  SELECT\ datname*) printf 'A\nB\nTEMPLATE1\nPostgres\n' ;;
  *pg_database_size*) case "$*" in *"dbname='A'"*) echo "+42" ;; *) echo "1.5" ;; esac ;;
esac)";

} // namespace

// One PostgreSQL cluster is started for the whole class in initTestCase and stopped in
// cleanupTestCase, while each test gets a fresh TestEnvironment.
class DetectionDatabaseTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PgCluster> m_cluster;
    std::unique_ptr<TestEnvironment> m_env;

    // Passed as the tools folder. Tests place psql wrappers at tools()/bin/psql, where the
    // connectivity check and detectTool find them.
    QString tools() const { return m_env->root() + "/tools"; }
    QString configPath() const { return m_env->sharedDir() + "/kolvane_backup_gui_config.json"; }
    // The cluster's own psql binary, used either directly or behind the wrapper scripts.
    QString realPsql() const { return m_cluster->binDir() + "/psql"; }

    // Points the configuration at the running cluster with a password chosen by the caller, so the
    // same settings can be made right or wrong.
    QJsonObject clusterConfig(const QString& password) const {
        return {{"postgres_host", m_cluster->host()},
                {"postgres_port", m_cluster->port()},
                {"postgres_user", m_cluster->user()},
                {"postgres_password", password}};
    }
    // timeoutSeconds bounds each psql call, 8 seconds by default; silentAndSlowPsql passes 1.0 to
    // reach the timeout quickly.
    SetupDetectionService service(double timeout = 8.0) const {
        SetupDetectionService::Options options = isolatedOptions(m_env->sharedDir(), tools());
        options.timeoutSeconds = timeout;
        return SetupDetectionService(options);
    }
    // Asks the server for a database size independently of the service. Single quotes are doubled
    // for the SQL literal, so a'b becomes 'a''b', and -1 marks a failed query.
    qint64 serverSize(const QString& database) const {
        QString output;
        const QString literal = "'" + QString(database).replace("'", "''") + "'";
        if (!m_cluster->psql("postgres", "SELECT pg_database_size(" + literal + ")", &output))
            return -1;
        return output.trimmed().toLongLong();
    }

private slots:
    // Creates four databases, including oddName and "Postgres", which differs from postgres only
    // in case. It then fills oddName with 3000 rows of 1000 characters, about 3 MB, so its size
    // clearly exceeds that of postgres.
    void initTestCase() {
        m_cluster =
            std::make_unique<PgCluster>(QStringList{"alpha_library", "beta library", oddName, "Postgres"});
        QVERIFY2(m_cluster->isRunning(), qPrintable(m_cluster->errorText()));
        QString output;
        QVERIFY2(m_cluster->psql(oddName,
                                 "CREATE TABLE filler AS SELECT repeat('x', 1000) AS t "
                                 "FROM generate_series(1, 3000)",
                                 &output),
                 qPrintable(output));
    }
    void cleanupTestCase() { m_cluster.reset(); }
    void init() { m_env = std::make_unique<TestEnvironment>(); }
    void cleanup() { m_env.reset(); }

    // The wrapper execs the real psql with all arguments, so the tool found under tools/bin
    // behaves like the cluster's psql. The server result is derived statically from the PostgreSQL
    // result and copies its version as technical detail. The connectivity check reports the
    // wrapper path it found, not the path given to detectPostgreSQL.
    void reachableServer() {
        QVERIFY(writeJson(configPath(), clusterConfig(m_cluster->password())));
        QVERIFY(writeTool(tools() + "/bin/psql", "exec '" + realPsql().toUtf8() + "' \"$@\""));
        const SetupDetectionService detection = service();
        const auto postgreSQL = detection.detectPostgreSQL(realPsql());
        QCOMPARE(postgreSQL.status, SetupDetectionStatus::ok);
        // The fixture runs major version 15.
        QVERIFY2(postgreSQL.version->startsWith("PostgreSQL 15"), qPrintable(*postgreSQL.version));
        QCOMPARE(postgreSQL.host, m_cluster->host());
        QCOMPARE(postgreSQL.port, m_cluster->port());
        QCOMPARE(postgreSQL.database, QString("postgres"));
        QCOMPARE(
            postgreSQL.message,
            QString("PostgreSQL is reachable with the expected local Halvik Project Server connection."));

        const auto server = SetupDetectionService::detectHalvikProjectServer(postgreSQL);
        QCOMPARE(server.status, SetupDetectionStatus::ok);
        QCOMPARE(server.message, QString("Halvik Project Server PostgreSQL access was detected."));
        QCOMPARE(server.technicalDetail, postgreSQL.version);

        const auto connectivity = detection.checkProjectServerConnectivity();
        QVERIFY(connectivity.isConfigured && connectivity.isReachable);
        QCOMPARE(connectivity.message, QString("Project Server is currently reachable."));
        QCOMPARE(connectivity.technicalDetail, postgreSQL.version);
        QCOMPARE(connectivity.psqlPath, std::optional<QString>(tools() + "/bin/psql"));
    }

    // psql's refusal text ends up in technicalDetail and is carried unchanged into the server
    // result.
    void wrongPasswordIsRefused() {
        QVERIFY(writeJson(configPath(), clusterConfig("not-the-password")));
        QVERIFY(writeTool(tools() + "/bin/psql", "exec '" + realPsql().toUtf8() + "' \"$@\""));
        const SetupDetectionService detection = service();
        const auto postgreSQL = detection.detectPostgreSQL(realPsql());
        QCOMPARE(postgreSQL.status, SetupDetectionStatus::failed);
        QCOMPARE(postgreSQL.message, QString("PostgreSQL did not accept the expected local connection."));
        QVERIFY2(postgreSQL.technicalDetail->contains("password authentication failed"),
                 qPrintable(*postgreSQL.technicalDetail));
        const auto server = SetupDetectionService::detectHalvikProjectServer(postgreSQL);
        QCOMPARE(server.message,
                 QString("Halvik Project Server could not be reached through the expected local "
                         "PostgreSQL connection."));
        QCOMPARE(server.technicalDetail, postgreSQL.technicalDetail);
        const auto connectivity = detection.checkProjectServerConnectivity();
        QVERIFY(connectivity.isConfigured && !connectivity.isReachable);
        QCOMPARE(connectivity.message, QString("Project Server is configured but not currently reachable."));
        // Library detection falls back to the (empty) configured list.
        QVERIFY(detection.detectProjectLibraries(realPsql(), {}).isEmpty());
        // A failed live listing is logged with psql's exit code before the fallback to the
        // configured list.
        QVERIFY(logText(detection).contains("Project Libraries live check failed: exit=2. Falling back"));
    }

    // The result is a sorted union of live databases and configured names, leaving out postgres
    // and Postgres. Matching is exact: " alpha_library " with spaces does not mark the live
    // alpha_library, while "beta library" does. gamma exists only in the configuration.
    void listingMergesConfiguredLibrariesWithSizes() {
        QJsonObject config = clusterConfig(m_cluster->password());
        config["libraries"] =
            QJsonArray{QJsonObject{{"dbname", "beta library"}}, QJsonObject{{"dbname", "gamma"}},
                       QJsonObject{{"dbname", " alpha_library "}}};
        QVERIFY(writeJson(configPath(), config));
        const SetupDetectionService detection = service();
        const auto libraries =
            detection.detectProjectLibraries(realPsql(), detection.configuredLibraryNames());
        QStringList names;
        for (const auto& library : libraries)
            names << library.databaseName;
        QCOMPARE(names, (QStringList{"alpha_library", "beta library", oddName, "gamma"}));
        QVERIFY(!libraries[0].isAlreadyConfigured); // configured only with surrounding spaces
        QVERIFY(libraries[1].isAlreadyConfigured);
        // A live database that is also configured keeps the candidate message. Only a name that
        // exists solely in the configuration gets "already configured" and no size.
        QCOMPARE(libraries[1].message, QString("Project library candidate was detected."));
        QVERIFY(libraries[3].isAlreadyConfigured);
        QCOMPARE(libraries[3].message, QString("Project Library is already configured."));
        QCOMPARE(libraries[3].estimatedSizeBytes, std::nullopt);
        // Each live entry's size must equal what the server reports for that exact name.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(libraries[i].id, libraries[i].databaseName);
            QCOMPARE(libraries[i].estimatedSizeBytes,
                     std::optional<qint64>(serverSize(libraries[i].databaseName)));
        }
        // The name that looks like connection settings still measures its own database.
        QVERIFY(*libraries[2].estimatedSizeBytes > serverSize("postgres") + 1000000);
        // The summary log lists the final count and the names in result order.
        QVERIFY(
            logText(detection).contains("Project Libraries check: final_count=4, final_names=alpha_library, "
                                        "beta library, " +
                                        oddName + ", gamma"));
    }

    // The wrapper appends each argument on its own line, plus the PGPASSWORD it received, then
    // runs the real psql. The password must reach psql only through the environment, never in the
    // arguments or the log. Databases are passed as quoted dbname values together with
    // --no-password.
    void passwordOnlyInTheEnvironment() {
        const QString password = m_cluster->password();
        QVERIFY(writeJson(configPath(), clusterConfig(password)));
        const QString arguments = m_env->root() + "/arguments.txt";
        const QString environment = m_env->root() + "/environment.txt";
        QVERIFY(writeTool(tools() + "/bin/psql", "printf '%s\\n' \"$@\" >> '" + arguments.toUtf8() +
                                                     "'\necho \"PGPASSWORD=$PGPASSWORD\" >> '" +
                                                     environment.toUtf8() + "'\nexec '" +
                                                     realPsql().toUtf8() + "' \"$@\""));
        const SetupDetectionService detection = service();
        const auto tool = detection.detectTool("psql");
        QCOMPARE(detection.detectPostgreSQL(tool.path).status, SetupDetectionStatus::ok);
        // Three live libraries remain: the configuration lists none, and postgres and Postgres are
        // left out.
        QCOMPARE(detection.detectProjectLibraries(tool.path, {}).size(), 3);

        const QString passed = QString::fromUtf8(readFile(arguments));
        QVERIFY(!passed.isEmpty());
        QVERIFY(!passed.contains(password));
        QVERIFY(passed.contains("--dbname\ndbname='postgres'\n"));
        QVERIFY(passed.contains("--dbname\ndbname='" + oddName + "'\n"));
        QVERIFY(passed.contains("--no-password\n--command\nSELECT version();\n"));
        QVERIFY(readFile(environment).contains("PGPASSWORD=" + password.toUtf8() + "\n"));
        const QString log = logText(detection);
        QVERIFY(log.contains("Command start: " + tool.path.value() + " --host"));
        QVERIFY(!log.contains(password));
    }

    // Values are wrapped in single quotes, with quotes and backslashes escaped by a backslash in
    // libpq connection-string style, so keyword-like and URI-like names stay a single dbname
    // value. For example, a'b\c becomes dbname='a\'b\\c'.
    void quotedDatabaseNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << "alpha"
                               << "dbname='alpha'";
        QTest::newRow("settings") << "dbname=x host=evil"
                                  << "dbname='dbname=x host=evil'";
        QTest::newRow("uri") << "postgresql://evil/x"
                             << "dbname='postgresql://evil/x'";
        QTest::newRow("quote and backslash") << "a'b\\c"
                                             << "dbname='a\\'b\\\\c'";
    }
    void quotedDatabaseNames() {
        QFETCH(QString, name);
        QFETCH(QString, quoted);
        QCOMPARE(SetupDetectionService::quotedDatabaseConnection(name), quoted);
    }

    // The script answers by its last argument, which is the query text. The listing yields A, B,
    // TEMPLATE1 and Postgres; the last two are dropped, and the configured C is added. The size
    // "+42" for A is read as 42.
    void scriptedAnswers() {
        QVERIFY(writeJson(configPath(), {{"libraries", QJsonArray{QJsonObject{{"dbname", "B"}},
                                                                  QJsonObject{{"dbname", "C"}}}}}));
        QVERIFY(writeTool(tools() + "/bin/psql", scriptedPsql));
        const SetupDetectionService detection = service();
        const auto libraries =
            detection.detectProjectLibraries(tools() + "/bin/psql", detection.configuredLibraryNames());
        QCOMPARE(libraries.size(), 3);
        QCOMPARE(libraries[0].databaseName, QString("A"));
        QCOMPARE(libraries[0].estimatedSizeBytes, std::optional<qint64>(42));
        QCOMPARE(libraries[1].databaseName, QString("B"));
        QVERIFY(libraries[1].isAlreadyConfigured);
        QCOMPARE(libraries[1].estimatedSizeBytes, std::nullopt); // "1.5" is no size
        QCOMPARE(libraries[2].databaseName, QString("C"));
        QCOMPARE(libraries[2].message, QString("Project Library is already configured."));
        QCOMPARE(detection.detectPostgreSQL(tools() + "/bin/psql").version,
                 std::optional<QString>("PostgreSQL 99.0 stand-in"));
    }

    // A psql that exits 0 with no output still counts as reachable, only without a version.
    void silentAndSlowPsql() {
        QVERIFY(writeTool(tools() + "/bin/psql", "exit 0"));
        const SetupDetectionService detection = service();
        auto postgreSQL = detection.detectPostgreSQL(tools() + "/bin/psql");
        QCOMPARE(postgreSQL.status, SetupDetectionStatus::ok);
        QCOMPARE(postgreSQL.version, std::nullopt);
        QCOMPARE(SetupDetectionService::detectHalvikProjectServer(postgreSQL).technicalDetail, std::nullopt);
        // The configuration is written after the service was built and is still used for the
        // fallback, because the live listing is empty.
        QVERIFY(writeJson(configPath(), {{"libraries", QJsonArray{QJsonObject{{"dbname", "kept"}}}}}));
        const auto fallback = detection.detectProjectLibraries(tools() + "/bin/psql", {});
        QCOMPARE(fallback.size(), 1);
        QVERIFY(logText(detection).contains(
            "Project Libraries live check returned no libraries. Falling back to configured libraries."));

        // exec replaces the shell with sleep, so the process being waited on is the sleep itself.
        // With a 1 s limit the check times out and keeps the output printed so far as technical
        // detail.
        QVERIFY(writeTool(tools() + "/bin/psql", "echo partial; exec sleep 30"));
        postgreSQL = service(1.0).detectPostgreSQL(tools() + "/bin/psql");
        QCOMPARE(postgreSQL.status, SetupDetectionStatus::failed);
        QCOMPARE(postgreSQL.message, QString("PostgreSQL check timed out."));
        QCOMPARE(postgreSQL.technicalDetail, std::optional<QString>("partial"));
    }

    // Without psql, the result still carries the default connection settings.
    void missingPsql() {
        const SetupDetectionService detection = service();
        const auto postgreSQL = detection.detectPostgreSQL(std::nullopt);
        QCOMPARE(postgreSQL.status, SetupDetectionStatus::failed);
        QCOMPARE(postgreSQL.message,
                 QString("psql was not found, so PostgreSQL access could not be verified."));
        QCOMPARE(postgreSQL.host, QString("localhost"));
        QCOMPARE(postgreSQL.port, 5432);
        QCOMPARE(postgreSQL.user, QString("postgres"));
        QCOMPARE(postgreSQL.database, QString("postgres"));
        const auto server = SetupDetectionService::detectHalvikProjectServer(postgreSQL);
        QCOMPARE(server.status, SetupDetectionStatus::failed);
        QCOMPARE(server.technicalDetail, std::nullopt);

        // With no configuration, the message says the server is not configured. A postgres_port
        // key, even a null one, makes the configuration count as present and changes that part of
        // the message.
        auto connectivity = detection.checkProjectServerConnectivity();
        QCOMPARE(connectivity.message, QString("Project Server is not configured and could not be checked "
                                               "because Backup Tools are missing."));
        QCOMPARE(connectivity.technicalDetail, std::optional<QString>("psql was not found."));
        QVERIFY(writeJson(configPath(), {{"postgres_port", QJsonValue()}}));
        connectivity = detection.checkProjectServerConnectivity();
        QCOMPARE(
            connectivity.message,
            QString(
                "Project Server is configured but could not be checked because Backup Tools are missing."));
    }
};

QTEST_GUILESS_MAIN(DetectionDatabaseTest)
#include "tst_detection_database.moc"
