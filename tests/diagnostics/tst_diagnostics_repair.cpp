// Making a chosen folder the backup folder in the shared configuration file.
#include "ConfigFileLock.h"
#include "DiagnosticsStore.h"
#include "FileMode.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "Unprivileged.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTest>
#include <QTimer>

#include <pwd.h>
#include <thread>
#include <unistd.h>

using namespace TestFiles;

namespace {

// Hands the path to the system's "nobody" user and group; a failed lookup or chown is recorded as
// a failure, but the calling test keeps running because QVERIFY and QCOMPARE return only from this
// helper.
void giveToNobody(const QString& path) {
    const passwd* nobody = ::getpwnam("nobody");
    QVERIFY(nobody);
    QCOMPARE(::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid), 0);
}

// The repair as the sheet runs it, waited for.
bool apply(DiagnosticsStore&& store, const QString& path) {
    // Accepts a temporary store such as DiagnosticsStore(). QCoro::waitFor blocks until the repair
    // task finishes while running an event loop, so timers on this thread still fire during the
    // wait.
    return QCoro::waitFor(store.applyBackupDestination(path));
}
// Takes the store by reference so the test can read its summary, items and technical lines after
// the repair.
bool apply(DiagnosticsStore& store, const QString& path) {
    return QCoro::waitFor(store.applyBackupDestination(path));
}

// Yields an empty string when no line was logged, so a comparison against it fails with a readable
// mismatch instead of calling last() on an empty list.
QString lastTechnicalLine(const DiagnosticsStore& store) {
    return store.technicalLines().isEmpty() ? QString() : store.technicalLines().last();
}

} // namespace

// init and cleanup build and drop a fresh TestEnvironment around every test function and data row,
// so files written by one row never reach the next.
class DiagnosticsRepairTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> m_env;

    // Tests read and write this file directly to set up the repair's input and to inspect its
    // output.
    QString configPath() const { return m_env->sharedDir() + "/kolvane_backup_gui_config.json"; }
    // Creates the folder under the environment root if needed; mkpath also succeeds when it
    // already exists. The returned path has no trailing slash.
    QString folder(const QString& name) const {
        const QString path = m_env->root() + "/" + name;
        QDir().mkpath(path);
        return path;
    }

private slots:
    void init() { m_env = std::make_unique<TestEnvironment>(); }
    void cleanup() { m_env.reset(); }

    void missingFileGetsTheDefaults() {
        const QString chosen = folder("chosen");
        DiagnosticsStore store;
        // The trailing slash is dropped on save: "<root>/chosen/" is stored, and logged, as
        // "<root>/chosen", which the comparisons on default_backup_dir and the technical line
        // expect.
        QVERIFY(apply(store, chosen + "/"));

        const QByteArray bytes = readFile(configPath());
        // Exactly one newline follows the closing brace: the file must end in "}\n", not in a
        // blank line.
        QVERIFY(bytes.endsWith("}\n"));
        QVERIFY(!bytes.endsWith("\n\n"));
        const QJsonObject object = readJson(configPath());
        // QJsonObject::keys() is sorted, so this checks the exact set of four keys that a new file
        // gets, not the order in which they were written.
        QCOMPARE(object.keys(),
                 QStringList({"config_version", "default_backup_dir", "email_alerts", "libraries"}));
        QCOMPARE(object.value("config_version").toInteger(), 1);
        QCOMPARE(object.value("default_backup_dir").toString(), chosen);
        QCOMPARE(object.value("libraries").toArray(), QJsonArray());
        QCOMPARE(object.value("email_alerts").toObject(), DiagnosticsStore::defaultEmailAlerts());
        // Pins the number of default alert entries, so a change to the defaults shows up here.
        QCOMPARE(DiagnosticsStore::defaultEmailAlerts().size(), 11);
        QCOMPARE(fileMode(configPath()), 0600);
        QCOMPARE(lastTechnicalLine(store), "Backup Destination updated from Diagnostics: " + chosen);
        QVERIFY(store.technicalDetails().endsWith("Backup Destination updated from Diagnostics: " + chosen));
        // Nothing else moves until the caller's new run.
        QCOMPARE(store.summary(), "Diagnostics are ready to run.");
    }

    // Every unusable backup_dir, whether blank, absent, not a string, a missing path, a file or a
    // folder the user cannot write, is expected to be replaced by the chosen folder; only a
    // writable folder is kept.
    void libraryFolders_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("blank") << "blank" << true;
        QTest::newRow("absent") << "absent" << true;
        QTest::newRow("number") << "number" << true;
        QTest::newRow("missing folder") << "missing" << true;
        QTest::newRow("a file") << "file" << true;
        QTest::newRow("read-only folder") << "read-only" << true;
        QTest::newRow("writable folder with blanks") << "writable" << false;
    }
    // Runs as an unprivileged user, so that a read-only folder is read-only to the repair.
    void libraryFolders() {
        QFETCH(QString, kind);
        QFETCH(bool, replaced);
        // Switching to another user requires root, so without it the row is skipped rather than
        // failed.
        if (!Unprivileged::isRoot())
            QSKIP("needs root to switch to the unprivileged user");
        const QString chosen = folder("chosen");
        const QString writable = folder("writable");
        const QString readOnly = folder("read-only");
        // The folder stays owned by root with others limited to read and enter, so the
        // unprivileged run sees it as unwritable.
        QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ReadOther | QFile::ExeOther);
        QVERIFY(writeFile(m_env->root() + "/plain.txt", "x"));
        // The chosen and writable folders must belong to the unprivileged user, or the repair
        // would judge them unwritable too.
        giveToNobody(chosen);
        giveToNobody(writable);

        QJsonObject library{{"dbname", "alpha"}, {"retain", 7}};
        // The "absent" row matches no branch, so its library has no backup_dir key at all.
        if (kind == "blank")
            library.insert("backup_dir", " \n\t ");
        else if (kind == "number")
            library.insert("backup_dir", 42);
        else if (kind == "missing")
            library.insert("backup_dir", m_env->root() + "/gone");
        else if (kind == "file")
            library.insert("backup_dir", m_env->root() + "/plain.txt");
        else if (kind == "read-only")
            library.insert("backup_dir", readOnly);
        else if (kind == "writable")
            library.insert("backup_dir", "  " + writable + " ");
        // For the "absent" row this is an undefined value, and the comparison expects the key to
        // be set to the chosen folder.
        const QJsonValue before = library.value("backup_dir");
        // A string config_version, an empty email_alerts and an unknown "custom" key are all
        // expected back unchanged. The repair keeps existing values and fills in defaults only
        // where keys are missing.
        QVERIFY(writeJson(configPath(), {{"config_version", "7"},
                                         {"default_backup_dir", "/old"},
                                         {"email_alerts", QJsonObject()},
                                         {"custom", QJsonObject{{"nested", QJsonArray{1, "two"}}}},
                                         {"libraries", QJsonArray{library}}}));
        // Owner-only read and write, then ownership passes to the unprivileged user, who must be
        // able to rewrite the file.
        QFile::setPermissions(configPath(), QFile::ReadOwner | QFile::WriteOwner);
        // The unprivileged writer must also be able to create files in the shared directory.
        giveToNobody(m_env->sharedDir());
        giveToNobody(configPath());

        bool ran = false;
        // Calls the static writer directly inside the unprivileged run. Success is read as the
        // outcome carrying no failedCheck, and ran reports whether the closure ran at all.
        const bool written =
            Unprivileged::run([&] { return !DiagnosticsStore::writeBackupDestination(configPath(), chosen, 1000).failedCheck; },
                              &ran);
        QVERIFY(ran);
        QVERIFY(written);

        const QJsonObject object = readJson(configPath());
        const QJsonObject after = object.value("libraries").toArray().first().toObject();
        // Replaced rows expect the chosen folder; the writable row expects exactly what was
        // written, padding included.
        QCOMPARE(after.value("backup_dir"), replaced ? QJsonValue(chosen) : before);
        QCOMPARE(after.value("dbname").toString(), "alpha");
        QCOMPARE(after.value("retain").toInteger(), 7);
        QCOMPARE(object.value("config_version").toString(), "7");
        // The default folder is overwritten in every row, whatever happens to the library entry.
        QCOMPARE(object.value("default_backup_dir").toString(), chosen);
        QCOMPARE(object.value("email_alerts").toObject(), QJsonObject());
        QCOMPARE(object.value("custom").toObject().value("nested").toArray(), QJsonArray({1, "two"}));
        // The mode set before the run stays owner-only after the rewrite.
        QCOMPARE(fileMode(configPath()), 0600);
    }

    // None of these lists is edited. With a stray string beside it, even the object's empty
    // backup_dir is left as it is, unlike the blank row of libraryFolders.
    void librariesOtherThanObjectsStayUnchanged_data() {
        QTest::addColumn<QJsonValue>("libraries");
        QTest::newRow("object and text") << QJsonValue(QJsonArray{QJsonObject{{"backup_dir", ""}}, "stray"});
        QTest::newRow("empty list") << QJsonValue(QJsonArray());
        QTest::newRow("not a list") << QJsonValue("alpha");
    }
    void librariesOtherThanObjectsStayUnchanged() {
        QFETCH(QJsonValue, libraries);
        // The file holds only "libraries", so the checks below show that config_version and
        // email_alerts are added with their defaults while libraries are left as written.
        QVERIFY(writeJson(configPath(), {{"libraries", libraries}}));
        DiagnosticsStore store;
        QVERIFY(apply(store, folder("chosen")));
        const QJsonObject object = readJson(configPath());
        QCOMPARE(object.value("libraries"), libraries);
        QCOMPARE(object.value("config_version").toInteger(), 1);
        QCOMPARE(object.value("email_alerts").toObject(), DiagnosticsStore::defaultEmailAlerts());
    }

    // A file that cannot be read as a JSON object is never replaced.
    void unreadableConfigurationIsLeftAlone_data() {
        // The description is the expected start of the error line: a file that parses as JSON but
        // is a list reads as "not readable", while an empty file counts as invalid JSON.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("description");
        QTest::newRow("not JSON") << QByteArray("{\"libraries\": [\n")
                                  << "Shared Configuration is not valid JSON";
        QTest::newRow("a list") << QByteArray("[1, 2]\n") << "Shared Configuration is not readable.";
        QTest::newRow("empty") << QByteArray() << "Shared Configuration is not valid JSON";
    }
    void unreadableConfigurationIsLeftAlone() {
        QFETCH(QByteArray, content);
        QFETCH(QString, description);
        QVERIFY(writeFile(configPath(), content));
        DiagnosticsStore store;
        QVERIFY(!apply(store, folder("chosen")));
        // A failed repair leaves the file byte for byte as it was.
        QCOMPARE(readFile(configPath()), content);
        QCOMPARE(store.summary(), "Backup Destination could not be saved.");
        const DiagnosticsCheckItem item = store.item(DiagnosticsCheckID::backupDestination);
        QCOMPARE(item.state, DiagnosticsCheckState::needsAttention);
        QCOMPARE(item.detail, "Backup Destination could not be saved.");
        // Only the start of the line is checked, since more detail may follow; on failure QVERIFY2
        // prints the actual line.
        QVERIFY2(lastTechnicalLine(store).startsWith("Backup Destination update error: " + description),
                 qPrintable(lastTechnicalLine(store)));
        QVERIFY(store.hasAttentionItems());
    }

    void chosenPathMustBeAFolder_data() {
        QTest::addColumn<QString>("name");
        // A path that does not exist, given with a trailing slash, and a path that is a regular
        // file.
        QTest::newRow("missing") << "nowhere/";
        QTest::newRow("a file") << "plain.txt";
    }
    void chosenPathMustBeAFolder() {
        QFETCH(QString, name);
        QVERIFY(writeFile(m_env->root() + "/plain.txt", "x"));
        const QString path = m_env->root() + "/" + name;
        DiagnosticsStore store;
        QVERIFY(!apply(store, path));
        // The path is refused before the configuration is touched, so no file is created.
        QVERIFY(!QFileInfo::exists(configPath()));
        // The summary reads "needs attention", unlike the "could not be saved" seen for an
        // unreadable configuration, and the detail says "not found" for both a missing path and a
        // file.
        QCOMPARE(store.summary(), "Backup Destination needs attention.");
        QCOMPARE(store.item(DiagnosticsCheckID::backupDestination).detail,
                 "Backup Destination was not found.");
        // The error line quotes the path as given: "<root>/nowhere/" keeps its slash here, unlike
        // a saved folder.
        QCOMPARE(lastTechnicalLine(store),
                 "Backup Destination update error: selected path is not a folder: " + path);
    }

    void chosenFolderMustBeWritable() {
        if (!Unprivileged::isRoot())
            QSKIP("needs root to switch to the unprivileged user");
        // The folder is made before the switch, so it belongs to the test's own user and the
        // unprivileged run is expected to lack write access to it.
        const QString locked = folder("locked");
        bool ran = false;
        const bool refused = Unprivileged::run(
            [&] {
                const DiagnosticsStore::RepairOutcome outcome =
                    DiagnosticsStore::writeBackupDestination(configPath(), locked, 1000);
                // An unwritable folder is reported against the Folder Access check, not Backup
                // Destination, and all four outcome fields must match for the closure to return
                // true.
                return outcome.failedCheck == DiagnosticsCheckID::folderAccess &&
                       outcome.detail == "Folder Access needs attention." &&
                       outcome.summary == "Folder Access needs attention." &&
                       outcome.technicalLine ==
                           "Backup Destination update error: selected path is not writable: " + locked;
            },
            &ran);
        QVERIFY(ran);
        QVERIFY(refused);
        QVERIFY(!QFileInfo::exists(configPath()));
    }

    // The password lives in this file: a file readable by others before is owner-only after.
    void fileIsOwnerOnlyAfterwards() {
        QVERIFY(writeJson(configPath(), {{"postgres_password", "secret"}}));
        // The file starts as owner read-write, readable by group and others.
        QFile::setPermissions(configPath(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        QVERIFY(apply(DiagnosticsStore(), folder("chosen")));
        QCOMPARE(fileMode(configPath()), 0600);
        // Tightening the mode keeps the other keys' values.
        QCOMPARE(readJson(configPath()).value("postgres_password").toString(), "secret");
    }

    // Another writer holding the configuration lock keeps the repair waiting.
    void repairWaitsForTheConfigurationLock() {
        // The lock file sits beside the configuration, so its directory must exist before the
        // holder thread locks it.
        QDir().mkpath(m_env->sharedDir());
        std::atomic<bool> held = false;
        // The lock is taken on another thread and released when the lambda returns, about 300 ms
        // after held is set.
        std::thread holder([&] {
            const ConfigFileLock lock(configPath() + ".lock");
            held = true;
            QThread::msleep(300);
        });
        // Waiting for held ensures the repair starts only once the lock is really taken.
        while (!held)
            QThread::msleep(5);
        QElapsedTimer timer;
        timer.start();
        int ticks = 0;
        // The timer fires only if this thread's event loop runs, so counting its ticks during
        // apply() shows whether the main thread stayed free.
        QTimer tick;
        connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
        tick.start(10);
        QVERIFY(apply(DiagnosticsStore(), folder("chosen")));
        // The lock is held about 300 ms after held is set; 200 ms leaves room for polling and
        // timer start.
        QVERIFY(timer.elapsed() >= 200);
        // The wait ran on the worker: the main thread went on meanwhile.
        QVERIFY2(ticks >= 2, qPrintable(QString::number(ticks)));
        // The holder has already let go, since apply() succeeded; joining keeps the std::thread
        // from being destroyed while joinable.
        holder.join();
    }

    // The window never waits long: a lock held past the bound leaves the file as it was.
    void repairGivesUpWhenTheLockStaysHeld() {
        QVERIFY(writeJson(configPath(), {{"postgres_password", "secret"}}));
        const QByteArray before = readFile(configPath());
        // The test holds the lock itself for the whole call and never releases it before the
        // repair runs.
        const ConfigFileLock lock(configPath() + ".lock");
        QVERIFY(lock.isLocked());
        DiagnosticsStore store;
        DiagnosticsStore::Timing timing;
        // Shortens the repair's lock wait to 100 ms, so the test fails fast instead of waiting out
        // the default.
        timing.lockWaitMilliseconds = 100;
        store.setTiming(timing);
        QVERIFY(!apply(store, folder("chosen")));
        QCOMPARE(readFile(configPath()), before);
        // The technical details name the lock as the reason the repair gave up.
        QVERIFY(store.technicalDetails().contains("locked by another writer"));
    }

    void needsAttentionRule_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("needsAttention");
        // Blank text, a missing path and a file need attention. The temp folder padded with spaces
        // and a newline does not, so the path is trimmed before it is checked. The file row relies
        // on /etc/hostname being a regular file.
        QTest::newRow("blank") << " \n" << true;
        QTest::newRow("missing") << "/nonexistent/kvb" << true;
        QTest::newRow("file") << "/etc/hostname" << true;
        QTest::newRow("temp folder padded") << "  " + QDir::tempPath() + "\n" << false;
    }
    void needsAttentionRule() {
        QFETCH(QString, path);
        QFETCH(bool, needsAttention);
        QCOMPARE(DiagnosticsStore::backupDestinationNeedsAttention(path), needsAttention);
    }
};

// Builds a QCoreApplication with no widgets, which is enough for the store and file checks.
QTEST_GUILESS_MAIN(DiagnosticsRepairTest)
#include "tst_diagnostics_repair.moc"
