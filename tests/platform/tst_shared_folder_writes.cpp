// What the application writes into the shared tools folder (and its transition log): every log
// is rotated into two bounded files of whole entries, nothing is written through a link planted
// in a file's or the logs folder's place, and logs are owner-only.

#include "BrandTransitionDebugLog.h"
#include "ConfigFileLock.h"
#include "DeveloperModeSwitch.h"
#include "DiagnosticsStore.h"
#include "FileMode.h"
#include "LogFile.h"
#include "NativeAddLibraryDiscoveryLog.h"
#include "NativeDashboardStore.h"
#include "SetupDetectionService.h"
#include "SetupDeveloperMode.h"
#include "SharedPaths.h"
#include "SystemLog.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTest>

#include <functional>
#include <thread>
#include <vector>

namespace {

using Writer = std::function<void(const QString& message)>;

// One row per log the application writes: name labels data rows, path reports the current file
// under the active environment each time it is called, and write appends one entry.
struct LogWriter {
    const char* name;
    QString (*path)();
    Writer write;
    bool threadSafe; // the transition log is written from the main thread only
};

// The transition log lives in a tmp subfolder of the shared folder, which the slots create before
// writing.
QString transitionLogPath() {
    return SharedPaths::sharedToolsFolder() + QStringLiteral("/tmp/kolvane_brand_transition_debug.log");
}

// A fresh service per call, pointed at the shared folder of the environment active at that moment.
SetupDetectionService detectionService() {
    SetupDetectionService::Options options;
    options.supportBasePath = SharedPaths::sharedToolsFolder();
    return SetupDetectionService(options);
}

const std::vector<LogWriter>& logWriters() {
    // Built once, but each entry stores functions rather than paths, so nothing is fixed to the
    // first environment.
    static const std::vector<LogWriter> writers{
        {"native dashboard log", &NativeDashboardStore::nativeDashboardLogURL,
         [](const QString& message) { NativeDashboardStore::logNativeDashboard(message); }, true},
        {"setup detection log", [] { return detectionService().setupDetectionLogPath(); },
         [](const QString& message) { detectionService().logDebug(message); }, true},
        {"add-library discovery log", &NativeAddLibraryDiscoveryLog::defaultPath,
         [](const QString& message) { NativeAddLibraryDiscoveryLog().append(message); }, true},
        {"transition debug log", &transitionLogPath,
         [](const QString& message) {
             // The path is set before every write because each environment moves the shared
             // folder.
             BrandTransitionDebugLog::setLogPathForTesting(transitionLogPath());
             BrandTransitionDebugLog::log(message);
         },
         false},
    };
    return writers;
}

// The entry names ("t0-0012") of a log file; an empty name stands for a line that is not one
// whole entry of either log format.
QStringList entryNames(const QString& path) {
    // Matches either entry prefix, an optional elapsed-milliseconds field, then the name and only
    // x's; a line that does not match captures nothing, which is how a torn or merged line shows
    // up.
    static const QRegularExpression entry(
        R"(^\[(?:\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ|BrandTransitionDebug)\] (?:\+\d+\.\d ms )?(t\d-\d{4}) x+$)");
    const QByteArray text = TestFiles::readFile(path);
    QStringList names;
    if (text.isEmpty())
        return names;
    // A file not ending in a newline has a cut-off last entry and is reported as one empty name.
    if (!text.endsWith('\n'))
        return {QString()};
    // chopped(1) drops the final newline so split yields no trailing empty line.
    for (const QString& line : QString::fromUtf8(text.chopped(1)).split(QLatin1Char('\n')))
        names.append(entry.match(line).captured(1));
    return names;
}

QString entryMessage(int thread, int number) {
    // entryMessage(0, 12) is "t0-0012 " followed by 40 x's, 48 characters the entry pattern
    // accepts whole.
    return QStringLiteral("t%1-%2 ").arg(thread).arg(number, 4, 10, QLatin1Char('0')) + QString(40, u'x');
}

// A snapshot of content, mode and the listing of the file's folder, compared whole, so any write,
// mode change or new file beside it shows as a difference.
struct OutsideFile {
    QByteArray bytes;
    int mode;
    QStringList folder;
    static OutsideFile of(const QString& path) {
        return {TestFiles::readFile(path), fileMode(path), QDir(QFileInfo(path).absolutePath()).entryList()};
    }
    bool operator==(const OutsideFile&) const = default;
};

// Default settings plus a password, so the tests can tell which file got the configuration.
QJsonObject configurationWithPassword() {
    QJsonObject configuration = NativeDashboardStore::defaultConfiguration();
    configuration.insert(QStringLiteral("postgres_password"), QStringLiteral("secret-pw"));
    return configuration;
}

} // namespace

class SharedFolderWritesTest : public QObject {
    Q_OBJECT

private slots:
    void init() { setDeveloperMode(true); }
    // Runs after every test row: the testing size limit goes back to 0 and the developer-mode
    // sources are cleared.
    void cleanup() {
        LogFile::setSizeLimitForTesting(0);
        SetupDeveloperMode::setSources(std::nullopt);
    }

    void logsRotateIntoTwoBoundedFiles_data() {
        QTest::addColumn<int>("writer");
        QTest::addColumn<int>("threads");
        for (int index = 0; index < int(logWriters().size()); ++index) {
            const LogWriter& writer = logWriters()[size_t(index)];
            QTest::addRow("%s, many rotations", writer.name) << index << 1;
            // Only thread-safe writers get a two-thread row.
            if (writer.threadSafe)
                QTest::addRow("%s, two threads across a rotation", writer.name) << index << 2;
        }
    }

    void logsRotateIntoTwoBoundedFiles() {
        QFETCH(int, writer);
        QFETCH(int, threads);
        TestEnvironment env;
        QVERIFY(QDir().mkpath(env.sharedDir() + "/tmp"));
        const LogWriter& log = logWriters()[size_t(writer)];
        constexpr qint64 limit = 8192;
        LogFile::setSizeLimitForTesting(limit);
        // One writer passes the limit many times; two writers together pass it once, so that
        // every one of their entries must still be there.
        const int perThread = threads == 1 ? 1000 : int(limit * 3 / 2 / 80 / threads);

        std::vector<std::thread> workers;
        for (int thread = 0; thread < threads; ++thread) {
            const auto work = [&log, thread, perThread] {
                for (int number = 0; number < perThread; ++number)
                    log.write(entryMessage(thread, number));
            };
            // A single writer runs inline on the main thread, which the transition log requires.
            if (threads == 1)
                work();
            else
                workers.emplace_back(work);
        }
        for (std::thread& worker : workers)
            worker.join();

        const QString current = log.path();
        const QString rotated = LogFile::rotatedPath(current);
        // The folder holds exactly the current and rotated files, no third generation or leftover
        // temporary.
        QCOMPARE(QDir(QFileInfo(current).absolutePath()).entryList(QDir::Files),
                 QStringList({QFileInfo(current).fileName(), QFileInfo(rotated).fileName()}));
        QVERIFY(QFileInfo(current).size() <= limit);
        QVERIFY(QFileInfo(rotated).size() <= limit);
        QCOMPARE(fileMode(current), 0600);
        QCOMPARE(fileMode(rotated), 0600);
        // Rotated first, so the list runs oldest to newest.
        const QStringList entries = entryNames(rotated) + entryNames(current);
        QVERIFY2(!entries.contains(QString()), "a line that is not one whole entry");
        if (threads == 1) {
            // The newest entries in order, with none missing at the seam of the two files.
            for (int index = 0; index < entries.size(); ++index)
                QCOMPARE(entries[index],
                         entryMessage(0, perThread - int(entries.size()) + index).section(' ', 0, 0));
        } else {
            // Thread interleaving is unspecified, so both lists are sorted before every entry is
            // required exactly once.
            QCOMPARE(entries.size(), threads * perThread);
            QStringList expected;
            for (int thread = 0; thread < threads; ++thread)
                for (int number = 0; number < perThread; ++number)
                    expected.append(entryMessage(thread, number).section(' ', 0, 0));
            QStringList sorted = entries;
            sorted.sort();
            expected.sort();
            QCOMPARE(sorted, expected);
        }
    }

    // An entry over its bound is cut on a whole character and says how much was left out; it
    // never takes a file past its size limit, also when it is larger than that limit.
    void anEntryOverItsBoundIsCut_data() {
        QTest::addColumn<int>("writer");
        QTest::addColumn<qint64>("sizeLimit");
        QTest::addColumn<int>("repeats");
        // Each repeat adds 9 bytes, so 3000 repeats give 27,000 bytes, over the 8192 limit; the
        // last row uses 400,000 repeats, 3.6 MB, under the limit left at 0.
        for (int index = 0; index < int(logWriters().size()); ++index)
            QTest::addRow("%s, larger than the rotation size", logWriters()[size_t(index)].name)
                << index << qint64(8192) << 3000;
        QTest::addRow("native dashboard log, 3 MB") << 0 << qint64(0) << 400000;
    }
    void anEntryOverItsBoundIsCut() {
        QFETCH(int, writer);
        QFETCH(qint64, sizeLimit);
        QFETCH(int, repeats);
        TestEnvironment env;
        QVERIFY(QDir().mkpath(env.sharedDir() + "/tmp"));
        const LogWriter& log = logWriters()[size_t(writer)];
        LogFile::setSizeLimitForTesting(sizeLimit);
        // A small entry first, so the lookup for "\n[" below finds the start of the huge one.
        log.write(entryMessage(0, 0));
        // Euro sign, a surrogate pair and two ASCII letters: 3 + 4 + 2 bytes at every offset.
        const QString huge = entryMessage(0, 1) + QString::fromUtf8("\u20ac\U0001F600ab").repeated(repeats);
        log.write(huge);

        const QString current = log.path();
        const QByteArray text = TestFiles::readFile(current);
        QVERIFY(QFileInfo(current).size() <= LogFile::sizeLimit());
        const qsizetype start = text.lastIndexOf("\n[");
        // Without an earlier entry in this file the huge one starts at offset 0.
        const QByteArray entry = text.sliced(start < 0 ? 0 : start + 1);
        QVERIFY2(entry.size() <= LogFile::entrySizeLimit(), QByteArray::number(entry.size()));
        QVERIFY(entry.contains(entryMessage(0, 1).toUtf8()));
        const QRegularExpression marker(R"( <(\d+) more bytes not shown>\n$)");
        const QString decoded = QString::fromUtf8(entry);
        // No replacement character means no multibyte sequence was split.
        QVERIFY(!decoded.contains(QChar::ReplacementCharacter));
        const QRegularExpressionMatch match = marker.match(decoded);
        QVERIFY2(match.hasMatch(), entry.right(80).constData());
        // What was kept and what was counted make up the whole message.
        const QString kept = decoded.sliced(decoded.indexOf(entryMessage(0, 1)),
                                            match.capturedStart() - decoded.indexOf(entryMessage(0, 1)));
        // Kept bytes plus the reported count must equal the message's full UTF-8 size.
        QCOMPARE(kept.toUtf8().size() + match.captured(1).toLongLong(), huge.toUtf8().size());
    }

    void logsAndTheirFolderAreOwnerOnly() {
        const std::vector<std::pair<const char*, int>> cases{{"made by the log", 0},
                                                             {"left open before", 0755}};
        for (const auto& [name, existingMode] : cases) {
            TestEnvironment env;
            QVERIFY(QDir().mkpath(env.sharedDir() + "/tmp"));
            const QString logs = env.sharedDir() + "/logs";
            if (existingMode) {
                QVERIFY(QDir().mkpath(logs));
                QVERIFY(TestFiles::writeFile(logs + "/native-dashboard.log", "[2026-01-01T00:00:00Z] old\n"));
                ::chmod(QFile::encodeName(logs).constData(), mode_t(existingMode));
                ::chmod(QFile::encodeName(logs + "/native-dashboard.log").constData(), 0644);
            }
            for (const LogWriter& writer : logWriters())
                writer.write(QStringLiteral("entry"));
            QVERIFY2(fileMode(logs) == 0700, name);
            for (const LogWriter& writer : logWriters())
                QVERIFY2(fileMode(writer.path()) == 0600, writer.name);
        }
    }

    // Each row plants a link at `planted` (relative to the shared tools folder) to a file outside
    // it, or, for the logs folder, to a folder outside holding the file, then runs a writer twice.
    void noWriterFollowsALink_data() {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<QString>("outsideName");
        QTest::addColumn<std::function<void()>>("write");
        QTest::addColumn<bool>("withConfiguration");

        for (const LogWriter& writer : logWriters()) {
            if (!writer.threadSafe)
                continue; // lies outside the shared tools folder; its own tests plant links at it
            const QString name = QFileInfo(writer.path()).fileName();
            const Writer write = writer.write;
            const std::function<void()> entry = [write] {
                write(QStringLiteral("entry"));
            };
            // Each log gets two rows: a link in its file's place, and the logs folder itself a
            // link to an outside folder holding a file of the same name.
            QTest::addRow("%s in the file's place", writer.name)
                << "logs/" + name << "target" << entry << false;
            QTest::addRow("%s with the logs folder a link", writer.name) << "logs" << name << entry << false;
        }
        const QString configName = SharedPaths::configFileName();
        // Each configuration row plants the link at the configuration file's name.
        QTest::addRow("configuration: startup migration")
            << configName << "target" << std::function<void()>([] {
                   std::optional<QString> notice;
                   NativeDashboardStore::validateConfigurationForStartup(notice);
               })
            << false;
        QTest::addRow("configuration: written whole") << configName << "target" << std::function<void()>([] {
            // The link itself is replaced by the new file, and no temporary copy is left.
            const QString path = NativeDashboardStore::configurationURL();
            QVERIFY(NativeDashboardStore::writeConfigurationObject(configurationWithPassword()));
            QVERIFY(!QFileInfo(path).isSymLink());
            QCOMPARE(fileMode(path), 0600);
            QVERIFY(TestFiles::readFile(path).contains("secret-pw"));
            QCOMPARE(QDir(SharedPaths::sharedToolsFolder()).entryList(QDir::Files | QDir::Hidden),
                     QStringList({SharedPaths::configFileName(), SharedPaths::configFileName() + ".lock"}));
        }) << false;
        QTest::addRow("configuration: detected settings saved")
            << configName << "target" << std::function<void()>([] {
                   SetupEngineRuntimeConfiguration settings;
                   settings.postgresPassword = QStringLiteral("secret-pw");
                   detectionService().saveEngineRuntimeConfiguration(settings);
               })
            << false;
        QTest::addRow("configuration: diagnostics backup folder repair")
            << configName << "target" << std::function<void()>([] {
                   DiagnosticsStore store;
                   store.applyBackupDestination(SharedPaths::defaultBackupLocation());
               })
            << false;
        // With withConfiguration set, a real configuration exists for the backup step to copy.
        QTest::addRow("last valid copy")
            << "config.backup.json"
            << "target"
            << std::function<void()>([] { NativeDashboardStore::backupCurrentConfigurationIfValid(); })
            << true;
        // A fixed time makes quarantineURL give the same name here and inside the write.
        const QDateTime now(QDate(2026, 3, 4), QTime(5, 6, 7));
        QTest::addRow("quarantined copy")
            << QFileInfo(NativeDashboardStore::quarantineURL(now)).fileName() << "target"
            << std::function<void()>([now] {
                   TestFiles::writeFile(NativeDashboardStore::configurationURL(), "{ damaged");
                   NativeDashboardStore::quarantineCurrentConfiguration(QStringLiteral("test"), now);
               })
            << false;
        // Faced with a linked lock file, ConfigFileLock must report not locked rather than lock
        // the outside file.
        QTest::addRow("configuration lock")
            << configName + ".lock"
            << "target" << std::function<void()>([] { QVERIFY(!ConfigFileLock().isLocked()); }) << true;
    }

    void noWriterFollowsALink() {
        QFETCH(QString, planted);
        QFETCH(QString, outsideName);
        QFETCH(std::function<void()>, write);
        QFETCH(bool, withConfiguration);
        TestEnvironment env;
        // Collects system log lines for the count of dropped-entry reports below.
        const SystemLogCapture systemLog;
        QVERIFY(QDir().mkpath(env.sharedDir() + "/logs"));
        QVERIFY(QDir().mkpath(env.backupDir()));
        if (withConfiguration)
            QVERIFY(
                TestFiles::writeJson(NativeDashboardStore::configurationURL(), configurationWithPassword()));
        // A valid configuration that still needs migrating, in case the link is the configuration.
        const QString outside = env.root() + "/outside/" + outsideName;
        QVERIFY(TestFiles::writeFile(outside, R"({"config_version": 1, "libraries": []})"));
        const QString link = env.sharedDir() + '/' + planted;
        // Clears whatever is at the link's path, such as the logs folder made above when planted
        // is "logs".
        QDir(link).removeRecursively();
        // For the logs folder the link targets the outside folder; otherwise it targets the
        // outside file.
        QVERIFY(QFile::link(planted == "logs" ? QFileInfo(outside).absolutePath() : outside, link));
        const OutsideFile before = OutsideFile::of(outside);

        // Running twice checks that the second pass also leaves the outside alone and reports only
        // once.
        write();
        write();

        // Equal snapshots show nothing outside was written, re-moded or created.
        QCOMPARE(OutsideFile::of(outside), before);
        if (planted == "logs") {
            // Reported to the system log, once however often the logs are written.
            QCOMPARE(systemLog.count(QStringLiteral("Log entries dropped: the logs folder ")), 1);
            // The folder link itself must still be in place, not replaced.
            QVERIFY(QFileInfo(link).isSymLink());
        }
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    SharedFolderWritesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shared_folder_writes.moc"
