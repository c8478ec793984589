/*
 * Runs Qt Test slots against the platform helpers one at a time, most inside a TestEnvironment
 * whose root, shared, backup and resources folders the helpers under test are then expected to
 * report back. Each slot builds what it needs and checks the visible result: files and their modes
 * on disk, emitted signals, captured log lines or rendered pixels. Hooks such as Workspace's
 * opener and revealer and FolderChooser's answerer are process-wide, so slots that set them clear
 * them at their end, and environment variables a slot sets are unset again. The symbol slots share
 * usedSymbolNames and sharedDrawings. main creates the QApplication first because pixmaps and
 * palettes need one.
 */
#include "Appearance.h"
#include "BoundedText.h"
#include "ConfigFileLock.h"
#include "EventLog.h"
#include "FileMode.h"
#include "FolderChooser.h"
#include "NotificationCenter.h"
#include "Pasteboard.h"
#include "PrivateFile.h"
#include "Resources.h"
#include "SharedPaths.h"
#include "SymbolIcon.h"
#include "SystemLog.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"
#include "Workspace.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTest>
#include <QThread>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// Every symbol name the views show; each must have a drawing of its own.
QStringList usedSymbolNames() {
    // everySymbolResolves requires each entry to be in SymbolIcon::knownNames, and
    // symbolsDrawWhatTheyName compares every pair of their drawings, so a name added here needs a
    // distinct drawing or a group in sharedDrawings.
    return {"arrow.clockwise",
            "arrow.clockwise.square",
            "arrow.right",
            "bolt.horizontal.circle",
            "calendar.badge.clock",
            "checklist.checked",
            "checkmark",
            "checkmark.circle.fill",
            "checkmark.shield",
            "checkmark.shield.fill",
            "chevron.left",
            "chevron.right",
            "clock.arrow.circlepath",
            "clock.fill",
            "doc.on.clipboard",
            "doc.on.doc",
            "doc.text",
            "envelope",
            "exclamationmark.triangle.fill",
            "externaldrive",
            "externaldrive.badge.plus",
            "externaldrive.connected.to.line.below",
            "externaldrive.fill",
            "folder",
            "folder.fill",
            "gearshape",
            "hourglass",
            "info.circle",
            "info.circle.fill",
            "lock.open",
            "lock.open.fill",
            "macwindow",
            "magnifyingglass",
            "number.circle",
            "pencil",
            "play.fill",
            "plus",
            "questionmark.circle",
            "rectangle.stack.badge.plus",
            "server.rack",
            "shield.lefthalf.filled",
            "slider.horizontal.3",
            "speedometer",
            "square.stack.3d.up",
            "square.stack.3d.up.fill",
            "square.stack.3d.up.slash",
            "stethoscope",
            "trash",
            "waveform.path.ecg",
            "wrench.and.screwdriver",
            "wrench.and.screwdriver.fill"};
}

// Names that are meant to share one drawing.
const QList<QStringList> sharedDrawings = {
    {"arrow.clockwise", "arrow.clockwise.square"},
    {"externaldrive", "externaldrive.fill"},
    {"lock.open", "lock.open.fill"},
};

// Each private slot is one test case that qExec runs in declaration order; a slot with a _data
// twin runs once per row that twin adds.
class PlatformTest : public QObject {
    Q_OBJECT

private slots:
    void sharedPathsFollowEnvironment() {
        TestEnvironment env;
        // With TestEnvironment in place every path follows its folders; the lock path is always
        // the configuration path with ".lock" appended.
        QCOMPARE(SharedPaths::sharedToolsFolder(), env.sharedDir());
        QCOMPARE(SharedPaths::defaultBackupLocation(), env.backupDir());
        QCOMPARE(SharedPaths::configFilePath(), env.sharedDir() + "/kolvane_backup_gui_config.json");
        QCOMPARE(SharedPaths::configLockFilePath(), env.sharedDir() + "/kolvane_backup_gui_config.json.lock");

        // With the shared-folder override removed, XDG_DATA_HOME decides; with that unset too, the
        // folder falls back under the home directory's .local/share, the XDG default.
        qunsetenv("KOLVANE_BACKUP_SHARED_DIR");
        qputenv("XDG_DATA_HOME", QFile::encodeName(env.root() + "/data"));
        QCOMPARE(SharedPaths::sharedToolsFolder(), env.root() + "/data/Quenstead");
        qunsetenv("XDG_DATA_HOME");
        QCOMPARE(SharedPaths::sharedToolsFolder(), QDir::homePath() + "/.local/share/Quenstead");
    }

    void sharedFolderIsCreatedOwnerOnly() {
        TestEnvironment env;
        // ensureSharedToolsFolder creates the folder, returns true, and the result must be
        // owner-only.
        QVERIFY(SharedPaths::ensureSharedToolsFolder());
        QCOMPARE(fileMode(env.sharedDir()), 0700);
        // A regular file where the folder should be is reported, not replaced.
        TestEnvironment other;
        QFile blocker(other.sharedDir());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(!SharedPaths::ensureSharedToolsFolder());
        QVERIFY(QFileInfo(other.sharedDir()).isFile());
    }

    void privateFileModes() {
        TestEnvironment env;
        QDir().mkpath(env.sharedDir());
        const QString path = env.sharedDir() + "/secret.json";
        // A file written from scratch must come out owner read/write only.
        QVERIFY(PrivateFile::writeAtomically(path, "{\"a\":1}\n"));
        QCOMPARE(fileMode(path), 0600);
        // The file holds the password: a looser mode left by anyone is not kept.
        QFile::setPermissions(path,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        // Rewriting after the mode was loosened to 0644 must tighten it back to 0600 and still
        // replace the content.
        QVERIFY(PrivateFile::writeAtomically(path, "{}\n"));
        QCOMPARE(fileMode(path), 0600);
        QFile check(path);
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readAll(), QByteArray("{}\n"));

        const QString copy = env.sharedDir() + "/copy.json";
        // Copying twice to one target shows copyReplacing overwrites an existing file and keeps it
        // at 0600.
        QVERIFY(PrivateFile::copyReplacing(path, copy));
        QVERIFY(PrivateFile::copyReplacing(path, copy));
        QCOMPARE(fileMode(copy), 0600);
        // A failed copy (missing source) leaves the earlier copy in place.
        QVERIFY(!PrivateFile::copyReplacing(env.sharedDir() + "/missing.json", copy));
        QVERIFY(QFile::exists(copy));
        // copyNew never replaces.
        QVERIFY(!PrivateFile::copyNew(path, copy));
        QVERIFY(PrivateFile::copyNew(path, env.sharedDir() + "/fresh.json"));
        // Every temporary copy was renamed into place or removed.
        QCOMPARE(QDir(env.sharedDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 QStringList({"copy.json", "fresh.json", "secret.json"}));
    }

    // ConfigFileLock takes its lock on construction; a separate open of the lock file then gets -1
    // from a non-blocking exclusive flock, because flock locks on different open file descriptions
    // conflict even inside one process.
    void configLockExcludesOtherHolders() {
        TestEnvironment env;
        QDir().mkpath(env.sharedDir());
        ConfigFileLock lock;
        QVERIFY(lock.isLocked());
        const int fd = ::open(QFile::encodeName(SharedPaths::configLockFilePath()).constData(), O_RDWR);
        QVERIFY(fd >= 0);
        QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), -1);
        ::close(fd);
        // The lock file itself is owner-only.
        QCOMPARE(fileMode(SharedPaths::configLockFilePath()), 0600);
    }

    // A lock file replaced while a writer waited: the writer then locks the file now at the
    // path, so it still excludes everyone who comes after it.
    void configLockFollowsAReplacedLockFile() {
        TestEnvironment env;
        QDir().mkpath(env.sharedDir());
        const QString path = SharedPaths::configLockFilePath();
        auto first = std::make_unique<ConfigFileLock>();
        QVERIFY(first->isLocked());
        std::unique_ptr<ConfigFileLock> second;
        // The second lock is built on another thread because its constructor waits, up to 60
        // seconds, while first holds the lock.
        std::thread waiter([&] { second = std::make_unique<ConfigFileLock>(path, std::chrono::seconds(60)); });
        // The pause gives the waiter time to open and start waiting on the old lock file before it
        // is replaced.
        QThread::msleep(100);
        QFile replacement(path + ".new");
        QVERIFY(replacement.open(QIODevice::WriteOnly));
        replacement.close();
        // rename puts a new file at the path while first still holds its lock on the old one.
        QVERIFY(::rename(QFile::encodeName(path + ".new").constData(), QFile::encodeName(path).constData()) == 0);
        // Releasing first lets the waiter lock the old file; it must then see that the path names
        // a different file and lock that one instead.
        first.reset();
        waiter.join();
        QVERIFY(second->isLocked());
        // The same foreign flock check as above, now against the replacement file.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
        QVERIFY(fd >= 0);
        QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), -1);
        ::close(fd);
    }

    // changed is emitted on every setValue even when the value is unchanged, and on remove: two
    // equal writes count 2, the remove makes 3.
    void userDefaultsSignalEveryWrite() {
        TestEnvironment env;
        UserDefaults defaults(env.settingsFile());
        QSignalSpy spy(&defaults, &UserDefaults::changed);
        // A key never set reads as false.
        QVERIFY(!defaults.boolValue("setupComplete"));
        defaults.setValue("setupComplete", true);
        defaults.setValue("setupComplete", true);
        QCOMPARE(spy.count(), 2);
        QVERIFY(defaults.boolValue("setupComplete"));
        // A second store on the same file (another run of the app) sees the value.
        UserDefaults again(env.settingsFile());
        QVERIFY(again.boolValue("setupComplete"));
        defaults.remove("setupComplete");
        QCOMPARE(spy.count(), 3);
        QVERIFY(!defaults.contains("setupComplete"));
    }

    // The count is checked straight after post without running an event loop, so posted must be
    // emitted synchronously; its first argument carries the posted name.
    void notificationsReachObservers() {
        QSignalSpy spy(&NotificationCenter::defaultCenter(), &NotificationCenter::posted);
        NotificationCenter::defaultCenter().post("runSystemDiagnostics");
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toString(), QString("runSystemDiagnostics"));
    }

    // The message holds printf conversions (%s, %n) and must come out verbatim rather than
    // expanded; a write from another thread is captured too, and its prefix appears exactly once.
    void systemLogKeepsTextAsData() {
        SystemLogCapture capture;
        SystemLog::write("[PythonEngine] 100% done %s %n");
        std::thread other([] { SystemLog::write("[EngineBridge] from a thread"); });
        other.join();
        QCOMPARE(capture.lines(),
                 QStringList({"[PythonEngine] 100% done %s %n", "[EngineBridge] from a thread"}));
        QCOMPARE(capture.count("[EngineBridge] "), 1);
    }

    void pasteboardRoundTrip() {
        Pasteboard::setString("report line\nsecond");
        // The embedded newline survives the round trip.
        QCOMPARE(Pasteboard::string(), QString("report line\nsecond"));
    }

    void workspaceRevealFallsBackToParentFolder() {
        QList<QUrl> opened;
        Workspace::setOpener([&](const QUrl& url) {
            opened.append(url);
            return true;
        });
        // With the revealer failing, revealFile falls back to opening the file's parent folder
        // through the opener.
        Workspace::setRevealer([](const QString&) { return false; });
        Workspace::revealFile("/backups/alpha/alpha_20260101_010101.backup");
        QCOMPARE(opened, QList<QUrl>({QUrl::fromLocalFile("/backups/alpha")}));

        QStringList revealed;
        Workspace::setRevealer([&](const QString& path) {
            revealed.append(path);
            return true;
        });
        // When the revealer succeeds the opener is not called, so opened still holds only the
        // first URL.
        Workspace::revealFile("/backups/alpha/x.backup");
        QCOMPARE(revealed, QStringList({"/backups/alpha/x.backup"}));
        QCOMPARE(opened.size(), 1);
        // openPrivacySettings with a path goes through the opener as that path's local-file URL.
        QVERIFY(Workspace::openPrivacySettings(QDir::tempPath()));
        QCOMPARE(opened.last(), QUrl::fromLocalFile(QDir::tempPath()));
        // Clearing the hooks keeps later slots from calling these lambdas, whose captured locals
        // are gone once the slot returns.
        Workspace::setOpener({});
        Workspace::setRevealer({});
    }

    // Resources reads Info.json from the environment's resources folder; a string and a number
    // keep their JSON types and an absent key gives an undefined value.
    void resourcesInfoValues() {
        TestEnvironment env;
        QDir().mkpath(env.resourcesDir());
        QFile info(env.resourcesDir() + "/Info.json");
        QVERIFY(info.open(QIODevice::WriteOnly));
        info.write(R"({"CFBundleShortVersionString": "2.5.0", "CFBundleVersion": 7})");
        info.close();
        QCOMPARE(Resources::folder(), env.resourcesDir());
        QCOMPARE(Resources::infoValue("CFBundleShortVersionString").toString(), QString("2.5.0"));
        QCOMPARE(Resources::infoValue("CFBundleVersion").toInt(), 7);
        QVERIFY(Resources::infoValue("Missing").isUndefined());
    }

    void buildResourcesFolderIsComplete() {
        TestEnvironment env;
        // installResources puts the built resources into the environment; the checks cover the
        // engine scripts, an executable bundled interpreter, the logo and a non-empty version
        // string.
        env.installResources();
        const QString folder = env.resourcesDir();
        QVERIFY(QFileInfo(folder + "/backup_engine/kolvane_project_backup.py").isFile());
        QVERIFY(QFileInfo(folder + "/backup_engine/kvb_engine/server.py").isFile());
        QVERIFY(QFileInfo(folder + "/python/bin/python3").isExecutable());
        QVERIFY(QFileInfo(folder + "/orvelleLABS_logo_NO-CLAIM_WHITE_(blue).png").isFile());
        QVERIFY(!Resources::infoValue("CFBundleShortVersionString").toString().isEmpty());
        // PYTHONHOME pointed at the python folder finds the standard library.
        QProcess python;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PYTHONHOME", folder + "/python");
        python.setProcessEnvironment(environment);
        // Python sets sys.prefix from PYTHONHOME, so printing it proves the bundled folder was
        // used, and the imports fail unless its standard library is found there.
        python.start(folder + "/python/bin/python3",
                     {"-c", "import json, http.server, sys; print(sys.prefix)"});
        // Thirty seconds allows for a cold interpreter start.
        QVERIFY(python.waitForFinished(30000));
        QCOMPARE(python.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(python.readAllStandardOutput()).trimmed(), folder + "/python");
    }

    void everySymbolResolves() {
        const QStringList used = usedSymbolNames();
        const QStringList known = SymbolIcon::knownNames();
        for (const QString& name : used)
            QVERIFY2(known.contains(name), qPrintable(name));
        for (const QString& name : known) {
            QVERIFY2(SymbolIcon::resolves(name), qPrintable(name));
            const QString file = SymbolIcon::themeFile(name);
            // Only a non-empty theme file path is checked for existence.
            if (!file.isEmpty())
                QVERIFY2(QFile::exists(file), qPrintable(name));
            const QPixmap pixmap = SymbolIcon::pixmap(name, Qt::red, 24);
            QVERIFY2(!pixmap.isNull(), qPrintable(name));
            const QImage image = pixmap.toImage();
            // A pixmap can be non-null yet fully transparent; any pixel with nonzero alpha shows
            // something was painted, and the loops stop at the first one.
            bool painted = false;
            for (int y = 0; y < image.height() && !painted; ++y)
                for (int x = 0; x < image.width() && !painted; ++x)
                    painted = qAlpha(image.pixel(x, y)) > 0;
            QVERIFY2(painted, qPrintable(name));
            QVERIFY(!SymbolIcon::icon(name).isNull());
        }
        // An unknown name falls back, and the check above would see it.
        QVERIFY(!SymbolIcon::resolves("no.such.symbol"));
        // Because an unknown name still yields a non-null pixmap, a null check alone proves
        // nothing; symbolsDrawWhatTheyName compares against this fallback.
        QVERIFY(!SymbolIcon::pixmap("no.such.symbol", Qt::red, 24).isNull());
    }

    void symbolsDrawWhatTheyName() {
        // A name drawn with another name's picture (or the generic glyph) reads as something else:
        // apart from the deliberate pairs, every name the views use has a picture of its own.
        const QImage fallback = SymbolIcon::pixmap("no.such.symbol", Qt::black, 32).toImage();
        // QHash order is unspecified, but the pair loop below does not depend on it.
        QHash<QString, QImage> drawings;
        for (const QString& name : usedSymbolNames())
            drawings.insert(name, SymbolIcon::pixmap(name, Qt::black, 32).toImage());
        // True only when both names sit in one group of sharedDrawings.
        const auto meantToShare = [](const QString& a, const QString& b) {
            for (const QStringList& group : sharedDrawings)
                if (group.contains(a) && group.contains(b))
                    return true;
            return false;
        };
        for (auto a = drawings.cbegin(); a != drawings.cend(); ++a) {
            if (a.key() != QLatin1String("checklist.checked"))
                QVERIFY2(a.value() != fallback, qPrintable(a.key()));
            // b starts after a, so each unordered pair is compared once: the 51 listed names give
            // 1275 comparisons.
            for (auto b = std::next(a); b != drawings.cend(); ++b)
                if (!meantToShare(a.key(), b.key()))
                    QVERIFY2(a.value() != b.value(), qPrintable(a.key() + " looks like " + b.key()));
        }
    }

    void filledSymbolsAreFilled() {
        // A ".fill" name drawn as an outline reads as its outline twin; it carries clearly more ink.
        const auto ink = [](const QString& name) {
            const QImage image = SymbolIcon::pixmap(name, Qt::black, 48).toImage();
            qint64 total = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    total += qAlpha(image.pixel(x, y));
            return double(total) / (255.0 * image.width() * image.height());
        };
        for (const QString& name : SymbolIcon::knownNames()) {
            if (!name.endsWith(QLatin1String(".fill")))
                continue;
            // A filled symbol must cover more than a fifth of the area.
            QVERIFY2(ink(name) > 0.2, qPrintable(name + ": " + QString::number(ink(name))));
            // chopped(5) drops ".fill", so lock.open.fill is compared with lock.open.
            const QString outline = name.chopped(5);
            // When both names map to the same theme file they draw alike and the ratio cannot
            // hold, so that case is skipped, as is an outline name that does not resolve.
            const bool sameFile = !SymbolIcon::themeFile(name).isEmpty() &&
                                  SymbolIcon::themeFile(name) == SymbolIcon::themeFile(outline);
            if (SymbolIcon::resolves(outline) && !sameFile)
                QVERIFY2(ink(name) > ink(outline) * 1.3, qPrintable(name));
        }
    }

    void appearanceFollowsPaletteAndOverride() {
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(30, 30, 30));
        // With no override, isDark follows the Window colour of the application palette; a Dark
        // override wins over a light palette, and the override is reset to None afterwards.
        QGuiApplication::setPalette(dark);
        QVERIFY(Appearance::isDark());
        QPalette light;
        light.setColor(QPalette::Window, QColor(240, 240, 240));
        QGuiApplication::setPalette(light);
        QVERIFY(!Appearance::isDark());
        Appearance::setOverride(Appearance::Override::Dark);
        QVERIFY(Appearance::isDark());
        Appearance::setOverride(Appearance::Override::None);
        // reduceMotion reads this variable: "1" turns it on, "0" off.
        qputenv("KOLVANE_BACKUP_REDUCE_MOTION", "1");
        QVERIFY(Appearance::reduceMotion());
        qputenv("KOLVANE_BACKUP_REDUCE_MOTION", "0");
        QVERIFY(!Appearance::reduceMotion());
        qunsetenv("KOLVANE_BACKUP_REDUCE_MOTION");
    }

    void folderChooserAnsweredByTest() {
        FolderChooser::Request seen;
        FolderChooser::setAnswerer([&](const FolderChooser::Request& request) {
            seen = request;
            return std::optional<QString>("/media/DR_BACKUPS");
        });
        std::optional<QString> result;
        bool called = false;
        // The request fields are given in declaration order; the second becomes the prompt, as the
        // check on seen.prompt shows.
        FolderChooser::choose(nullptr, {"Choose Backup Folder", "Choose", {}, "/tmp", true},
                              [&](std::optional<QString> folder) {
                                  called = true;
                                  result = folder;
                              });
        QVERIFY(!called); // answered later, like a real panel
        // QTRY_VERIFY runs the event loop until the callback fires or its timeout passes.
        QTRY_VERIFY(called);
        QCOMPARE(result.value(), QString("/media/DR_BACKUPS"));
        QCOMPARE(seen.prompt, QString("Choose"));
        // An answerer returning an empty optional acts as a cancel: the callback gets no value.
        FolderChooser::setAnswerer([](const FolderChooser::Request&) { return std::optional<QString>(); });
        called = false;
        FolderChooser::choose(nullptr, {}, [&](std::optional<QString> folder) {
            called = true;
            result = folder;
        });
        QTRY_VERIFY(called);
        QVERIFY(!result.has_value());
        FolderChooser::setAnswerer({});
    }

    void eventLogEntries() {
        TestEnvironment env;
        const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
        // An entry is the UTC time in ISO form with a trailing Z in brackets, a space, the message
        // and a newline.
        QCOMPARE(EventLog::entry("Dashboard load started context=x", when),
                 QString("[2026-03-04T05:06:07Z] Dashboard load started context=x\n"));
        // append names a file in the logs subfolder of the shared folder; appendTo below takes a
        // full path.
        EventLog::append("native-dashboard.log", "first");
        EventLog::append("native-dashboard.log", "second");
        QFile log(env.sharedDir() + "/logs/native-dashboard.log");
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = log.readAll().split('\n');
        // Each entry ends in a newline, so two entries split into three parts, the last one empty.
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].endsWith("] first"));
        QVERIFY(lines[1].endsWith("] second"));
        log.close();
        // Writing the log leaves the shared folder owner-only.
        QCOMPARE(fileMode(env.sharedDir()), 0700);

        // A log that exists but cannot be opened loses the entry; it is never replaced.
        const QString blocked = env.sharedDir() + "/logs/setup-detection.log";
        QDir().mkpath(blocked); // a folder in the file's place cannot be opened for writing
        EventLog::appendTo(blocked, "dropped");
        QVERIFY(QFileInfo(blocked).isDir());
    }

    // A cut value stays within its limit, keeps a prefix that ends on a whole character (UTF-8
    // sequences and surrogate pairs alike) and counts exactly the bytes it left out.
    void boundedTextCutsOnWholeCharacters_data() {
        // UTF-8 sizes are 1 byte for ASCII, 2 for é, 3 for the euro sign and 4 for the face, a
        // surrogate pair in UTF-16; each mixed group is 3+4+2+1 = 10 bytes, and the 0 to 3 leading
        // letters move cut points across different byte offsets.
        QTest::addColumn<QString>("text");
        const QString euro = QString::fromUtf8("\u20ac");
        const QString face = QString::fromUtf8("\U0001F600");
        QTest::newRow("ascii") << QString(5000, 'a');
        QTest::newRow("two-byte characters") << QString::fromUtf8("\u00e9").repeated(3000);
        QTest::newRow("three-byte characters") << euro.repeated(3000);
        QTest::newRow("surrogate pairs") << face.repeated(3000);
        for (int shift = 0; shift < 4; ++shift)
            QTest::addRow("mixed, shifted by %d", shift)
                << QString(shift, 'a') + (euro + face + "\u00e9x").repeated(900);
    }
    void boundedTextCutsOnWholeCharacters() {
        QFETCH(QString, text);
        const QByteArray utf8 = text.toUtf8();
        // utf8Size must match the real encoded size without building it differently.
        QCOMPARE(BoundedText::utf8Size(text), utf8.size());
        for (const qsizetype limit : {qsizetype(100), qsizetype(1001), qsizetype(4096)}) {
            const QString cut = BoundedText::cut(text, limit);
            QVERIFY2(cut.toUtf8().size() <= limit, qPrintable(QString::number(cut.toUtf8().size())));
            // The kept text never contains " <", so the last one starts the marker.
            const qsizetype marker = cut.lastIndexOf(" <");
            const QString kept = cut.first(marker);
            QVERIFY(text.startsWith(kept));
            // The kept prefix is never empty and never ends on a lone high surrogate, so no pair
            // is split.
            QVERIFY(kept.size() > 0 && !kept.back().isHighSurrogate());
            const qsizetype leftOut = utf8.size() - kept.toUtf8().size();
            // The marker counts UTF-8 bytes dropped: for 5000 ASCII letters with a k-byte kept
            // prefix it must report 5000 - k.
            QCOMPARE(cut.sliced(marker), " " + BoundedText::leftOut(leftOut));
            // Little more than the marker's room is given away.
            QVERIFY(limit - kept.toUtf8().size() <= 64 + 3);

            // cutBytes cuts raw UTF-8 and puts its separator before the marker; the kept bytes
            // must decode without error, so the cut fell on a character boundary.
            const QByteArray bytes = BoundedText::cutBytes(utf8, limit, '\n');
            QVERIFY(bytes.size() <= limit);
            const QByteArray keptBytes = bytes.first(bytes.lastIndexOf('\n'));
            QStringDecoder decoder(QStringDecoder::Utf8);
            const QString decoded = decoder.decode(keptBytes);
            QVERIFY(!decoder.hasError());
            QVERIFY(text.startsWith(decoded));
            QVERIFY(bytes.endsWith(BoundedText::leftOut(utf8.size() - keptBytes.size()).toUtf8()));
        }
        // At a limit equal to the whole size nothing is cut and no marker is added.
        QCOMPARE(BoundedText::cut(text, utf8.size()), text);
        QCOMPARE(BoundedText::cutBytes(utf8, utf8.size()), utf8);
    }

    void boundedLists() {
        const QString none = "<none>";
        // An empty list gives the placeholder unchanged.
        QCOMPARE(BoundedText::list({}, ", ", none), none);
        QCOMPARE(BoundedText::list({"a", "b"}, ", ", none), QString("a, b"));
        // The fourth argument is the total: one item shown out of 5 reads "and 4 more".
        QCOMPARE(BoundedText::list({"a"}, "; ", none, 5), QString("a; and 4 more"));
        QStringList many;
        for (int i = 0; i < 150; ++i)
            many.append(QString::number(i));
        // Only the first 100 items are joined; the other 50 are counted.
        QCOMPARE(BoundedText::list(many, ", ", none), many.first(100).join(", ") + ", and 50 more");
        // One huge item is cut, and the whole list stays within one value's bound.
        const QString joined = BoundedText::list({QString(3000000, 'n'), "b"}, ", ", none);
        QVERIFY(joined.toUtf8().size() <= BoundedText::valueLimit);
        QVERIFY(joined.contains(" more bytes not shown>"));

        // Items past the kept ones are counted without being made.
        BoundedText::List list;
        int made = 0;
        for (int i = 0; i < 1000; ++i)
            list.appendMade([&] { return QString::number(++made); });
        // appendMade calls its generator only while under listItemLimit; later items just raise
        // total.
        QCOMPARE(made, int(BoundedText::listItemLimit));
        QCOMPARE(list.total, 1000);
        // The made items are numbered 1 to 100, so the join ends with 100 and the 900 counted
        // ones.
        QVERIFY(list.joined(", ", none).endsWith(", 100, and 900 more"));
        QCOMPARE(BoundedText::List().joined(", ", none), none);
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    PlatformTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_platform.moc"
