// The full scan with its issue list, and the save of the engine runtime settings.
#include "ConfigFileLock.h"
#include "DetectionTestSupport.h"
#include "FileMode.h"
#include "PgCluster.h"
#include "SetupDetectionService.h"
#include "TestEnvironment.h"

#include <QJsonArray>
#include <QTest>
#include <QThread>

using namespace DetectionTestSupport;

namespace {

using Severity = SetupDetectionIssue::Severity;

// Builds "severity: message [detail]" lines, with "-" when there is no detail, as the failure text
// for issue-list checks.
QString describe(const QList<SetupDetectionIssue>& issues) {
    QStringList lines;
    for (const SetupDetectionIssue& issue : issues)
        lines << rawValue(issue.severity) + ": " + issue.message + " [" +
                     issue.technicalDetail.value_or("-") + "]";
    return lines.join('\n');
}

} // namespace

class DetectionScanTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PgCluster> m_cluster;
    // The cluster lives for the whole test case. The environment is rebuilt for each test by init
    // and cleanup, so config files never leak between tests.
    std::unique_ptr<TestEnvironment> m_env;

    QString tools() const { return m_env->root() + "/tools"; }
    QString configPath() const { return m_env->sharedDir() + "/kolvane_backup_gui_config.json"; }

    // Tools from `toolFolder` (the fixture's own by default), the PATH left empty.
    SetupDetectionService service(const QString& toolFolder = QString()) const {
        SetupDetectionService::Options options = isolatedOptions(m_env->sharedDir(), tools());
        // An empty folder argument falls back to the cluster's real bin folder.
        options.toolSearch.preferredBinFolder = toolFolder.isEmpty() ? m_cluster->binDir() : toolFolder;
        return SetupDetectionService(options);
    }
    // Configures only alpha_library, while the cluster also holds beta_library. The backup folder
    // is created first, so the scan finds it in place.
    QJsonObject healthyConfig() const {
        QDir().mkpath(m_env->backupDir());
        return {{"postgres_host", m_cluster->host()},
                {"postgres_port", m_cluster->port()},
                {"postgres_user", m_cluster->user()},
                {"postgres_password", m_cluster->password()},
                {"libraries",
                 QJsonArray{QJsonObject{{"dbname", "alpha_library"}, {"backup_dir", m_env->backupDir()}}}},
                {"email_alerts", QJsonObject{}}};
    }
    // A tool folder with the fixture's tools, one of them replaced by `replacement` (or left out).
    QString toolFolderWith(const QString& tool, const QByteArray& replacement) const {
        // All tools go into one "custom" folder. Every other tool is a wrapper that execs the
        // cluster's real binary with all arguments passed through.
        const QString folder = tools() + "/custom";
        for (const QString name : {"psql", "pg_dump", "pg_dumpall"}) {
            if (name == tool) {
                // An empty replacement leaves the tool out entirely. Otherwise the replacement
                // text becomes the tool's script.
                if (!replacement.isEmpty())
                    writeTool(folder + "/" + name, replacement);
                continue;
            }
            writeTool(folder + "/" + name,
                      "exec '" + (m_cluster->binDir() + "/" + name).toUtf8() + "' \"$@\"");
        }
        return folder;
    }

private slots:
    void initTestCase() {
        // One cluster with two databases serves every test. cleanupTestCase stops it after the
        // last one.
        m_cluster = std::make_unique<PgCluster>(QStringList{"alpha_library", "beta_library"});
        QVERIFY2(m_cluster->isRunning(), qPrintable(m_cluster->errorText()));
    }
    void cleanupTestCase() { m_cluster.reset(); }
    void init() { m_env = std::make_unique<TestEnvironment>(); }
    void cleanup() { m_env.reset(); }

    void healthyScanHasNoIssues() {
        QVERIFY(writeJson(configPath(), healthyConfig()));
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const SetupDetectionService detection = service();
        const SetupDetectionReport report = detection.runFullDetection();
        QVERIFY2(report.issues.isEmpty(), qPrintable(describe(report.issues)));
        QCOMPARE(report.projectServer.status, SetupDetectionStatus::ok);
        QCOMPARE(report.projectLibraries.size(), 2);
        QCOMPARE(report.writePermission.status, SetupDetectionStatus::ok);
        QCOMPARE(report.defaultBackupLocation.source, QString("existing configuration"));
        QVERIFY(report.scannedAt >= before);
        // The scan must leave nothing in the backup folder, not even a hidden file from checking
        // write access.
        QCOMPARE(QDir(m_env->backupDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
        const QString log = logText(detection);
        // The log must show the scan start first, then the psql check, then the pg_dump check.
        QVERIFY(log.indexOf("Starting full setup detection scan.") <
                log.indexOf("Tool check psql: candidates="));
        QVERIFY(log.indexOf("Tool check psql: candidates=") < log.indexOf("Tool check pg_dump: candidates="));
    }

    void noPsqlAndNothingConfigured() {
        const QString folder = toolFolderWith("psql", {});
        const SetupDetectionReport report = service(folder).runFullDetection();
        // With no psql and no file, every issue is expected in this exact order. The psql detail
        // lists each searched path on its own line: the preferred folder first, then the PATH
        // folder of the isolated options.
        const QList<SetupDetectionIssue> expected{
            {Severity::error,
             "Halvik Project Server could not be reached through the expected local PostgreSQL connection.",
             std::nullopt},
            {Severity::error, "psql was not found, so PostgreSQL access could not be verified.",
             std::nullopt},
            {Severity::error, "psql was not found.", folder + "/psql\n" + tools() + "/path/psql"},
            {Severity::warning, "No existing setup configuration was found.", configPath()},
            {Severity::warning, "Backup location does not exist yet.", m_env->backupDir()},
            {Severity::warning,
             "The backup destination does not exist yet, but its parent folder appears writable.",
             "Parent folder: " + m_env->root()},
            {Severity::warning, "No project libraries were detected.", std::nullopt},
        };
        // Comparing the count first and then each issue in turn means a mismatch points at the
        // first differing issue.
        QCOMPARE(report.issues.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(report.issues[i], expected[i]);
        QVERIFY(!QFileInfo::exists(m_env->backupDir())); // the scan creates no folder
    }

    void librariesComeFromTheConfigurationWithoutPsql() {
        QVERIFY(writeJson(configPath(), healthyConfig()));
        // Without psql, only the configured alpha_library is reported, against two libraries in
        // the healthy scan.
        const SetupDetectionReport report = service(toolFolderWith("psql", {})).runFullDetection();
        QCOMPARE(report.projectLibraries.size(), 1);
        QVERIFY(report.projectLibraries[0].isAlreadyConfigured);
        QCOMPARE(report.issues.size(), 3);
    }

    void toolWithoutVersion_data() {
        QTest::addColumn<QString>("tool");
        // The severity is stored as an int in the data table and turned back into a Severity in
        // the test.
        QTest::addColumn<int>("severity");
        QTest::newRow("pg_dumpall is a warning") << "pg_dumpall" << int(Severity::warning);
        QTest::newRow("pg_dump is an error") << "pg_dump" << int(Severity::error);
    }
    void toolWithoutVersion() {
        QFETCH(QString, tool);
        QFETCH(int, severity);
        QVERIFY(writeJson(configPath(), healthyConfig()));
        // "exit 1" makes a tool that runs but prints nothing. The issue detail is that tool's path
        // in the custom folder.
        const QString folder = toolFolderWith(tool, "exit 1");
        // Only the broken tool differs from the healthy setup, so exactly one issue is expected.
        // pg_dump rates as an error and pg_dumpall only as a warning.
        const SetupDetectionReport report = service(folder).runFullDetection();
        QCOMPARE(report.issues.size(), 1);
        QCOMPARE(report.issues[0],
                 (SetupDetectionIssue{Severity(severity), tool + " exists but did not return a version.",
                                      folder + "/" + tool}));
    }

    // ---- Save

    void saveCreatesAnOwnerOnlyFile() {
        // A save with no file present creates one with defaults: an empty library list,
        // config_version 1 and eleven email_alerts defaults. An unset user gets no key at all.
        SetupEngineRuntimeConfiguration configuration;
        configuration.postgresHost = "127.0.0.1";
        configuration.postgresPort = 5544;
        configuration.postgresPassword = "";
        configuration.psqlPath = "/usr/bin/psql";
        SetupDetectionError error;
        QVERIFY(service().saveEngineRuntimeConfiguration(configuration, &error));
        QCOMPARE(fileMode(configPath()), 0600);
        // The new shared folder is owner-only too, because the file holds the database password.
        QCOMPARE(fileMode(m_env->sharedDir()), 0700);
        const QByteArray bytes = readFile(configPath());
        // The file ends with exactly one newline after the closing brace.
        QVERIFY(bytes.endsWith("}\n") && !bytes.endsWith("\n\n"));
        // Checking the raw bytes shows the path is written with plain slashes, not escaped ones.
        QVERIFY2(bytes.contains(R"("/usr/bin/psql")"), bytes.constData());
        const QJsonObject saved = readJson(configPath());
        QCOMPARE(saved.value("libraries"), QJsonValue(QJsonArray()));
        QCOMPARE(saved.value("config_version"), QJsonValue(1));
        QCOMPARE(saved.value("postgres_port"), QJsonValue(5544));
        // An empty password is still written, as an empty string, rather than left out.
        QCOMPARE(saved.value("postgres_password"), QJsonValue(""));
        QCOMPARE(saved.value("psql_path"), QJsonValue("/usr/bin/psql"));
        QVERIFY(!saved.contains("postgres_user"));
        const QJsonObject email = saved.value("email_alerts").toObject();
        QCOMPARE(email.size(), 11);
        QCOMPARE(email.value("smtp_port"), QJsonValue(587));
        QCOMPARE(email.value("use_tls"), QJsonValue(true));
        QCOMPARE(email.value("free_space_multiplier"), QJsonValue(1.25));
        QCOMPARE(email.value("last_sent"), QJsonValue(QJsonObject()));
    }

    void saveKeepsEverythingElse() {
        const QJsonArray libraries{QJsonObject{{"dbname", "a"}, {"last_backup_status", "success"}},
                                   QJsonObject{{"dbname", "b"}, {"interval_seconds", 604800}}};
        const QJsonObject email{{"enabled", true}, {"recipient", "ops@example.com"}};
        // Every key the save does not manage must come back unchanged. config_version 3 is the
        // only existing value expected to be rewritten, to 1.
        QVERIFY(writeJson(configPath(), {{"config_version", 3},
                                         {"libraries", libraries},
                                         {"email_alerts", email},
                                         {"engine_note", "kept"},
                                         {"postgres_port", 6000},
                                         {"pg_dumpall_path", "/old/pg_dumpall"}}));
        // The file starts readable by its group (0640), so the check below shows the save narrows
        // it.
        QVERIFY(QFile::setPermissions(configPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        SetupDetectionReport report;
        // The host is trimmed to "db" before saving.
        report.postgreSQL.host = " db ";
        // A port of 0 in the report leaves the saved 6000 in place. The report's empty pg_dumpall
        // path likewise keeps the old one.
        report.postgreSQL.port = 0;
        report.postgreSQL.user = "owner";
        report.pgDump.path = "/new/pg_dump";
        QVERIFY(service().saveEngineRuntimeConfiguration(report));
        QCOMPARE(fileMode(configPath()), 0600); // the password file never stays readable by others
        const QJsonObject saved = readJson(configPath());
        QCOMPARE(saved.value("config_version"), QJsonValue(1));
        QCOMPARE(saved.value("libraries"), QJsonValue(libraries));
        QCOMPARE(saved.value("email_alerts"), QJsonValue(email));
        QCOMPARE(saved.value("engine_note"), QJsonValue("kept"));
        QCOMPARE(saved.value("postgres_port"), QJsonValue(6000));
        QCOMPARE(saved.value("pg_dumpall_path"), QJsonValue("/old/pg_dumpall"));
        QCOMPARE(saved.value("postgres_host"), QJsonValue("db"));
        QCOMPARE(saved.value("pg_dump_path"), QJsonValue("/new/pg_dump"));
        QCOMPARE(saved.value("postgres_password"), QJsonValue("")); // the password in effect: none
    }

    // A top-level list is refused by the service itself with code 1. A parse failure reports the
    // QJsonParseError domain, whose text is only checked to be non-empty.
    void unusableFileIsLeftByteForByte_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("description");
        QTest::newRow("top-level list") << QByteArray("[1, 2]\n") << "SetupDetectionService"
                                        << "Existing setup configuration is not a JSON object.";
        QTest::newRow("invalid json") << QByteArray("{\"libraries\": [ oops") << "QJsonParseError"
                                      << "";
    }
    void unusableFileIsLeftByteForByte() {
        QFETCH(QByteArray, text);
        QFETCH(QString, domain);
        QFETCH(QString, description);
        QVERIFY(writeFile(configPath(), text));
        SetupEngineRuntimeConfiguration configuration;
        configuration.postgresHost = "h";
        SetupDetectionError error;
        QVERIFY(!service().saveEngineRuntimeConfiguration(configuration, &error));
        QCOMPARE(error.domain, domain);
        if (!description.isEmpty()) {
            QCOMPARE(error.code, 1);
            QCOMPARE(error.localizedDescription, description);
        }
        QVERIFY(!error.localizedDescription.isEmpty());
        // A refused save must leave the unreadable file exactly as it was.
        QCOMPARE(readFile(configPath()), text);
    }

    // A configuration with nothing set has nothing to write, so not even the shared folder gets
    // created.
    void emptyConfigurationTouchesNothing() {
        QVERIFY(service().saveEngineRuntimeConfiguration(SetupEngineRuntimeConfiguration{}));
        QVERIFY(!QFileInfo::exists(m_env->sharedDir()));
    }

    void saveWaitsForTheSharedLock() {
        QVERIFY(QDir().mkpath(m_env->sharedDir()));
        // The lock sits next to the file, at its path plus ".lock".
        auto lock = std::make_unique<ConfigFileLock>(configPath() + ".lock");
        QVERIFY(lock->isLocked());
        SetupEngineRuntimeConfiguration configuration;
        configuration.postgresUser = "locked";
        const SetupDetectionService detection = service();
        // detection and configuration are captured by reference, and both outlive the thread,
        // which is joined before the test ends.
        QThread* writer = QThread::create([&] { detection.saveEngineRuntimeConfiguration(configuration); });
        writer->start();
        // The writer is still blocked after 300 ms and no file exists yet, which shows the save
        // waits for the lock.
        QVERIFY(!writer->wait(300));
        QVERIFY(!QFileInfo::exists(configPath()));
        lock.reset();
        // Once the lock is released, the write must finish within five seconds and carry the new
        // user.
        QVERIFY(writer->wait(5000));
        delete writer;
        QCOMPARE(readJson(configPath()).value("postgres_user"), QJsonValue("locked"));
    }

    void saveGivesUpWhenTheLockStaysHeld() {
        QVERIFY(writeJson(configPath(), {{"postgres_user", "before"}}));
        const ConfigFileLock lock(configPath() + ".lock");
        QVERIFY(lock.isLocked());
        SetupDetectionService::Options options = service().options();
        // With only 200 ms of lock wait, the save gives up instead of blocking. The error mentions
        // "locked" and the old user stays.
        options.configurationLockWait = std::chrono::milliseconds(200);
        SetupEngineRuntimeConfiguration configuration;
        configuration.postgresUser = "after";
        SetupDetectionError error;
        QVERIFY(!SetupDetectionService(options).saveEngineRuntimeConfiguration(configuration, &error));
        QVERIFY(error.localizedDescription.contains("locked"));
        QCOMPARE(readJson(configPath()).value("postgres_user"), QJsonValue("before"));
    }

    void saveFromAHealthyScan() {
        QVERIFY(writeJson(configPath(), healthyConfig()));
        const SetupDetectionService detection = service();
        const SetupDetectionReport report = detection.runFullDetection();
        QVERIFY(detection.saveEngineRuntimeConfiguration(report));
        const QJsonObject saved = readJson(configPath());
        // Port, password and pg_dumpall path all come from the scan's findings.
        QCOMPARE(saved.value("postgres_port"), QJsonValue(m_cluster->port()));
        QCOMPARE(saved.value("postgres_password"), QJsonValue(m_cluster->password()));
        QCOMPARE(saved.value("pg_dumpall_path"), QJsonValue(m_cluster->binDir() + "/pg_dumpall"));
        // The configured library stays as it was; the one found besides it is protected too.
        QJsonArray expected = healthyConfig().value("libraries").toArray();
        // The found beta_library is appended as a quick-setup entry that uses the existing backup
        // folder.
        expected.append(quickSetupEntry("beta_library", m_env->backupDir()));
        QCOMPARE(saved.value("libraries"), QJsonValue(expected));
        // Even though the password is saved to the file, it must never appear in the detection
        // log.
        QVERIFY(!logText(detection).contains(m_cluster->password()));
    }

    // One library already configured with its own folder and a weekly schedule, and one that is
    // not on the server: both stay exactly where they are, the other found library is appended.
    void saveAddsOnlyTheLibrariesNotConfiguredYet() {
        // The space in the folder name is deliberate, and the folder does not exist before the
        // save.
        const QString alphaFolder = m_env->root() + "/alpha backups";
        const QJsonObject alpha{
            {"dbname", "alpha_library"},   {"backup_dir", alphaFolder}, {"interval_seconds", 604800},
            {"backup_time", "03:30"},      {"enabled", false},          {"last_backup_status", "success"},
            {"avg_duration_seconds", 12.5}};
        const QJsonObject gamma{{"dbname", "gamma_library"}, {"backup_dir", "/srv/gamma"}, {"note", "kept"}};
        QJsonObject config = healthyConfig();
        // The non-object 7 and gamma_library, which is not on the server, must both stay at their
        // positions.
        config["libraries"] = QJsonArray{alpha, 7, gamma};
        QVERIFY(writeJson(configPath(), config));
        const SetupDetectionService detection = service();
        const SetupDetectionReport report = detection.runFullDetection();
        // The scan's default backup location is the first configured folder, not there yet.
        QCOMPARE(report.defaultBackupLocation.path, alphaFolder);
        QVERIFY(!QFileInfo::exists(alphaFolder));

        int count = -1;
        SetupDetectionError error;
        QVERIFY2(detection.saveEngineRuntimeConfiguration(report, &error, &count),
                 qPrintable(error.localizedDescription));
        // The count is 3 for a list of four entries. It stays 3 on the second save, where nothing
        // is added.
        QCOMPARE(count, 3);
        QVERIFY(QFileInfo(alphaFolder).isDir());
        const QJsonArray libraries = readJson(configPath()).value("libraries").toArray();
        QCOMPARE(libraries, (QJsonArray{alpha, 7, gamma, quickSetupEntry("beta_library", alphaFolder)}));

        // A second save finds nothing new and changes no entry.
        QVERIFY(detection.saveEngineRuntimeConfiguration(detection.runFullDetection(), &error, &count));
        QCOMPARE(count, 3);
        QCOMPARE(readJson(configPath()).value("libraries").toArray(), libraries);
    }

    // Found names are matched as the engine reads configured names: trimmed, each once.
    void foundNamesAreAddedOnce() {
        // The configured " alpha " matches the found "alpha" after trimming, so it is not added
        // again.
        QVERIFY(writeJson(configPath(), {{"libraries", QJsonArray{QJsonObject{{"dbname", " alpha "}}}}}));
        SetupEngineRuntimeConfiguration configuration;
        configuration.backupLocation = m_env->backupDir();
        // " beta" and "beta " trim to the same name and are added once, the empty name is skipped,
        // and gamma is new. Together with the existing alpha entry, that gives 3.
        configuration.libraryNames = {"alpha", " beta", "beta ", "", "gamma"};
        int count = -1;
        QVERIFY(service().saveEngineRuntimeConfiguration(configuration, nullptr, &count));
        QCOMPARE(count, 3);
        QCOMPARE(readJson(configPath()).value("libraries").toArray(),
                 (QJsonArray{QJsonObject{{"dbname", " alpha "}}, quickSetupEntry("beta", m_env->backupDir()),
                             quickSetupEntry("gamma", m_env->backupDir())}));
    }

    // A backup location that cannot be made ready, or a list that cannot take the libraries:
    // the save fails and neither the file nor the disk changes.
    void refusedSaveChangesNothing_data() {
        // %1 stands for the environment root. The first description ends at "(" because the
        // system's error text follows it.
        QTest::addColumn<QString>("location");
        QTest::addColumn<QJsonValue>("libraries");
        QTest::addColumn<QString>("description");
        // The blocker is a plain file that the test writes at root/blocker.
        const QString blocker = "/blocker";
        QTest::newRow("a file in place of a parent folder")
            << blocker + "/backups" << QJsonValue(QJsonArray())
            << "The selected backup destination could not be created. Path: %1/blocker/backups (";
        QTest::newRow("a file in place of the folder")
            << blocker << QJsonValue(QJsonArray())
            << "The selected backup destination is not a folder. Path: %1/blocker";
        QTest::newRow("a relative folder") << QString("relative/backups") << QJsonValue(QJsonArray())
                                           << "The backup location is not an absolute folder path: "
                                              "relative/backups";
        // The libraries value is a string, not a list, so no found library can be appended.
        QTest::newRow("libraries that are not a list")
            << QString("/new-backups") << QJsonValue("alpha_library")
            << "Shared Configuration could not be read: libraries must be a list. The file was left "
               "unchanged.";
    }
    void refusedSaveChangesNothing() {
        QFETCH(QString, location);
        QFETCH(QJsonValue, libraries);
        QFETCH(QString, description);
        QVERIFY(writeFile(m_env->root() + "/blocker", "not a folder\n"));
        QVERIFY(writeJson(configPath(), {{"postgres_user", "before"}, {"libraries", libraries}}));
        const QByteArray before = readFile(configPath());
        SetupEngineRuntimeConfiguration configuration;
        configuration.postgresUser = "after";
        // A leading slash places the location under the root. A relative location is passed on as
        // given, so the check at the end looks for it in the current directory.
        configuration.backupLocation = location.startsWith('/') ? m_env->root() + location : location;
        configuration.libraryNames = {"alpha_library"};
        SetupDetectionError error;
        QVERIFY(!service().saveEngineRuntimeConfiguration(configuration, &error));
        QCOMPARE(error.domain, QString("SetupDetectionService"));
        QVERIFY2(error.localizedDescription.startsWith(description.arg(m_env->root())),
                 qPrintable(error.localizedDescription));
        // Every refusal leaves the file's bytes unchanged and creates no folder, not even the
        // otherwise valid /new-backups.
        QCOMPARE(readFile(configPath()), before);
        QVERIFY(!QFileInfo::exists(m_env->root() + "/new-backups"));
        QVERIFY(!QFileInfo::exists(QDir::current().filePath("relative")));
    }
};

QTEST_GUILESS_MAIN(DetectionScanTest)
#include "tst_detection_scan.moc"
