// PostgreSQL tool discovery over fake tool trees and the machine's real default places.
#include "DetectionTestSupport.h"
#include "SetupDetectionService.h"
#include "TestEnvironment.h"

#include <QTest>

using namespace DetectionTestSupport;

class DetectionToolsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> m_env;

    // Root of the fake tool tree inside the per-test environment. Tests write their tools and
    // version folders under it, and the isolated options are built from it.
    QString tools() const { return m_env->root() + "/tools"; }
    // Builds a new service on each call from isolated options over the shared folder and the fake
    // tree.
    SetupDetectionService service() const {
        return SetupDetectionService(isolatedOptions(m_env->sharedDir(), tools()));
    }
    // Writes the shared configuration that holds the per-tool paths. If the write fails, QVERIFY
    // returns only from this helper: the failure is recorded, but the calling test's remaining
    // lines still run.
    void configure(const QJsonObject& object) const {
        QVERIFY(writeJson(m_env->sharedDir() + "/kolvane_backup_gui_config.json", object));
    }

private slots:
    // A new environment for each test function keeps one test's tool files and configuration out
    // of the next.
    void init() { m_env = std::make_unique<TestEnvironment>(); }
    void cleanup() { m_env.reset(); }

    // The expected order is the configured path, then the tree's bin folder, then the version
    // folders by descending number (16, 15, 12, 9.6, so 9.6 is not sorted as text), then the PATH
    // entries in order. The empty entry between the two colons adds nothing. versions/15/bin from
    // PATH is dropped because it was already listed.
    void candidatesFollowTheSearchOrder() {
        for (const char* version : {"9.6", "15", "16", "12"})
            QVERIFY(QDir().mkpath(tools() + "/versions/" + QLatin1String(version) + "/bin"));
        configure({{"psql_path", "/configured/psql"}});
        SetupDetectionService::Options options = isolatedOptions(m_env->sharedDir(), tools());
        options.toolSearch.pathVariable = tools() + "/path::/usr/bin:" + tools() + "/versions/15/bin";
        const QStringList candidates = SetupDetectionService(options).candidateToolPaths("psql");
        QCOMPARE(candidates,
                 (QStringList{"/configured/psql", tools() + "/bin/psql", tools() + "/versions/16/bin/psql",
                              tools() + "/versions/15/bin/psql", tools() + "/versions/12/bin/psql",
                              tools() + "/versions/9.6/bin/psql", tools() + "/path/psql", "/usr/bin/psql"}));
        // Other tools have no configured path.
        QVERIFY(!SetupDetectionService(options).candidateToolPaths("pg_dump").contains("/configured/psql"));
    }

    // The configured psql prints a blank line before its version line. The blank line is not taken
    // as the version, and the configured tool wins over the one in bin.
    void configuredPathWinsAndMissingOneIsSkipped() {
        QVERIFY(writeTool(tools() + "/bin/psql", "echo 'psql (Fixed) 1.0'"));
        QVERIFY(writeTool(m_env->root() + "/mine/psql", "echo '  '; echo 'psql (Mine) 2.0'"));
        configure({{"psql_path", m_env->root() + "/mine/psql"}});
        // The same service is used again after the configuration changes, so detectTool reads the
        // configuration anew on each call.
        const SetupDetectionService detection = service();
        auto result = detection.detectTool("psql");
        QCOMPARE(result.status, SetupDetectionStatus::ok);
        QCOMPARE(result.path, std::optional<QString>(m_env->root() + "/mine/psql"));
        QCOMPARE(result.version, std::optional<QString>("psql (Mine) 2.0"));
        QCOMPARE(result.message, QString("psql was found."));

        // A configured path that does not exist is still searched and logged first, and the search
        // then falls through to the tree's bin folder.
        configure({{"psql_path", m_env->root() + "/gone/psql"}});
        result = detection.detectTool("psql");
        QCOMPARE(result.path, std::optional<QString>(tools() + "/bin/psql"));
        QCOMPARE(result.searchedPaths.first(), m_env->root() + "/gone/psql");
        QVERIFY(logText(detection).contains("Tool candidate psql: path=" + m_env->root() +
                                            "/gone/psql, exists=false, executable=false"));
        QVERIFY(logText(detection).contains("Tool check psql: using path=" + tools() + "/bin/psql"));
    }

    // The configured path and both PATH entries all lead to bin/pg_dump, and the preferred folder
    // is the only version folder, so each appears once.
    void duplicatesAreListedOnce() {
        QVERIFY(QDir().mkpath(tools() + "/versions/15/bin"));
        configure({{"pg_dump_path", tools() + "/bin/pg_dump"}});
        SetupDetectionService::Options options = isolatedOptions(m_env->sharedDir(), tools());
        options.toolSearch.preferredBinFolder = tools() + "/versions/15/bin";
        options.toolSearch.pathVariable = tools() + "/bin:" + tools() + "/bin";
        const QStringList candidates = SetupDetectionService(options).candidateToolPaths("pg_dump");
        QCOMPARE(candidates, (QStringList{tools() + "/bin/pg_dump", tools() + "/versions/15/bin/pg_dump"}));
    }

    // Three candidates exist here: a folder named psql in bin, a plain file without execute
    // permission in versions/15/bin, and a real tool in path. Only the last counts, and all three
    // are reported as searched.
    void onlyExecutableRegularFilesCount() {
        QVERIFY(QDir().mkpath(tools() + "/bin/psql")); // a folder named psql
        QVERIFY(writeFile(tools() + "/versions/15/bin/psql", "not executable"));
        QVERIFY(writeTool(tools() + "/path/psql", "echo 'psql (Path) 3.0'"));
        const auto result = service().detectTool("psql");
        QCOMPARE(result.path, std::optional<QString>(tools() + "/path/psql"));
        QCOMPARE(result.searchedPaths.size(), 3);
    }

    // With nothing written, the isolated options yield two places, the tree's bin folder and its
    // path folder. Both are reported, and the result carries no path and no version.
    void notFoundListsEverySearchedPath() {
        const auto result = service().detectTool("pg_dumpall");
        QCOMPARE(result.status, SetupDetectionStatus::failed);
        QCOMPARE(result.path, std::nullopt);
        QCOMPARE(result.version, std::nullopt);
        QCOMPARE(result.message, QString("pg_dumpall was not found."));
        QCOMPARE(result.searchedPaths,
                 (QStringList{tools() + "/bin/pg_dumpall", tools() + "/path/pg_dumpall"}));
    }

    // Output on standard error alone still yields the version. Exit 0 with no output is ok but has
    // no version. A non-zero exit turns a found tool into a warning with no version.
    void versionQueryOutcomes_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("message");
        QTest::newRow("stderr only") << QByteArray("echo 'pg_dump (PostgreSQL) 15.1' >&2") << "ok"
                                     << "pg_dump (PostgreSQL) 15.1"
                                     << "pg_dump was found.";
        QTest::newRow("silent") << QByteArray("exit 0") << "ok"
                                << ""
                                << "pg_dump was found.";
        QTest::newRow("fails") << QByteArray("echo broken; exit 2") << "warning"
                               << ""
                               << "pg_dump exists but did not return a version.";
    }
    void versionQueryOutcomes() {
        QFETCH(QByteArray, body);
        QFETCH(QString, status);
        QFETCH(QString, version);
        QFETCH(QString, message);
        QVERIFY(writeTool(tools() + "/bin/pg_dump", body));
        const SetupDetectionService detection = service();
        const auto result = detection.detectTool("pg_dump");
        // The status is compared through its raw text so that the data rows can name it as a
        // string.
        QCOMPARE(rawValue(result.status), status);
        QCOMPARE(result.path, std::optional<QString>(tools() + "/bin/pg_dump"));
        // An absent version becomes an empty string here, to match the empty version column of the
        // silent and failing rows.
        QCOMPARE(result.version.value_or(QString()), version);
        QCOMPARE(result.message, message);
        if (body == "exit 0")
            QVERIFY(logText(detection).contains("Tool check pg_dump: ready, version=<unknown>"));
        if (status == "warning")
            QVERIFY(logText(detection).contains("Tool check pg_dump: warning, version command exit=2"));
    }

    // A variable set in this process shows up in the tool's output, which shows that the version
    // command inherits the application's environment.
    void versionQueryGetsTheApplicationEnvironment() {
        qputenv("KVB_TOOL_ENV_MARK", "seen");
        QVERIFY(writeTool(tools() + "/bin/psql", "echo \"mark=$KVB_TOOL_ENV_MARK\""));
        const auto result = service().detectTool("psql");
        // Unset before the comparison, because QCOMPARE returns on failure and the variable would
        // otherwise stay set for later tests.
        qunsetenv("KVB_TOOL_ENV_MARK");
        QCOMPARE(result.version, std::optional<QString>("mark=seen"));
    }

    // There is no fake tree here: the search runs over the machine's default places. The test
    // expects PostgreSQL 15 tools under /usr/lib/postgresql/15/bin, reported in the order pg_dump,
    // pg_dumpall, psql.
    void realDefaultPlacesFindTheInstalledTools() {
        SetupDetectionService::Options options;
        options.supportBasePath = m_env->sharedDir();
        const QList<SetupToolDetectionResult> found = SetupDetectionService(options).detectPostgreSQLTools();
        QCOMPARE(found.size(), 3);
        const QStringList names{"pg_dump", "pg_dumpall", "psql"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(found[i].name, names[i]);
            QCOMPARE(found[i].status, SetupDetectionStatus::ok);
            QCOMPARE(found[i].path, std::optional<QString>("/usr/lib/postgresql/15/bin/" + names[i]));
            QVERIFY2(found[i].version->contains("PostgreSQL"), qPrintable(*found[i].version));
        }
    }
};

QTEST_GUILESS_MAIN(DetectionToolsTest)
#include "tst_detection_tools.moc"
