/*
 * Checks, with Qt Test, how NativeProjectLibrary turns backup settings, status text, history and a
 * destination path into the labels, tones, flags, dates and durations it reports. Two helpers
 * build a library or a backup file that holds only the fields a case needs. Each `_data` slot
 * fills a table whose columns the matching slot fetches row by row. initTestCase must run first:
 * it fixes the locale and creates a temporary folder holding one regular file, which the
 * destination cases use as a real folder and as a non-folder path.
 */
#include "NativeProjectLibrary.h"
#include "StoreTestSupport.h"
#include "Unprivileged.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

using namespace StoreTest;

namespace {

// Builds a library named "Main" with a 02:00 backup time, so status rows differ only in status,
// error and destination.
NativeProjectLibrary libraryWith(const QString& status, const QString& error, const QString& destination) {
    NativeProjectLibrary library;
    library.name = "Main";
    library.backupTime = "02:00";
    library.lastBackupStatus = status;
    library.lastBackupError = error;
    library.backupDestination = destination;
    return library;
}

// Either value may be absent, which lets the history test reach the "Unknown" fallbacks.
NativeBackupFile backupFile(const std::optional<QDateTime>& modified, const std::optional<qint64>& size) {
    NativeBackupFile file;
    file.name = "Main_1.backup";
    file.modifiedAt = modified;
    file.sizeBytes = size;
    return file;
}

} // namespace

// m_dir lives as long as the test object, so the folder and its file stay in place for every slot
// and are removed when the object is destroyed.
class DisplayRulesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase() {
        // Fixing the default locale keeps number and time formatting, such as "1.5 kB" or "2:00",
        // the same on every machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // This regular file is the non-folder destination used by the "success into a file",
        // "regular file" and "missing under a file" rows.
        QVERIFY(writeFile(m_dir.filePath("file"), "x"));
        // Other users must be able to reach paths inside the temporary folder, or the unprivileged
        // destination checks could not run.
        Unprivileged::openPathForOthers(m_dir.path());
    }

    // Rows show that the label, the tone, the running flag and the failure flag are judged
    // separately: one status can give attention in one of them and not in another.
    void status_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("failure");
        const QString folder = m_dir.path();
        QTest::newRow("started") << "Backup started"
                                 << "" << folder << "Backup Running"
                                 << "info" << true << false;
        // Capital letters still turn the label and tone to attention, yet hasBackupFailure is
        // expected to stay false for this status.
        QTest::newRow("failed in capitals") << "FAILED: disk full"
                                            << "" << folder << "Needs Attention"
                                            << "attention" << false << true;
        // A successful status still needs attention when no destination is set; the failure flag
        // stays false because nothing failed.
        QTest::newRow("success without destination") << "success"
                                                     << ""
                                                     << "Not selected"
                                                     << "Needs Attention"
                                                     << "attention" << false << false;
        QTest::newRow("success into a file") << "success"
                                             << "" << m_dir.filePath("file") << "Needs Attention"
                                             << "attention" << false << false;
        // A running backup keeps the "Backup Running" label even with an error, while the tone and
        // the failure flag follow the error.
        QTest::newRow("running with an error") << "running"
                                               << "boom" << folder << "Backup Running"
                                               << "attention" << true << true;
        QTest::newRow("nothing yet") << ""
                                     << "" << folder << "Ready"
                                     << "success" << false << false;
        QTest::newRow("ok with an error") << "ok"
                                          << "boom" << folder << "Ready"
                                          << "attention" << false << true;
        // "broken" contains "ok" inside the word, yet it must behave exactly like an empty status.
        QTest::newRow("ok inside another word") << "broken"
                                                << "" << folder << "Ready"
                                                << "success" << false << false;
        // An error of one space still counts as a failure, so whitespace alone is not treated as
        // "no error".
        QTest::newRow("blank error counts") << ""
                                            << " " << folder << "Needs Attention"
                                            << "attention" << false << true;
    }

    void status() {
        QFETCH(QString, status);
        QFETCH(QString, error);
        QFETCH(QString, destination);
        QFETCH(QString, label);
        QFETCH(QString, tone);
        QFETCH(bool, running);
        QFETCH(bool, failure);
        const NativeProjectLibrary library = libraryWith(status, error, destination);
        QCOMPARE(library.statusLabel(), label);
        // logName turns the tone into text, so rows can give tones as plain strings.
        QCOMPARE(NativeDashboardTones::logName(library.statusTone()), tone);
        QCOMPARE(library.isBackupRunning(), running);
        QCOMPARE(library.hasBackupFailure(), failure);
    }

    // Intervals of 30 or 31 days both count as monthly, and a zero or negative interval falls back
    // to the daily label.
    void scheduleLabel_data() {
        QTest::addColumn<qint64>("interval");
        QTest::addColumn<QString>("expected");
        QTest::newRow("thirty days") << qint64(2592000) << "Monthly at 07:30";
        QTest::newRow("thirty-one days") << qint64(2678400) << "Monthly at 07:30";
        QTest::newRow("week") << qint64(604800) << "Weekly at 07:30";
        QTest::newRow("day") << qint64(86400) << "Daily at 07:30";
        QTest::newRow("zero") << qint64(0) << "Daily at 07:30";
        QTest::newRow("negative") << qint64(-604800) << "Daily at 07:30";
    }

    void scheduleLabel() {
        QFETCH(qint64, interval);
        QFETCH(QString, expected);
        NativeProjectLibrary library;
        library.intervalSeconds = interval;
        library.backupTime = "07:30";
        QCOMPARE(library.scheduleLabel(), expected);
    }

    // The steps share one library and build on each other, so their order matters: each later
    // check depends on the fields set before it.
    void historyDisplays() {
        NativeProjectLibrary library = libraryWith("", "", m_dir.path());
        QCOMPARE(library.backupEventSignature(), QString());
        QCOMPARE(library.lastBackupDisplay(), QString("Not yet"));
        QCOMPARE(library.sizeDisplay(), QString("Not available"));
        QCOMPARE(library.backupCountLabel(), QString("0 Backups"));

        // With only a status time set, that time is shown as the last backup.
        library.lastBackupStatusAt = "2026-03-04 05:00";
        QCOMPARE(library.lastBackupDisplay(), QString("2026-03-04 05:00"));
        // Once a finished time exists, it replaces the status time in the display.
        library.lastBackupFinished = "2026-03-04 05:06";
        QCOMPARE(library.lastBackupDisplay(), QString("2026-03-04 05:06"));
        library.lastBackupStatus = "ok";
        // The signature joins name, status, status time, finished time, an empty field and the
        // history count with "|"; the count here is 0 because the history is empty.
        QCOMPARE(library.backupEventSignature(), QString("Main|ok|2026-03-04 05:00|2026-03-04 05:06||0"));

        const QDateTime modified(QDate(2026, 3, 4), QTime(5, 6));
        library.backupHistory = {backupFile(modified, 1500)};
        // When a history exists, the first entry's date display replaces both status times.
        QCOMPARE(library.lastBackupDisplay(), library.backupHistory.first().dateDisplay());
        QCOMPARE(library.sizeDisplay(), QString("1.5 kB"));
        QCOMPARE(library.backupCountLabel(), QString("1 Backup"));
        QVERIFY(library.backupEventSignature().endsWith("|1"));

        // The new undated, unsized entry goes first. Both displays then say "Unknown", even though
        // the second entry has a date and a size.
        library.backupHistory.prepend(backupFile(std::nullopt, std::nullopt));
        QCOMPARE(library.lastBackupDisplay(), QString("Unknown"));
        QCOMPARE(library.sizeDisplay(), QString("Unknown"));
        QCOMPARE(library.backupCountLabel(), QString("2 Backups"));

        NativeProjectLibrary filesOnly = libraryWith("", "", m_dir.path());
        filesOnly.backupHistory = {backupFile(modified, 1)};
        // Without status fields, only the name and the history count are filled in, which leaves
        // four empty fields between them.
        QCOMPARE(filesOnly.backupEventSignature(), QString("Main|||||1"));
    }

    // Expected results are Berlin wall-clock times with their offsets: +01:00 in winter and +02:00
    // in summer. This makes the handling of clock changes show up in the compared string.
    void nextRunDate_data() {
        QTest::addColumn<qint64>("interval");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("expected");
        const qint64 daily = 86400, weekly = 604800, monthly = 2592000;
        QTest::newRow("daily, just before") << daily << "02:00"
                                            << "2026-03-04T01:59:00"
                                            << "2026-03-04T02:00:00+01:00";
        QTest::newRow("daily, exactly at") << daily << "02:00"
                                           << "2026-03-04T02:00:00"
                                           << "2026-03-05T02:00:00+01:00";
        // 01:30 comes before the spring jump, so the run keeps the winter offset.
        QTest::newRow("daily, before the spring change") << daily << "01:30"
                                                         << "2026-03-28T12:00:00"
                                                         << "2026-03-29T01:30:00+01:00";
        // The run stays at 04:00 local time on the day of the change instead of moving by a fixed
        // 24 hours.
        QTest::newRow("daily, wall clock kept across the change") << daily << "04:00"
                                                                  << "2026-03-28T12:00:00"
                                                                  << "2026-03-29T04:00:00+02:00";
        // 02:30 does not exist on the day of the change, so the run is expected at 03:30 summer
        // time, shifted by the skipped hour.
        QTest::newRow("daily, time skipped by the change, day before") << daily << "02:30"
                                                                       << "2026-03-28T12:00:00"
                                                                       << "2026-03-29T03:30:00+02:00";
        QTest::newRow("daily, time skipped by the change, same day") << daily << "02:30"
                                                                     << "2026-03-29T01:00:00"
                                                                     << "2026-03-29T03:30:00+02:00";
        // Once the shifted run time has passed, the next run returns to 02:30 on the following
        // day.
        QTest::newRow("daily, after the skipped time") << daily << "02:30"
                                                       << "2026-03-29T03:45:00"
                                                       << "2026-03-30T02:30:00+02:00";
        QTest::newRow("daily, autumn change") << daily << "04:00"
                                              << "2026-10-24T12:00:00"
                                              << "2026-10-25T04:00:00+01:00";
        // Monthly runs fall on the first of a month. If the reference time is on the first and
        // before the run time, the run is that same day.
        QTest::newRow("monthly, first before the time") << monthly << "02:00"
                                                        << "2026-03-01T01:00:00"
                                                        << "2026-03-01T02:00:00+01:00";
        QTest::newRow("monthly, first after the time") << monthly << "02:00"
                                                       << "2026-03-01T03:00:00"
                                                       << "2026-04-01T02:00:00+02:00";
        QTest::newRow("monthly, later day") << monthly << "02:00"
                                            << "2026-03-15T10:00:00"
                                            << "2026-04-01T02:00:00+02:00";
        // A 31-day interval is also treated as monthly and rolls over into the next year.
        QTest::newRow("thirty-one days, year end") << qint64(2678400) << "02:00"
                                                   << "2026-12-15T10:00:00"
                                                   << "2027-01-01T02:00:00+01:00";
        // Weekly runs fall on the following Monday, as the Wednesday and Sunday rows both show.
        QTest::newRow("weekly, Wednesday") << weekly << "02:00"
                                           << "2026-03-04T10:00:00"
                                           << "2026-03-09T02:00:00+01:00";
        QTest::newRow("weekly, Monday before the time") << weekly << "02:00"
                                                        << "2026-03-09T01:00:00"
                                                        << "2026-03-09T02:00:00+01:00";
        QTest::newRow("weekly, Sunday") << weekly << "02:00"
                                        << "2026-03-08T10:00:00"
                                        << "2026-03-09T02:00:00+01:00";
        // A time that cannot be read, an hour above 23 or a time with three parts gives no run
        // date at all.
        QTest::newRow("unreadable time") << daily << "x"
                                         << "2026-03-04T10:00:00"
                                         << "none";
        QTest::newRow("hour out of range") << daily << "25:00"
                                           << "2026-03-04T10:00:00"
                                           << "none";
        QTest::newRow("three pieces") << daily << "01:02:03"
                                      << "2026-03-04T10:00:00"
                                      << "none";
    }

    // Start times are built directly in the Berlin zone. Results are converted back to Berlin
    // before ISO formatting, which keeps the offset in the text.
    void nextRunDate() {
        QFETCH(qint64, interval);
        QFETCH(QString, time);
        QFETCH(QString, from);
        QFETCH(QString, expected);
        const QTimeZone berlin("Europe/Berlin");
        // Fails early if the system has no Berlin zone data, rather than comparing against the
        // wrong offsets.
        QVERIFY(berlin.isValid());
        NativeProjectLibrary library;
        library.intervalSeconds = interval;
        library.backupTime = time;
        const QDateTime start(QDate::fromString(from.left(10), Qt::ISODate),
                              QTime::fromString(from.mid(11), Qt::ISODate), berlin);
        QVERIFY(start.isValid());
        const std::optional<QDateTime> next = library.nextRunDate(start, berlin);
        QCOMPARE(next ? next->toTimeZone(berlin).toString(Qt::ISODate) : QString("none"), expected);
    }

    // Relies on the 02:00 backup time set by libraryWith.
    void nextBackupDisplay() {
        NativeProjectLibrary library = libraryWith("", "", m_dir.path());
        const QDateTime today(QDate::currentDate(), QTime(1, 0));
        // From 01:00 today, the 02:00 run is still ahead, so the display starts with "Today".
        QVERIFY(library.nextBackupDisplay(today).startsWith("Today "));
        QVERIFY(library.nextBackupDisplay(today).contains("2:00"));
        // At 03:00 today's slot has passed, so the next run is tomorrow.
        QVERIFY(library.nextBackupDisplay(today.addSecs(7200)).startsWith("Tomorrow "));
        // A run date about forty days from the reference time gets a plain absolute date instead
        // of a relative word.
        const QDateTime far = library.nextRunDate(today.addDays(-40)).value();
        QCOMPARE(NativeProjectLibrary::formatRelativeDate(far, today), NativeBackupFile::formatDate(far));
        // If the time cannot be read there is no run date, so the schedule label is shown instead.
        library.backupTime = "x";
        QCOMPARE(library.nextBackupDisplay(today), QString("Daily at x"));
        // Paused automation overrides every other display.
        library.isAutomationEnabled = false;
        QCOMPARE(library.nextBackupDisplay(today), QString("Automation paused"));
    }

    // Rows show rounding to the nearest second with halves rounding up: 59.5 becomes "1:00 min".
    // Below 60 s the text is "sec", below 3600 s it is m:ss "min", and above that it is h:mm "h"
    // with the seconds dropped, so 3659 gives "1:00 h".
    void formatDuration_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("below half") << 59.4 << "59 sec";
        QTest::newRow("half rounds up") << 59.5 << "1:00 min";
        QTest::newRow("minutes") << 65.0 << "1:05 min";
        QTest::newRow("last minute") << 3599.0 << "59:59 min";
        QTest::newRow("an hour") << 3600.0 << "1:00 h";
        QTest::newRow("seconds dropped") << 3659.0 << "1:00 h";
        // 90061 s is 25 h 1 min 1 s; hours are not folded into days.
        QTest::newRow("a day and more") << 90061.0 << "25:01 h";
        // Negative values, including negative infinity, clamp to "0 sec". NaN, positive infinity
        // and values too large for a 64-bit integer give "Unknown".
        QTest::newRow("negative") << -3.0 << "0 sec";
        QTest::newRow("small negative") << -0.4 << "0 sec";
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "Unknown";
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "Unknown";
        QTest::newRow("negative infinity") << -std::numeric_limits<double>::infinity() << "0 sec";
        QTest::newRow("beyond 64 bits") << 1e300 << "Unknown";
        // 9.2e18 s is 2555555555555555 h with 2000 s left over, which is 33 min 20 s, shown as
        // ":33".
        QTest::newRow("largest that fits") << 9.2e18 << "2555555555555555:33 h";
    }

    void formatDuration() {
        QFETCH(double, seconds);
        QFETCH(QString, expected);
        QCOMPARE(NativeProjectLibrary::formatDuration(seconds), expected);
    }

    // Empty, blank or padded "Not selected" paths need attention. An existing writable folder, or
    // a missing path whose parent is a writable folder, does not; a trailing slash makes no
    // difference.
    void destinationAttention_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("expected");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("blank") << "  \n" << true;
        QTest::newRow("not selected") << " Not selected " << true;
        QTest::newRow("writable folder") << m_dir.path() << false;
        QTest::newRow("regular file") << m_dir.filePath("file") << true;
        QTest::newRow("missing under a writable parent") << m_dir.filePath("new") << false;
        QTest::newRow("missing with trailing slash") << m_dir.filePath("new") + "/" << false;
        QTest::newRow("missing under a missing parent") << m_dir.filePath("gone/new") << true;
        QTest::newRow("missing under a file") << m_dir.filePath("file/new") << true;
    }

    void destinationAttention() {
        QFETCH(QString, path);
        QFETCH(bool, expected);
        QCOMPARE(NativeProjectLibrary::backupDestinationNeedsAttention(path), expected);
    }

    // "locked" gives other users only read and execute access, while "open" also lets them write.
    // Each check therefore depends on another user's write access.
    void destinationAttentionForAnUnprivilegedUser() {
        const QString locked = m_dir.filePath("locked");
        const QString open = m_dir.filePath("open");
        QVERIFY(QDir().mkpath(locked) && QDir().mkpath(open));
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadOther | QFile::ExeOther);
        QFile::setPermissions(open, QFile::permissions(locked) | QFile::WriteOther);
        // Unprivileged::run reports through ran whether the check actually ran, so a check that
        // was skipped fails instead of passing.
        const auto check = [](const QString& path, bool expected) {
            bool ran = false;
            const bool matched = Unprivileged::run(
                [&] { return NativeProjectLibrary::backupDestinationNeedsAttention(path) == expected; },
                &ran);
            return ran && matched;
        };
        QVERIFY(check(locked, true));
        QVERIFY(check(locked + "/new", true));
        QVERIFY(check(open, false));
        QVERIFY(check(open + "/new", false));
    }
};

// Runs the tests with a console application object, because nothing here needs a GUI.
QTEST_GUILESS_MAIN(DisplayRulesTest)
#include "tst_display_rules.moc"
