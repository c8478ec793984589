// The dashboard store's own state: the reload with its banner rules and log lines, the logged
// banner setter, the debug-report copy, the derived flags, and the pure helpers the engine
// actions share (redirect values, summaries, the save's form body, configuration snapshots).
#include "BoundedText.h"
#include "ConfigFileLock.h"
#include "LogFile.h"
#include "NativeDashboardStore.h"
#include "Pasteboard.h"
#include "SharedPaths.h"
#include "StoreActionSupport.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <memory>

using namespace StoreAction;

namespace {

// Decodes a form body the way a form decoder does: "+" is a blank, then percent-decoding.
QList<QPair<QString, QString>> decodeForm(const QByteArray& body) {
    // Splits on '&'. An item without '=' has equals at -1, so left(-1) and mid(0) both give the
    // whole item as key and value. An empty body gives one pair of empty strings.
    QList<QPair<QString, QString>> pairs;
    for (const QByteArray& item : body.split('&')) {
        const qsizetype equals = item.indexOf('=');
        auto decode = [](QByteArray part) {
            // '+' is turned into a blank before percent-decoding, so an encoded "%2B" still comes
            // out as '+'.
            return QUrl::fromPercentEncoding(part.replace('+', ' '));
        };
        pairs.append({decode(item.left(equals)), decode(item.mid(equals + 1))});
    }
    return pairs;
}

// The sizes of the log's entries, each found by the time stamp that starts it.
QList<qsizetype> logEntrySizes() {
    // Matches a bracketed UTC time stamp at the start of any line. An entry that spans several
    // lines counts as one, because its later lines have no stamp.
    static const QRegularExpression start(R"(^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ\] )",
                                          QRegularExpression::MultilineOption);
    const QByteArray log = TestFiles::readFile(NativeDashboardStore::nativeDashboardLogURL());
    // Latin-1 maps each byte to one character, so the offsets below are byte offsets and the sizes
    // compare directly with LogFile::entryLimit.
    const QString text = QString::fromLatin1(log);
    QList<qsizetype> starts;
    for (auto match = start.globalMatch(text); match.hasNext();)
        starts.append(match.next().capturedStart());
    QList<qsizetype> sizes;
    for (qsizetype i = 0; i < starts.size(); ++i)
        sizes.append((i + 1 < starts.size() ? starts[i + 1] : text.size()) - starts[i]);
    return sizes;
}

} // namespace

class DashboardStoreTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> m_env;

private slots:
    // Each test function gets a fresh environment. The backup folder exists beforehand because the
    // library entries point at it.
    void init() {
        m_env = std::make_unique<TestEnvironment>();
        QVERIFY(QDir().mkpath(m_env->backupDir()));
    }
    // Destroys the environment after each test function, before the next init.
    void cleanup() { m_env.reset(); }

    void startsEmptyAndReadsNothing() {
        NativeDashboardStore store;
        QVERIFY(store.libraries().isEmpty());
        QCOMPARE(store.configurationMessage(), QStringLiteral("Loading Project Libraries..."));
        QVERIFY(!store.actionMessage());
        QVERIFY(store.runningLibraryBackupIDs().isEmpty());
        QVERIFY(!store.isFullBackupRunning());
        QVERIFY(!store.hasBackupActivity());
        // Constructing the store neither reads nor creates the shared folder.
        QVERIFY(!QFileInfo::exists(m_env->sharedDir()));
    }

    void missingFileIsCreatedAndKeepsTheBanner() {
        NativeDashboardStore store;
        store.showPlaceholder(QStringLiteral("Backup completed for A."), NativeDashboardTone::success);
        // Comparing ids later shows the same banner was kept, not rebuilt with equal text.
        const QUuid banner = store.actionMessage()->id;

        const NativeDashboardLoadResult result = store.load(QStringLiteral("dashboard"));
        QCOMPARE(result.libraryCount, 0);
        QVERIFY(!result.errorDescription);
        QCOMPARE(store.configurationMessage(), QStringLiteral("No Project Libraries found yet."));
        QCOMPARE(store.actionMessage()->id, banner);
        // Loading a missing file creates it and reports no error.
        QVERIFY(QFileInfo::exists(NativeDashboardStore::configurationURL()));
        QCOMPARE(logEntries("Dashboard reload started:"),
                 QStringList{"Dashboard reload started: context=dashboard, config_path=" +
                             NativeDashboardStore::configurationURL()});
        QCOMPARE(
            logEntries("Dashboard reload result:"),
            QStringList{"Dashboard reload result: context=dashboard, library_count=0, library_names=<none>, "
                        "validation=valid, error=<none>"});
    }

    void statusLineAndResult_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("message");
        QTest::newRow("one") << QStringList{"Alpha"} << "1 Project Libraries ready.";
        QTest::newRow("three") << QStringList{"Alpha", "Beta", "Gamma"} << "3 Project Libraries ready.";
    }
    void statusLineAndResult() {
        QFETCH(QStringList, names);
        QFETCH(QString, message);
        QJsonArray entries;
        for (const QString& name : names)
            entries.append(library(name, m_env->backupDir()));
        QVERIFY(writeLibraries(entries));
        NativeDashboardStore store;
        QSignalSpy librariesSpy(&store, &NativeDashboardStore::librariesChanged);
        QSignalSpy messageSpy(&store, &NativeDashboardStore::configurationMessageChanged);

        const NativeDashboardLoadResult result = store.load(QStringLiteral("after_add_library_save"));
        // The file is loaded a second time, unchanged, so the signal counts below show both
        // reloads.
        store.load(QStringLiteral("after_add_library_save"));
        QCOMPARE(result.libraryCount, names.size());
        QCOMPARE(result.libraryNames, names);
        QVERIFY(result.validationErrors.isEmpty());
        QCOMPARE(store.configurationMessage(), message);
        // Each library's index is its position in the file.
        for (qsizetype i = 0; i < names.size(); ++i)
            QCOMPARE(store.libraries().at(i).index, i);
        // Every reload announces both, even when nothing changed.
        QCOMPARE(librariesSpy.count(), 2);
        QCOMPARE(messageSpy.count(), 2);
        // Library names are joined with ", " in file order.
        QCOMPARE(logEntries("Dashboard reload result:").last(),
                 "Dashboard reload result: context=after_add_library_save, library_count=" +
                     QString::number(names.size()) + ", library_names=" + names.join(", ") +
                     ", validation=valid, error=<none>");
    }

    void restoredFileShowsTheNoticeUntilTheNextReload() {
        QVERIFY(writeLibraries({library("Kept", m_env->backupDir())}));
        NativeDashboardStore store;
        // Loading the valid file first leaves a known good copy to restore from.
        QCOMPARE(store.load("dashboard").libraryNames, QStringList{"Kept"});
        // The first reload migrated nothing, so make the last valid copy by hand, then damage.
        QVERIFY(
            QFile::copy(NativeDashboardStore::configurationURL(), NativeDashboardStore::configBackupURL()));
        // The backup copy is made before the damage, so it holds the valid libraries.
        QVERIFY(TestFiles::writeFile(NativeDashboardStore::configurationURL(), "{ not json"));

        // The damaged file is replaced from the copy, and the libraries reappear with an attention
        // banner.
        const NativeDashboardLoadResult restored = store.load("dashboard");
        QCOMPARE(restored.libraryNames, QStringList{"Kept"});
        QVERIFY(store.actionMessage());
        QCOMPARE(store.actionMessage()->text,
                 QStringLiteral("Settings were restored from the last valid backup."));
        QCOMPARE(store.actionMessage()->tone, NativeDashboardTone::attention);
        QVERIFY(store.actionMessage()->technicalDetails->contains("Stage: banner_set_startup_notice"));
        const QStringList set = logEntries("Dashboard banner set:");
        // The restore sets the banner once and logs where it was set.
        QCOMPARE(set.size(), 1);
        QVERIFY2(
            set.first().startsWith("Dashboard banner set: source=NativeDashboardStore.load startupNotice, "
                                   "file=NativeDashboardStore.cpp, function=load(context), line="),
            qPrintable(set.first()));
        QVERIFY(
            set.first().endsWith(", text=Settings were restored from the last valid backup., tone=attention, "
                                 "has_technical_details=true"));

        // With the file valid again, the recovery banner is cleared. Two entries record this: the
        // reason, and the setter's place.
        store.load("dashboard");
        QVERIFY(!store.actionMessage());
        QCOMPARE(logEntries("Configuration banner cleared:"),
                 QStringList{
                     "Configuration banner cleared: current config is valid and previous actionMessage was "
                     "recovery text."});
        QCOMPARE(logEntries("Dashboard banner cleared:").size(), 1);
        QVERIFY(logEntries("Dashboard banner cleared:")
                    .first()
                    .startsWith(
                        "Dashboard banner cleared: source=NativeDashboardStore.load valid config recovery "
                        "clear, file=NativeDashboardStore.cpp, function=load(context), line="));

        // A banner of another kind survives reloads of a valid file.
        store.showPlaceholder("Backup completed for Kept.", NativeDashboardTone::success);
        const QUuid id = store.actionMessage()->id;
        store.load("dashboard");
        // The id is unchanged, so that banner was neither cleared nor replaced.
        QCOMPARE(store.actionMessage()->id, id);
    }

    // The result keeps the whole name; the log line cuts it and still ends with its other fields.
    void reloadLineCutsAHugeLibraryName() {
        // One million copies of a three-byte UTF-8 character make a name of 3,000,000 bytes.
        const QString name = QString::fromUtf8("\u540d").repeated(1000000);
        QVERIFY(writeLibraries({library(name, m_env->backupDir())}));
        NativeDashboardStore store;
        // The load result keeps the name whole.
        QCOMPARE(store.load("dashboard").libraryNames, QStringList{name});

        const QString line = logEntries("Dashboard reload result:").last();
        // The log line keeps the first 1000 characters of the name, then a count of the bytes left
        // out.
        QVERIFY(
            line.startsWith("Dashboard reload result: context=dashboard, library_count=1, library_names=" +
                            name.first(1000)));
        QVERIFY2(line.endsWith(" more bytes not shown>, validation=valid, error=<none>"),
                 qPrintable(line.right(100)));
        // Even with the name cut, the whole line stays under twice BoundedText::valueLimit bytes.
        QVERIFY(line.toUtf8().size() < 2 * BoundedText::valueLimit);
        // Every entry in the log, not just this one, stays within the entry limit.
        for (const qsizetype size : logEntrySizes())
            QVERIFY2(size <= LogFile::entryLimit, qPrintable(QString::number(size)));
    }

    // A million entries that are not objects: the file is still quarantined whole and replaced,
    // while the reason names the first twenty and counts the rest, and the debug reports show
    // the first rejected entries with a count.
    void millionNonObjectEntriesAreCountedNotListed() {
        // "0" followed by 999,999 copies of ",0" gives 1,000,000 entries, none of them an object.
        const QByteArray damaged =
            R"({"config_version":1,"libraries":[0)" + QByteArray(",0").repeated(999999) + "]}";
        QVERIFY(TestFiles::writeFile(NativeDashboardStore::configurationURL(), damaged));
        NativeDashboardStore store;
        QCOMPARE(store.load("dashboard").libraryCount, 0);
        QCOMPARE(store.actionMessage()->text, NativeDashboardStore::damagedSettingsNotice());

        QStringList errors;
        for (int i = 0; i < 20; ++i)
            errors.append(QStringLiteral("libraries[%1] must be an object.").arg(i));
        // 1,000,000 entries minus the 20 listed leaves 999,980.
        errors.append("999980 more entries of libraries must be objects.");
        const QStringList quarantined = logEntries("Configuration quarantined at ");
        QCOMPARE(quarantined.size(), 1);
        // ". Reason: " is 10 characters long, so the reason text starts at reason + 10.
        const qsizetype reason = quarantined.first().indexOf(". Reason: ");
        QCOMPARE(quarantined.first().sliced(reason + 10), errors.join("; "));
        // The quarantine copy's path lies between the fixed prefix and ". Reason: ".
        const QString copy =
            quarantined.first().first(reason).sliced(QString("Configuration quarantined at ").size());
        // The copy holds exactly the bytes of the damaged file.
        QCOMPARE(TestFiles::readFile(copy), damaged);
        QVERIFY(logText().contains("Exact validation error: " + errors.join("; ") + "\n"));
        QVERIFY(logText().contains(
            "Rejected library reason: libraries[0] is number, expected object; libraries[1] is number"));
        // The debug report stops listing at libraries[99], leaving 1,000,000 - 100 = 999,900
        // uncounted by name.
        QVERIFY(logText().contains("libraries[99] is number, expected object; and 999900 more\n"));
        for (const qsizetype size : logEntrySizes())
            QVERIFY2(size <= LogFile::entryLimit, qPrintable(QString::number(size)));
    }

    void sharedFolderThatIsAFileFailsTheReload() {
        QVERIFY(writeLibraries({library("Alpha", m_env->backupDir())}));
        NativeDashboardStore store;
        QCOMPARE(store.load("dashboard").libraryCount, 1);
        store.showPlaceholder("Kept banner", NativeDashboardTone::info);
        QVERIFY(QDir(m_env->sharedDir()).removeRecursively());
        // A plain file now stands where the shared folder was, so the reload cannot create the
        // folder.
        QVERIFY(TestFiles::writeFile(m_env->sharedDir(), "not a folder"));

        const NativeDashboardLoadResult result = store.load("dashboard");
        QCOMPARE(result.libraryCount, 0);
        QVERIFY(result.libraryNames.isEmpty());
        QVERIFY(result.errorDescription);
        QVERIFY2(result.errorDescription->contains("shared tools folder could not be created"),
                 qPrintable(*result.errorDescription));
        // The failed reload empties the list, and the message reads as if no libraries exist.
        QVERIFY(store.libraries().isEmpty());
        QCOMPARE(store.configurationMessage(), QStringLiteral("No Project Libraries found yet."));
        // A banner unrelated to the configuration survives the failure.
        QCOMPARE(store.actionMessage()->text, QStringLiteral("Kept banner"));
    }

    void damagedFileThatCannotBeCopiedIsNamedInTheBanner() {
        const QByteArray damaged = R"({"libraries":[{"dbname":"Main"},"broken"]})";
        QVERIFY(TestFiles::writeFile(NativeDashboardStore::configurationURL(), damaged));
        // Every quarantine name of the next seconds holds other bytes, so no copy can be kept.
        const QDateTime now = QDateTime::currentDateTime();
        // Names for the current second and the next four, with counters 1 to 100, make 500 files.
        // A load that starts a few seconds later still finds every name taken.
        for (int second = 0; second < 5; ++second) {
            for (int counter = 1; counter <= 100; ++counter)
                QVERIFY(TestFiles::writeFile(
                    NativeDashboardStore::quarantineURL(now.addSecs(second), counter), "other"));
        }
        NativeDashboardStore store;
        // A second reload must give the same banner and must still leave the file alone.
        for (int reload = 0; reload < 2; ++reload) {
            const NativeDashboardLoadResult result = store.load("dashboard");
            QVERIFY(result.errorDescription);
            QVERIFY(store.libraries().isEmpty());
            QCOMPARE(store.configurationMessage(), QStringLiteral("No Project Libraries found yet."));
            QVERIFY(store.actionMessage());
            QCOMPARE(store.actionMessage()->text,
                     QStringLiteral("Settings appear to be damaged and were left "
                                    "untouched, because no copy of them could be kept."));
            QCOMPARE(store.actionMessage()->tone, NativeDashboardTone::attention);
            // A missing details text becomes an empty string, so the line checks fail with a
            // message.
            const QString details = store.actionMessage()->technicalDetails.value_or(QString());
            QCOMPARE(detailLine(details, "Settings file: "),
                     "Settings file: " + NativeDashboardStore::configurationURL());
            QCOMPARE(detailLine(details, "Reason: "),
                     QStringLiteral("Reason: The damaged configuration could not "
                                    "be copied aside, so it was left in place."));
            QCOMPARE(detailLine(details, "Copy error: "),
                     QStringLiteral("Copy error: No free quarantine name "
                                    "was left."));
            QVERIFY2(detailLine(details, "Damage: ").contains("libraries"), qPrintable(details));
            QCOMPARE(TestFiles::readFile(NativeDashboardStore::configurationURL()), damaged);
        }
        // Once the file is valid again, the banner goes.
        QVERIFY(writeLibraries({library("Main", m_env->backupDir())}));
        QCOMPARE(store.load("dashboard").libraryNames, QStringList{"Main"});
        QVERIFY(!store.actionMessage());
    }

    void reloadDoesNotWaitLongForTheLock() {
        // "config_error" is a stale key that a repair removes, as the final check shows.
        QVERIFY(writeLibraries({library("Alpha", m_env->backupDir())}, {{"config_error", "stale"}}));
        const QByteArray before = TestFiles::readFile(NativeDashboardStore::configurationURL());
        QProcess holder; // another process holding the lock; killed with the QProcess
        // The helper opens the lock file for appending, takes an exclusive flock, prints "held",
        // then sleeps 60 s.
        holder.start("/usr/bin/python3", {"-c",
                                          "import fcntl, sys, time\n"
                                          "f = open(sys.argv[1], 'a')\n"
                                          "fcntl.flock(f, fcntl.LOCK_EX)\n"
                                          "print('held', flush=True)\n"
                                          "time.sleep(60)\n",
                                          SharedPaths::configLockFilePath()});
        // Waiting for "held" ensures the lock is taken before the reload is timed.
        QVERIFY(holder.waitForReadyRead(10000));
        // An attempt with no wait times out, which confirms another process holds the lock.
        QVERIFY(ConfigFileLock(SharedPaths::configLockFilePath(), std::chrono::milliseconds(0)).timedOut());

        NativeDashboardStore store;
        NativeDashboardStore::Timing timing;
        // The reload waits only 200 ms for the lock before going on without it.
        timing.reloadLockWait = std::chrono::milliseconds(200);
        store.setTiming(timing);
        QElapsedTimer elapsed;
        elapsed.start();
        const NativeDashboardLoadResult result = store.load("dashboard");
        // 5 s is far below the 60 s the holder keeps the lock, so passing shows the reload did not
        // wait for release.
        QVERIFY2(elapsed.elapsed() < 5000, qPrintable(QString::number(elapsed.elapsed())));
        QCOMPARE(result.libraryNames, QStringList{"Alpha"});
        QCOMPARE(store.libraries().size(), 1);
        QCOMPARE(TestFiles::readFile(NativeDashboardStore::configurationURL()), before); // nothing repaired
        QCOMPARE(logEntries("Configuration validation: the configuration lock was not had").size(), 1);

        // The next reload with the lock free repairs as usual.
        holder.kill();
        // The holder must have exited, which releases its flock, before the next reload can take
        // the lock.
        holder.waitForFinished(5000);
        store.load("dashboard");
        QVERIFY(!TestFiles::readJson(NativeDashboardStore::configurationURL()).contains("config_error"));
    }

    void bannerSetterLogsItsPlace() {
        NativeDashboardStore store;
        // The spy counts three changes: the placeholder, the set with details, and the clear.
        QSignalSpy spy(&store, &NativeDashboardStore::actionMessageChanged);
        store.showPlaceholder("Backup service is starting.", NativeDashboardTone::info);
        QCOMPARE(store.actionMessage()->text, QStringLiteral("Backup service is starting."));
        QVERIFY(!store.actionMessage()->technicalDetails);
        const QString placeholder = logEntries("Dashboard banner set:").last();
        QVERIFY2(placeholder.startsWith(
                     "Dashboard banner set: source=NativeDashboardStore.showPlaceholder, "
                     "file=NativeDashboardStore.cpp, function=showPlaceholder(text, tone), line="),
                 qPrintable(placeholder));
        QVERIFY(placeholder.endsWith(
            ", text=Backup service is starting., tone=info, has_technical_details=false"));

        // Callers that pass no place get their own; an empty details text still counts as present.
        const int line = __LINE__ + 1;
        // Without a place passed in, the log records the caller's file and the line of this call,
        // which is the value of line.
        store.setActionMessage(
            NativeDashboardActionMessage("Two\nlines", NativeDashboardTone::critical, QString()),
            "test source");
        // value(0) yields an empty string when no entry matches, so the check fails with a message
        // instead of crashing.
        const QString own = logEntries("Dashboard banner set: source=test source").value(0);
        QVERIFY2(own.contains(", file=tst_dashboard_store.cpp, function=") &&
                     own.contains(QStringLiteral(", line=%1, text=Two").arg(line)),
                 qPrintable(own));
        // A newline in the text is written into the log as it is.
        QVERIFY(logText().contains("text=Two\nlines, tone=critical, has_technical_details=true"));

        // A place passed explicitly is logged as given. nullopt clears the banner.
        store.setActionMessage(std::nullopt, "clearing", "File.cpp", "clear()", 7);
        QCOMPARE(logEntries("Dashboard banner cleared:").last(),
                 QStringLiteral(
                     "Dashboard banner cleared: source=clearing, file=File.cpp, function=clear(), line=7"));
        QVERIFY(!store.actionMessage());
        QCOMPARE(spy.count(), 3);
    }

    void debugReportCopyGoesToPasteboardAndBanner() {
        QVERIFY(
            writeLibraries({library("Alpha", m_env->backupDir())}, {{"postgres_password", "pw-secret-1"}}));
        NativeDashboardStore store;
        store.copyCurrentConfigDebugReport();
        QVERIFY(store.actionMessage());
        QCOMPARE(store.actionMessage()->text, QStringLiteral("Configuration debug report copied."));
        QCOMPARE(store.actionMessage()->tone, NativeDashboardTone::info);
        const QString report = *store.actionMessage()->technicalDetails;
        QVERIFY(report.contains("Stage: developer_export_current_config"));
        // The configured password must not appear in the report.
        QVERIFY(!report.contains("pw-secret-1"));
        QCOMPARE(Pasteboard::string(), report);
        QVERIFY(logText().contains(report));
        // The report goes to the pasteboard, the banner and the log, but logs no "banner set"
        // entry.
        QVERIFY(logEntries("Dashboard banner set:").isEmpty());
    }

    void derivedFlagsFollowTheFile_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("activity");
        QTest::addColumn<bool>("failure");
        // Activity and failure depend only on the file. As the rows show, a non-empty error counts
        // as a failure even when the status reads "success".
        QTest::newRow("started") << "Backup Started"
                                 << "" << true << false;
        QTest::newRow("running") << "RUNNING"
                                 << "" << true << false;
        QTest::newRow("success") << "success"
                                 << "" << false << false;
        QTest::newRow("failed") << "failed"
                                << "pg_dump failed" << false << true;
        QTest::newRow("error text") << "success"
                                    << "disk full" << false << true;
    }
    void derivedFlagsFollowTheFile() {
        QFETCH(QString, status);
        QFETCH(QString, error);
        // Entry 0 carries no status. Entry 1 carries the row's status and error.
        QVERIFY(writeLibraries({library("Idle", m_env->backupDir()),
                                library("Alpha", m_env->backupDir(),
                                        {{"last_backup_status", status}, {"last_backup_error", error}})}));
        NativeDashboardStore store;
        store.load("dashboard");
        QTEST(store.hasBackupActivity(), "activity");
        QTEST(store.hasBackupFailure(), "failure");
        // Whether a library's backup is running follows the same column as activity.
        QTEST(store.isLibraryBackupRunning(store.libraries().at(1)), "activity");
        QVERIFY(!store.isLibraryBackupRunning(store.libraries().at(0)));
    }

    void redirectValue_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected"); // "<nil>" for none
        // These rows fix the rules: values are trimmed, and a blank value counts as none. The
        // first occurrence wins even when it is blank. Names are case-sensitive. '+' stays
        // literal. Percent escapes decode as UTF-8, and a relative URL works.
        QTest::newRow("padded two words") << "http://h/?error=%20Folder%20missing%20"
                                          << "error"
                                          << "Folder missing";
        QTest::newRow("empty error beside message") << "http://h/?error=&message=Saved"
                                                    << "error"
                                                    << "<nil>";
        QTest::newRow("message beside empty error") << "http://h/?error=&message=Saved"
                                                    << "message"
                                                    << "Saved";
        QTest::newRow("no equals sign") << "http://h/?error"
                                        << "error"
                                        << "<nil>";
        QTest::newRow("case-sensitive name") << "http://h/?Error=x"
                                             << "error"
                                             << "<nil>";
        QTest::newRow("first of two") << "http://h/?error=one&error=two"
                                      << "error"
                                      << "one";
        QTest::newRow("blank first wins") << "http://h/?error=%20&error=two"
                                          << "error"
                                          << "<nil>";
        QTest::newRow("plus stays plus") << "http://h/?error=a+b"
                                         << "error"
                                         << "a+b";
        QTest::newRow("encoded plus") << "http://h/?error=a%2Bb%26c%3Dd"
                                      << "error"
                                      << "a+b&c=d";
        QTest::newRow("utf-8") << "http://h/?message=%C3%A9t%C3%A9"
                               << "message"
                               << "été";
        QTest::newRow("no query") << "http://h/backup"
                                  << "error"
                                  << "<nil>";
        QTest::newRow("relative") << "/?error=x"
                                  << "error"
                                  << "x";
    }
    void redirectValue() {
        QFETCH(QString, url);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        const std::optional<QString> value = NativeDashboardStore::redirectValue(name, QUrl(url));
        QCOMPARE(value.value_or("<nil>"), expected);
        // With no URL at all, there is no value.
        QVERIFY(!NativeDashboardStore::redirectValue("error", std::nullopt));
    }

    void summary_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Whitespace-only text becomes "<empty>". Each line feed becomes a blank, and a carriage
        // return is kept. Text longer than the limit is cut to the limit with "..." appended.
        QTest::newRow("empty") << ""
                               << "<empty>";
        QTest::newRow("blanks and line feeds") << " \n \n "
                                               << "<empty>";
        QTest::newRow("line feed") << "one\ntwo"
                                   << "one two";
        QTest::newRow("carriage return stays") << "one\r\ntwo"
                                               << "one\r two";
        QTest::newRow("exactly 500") << QString(500, 'a') << QString(500, 'a');
        QTest::newRow("600") << QString(600, 'b') << QString(500, 'b') + "...";
        // A letter with a combining accent is one character.
        QTest::newRow("combining") << QString(501, 'x').replace(0, 1, QStringLiteral("e\u0301"))
                                   << QStringLiteral("e\u0301") + QString(499, 'x') + "...";
    }
    void summary() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(NativeDashboardStore::summary(text, 500), expected);
    }

    void formBodyKeepsEveryCharacter_data() {
        QTest::addColumn<std::optional<qint64>>("index");
        QTest::newRow("add") << std::optional<qint64>();
        QTest::newRow("edit") << std::optional<qint64>(3);
    }
    void formBodyKeepsEveryCharacter() {
        QFETCH(std::optional<qint64>, index);
        NativeProjectLibraryEditValues values;
        values.index = index;
        // The name and destination hold blanks at both ends, '+', '&', '=', '%' and non-ASCII
        // letters, which are everything a form encoding can lose.
        values.name = QStringLiteral(" Café + R&D = 100% ");
        values.backupDestination = QStringLiteral("/media/a+b & c=d/100%/é");
        values.intervalSeconds = 604800;
        values.backupTime = QStringLiteral("23:05");
        values.isAutomationEnabled = false;
        const QByteArray body = values.formBody();
        // The body is percent-encoded ASCII, so reading it as Latin-1 gives the string form
        // exactly.
        QCOMPARE(values.formBodyString(), QString::fromLatin1(body));
        // '+' is sent as %2B, so a decoder that reads '+' as a blank still returns '+'.
        QVERIFY(body.contains("%2B"));

        QList<QPair<QString, QString>> expected;
        // "index" comes first, and only when editing.
        if (index)
            expected.append(qMakePair(QStringLiteral("index"), QStringLiteral("3")));
        expected += QList<QPair<QString, QString>>{{"dbname", values.name},
                                                   {"backup_dir", values.backupDestination},
                                                   {"interval_seconds", "604800"},
                                                   {"backup_time", "23:05"},
                                                   {"enabled", "0"},
                                                   {"lang", "en"}};
        // Decoding gives every field back in order, with its outer blanks intact.
        QCOMPARE(decodeForm(body), expected);
    }

    void snapshotNamesAndMatching() {
        // Four entries: a padded name, an object without "dbname", the number 5, and "Beta".
        QVERIFY(writeLibraries({library("  alpha ", m_env->backupDir()), QJsonObject{{"backup_dir", "/x"}}, 5,
                                library("Beta", m_env->backupDir())}));
        const NativeConfigurationSnapshot snapshot = NativeDashboardStore::configurationSnapshot();
        QCOMPARE(snapshot.path, NativeDashboardStore::configurationURL());
        // Every entry is counted, but only named entries are listed, with their names trimmed.
        // Only the number is a validation error.
        QCOMPARE(snapshot.libraryCount, 4);
        QCOMPARE(snapshot.libraryNames, (QStringList{"alpha", "Beta"}));
        QCOMPARE(snapshot.validationErrors, QStringList{"libraries[2] must be an object."});
        QVERIFY(!snapshot.readError);
        QVERIFY(snapshot.containsLibrary("Alpha"));
        // Matching trims the name and ignores case and accents. It never matches a prefix or a
        // blank name.
        QVERIFY(snapshot.containsLibrary(" Álpha"));
        QVERIFY(!snapshot.containsLibrary("Alph"));
        QVERIFY(!snapshot.containsLibrary("  "));
        QVERIFY(
            snapshot.logSummary().startsWith("path=" + snapshot.path +
                                             "; library_count=4; library_names=alpha, Beta; "
                                             "validation=libraries[2] must be an object.; read_error=<none>; "
                                             "raw_config={"));

        // The file is valid JSON, but its root is not an object.
        QVERIFY(TestFiles::writeFile(NativeDashboardStore::configurationURL(), "[1, 2]"));
        const NativeConfigurationSnapshot unreadable = NativeDashboardStore::configurationSnapshot();
        QCOMPARE(unreadable.libraryCount, 0);
        QVERIFY(unreadable.libraryNames.isEmpty());
        QVERIFY(unreadable.readError->contains("Configuration root is not an object."));
        // The raw content is the file's value reformatted with four-space indentation, rather than
        // its original bytes.
        QCOMPARE(unreadable.rawContent, QStringLiteral("[\n    1,\n    2\n]"));
        QVERIFY(unreadable.logSummary().contains("library_count=0; library_names=<none>; validation=valid; "
                                                 "read_error=Error Domain=NativeDashboardConfiguration"));
    }
};

QTEST_MAIN(DashboardStoreTest)
#include "tst_dashboard_store.moc"
