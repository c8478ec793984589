// The one writer of the shared configuration file: which copies a start removes, and what the
// application's saves do when the configuration lock cannot be had.
#include "DiagnosticsStore.h"
#include "NativeDashboardStore.h"
#include "SetupDetectionModels.h"
#include "SetupDetectionService.h"
#include "SharedConfigurationWriter.h"
#include "SharedPaths.h"
#include "StoreTestSupport.h"
#include "TestEnvironment.h"
#include "Unprivileged.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QProcess>
#include <QTest>

#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace StoreTest;
using TestFiles::readJson;

namespace {

const QByteArray secretCopy = R"({"postgres_password": "secret"})";
const QByteArray validConfiguration =
    R"({"config_version": 1, "email_alerts": {}, "libraries": [], "postgres_password": "secret"})";

// The child's side: one process start of the application, reloading the dashboard twice. When
// given a name, a writer dies between the reloads and leaves a copy under that name.
int runStart(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    std::optional<QString> notice;
    if (!NativeDashboardStore::validateConfigurationForStartup(notice))
        return 1;
    if (argc > 2 && !writeFile(SharedPaths::sharedToolsFolder() + '/' + QString::fromLocal8Bit(argv[2]), secretCopy))
        return 1;
    return NativeDashboardStore::validateConfigurationForStartup(notice) ? 0 : 1;
}

bool startApplication(const QStringList& arguments = {}) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), QStringList{"--start"} + arguments);
    return child.waitForFinished(60000) && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

QStringList present(const QStringList& names) {
    QStringList found;
    for (const QString& name : names)
        if (QFileInfo(SharedPaths::sharedToolsFolder() + '/' + name).exists())
            found.append(name);
    return found;
}

// One save of the application, as its callers make it, and what it reported.
struct Save {
    QString trace; // what a landed save leaves in the file
    bool acknowledged = false;
    QString error;
};

// Saves of all three callers at once: the setup save and direct read-modify-writes each add
// their own entry, the diagnostics repair sets the default backup folder.
QList<Save> concurrentSaves(const QString& backupFolder) {
    const QString configPath = SharedPaths::configFilePath();
    std::mutex mutex;
    QList<Save> saves;
    const auto record = [&](const Save& save) {
        const std::lock_guard<std::mutex> guard(mutex);
        saves.append(save);
    };
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k) {
        threads.emplace_back([&, k] {
            SetupDetectionService::Options options;
            options.supportBasePath = SharedPaths::sharedToolsFolder();
            SetupEngineRuntimeConfiguration settings;
            settings.backupLocation = backupFolder;
            settings.libraryNames = {QStringLiteral("library_%1").arg(k)};
            SetupDetectionError error;
            const bool saved = SetupDetectionService(options).saveEngineRuntimeConfiguration(settings, &error);
            record({settings.libraryNames.first(), saved, error.localizedDescription});
        });
        threads.emplace_back([&, k] {
            // The writer itself refuses without the lock, whatever its caller checked.
            const SharedConfigurationWriter writer(configPath, std::chrono::seconds(30));
            Save save{QStringLiteral("key_%1").arg(k), false, {}};
            QJsonObject object = NativeDashboardStore::readConfigurationObject(configPath).value_or(QJsonObject());
            object.insert(save.trace, k);
            save.acknowledged = writer.write(object, &save.error);
            record(save);
        });
    }
    threads.emplace_back([&] {
        const DiagnosticsStore::RepairOutcome outcome =
            DiagnosticsStore::writeBackupDestination(configPath, backupFolder, 30000);
        record({QStringLiteral("default_backup_dir"), !outcome.failedCheck, outcome.technicalLine});
    });
    for (std::thread& thread : threads)
        thread.join();
    return saves;
}

bool landed(const QJsonObject& file, const Save& save, const QString& backupFolder) {
    if (save.trace == "default_backup_dir")
        return file.value(save.trace) == QJsonValue(backupFolder);
    if (save.trace.startsWith("key_"))
        return file.contains(save.trace);
    const QJsonArray libraries = file.value("libraries").toArray();
    return std::any_of(libraries.begin(), libraries.end(),
                       [&](const QJsonValue& entry) { return entry.toObject().value("dbname") == save.trace; });
}

} // namespace

class SharedConfigurationWriterTest : public QObject {
    Q_OBJECT

private slots:
    // Only the copies that writers of either side name for themselves go, at the first load of
    // each start and never at a reload; everything a user or another program may have made stays.
    void onlyRealLeftoversGoOncePerStart() {
        TestEnvironment env;
        QVERIFY(writeFile(SharedPaths::configFilePath(), validConfiguration));
        const QStringList leftovers{
            ".kolvane_backup_gui_config.json.0123456789ab.tmp", // either side's configuration write
            ".kolvane_backup_gui_config.json.ffffffffffff.tmp",
            ".config.backup.json.a1b2c3d4e5f6.tmp", // the last valid copy's write
        };
        const QStringList kept{
            // The user's own copies.
            "kolvane_backup_gui_config.json.backup",
            "kolvane_backup_gui_config.json.before",
            "config.backup.json.backup",
            "kolvane_backup_gui_config.json.backup.json",
            "kolvane_backup_gui_config.bad_20260304_050607.json",
            // Near misses of a leftover's name.
            "kolvane_backup_gui_config.json.0123456789ab.tmp",
            ".kolvane_backup_gui_config.json.backup.tmp",
            ".kolvane_backup_gui_config.json.0123456789AB.tmp",
            ".kolvane_backup_gui_config.json.0123456789a.tmp",
            ".kolvane_backup_gui_config.json.0123456789abc.tmp",
            ".kolvane_backup_gui_config.json.0123456789ab.tmp.keep",
            ".kolvane_backup_gui_config.json.0123456789ab.TMP",
            ".other.json.0123456789ab.tmp",
            ".config.backup.json.ghijklmnopqr.tmp",
            "kolvane_backup_gui_config.json.AbCdEf",
            "config.backup.json.QwErTy",
        };
        for (const QString& name : leftovers + kept)
            QVERIFY(writeFile(SharedPaths::sharedToolsFolder() + '/' + name, secretCopy));
        // A link under a leftover's name was not made by a writer: neither it nor its target goes.
        const QString outside = env.root() + "/outside.json";
        QVERIFY(writeFile(outside, secretCopy));
        const QString linkName = ".kolvane_backup_gui_config.json.fedcba987654.tmp";
        QVERIFY(QFile::link(outside, SharedPaths::sharedToolsFolder() + '/' + linkName));

        // A writer dies between the two reloads of the first start: its copy waits for the next.
        const QString betweenReloads = ".kolvane_backup_gui_config.json.00000000beef.tmp";
        QVERIFY(startApplication({betweenReloads}));
        QCOMPARE(present(leftovers), QStringList());
        QCOMPARE(present(kept), kept);
        QCOMPARE(present({betweenReloads, linkName}), QStringList({betweenReloads, linkName}));
        QVERIFY(QString::fromUtf8(readFile(NativeDashboardStore::nativeDashboardLogURL()))
                    .contains("Removed a temporary copy of the configuration left by an interrupted write: " +
                              SharedPaths::sharedToolsFolder() + "/.config.backup.json.a1b2c3d4e5f6.tmp"));

        QVERIFY(startApplication());
        QCOMPARE(present({betweenReloads}), QStringList());
        QCOMPARE(present(kept), kept);
        QCOMPARE(readFile(outside), secretCopy);
        QCOMPARE(readFile(SharedPaths::configFilePath()), validConfiguration);
    }

    // Saves of the three callers race each other with something else in the lock file's place:
    // each one lands, or is refused naming the lock file and why; none is acknowledged and lost.
    void concurrentSavesLandOrAreRefused_data() {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a regular lock file") << "nothing" << "";
        QTest::newRow("a link") << "link" << "is a symbolic link";
        QTest::newRow("a folder") << "folder" << "is a folder";
        QTest::newRow("a FIFO") << "fifo" << "is a FIFO";
        QTest::newRow("no permission") << "unreadable" << "Permission denied";
    }

    void concurrentSavesLandOrAreRefused() {
        QFETCH(QString, planted);
        QFETCH(QString, reason);
        TestEnvironment env;
        QVERIFY(QDir().mkpath(env.backupDir()));
        const QString configPath = SharedPaths::configFilePath();
        const QString lockPath = SharedPaths::configLockFilePath();
        QVERIFY(writeFile(configPath, R"({"libraries": [], "postgres_password": "secret"})"));
        const QString outside = env.root() + "/outside";
        QVERIFY(writeFile(outside, "not a lock"));
        const QByteArray lock = QFile::encodeName(lockPath);
        if (planted == "link")
            QVERIFY(QFile::link(outside, lockPath));
        else if (planted == "folder")
            QVERIFY(QDir().mkdir(lockPath));
        else if (planted == "fifo")
            QVERIFY(::mkfifo(lock.constData(), 0600) == 0);
        else if (planted == "unreadable")
            QVERIFY(writeFile(lockPath, {}) && ::chmod(lock.constData(), 0600) == 0);
        const QByteArray before = readFile(configPath);

        const auto judge = [&](const QList<Save>& saves) {
            const QJsonObject file = readJson(configPath);
            int acknowledged = 0;
            int landedSaves = 0;
            for (const Save& save : saves) {
                acknowledged += save.acknowledged;
                landedSaves += landed(file, save, env.backupDir());
                if (!save.acknowledged && !(save.error.contains(lockPath) && save.error.contains(reason)))
                    return "refused without naming the lock file and why: " + save.error;
            }
            if (saves.size() != 9 || acknowledged != landedSaves)
                return QStringLiteral("%1 of %2 saves acknowledged, %3 landed")
                    .arg(acknowledged)
                    .arg(saves.size())
                    .arg(landedSaves);
            if (planted != "nothing" && (acknowledged != 0 || readFile(configPath) != before))
                return QStringLiteral("the file changed without the lock");
            if (planted == "nothing" && acknowledged != saves.size())
                return QStringLiteral("a save with a usable lock was refused");
            return QString();
        };

        if (planted != "unreadable") {
            const QString verdict = judge(concurrentSaves(env.backupDir()));
            QVERIFY2(verdict.isEmpty(), qPrintable(verdict));
        } else {
            // Root opens any file; the saves run as a user whom only the lock file keeps out.
            const passwd* nobody = ::getpwnam("nobody");
            QVERIFY(Unprivileged::isRoot() && nobody);
            for (const QString& path : {SharedPaths::sharedToolsFolder(), configPath, env.backupDir()})
                QVERIFY(::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid) == 0);
            Unprivileged::openPathForOthers(SharedPaths::sharedToolsFolder());
            bool ran = false;
            const bool judged = Unprivileged::run(
                [&] {
                    const QString verdict = judge(concurrentSaves(env.backupDir()));
                    if (!verdict.isEmpty())
                        qWarning("%s", qPrintable(verdict));
                    return verdict.isEmpty();
                },
                &ran);
            QVERIFY(ran);
            QVERIFY(judged);
        }
        QCOMPARE(readFile(outside), QByteArray("not a lock"));
    }

    // The setup save writes the file in the one form of the store and the engine; keys the
    // save does not know stay, and nothing is written with "\/".
    void setupSaveWritesTheOneForm() {
        TestEnvironment env;
        QVERIFY(writeFile(SharedPaths::configFilePath(), R"({"engine_note": {"kept": [1, "a/b"]}, "libraries": []})"));
        SetupDetectionService::Options options;
        options.supportBasePath = SharedPaths::sharedToolsFolder();
        SetupEngineRuntimeConfiguration settings;
        settings.psqlPath = QStringLiteral("/usr/bin/psql");
        QVERIFY(SetupDetectionService(options).saveEngineRuntimeConfiguration(settings));
        const QByteArray bytes = readFile(SharedPaths::configFilePath());
        QCOMPARE(bytes, SharedConfigurationWriter::fileBytes(readJson(SharedPaths::configFilePath())));
        QVERIFY(bytes.contains(R"("psql_path": "/usr/bin/psql")"));
        QVERIFY(!bytes.contains("\\/"));
        QCOMPARE(readJson(SharedPaths::configFilePath()).value("engine_note"),
                 object(R"({"v": {"kept": [1, "a/b"]}})").value("v"));
    }
};

int main(int argc, char** argv) {
    if (argc >= 2 && qstrcmp(argv[1], "--start") == 0)
        return runStart(argc, argv);
    QCoreApplication application(argc, argv);
    SharedConfigurationWriterTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shared_configuration_writer.moc"
