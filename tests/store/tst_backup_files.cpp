/*
 * Tests NativeBackupFile::scan, the safe name spelling and the size and date texts against
 * fixtures built in temporary folders. makeFile builds simple fixtures through QFile. makeEntry
 * uses POSIX calls, so it can set nanosecond times, give links their own time, and make pipes and
 * names that are not valid UTF-8. referenceListing rebuilds the expected listing from QDirIterator
 * and QFileInfo, so the scan can be compared entry by entry. safeName is checked against a fixed
 * table, against the engine's Python rule run through runEngine, and against 20000 seeded random
 * names, with isSafeFileNamePart checking every result.
 */
#include "NativeBackupFile.h"
#include "NativeProjectLibrary.h"
#include "StoreTestSupport.h"

#include "TestPaths.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace StoreTest;

namespace {

// The shared fixture time; tests offset it with addSecs and addDays, so entries differ by known
// amounts.
const QDateTime base(QDate(2026, 3, 4), QTime(5, 6, 7));

// The modification time is set last because resizing the file updates it. Fails if opening,
// resizing or setting the time fails.
bool makeFile(const QString& path, qint64 size, const QDateTime& modified) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
        return false;
    return file.setFileTime(modified, QFileDevice::FileModificationTime);
}

// Runs a Python script with the engine's package importable (json and sys imported) and reads
// the JSON it prints.
QJsonArray runEngine(const QString& body, const QByteArray& input) {
    QProcess engine;
    // The engine folder arrives as argv[1] and is put first on sys.path, so kvb_engine is imported
    // from the source tree.
    const QString script = QStringLiteral("import json, sys\nsys.path.insert(0, sys.argv[1])\n") + body;
    // -B keeps Python from writing bytecode caches into the source tree.
    engine.start("/usr/bin/python3", {"-B", "-c", script, TestPaths::sourceDir() + "/engine"});
    if (!engine.waitForStarted())
        return {};
    engine.write(input);
    // Closing the write channel ends standard input, which the scripts read to the end; this is
    // needed even when input is empty.
    engine.closeWriteChannel();
    // A failed start, a run longer than 60 seconds or a non-zero exit all give an empty array,
    // which the callers' size checks then reject.
    if (!engine.waitForFinished(60000) || engine.exitCode() != 0) {
        qWarning() << engine.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(engine.readAllStandardOutput()).array();
}

// No "/", control, lone surrogate or bidi control, and not hidden.
bool isSafeFileNamePart(const QString& name) {
    // A leading dot is refused because the scan skips hidden entries, so such a name could never
    // be listed.
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        return false;
    // Works on UTF-16 units, so a character outside the basic plane is seen as two surrogate
    // halves; isValidUtf16 at the end refuses unpaired ones.
    for (const QChar unit : name) {
        const char16_t code = unit.unicode();
        if (code == u'/' || unit.category() == QChar::Other_Control || code == 0x061C || code == 0x200E ||
            code == 0x200F || (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069))
            return false;
    }
    return name.isValidUtf16();
}

QStringList names(const QList<NativeBackupFile>& files) {
    QStringList result;
    for (const NativeBackupFile& file : files)
        result.append(file.name);
    return result;
}

// One folder entry of a fixture: 'f' file, 'd' folder, 'b' broken link, 'l' link to a file,
// 'k' link to a folder, 'p' named pipe. Times are seconds and nanoseconds since the epoch.
struct Entry {
    QByteArray name;
    char kind = 'f';
    qint64 size = 0;
    qint64 seconds = 0;
    long nanoseconds = 0;
};

// UTIME_OMIT leaves the access time alone. AT_SYMLINK_NOFOLLOW sets a link's own time rather than
// its target's, which lets links carry a time of 1000 that differs from their targets.
bool setTime(const QByteArray& path, qint64 seconds, long nanoseconds) {
    const timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanoseconds}};
    return ::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// Uses byte paths and raw POSIX calls so names that do not decode can be created. Returns false
// when any step fails or the kind is unknown.
bool makeEntry(const QString& folder, const Entry& entry) {
    const QByteArray path = QFile::encodeName(folder) + '/' + entry.name;
    // Link targets sit beside the link under a name starting with a dot. That makes them hidden,
    // so the scan leaves them out, and they fail referenceListing's Main_ test.
    const QByteArray targetName = ".target-" + entry.name;
    const QByteArray target = QFile::encodeName(folder) + '/' + targetName;
    switch (entry.kind) {
    case 'f': {
        // ftruncate sets the size without writing data, so even the 1234567890123-byte fixture is
        // made quickly.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const bool sized = fd >= 0 && ::ftruncate(fd, entry.size) == 0;
        if (fd >= 0)
            ::close(fd);
        // The time is set after truncation, since truncating changes it.
        return sized && setTime(path, entry.seconds, entry.nanoseconds);
    }
    case 'd':
        return ::mkdir(path.constData(), 0755) == 0 && setTime(path, entry.seconds, entry.nanoseconds);
    case 'b':
        // The target never exists, and the link gets no time of its own, so both listings show it
        // without a date or size.
        return ::symlink("missing-target", path.constData()) == 0;
    case 'l':
    case 'k': {
        // Recursion makes the target as a file for 'l' or a folder for 'k', carrying the entry's
        // size and time.
        const bool made = makeEntry(folder, {targetName, entry.kind == 'l' ? 'f' : 'd', entry.size,
                                             entry.seconds, entry.nanoseconds});
        // The link's own time differs from its target's, which is the one shown.
        return made && ::symlink(target.constData(), path.constData()) == 0 && setTime(path, 1000, 0);
    }
    case 'p':
        // The pipe is only created, never opened, so nothing blocks here.
        return ::mkfifo(path.constData(), 0644) == 0 && setTime(path, entry.seconds, entry.nanoseconds);
    }
    return false;
}

// Expected attributes of one listed entry; an invalid modified means no date, and an empty size
// means no size.
struct Listed {
    QString name;
    QString path;
    QDateTime modified;
    std::optional<qint64> size;
};

// The listing as QDirIterator and QFileInfo give it, newest first with ties in listing order
// and undated entries last: what the scan showed before it read the folder itself.
QList<Listed> referenceListing(const QString& folder) {
    QList<Listed> listed;
    // System is needed so broken links and pipes are listed. Hidden entries stay out because
    // QDir::Hidden is not given.
    QDirIterator entries(folder, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        entries.next();
        const QString name = entries.fileName();
        // A plain prefix test, enough here because every fixture meant to be listed starts with
        // Main_ and none uses the safe-name or decomposed forms.
        if (!name.startsWith("Main_") || !name.endsWith(".backup"))
            continue;
        const QFileInfo info = entries.fileInfo();
        Listed entry{name, entries.filePath(), {}, {}};
        // exists() follows links, so a broken link stays undated and sizeless. A link to a folder
        // gets a date but, like a folder, no size.
        if (info.exists()) {
            entry.modified = info.lastModified();
            if (!info.isDir())
                entry.size = info.size();
        }
        listed.append(entry);
    }
    // Stable sort keeps listing order for equal times. An undated a never comes first, and an
    // undated b comes after any dated a, so undated entries gather at the end in listing order.
    std::stable_sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
        if (!a.modified.isValid())
            return false;
        return !b.modified.isValid() || a.modified > b.modified;
    });
    return listed;
}

} // namespace

// Lets QTest carry a QList<Entry> as a data column.
Q_DECLARE_METATYPE(QList<Entry>)

class BackupFilesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // US English fixes the size and date texts the checks expect. Setting TZ and then calling
        // tzset makes the C library reread the zone.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // An offset of hours and minutes that changes with the season shows any slip between
        // the stored instant and the shown local time.
        qputenv("TZ", "Pacific/Chatham");
        ::tzset();
    }

    // A text that is not a path, an empty string, a file's path and a missing path all give empty
    // lists. The last check shows the same folder does hold a matching file.
    void destinationsWithoutFiles() {
        QTemporaryDir dir;
        QVERIFY(makeFile(dir.filePath("Main_a.backup"), 1, base));
        QVERIFY(NativeBackupFile::scan("Main", "Not selected").isEmpty());
        QVERIFY(NativeBackupFile::scan("Main", "").isEmpty());
        QVERIFY(NativeBackupFile::scan("Main", dir.filePath("Main_a.backup")).isEmpty());
        QVERIFY(NativeBackupFile::scan("Main", dir.filePath("missing")).isEmpty());
        QCOMPARE(NativeBackupFile::scan("Main", dir.path()).size(), 1);
    }

    // Each row gives a library name, the files to create and the names the scan should return.
    void matching_data() {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("name, extension, case and hidden entries")
            << "Main" << QStringList{"Main_a.backup", "Main_b.backup.tmp", "Mainframe_c.backup",
                                     "main_d.backup", ".Main_e.backup",    "Main_f.BACKUP"}
            << QStringList{"Main_a.backup"};
        // A library name that is not safe also matches files spelled with its safe form, here
        // Media_01_Main; the other file lacks the Main part.
        QTest::newRow("safe name form")
            << "Media 01/Main" << QStringList{"Media_01_Main_20260304_050607.backup", "Media_01_x.backup"}
            << QStringList{"Media_01_Main_20260304_050607.backup"};
        // When the safe form falls back to database, both the raw name and database match, but a
        // bare leading underscore does not.
        QTest::newRow("both forms") << "***" << QStringList{"***_1.backup", "database_2.backup", "_3.backup"}
                                    << QStringList{"***_1.backup", "database_2.backup"};
        // The precomposed and decomposed spellings of a name count as the same name.
        QTest::newRow("decomposed spelling of the name")
            << QString::fromUtf8("Caf\u00e9") << QStringList{QString::fromUtf8("Cafe\u0301_1.backup")}
            << QStringList{QString::fromUtf8("Cafe\u0301_1.backup")};
        // Matching works on whole characters: an underscore that a following mark joins with is
        // not the separator.
        QTest::newRow("underscore joined with a mark is another character")
            << "Main"
            << QStringList{QString::fromUtf8("Main_\u0301x.backup"), QString::fromUtf8("Main_x\u0301.backup")}
            << QStringList{QString::fromUtf8("Main_x\u0301.backup")};
        QTest::newRow("extension dot joined with a mark")
            << "Main" << QStringList{QString::fromUtf8("Main_x.\u0301backup")} << QStringList();
    }

    // File i is made i seconds before base, so each row's expected list, written in creation
    // order, is also newest first.
    void matching() {
        QFETCH(QString, library);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        for (qsizetype i = 0; i < entries.size(); ++i)
            QVERIFY(makeFile(dir.filePath(entries[i]), 1, base.addSecs(-i)));
        QCOMPARE(names(NativeBackupFile::scan(library, dir.path())), expected);
    }

    void orderAndAttributes() {
        QTemporaryDir dir;
        QVERIFY(makeFile(dir.filePath("Main_old.backup"), 10, base.addDays(-2)));
        QVERIFY(makeFile(dir.filePath("Main_new.backup"), 1500, base));
        QVERIFY(makeFile(dir.filePath("Main_same1.backup"), 1, base.addDays(-1)));
        QVERIFY(makeFile(dir.filePath("Main_same2.backup"), 1, base.addDays(-1)));
        QVERIFY(makeFile(dir.filePath("Main_same3.backup"), 1, base.addDays(-1)));
        // A link to the nonexistent gone has neither date nor size, so it must sort last.
        QVERIFY(QFile::link(dir.filePath("gone"), dir.filePath("Main_undated.backup")));
        QVERIFY(QDir(dir.path()).mkdir("Main_folder.backup"));
        // The folder is three days older than base, older than every file, which fixes it at index
        // 5 of the 7. Flag 0 would follow a link, but this is a real folder.
        const timespec times[2] = {{0, UTIME_OMIT}, {base.addDays(-3).toSecsSinceEpoch(), 0}};
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(dir.filePath("Main_folder.backup")).constData(),
                            times, 0) == 0);

        const QList<NativeBackupFile> files = NativeBackupFile::scan("Main", dir.path());
        QStringList listed;
        // The three equal times must keep the order in which the folder lists them, read here
        // rather than assumed to be alphabetical.
        QDirIterator it(dir.path(), QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            const QString name = QFileInfo(it.next()).fileName();
            if (name.startsWith("Main_same"))
                listed.append(name);
        }
        const QStringList order = names(files);
        QCOMPARE(order.first(), QString("Main_new.backup"));
        QCOMPARE(order.size(), 7);
        QStringList same;
        for (const QString& name : order) {
            if (name.startsWith("Main_same"))
                same.append(name);
        }
        QCOMPARE(same, listed);
        // Traced order: new at index 0, the three same files at indexes 1 to 3, then old (two days
        // back), folder (three days back) and the undated link.
        QCOMPARE(order.mid(4), (QStringList{"Main_old.backup", "Main_folder.backup", "Main_undated.backup"}));

        const NativeBackupFile& newest = files.first();
        QCOMPARE(newest.url(), QUrl::fromLocalFile(dir.filePath("Main_new.backup")));
        QCOMPARE(newest.modifiedAt, std::optional<QDateTime>(base));
        QCOMPARE(newest.sizeBytes, std::optional<qint64>(1500));
        // Decimal units: 1500 bytes shows as 1.5 kB.
        QCOMPARE(newest.sizeDisplay(), QString("1.5 kB"));
        QVERIFY(newest.dateDisplay().startsWith("Mar 4, 2026"));
        QVERIFY(newest.dateDisplay().contains("5:06"));
        const NativeBackupFile& undated = files.last();
        QCOMPARE(undated.dateDisplay(), QString("Unknown"));
        QCOMPARE(undated.sizeDisplay(), QString("Unknown"));
        const NativeBackupFile& folder = files.at(order.indexOf("Main_folder.backup"));
        QVERIFY(folder.modifiedAt.has_value());
        // A folder has a date but no byte size.
        QCOMPARE(folder.sizeBytes, std::nullopt);

        // Every scan draws new identities.
        QVERIFY(NativeBackupFile::scan("Main", dir.path()).first().id != newest.id);
    }

    void sameListingAsFileInfo_data() {
        QTest::addColumn<QList<Entry>>("entries");
        QTest::addColumn<QString>("folderSuffix");
        const qint64 day = 1772600767; // 2026-03-04, a Chatham summer day
        // Sizes run from zero to terabyte scale. d is 200 days earlier, across an offset change of
        // the zone. a, b and e share a time, so their order tests ties. Other_f and the .tmp file
        // must be left out.
        QTest::newRow("sizes, seasons and ties in listing order")
            << QList<Entry>{{"Main_a.backup", 'f', 0, day},
                            {"Main_b.backup", 'f', 999, day},
                            {"Main_c.backup", 'f', 1500, day + 3600},
                            {"Main_d.backup", 'f', 1234567890123, day - 200 * 86400},
                            {"Main_e.backup", 'f', 1, day},
                            {"Other_f.backup", 'f', 5, day + 7200},
                            {"Main_g.backup.tmp", 'f', 5, day}}
            << QString();
        // These times differ only in the fraction of a second; the order and the milliseconds must
        // match what QFileInfo reports.
        QTest::newRow("fractions of a second")
            << QList<Entry>{{"Main_ns1.backup", 'f', 1, day, 999999},
                            {"Main_ns2.backup", 'f', 2, day, 1},
                            {"Main_ms.backup", 'f', 3, day, 1000000},
                            {"Main_late.backup", 'f', 4, day, 999999999}}
            << QString();
        // Times at zero, just before it, the most negative 32-bit second count and a count beyond
        // the 32-bit range.
        QTest::newRow("epoch, before it and far ahead")
            << QList<Entry>{{"Main_zero.backup", 'f', 1, 0, 0},
                            {"Main_zero_us.backup", 'f', 1, 0, 500000},
                            {"Main_one_ms.backup", 'f', 1, 0, 1000000},
                            {"Main_minus.backup", 'f', 1, -1, 0},
                            {"Main_minus_half.backup", 'f', 1, -2, 500000000},
                            {"Main_1901.backup", 'f', 1, -2147483648LL},
                            {"Main_2200.backup", 'f', 1, 7258118400LL}}
            << QString();
        // The entry's kind decides whether it has a date and a size; the hidden file must not be
        // listed.
        QTest::newRow("entries without a size or a date")
            << QList<Entry>{{"Main_folder.backup", 'd', 0, day - 10},
                            {"Main_broken.backup", 'b'},
                            {"Main_link.backup", 'l', 77, day - 20},
                            {"Main_folder_link.backup", 'k', 0, day - 30},
                            {"Main_pipe.backup", 'p', 0, day - 40},
                            {".Main_hidden.backup", 'f', 1, day}}
            << QString();
        // The first name's bytes do not decode as UTF-8. The folder is given with a trailing
        // slash, which must not change the listed paths.
        QTest::newRow("name that is not UTF-8, folder given with a slash")
            << QList<Entry>{{"Main_\xff\xfe.backup", 'f', 12, day}, {"Main_ok.backup", 'f', 13, day - 1}}
            << QString("/");
    }

    void sameListingAsFileInfo() {
        QFETCH(QList<Entry>, entries);
        QFETCH(QString, folderSuffix);
        QTemporaryDir dir;
        // QTemporaryDir cannot remove names that do not decode.
        const auto removeEntries = qScopeGuard([&] {
            for (const Entry& entry : entries)
                ::unlink((QFile::encodeName(dir.path()) + '/' + entry.name).constData());
        });
        for (const Entry& entry : entries)
            QVERIFY2(makeEntry(dir.path(), entry), entry.name.constData());
        const QString folder = dir.path() + folderSuffix;

        // The reference is built from the same folder text, trailing slash included.
        const QList<Listed> expected = referenceListing(folder);
        const QList<NativeBackupFile> files = NativeBackupFile::scan("Main", folder);
        QCOMPARE(files.size(), expected.size());
        for (qsizetype i = 0; i < files.size(); ++i) {
            const NativeBackupFile& file = files.at(i);
            const Listed& listed = expected.at(i);
            QCOMPARE(file.name, listed.name);
            QCOMPARE(file.url(), QUrl::fromLocalFile(listed.path));
            QCOMPARE(file.modifiedAt.has_value(), listed.modified.isValid());
            if (file.modifiedAt)
                QCOMPARE(file.modifiedAt->toMSecsSinceEpoch(), listed.modified.toMSecsSinceEpoch());
            QCOMPARE(file.dateDisplay(),
                     listed.modified.isValid() ? NativeBackupFile::formatDate(listed.modified) : "Unknown");
            QCOMPARE(file.sizeBytes, listed.size);
            QCOMPARE(file.sizeDisplay(),
                     listed.size ? NativeBackupFile::formatByteCount(*listed.size) : "Unknown");
        }
        // Adjacent entries of one scan must have distinct ids.
        for (qsizetype i = 1; i < files.size(); ++i)
            QVERIFY(files.at(i).id != files.at(i - 1).id);
    }

    void safeName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blank and slash") << "Media 01/Main"
                                         << "Media_01_Main";
        // Underscores are trimmed from both ends; dashes and dots there are kept.
        QTest::newRow("underscores trimmed") << "__x__"
                                             << "x";
        // When nothing usable is left, the name becomes database.
        QTest::newRow("nothing left") << "***"
                                      << "database";
        QTest::newRow("empty") << ""
                               << "database";
        QTest::newRow("dash and dot kept at the ends") << "-a.b-"
                                                       << "-a.b-";
        QTest::newRow("letters and digits of any script")
            << QString::fromUtf8("Caf\u00e9 \u03a9\u0663") << QString::fromUtf8("Caf\u00e9_\u03a9\u0663");
        // A letter and its combining mark stay together as one character. The ! becomes an
        // underscore, which is then trimmed from the end.
        QTest::newRow("decomposed letter stays whole")
            << QString::fromUtf8("Cafe\u0301!") << QString::fromUtf8("Cafe\u0301");
        // A character outside the basic plane and a two-symbol flag each become a single
        // underscore.
        QTest::newRow("symbol outside the basic plane is one character")
            << QString::fromUtf8("a\U0001F44Db") << "a_b";
        QTest::newRow("flag is one character") << QString::fromUtf8("a\U0001F1E9\U0001F1EAb") << "a_b";
        // A dash carrying a mark is no plain dash, so it becomes an underscore.
        QTest::newRow("dash with a mark is not a dash") << QString::fromUtf8("a-\u0301b") << "a_b";
    }

    void safeName() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(NativeBackupFile::safeName(name), expected);
    }

    // One table of names for the application and the engine (the engine's suite reads it too);
    // the engine's rule is also run here on every name, so both spell backup files alike.
    void safeNameSharedWithTheEngine() {
        QFile cases(TestPaths::supportFile("safe_names.json"));
        QVERIFY(cases.open(QIODevice::ReadOnly));
        const QJsonArray rows = QJsonDocument::fromJson(cases.readAll()).array();
        // Requiring at least 40 rows makes an emptied or cut-short table fail instead of passing
        // with nothing checked.
        QVERIFY(rows.size() >= 40);
        QJsonArray names;
        for (const QJsonValue& row : rows)
            names.append(row.toObject().value("name"));

        // The names reach Python as compact JSON on standard input, read as bytes and decoded as
        // UTF-8.
        const QJsonArray engineNames =
            runEngine("from kvb_engine.values import safe_name\n"
                      "names = json.loads(sys.stdin.buffer.read().decode('utf-8'))\n"
                      "print(json.dumps([safe_name(n) for n in names]))\n",
                      QJsonDocument(names).toJson(QJsonDocument::Compact));
        QCOMPARE(engineNames.size(), rows.size());

        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QJsonObject row = rows.at(i).toObject();
            const QString name = row.value("name").toString();
            const QString ours = NativeBackupFile::safeName(name);
            // Each row must agree with the table, with the engine and with the file name rule; the
            // row's case label is the failure message.
            QVERIFY2(ours == row.value("safe").toString(), qPrintable(row.value("case").toString()));
            QVERIFY2(ours == engineNames.at(i).toString(), qPrintable(row.value("case").toString()));
            QVERIFY2(isSafeFileNamePart(ours), qPrintable(row.value("case").toString()));
        }
    }

    // Names drawn with a fixed seed from the kinds of characters where the rules can part:
    // joiners before anything, marks, controls, bidi controls, lone surrogates, emoji, flags,
    // blanks and dots at the ends. The engine reads them from JSON as it reads the
    // configuration, trims them and spells them; the application does the same here.
    void safeNamesAgreeOnDrawnNames() {
        const QJsonArray drawn = runEngine(
            "import random\n"
            "from kvb_engine.values import safe_name, trimmed\n"
            "pool = list('aZ9-_./ \\\\:!') + ['\\u200d', '\\u0301', '\\u093f', '\\u20dd', '\\ufe0f', "
            "'\\x00',\n"
            "    '\\n', '\\r', '\\x1b', '\\x1c', '\\x1f', '\\x7f', '\\x85', '\\x9b', '\\xa0', '\\u2028', "
            "'\\u3000',\n"
            "    '\\u061c', '\\u200e', '\\u200f', '\\u202a', '\\u202e', '\\u2066', '\\u2069', '\\ud800', "
            "'\\udbff',\n"
            "    '\\udc00', '\\ud83d', '\\ude00', '\\U0001f600', '\\U0001f3fd', '\\U0001f1e9', "
            "'\\U0001f1ea',\n"
            "    '\\u00e9', '\\u05d0', '\\u0627', '\\u0663', '\\u0e01', '\\u1100', '\\u1161', '\\u65e5', "
            "'\\ufffd',\n"
            "    '\\u2603', '\\U00010400']\n"
            "rng = random.Random(7)\n"
            "names = [''.join(rng.choice(pool) for _ in range(rng.randint(0, 12))) for _ in range(20000)]\n"
            "# What the configuration file can carry: a lone high and low surrogate written one\n"
            "# after the other read back as one pair.\n"
            "names = json.loads(json.dumps(names))\n"
            "print(json.dumps([[n, trimmed(n), safe_name(trimmed(n))] for n in names]))\n",
            {});
        QCOMPARE(drawn.size(), 20000);
        int differences = 0;
        for (const QJsonValue& value : drawn) {
            const QJsonArray row = value.toArray();
            const QString name = row.at(0).toString();
            // QString::trimmed must remove what the engine's trimmed removes, and its result goes
            // into safeName as it does in the engine.
            const QString trimmed = name.trimmed();
            const QString safe = NativeBackupFile::safeName(trimmed);
            const bool same = trimmed == row.at(1).toString() && safe == row.at(2).toString();
            // Every difference is counted, but only the first five are printed.
            if (!same && ++differences <= 5)
                qWarning() << "differs:" << name << trimmed << safe << row.at(1).toString()
                           << row.at(2).toString();
            // Each result must be a usable file name part, even when the two sides differ.
            QVERIFY2(isSafeFileNamePart(safe), qPrintable(safe));
        }
        QCOMPARE(differences, 0);
    }

    // One byte is singular and counts below 1000 stay whole. From 1000 up, one decimal is shown in
    // kB, MB or GB; for example, 1234567 becomes 1.2 MB.
    void byteCounts_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << qint64(0) << "0 bytes";
        QTest::newRow("one") << qint64(1) << "1 byte";
        QTest::newRow("below a kilobyte") << qint64(999) << "999 bytes";
        QTest::newRow("decimal kilobytes") << qint64(1500) << "1.5 kB";
        QTest::newRow("megabytes") << qint64(1234567) << "1.2 MB";
        QTest::newRow("gigabytes") << qint64(1234567890) << "1.2 GB";
    }

    void byteCounts() {
        QFETCH(qint64, bytes);
        QFETCH(QString, expected);
        QCOMPARE(NativeBackupFile::formatByteCount(bytes), expected);
    }

    // The padded name and folder still find Sales_1.backup, so the library trims both before
    // scanning.
    void libraryScansItsDestination() {
        QTemporaryDir dir;
        QVERIFY(makeFile(dir.filePath("Sales_1.backup"), 5, base));
        const QJsonObject entry{{"dbname", " Sales "}, {"backup_dir", " " + dir.path() + " "}};
        const NativeProjectLibrary library(0, NativeProjectLibrarySource(entry));
        QCOMPARE(names(library.backupHistory), QStringList{"Sales_1.backup"});
    }

    // The engine names the backups of ".hidden" and "../x" without the leading dots, so the
    // scan, which skips hidden entries, lists them.
    void backupsOfNamesBeginningWithADotAreListed() {
        QTemporaryDir dir;
        QVERIFY(makeFile(dir.filePath("hidden_1.backup"), 5, base));
        QVERIFY(makeFile(dir.filePath(".hidden_2.backup"), 5, base));
        QVERIFY(makeFile(dir.filePath("x_3.backup"), 5, base));
        // .hidden_2.backup stays out: it is hidden, and the spelled name has no leading dot.
        QCOMPARE(names(NativeBackupFile::scan(".hidden", dir.path())), QStringList{"hidden_1.backup"});
        QCOMPARE(names(NativeBackupFile::scan("../x", dir.path())), QStringList{"x_3.backup"});
    }
};

QTEST_GUILESS_MAIN(BackupFilesTest)
#include "tst_backup_files.moc"
