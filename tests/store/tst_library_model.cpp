/*
 * Checks how loosely typed JSON from a library entry becomes typed values and defaults, and how
 * the dashboard's small value types behave. The converters of NativeProjectLibrarySource each turn
 * a QJsonValue into an optional value. NativeProjectLibrary builds its fields from a source and
 * its index, and NativeDashboardConfiguration builds the list of sources from the whole
 * configuration object. Most tests pair a _data slot, which fills the columns, with a slot of the
 * same name that fetches each row. In those rows an invalid QVariant means the converter must
 * return no value.
 */
#include "NativeBackupFrequency.h"
#include "NativeDashboardActionMessage.h"
#include "NativeDashboardConfiguration.h"
#include "NativeDashboardStoreError.h"
#include "NativeDashboardTone.h"
#include "NativeProjectLibrary.h"
#include "NativeProjectLibrarySource.h"
#include "StoreTestSupport.h"

#include <QTest>

#include <cmath>

using namespace StoreTest;

namespace {

// Invalid QVariant used as the expected value for "no result": each test compares the optional's
// has_value() with isValid().
const QVariant none;

// The library built from one entry given as JSON, at index 0.
NativeProjectLibrary library(const QByteArray& entry) {
    // Index 0 is why default names in these tests read "Project Library 1", since the name counts
    // from index + 1.
    return NativeProjectLibrary(0, NativeProjectLibrarySource(object(entry)));
}

} // namespace

// QtTest runs each private slot once, and runs a slot with a _data partner once per row.
class LibraryModelTest : public QObject {
    Q_OBJECT

private slots:
    // Text is returned as stored, with no trimming. Numbers print in their shortest form, so 5.0
    // gives "5" and 2.5 gives "2.5". Booleans become "true" or "false". Null, arrays and undefined
    // values give no text.
    void stringValue_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("text unchanged") << value("\" a \"") << QVariant(" a ");
        QTest::newRow("integer") << value("-42") << QVariant("-42");
        QTest::newRow("whole double") << QJsonValue(5.0) << QVariant("5");
        QTest::newRow("fraction") << value("2.5") << QVariant("2.5");
        // 10^20 is above the largest qint64, about 9.22e18, so it stays a double and prints in
        // exponent form.
        QTest::newRow("beyond 64 bits") << value("100000000000000000000") << QVariant("1e+20");
        QTest::newRow("boolean") << value("true") << QVariant("true");
        QTest::newRow("null") << value("null") << none;
        QTest::newRow("array") << value("[\"a\"]") << none;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << none;
    }

    void stringValue() {
        QFETCH(QJsonValue, value);
        QFETCH(QVariant, expected);
        const std::optional<QString> text = NativeProjectLibrarySource::stringValue(value);
        // Presence is compared first, so a wrong absence fails here instead of the dereference
        // below running on an empty optional.
        QCOMPARE(text.has_value(), expected.isValid());
        if (text)
            QCOMPARE(*text, expected.toString());
    }

    // Doubles are truncated toward zero, so 2.7 gives 2 and -1.5 gives -1. Booleans give 1 or 0.
    // Text must be a plain signed integer, possibly with blanks around it, and "12.0" or "1e3" is
    // refused.
    void intValue_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("integer") << value("604800") << QVariant(qint64(604800));
        QTest::newRow("whole double") << value("604800.0") << QVariant(qint64(604800));
        QTest::newRow("fraction truncated") << value("2.7") << QVariant(qint64(2));
        QTest::newRow("negative fraction") << value("-1.5") << QVariant(qint64(-1));
        // 1e20 cannot fit in qint64, and the expected result is no value rather than a value
        // clamped to the limit.
        QTest::newRow("beyond 64 bits") << value("1e20") << none;
        QTest::newRow("infinity") << QJsonValue(std::numeric_limits<double>::infinity()) << none;
        QTest::newRow("true") << value("true") << QVariant(qint64(1));
        QTest::newRow("false") << value("false") << QVariant(qint64(0));
        QTest::newRow("text") << value("\"604800\"") << QVariant(qint64(604800));
        QTest::newRow("text with blanks") << value("\" 12 \"") << QVariant(qint64(12));
        QTest::newRow("text with sign") << value("\"-7\"") << QVariant(qint64(-7));
        QTest::newRow("text fraction") << value("\"12.0\"") << none;
        QTest::newRow("text exponent") << value("\"1e3\"") << none;
        QTest::newRow("text empty") << value("\"\"") << none;
        QTest::newRow("text sign only") << value("\"-\"") << none;
        // 9223372036854775808 is one past the qint64 maximum and is refused. Its negative on the
        // next row is exactly the minimum and is accepted, so both edges of the range are pinned.
        QTest::newRow("text beyond 64 bits") << value("\"9223372036854775808\"") << none;
        QTest::newRow("text smallest")
            << value("\"-9223372036854775808\"") << QVariant(std::numeric_limits<qint64>::min());
        QTest::newRow("object") << value("{}") << none;
    }

    void intValue() {
        QFETCH(QJsonValue, value);
        QFETCH(QVariant, expected);
        const std::optional<qint64> number = NativeProjectLibrarySource::intValue(value);
        QCOMPARE(number.has_value(), expected.isValid());
        if (number)
            QCOMPARE(*number, expected.toLongLong());
    }

    // Any nonzero number is true, including 0.5. Words such as "Yes " and "OFF" are read
    // regardless of case and of a trailing blank. Text outside the known words, such as "enabled",
    // gives no value.
    void boolValue_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("true") << value("true") << QVariant(true);
        QTest::newRow("zero") << value("0") << QVariant(false);
        QTest::newRow("two") << value("2") << QVariant(true);
        QTest::newRow("fraction") << value("0.5") << QVariant(true);
        QTest::newRow("Yes with blank") << value("\"Yes \"") << QVariant(true);
        QTest::newRow("OFF") << value("\"OFF\"") << QVariant(false);
        QTest::newRow("text 1") << value("\"1\"") << QVariant(true);
        QTest::newRow("text no") << value("\"no\"") << QVariant(false);
        QTest::newRow("other text") << value("\"enabled\"") << none;
        QTest::newRow("null") << value("null") << none;
    }

    void boolValue() {
        QFETCH(QJsonValue, value);
        QFETCH(QVariant, expected);
        const std::optional<bool> flag = NativeProjectLibrarySource::boolValue(value);
        QCOMPARE(flag.has_value(), expected.isValid());
        if (flag)
            QCOMPARE(*flag, expected.toBool());
    }

    // Text is trimmed and then must be one whole number, with an optional sign or exponent: " 12.5
    // " gives 12.5 and "3e2" gives 300. A decimal comma, a trailing unit or empty text gives no
    // value.
    void doubleValue_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("number") << value("12.5") << QVariant(12.5);
        QTest::newRow("integer") << value("3") << QVariant(3.0);
        QTest::newRow("boolean") << value("true") << QVariant(1.0);
        QTest::newRow("text") << value("\" 12.5 \"") << QVariant(12.5);
        QTest::newRow("text negative") << value("\"-2\"") << QVariant(-2.0);
        QTest::newRow("text plus") << value("\"+2\"") << QVariant(2.0);
        QTest::newRow("text exponent") << value("\"3e2\"") << QVariant(300.0);
        QTest::newRow("text comma") << value("\"2,5\"") << none;
        QTest::newRow("text trailing word") << value("\"2.5s\"") << none;
        QTest::newRow("text empty") << value("\"\"") << none;
        QTest::newRow("text word") << value("\"abc\"") << none;
        QTest::newRow("array") << value("[]") << none;
    }

    void doubleValue() {
        QFETCH(QJsonValue, value);
        QFETCH(QVariant, expected);
        const std::optional<double> number = NativeProjectLibrarySource::doubleValue(value);
        QCOMPARE(number.has_value(), expected.isValid());
        if (number)
            QCOMPARE(*number, expected.toDouble());
    }

    // Only object entries of "libraries" count, and a "libraries" value that is not an array gives
    // no entries. config_error is kept trimmed, while blank or non-text values are dropped.
    void configurationIndexesSkipNonObjects_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QVariant>("configError");
        QTest::newRow("mixed list") << QByteArray(
                                           R"({"libraries":[{"dbname":"A"},5,"x",null,[],{"dbname":"B"}]})")
                                    << QStringList{"A", "B"} << none;
        QTest::newRow("missing list") << QByteArray("{}") << QStringList() << none;
        QTest::newRow("list is an object")
            << QByteArray(R"({"libraries":{"dbname":"A"}})") << QStringList() << none;
        QTest::newRow("list is text") << QByteArray(R"({"libraries":"A"})") << QStringList() << none;
        QTest::newRow("config_error trimmed")
            << QByteArray(R"({"config_error":"  broken \n"})") << QStringList() << QVariant("broken");
        QTest::newRow("config_error blank")
            << QByteArray(R"({"config_error":" \t "})") << QStringList() << none;
        QTest::newRow("config_error number") << QByteArray(R"({"config_error":5})") << QStringList() << none;
    }

    void configurationIndexesSkipNonObjects() {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, names);
        QFETCH(QVariant, configError);
        const NativeDashboardConfiguration configuration(object(json));
        QStringList built;
        // Index i is the position in the already filtered list, so in the mixed list "B" gets
        // index 1, not its raw array position 5.
        for (qsizetype i = 0; i < configuration.libraries.size(); ++i) {
            const NativeProjectLibrary library(i, configuration.libraries.at(i));
            QCOMPARE(library.index, i);
            // id() is expected to equal the index.
            QCOMPARE(library.id(), i);
            built.append(library.name);
        }
        QCOMPARE(built, names);
        QCOMPARE(configuration.configError.has_value(), configError.isValid());
        if (configuration.configError)
            QCOMPARE(*configuration.configError, configError.toString());
    }

    // An entry with no keys at all must fill every field from defaults.
    void emptyEntryGetsDefaults() {
        const NativeProjectLibrary empty = library("{}");
        QCOMPARE(empty.name, QString("Project Library 1"));
        QCOMPARE(empty.backupDestination, QString("Not selected"));
        // 86400 seconds is one day, the same value the daily frequency uses below.
        QCOMPARE(empty.intervalSeconds, 86400);
        QCOMPARE(empty.backupTime, QString("02:00"));
        QVERIFY(empty.isAutomationEnabled);
        QVERIFY(empty.lastBackupStatus.isEmpty() && empty.lastBackupStatusAt.isEmpty());
        QVERIFY(empty.lastBackupError.isEmpty() && empty.lastBackupFinished.isEmpty());
        QCOMPARE(empty.lastDurationSeconds, std::nullopt);
        QCOMPARE(empty.averageDurationSeconds, std::nullopt);
        QVERIFY(empty.backupHistory.isEmpty());
        // A default-constructed source also works, and index 4 yields "Project Library 5".
        QCOMPARE(NativeProjectLibrary(4, NativeProjectLibrarySource()).name, QString("Project Library 5"));
    }

    // Name and destination are trimmed and fall back to their defaults when blank. The interval
    // goes through intValue and falls back to 86400 only when that yields no value. An enabled
    // flag that cannot be read keeps automation on.
    void entryFields_data() {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<qint64>("interval");
        QTest::addColumn<bool>("automation");
        QTest::newRow("trimmed texts")
            << QByteArray(R"({"dbname":"  Main \n","backup_dir":" /b "})") << "Main"
            << "/b" << qint64(86400) << true;
        QTest::newRow("blank texts") << QByteArray(R"({"dbname":"   ","backup_dir":""})")
                                     << "Project Library 1"
                                     << "Not selected" << qint64(86400) << true;
        QTest::newRow("number name") << QByteArray(R"({"dbname":42})") << "42"
                                     << "Not selected" << qint64(86400) << true;
        QTest::newRow("interval text")
            << QByteArray(R"({"interval_seconds":"604800"})") << "Project Library 1"
            << "Not selected" << qint64(604800) << true;
        // Text "2.0" is refused by intValue, as in its "text fraction" row, so the default
        // interval is used.
        QTest::newRow("interval fraction text")
            << QByteArray(R"({"interval_seconds":"2.0"})") << "Project Library 1"
            << "Not selected" << qint64(86400) << true;
        // true converts to 1, giving a one-second interval. No range check is applied, and the
        // negative row below is likewise kept as -5.
        QTest::newRow("interval true") << QByteArray(R"({"interval_seconds":true})") << "Project Library 1"
                                       << "Not selected" << qint64(1) << true;
        QTest::newRow("interval huge") << QByteArray(R"({"interval_seconds":1e30})") << "Project Library 1"
                                       << "Not selected" << qint64(86400) << true;
        QTest::newRow("interval negative kept")
            << QByteArray(R"({"interval_seconds":-5})") << "Project Library 1"
            << "Not selected" << qint64(-5) << true;
        QTest::newRow("enabled OFF") << QByteArray(R"({"enabled":"OFF"})") << "Project Library 1"
                                     << "Not selected" << qint64(86400) << false;
        QTest::newRow("enabled unreadable") << QByteArray(R"({"enabled":"maybe"})") << "Project Library 1"
                                            << "Not selected" << qint64(86400) << true;
        QTest::newRow("enabled null") << QByteArray(R"({"enabled":null})") << "Project Library 1"
                                      << "Not selected" << qint64(86400) << true;
    }

    void entryFields() {
        QFETCH(QByteArray, entry);
        QFETCH(QString, name);
        QFETCH(QString, destination);
        QFETCH(qint64, interval);
        QFETCH(bool, automation);
        const NativeProjectLibrary built = library(entry);
        QCOMPARE(built.name, name);
        QCOMPARE(built.backupDestination, destination);
        QCOMPARE(built.intervalSeconds, interval);
        QCOMPARE(built.isAutomationEnabled, automation);
    }

    // Status, error and time texts keep their blanks, unlike the name. The numeric status time 7
    // becomes "7". Durations go through doubleValue, so "12.5" reads and "soon" gives no value.
    void storedTextsAndDurations() {
        // A number as the stored time reads as its digits, which have no colon.
        QCOMPARE(library(R"({"backup_time":730})").backupTime, QString("02:00"));
        const NativeProjectLibrary built = library(R"({"last_backup_status":" ok ","last_backup_error":" ",
            "last_backup_status_at":7,"last_duration_seconds":"12.5","avg_duration_seconds":"soon"})");
        QCOMPARE(built.lastBackupStatus, QString(" ok "));
        QCOMPARE(built.lastBackupError, QString(" "));
        QCOMPARE(built.lastBackupStatusAt, QString("7"));
        QCOMPARE(built.lastDurationSeconds, std::optional<double>(12.5));
        QCOMPARE(built.averageDurationSeconds, std::nullopt);
    }

    // The text is split on colons with empty pieces dropped, and the first two pieces become hours
    // and minutes. These are clamped to 0-23 and 0-59 and padded to two digits. Fewer than two
    // readable pieces gives "02:00".
    void normalizedTime_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("absent") << QVariant() << "02:00";
        QTest::newRow("short pieces") << QVariant("7:5") << "07:05";
        QTest::newRow("seconds dropped") << QVariant("07:30:00") << "07:30";
        QTest::newRow("clamped high") << QVariant("25:99") << "23:59";
        // Hours of -1 are clamped to 00 while the minutes stay 30.
        QTest::newRow("clamped low") << QVariant("-1:30") << "00:30";
        // Dropping empty pieces leaves "8" and "15", giving 08:15.
        QTest::newRow("empty pieces dropped") << QVariant("::8::15") << "08:15";
        // A leading blank makes the hour unreadable, because pieces are not trimmed, so the
        // default is used.
        QTest::newRow("leading blank") << QVariant(" 7:30") << "02:00";
        QTest::newRow("one piece") << QVariant("0730") << "02:00";
        QTest::newRow("letters") << QVariant("ab:cd") << "02:00";
        // A plus sign is accepted on each piece.
        QTest::newRow("plus sign") << QVariant("+9:+5") << "09:05";
    }

    void normalizedTime() {
        QFETCH(QVariant, stored);
        QFETCH(QString, expected);
        const std::optional<QString> text =
            stored.isValid() ? std::optional(stored.toString()) : std::nullopt;
        QCOMPARE(NativeProjectLibrary::normalizedTime(text), expected);
    }

    // Only exactly 604800 seconds maps to weekly, and 30 or 31 days map to monthly. Every other
    // interval, including 0 and two weeks, maps to daily.
    void frequency_data() {
        QTest::addColumn<qint64>("interval");
        QTest::addColumn<QString>("raw");
        QTest::newRow("daily") << qint64(86400) << "daily";
        QTest::newRow("zero") << qint64(0) << "daily";
        QTest::newRow("two weeks") << qint64(2 * 604800) << "daily";
        QTest::newRow("weekly") << qint64(604800) << "weekly";
        QTest::newRow("thirty days") << qint64(2592000) << "monthly";
        QTest::newRow("thirty-one days") << qint64(2678400) << "monthly";
    }

    void frequency() {
        QFETCH(qint64, interval);
        QFETCH(QString, raw);
        QCOMPARE(NativeBackupFrequencies::rawValue(NativeBackupFrequencies::from(interval)), raw);
    }

    // Checks that each case's raw value and interval map back to the same case, and that the list
    // order is daily, weekly, monthly.
    void frequencyCases() {
        QStringList raw, titles;
        QList<qint64> intervals;
        for (const NativeBackupFrequency frequency : NativeBackupFrequencies::allCases()) {
            raw.append(NativeBackupFrequencies::rawValue(frequency));
            titles.append(NativeBackupFrequencies::title(frequency));
            intervals.append(NativeBackupFrequencies::intervalSeconds(frequency));
            QCOMPARE(NativeBackupFrequencies::fromRawValue(raw.last()), frequency);
            QCOMPARE(NativeBackupFrequencies::from(intervals.last()), frequency);
        }
        QCOMPARE(raw, (QStringList{"daily", "weekly", "monthly"}));
        QCOMPARE(titles, (QStringList{"Daily", "Weekly", "Monthly"}));
        QCOMPARE(intervals, (QList<qint64>{86400, 604800, 2592000}));
        // Raw values are case-sensitive: the title "Daily" does not parse.
        QCOMPARE(NativeBackupFrequencies::fromRawValue("Daily"), std::nullopt);
    }

    // Background and border use the label colour's RGB, with alpha near 0.14 and 0.34. A tolerance
    // is used because the alpha read back is a rounded float.
    void tones() {
        QCOMPARE(NativeDashboardTones::labelColor(NativeDashboardTone::info),
                 QColor::fromRgbF(0.20f, 0.56f, 1.0f));
        QCOMPARE(NativeDashboardTones::logName(NativeDashboardTone::attention), QString("attention"));
        QCOMPARE(NativeDashboardTones::logName(NativeDashboardTone::neutral), QString("neutral"));
        const QColor background = NativeDashboardTones::backgroundColor(NativeDashboardTone::critical);
        const QColor border = NativeDashboardTones::borderColor(NativeDashboardTone::critical);
        // QColor::rgb() returns the colour as opaque, so this compares only the red, green and
        // blue channels.
        QCOMPARE(background.rgb(), NativeDashboardTones::labelColor(NativeDashboardTone::critical).rgb());
        QVERIFY(std::abs(background.alphaF() - 0.14f) < 0.01f);
        QVERIFY(std::abs(border.alphaF() - 0.34f) < 0.01f);
    }

    // Two messages with the same text and tone still get different ids. Passing an empty QString
    // as details stores an empty value, which differs from details left out.
    void messagesAndErrors() {
        const NativeDashboardActionMessage first("Done.", NativeDashboardTone::success);
        const NativeDashboardActionMessage second("Done.", NativeDashboardTone::success, QString());
        QVERIFY(first.id != second.id);
        QCOMPARE(first.technicalDetails, std::nullopt);
        QCOMPARE(second.technicalDetails, std::optional<QString>(QString()));

        const NativeDashboardStoreError plain = NativeDashboardStoreError::message("Could not save.");
        const NativeDashboardStoreError detailed =
            NativeDashboardStoreError::messageWithDetails("Could not save.", "HTTP status: 500");
        QCOMPARE(plain.errorDescription(), QString("Could not save."));
        QCOMPARE(plain.technicalDetails(), std::nullopt);
        QCOMPARE(detailed.technicalDetails(), std::optional<QString>("HTTP status: 500"));
    }
};

// Builds main with a QCoreApplication and no GUI. The .moc include that follows is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(LibraryModelTest)
#include "tst_library_model.moc"
