// The real executable stopped every way a desktop or an impatient user stops it, started twice,
// started on a configuration path that is no regular file, and started on a damaged
// configuration with its syncs watched. Its engine must never outlive it and never keep the
// port; a second start hands over to the first; the damaged bytes are on disk before anything
// replaces them.
#include "AccessibilityClient.h"
#include "AppLaunch.h"
#include "ProcessState.h"
#include "SyncProbe.h"
#include "TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Fixed port that the engine serves on; the suite skips when another program holds it, and every
// stop must leave it free.
constexpr int enginePort = 8766;
// Bounds for processes starting and ending; only a fault reaches them.
constexpr int startMilliseconds = 60000;
// Used once for the application and again for its engines, so one stop can wait up to 60 s in all.
constexpr int endMilliseconds = 30000;

// Tests the port by binding and listening on loopback itself. SO_REUSEADDR lets a port still in
// TIME_WAIT count as free, so only a live listener makes it taken. The socket is closed before
// returning, which releases the port again.
bool portFree() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(enginePort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool free =
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, 1) == 0;
    ::close(fd);
    return free;
}

// An HTTP answer from the engine on its port.
QByteArray enginePage() {
    // Returns an empty array when no connection is made within 1 s.
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), enginePort);
    if (!socket.waitForConnected(1000))
        return {};
    // An HTTP/1.0 request without keep-alive, so the server closes after answering; reading stops
    // on close or after 5 s with no data.
    socket.write("GET / HTTP/1.0\r\nHost: 127.0.0.1:8766\r\n\r\n");
    QByteArray answer;
    while (socket.waitForReadyRead(5000))
        answer += socket.readAll();
    return answer;
}

// Engines started with this shared tools folder, by their command line and environment.
QList<qint64> enginesOf(const QString& sharedDir) {
    QList<qint64> found;
    // Matches a whole environment entry: environ is split at NUL bytes and one entry must equal
    // the marker exactly, so another folder path that only starts the same way does not match.
    const QByteArray marker = "KOLVANE_BACKUP_SHARED_DIR=" + QFile::encodeName(sharedDir);
    // Numeric entries of /proc are process ids; every other entry is skipped.
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
        QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
        // Processes whose command line cannot be read, or that lack the engine script's name, are
        // skipped.
        if (!commandLine.open(QIODevice::ReadOnly) ||
            !commandLine.readAll().contains("kolvane_project_backup.py"))
            continue;
        if (environment.open(QIODevice::ReadOnly) && environment.readAll().split('\0').contains(marker) &&
            processAlive(pid))
            found.append(pid);
    }
    return found;
}

} // namespace

// Slots run in declaration order and share m_root and the engine port. Each test writes or
// replaces the configuration it needs and ends its application through stopsCleanly, so the next
// one starts with no engine and a free port.
class AppLifecycleTest : public QObject {
    Q_OBJECT

private:
    // Holds the settings file, preset with setupComplete, and the shared folder.
    QTemporaryDir m_root;
    // Stays null when no accessibility bus is usable; Quit-based stops and window checks are then
    // left out.
    std::unique_ptr<AccessibilityClient> m_accessibility;

    QString sharedDir() const { return m_root.path() + "/Quenstead"; }
    QString configPath() const { return sharedDir() + "/kolvane_backup_gui_config.json"; }

    // Bus settings are added only when a client exists; `extra` carries per-test variables such as
    // the sync probe's.
    std::unique_ptr<QProcess> launch(QProcessEnvironment extra = {}) {
        if (m_accessibility)
            m_accessibility->addTo(extra);
        return launchApplication(m_root.path(), extra);
    }
    QString logPath() const { return sharedDir() + "/logs/native-dashboard.log"; }
    // Kept copies of a damaged configuration, found by this name pattern in the shared folder.
    QStringList quarantineCopies() const {
        return QDir(sharedDir()).entryList({"kolvane_backup_gui_config.bad_*"}, QDir::Files);
    }

    // Removes a file, a pipe or an empty directory at the path first, so whatever an earlier test
    // left there goes away; then writes a minimal valid configuration with owner-only permissions.
    void writeConfiguration() {
        QFile::remove(configPath());
        QDir().rmdir(configPath());
        QFile file(configPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        file.write(R"({"config_version": 1, "libraries": []})");
    }

    // Ends `app` one way; false with `why` set when something of it stayed.
    bool stopsCleanly(QProcess& app, const QString& how, QString* why) {
        // "quit" presses the menu item. "terminate" sends SIGTERM and "interrupt" sends SIGINT;
        // any other name, such as "application killed", sends SIGKILL to the application alone.
        if (how == "quit") {
            const AccessibilityClient::Node item =
                m_accessibility->waitFor("Quit", "menu item", startMilliseconds);
            if (item.isNull() || !m_accessibility->press(item)) {
                *why = "no Quit command";
                return false;
            }
        } else {
            const int number = how == "terminate" ? SIGTERM : how == "interrupt" ? SIGINT : SIGKILL;
            ::kill(pid_t(app.processId()), number);
        }
        // A lingering application is killed so that later rounds start clean, but the round still
        // counts as a fault.
        if (!app.waitForFinished(endMilliseconds)) {
            *why = "the application did not end";
            app.kill();
            app.waitForFinished();
            return false;
        }
        // Engines may end a little after the application, so they are polled every 20 ms for up to
        // 30 s. Any engine still left is killed, so that later rounds do not find it.
        QDeadlineTimer deadline(endMilliseconds);
        while (!enginesOf(sharedDir()).isEmpty() && !deadline.hasExpired())
            QTest::qWait(20);
        if (!enginesOf(sharedDir()).isEmpty()) {
            *why = "the engine outlived the application";
            for (qint64 pid : enginesOf(sharedDir()))
                ::kill(pid_t(pid), SIGKILL);
            return false;
        }
        // Checked last: once no engine remains, nothing may still listen on the port.
        if (!portFree()) {
            *why = "the port stayed taken";
            return false;
        }
        return true;
    }

    // Polls every 100 ms until the engine answers with a 200 status or 60 s pass; an empty or
    // refused answer just retries.
    bool waitForEngine() {
        QDeadlineTimer deadline(startMilliseconds);
        while (!deadline.hasExpired()) {
            if (enginePage().startsWith("HTTP/1.0 200"))
                return true;
            QTest::qWait(100);
        }
        return false;
    }

private slots:
    void initTestCase() {
        QVERIFY(QFile::exists(QStringLiteral(KVB_APP_EXECUTABLE)));
        // Skips before any start, since every test would otherwise reach another program's server.
        if (!portFree())
            QSKIP("the engine port 8766 is taken by another program");
        QVERIFY(QDir().mkpath(sharedDir()));
        QFile::setPermissions(sharedDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QSettings settings(m_root.path() + "/settings.ini", QSettings::IniFormat);
        // Setup is marked complete, so starts go past the first-start wizard.
        settings.setValue("setupComplete", "true");
        settings.sync();
        // The client is optional here: missing tools or an empty session address leave it null.
        if (!QStandardPaths::findExecutable("dbus-daemon").isEmpty() &&
            QFile::exists("/usr/share/dbus-1/services/org.a11y.Bus.service")) {
            m_accessibility = std::make_unique<AccessibilityClient>();
            if (m_accessibility->sessionAddress().isEmpty())
                m_accessibility.reset();
        }
    }

    // KVB_APP_STOP_ROUNDS sets how many stops to make (default 24); each round stops the
    // application one of four ways, with its engine running.
    void everyStopEndsTheEngine() {
        writeConfiguration();
        // With the bus, quit goes first, so the four ways cycle quit, terminate, interrupt,
        // application killed.
        QStringList ways{"terminate", "interrupt", "application killed"};
        if (m_accessibility)
            ways.prepend("quit");
        else
            qWarning("no accessibility bus: the Quit command is left out");
        // A positive KVB_APP_STOP_ROUNDS replaces 24; unset, zero or negative gives 24. With four
        // ways, 24 rounds use each way six times; without the bus, three ways give eight each.
        const int rounds = qEnvironmentVariableIntValue("KVB_APP_STOP_ROUNDS") > 0
                               ? qEnvironmentVariableIntValue("KVB_APP_STOP_ROUNDS")
                               : 24;
        QStringList faults;
        for (int round = 0; round < rounds; ++round) {
            // For example, round 5 with four ways picks index 1, terminate.
            const QString how = ways.at(round % ways.size());
            std::unique_ptr<QProcess> app = launch();
            QVERIFY(app->waitForStarted(startMilliseconds));
            if (how == "quit")
                QTRY_VERIFY_WITH_TIMEOUT(m_accessibility->connect(), startMilliseconds);
            QVERIFY2(waitForEngine(), qPrintable(QString("round %1: the engine never answered").arg(round)));
            // Exactly one engine for this folder, so one left over from an earlier round fails
            // here.
            QCOMPARE(enginesOf(sharedDir()).size(), 1);
            QString why;
            // Faults are collected rather than failing at once, so every round runs and the report
            // lists them all.
            if (!stopsCleanly(*app, how, &why))
                faults.append(QString("round %1 (%2): %3").arg(round).arg(how, why));
        }
        qInfo("%d stops, %lld left something behind", rounds, qlonglong(faults.size()));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    void secondStartHandsOverToTheFirst() {
        writeConfiguration();
        std::unique_ptr<QProcess> first = launch();
        QVERIFY(first->waitForStarted(startMilliseconds));
        QVERIFY(waitForEngine());
        std::unique_ptr<QProcess> second = launch();
        // The second instance must exit on its own with code 0, while the first keeps running with
        // the only engine.
        QVERIFY(second->waitForFinished(startMilliseconds));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(first->state(), QProcess::Running);
        QCOMPARE(enginesOf(sharedDir()).size(), 1);
        QString why;
        QVERIFY2(stopsCleanly(*first, "terminate", &why), qPrintable(why));
    }

    // A FIFO in place of the configuration used to block the application before its window and
    // the engine before it served.
    void fifoConfigurationNeverHangs() {
        QFile::remove(configPath());
        // Replaces the configuration with a named pipe that no process ever opens for writing, so
        // a plain blocking read of it would wait forever.
        QVERIFY(::mkfifo(QFile::encodeName(configPath()).constData(), 0600) == 0);
        std::unique_ptr<QProcess> app = launch();
        QVERIFY(app->waitForStarted(startMilliseconds));
        // Window checks need the bus; the engine checks below run either way.
        if (m_accessibility) {
            QTRY_VERIFY_WITH_TIMEOUT(m_accessibility->connect(), startMilliseconds);
            QVERIFY2(!m_accessibility->waitFor("Quit", "menu item", startMilliseconds).isNull(), "no window");
            const QString damaged =
                "Settings appear to be damaged and were left untouched, because no copy of "
                "them could be kept.";
            QVERIFY2(!m_accessibility->waitFor(damaged, QString(), startMilliseconds).isNull(),
                     "no damaged-file state");
        }
        QVERIFY(waitForEngine());
        QVERIFY(enginePage().contains("Shared Configuration could not be read"));
        QString why;
        QVERIFY2(stopsCleanly(*app, "terminate", &why), qPrintable(why));
        // After the stop, the pipe is still there: neither the application nor its engine removed
        // or replaced it.
        QVERIFY(QFileInfo(configPath()).exists() && !QFileInfo(configPath()).isFile());
    }

    // Watched at its system calls, a start on a damaged file syncs the copy it keeps of it, and
    // the folder that names the copy, before it renames a restored file over the configuration,
    // and syncs the folder after that rename. When either sync of the copy fails, no copy counts
    // as kept: the damaged file stays untouched and the failure is shown.
    void damagedConfigurationIsOnDiskBeforeItIsReplaced_data() {
        // A path pattern handed to the sync probe; the rows fail no sync, the kept copy's sync, or
        // the folder's sync.
        QTest::addColumn<QString>("failing");
        QTest::newRow("syncs succeed") << QString();
        QTest::newRow("the kept copy's sync fails") << QString("*/kolvane_backup_gui_config.bad_*");
        QTest::newRow("the folder's sync fails") << QString("*/Quenstead");
    }
    void damagedConfigurationIsOnDiskBeforeItIsReplaced() {
        QFETCH(QString, failing);
        QFile::remove(configPath());
        // Removes copies and the log left by earlier rows, so counts and log checks see only this
        // start.
        for (const QString& name : quarantineCopies() + QStringList{"logs/native-dashboard.log"})
            QFile::remove(sharedDir() + "/" + name);
        // The array is cut short, so this configuration cannot parse; config.backup.json holds a
        // valid one whose library name is looked for after the restore.
        const QByteArray damaged = R"({"config_version": 1, "libraries": [)";
        QVERIFY(TestFiles::writeFile(configPath(), damaged));
        QVERIFY(TestFiles::writeFile(sharedDir() + "/config.backup.json",
                                     R"({"config_version": 1, "libraries": [{"dbname": "Kept_Library"}]})"));
        // Cleared so that only this start's calls are read.
        const SyncProbe probe(m_root.path() + "/syncs.log");
        probe.clear();
        QProcessEnvironment watched;
        probe.addTo(watched, failing);
        std::unique_ptr<QProcess> app = launch(watched);
        QVERIFY(app->waitForStarted(startMilliseconds));
        // Read now, because processId gives 0 once the process has ended, and the calls are looked
        // up after the stop.
        const qint64 pid = app->processId();
        // A failed check returns at once: the next row still needs the port.
        const auto stopAnyway = qScopeGuard([&] {
            app->kill();
            app->waitForFinished(endMilliseconds);
            for (qint64 engine : enginesOf(sharedDir()))
                ::kill(pid_t(engine), SIGKILL);
        });

        if (failing.isEmpty()) {
            // Success path: the restored file, holding Kept_Library, replaces the configuration,
            // and then the engine must serve.
            QTRY_VERIFY_WITH_TIMEOUT(TestFiles::readFile(configPath()).contains("Kept_Library"),
                                     startMilliseconds);
            QVERIFY(waitForEngine());
        } else {
            // Failure path: the log reports the failed sync; with the bus, the window shows the
            // same left-untouched text as for a pipe.
            QTRY_VERIFY_WITH_TIMEOUT(TestFiles::readFile(logPath()).contains("could not be synced to disk"),
                                     startMilliseconds);
            if (m_accessibility) {
                QTRY_VERIFY_WITH_TIMEOUT(m_accessibility->connect(), startMilliseconds);
                const QString leftInPlace =
                    "Settings appear to be damaged and were left untouched, because no "
                    "copy of them could be kept.";
                QVERIFY2(!m_accessibility->waitFor(leftInPlace, QString(), startMilliseconds).isNull(),
                         "the failed copy is not shown");
            }
        }
        QString why;
        QVERIFY2(stopsCleanly(*app, "terminate", &why), qPrintable(why));
        const QList<SyncProbe::Call> calls = probe.calls(pid);

        if (!failing.isEmpty()) {
            // After a failed sync, the damaged bytes stay in place, no copy is left and no rename
            // onto the configuration appears.
            QCOMPARE(TestFiles::readFile(configPath()), damaged);
            QCOMPARE(quarantineCopies(), QStringList());
            QCOMPARE(SyncProbe::find(calls, "rename", configPath()), -1);
            return;
        }
        // Required order in the call list: the copy's fsync, then a folder fsync after it, then
        // the rename onto the configuration after that. The renamed file must also be synced
        // before the rename, and the folder synced again after it.
        QCOMPARE(quarantineCopies().size(), 1);
        const QString copy = sharedDir() + "/" + quarantineCopies().first();
        QCOMPARE(TestFiles::readFile(copy), damaged);
        const qsizetype copySynced = SyncProbe::find(calls, "fsync", copy);
        QVERIFY2(copySynced >= 0, "the kept copy was never synced");
        const qsizetype folderSynced = SyncProbe::find(calls, "fsync", sharedDir(), copySynced + 1);
        QVERIFY2(folderSynced > copySynced, "the folder was not synced after the copy was made");
        const qsizetype replaced = SyncProbe::find(calls, "rename", configPath());
        QVERIFY2(replaced > folderSynced, "the configuration was replaced before its copy was on disk");
        QVERIFY2(SyncProbe::find(calls, "fsync", calls[replaced].path) < replaced,
                 "renamed before it was synced");
        QVERIFY2(SyncProbe::find(calls, "fsync", sharedDir(), replaced + 1) > replaced,
                 "the folder was not synced after the rename");
    }
};

QTEST_GUILESS_MAIN(AppLifecycleTest)
#include "tst_app_lifecycle.moc"
