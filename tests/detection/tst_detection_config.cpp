// The result model, configuration access and the file, location and write-access checks.
#include "DetectionTestSupport.h"
#include "SetupDetectionModels.h"
#include "SetupDetectionService.h"
#include "TestEnvironment.h"
#include "Unprivileged.h"

#include <QJsonArray>
#include <QTest>

using namespace DetectionTestSupport;

// Each test function gets a fresh TestEnvironment from init and loses it in cleanup, so
// configuration files and folders written by one test are gone before the next starts.
class DetectionConfigTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> m_env;

    // Builds a new service each call, on isolatedOptions with the environment's shared folder and
    // a tools folder under the root; no test in this file places tools there.
    SetupDetectionService service() const {
        return SetupDetectionService(isolatedOptions(m_env->sharedDir(), m_env->root() + "/tools"));
    }
    // The service reads its configuration from this exact file in the shared folder;
    // defaultsWithoutConfiguration checks that the same path appears in its log.
    QString configPath() const { return m_env->sharedDir() + "/kolvane_backup_gui_config.json"; }
    // QVERIFY in a void helper returns only from the helper on failure. The failure is still
    // recorded, but the calling test keeps running after it.
    void writeConfig(const QJsonObject& object) const { QVERIFY(writeJson(configPath(), object)); }
    void writeConfigText(const QByteArray& text) const { QVERIFY(writeFile(configPath(), text)); }

private slots:
    void init() { m_env = std::make_unique<TestEnvironment>(); }
    void cleanup() { m_env.reset(); }

    // Parsing a raw name gives nullopt for anything that is not a status, so "error" is valid as a
    // severity but not as a status.
    void modelRawValuesAndDictionary() {
        QCOMPARE(setupDetectionStatus("notStarted"), SetupDetectionStatus::notStarted);
        QCOMPARE(setupDetectionStatus("error"), std::nullopt);
        QCOMPARE(setupDetectionIssueSeverity("error"), SetupDetectionIssue::Severity::error);
        QCOMPARE(rawValue(SetupDetectionStatus::failed), QString("failed"));

        // dictionaryRepresentation leaves out unset fields. A default configuration therefore
        // yields an empty object, and setting only the port yields the single key postgres_port.
        QVERIFY(SetupEngineRuntimeConfiguration{}.dictionaryRepresentation().isEmpty());
        SetupEngineRuntimeConfiguration onlyPort;
        onlyPort.postgresPort = 5433;
        const QJsonObject portOnly = onlyPort.dictionaryRepresentation();
        QCOMPARE(portOnly.keys(), QStringList{"postgres_port"});
        // The port must come back as a 64-bit integer variant rather than a double, so it is
        // written as a JSON integer.
        QVERIFY(portOnly.value("postgres_port").toVariant().typeId() == QMetaType::LongLong);
        // Of the nine initializers, the two empty braces add no key, so seven keys remain.
        // QJsonObject returns its keys sorted, which is the order compared below.
        const QJsonObject all = SetupEngineRuntimeConfiguration{"h", 1, "u", "", "/d", "/a", "/p", {}, {}}
                                    .dictionaryRepresentation();
        QCOMPARE(all.keys(),
                 (QStringList{"pg_dump_path", "pg_dumpall_path", "postgres_host", "postgres_password",
                              "postgres_port", "postgres_user", "psql_path"}));
        // An empty password is still a set value and is written as an empty string, unlike an
        // absent one.
        QCOMPARE(all.value("postgres_password"), QJsonValue(""));
    }

    void defaultsWithoutConfiguration() {
        const SetupDetectionService detection = service();
        const auto settings = detection.runtimeSettings();
        QCOMPARE(settings.host, QString("localhost"));
        QCOMPARE(settings.port, 5432);
        QCOMPARE(settings.user, QString("postgres"));
        QCOMPARE(settings.password, QString());
        QCOMPARE(settings.database, QString("postgres"));
        QVERIFY(!settings.psqlPath && !settings.pgDumpPath && !settings.pgDumpAllPath);
        const QString log = logText(detection);
        QVERIFY(log.contains("Config read: path=" + configPath() + ", exists=false, libraries=0"));
        QVERIFY(log.contains(
            "Runtime settings resolved: host=localhost, port=5432, user=postgres, database=postgres, "
            "psql_path=<none>, pg_dump_path=<none>, pg_dumpall_path=<none>"));
    }

    // Port rules from these rows: text is trimmed and may carry a leading plus; 0, 70000, letters,
    // null and 1e300 fall back to 5432; 5435.9 is truncated to 5435. A host is trimmed, a blank
    // host falls back to localhost, and a number becomes text. The password is kept exactly, and
    // psql_path is trimmed. A top-level array or malformed JSON leaves every default in place.
    void runtimeSettingValues_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("psqlPath");
        QTest::newRow("padded port text")
            << QByteArray(R"({"postgres_port":" 5433 "})") << "localhost" << 5433 << ""
            << "";
        QTest::newRow("signed port text")
            << QByteArray(R"({"postgres_port":"+5434"})") << "localhost" << 5434 << ""
            << "";
        QTest::newRow("port 0") << QByteArray(R"({"postgres_port":0})") << "localhost" << 5432 << ""
                                << "";
        QTest::newRow("port 70000") << QByteArray(R"({"postgres_port":70000})") << "localhost" << 5432 << ""
                                    << "";
        QTest::newRow("port letters") << QByteArray(R"({"postgres_port":"abc"})") << "localhost" << 5432 << ""
                                      << "";
        QTest::newRow("port null") << QByteArray(R"({"postgres_port":null})") << "localhost" << 5432 << ""
                                   << "";
        QTest::newRow("port fraction")
            << QByteArray(R"({"postgres_port":5435.9})") << "localhost" << 5435 << ""
            << "";
        QTest::newRow("port huge") << QByteArray(R"({"postgres_port":1e300})") << "localhost" << 5432 << ""
                                   << "";
        QTest::newRow("host spaces") << QByteArray(R"({"postgres_host":"   "})") << "localhost" << 5432 << ""
                                     << "";
        QTest::newRow("host padded") << QByteArray(R"({"postgres_host":" db.local "})") << "db.local" << 5432
                                     << ""
                                     << "";
        QTest::newRow("host number") << QByteArray(R"({"postgres_host":12})") << "12" << 5432 << ""
                                     << "";
        QTest::newRow("password kept exactly")
            << QByteArray(R"({"postgres_password":" p w "})") << "localhost" << 5432 << " p w "
            << "";
        QTest::newRow("psql path empty") << QByteArray(R"({"psql_path":""})") << "localhost" << 5432 << ""
                                         << "";
        QTest::newRow("psql path") << QByteArray(R"({"psql_path":" /x/psql "})") << "localhost" << 5432 << ""
                                   << "/x/psql";
        QTest::newRow("not an object") << QByteArray(R"([1,2])") << "localhost" << 5432 << ""
                                       << "";
        QTest::newRow("invalid json") << QByteArray("{oops") << "localhost" << 5432 << ""
                                      << "";
    }
    void runtimeSettingValues() {
        QFETCH(QByteArray, json);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, password);
        QFETCH(QString, psqlPath);
        // The text is written raw rather than through writeJson, so malformed JSON and non-object
        // documents reach the parser.
        writeConfigText(json);
        // Here the tools folder is the environment root itself; only the configuration file
        // matters for these rows.
        SetupDetectionService::Options options = isolatedOptions(m_env->sharedDir(), m_env->root());
        const auto settings = SetupDetectionService(options).runtimeSettings();
        QCOMPARE(settings.host, host);
        QCOMPARE(settings.port, port);
        QCOMPARE(settings.password, password);
        // value_or turns an absent path into an empty string, so an empty psqlPath column matches
        // both an absent path and an empty one.
        QCOMPARE(settings.psqlPath.value_or(QString()), psqlPath);
    }

    // A stored empty password is taken as the password and is not replaced by the Options fallback
    // "fallback".
    void emptyStoredPasswordIsUsed() {
        writeConfig({{"postgres_password", ""}});
        SetupDetectionService::Options options = isolatedOptions(m_env->sharedDir(), m_env->root());
        options.password = "fallback";
        QCOMPARE(SetupDetectionService(options).runtimeSettings().password, QString(""));
    }

    // These rows show what counts as project server configuration: a postgres_port key even when
    // null, a libraries array holding at least one object, a non-blank string host, or a
    // psql_path. An empty object, an empty or object-free libraries array, a blank host and a
    // numeric host do not count, although runtimeSettings turns a numeric host into text.
    void projectServerConfiguration_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("configured");
        QTest::newRow("empty") << QByteArray("{}") << false;
        QTest::newRow("port null") << QByteArray(R"({"postgres_port":null})") << true;
        QTest::newRow("empty libraries") << QByteArray(R"({"libraries":[]})") << false;
        QTest::newRow("one library") << QByteArray(R"({"libraries":[{}]})") << true;
        QTest::newRow("library list of numbers") << QByteArray(R"({"libraries":[1]})") << false;
        QTest::newRow("host blank") << QByteArray(R"({"postgres_host":"  "})") << false;
        QTest::newRow("host number") << QByteArray(R"({"postgres_host":5})") << false;
        QTest::newRow("psql path") << QByteArray(R"({"psql_path":"/p"})") << true;
    }
    void projectServerConfiguration() {
        QFETCH(QByteArray, json);
        QFETCH(bool, configured);
        // The check is static and takes an object directly. fromJson(...).object() gives an empty
        // object for any text that is not a JSON object.
        QCOMPARE(SetupDetectionService::hasProjectServerConfiguration(QJsonDocument::fromJson(json).object()),
                 configured);
    }

    // Library names are kept as written, so "alpha" and " alpha " are two names, while the numeric
    // dbname and the plain string entry are dropped. The first backup path skips the blank entry
    // and comes back untrimmed, but the default backup path is trimmed.
    void configuredLibrariesAndBackupPaths() {
        writeConfig({{"default_backup_dir", "  /srv/default  "},
                     {"libraries", QJsonArray{QJsonObject{{"dbname", "alpha"}, {"backup_dir", "   "}},
                                              QJsonObject{{"dbname", " alpha "}, {"backup_dir", " /srv/a "}},
                                              QJsonObject{{"dbname", 7}}, "not an object"}}});
        const SetupDetectionService detection = service();
        QCOMPARE(detection.configuredLibraryNames(), (QSet<QString>{"alpha", " alpha "}));
        QCOMPARE(detection.firstConfiguredBackupPath(), std::optional<QString>(" /srv/a "));
        QCOMPARE(detection.configuredDefaultBackupPath(), std::optional<QString>("/srv/default"));
        // The two spellings of alpha yield a single project library named "alpha", whose id is its
        // database name.
        const auto configured = detection.configuredProjectLibraries();
        QCOMPARE(configured.size(), 1);
        QCOMPARE(configured[0].databaseName, QString("alpha"));
        QCOMPARE(configured[0].id, configured[0].databaseName);
        QVERIFY(configured[0].isAlreadyConfigured);
    }

    // A libraries array counts only when every entry is an object, so [{},3] reports zero
    // libraries. hasEmailSettings follows the presence of email_alerts. A top-level array fails
    // without the failure log line. Unreadable JSON fails with a message that begins with the
    // given prefix, and it also logs the failure.
    void currentConfiguration_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("libraries");
        QTest::addColumn<bool>("email");
        QTest::addColumn<QString>("messageStart");
        QTest::addColumn<bool>("logsFailure");
        QTest::newRow("healthy") << QByteArray(R"({"libraries":[{},{}],"email_alerts":{}})") << "ok" << 2
                                 << true << "Existing setup configuration was detected." << false;
        QTest::newRow("mixed libraries") << QByteArray(R"({"libraries":[{},3]})") << "ok" << 0 << false
                                         << "Existing setup configuration was detected." << false;
        QTest::newRow("top-level list") << QByteArray("[]") << "failed" << 0 << false
                                        << "Existing setup configuration is not a JSON object." << false;
        QTest::newRow("invalid json") << QByteArray("{\"a\":") << "failed" << 0 << false
                                      << "Existing setup configuration could not be read: " << true;
    }
    void currentConfiguration() {
        QFETCH(QByteArray, text);
        QFETCH(QString, status);
        QFETCH(int, libraries);
        QFETCH(bool, email);
        QFETCH(QString, messageStart);
        QFETCH(bool, logsFailure);
        writeConfigText(text);
        const SetupDetectionService detection = service();
        const auto result = detection.detectCurrentConfiguration();
        QCOMPARE(rawValue(result.status), status);
        // exists is true in every row because the file was written, even when its content cannot
        // be parsed.
        QVERIFY(result.exists);
        QCOMPARE(result.path, configPath());
        QCOMPARE(result.libraryCount, libraries);
        QCOMPARE(result.hasEmailSettings, email);
        QVERIFY2(result.message.startsWith(messageStart), qPrintable(result.message));
        QCOMPARE(logText(detection).contains("Current Configuration check failed: path="), logsFailure);
        // A failed check must not also produce the normal summary log line.
        if (status == "failed")
            QVERIFY(!logText(detection).contains("Current Configuration check: "));
    }

    // A missing file counts only as a warning, with exists set to false.
    void missingConfigurationIsAWarning() {
        const auto result = service().detectCurrentConfiguration();
        QCOMPARE(result.status, SetupDetectionStatus::warning);
        QVERIFY(!result.exists);
        QCOMPARE(result.message, QString("No existing setup configuration was found."));
    }

    // One service is reused while the configuration is rewritten, so each
    // detectDefaultBackupLocation call reads the file anew. The order of choice shown here is a
    // non-blank library backup_dir first, then default_backup_dir, then the shared writable
    // default.
    void backupLocationChoice() {
        const SetupDetectionService detection = service();
        // Nothing configured: the shared default, which the test environment has not made yet.
        auto location = detection.detectDefaultBackupLocation();
        QCOMPARE(location.path, m_env->backupDir());
        QCOMPARE(location.source, QString("shared writable default"));
        QCOMPARE(location.status, SetupDetectionStatus::warning);
        QCOMPARE(location.message, QString("Backup location does not exist yet."));
        // Free space is reported even though the folder has not been created.
        QVERIFY(location.freeBytes.has_value() && *location.freeBytes > 0);

        const QString file = m_env->root() + "/a-file";
        QVERIFY(writeFile(file, "x"));
        // A regular file given as default_backup_dir is still chosen as the configured default,
        // but it fails the folder check.
        writeConfig({{"default_backup_dir", file}});
        location = detection.detectDefaultBackupLocation();
        QCOMPARE(location.source, QString("configured default"));
        QCOMPARE(location.status, SetupDetectionStatus::failed);
        QCOMPARE(location.message, QString("The detected backup location exists but is not a folder."));

        // The blank first backup_dir is skipped, and the second one wins over the default, which
        // still points at the file.
        writeConfig({{"default_backup_dir", file},
                     {"libraries", QJsonArray{QJsonObject{{"backup_dir", " "}},
                                              QJsonObject{{"backup_dir", m_env->root()}}}}});
        location = detection.detectDefaultBackupLocation();
        QCOMPARE(location.source, QString("existing configuration"));
        QCOMPARE(location.path, m_env->root());
        QCOMPARE(location.status, SetupDetectionStatus::ok);
        QVERIFY(location.exists);
    }

    // The listing includes hidden entries, so any file the write probe created and left behind
    // would make it non-empty.
    void writeCheckOnAWritableFolderLeavesNoProbe() {
        const QString folder = m_env->backupDir();
        QVERIFY(QDir().mkpath(folder));
        const auto result = service().checkWritePermissions(folder, false);
        QCOMPARE(result.status, SetupDetectionStatus::ok);
        QVERIFY(result.canWrite);
        QCOMPARE(result.message, QString("Backup destination is writable."));
        QCOMPARE(result.technicalDetail, std::nullopt);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // With the second argument false, a missing folder is a warning judged by its parent, and
    // nothing is created. With true, the whole missing chain, two levels deep here, is created and
    // reported ok. A regular file fails.
    void writeChecksOnMissingAndNonFolders() {
        const SetupDetectionService detection = service();
        const QString missing = m_env->root() + "/missing/inner";
        auto write = detection.checkWritePermissions(m_env->root() + "/new-folder", false);
        QCOMPARE(write.status, SetupDetectionStatus::warning);
        QVERIFY(write.canWrite && !write.createdDirectory);
        QCOMPARE(write.technicalDetail, std::optional<QString>("Parent folder: " + m_env->root()));
        QVERIFY(!QFileInfo::exists(m_env->root() + "/new-folder"));

        write = detection.checkWritePermissions(missing, true);
        QCOMPARE(write.status, SetupDetectionStatus::ok);
        QVERIFY(write.createdDirectory);
        QVERIFY(QFileInfo(missing).isDir());

        const QString file = m_env->root() + "/plain-file";
        QVERIFY(writeFile(file, "x"));
        write = detection.checkWritePermissions(file, false);
        QCOMPARE(write.status, SetupDetectionStatus::failed);
        QCOMPARE(write.message, QString("The selected backup destination is not a folder."));

        // inspectWritePermissions only looks at permissions. An existing folder is ok; a missing
        // folder is a warning that names the parent and is not created; a regular file fails.
        auto inspection = detection.inspectWritePermissions(m_env->root());
        QCOMPARE(inspection.status, SetupDetectionStatus::ok);
        QCOMPARE(inspection.message, QString("Backup destination appears writable."));
        QCOMPARE(inspection.technicalDetail,
                 std::optional<QString>("Read-only permission inspection; no test file was created."));
        inspection = detection.inspectWritePermissions(m_env->root() + "/later");
        QCOMPARE(inspection.status, SetupDetectionStatus::warning);
        QVERIFY(inspection.technicalDetail->startsWith("Parent folder: " + m_env->root() + ". Read-only"));
        QVERIFY(!QFileInfo::exists(m_env->root() + "/later"));
        QCOMPARE(detection.inspectWritePermissions(file).status, SetupDetectionStatus::failed);
    }

    // Root can write into folders that lack write permission, so the failure paths are checked
    // inside Unprivileged::run, and each run must return true. Without root the test is skipped.
    void readOnlyFolderFailsForTheUnprivilegedUser() {
        if (!Unprivileged::isRoot())
            QSKIP("needs root to switch users");
        const QString folder = m_env->root() + "/read-only";
        QVERIFY(QDir().mkpath(folder));
        Unprivileged::openPathForOthers(folder);
        // Others get read and execute but not write, so another user can enter and list the folder
        // but cannot create files in it.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadOther | QFile::ExeOther);
        const SetupDetectionService detection = service();
        // Passes only when the real write probe fails, canWrite is false, and a non-empty
        // technical detail is given.
        auto probeFails = [&] {
            const auto write = detection.checkWritePermissions(folder, false);
            return write.status == SetupDetectionStatus::failed && !write.canWrite &&
                   write.message == "The selected backup destination is not writable." &&
                   write.technicalDetail.has_value() && !write.technicalDetail->isEmpty();
        };
        // An inspection based on permissions alone must also see the folder as not writable.
        auto inspectionFails = [&] {
            const auto inspection = detection.inspectWritePermissions(folder);
            return inspection.status == SetupDetectionStatus::failed &&
                   inspection.message == "Backup destination does not appear writable.";
        };
        // A missing child is judged through its parent, which is the read-only folder.
        auto missingChildFails = [&] {
            const auto write = detection.checkWritePermissions(folder + "/child", false);
            return write.status == SetupDetectionStatus::failed &&
                   write.message ==
                       "The backup destination does not exist and its parent folder is not writable.";
        };
        bool ran = false;
        QVERIFY(Unprivileged::run(probeFails, &ran));
        QVERIFY(ran);
        QVERIFY(Unprivileged::run(inspectionFails, &ran));
        QVERIFY(Unprivileged::run(missingChildFails, &ran));
        // After all three checks the folder must still be empty, so failed probes leave nothing
        // behind.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }
};

// QTEST_GUILESS_MAIN supplies main with a QCoreApplication, so no GUI is needed to run the tests.
QTEST_GUILESS_MAIN(DetectionConfigTest)
#include "tst_detection_config.moc"
