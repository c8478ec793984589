// The store's engine actions against the real backup engine stand-in and a throwaway
// PostgreSQL cluster: backups land on disk, saves and removals change the shared file.
#include "EngineProcess.h"
#include "NativeDashboardStore.h"
#include "PgCluster.h"
#include "StoreActionSupport.h"
#include "TestEnvironment.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace StoreAction;

namespace {

// Holds an exclusive lock on a table, so that a pg_dump of its database waits until release.
class TableLock {
public:
    // Starts psql with the cluster's password in its environment, opens a transaction and takes
    // the lock inside it, then reads output until the "locked" marker appears or a 10-second wait
    // brings no new data. m_locked is true only when the marker was seen. The transaction stays
    // open while psql runs, so the lock holds until release() commits.
    TableLock(const PgCluster& cluster, const QString& database, const QString& table) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PGPASSWORD", cluster.password());
        m_psql.setProcessEnvironment(environment);
        m_psql.setProcessChannelMode(QProcess::MergedChannels);
        // -X skips any psqlrc, and ON_ERROR_STOP=1 makes psql stop at the first failing statement,
        // so a failed LOCK never reaches the \echo and the lock is reported as not taken.
        m_psql.start(cluster.binDir() + "/psql",
                     {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-d",
                      QStringLiteral("host=127.0.0.1 port=%1 user=postgres ").arg(cluster.port()) +
                          PgCluster::quotedDbname(database)});
        // The \echo comes after the LOCK, so its output means the lock was granted.
        m_psql.write("BEGIN;\nLOCK TABLE " + table.toUtf8() + " IN ACCESS EXCLUSIVE MODE;\n\\echo locked\n");
        QByteArray output;
        while (!output.contains("locked") && m_psql.waitForReadyRead(10000))
            output += m_psql.readAll();
        m_locked = output.contains("locked");
    }
    ~TableLock() { release(); }
    bool isLocked() const { return m_locked; }
    // Does nothing once psql has exited, so calling release() explicitly and then again from the
    // destructor is harmless. COMMIT ends the transaction and frees the lock, and closing stdin
    // lets psql exit. It is killed if it has not finished within 10 seconds.
    void release() {
        if (m_psql.state() == QProcess::NotRunning)
            return;
        m_psql.write("COMMIT;\n");
        m_psql.closeWriteChannel();
        if (!m_psql.waitForFinished(10000))
            m_psql.kill();
    }

private:
    QProcess m_psql;
    bool m_locked = false;
};

} // namespace

// Drives NativeDashboardStore's engine actions against one engine process and one PostgreSQL
// cluster, both started once in initTestCase and shared by every test. Each test gets a fresh
// store from init().
class EngineRoundTripTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<PgCluster> m_cluster;
    std::unique_ptr<EngineProcess> m_engine;
    std::unique_ptr<NativeDashboardStore> m_store;
    // Feeds newFolder(), so each call yields a distinct case-N folder and no test sees another
    // test's backup files.
    int m_folderCounter = 0;

    QJsonObject settings() const { return m_cluster->connectionSettings(); }
    QString newFolder() { return m_env->backupDir() + QStringLiteral("/case-%1").arg(++m_folderCounter); }
    // Writes the given entries to the shared configuration with the cluster's connection settings,
    // then reloads the store so its list matches the file. Returns false without reloading if the
    // write fails.
    bool useLibraries(const QJsonArray& libraries) {
        if (!writeLibraries(libraries, settings()))
            return false;
        m_store->load("dashboard");
        return true;
    }
    // Reads names from the file on disk rather than from the store, so tests can check what the
    // engine actually wrote.
    QStringList fileNames() const {
        QStringList names;
        for (const QJsonValue& entry : fileLibraries())
            names.append(entry.toObject().value("dbname").toString());
        return names;
    }
    // Returns a copy taken from the store's current list, so tests call it again after each action
    // to see updated history and status.
    NativeProjectLibrary libraryAt(qsizetype position) const { return m_store->libraries().at(position); }
    QUrl url() const { return m_engine->url(); }

private slots:
    // The shared folder must exist before the engine is started on it. alpha_marker gives
    // alpha_library a table to dump, and held is the table that TableLock locks in slow_library.
    void initTestCase() {
        m_env = std::make_unique<TestEnvironment>();
        QVERIFY(QDir().mkpath(m_env->sharedDir()));
        m_cluster = std::make_unique<PgCluster>(QStringList{"alpha_library", "beta_library", "slow_library"});
        QVERIFY2(m_cluster->isRunning(), qPrintable(m_cluster->errorText()));
        QVERIFY(m_cluster->psql("alpha_library", "CREATE TABLE alpha_marker AS SELECT 1 AS id"));
        QVERIFY(m_cluster->psql("slow_library", "CREATE TABLE held AS SELECT 1 AS id"));
        m_engine = std::make_unique<EngineProcess>(m_env->sharedDir());
        QVERIFY2(m_engine->waitUntilListening(), qPrintable(m_engine->output()));
    }
    // Tears down in reverse order of creation: the engine stops before the cluster it talks to,
    // and both before the environment.
    void cleanupTestCase() {
        m_engine.reset();
        m_cluster.reset();
        m_env.reset();
    }
    // Polls every 100 ms for at most 300 polls, so a single backup wait gives up after about 30 s;
    // a full backup may take 60 s. Removing the log means logEntries() only sees lines written by
    // this test.
    void init() {
        m_store = std::make_unique<NativeDashboardStore>();
        NativeDashboardStore::Timing timing;
        timing.pollInterval = std::chrono::milliseconds(100);
        timing.maximumPolls = 300;
        timing.fullBackupTimeout = std::chrono::milliseconds(60000);
        m_store->setTiming(timing);
        QFile::remove(NativeDashboardStore::nativeDashboardLogURL());
    }
    void cleanup() { m_store.reset(); }

    // Backup Now ---------------------------------------------------------------------------

    void backupNowWritesTheFile() {
        const QString folder = newFolder();
        QVERIFY(useLibraries({library("alpha_library", folder)}));
        // Records the running IDs at every change. The expected trace is {0} when the backup
        // starts and {} when it ends, so any extra or missing change fails the test.
        QList<QSet<qint64>> marks;
        connect(m_store.get(), &NativeDashboardStore::runningLibraryBackupIDsChanged, this,
                [&] { marks.append(m_store->runningLibraryBackupIDs()); });

        // The mark is set before the task is awaited, which the next line checks synchronously.
        QCoro::Task<bool> backup = m_store->backupNow(libraryAt(0), url(), EngineState::running());
        QVERIFY(m_store->isLibraryBackupRunning(libraryAt(0)));
        QVERIFY(run(std::move(backup)));
        QCOMPARE(m_store->actionMessage()->text, QStringLiteral("Backup completed for alpha_library."));
        QCOMPARE(m_store->actionMessage()->tone, NativeDashboardTone::success);
        QCOMPARE(marks, (QList<QSet<qint64>>{{0}, {}}));
        const QList<NativeBackupFile> history = libraryAt(0).backupHistory;
        QCOMPARE(history.size(), 1);
        QVERIFY(history.first().name.startsWith("alpha_library_"));
        QVERIFY(QFile::exists(history.first().url().toLocalFile()));
        QCOMPARE(libraryAt(0).lastBackupStatus, QStringLiteral("success"));
        // The engine answers by redirecting to /?message=…, so the logged status and final URL are
        // those after the redirect.
        const QString response = logEntries("Project Library Backup response:").value(0);
        QVERIFY2(
            response.startsWith("Project Library Backup response: status=200, finalURL=" + url().toString() +
                                "/?message=Backup%20started%20for%20alpha_library., body=<!DOCTYPE html>"),
            qPrintable(response));
    }

    // A database the cluster does not have makes the dump fail. The store reports attention rather
    // than an error, clears the mark and records the failure without adding history.
    void backupOfAMissingDatabaseNeedsAttention() {
        QVERIFY(useLibraries({library("missing_library", newFolder())}));
        QVERIFY(!run(m_store->backupNow(libraryAt(0), url(), EngineState::running())));
        QCOMPARE(
            m_store->actionMessage()->text,
            QStringLiteral("Backup needs attention for missing_library. Open Technical Details or the Legacy "
                           "Dashboard for details."));
        QCOMPARE(m_store->actionMessage()->tone, NativeDashboardTone::attention);
        QVERIFY(m_store->runningLibraryBackupIDs().isEmpty());
        QVERIFY(libraryAt(0).hasBackupFailure());
        QVERIFY(libraryAt(0).backupHistory.isEmpty());
    }

    void engineRefusalClearsTheMark() {
        QVERIFY(useLibraries({library("alpha_library", newFolder())}));
        NativeProjectLibrary stale = libraryAt(0);
        // Only one entry exists in the file, so index 4 makes the engine redirect with ?error=.
        // The store then reloads exactly once and shows the generic "could not be started" banner.
        stale.index = 4; // the engine has no such entry and redirects with an error
        QSignalSpy reloads(m_store.get(), &NativeDashboardStore::librariesChanged);
        QVERIFY(!run(m_store->backupNow(stale, url(), EngineState::running())));
        QCOMPARE(m_store->actionMessage()->text,
                 QStringLiteral("Backup could not be started. Open the Legacy Dashboard for details."));
        QVERIFY(m_store->runningLibraryBackupIDs().isEmpty());
        QCOMPARE(reloads.count(), 1);
        QVERIFY(logEntries("Project Library Backup response:")
                    .value(0)
                    .contains("/?error=Project%20Library%20was"));
    }

    void libraryRemovedDuringTheWaitIsNoLongerTracked() {
        QVERIFY(useLibraries({library("slow_library", newFolder())}));
        // While the lock is held, the dump of slow_library blocks, so the backup stays in progress
        // long enough to remove its library.
        TableLock lock(*m_cluster, "slow_library", "held");
        QVERIFY(lock.isLocked());
        QCoro::Task<bool> backup = m_store->backupNow(libraryAt(0), url(), EngineState::running());
        // QTRY_COMPARE spins the event loop until the engine has accepted the backup.
        QTRY_COMPARE(m_store->actionMessage()->text, QStringLiteral("Backup started for slow_library."));
        QVERIFY(m_store->hasBackupActivity());

        // The removal's own banner and the wait's outcome may land in either order.
        QStringList banners;
        connect(m_store.get(), &NativeDashboardStore::actionMessageChanged, this, [&] {
            if (m_store->actionMessage())
                banners.append(m_store->actionMessage()->text);
        });
        // Removing the library while the backup waits means the backup's poll no longer finds it,
        // so awaiting the backup below yields false.
        run(m_store->removeProjectLibrary(libraryAt(0), url(), EngineState::running()));
        QVERIFY(fileNames().isEmpty());
        QVERIFY(!run(std::move(backup)));
        QVERIFY2(banners.contains(QStringLiteral("Project Library is no longer tracked.")),
                 qPrintable(banners.join(" | ")));
        QVERIFY(banners.contains(
            QStringLiteral("Project Library removed. Existing backup files were not deleted.")));
        QVERIFY(m_store->runningLibraryBackupIDs().isEmpty());
        // The lambda holds a reference to the local banners list, so it is disconnected before
        // that list goes out of scope.
        disconnect(m_store.get(), &NativeDashboardStore::actionMessageChanged, this, nullptr);
        // Committing lets the blocked dump finish and psql exit before the next test.
        lock.release();
    }

    // Full backup --------------------------------------------------------------------------

    void fullBackupBacksUpEveryLibrary() {
        const QString alpha = newFolder();
        const QString beta = newFolder();
        QVERIFY(useLibraries({library("alpha_library", alpha), library("beta_library", beta)}));
        // The first task is not awaited yet, so the second call sees a full backup already running
        // and is refused at once with its own banner.
        QCoro::Task<bool> backup = m_store->fullBackupNow(url(), EngineState::running());
        QVERIFY(m_store->isFullBackupRunning());
        QVERIFY(!run(m_store->fullBackupNow(url(), EngineState::running())));
        QCOMPARE(m_store->actionMessage()->text, QStringLiteral("Full Backup is already running."));
        QVERIFY(run(std::move(backup)));

        QVERIFY(!m_store->isFullBackupRunning());
        QCOMPARE(m_store->actionMessage()->text, QStringLiteral("Full Backup completed."));
        const QStringList details = m_store->actionMessage()->technicalDetails->split('\n');
        QCOMPARE(details.size(), 12);
        QCOMPARE(details.at(3), QStringLiteral("HTTP status: 200"));
        QCOMPARE(details.at(6),
                 QStringLiteral("Backend message: Full Backup completed: 2 Project Libraries backed up."));
        QCOMPARE(libraryAt(0).backupHistory.size(), 1);
        QCOMPARE(libraryAt(1).backupHistory.size(), 1);
        QCOMPARE(logEntries("Full Backup result:"), QStringList{"Full Backup result: success."});
    }

    void fullBackupWithAFailingLibraryFails() {
        QVERIFY(
            useLibraries({library("alpha_library", newFolder()), library("missing_library", newFolder())}));
        QVERIFY(!run(m_store->fullBackupNow(url(), EngineState::running())));
        const QString reason = QStringLiteral("Full Backup failed for 1 of 2 Project Libraries.");
        QCOMPARE(m_store->actionMessage()->text, "Full Backup failed: " + reason);
        QCOMPARE(m_store->actionMessage()->technicalDetails->split('\n').at(5), "Backend error: " + reason);
        QCOMPARE(logEntries("Full Backup result:"),
                 QStringList{"Full Backup result: error redirect detected."});
    }

    // Save ---------------------------------------------------------------------------------

    void saveRoundTripsEveryCharacter() {
        QVERIFY(useLibraries({library("alpha_library", newFolder())}));
        // The name and destinations contain +, &, =, % and non-ASCII letters, which a form-encoded
        // request must escape, so an exact match on disk shows they survived encoding.
        const QString name = QStringLiteral("Café + R&D = 100% plan");
        NativeProjectLibraryEditValues added;
        added.name = name;
        added.backupDestination = newFolder() + QStringLiteral("/a+b & c=d/100% é");
        added.intervalSeconds = 604800;
        added.backupTime = "23:05";
        added.isAutomationEnabled = false;
        const auto addError = save(*m_store, added, url(), EngineState::running(), "Project Library added.");
        QVERIFY2(!addError, addError ? qPrintable(*addError->technicalDetails()) : "");
        QCOMPARE(m_store->actionMessage()->text, QStringLiteral("Project Library added."));
        QCOMPARE(m_store->actionMessage()->tone, NativeDashboardTone::success);
        QVERIFY(!m_store->actionMessage()->technicalDetails);
        QCOMPARE(fileNames(), (QStringList{"alpha_library", name}));
        const QJsonObject entry = fileLibraries().at(1).toObject();
        QCOMPARE(entry.value("backup_dir").toString(), added.backupDestination);
        QCOMPARE(entry.value("interval_seconds").toInt(), 604800);
        QCOMPARE(entry.value("backup_time").toString(), QStringLiteral("23:05"));
        // The default of true means the check passes only if the key is present and explicitly
        // false.
        QCOMPARE(entry.value("enabled").toBool(true), false);
        QCOMPARE(libraryAt(1).name, name);

        // The trail of a successful save, in order.
        QStringList order;
        // For each log line in order, appends every listed prefix the line contains. The
        // comparison below therefore checks both that each step was logged and the order of the
        // steps.
        for (const QString& line : logText().split('\n')) {
            for (const char* prefix :
                 {"Project Library save request:", "Project Library save response:",
                  "Project Library save config after save:", "Project Library save raw config after save:",
                  "Stage: after_add_library_save", "Project Library save destination access:",
                  "Dashboard reload started: context=after_add_library_save",
                  "Project Library save dashboard refresh:"}) {
                if (line.contains(QLatin1String(prefix)))
                    order.append(QLatin1String(prefix));
            }
        }
        QCOMPARE(order,
                 (QStringList{"Project Library save request:", "Project Library save response:",
                              "Project Library save config after save:",
                              "Project Library save raw config after save:", "Stage: after_add_library_save",
                              "Project Library save destination access:",
                              "Dashboard reload started: context=after_add_library_save",
                              "Project Library save dashboard refresh:"}));

        // The edit names the entry by index 1 and its original name. It gives the entry a new name
        // and destination that also hold reserved characters.
        NativeProjectLibraryEditValues edited;
        edited.index = 1;
        edited.originalName = name;
        edited.name = name + QStringLiteral(" & more+");
        edited.backupDestination = newFolder() + QStringLiteral("/x=y&z%20+");
        edited.backupTime = "01:00";
        const auto editError =
            save(*m_store, edited, url(), EngineState::running(), "Project Library saved.");
        QVERIFY2(!editError, editError ? qPrintable(*editError->technicalDetails()) : "");
        QCOMPARE(fileNames(), (QStringList{"alpha_library", edited.name}));
        QCOMPARE(fileLibraries().at(1).toObject().value("backup_dir").toString(), edited.backupDestination);
        QCOMPARE(m_store->actionMessage()->text, QStringLiteral("Project Library saved."));
        QCOMPARE(libraryAt(1).name, edited.name);
    }

    void saveRefusedByTheEngine() {
        QVERIFY(useLibraries({library("alpha_library", newFolder())}));
        NativeProjectLibraryEditValues duplicate;
        duplicate.name = "alpha_library";
        duplicate.backupDestination = newFolder();
        duplicate.backupTime = "02:00";
        // A second entry named alpha_library is refused by the engine. The failure comes back as
        // the returned error, not as a banner, and the dashboard reload is never run.
        const auto error = save(*m_store, duplicate, url());
        QVERIFY(error);
        const QString reason = QStringLiteral("Project Library alpha_library is already protected.");
        QCOMPARE(error->errorDescription(), "Changes could not be saved: " + reason);
        const QString details = *error->technicalDetails();
        QVERIFY(details.startsWith("Failure: Backend redirected with error: " + reason + "\n"));
        QVERIFY(detailLine(details, "Final URL: ").startsWith("Final URL: " + url().toString() + "/?error="));
        QCOMPARE(detailLine(details, "Dashboard reload parsed library count: "),
                 QStringLiteral("Dashboard reload parsed library count: <not run>"));
        // Nothing after the engine's response is logged, so the save stopped at the refusal.
        QVERIFY(logEntries("Project Library save config after save:").isEmpty());
        QVERIFY(!m_store->actionMessage());
    }

    void savedNameMustBeListedExactly() {
        QVERIFY(useLibraries({}));
        NativeProjectLibraryEditValues padded;
        // The file ends up with "beta_library", so the store's refresh, which looks for the exact
        // submitted name, does not find it. The save is reported as written but not shown, with
        // the count going from 0 to 1.
        padded.name = "beta_library "; // the engine stores it trimmed
        padded.backupDestination = newFolder();
        padded.backupTime = "02:00";
        const auto error = save(*m_store, padded, url());
        QVERIFY(error);
        QCOMPARE(error->errorDescription(),
                 QStringLiteral("Project Library was saved, but the dashboard could not "
                                "refresh. Use Refresh and try again."));
        const QString details = *error->technicalDetails();
        QVERIFY(
            details.startsWith("Failure: Dashboard refresh did not include the saved Project Library.\n"));
        QCOMPARE(detailLine(details, "Dashboard count before"),
                 QStringLiteral("Dashboard count before refresh: 0"));
        QCOMPARE(detailLine(details, "Dashboard count after"),
                 QStringLiteral("Dashboard count after refresh: 1"));
        QCOMPARE(detailLine(details, "Dashboard reload parsed library names: "),
                 QStringLiteral("Dashboard reload parsed library names: beta_library"));
        QCOMPARE(detailLine(details, "Dashboard reload error: "),
                 QStringLiteral("Dashboard reload error: <none>"));
        QCOMPARE(fileNames(), QStringList{"beta_library"});
    }

    // Remove -------------------------------------------------------------------------------

    void removeDropsTheEntryAndKeepsTheFiles() {
        const QString folder = newFolder();
        // A file placed in the folder beforehand shows up as one history item. It must still exist
        // after the entry is removed.
        const QString kept = folder + "/alpha_library_20260101_020000.backup";
        QVERIFY(TestFiles::writeFile(kept, "PGDMP"));
        QVERIFY(useLibraries({library("alpha_library", folder), library("beta_library", newFolder())}));
        QCOMPARE(libraryAt(0).backupHistory.size(), 1);
        run(m_store->removeProjectLibrary(libraryAt(0), url(), EngineState::running()));
        QCOMPARE(m_store->actionMessage()->text,
                 QStringLiteral("Project Library removed. Existing backup files were not deleted."));
        QCOMPARE(fileNames(), QStringList{"beta_library"});
        QCOMPARE(m_store->libraries().size(), 1);
        QCOMPARE(libraryAt(0).name, QStringLiteral("beta_library"));
        QVERIFY(QFile::exists(kept));
    }

    void staleIndexIsRefused() {
        QVERIFY(useLibraries({library("alpha_library", newFolder()), library("beta_library", newFolder())}));
        const NativeProjectLibrary alpha = libraryAt(0);
        // Removed elsewhere after the last reload: index 0 now names beta_library.
        QVERIFY(writeLibraries({library("beta_library", newFolder())}, settings()));
        const QByteArray before = TestFiles::readFile(NativeDashboardStore::configurationURL());

        run(m_store->removeProjectLibrary(alpha, url(), EngineState::running()));
        QCOMPARE(
            m_store->actionMessage()->text,
            QStringLiteral("Project Library could not be removed. Open the Legacy Dashboard for details."));
        // The file is byte-for-byte unchanged, and the store's list afterwards has the single
        // remaining entry, so it was reloaded after the refusal.
        QCOMPARE(TestFiles::readFile(NativeDashboardStore::configurationURL()), before);
        QCOMPARE(m_store->libraries().size(), 1);

        // An edit made from the same stale list, with and without the sheet's original name.
        for (const std::optional<QString>& originalName :
             {std::optional<QString>("alpha_library"), std::optional<QString>()}) {
            QVERIFY(
                useLibraries({library("alpha_library", newFolder()), library("beta_library", newFolder())}));
            QVERIFY(writeLibraries({library("beta_library", newFolder())}, settings()));
            NativeProjectLibraryEditValues edit;
            edit.index = 0;
            edit.originalName = originalName;
            edit.name = "alpha_renamed";
            edit.backupDestination = newFolder();
            edit.backupTime = "02:00";
            const auto error = save(*m_store, edit, url());
            QVERIFY(error);
            QCOMPARE(error->errorDescription(),
                     QStringLiteral("Project Library could not be saved. Please try again."));
            QVERIFY(error->technicalDetails()->startsWith("Failure: Shared Configuration entry at index 0"));
            QCOMPARE(fileNames(), QStringList{"beta_library"});
            QCOMPARE(m_store->libraries().size(), 1);
        }
        // Without the sheet's name the store's list cannot tell: a refresh may already have moved
        // beta_library to index 0, so such an edit is refused as well.
        QVERIFY(useLibraries({library("alpha_library", newFolder()), library("beta_library", newFolder())}));
        QVERIFY(writeLibraries({library("beta_library", newFolder())}, settings()));
        m_store->load("dashboard");
        QCOMPARE(libraryAt(0).name, QStringLiteral("beta_library"));
        NativeProjectLibraryEditValues edit;
        edit.index = 0;
        edit.name = "alpha_renamed";
        edit.backupDestination = newFolder();
        edit.backupTime = "02:00";
        const auto error = save(*m_store, edit, url());
        QVERIFY(error);
        QVERIFY(error->technicalDetails()->startsWith("Failure: Shared Configuration entry at index 0"));
        QCOMPARE(fileNames(), QStringList{"beta_library"});
        // No save request was logged, so the refusal happens before anything is sent to the
        // engine.
        QVERIFY(logEntries("Project Library save request:").isEmpty());
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(EngineRoundTripTest)
#include "tst_engine_round_trip.moc"
