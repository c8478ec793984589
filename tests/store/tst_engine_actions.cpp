// The store's engine actions against a scripted engine: every answer the real engine cannot be
// made to give (any status, bodies that are not UTF-8, no answer, a dropped connection) and the
// completion wait driven through the configuration file.
#include "NativeDashboardStore.h"
#include "ScriptedEngine.h"
#include "StoreActionSupport.h"
#include "TestEnvironment.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace StoreAction;
using Answer = ScriptedEngine::Answer;

// Registering Answer as a metatype lets it serve as a QTest data column, so each row can carry its
// own scripted reply into QFETCH.
Q_DECLARE_METATYPE(ScriptedEngine::Answer)

namespace {

// This banner appears whenever the engine state passed to an action is not running. The guard test
// expects it from backup, full backup, removal and save alike.
const QString guardText =
    QStringLiteral("Backup service could not be started. Please try again or open the Legacy Dashboard.");
// This banner is expected for every refused, dropped, unanswered or unreachable per-library
// backup, whatever the engine actually returned.
const QString backupRefused =
    QStringLiteral("Backup could not be started. Open the Legacy Dashboard for details.");
// Removal shows this banner whenever the outcome is not a success. That covers an error status, a
// non-blank error parameter, a dropped connection, a time-out or an unreachable redirect target.
const QString removeRefused =
    QStringLiteral("Project Library could not be removed. Open the Legacy Dashboard for details.");

// Every test starts from this timing unless it overrides a field. Polls come every 40 ms, up to
// 100 of them, and each request gives up after 2 seconds, so a hanging reply cannot stall the
// suite for long.
NativeDashboardStore::Timing quickTiming() {
    NativeDashboardStore::Timing timing;
    timing.pollInterval = std::chrono::milliseconds(40);
    timing.maximumPolls = 100;
    // The chained assignment gives all four request kinds the same 2 second limit. Tests that want
    // to reach a time-out quickly lower only the one they exercise, to 300 or 500 ms.
    timing.backupTimeout = timing.fullBackupTimeout = timing.saveTimeout = timing.removeTimeout =
        std::chrono::milliseconds(2000);
    return timing;
}

// Rewrites the first library entry of the file, the way the engine records a status.
void updateFirstLibrary(const QJsonObject& changes) {
    // The whole array is read, entry 0 is patched, and the array is written back. The other
    // entries therefore stay exactly as they were on disk.
    QJsonArray entries = fileLibraries();
    QJsonObject first = entries.at(0).toObject();
    // Keys in changes overwrite the same keys in the entry, and all other keys keep their values.
    // For example, {"dbname": "Gamma"} renames the entry but leaves its backup status untouched.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        first.insert(it.key(), it.value());
    entries.replace(0, first);
    writeLibraries(entries);
}

// Fills every quarantine name of the next few seconds, so that a damaged file cannot be kept
// aside and the startup repair of the next reload has to fail.
void occupyQuarantineNames() {
    // This writes files for every counter from 1 to 100 in each of the five seconds starting now,
    // 500 names in all. Each is a name that quarantineURL would build for that second and counter,
    // and each is filled with placeholder content.
    const QDateTime now = QDateTime::currentDateTime();
    for (int second = 0; second < 5; ++second) {
        for (int counter = 1; counter <= 100; ++counter)
            TestFiles::writeFile(NativeDashboardStore::quarantineURL(now.addSecs(second), counter), "other");
    }
}

} // namespace

// init and cleanup give every test function a fresh environment, a fresh scripted engine and a
// freshly loaded store. Nothing carries over between rows of a data-driven test.
class EngineActionsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> m_env;
    // The scripted engine is held by pointer so that a test can destroy it early and leave its URL
    // with nothing listening.
    std::unique_ptr<ScriptedEngine> m_engine;
    std::unique_ptr<NativeDashboardStore> m_store;

    // This reads the store's current list, so after any reload it reflects the reloaded file.
    // Right after init, position 0 is Alpha and position 1 is Beta.
    NativeProjectLibrary libraryAt(qsizetype position) const { return m_store->libraries().at(position); }

private slots:
    // The order matters here. The environment must exist, and the backup folder and two-entry
    // library file must be written, before the store loads. Timing is applied before the first
    // load.
    void init() {
        m_env = std::make_unique<TestEnvironment>();
        QVERIFY(QDir().mkpath(m_env->backupDir()));
        QVERIFY(writeLibraries({library("Alpha", m_env->backupDir()), library("Beta", m_env->backupDir())}));
        m_engine = std::make_unique<ScriptedEngine>();
        m_store = std::make_unique<NativeDashboardStore>();
        m_store->setTiming(quickTiming());
        m_store->load("dashboard");
    }
    // Objects are released in the reverse order of creation. The store goes before the engine it
    // may still be waiting on, and the environment, which owns the files, goes last.
    void cleanup() {
        m_store.reset();
        m_engine.reset();
        m_env.reset();
    }

    // Each row is one of the three non-running engine states. The guard has to block every action
    // in all three.
    void everyActionNeedsARunningEngine_data() {
        QTest::addColumn<EngineState>("state");
        QTest::newRow("stopped") << EngineState::stopped();
        QTest::newRow("starting") << EngineState::starting();
        QTest::newRow("failed") << EngineState::failed("Engine down");
    }
    // No action may reach the engine here. The test checks that no POST arrives, no reload happens
    // and the log stays byte-for-byte the same.
    void everyActionNeedsARunningEngine() {
        QFETCH(EngineState, state);
        QSignalSpy reloads(m_store.get(), &NativeDashboardStore::librariesChanged);
        // This snapshot is taken before any action. Comparing the whole file at the end proves the
        // guard writes no log line at all.
        const QByteArray logBefore = TestFiles::readFile(NativeDashboardStore::nativeDashboardLogURL());
        const QUrl url = m_engine->url();

        // The guard refuses before marking anything, so no library backup ID is ever added to the
        // running set.
        QVERIFY(!run(m_store->backupNow(libraryAt(0), url, state)));
        QCOMPARE(m_store->actionMessage()->text, guardText);
        QVERIFY(m_store->runningLibraryBackupIDs().isEmpty());
        // Clearing the banner between actions ensures each comparison sees the message from the
        // action just run, not one left over from the previous action.
        m_store->assignActionMessage(std::nullopt);
        QVERIFY(!run(m_store->fullBackupNow(url, state)));
        QCOMPARE(m_store->actionMessage()->text, guardText);
        QCOMPARE(m_store->actionMessage()->tone, NativeDashboardTone::attention);
        QVERIFY(!m_store->isFullBackupRunning());
        m_store->assignActionMessage(std::nullopt);
        // Removal's return value is not checked here; only its banner and the absence of technical
        // details are.
        run(m_store->removeProjectLibrary(libraryAt(0), url, state));
        QCOMPARE(m_store->actionMessage()->text, guardText);
        QVERIFY(!m_store->actionMessage()->technicalDetails);

        NativeProjectLibraryEditValues values;
        values.name = "Gamma";
        // Save reports the guard through the returned error rather than the store's banner. The
        // error carries the same text and, like the other guards, no technical details.
        const auto error = save(*m_store, values, url, state);
        QVERIFY(error);
        QCOMPARE(error->errorDescription(), guardText);
        QVERIFY(!error->technicalDetails());

        QVERIFY(m_engine->posts().isEmpty());
        QCOMPARE(reloads.count(), 0);
        QCOMPARE(TestFiles::readFile(NativeDashboardStore::nativeDashboardLogURL()), logBefore);
    }

    // Per-library backup -------------------------------------------------------------------

    void refusedBackupClearsTheMarkAndReloads_data() {
        // responseLine holds %1 in place of the engine root. It is compared only when a response
        // was actually received and logged.
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QString>("responseLine"); // empty: no response line expected
        // A 404 logs its response with the request's own /backup URL as the final URL, because no
        // redirect was followed.
        QTest::newRow("404") << Answer::status(404, "Not found.")
                             << "status=404, finalURL=%1/backup, body=Not found.";
        // A redirect carrying an error parameter counts as a refusal, even though the page it
        // leads to returns status 200. The logged final URL is the redirect target.
        QTest::newRow("error redirect") << Answer::redirect("/?error=Busy%20now")
                                        << "status=200, finalURL=%1/?error=Busy%20now, body=<html></html>";
        QTest::newRow("dropped connection") << Answer::drop() << "";
        QTest::newRow("no answer") << Answer::hang() << "";
        // The engine redirects to a path that never answers. No response line is logged, so a
        // redirect is logged only once its target has arrived.
        QTest::newRow("redirect target unreachable")
            << Answer::redirect("/unreachable?message=Started") << "";
    }
    void refusedBackupClearsTheMarkAndReloads() {
        QFETCH(Answer, answer);
        QFETCH(QString, responseLine);
        NativeDashboardStore::Timing timing = quickTiming();
        // A 300 ms limit lets the no-answer row reach its time-out quickly instead of waiting the
        // default 2 seconds.
        timing.backupTimeout = std::chrono::milliseconds(300);
        m_store->setTiming(timing);
        m_engine->onPost = [answer](const ScriptedEngine::Request&) {
            return answer;
        };
        QSignalSpy reloads(m_store.get(), &NativeDashboardStore::librariesChanged);
        // Each change of the running set is recorded as it happens. {1} followed by {} proves
        // Beta's mark was set once and cleared once, with no extra change in between.
        QList<QSet<qint64>> marks;
        connect(m_store.get(), &NativeDashboardStore::runningLibraryBackupIDsChanged, this,
                [&] { marks.append(m_store->runningLibraryBackupIDs()); });

        // Beta sits at position 1, which is why its ID in marks and the index in the payload are
        // both 1.
        QVERIFY(!run(m_store->backupNow(libraryAt(1), m_engine->url(), EngineState::running())));
        QCOMPARE(m_store->actionMessage()->text, backupRefused);
        QCOMPARE(m_store->actionMessage()->tone, NativeDashboardTone::attention);
        QCOMPARE(marks, (QList<QSet<qint64>>{{1}, {}}));
        // Every refusal reloads exactly once, whatever kind of failure caused it.
        QCOMPARE(reloads.count(), 1);

        const QString root = m_engine->url().toString();
        QCOMPARE(logEntries("Project Library Backup request:"),
                 QStringList{"Project Library Backup request: endpoint=" + root +
                             "/backup, method=POST, payload=index=1&confirmed=1"});
        const QStringList responses = logEntries("Project Library Backup response:");
        if (responseLine.isEmpty())
            QVERIFY(responses.isEmpty());
        else
            QCOMPARE(responses, QStringList{"Project Library Backup response: " + responseLine.arg(root)});
        // value(0) returns an empty Request if nothing was posted. The comparisons then fail
        // cleanly instead of reading past the end of the list.
        const ScriptedEngine::Request sent = m_engine->posts().value(0);
        QCOMPARE(sent.path, QByteArray("/backup"));
        QCOMPARE(sent.body, QByteArray("index=1&confirmed=1"));
        QVERIFY(sent.headers.contains("Content-Type: application/x-www-form-urlencoded"));
    }

    void aRunningLibraryIsNotBackedUpTwice() {
        // The file already says the backup runs, though this store started none.
        updateFirstLibrary({{"last_backup_status", "Running (scheduled)"}});
        // The store must reload to pick up the status just written to the file; the earlier load
        // still holds the old entry.
        m_store->load("dashboard");
        // The running status in the file blocks the action with an info-tone banner, and nothing
        // is posted.
        QVERIFY(!run(m_store->backupNow(libraryAt(0), m_engine->url(), EngineState::running())));
        QCOMPARE(m_store->actionMessage()->text, QStringLiteral("Backup is already running for Alpha."));
        QCOMPARE(m_store->actionMessage()->tone, NativeDashboardTone::info);
        QVERIFY(m_engine->posts().isEmpty());

        // A second press while this store's own request is out.
        m_engine->onPost = [](const ScriptedEngine::Request&) {
            return Answer::hang();
        };
        NativeDashboardStore::Timing timing = quickTiming();
        timing.backupTimeout = std::chrono::milliseconds(500);
        m_store->setTiming(timing);
        // The task is created but not yet awaited. The checks right after it show that the mark
        // and backup activity are already set before the first wait.
        QCoro::Task<bool> first = m_store->backupNow(libraryAt(1), m_engine->url(), EngineState::running());
        QVERIFY(m_store->isLibraryBackupRunning(libraryAt(1)));
        QVERIFY(m_store->hasBackupActivity());
        // A second press for the same library is refused from the in-flight mark alone, and it
        // never reaches the engine.
        QVERIFY(!run(m_store->backupNow(libraryAt(1), m_engine->url(), EngineState::running())));
        QCOMPARE(m_store->actionMessage()->text, QStringLiteral("Backup is already running for Beta."));
        // The first request ends at its 500 ms time-out and returns false.
        QVERIFY(!run(std::move(first)));
        // QTRY_COMPARE keeps checking for a while, so a late second POST would make this fail.
        // Exactly one request was sent in total.
        QTRY_COMPARE(m_engine->posts().size(), 1);
        QVERIFY(!m_store->isLibraryBackupRunning(libraryAt(1)));
    }

    // Each row drives what happens after the accepted POST. finalState is merged into the file 150
    // ms later, removed empties the file, and an empty finalState with removed false leaves the
    // status running.
    void completionWaitReadsTheOutcomeFromTheFile_data() {
        QTest::addColumn<QJsonObject>("finalState"); // empty: the backup never ends
        QTest::addColumn<bool>("removed");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("banner");
        QTest::addColumn<NativeDashboardTone>("tone");
        // The success status with an empty error produces a success banner and a true result.
        QTest::newRow("completed") << QJsonObject{{"last_backup_status", "success"},
                                                  {"last_backup_error", ""}}
                                   << false << true << "Backup completed for Alpha."
                                   << NativeDashboardTone::success;
        QTest::newRow("failed") << QJsonObject{{"last_backup_status", "failed"},
                                               {"last_backup_error", "boom"}}
                                << false << false
                                << "Backup needs attention for Alpha. Open Technical Details or the Legacy "
                                   "Dashboard for details."
                                << NativeDashboardTone::attention;
        // The status here is neither "success" nor "failed", but the non-empty error text still
        // makes the outcome need attention.
        QTest::newRow("ended with error text")
            << QJsonObject{{"last_backup_status", "done"}, {"last_backup_error", "disk full"}} << false
            << false
            << "Backup needs attention for Alpha. Open Technical Details or the Legacy Dashboard for details."
            << NativeDashboardTone::attention;
        // The banner uses the name read back from the file after the change. This shows the
        // completion message is built from the reloaded entry, not the name at the time of the
        // press.
        QTest::newRow("renamed meanwhile")
            << QJsonObject{{"dbname", "Alpha Two"},
                           {"last_backup_status", "success"},
                           {"last_backup_error", ""}}
            << false << true << "Backup completed for Alpha Two." << NativeDashboardTone::success;
        // With maximumPolls set to 8 below, the wait gives up after 8 polls at 40 ms each, about
        // 320 ms. The result is false with an info banner.
        QTest::newRow("still running") << QJsonObject() << false << false
                                       << "Backup is still running for Alpha. Refresh to update the status."
                                       << NativeDashboardTone::info;
        // Emptying the file means the polled library disappears. The wait then ends with the
        // no-longer-tracked banner.
        QTest::newRow("removed meanwhile")
            << QJsonObject() << true << false << "Project Library is no longer tracked."
            << NativeDashboardTone::attention;
    }
    void completionWaitReadsTheOutcomeFromTheFile() {
        QFETCH(QJsonObject, finalState);
        QFETCH(bool, removed);
        // Only Alpha is written to the file, so entry 0 is the single library that the wait polls.
        QVERIFY(writeLibraries({library("Alpha", m_env->backupDir())}));
        m_store->load("dashboard");
        NativeDashboardStore::Timing timing = quickTiming();
        timing.maximumPolls = 8;
        m_store->setTiming(timing);
        // The handler marks the file as running before answering, so the first poll already sees
        // the backup in progress. Both timers fire 150 ms after the POST, which is a few polls
        // later.
        m_engine->onPost = [&](const ScriptedEngine::Request&) {
            updateFirstLibrary({{"last_backup_status", "running"}, {"last_backup_error", ""}});
            // The timer copies finalState, so the values it writes are fixed at the moment the
            // POST is handled.
            if (!finalState.isEmpty())
                QTimer::singleShot(150, [finalState] { updateFirstLibrary(finalState); });
            if (removed)
                QTimer::singleShot(150, [] { writeLibraries({}); });
            // The decoded message in this redirect becomes the second banner, "Backup started for
            // Alpha.".
            return Answer::redirect("/?message=Backup%20started%20for%20Alpha.");
        };
        QSignalSpy reloads(m_store.get(), &NativeDashboardStore::librariesChanged);
        QList<QSet<qint64>> marks;
        connect(m_store.get(), &NativeDashboardStore::runningLibraryBackupIDsChanged, this,
                [&] { marks.append(m_store->runningLibraryBackupIDs()); });
        // Recorded as they are set, so that a slow machine cannot skip past a short-lived banner.
        QStringList banners;
        QList<bool> activity;
        // Each change records the banner text, or an empty string when the banner is cleared,
        // together with the backup-activity flag at that moment.
        connect(m_store.get(), &NativeDashboardStore::actionMessageChanged, this, [&] {
            banners.append(m_store->actionMessage() ? m_store->actionMessage()->text : QString());
            activity.append(m_store->hasBackupActivity());
        });

        QTEST(run(m_store->backupNow(libraryAt(0), m_engine->url(), EngineState::running())), "result");
        QFETCH(QString, banner);
        // Exactly three banners are expected in this order: the running notice, the engine's
        // message and the outcome. Any extra clear or repeat would break the comparison.
        QCOMPARE(banners, (QStringList{"Backup is running for Alpha.", "Backup started for Alpha.", banner}));
        // Activity must be on during the first two banners. Its value at the final banner is not
        // checked.
        QCOMPARE(activity.mid(0, 2), (QList<bool>{true, true}));
        QTEST(m_store->actionMessage()->tone, "tone");
        QVERIFY(!m_store->actionMessage()->technicalDetails);
        // Alpha's ID 0 is marked once when the backup starts and cleared once when the wait ends.
        QCOMPARE(marks, (QList<QSet<qint64>>{{0}, {}}));
        // This count is fixed only for the never-ending case. With maximumPolls at 8 it comes to
        // 10 reloads.
        if (finalState.isEmpty() && !removed)
            QCOMPARE(reloads.count(), 1 + timing.maximumPolls + 1); // accepted, each poll, the extra one
    }

    // Full backup --------------------------------------------------------------------------

    void fullBackupAnswers_data() {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("banner");
        // The response fields follow the same layout in every row. Rows whose answer has no
        // redirect show the request's own /backup-all as the final URL.
        QTest::addColumn<QStringList>("lines"); // details lines 4 to 7 and 10; %1 is the engine's root
        // Each redirect target in these rows is served as "<html></html>", so the body line is the
        // same for all of them.
        const QString body = "Response body: <html></html>";
        QTest::newRow("plain redirect")
            << Answer::redirect("/") << true << "Full Backup completed."
            << QStringList{"HTTP status: 200", "Final URL: %1/", "Backend error: <none>",
                           "Backend message: <none>", body};
        QTest::newRow("message only")
            << Answer::redirect("/?message=All%20done.") << true << "Full Backup completed."
            << QStringList{"HTTP status: 200", "Final URL: %1/?message=All%20done.", "Backend error: <none>",
                           "Backend message: All done.", body};
        QTest::newRow("blank error") << Answer::redirect("/?error=%20&message=Ok") << true
                                     << "Full Backup completed."
                                     << QStringList{"HTTP status: 200", "Final URL: %1/?error=%20&message=Ok",
                                                    "Backend error: <none>", "Backend message: Ok", body};
        // The decoded error becomes the suffix of the banner and the result is false, even though
        // the HTTP status is 200.
        QTest::newRow("error") << Answer::redirect("/?error=Failed%20for%201%20of%202.") << false
                               << "Full Backup failed: Failed for 1 of 2."
                               << QStringList{
                                      "HTTP status: 200", "Final URL: %1/?error=Failed%20for%201%20of%202.",
                                      "Backend error: Failed for 1 of 2.", "Backend message: <none>", body};
        // A 500 status gives the could-not-be-started banner. The newline in the body shows up as
        // a space in the details line.
        QTest::newRow("status 500") << Answer::status(500, "Internal error\nat line 3") << false
                                    << "Full Backup could not be started."
                                    << QStringList{"HTTP status: 500", "Final URL: %1/backup-all",
                                                   "Backend error: <none>", "Backend message: <none>",
                                                   "Response body: Internal error at line 3"};
        // Bytes that are not valid UTF-8 are shown as "<empty>", and the 200 status still counts
        // as completed.
        QTest::newRow("not utf-8") << Answer::status(200, "\xff\xfe\xfd") << true << "Full Backup completed."
                                   << QStringList{"HTTP status: 200", "Final URL: %1/backup-all",
                                                  "Backend error: <none>", "Backend message: <none>",
                                                  "Response body: <empty>"};
        // A 1000-character body is cut to its first 500 characters, followed by "...".
        QTest::newRow("long body") << Answer::status(200, QByteArray(1000, 'x')) << true
                                   << "Full Backup completed."
                                   << QStringList{"HTTP status: 200", "Final URL: %1/backup-all",
                                                  "Backend error: <none>", "Backend message: <none>",
                                                  "Response body: " + QString(500, 'x') + "..."};
    }
    void fullBackupAnswers() {
        QFETCH(Answer, answer);
        QFETCH(QString, banner);
        QFETCH(QStringList, lines);
        m_engine->onPost = [answer](const ScriptedEngine::Request&) {
            return answer;
        };
        // Each change of the full-backup flag is recorded. The expected {true, false} means it is
        // set once and cleared once, with no flicker.
        QList<bool> flags;
        connect(m_store.get(), &NativeDashboardStore::isFullBackupRunningChanged, this,
                [&] { flags.append(m_store->isFullBackupRunning()); });
        QSignalSpy reloads(m_store.get(), &NativeDashboardStore::librariesChanged);

        // The banner and the activity flag change as soon as the task is created. The second call
        // is then refused while the first one is still outstanding.
        QCoro::Task<bool> backup = m_store->fullBackupNow(m_engine->url(), EngineState::running());
        QCOMPARE(m_store->actionMessage()->text, QStringLiteral("Full Backup is running."));
        QVERIFY(m_store->hasBackupActivity());
        QVERIFY(!run(m_store->fullBackupNow(m_engine->url(), EngineState::running())));
        QCOMPARE(m_store->actionMessage()->text, QStringLiteral("Full Backup is already running."));
        QTEST(run(std::move(backup)), "result");

        QCOMPARE(m_engine->posts().size(), 1);
        // Only one POST reaches the engine, so the refused second call never sent anything.
        QCOMPARE(m_engine->posts().first().body, QByteArray("lang=en"));
        QCOMPARE(flags, (QList<bool>{true, false}));
        QCOMPARE(reloads.count(), 1);
        QCOMPARE(m_store->actionMessage()->text, banner);
        const QString root = m_engine->url().toString();
        // There are 12 detail lines in this order: three request lines, four response fields, two
        // fixed description lines, the body, and the two log paths.
        const QStringList details = m_store->actionMessage()->technicalDetails->split('\n');
        QCOMPARE(details.size(), 12);
        QCOMPARE(details.at(0), "Endpoint: " + root + "/backup-all");
        QCOMPARE(details.at(1), QStringLiteral("Method: POST"));
        QCOMPARE(details.at(2), QStringLiteral("Request payload: lang=en"));
        QCOMPARE(details.mid(3, 4),
                 (QStringList{lines.at(0), lines.at(1).arg(root), lines.at(2), lines.at(3)}));
        QCOMPARE(details.at(7),
                 QStringLiteral("Backend behavior: /backup-all backs up all configured Project "
                                "Libraries sequentially via pg_dump."));
        QCOMPARE(details.at(8),
                 QStringLiteral("Comparison: /backup starts one per-library backup via pg_dump for the "
                                "selected Project Library."));
        QCOMPARE(details.at(9), lines.at(4));
        QCOMPARE(details.at(10), "Native log: " + NativeDashboardStore::nativeDashboardLogURL());
        // The engine log path keeps YYYY_MM as literal text rather than a real month.
        QCOMPARE(details.at(11), "Engine log: " + m_env->sharedDir() + "/logs/logs-YYYY_MM.log");

        const QStringList response = logEntries("Full Backup response:");
        QCOMPARE(response.size(), 1);
        // mid(13) removes "HTTP status: " and mid(15) removes "Response body: ". This checks that
        // the log line carries the same status and body as the details.
        QVERIFY(response.first().startsWith("Full Backup response: status=" + lines.at(0).mid(13) +
                                            ", finalURL="));
        QVERIFY(response.first().endsWith(", body=" + lines.at(4).mid(15)));
        // Only the status 500 row also logs a request-failed line, and that line repeats the
        // banner text.
        if (lines.at(0).endsWith("500"))
            QCOMPARE(logEntries("Full Backup request failed:"),
                     QStringList{"Full Backup request failed: Full Backup could not be started."});
    }

    void fullBackupWithoutAnAnswer_data() {
        // When listening is false, the engine is destroyed before the request, so the connection
        // is refused.
        QTest::addColumn<bool>("listening");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QString>("description");
        QTest::newRow("connection refused") << false << Answer::hang() << "Connection refused";
        QTest::newRow("time-out") << true << Answer::hang() << "The request timed out.";
        // The engine answered with its redirect, but the page it names never arrived.
        QTest::newRow("redirect target unreachable")
            << true << Answer::redirect("/unreachable?message=Full%20Backup%20completed.")
            << "Connection closed";
    }
    void fullBackupWithoutAnAnswer() {
        QFETCH(bool, listening);
        QFETCH(Answer, answer);
        QFETCH(QString, description);
        NativeDashboardStore::Timing timing = quickTiming();
        // With a 300 ms full-backup limit, the time-out row reports a time-out quickly.
        timing.fullBackupTimeout = std::chrono::milliseconds(300);
        m_store->setTiming(timing);
        m_engine->onPost = [answer](const ScriptedEngine::Request&) {
            return answer;
        };
        QUrl url = m_engine->url();
        // The URL is copied before the reset, so the store still aims at a port where nothing now
        // listens.
        if (!listening)
            m_engine.reset();

        QVERIFY(!run(m_store->fullBackupNow(url, EngineState::running())));
        QVERIFY(!m_store->isFullBackupRunning());
        QCOMPARE(m_store->actionMessage()->text, "Full Backup could not be started: " + description);
        // With no answer there are only four detail lines; no response fields, fixed texts or log
        // paths are added.
        QCOMPARE(*m_store->actionMessage()->technicalDetails,
                 QStringList({"Endpoint: " + url.toString() + "/backup-all", "Method: POST",
                              "Request payload: lang=en", "Error: " + description})
                     .join('\n'));
        QCOMPARE(logEntries("Full Backup request failed:"),
                 QStringList{"Full Backup request failed: " + description});
        // No response line is logged when no answer arrived, including when the redirect was
        // followed but its target never loaded.
        QVERIFY(logEntries("Full Backup response:").isEmpty());
    }

    // Removal ------------------------------------------------------------------------------

    void removalOutcomes_data() {
        // When removed is true, the row expects the success banner; otherwise it expects the
        // removeRefused banner.
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("removed");
        QTest::newRow("404") << Answer::status(404) << false;
        QTest::newRow("error redirect") << Answer::redirect("/?error=Not%20found") << false;
        // An error parameter of two spaces counts as blank, so the removal succeeds.
        QTest::newRow("blank error") << Answer::redirect("/?error=%20%20") << true;
        QTest::newRow("dropped") << Answer::drop() << false;
        QTest::newRow("no answer") << Answer::hang() << false;
        // The engine's redirect points to a page that never arrives, and that counts as a failed
        // removal.
        QTest::newRow("redirect target unreachable")
            << Answer::redirect("/unreachable?message=Removed") << false;
        // The engine answered; only the end of its page was lost.
        QTest::newRow("200 with a cut body")
            << Answer{Answer::Kind::respond,
                      "HTTP/1.1 200 OK\r\nContent-Length: 500\r\nConnection: close\r\n\r\n<html>"}
            << true;
    }
    void removalOutcomes() {
        QFETCH(Answer, answer);
        QFETCH(bool, removed);
        NativeDashboardStore::Timing timing = quickTiming();
        // A 300 ms limit lets the no-answer row reach its time-out quickly.
        timing.removeTimeout = std::chrono::milliseconds(300);
        m_store->setTiming(timing);
        m_engine->onPost = [answer](const ScriptedEngine::Request&) {
            return answer;
        };
        QSignalSpy reloads(m_store.get(), &NativeDashboardStore::librariesChanged);

        run(m_store->removeProjectLibrary(libraryAt(1), m_engine->url(), EngineState::running()));
        // The POST is sent in every row, whatever the outcome. Unlike the per-library backup
        // payload, this one also carries lang=en.
        QCOMPARE(m_engine->posts().value(0).body, QByteArray("index=1&confirmed=1&lang=en"));
        QCOMPARE(m_engine->posts().value(0).path, QByteArray("/delete"));
        QCOMPARE(m_store->actionMessage()->text,
                 removed ? QStringLiteral("Project Library removed. Existing backup files were not deleted.")
                         : removeRefused);
        QCOMPARE(m_store->actionMessage()->tone,
                 removed ? NativeDashboardTone::success : NativeDashboardTone::attention);
        QVERIFY(!m_store->actionMessage()->technicalDetails);
        // Every removal outcome, success or failure, reloads exactly once.
        QCOMPARE(reloads.count(), 1);
    }

    // Save ---------------------------------------------------------------------------------

    void saveFailureKinds_data() {
        QTest::addColumn<bool>("adding");
        // kind selects what the POST handler below does: 1 answers with status 500, 3 changes
        // nothing, 4 renames the existing entry, and 5 damages the file.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("reason");
        QTest::newRow("1 status 500") << false << 1 << "Changes could not be saved. Please try again."
                                      << "Backend returned HTTP 500";
        // Adding Gamma while the handler leaves the file as it was means the saved library is
        // missing from the file afterwards.
        QTest::newRow("3 not in file")
            << true << 3 << "Project Library could not be saved. Please try again."
            << "Shared Configuration does not contain the saved Project Library after /save.";
        // Gamma shows up only because Alpha is renamed. The count stays at 2, so the add is
        // reported as failed.
        QTest::newRow("4 count not raised")
            << true << 4 << "Project Library could not be added. Please try again."
            << "Shared Configuration library count did not increase after Add Library.";
        // The edit itself succeeds, but the reload that follows fails, so the error is about the
        // refresh.
        QTest::newRow("5 reload failed")
            << false << 5
            << "Project Library was saved, but the dashboard could not refresh. Use "
               "Refresh and try again."
            << "Dashboard reload failed after /save.";
    }
    void saveFailureKinds() {
        QFETCH(bool, adding);
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(QString, reason);
        // The handler captures kind by reference. It runs during the save call, while this test's
        // locals are still alive.
        m_engine->onPost = [&](const ScriptedEngine::Request&) {
            if (kind == 1)
                return Answer::status(500, "Traceback\nboom");
            if (kind == 4)
                updateFirstLibrary({{"dbname", "Gamma"}}); // the name appears, the count stays
            if (kind == 5) {
                // Saved, but the file is damaged in a way the next reload cannot repair.
                QJsonArray entries = fileLibraries();
                // Appending a bare number instead of an object damages the file. Filling the
                // quarantine names then prevents the reload from setting it aside.
                entries.append(5);
                writeLibraries(entries);
                occupyQuarantineNames();
            }
            return Answer::redirect("/?message=Project%20Library%20saved.");
        };
        NativeProjectLibraryEditValues values;
        // An edit identifies the existing entry by index 0 and its original name. An add leaves
        // both unset.
        if (!adding) {
            values.index = 0;
            values.originalName = libraryAt(0).name;
        }
        values.name = adding ? "Gamma" : "Alpha";
        values.backupDestination = m_env->backupDir();
        values.backupTime = "04:30";
        const auto error = save(*m_store, values, m_engine->url());

        QVERIFY(error);
        QCOMPARE(error->errorDescription(), message);
        if (kind == 5) // the reload names the file it could not repair in the dashboard's banner
            QCOMPARE(m_store->actionMessage()->text,
                     NativeDashboardStore::damagedSettingsLeftInPlaceNotice());
        else
            QVERIFY(m_store->actionMessage() == std::nullopt);
        const QStringList details = error->technicalDetails()->split('\n');
        QCOMPARE(details.first(), "Failure: " + reason);
        QCOMPARE(details.at(1), "Endpoint: " + m_engine->url().toString() + "/save");
        QCOMPARE(details.at(3), "Request payload: " + values.formBodyString());
        QCOMPARE(details.at(4), QStringLiteral("Selected Project Library: ") + values.name);
        QCOMPARE(details.at(6),
                 QStringLiteral("Schedule: interval_seconds=86400, backup_time=04:30, enabled=true"));
        QCOMPARE(details.at(7),
                 kind == 1 ? QStringLiteral("HTTP status: 500") : QStringLiteral("HTTP status: 200"));
        // The newline in the 500 body shows up as a space, the same way it does for full backups.
        QCOMPARE(details.at(9), kind == 1 ? QStringLiteral("Response body: Traceback boom")
                                          : QStringLiteral("Response body: <html></html>"));
        QCOMPARE(details.at(2), QStringLiteral("Method: POST"));
        QCOMPARE(details.at(5), "Backup Destination: " + m_env->backupDir());
        QCOMPARE(details.at(8), "Final URL: " + m_engine->url().toString() +
                                    (kind == 1 ? "/save" : "/?message=Project%20Library%20saved."));
        QVERIFY(details.at(10).startsWith("Config before save: path="));
        // Lines 14 to 23 follow the configuration text, which spans several lines.
        const QString reloadError = details.at(details.size() - 4);
        if (kind == 5) {
            QVERIFY2(reloadError.startsWith("Dashboard reload error: Error Domain="),
                     qPrintable(reloadError));
            // mid(24) removes "Dashboard reload error: ", so the log's load_error field must match
            // the error text shown in the details.
            QVERIFY(logEntries("Project Library save dashboard refresh:")
                        .value(0)
                        .contains(", load_error=" + reloadError.mid(24) +
                                  ", destination_access_attention=false"));
        } else {
            QVERIFY(logEntries("Project Library save dashboard refresh:").isEmpty());
        }
        // The last ten lines record the reload attempt. Only kind 5 leaves the dashboard with 0
        // libraries and a parsed count of 0; the other kinds show 2 libraries and "<not run>".
        QCOMPARE(
            details.mid(details.size() - 10),
            (QStringList{"Dashboard count before refresh: 2",
                         kind == 5 ? "Dashboard count after refresh: 0" : "Dashboard count after refresh: 2",
                         "Dashboard reload function called: yes",
                         kind == 5 ? "Dashboard reload parsed library count: 0"
                                   : "Dashboard reload parsed library count: <not run>",
                         "Dashboard reload parsed library names: <none>", "Validation failure reason: <none>",
                         kind == 5 ? reloadError : "Dashboard reload error: <none>",
                         "Destination access needs attention: no",
                         "Reload blocked by Folder Access validation: no",
                         "Native log: " + NativeDashboardStore::nativeDashboardLogURL()}));
        // Kinds 1 and 2 fail before the after-save trail is logged.
        QCOMPARE(logEntries("Project Library save config after save:").isEmpty(), kind == 1);
        // Every kind, including the 500 status, logs exactly one save response line.
        QCOMPARE(logEntries("Project Library save response:").size(), 1);
    }

    // When the save times out, only the time-out text comes back. There are no details, no
    // response log line, no reload and no banner.
    void saveWithoutAnAnswerThrowsTheTimeOut() {
        NativeDashboardStore::Timing timing = quickTiming();
        // A 300 ms limit makes the hanging save time out quickly.
        timing.saveTimeout = std::chrono::milliseconds(300);
        m_store->setTiming(timing);
        m_engine->onPost = [](const ScriptedEngine::Request&) {
            return Answer::hang();
        };
        NativeProjectLibraryEditValues values;
        values.name = "Gamma";
        values.backupDestination = m_env->backupDir();
        QSignalSpy reloads(m_store.get(), &NativeDashboardStore::librariesChanged);
        const auto error = save(*m_store, values, m_engine->url());
        QVERIFY(error);
        QCOMPARE(error->errorDescription(), QStringLiteral("The request timed out."));
        QVERIFY(!error->technicalDetails());
        QCOMPARE(logEntries("Project Library save request:").size(), 1);
        QVERIFY(logEntries("Project Library save response:").isEmpty());
        QCOMPARE(reloads.count(), 0);
        QVERIFY(!m_store->actionMessage());
    }

    // The store is destroyed while its full-backup request is still out. The pending task still
    // has to finish and report false.
    void storeGoneDuringARequestIsNotTouched() {
        m_engine->onPost = [](const ScriptedEngine::Request&) {
            return Answer::status(200);
        };
        QCoro::Task<bool> backup = m_store->fullBackupNow(m_engine->url(), EngineState::running());
        m_store.reset();
        QVERIFY(!run(std::move(backup)));
    }
};

// QTEST_GUILESS_MAIN runs the suite under a QCoreApplication without a GUI. The .moc include
// supplies the meta-object code that Q_OBJECT needs for this class.
QTEST_GUILESS_MAIN(EngineActionsTest)
#include "tst_engine_actions.moc"
