/*
 * Checks how startup validation treats the shared configuration file. A missing file gets the
 * default. A valid file is kept, or migrated after a backup copy is saved. A damaged file is
 * quarantined under a timestamped bad_ name and replaced from the backup copy, the legacy copy or
 * the defaults, in that order. Each slot gets a fresh TestEnvironment from init() and loses it in
 * cleanup(), and m_now fixes the timestamp in quarantine names. Results are read from file bytes,
 * file modes, quarantine copies and the "Stage:" lines of the dashboard log. Some slots run code
 * as the "nobody" user or hold ConfigFileLock to see what validation does without file access or
 * without the lock.
 */
#include "ConfigFileLock.h"
#include "FileMode.h"
#include "NativeDashboardStore.h"
#include "NativeJson.h"
#include "SharedPaths.h"
#include "StoreTestSupport.h"
#include "TestEnvironment.h"
#include "Unprivileged.h"

#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace StoreTest;

namespace {

// Parses as JSON but fails the shape check, because its second library is text, which is logged as
// "libraries[1] must be an object".
const QByteArray damaged = R"({"config_version":1,"libraries":[{"dbname":"Main"},"broken"]})";
// The library names FromBackup and FromLegacy show which candidate a restore used.
const QByteArray validBackup = R"({"libraries":[{"dbname":"FromBackup"}],"postgres_host":"db"})";
const QByteArray validLegacy = R"({"libraries":[{"dbname":"FromLegacy"}]})";

} // namespace

class StartupTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> m_env;
    // Fixed time, so the first quarantine copy is always named
    // kolvane_backup_gui_config.bad_20260304_050607.json.
    const QDateTime m_now = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));

    QString configPath() const { return NativeDashboardStore::configurationURL(); }
    QString logText() const {
        return QString::fromUtf8(readFile(NativeDashboardStore::nativeDashboardLogURL()));
    }
    // Sorted by name: "…050607.json" comes before "…050607_2.json" because '.' sorts before '_',
    // which keeps the first copy at index 0.
    QStringList quarantineCopies() const {
        return QDir(m_env->sharedDir())
            .entryList({"kolvane_backup_gui_config.bad_*"}, QDir::Files, QDir::Name);
    }
    // Returns the text after the 7-character "Stage: " prefix, in log order, so tests can compare
    // the whole sequence of startup stages.
    QStringList stagesLogged() const {
        QStringList stages;
        for (const QString& line : logText().split('\n')) {
            if (line.startsWith("Stage: "))
                stages.append(line.mid(7));
        }
        return stages;
    }
    // Passes m_now so quarantine names are predictable. The error is discarded, the notice is
    // returned, and success is reported only when ok is given.
    std::optional<QString> validate(bool* ok = nullptr) {
        std::optional<QString> notice;
        NativeConfigurationError error;
        const bool succeeded = NativeDashboardStore::validateConfigurationForStartup(notice, &error, m_now);
        if (ok)
            *ok = succeeded;
        return notice;
    }

private slots:
    // The shared folder must exist before tests write the configuration or its copies into it.
    void init() {
        m_env = std::make_unique<TestEnvironment>();
        QVERIFY(QDir().mkpath(m_env->sharedDir()));
    }
    void cleanup() { m_env.reset(); }

    // Starting with no file creates the folder as 0700 and the file as 0600 with the default
    // contents. No backup copy is made, since there was nothing to back up.
    void missingFileGetsTheDefault() {
        TestEnvironment fresh;
        bool ok = false;
        QCOMPARE(validate(&ok), std::nullopt);
        QVERIFY(ok);
        QCOMPARE(fileMode(fresh.sharedDir()), 0700);
        QCOMPARE(fileMode(configPath()), 0600);
        QCOMPARE(object(readFile(configPath())), NativeDashboardStore::defaultConfiguration());
        QVERIFY(!QFileInfo::exists(NativeDashboardStore::configBackupURL()));
        QCOMPARE(stagesLogged(), (QStringList{"startup_begin", "startup_missing_config"}));
    }

    // Every writer of the file and of its copies leaves them owner-only, whatever they were before.
    void everyWriterLeavesOwnerOnlyFiles_data() {
        // current is the starting file content and writer selects which write path runs.
        QTest::addColumn<QByteArray>("current");
        QTest::addColumn<QString>("writer");
        QTest::newRow("store write") << QByteArray(R"({"postgres_password":"pw"})") << "write";
        QTest::newRow("migration with last valid copy")
            << QByteArray(R"({"config_error":"old"})") << "validate";
        QTest::newRow("restore with quarantine") << damaged << "validate";
        QTest::newRow("quarantine reusing a kept copy") << damaged << "quarantine twice";
    }
    void everyWriterLeavesOwnerOnlyFiles() {
        QFETCH(QByteArray, current);
        QFETCH(QString, writer);
        // Sets 0644, so each writer must tighten the mode of an existing file, not just choose one
        // when creating it.
        const auto loosen = [](const QString& path) {
            return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                   QFile::ReadOther);
        };
        QVERIFY(writeFile(configPath(), current));
        QVERIFY(writeFile(NativeDashboardStore::configBackupURL(), validBackup));
        QVERIFY(loosen(configPath()) && loosen(NativeDashboardStore::configBackupURL()));
        if (writer == "write") {
            QVERIFY(NativeDashboardStore::writeConfigurationObject(object(current)));
        } else if (writer == "validate") {
            validate();
        } else {
            QVERIFY(NativeDashboardStore::quarantineCurrentConfiguration("damaged", m_now));
            QCOMPARE(quarantineCopies().size(), 1);
            QVERIFY(loosen(m_env->sharedDir() + "/" + quarantineCopies().first()));
            QVERIFY(NativeDashboardStore::quarantineCurrentConfiguration("damaged", m_now));
        }
        QStringList written;
        // Quarantining copies the damaged file away and leaves configPath as it was, so that path
        // is not checked for that row.
        if (writer != "quarantine twice") // the quarantine only copies the file
            written.append(configPath());
        // The backup copy counts as written only if its bytes differ from the planted backup.
        if (readFile(NativeDashboardStore::configBackupURL()) != validBackup)
            written.append(NativeDashboardStore::configBackupURL());
        for (const QString& copy : quarantineCopies())
            written.append(m_env->sharedDir() + "/" + copy);
        // In the validate rows something besides configPath must have been written, so the mode
        // checks are not vacuous.
        QVERIFY(written.size() > 1 || writer != "validate");
        for (const QString& path : written)
            QVERIFY2(fileMode(path) == 0600, qPrintable(path));
    }

    // A candidate is used only if it parses as an object and passes the shape check. Otherwise the
    // next one is tried, ending with the defaults and the damaged-settings notice.
    void restorePaths_data() {
        QTest::addColumn<QByteArray>("current");
        QTest::addColumn<QByteArray>("backup");
        QTest::addColumn<QByteArray>("legacy");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("restoredName");
        QTest::addColumn<QString>("lastStage");
        const QString restored = NativeDashboardStore::restoredFromBackupNotice();
        const QString fresh = NativeDashboardStore::damagedSettingsNotice();
        QTest::newRow("shape errors, valid backup")
            << damaged << validBackup << QByteArray() << restored << "FromBackup"
            << "startup_restore_from_backup";
        // A backup whose root is an array is skipped in favour of the legacy copy.
        QTest::newRow("backup invalid, older copy valid")
            << damaged << QByteArray("[]") << validLegacy << restored << "FromLegacy"
            << "startup_restore_from_backup";
        QTest::newRow("backup with shape errors, older copy valid")
            << damaged << damaged << validLegacy << restored << "FromLegacy"
            << "startup_restore_from_backup";
        QTest::newRow("no candidates") << damaged << QByteArray() << QByteArray() << fresh << QString()
                                       << "startup_default_after_damage";
        // Neither "nope" nor "[]" can be used, so the unparsable "{" is replaced by the defaults.
        QTest::newRow("both candidates invalid") << QByteArray("{") << QByteArray("nope") << QByteArray("[]")
                                                 << fresh << QString() << "startup_default_after_damage";
        QTest::newRow("array root") << QByteArray("[]") << validBackup << QByteArray() << restored
                                    << "FromBackup"
                                    << "startup_restore_from_backup";
        QTest::newRow("not JSON") << QByteArray("garbage") << QByteArray() << QByteArray() << fresh
                                  << QString() << "startup_default_after_damage";
    }

    void restorePaths() {
        QFETCH(QByteArray, current);
        QFETCH(QByteArray, backup);
        QFETCH(QByteArray, legacy);
        QFETCH(QString, notice);
        QFETCH(QString, restoredName);
        QFETCH(QString, lastStage);
        QVERIFY(writeFile(configPath(), current));
        if (!backup.isEmpty())
            QVERIFY(writeFile(NativeDashboardStore::configBackupURL(), backup));
        if (!legacy.isEmpty())
            QVERIFY(writeFile(NativeDashboardStore::legacyConfigBackupURL(), legacy));

        bool ok = false;
        QCOMPARE(validate(&ok), std::optional<QString>(notice));
        QVERIFY(ok);

        const QJsonObject now = object(readFile(configPath()));
        QVERIFY(NativeDashboardStore::configurationShapeErrors(now).isEmpty());
        if (restoredName.isEmpty())
            QCOMPARE(now, NativeDashboardStore::defaultConfiguration());
        else
            QCOMPARE(now.value("libraries").toArray().first()["dbname"].toString(), restoredName);
        // Each row leaves exactly one quarantine copy, holding the original damaged bytes.
        QCOMPARE(quarantineCopies(), QStringList{"kolvane_backup_gui_config.bad_20260304_050607.json"});
        QCOMPARE(readFile(m_env->sharedDir() + "/" + quarantineCopies().first()), current);
        QCOMPARE(stagesLogged().last(), lastStage);
        // Candidates are read, never changed.
        if (!backup.isEmpty())
            QCOMPARE(readFile(NativeDashboardStore::configBackupURL()), backup);
        // An array root is logged as invalid, with the reason naming the root.
        if (current == "[]")
            QVERIFY(logText().contains("Configuration validation: invalid at " + configPath() +
                                       ". Reason: Error Domain=NativeDashboardConfiguration Code=1 "
                                       "\"Configuration root is not an object.\""));
        if (restoredName == "FromLegacy")
            QVERIFY(logText().contains("Backup/restore action taken: restored " +
                                       NativeDashboardStore::legacyConfigBackupURL()));
    }

    // The restored file gets the store's own byte form of the backup object, not the backup file's
    // raw bytes.
    void damagedFileIsQuarantinedAndRestored() {
        QVERIFY(writeFile(configPath(), damaged));
        QVERIFY(writeFile(NativeDashboardStore::configBackupURL(), validBackup));

        QCOMPARE(validate(), std::optional<QString>(NativeDashboardStore::restoredFromBackupNotice()));

        const QString copy = m_env->sharedDir() + "/kolvane_backup_gui_config.bad_20260304_050607.json";
        QCOMPARE(readFile(copy), damaged);
        QCOMPARE(fileMode(copy), 0600);
        QCOMPARE(readFile(configPath()), NativeDashboardStore::configurationFileBytes(object(validBackup)));
        const QString log = logText();
        QVERIFY(log.contains("Configuration quarantined at " + copy +
                             ". Reason: libraries[1] must be an object."));
        QCOMPARE(stagesLogged(),
                 (QStringList{"startup_begin", "startup_validation_failed", "startup_restore_from_backup"}));
    }

    // An unknown key such as "x" needs no change. A stale config_error on a valid file is removed
    // and logged with the library count, and a version stored as text "1" is rewritten as an
    // integer.
    void validFiles_data() {
        QTest::addColumn<QByteArray>("current");
        QTest::addColumn<bool>("migrates");
        QTest::addColumn<QString>("staleLine");
        QTest::newRow("needs nothing")
            << QByteArray(R"({"config_version":1,"libraries":[],"email_alerts":{},"x":1})") << false
            << QString();
        QTest::newRow("stale config_error")
            << QByteArray(
                   R"({"config_version":1,"libraries":[{},{}],"email_alerts":{},"config_error":"old"})")
            << true
            << "Configuration validation: removed stale config_error from structurally valid configuration "
               "with 2 "
               "Project Libraries.";
        QTest::newRow("version stored as text")
            << QByteArray(R"({"config_version":"1","libraries":[]})") << true << QString();
    }

    void validFiles() {
        QFETCH(QByteArray, current);
        QFETCH(bool, migrates);
        QFETCH(QString, staleLine);
        QVERIFY(writeFile(configPath(), current));
        bool ok = false;
        QCOMPARE(validate(&ok), std::nullopt);
        QVERIFY(ok);

        const QString log = logText();
        QVERIFY(log.contains("Configuration validation: valid at " + configPath() + "."));
        if (staleLine.isEmpty())
            QVERIFY(!log.contains("removed stale config_error"));
        else
            QVERIFY(log.contains(staleLine));
        QVERIFY(quarantineCopies().isEmpty());
        // Without migration the file is left byte for byte, no backup copy is made, and the log
        // ends with two "none" results.
        if (!migrates) {
            QCOMPARE(readFile(configPath()), current);
            QVERIFY(!QFileInfo::exists(NativeDashboardStore::configBackupURL()));
            QCOMPARE(stagesLogged(), (QStringList{"startup_begin", "startup_valid"}));
            QVERIFY(log.endsWith("Migration result: none\nBackup/restore action taken: none\n"));
            return;
        }
        QVERIFY(
            log.contains("Configuration validation: migrating valid configuration at " + configPath() + "."));
        // Before migrating, the original bytes are saved as the owner-only backup copy.
        QCOMPARE(readFile(NativeDashboardStore::configBackupURL()), current);
        QCOMPARE(fileMode(NativeDashboardStore::configBackupURL()), 0600);
        const QJsonObject written = object(readFile(configPath()));
        QCOMPARE(written, NativeDashboardStore::normalizedConfiguration(object(current)));
        // Confirms that the text version "1" came out as a JSON integer.
        QVERIFY(NativeJson::isInteger(written.value("config_version")));
        QCOMPARE(stagesLogged(),
                 (QStringList{"startup_begin", "startup_migration_complete", "startup_valid"}));
        QVERIFY(log.endsWith(
            "Migration result: migrated\nBackup/restore action taken: backup before migration\n"));
    }

    // restoreOrCreateDefaultConfiguration is given a damage reason, but the file is valid. It must
    // keep the file, normalising it if needed, and must not quarantine it.
    void falseDamage_data() {
        QTest::addColumn<QByteArray>("current");
        QTest::addColumn<QString>("migrationResult");
        QTest::newRow("valid as it is")
            << QByteArray(R"({"config_version":1,"libraries":[],"email_alerts":{}})") << "none";
        QTest::newRow("valid but not normalised")
            << QByteArray(R"({"libraries":[{"dbname":"A"}]})") << "normalized valid current configuration";
    }

    void falseDamage() {
        QFETCH(QByteArray, current);
        QFETCH(QString, migrationResult);
        QVERIFY(writeFile(configPath(), current));
        QVERIFY(writeFile(NativeDashboardStore::configBackupURL(), validBackup));
        // Preset so the test shows the call clears a stale notice to nullopt.
        std::optional<QString> notice = QString("stale");
        QVERIFY(NativeDashboardStore::restoreOrCreateDefaultConfiguration("reported damage", notice, nullptr,
                                                                          m_now));
        QCOMPARE(notice, std::nullopt);
        QVERIFY(quarantineCopies().isEmpty());
        QCOMPARE(object(readFile(configPath())),
                 NativeDashboardStore::normalizedConfiguration(object(current)));
        QCOMPARE(stagesLogged(), QStringList{"startup_false_damage_prevented"});
        QVERIFY(logText().contains("Migration result: " + migrationResult + "\n"));
    }

    // Every validate uses the same m_now, so all copies share one timestamp. Rewriting "first"
    // does not add a second copy, while "second" gets the _2 suffix.
    void repairsWithinOneSecond() {
        // The same damaged bytes are kept once; other damaged bytes get a numbered copy and
        // never replace the first.
        QVERIFY(writeFile(configPath(), "first"));
        validate();
        QVERIFY(writeFile(configPath(), "first"));
        validate();
        QCOMPARE(quarantineCopies().size(), 1);
        QVERIFY(writeFile(configPath(), "second"));
        validate();
        QCOMPARE(quarantineCopies(), (QStringList{"kolvane_backup_gui_config.bad_20260304_050607.json",
                                                  "kolvane_backup_gui_config.bad_20260304_050607_2.json"}));
        QCOMPARE(readFile(m_env->sharedDir() + "/" + quarantineCopies().at(0)), QByteArray("first"));
        QCOMPARE(readFile(m_env->sharedDir() + "/" + quarantineCopies().at(1)), QByteArray("second"));
    }

    void failedQuarantineLeavesTheDamagedFile() {
        // The file cannot be read by its user, so no copy of it can be kept: it must not be replaced.
        QVERIFY(writeFile(configPath(), damaged));
        QVERIFY(writeFile(NativeDashboardStore::configBackupURL(), validBackup));
        const QString logs = m_env->sharedDir() + "/logs";
        QVERIFY(QDir().mkpath(logs));
        // Ownership goes to nobody so that the validation run by Unprivileged::run writes its log
        // and files as that user.
        const passwd* nobody = ::getpwnam("nobody");
        QVERIFY(nobody);
        for (const QString& path :
             {m_env->sharedDir(), logs, configPath(), NativeDashboardStore::configBackupURL()})
            QVERIFY(::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid) == 0);
        // Mode 0200 lets the owner write the file but not read it, so no quarantine copy can be
        // made.
        QFile::setPermissions(configPath(), QFile::WriteOwner);
        bool ran = false;
        const bool refused = Unprivileged::run(
            [] {
                std::optional<QString> notice;
                NativeConfigurationError error;
                return !NativeDashboardStore::validateConfigurationForStartup(notice, &error) && !notice;
            },
            &ran);
        QVERIFY(ran);
        QVERIFY(refused);
        QCOMPARE(readFile(configPath()), damaged);
        QVERIFY(quarantineCopies().isEmpty());
        QVERIFY(logText().contains("Configuration quarantine failed."));
    }

    // A regular file occupies the shared folder's path. Validation must fail with no notice and
    // leave that file as it was.
    void sharedFolderThatCannotBeMade() {
        TestEnvironment blocked;
        QVERIFY(writeFile(blocked.sharedDir(), "a file where the folder belongs"));
        bool ok = true;
        QCOMPARE(validate(&ok), std::nullopt);
        QVERIFY(!ok);
        QVERIFY(QFileInfo(blocked.sharedDir()).isFile());
    }

    // Each writer keeps a temporary copy, possibly holding the password, until its rename; one
    // killed in between leaves it behind. While another holder has the lock, its copy may be one
    // being written right now: nothing goes then, and the next validation removes it.
    void leftoverTemporaryCopiesWaitForTheLock() {
        // The file is valid, so validation has nothing to repair. Only the leftover's removal
        // depends on the lock.
        QVERIFY(writeFile(configPath(), R"({"config_version":1,"libraries":[],"email_alerts":{}})"));
        // Named like a writer's temporary copy: a dot prefix, the file name and a 12-hex-digit
        // suffix. The userCopy on the next line does not match that pattern.
        const QString leftover = m_env->sharedDir() + "/.kolvane_backup_gui_config.json.0123456789ab.tmp";
        const QString userCopy = m_env->sharedDir() + "/kolvane_backup_gui_config.json.backup";
        QVERIFY(writeFile(leftover, R"({"postgres_password":"secret"})"));
        QVERIFY(writeFile(userCopy, R"({"postgres_password":"secret"})"));
        {
            // The test holds the lock for this whole scope, so validation below runs while another
            // holder has it.
            ConfigFileLock held;
            std::optional<QString> notice;
            NativeConfigurationError error;
            QVERIFY(NativeDashboardStore::validateConfigurationForStartup(notice, &error, m_now,
                                                                          std::chrono::milliseconds(50)));
            QVERIFY(QFileInfo::exists(leftover));
        }
        bool ok = false;
        // With the lock free, this validation removes the leftover and keeps the user's copy.
        validate(&ok);
        QVERIFY(ok);
        QVERIFY(!QFileInfo::exists(leftover));
        QVERIFY(QFileInfo::exists(userCopy));
    }

    // A lock file that cannot be used at all: nothing is repaired or written, a valid file is
    // read as it is, and anything else fails naming the lock file.
    void unusableLockRepairsNothing_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("valid, needs migrating") << QByteArray(R"({"config_error":"old"})") << true;
        QTest::newRow("damaged") << damaged << false;
        QTest::newRow("missing") << QByteArray() << false;
    }

    void unusableLockRepairsNothing() {
        QFETCH(QByteArray, content);
        QFETCH(bool, succeeds);
        // A folder at the lock path makes the lock unusable, and the log and error must say "is a
        // folder".
        QVERIFY(QDir().mkpath(SharedPaths::configLockFilePath()));
        if (!content.isEmpty())
            QVERIFY(writeFile(configPath(), content));
        std::optional<QString> notice;
        NativeConfigurationError error;
        // A valid file that needs migrating still succeeds but is read unchanged. Damaged or
        // missing files fail, with the same text as the logged failure.
        QCOMPARE(NativeDashboardStore::validateConfigurationForStartup(notice, &error, m_now), succeeds);
        QCOMPARE(notice, std::nullopt);
        QCOMPARE(readFile(configPath()), content);
        QVERIFY(quarantineCopies().isEmpty());
        QVERIFY(!QFileInfo::exists(NativeDashboardStore::configBackupURL()));
        const QString failure = "Shared Configuration could not be locked: the lock file " +
                                SharedPaths::configLockFilePath() + " is a folder.";
        QVERIFY(logText().contains(failure));
        if (!succeeds)
            QCOMPARE(error.localizedDescription(), failure);
    }

    // A FIFO in place of the file used to block the reader in open() for good, with no window.
    void configurationPathThatIsNoRegularFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("folder") << "folder";
    }

    // Validation runs on a worker thread with a 20-second limit, so a read that blocks on the path
    // fails the test instead of hanging it.
    void configurationPathThatIsNoRegularFile() {
        QFETCH(QString, kind);
        const QByteArray path = QFile::encodeName(configPath());
        QVERIFY(kind == "fifo" ? ::mkfifo(path.constData(), 0600) == 0 : QDir().mkdir(configPath()));
        bool ok = true;
        NativeConfigurationError error;
        QThread* worker = QThread::create([&] {
            std::optional<QString> notice;
            ok = NativeDashboardStore::validateConfigurationForStartup(notice, &error, m_now);
        });
        worker->start();
        const bool finished = worker->wait(20000);
        if (!finished) {
            // Let a reader blocked in open() go before failing.
            const int writer = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
            worker->wait();
            ::close(writer);
        }
        delete worker;
        QVERIFY2(finished, "the reader blocked on the path");
        QVERIFY(!ok);
        // Validation fails and marks the error as damage left in place. The checks after it show
        // nothing was quarantined or replaced.
        QVERIFY(error.isDamagedLeftInPlace());
        QVERIFY(quarantineCopies().isEmpty());
        QVERIFY(kind == "fifo" ? QFileInfo(configPath()).isFile() == false && QFileInfo::exists(configPath())
                               : QFileInfo(configPath()).isDir());
        // A direct read reports the reason for each kind of path: a FIFO is "not a regular file",
        // a folder "is a directory".
        const std::optional<QJsonObject> read =
            NativeDashboardStore::readConfigurationObject(configPath(), &error);
        QVERIFY(!read);
        QCOMPARE(error.localizedDescription(), kind == "fifo" ? QString("file to open is not a regular file")
                                                              : QString("file to open is a directory"));
    }

    // With the lock held by this thread, the worker's validation must wait without writing. Once
    // the lock is released it goes on and removes the stale config_error.
    void validationWaitsForTheLock() {
        QVERIFY(writeFile(configPath(), R"({"config_error":"old"})"));
        auto lock = std::make_unique<ConfigFileLock>();
        QVERIFY(lock->isLocked());
        QThread* worker = QThread::create([this] { validate(); });
        worker->start();
        // 300 ms without finishing shows the worker is still waiting for the lock. The file is
        // still checked to be unchanged afterwards.
        QVERIFY(!worker->wait(300));
        QCOMPARE(readFile(configPath()), QByteArray(R"({"config_error":"old"})"));
        // Destroying the ConfigFileLock releases it, which lets the worker continue.
        lock.reset();
        QVERIFY(worker->wait(10000));
        delete worker;
        QVERIFY(!object(readFile(configPath())).contains("config_error"));
    }
};

// Builds main with a QCoreApplication and no GUI, running every private slot of StartupTest.
QTEST_GUILESS_MAIN(StartupTest)
#include "tst_startup.moc"
