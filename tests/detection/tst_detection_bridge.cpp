// The wizard's bridge, reached only by class and method name through the class registry.
#include "ClassRegistry.h"
#include "DetectionTestSupport.h"
#include "FileMode.h"
#include "PgCluster.h"
#include "SetupDetectionObjCBridge.h"
#include "TestEnvironment.h"
#include "Unprivileged.h"

#include <QJsonArray>
#include <QTest>
#include <QThread>

using namespace DetectionTestSupport;

// Registry probes: one answering by name, one that cannot be created by name.
class RegistryEchoProbe : public QObject {
    Q_OBJECT
public:
    // The invokable constructor lets the registry create this probe from its meta-object by name;
    // the other probe's constructor needs an int and is not invokable, so it cannot be created
    // that way.
    Q_INVOKABLE RegistryEchoProbe() = default;
    Q_INVOKABLE QVariantMap echo(const QString& text) const { return {{"echo", text}}; }
    // Reports the thread it ran on, so a caller can tell whether the registry call was moved to
    // another thread.
    Q_INVOKABLE QVariantMap ping() const {
        return {{"thread", QVariant::fromValue(QThread::currentThread())}};
    }
    // Returns a string instead of a map, so callReturningMap must yield nullopt.
    Q_INVOKABLE QString notAMap() const { return "x"; }
};

class RegistryNoConstructorProbe : public QObject {
    Q_OBJECT
public:
    explicit RegistryNoConstructorProbe(int) {}
    Q_INVOKABLE QVariantMap ping() const { return {}; }
};

namespace {

// Name under which initTestCase's registerClass makes the bridge reachable.
const QString bridgeName = QStringLiteral("SetupDetectionObjCBridge");

// A failed registry call becomes an empty map, so assertions on its keys fail instead of reading
// an empty optional.
QVariantMap operational(const QString& name) {
    return ClassRegistry::callReturningMap(bridgeName, "runOperationalCheckNamed", {name})
        .value_or(QVariantMap());
}

// Unlike the operational check, it answers with status and a single detail text.
QVariantMap check(const QString& name) {
    return ClassRegistry::callReturningMap(bridgeName, "runCheckNamed", {name}).value_or(QVariantMap());
}

// Takes no arguments; the answer carries didSave, recoveryDetail and protectedLibraryCount.
QVariantMap save() {
    return ClassRegistry::callReturningMap(bridgeName, "saveRuntimeSettingsAfterSuccessfulScan")
        .value_or(QVariantMap());
}

} // namespace

// One PostgreSQL cluster with two databases serves the whole test case, while every test gets a
// fresh TestEnvironment with its own shared and backup folders.
class DetectionBridgeTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PgCluster> m_cluster;
    std::unique_ptr<TestEnvironment> m_env;

    QString configPath() const { return m_env->sharedDir() + "/kolvane_backup_gui_config.json"; }
    // The password is chosen by each test, so passing "wrong" makes authentication fail while
    // host, port and user stay valid.
    QJsonObject connection(const QString& password) const {
        return {{"postgres_host", m_cluster->host()},
                {"postgres_port", m_cluster->port()},
                {"postgres_user", m_cluster->user()},
                {"postgres_password", password}};
    }
    // Every test writes the whole configuration again, replacing the previous file.
    void configure(QJsonObject object) const { QVERIFY(writeJson(configPath(), object)); }

private slots:
    // Runs once before all tests; QVERIFY2 reports the cluster's error text if it did not start.
    void initTestCase() {
        SetupDetectionObjCBridge::registerClass();
        m_cluster = std::make_unique<PgCluster>(QStringList{"alpha_library", "beta_library"});
        QVERIFY2(m_cluster->isRunning(), qPrintable(m_cluster->errorText()));
    }
    void cleanupTestCase() { m_cluster.reset(); }
    void init() {
        m_env = std::make_unique<TestEnvironment>();
        // The backup folder must exist beforehand: detailChecks expects "Created directory: no",
        // and the emptiness checks list its entries.
        QVERIFY(QDir().mkpath(m_env->backupDir()));
    }
    void cleanup() { m_env.reset(); }

    void registryFindsOnlyWhatWasRegistered() {
        // Before add, the probe's name is unknown and the call yields nullopt.
        QCOMPARE(ClassRegistry::callReturningMap("RegistryEchoProbe", "echo", {QString("hi")}), std::nullopt);
        ClassRegistry::add(RegistryEchoProbe::staticMetaObject);
        ClassRegistry::add(RegistryNoConstructorProbe::staticMetaObject);
        QCOMPARE(ClassRegistry::find("RegistryEchoProbe"), &RegistryEchoProbe::staticMetaObject);
        QCOMPARE(ClassRegistry::callReturningMap("RegistryEchoProbe", "echo", {QString("hi")}),
                 std::optional<QVariantMap>(QVariantMap{{"echo", "hi"}}));
        // Called directly on the calling thread, also off the main thread.
        QThread* caller = nullptr;
        QVariantMap answer;
        // The worker's ping answer must name the worker itself, showing the call runs on the
        // calling thread.
        QThread* worker = QThread::create([&] {
            caller = QThread::currentThread();
            answer = ClassRegistry::callReturningMap("RegistryEchoProbe", "ping").value_or(QVariantMap());
        });
        worker->start();
        QVERIFY(worker->wait(5000));
        QCOMPARE(answer.value("thread").value<QThread*>(), caller);
        delete worker;

        // In order: unknown method, an int where a string is required, a missing argument, a
        // non-map result, a class that cannot be created, and a qualified name, since only the
        // plain name is registered.
        QCOMPARE(ClassRegistry::callReturningMap("RegistryEchoProbe", "missing"), std::nullopt);
        QCOMPARE(ClassRegistry::callReturningMap("RegistryEchoProbe", "echo", {42}), std::nullopt);
        QCOMPARE(ClassRegistry::callReturningMap("RegistryEchoProbe", "echo"), std::nullopt);
        QCOMPARE(ClassRegistry::callReturningMap("RegistryEchoProbe", "notAMap"), std::nullopt);
        QCOMPARE(ClassRegistry::callReturningMap("RegistryNoConstructorProbe", "ping"), std::nullopt);
        QCOMPARE(ClassRegistry::callReturningMap("KOLVANEProjectBackup.SetupDetectionObjCBridge",
                                                 "runOperationalCheckNamed", {QString("Project Server")}),
                 std::nullopt);
        // Removing the registration makes find return nullptr again.
        ClassRegistry::remove("RegistryEchoProbe");
        QCOMPARE(ClassRegistry::find("RegistryEchoProbe"), nullptr);
    }

    void unknownNamesStillGetAnAnswer_data() {
        QTest::addColumn<QString>("name");
        // Names differing from "Project Server" only by case or a trailing blank, and the empty
        // name, are unknown, so matching is exact.
        QTest::newRow("lower case") << "project server";
        QTest::newRow("trailing blank") << "Project Server ";
        QTest::newRow("empty") << "";
    }
    void unknownNamesStillGetAnAnswer() {
        QFETCH(QString, name);
        const QVariantMap answer = operational(name);
        // An unknown operational check still returns a full answer: failed, a fixed message and
        // the name in the recovery text; the detail check answers with a warning instead.
        QCOMPARE(answer, (QVariantMap{{"status", "failed"},
                                      {"displayDetail", "Setup check could not be completed."},
                                      {"recoveryDetail", "Unknown setup check: " + name}}));
        QCOMPARE(check(name),
                 (QVariantMap{{"status", "warning"}, {"detail", "Unknown setup check: " + name}}));
    }

    void fiveChecksOnAHealthyWorkstation() {
        configure(connection(m_cluster->password()));
        // Even on ok, recoveryDetail carries the text shown on failure followed by technical
        // details; summaryValue appears only for Project Libraries and Backup Location.
        QVariantMap answer = operational("Project Server");
        QCOMPARE(answer.value("status"), QVariant("ok"));
        QCOMPARE(answer.value("displayDetail"), QVariant("Project Server is ready."));
        QVERIFY(answer.value("recoveryDetail")
                    .toString()
                    .startsWith(
                        "No Project Server was found. Run the scan again or use Advanced Setup to choose "
                        "manual connection settings.\n\nTechnical Details:\nHalvik Project Server PostgreSQL "
                        "access was detected.\nPostgreSQL 15"));
        QVERIFY(!answer.contains("summaryValue"));

        answer = operational("Project Libraries");
        QCOMPARE(answer.value("status"), QVariant("ok"));
        // Two libraries are the cluster's two databases.
        QCOMPARE(answer.value("displayDetail"), QVariant("2 Project Libraries found."));
        QCOMPARE(answer.value("summaryValue"), QVariant("2"));
        QCOMPARE(
            answer.value("recoveryDetail"),
            QVariant(
                "No Project Libraries were found.\n\nThis is completely okay.\n\nRun the scan again or use "
                "Advanced Setup to add libraries manually."));

        answer = operational("Backup Tools");
        QCOMPARE(answer.value("status"), QVariant("ok"));
        QCOMPARE(answer.value("displayDetail"), QVariant("Backup tools are ready."));
        QVERIFY(answer.value("recoveryDetail")
                    .toString()
                    .contains("Technical Details:\npg_dump: ok\nPath: "
                              "/usr/lib/postgresql/15/bin/pg_dump\nVersion: pg_dump (PostgreSQL) 15"));

        answer = operational("Backup Location");
        QCOMPARE(answer.value("status"), QVariant("ok"));
        // With no configured destination, the location is the environment's backup folder,
        // reported as the shared writable default.
        QCOMPARE(answer.value("summaryValue"), QVariant(m_env->backupDir()));
        QVERIFY(answer.value("recoveryDetail")
                    .toString()
                    .endsWith("Technical Details:\nBackup location was detected.\nPath: " +
                              m_env->backupDir() + "\nSource: shared writable default"));

        answer = operational("Folder Access");
        QCOMPARE(answer.value("status"), QVariant("ok"));
        QCOMPARE(answer.value("displayDetail"), QVariant("Folder access is ready."));
        QVERIFY(!answer.contains("summaryValue"));
        // The wizard's checks write nothing into the backup folder.
        QCOMPARE(QDir(m_env->backupDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    void checksThatNeedAttention() {
        // A wrong password fails the server check with the server's authentication error in the
        // recovery text, and no libraries are found.
        configure(connection("wrong"));
        QVariantMap answer = operational("Project Server");
        QCOMPARE(answer.value("status"), QVariant("failed"));
        QCOMPARE(answer.value("displayDetail"), QVariant("No Project Server was found."));
        QVERIFY(answer.value("recoveryDetail").toString().contains("password authentication failed"));

        answer = operational("Project Libraries");
        QCOMPARE(answer.value("status"), QVariant("failed"));
        QCOMPARE(answer.value("displayDetail"),
                 QVariant("No Project Libraries were found. This is completely okay."));
        QVERIFY(!answer.contains("summaryValue"));

        // Still the wrong password, but now one configured library, a regular file as default
        // destination and a pg_dumpall that prints nothing and exits with status 3.
        QJsonObject config = connection("wrong");
        config["libraries"] = QJsonArray{QJsonObject{{"dbname", "only"}}};
        const QString file = m_env->root() + "/not-a-folder";
        QVERIFY(writeFile(file, "x"));
        config["default_backup_dir"] = file;
        const QString silentTool = m_env->root() + "/fake/pg_dumpall";
        QVERIFY(writeTool(silentTool, "exit 3"));
        config["pg_dumpall_path"] = silentTool;
        configure(config);
        answer = operational("Project Libraries");
        // A configured library counts even though the server cannot be reached, and the singular
        // wording is used for one.
        QCOMPARE(answer.value("displayDetail"), QVariant("1 Project Library configured."));
        QCOMPARE(answer.value("summaryValue"), QVariant("1"));

        answer = operational("Backup Tools"); // a tool without a version still has a path
        QCOMPARE(answer.value("status"), QVariant("ok"));
        QVERIFY(answer.value("recoveryDetail")
                    .toString()
                    .contains("\npg_dumpall: warning\nPath: " + silentTool + "\n"));

        // A file given as destination fails both Backup Location and Folder Access.
        answer = operational("Backup Location");
        QCOMPARE(answer.value("status"), QVariant("failed"));
        QCOMPARE(answer.value("displayDetail"), QVariant("Backup location could not be confirmed."));
        QVERIFY(!answer.contains("summaryValue"));
        answer = operational("Folder Access");
        QCOMPARE(answer.value("status"), QVariant("failed"));
        QVERIFY(answer.value("recoveryDetail")
                    .toString()
                    .endsWith("Technical Details:\nThe selected backup destination is not a folder.\nPath: " +
                              file));

        // The file destination is dropped and the library names a folder that does not exist yet.
        config.remove("default_backup_dir");
        config["libraries"] =
            QJsonArray{QJsonObject{{"dbname", "only"}, {"backup_dir", m_env->root() + "/later"}}};
        configure(config);
        answer = operational("Backup Location"); // a folder still to be made passes
        QCOMPARE(answer.value("status"), QVariant("ok"));
        QCOMPARE(answer.value("summaryValue"), QVariant(m_env->root() + "/later"));
    }

    void detailChecks() {
        QJsonObject config = connection(m_cluster->password());
        // Configuring beta_library makes the candidate list mark it "already configured"; the
        // pattern accepts any size in MB.
        config["libraries"] = QJsonArray{QJsonObject{{"dbname", "beta_library"}}};
        configure(config);
        QVariantMap answer = check("Current Configuration");
        QCOMPARE(answer.value("status"), QVariant("ok"));
        QCOMPARE(answer.value("detail"), QVariant("Existing setup configuration was detected.\nPath: " +
                                                  configPath() + "\nLibraries: 1, Email settings: no"));
        answer = check("pg_dumpall");
        QCOMPARE(answer.value("status"), QVariant("ok"));
        QVERIFY(answer.value("detail").toString().startsWith(
            "pg_dumpall was found.\nPath: /usr/lib/postgresql/15/bin/pg_dumpall\nVersion: "));
        answer = check("PostgreSQL");
        QVERIFY(answer.value("detail").toString().startsWith(
            QString(
                "PostgreSQL is reachable with the expected local Halvik Project Server connection.\nHost: "
                "127.0.0.1:%1, Database: postgres, User: postgres\nVersion: PostgreSQL 15")
                .arg(m_cluster->port())));
        answer = check("Project Libraries");
        QVERIFY2(
            QRegularExpression("^Detected 2 project library candidate\\(s\\):\nalpha_library - [0-9.]+ MB\n"
                               "beta_library \\(already configured\\) - [0-9.]+ MB$")
                .match(answer.value("detail").toString())
                .hasMatch(),
            qPrintable(answer.value("detail").toString()));
        answer = check("Write Permissions");
        // The check inspects permissions only and creates no test file.
        QCOMPARE(
            answer.value("detail"),
            QVariant("Backup destination appears writable.\nPath: " + m_env->backupDir() +
                     "\nCreated directory: no\nRead-only permission inspection; no test file was created."));
        QVERIFY(check("Default Backup Location").value("detail").toString().contains("\nAvailable space: "));
        QCOMPARE(check("Halvik Studio Project Server").value("status"), QVariant("ok"));
    }

    void saveAfterAPassingScan() {
        QJsonObject config = connection(m_cluster->password());
        // The existing entry carries an extra key, and the saved list must keep that entry
        // unchanged before appending one default entry for beta_library.
        config["libraries"] = QJsonArray{QJsonObject{{"dbname", "alpha_library"}, {"custom", 1}}};
        config["postgres_password"] = m_cluster->password();
        configure(config);
        // The config starts readable and writable by its owner only; after saving, fileMode must
        // still be 0600.
        QVERIFY(QFile::setPermissions(configPath(), QFile::ReadOwner | QFile::WriteOwner));
        QVariantMap answer;
        // The save runs on a worker thread with up to 60 seconds to finish.
        QThread* worker = QThread::create([&] { answer = save(); });
        worker->start();
        QVERIFY(worker->wait(60000));
        delete worker;
        // didSave must be a real bool, while protectedLibraryCount arrives as the string "2".
        QCOMPARE(answer.value("didSave").typeId(), QMetaType::Bool);
        QCOMPARE(answer,
                 (QVariantMap{{"didSave", true}, {"recoveryDetail", ""}, {"protectedLibraryCount", "2"}}));
        const QJsonObject saved = readJson(configPath());
        QCOMPARE(saved.value("config_version"), QJsonValue(1));
        QJsonArray libraries = config.value("libraries").toArray();
        libraries.append(quickSetupEntry("beta_library", m_env->backupDir()));
        QCOMPARE(saved.value("libraries"), QJsonValue(libraries));
        QCOMPARE(saved.value("psql_path"), QJsonValue("/usr/lib/postgresql/15/bin/psql"));
        QCOMPARE(fileMode(configPath()), 0600);
        QCOMPARE(QDir(m_env->backupDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    void saveThatCannotWriteReportsTheError() {
        // Needs root because Unprivileged::run switches to another user.
        if (!Unprivileged::isRoot())
            QSKIP("needs root to switch users");
        QJsonObject config = connection(m_cluster->password());
        config["libraries"] = QJsonArray{QJsonObject{{"dbname", "alpha_library"}}};
        configure(config);
        const QByteArray before = readFile(configPath());
        // Every check passes for the unprivileged user, but the shared folder is not theirs to write.
        Unprivileged::openPathForOthers(m_env->sharedDir());
        Unprivileged::openPathForOthers(m_env->backupDir());
        QVERIFY(QFile::setPermissions(configPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                        QFile::ReadOther));
        QVERIFY(QFile::setPermissions(m_env->backupDir(), QFile::ReadOwner | QFile::WriteOwner |
                                                              QFile::ExeOwner | QFile::ReadOther |
                                                              QFile::WriteOther | QFile::ExeOther));
        const QString heading = "Setup settings could not be saved. Run the scan again or use Advanced "
                                "Setup.\n\nTechnical Details:\n";
        bool ran = false;
        // The lambda reports true only if the save was refused with the heading followed by
        // further technical detail; ran shows the lambda actually executed.
        const bool reported = Unprivileged::run(
            [&] {
                const QVariantMap answer = save();
                const QString recovery = answer.value("recoveryDetail").toString();
                return answer.value("didSave") == QVariant(false) && recovery.startsWith(heading) &&
                       recovery.size() > heading.size();
            },
            &ran);
        QVERIFY(ran);
        QVERIFY(reported);
        // A failed save must leave the config file byte-for-byte unchanged.
        QCOMPARE(readFile(configPath()), before);
    }

    void saveRefusedWhenAScanCheckFails() {
        configure(connection("wrong"));
        const QByteArray before = readFile(configPath());
        // One failing check blocks the save; recoveryDetail then lists one line per operational
        // check with its outcome.
        const QVariantMap answer = save();
        QCOMPARE(answer.value("didSave"), QVariant(false));
        QCOMPARE(
            answer.value("recoveryDetail").toString(),
            "Setup settings could not be saved because one or more checks need attention. Run the scan again "
            "or use Advanced Setup.\n\nTechnical Details:\n"
            "Project Server: failed - Halvik Project Server could not be reached through the expected local "
            "PostgreSQL connection.\n"
            "Project Libraries: 0\n"
            "Backup Tools: pg_dump=ok, pg_dumpall=ok, psql=ok\n"
            "Backup Location: ok - " +
                m_env->backupDir() +
                "\n"
                "Folder Access: ok - Backup destination is writable.");
        QCOMPARE(readFile(configPath()), before);
    }
};

// QTEST_GUILESS_MAIN runs the tests with a core application only, without a GUI.
QTEST_GUILESS_MAIN(DetectionBridgeTest)
#include "tst_detection_bridge.moc"
