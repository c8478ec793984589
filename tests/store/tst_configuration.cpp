/*
 * Tests the store's configuration functions: shape checks, config_version parsing, normalization
 * with defaults, the bytes and mode of the written file, reading with typed errors, the default
 * objects and the dashboard log. Most cases come from tables of JSON text parsed by the StoreTest
 * helpers. Tests that touch files run inside a TestEnvironment. The permission tests use
 * Unprivileged::run so a write or log call is made as a user who cannot change the target.
 */
#include "EventLog.h"
#include "FileMode.h"
#include "NativeDashboardStore.h"
#include "StoreTestSupport.h"
#include "TestEnvironment.h"
#include "Unprivileged.h"

#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <limits>

using namespace StoreTest;

class ConfigurationTest : public QObject {
    Q_OBJECT

private slots:
    void shapeErrors_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("expected");
        const QString version = "config_version must be a supported number.";
        QTest::newRow("empty object") << QByteArray("{}") << QStringList();
        QTest::newRow("valid with unknown keys")
            << QByteArray(R"({"config_version":2,"libraries":[{}],"email_alerts":{},"x":[1]})")
            << QStringList();
        // A libraries value that is not a list gives one message and ends the checks, so
        // email_alerts 3 goes unreported.
        QTest::newRow("list check ends the checks") << QByteArray(R"({"libraries":"text","email_alerts":3})")
                                                    << QStringList{"libraries must be a list."};
        QTest::newRow("non-object entries in order")
            << QByteArray(R"({"libraries":[{},5,"x"]})")
            << QStringList{"libraries[1] must be an object.", "libraries[2] must be an object."};
        // Checks run in a fixed order: version, then each library entry, then email_alerts.
        QTest::newRow("every check in order")
            << QByteArray(R"({"config_version":"abc","libraries":[[]],"email_alerts":[]})")
            << QStringList{version, "libraries[0] must be an object.", "email_alerts must be an object."};
        // null is not a supported version.
        QTest::newRow("null version") << QByteArray(R"({"config_version":null})") << QStringList{version};
        QTest::newRow("libraries null")
            << QByteArray(R"({"libraries":null})") << QStringList{"libraries must be a list."};
        // Past twenty entries the rest are counted, and the checks after the list still run.
        QStringList twenty;
        for (int i = 1; i <= 20; ++i)
            twenty.append(QStringLiteral("libraries[%1] must be an object.").arg(i));
        QTest::newRow("twenty non-object entries are all named")
            << QByteArray(R"({"libraries":[{})" + QByteArray(",0").repeated(20) + "]}") << twenty;
        // Entry 0 is an object. The 1000 zeros sit at indexes 1 to 1000, so 1 to 20 are named and
        // 1000 - 20 = 980 are counted. email_alerts is still checked afterwards.
        QTest::newRow("the rest are counted")
            << QByteArray(R"({"libraries":[{})" + QByteArray(",0").repeated(1000) + R"(],"email_alerts":1})")
            << twenty + QStringList{"980 more entries of libraries must be objects.",
                                    "email_alerts must be an object."};
    }

    void shapeErrors() {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, expected);
        QCOMPARE(NativeDashboardStore::configurationShapeErrors(object(json)), expected);
    }

    // Numbers are truncated toward zero, so 1.5 gives 1 and -0.5 gives 0, and must be non-negative
    // and fit in 64 bits. Text must be ASCII digits with an optional plus, blanks around them and
    // no fraction.
    void configVersionValue_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QVariant>("expected");
        const QVariant none;
        QTest::newRow("integer") << value("2") << QVariant(qint64(2));
        QTest::newRow("zero") << value("0") << QVariant(qint64(0));
        QTest::newRow("fraction") << value("1.5") << QVariant(qint64(1));
        QTest::newRow("small negative fraction") << value("-0.5") << QVariant(qint64(0));
        QTest::newRow("negative") << value("-1") << none;
        QTest::newRow("largest integer")
            << value("9223372036854775807") << QVariant(qint64(9223372036854775807));
        // 9223372036854775807 is the largest qint64; one more is refused.
        QTest::newRow("beyond 64 bits") << value("9223372036854775808") << none;
        QTest::newRow("huge") << value("1e300") << none;
        // Infinity and NaN are built directly because JSON text cannot hold them.
        QTest::newRow("infinity") << QJsonValue(std::numeric_limits<double>::infinity()) << none;
        QTest::newRow("not a number") << QJsonValue(std::numeric_limits<double>::quiet_NaN()) << none;
        QTest::newRow("boolean") << value("true") << none;
        QTest::newRow("null") << value("null") << none;
        QTest::newRow("array") << value("[1]") << none;
        QTest::newRow("text") << value("\"2\"") << QVariant(qint64(2));
        QTest::newRow("text with blanks") << value("\" 3 \\n\"") << QVariant(qint64(3));
        QTest::newRow("text with plus") << value("\"+4\"") << QVariant(qint64(4));
        QTest::newRow("text minus zero") << value("\"-0\"") << QVariant(qint64(0));
        QTest::newRow("text negative") << value("\"-2\"") << none;
        QTest::newRow("text fraction") << value("\"2.0\"") << none;
        QTest::newRow("text inner blank") << value("\"1 2\"") << none;
        QTest::newRow("text empty") << value("\"\"") << none;
        QTest::newRow("text word") << value("\"abc\"") << none;
        QTest::newRow("text beyond 64 bits") << value("\"9223372036854775808\"") << none;
        // A digit of another script is refused.
        QTest::newRow("text arabic digits") << value("\"\u0663\"") << none;
    }

    void configVersionValue() {
        QFETCH(QJsonValue, value);
        QFETCH(QVariant, expected);
        const std::optional<qint64> version = NativeDashboardStore::configVersionValue(value);
        QCOMPARE(version.has_value(), expected.isValid());
        if (version)
            QCOMPARE(*version, expected.toLongLong());
    }

    // A fractional number counts as numeric even though configVersionValue truncates it. Text and
    // booleans do not count, and 0 is not a boolean.
    void valueKinds() {
        QVERIFY(!NativeDashboardStore::isNumericConfigVersion(QJsonValue(QJsonValue::Undefined)));
        QVERIFY(!NativeDashboardStore::isNumericConfigVersion(QJsonValue(true)));
        QVERIFY(!NativeDashboardStore::isNumericConfigVersion(QJsonValue("1")));
        QVERIFY(NativeDashboardStore::isNumericConfigVersion(value("1.5")));
        QVERIFY(NativeDashboardStore::isBooleanValue(value("false")));
        QVERIFY(!NativeDashboardStore::isBooleanValue(value("0")));
    }

    void normalization_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray alerts =
            R"({"enabled":false,"recipient":"","sender":"","smtp_server":"","smtp_port":587,
            "smtp_user":"","smtp_password":"","use_tls":true,"free_space_multiplier":1.25,"min_free_gb":10,
            "last_sent":{}})";
        // Only missing top-level keys are filled: version 1, an empty list and the full alert
        // defaults.
        QTest::newRow("empty object gets every default")
            << QByteArray("{}") << R"({"config_version":1,"libraries":[],"email_alerts":)" + alerts + "}";
        QTest::newRow("version 2 stays")
            << QByteArray(R"({"config_version":2,"libraries":[],"email_alerts":{}})")
            << QByteArray(R"({"config_version":2,"libraries":[],"email_alerts":{}})");
        // A numeric version is kept as stored, even 1.5, while 0 and a text version both become
        // the number 1.
        QTest::newRow("version 1.5 stays as stored")
            << QByteArray(R"({"config_version":1.5,"libraries":[],"email_alerts":{}})")
            << QByteArray(R"({"config_version":1.5,"libraries":[],"email_alerts":{}})");
        QTest::newRow("version 0 becomes 1")
            << QByteArray(R"({"config_version":0,"libraries":[],"email_alerts":{}})")
            << QByteArray(R"({"config_version":1,"libraries":[],"email_alerts":{}})");
        QTest::newRow("version text becomes the number 1")
            << QByteArray(R"({"config_version":"2","libraries":[],"email_alerts":{}})")
            << QByteArray(R"({"config_version":1,"libraries":[],"email_alerts":{}})");
        // Present values are kept whatever their type; normalization does no shape checking.
        QTest::newRow("present values of any kind stay")
            << QByteArray(R"({"config_version":1,"libraries":"text","email_alerts":7})")
            << QByteArray(R"({"config_version":1,"libraries":"text","email_alerts":7})");
        // An existing email_alerts object is not completed; defaults fill only a missing one.
        QTest::newRow("missing alert keys are not filled in")
            << QByteArray(R"({"config_version":1,"libraries":[],"email_alerts":{"enabled":true}})")
            << QByteArray(R"({"config_version":1,"libraries":[],"email_alerts":{"enabled":true}})");
        // config_error is dropped, and every other key, known or not, is kept with nested values
        // intact.
        QTest::newRow("config_error removed, other keys kept")
            << QByteArray(
                   R"({"config_version":1,"libraries":[{"dbname":"A","x":{"y":true}}],"email_alerts":{},
                "config_error":"stale","postgres_password":"pw","psql_path":"/usr/bin/psql","future":[null]})")
            << QByteArray(
                   R"({"config_version":1,"libraries":[{"dbname":"A","x":{"y":true}}],"email_alerts":{},
                "postgres_password":"pw","psql_path":"/usr/bin/psql","future":[null]})");
    }

    void normalization() {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        QCOMPARE(NativeDashboardStore::normalizedConfiguration(object(input)), object(expected));
    }

    void writtenBytes() {
        TestEnvironment env;
        // The shared folder must exist first, because this write is expected to succeed.
        QVERIFY(QDir().mkpath(env.sharedDir()));
        const QJsonObject input = object(R"({"zeta":{"b":true,"a":0},"libraries":[{"enabled":false}],
            "config_error":"old","alpha":"kept"})");
        NativeConfigurationError error;
        QVERIFY(NativeDashboardStore::writeConfigurationObject(input, &error));

        const QByteArray bytes = readFile(NativeDashboardStore::configurationURL());
        // Exactly one trailing newline follows the closing brace.
        QVERIFY(bytes.endsWith("}\n"));
        QVERIFY(!bytes.endsWith("\n\n"));
        QCOMPARE(bytes, NativeDashboardStore::configurationFileBytes(input));
        // 0600 gives the owner read and write and nobody else any access.
        QCOMPARE(fileMode(NativeDashboardStore::configurationURL()), 0600);
        // Keys of every object sorted; booleans written as booleans.
        QVERIFY(bytes.indexOf("\"alpha\"") < bytes.indexOf("\"config_version\""));
        QVERIFY(bytes.indexOf("\"email_alerts\"") < bytes.indexOf("\"libraries\""));
        QVERIFY(bytes.indexOf("\"a\": 0") < bytes.indexOf("\"b\": true"));
        QVERIFY(bytes.contains("\"enabled\": false"));
        QVERIFY(!bytes.contains("config_error"));
        // The file holds the normalized object, so config_version and email_alerts appear even
        // though the input lacked them.
        QCOMPARE(object(bytes), NativeDashboardStore::normalizedConfiguration(input));
    }

    void failedWriteKeepsTheFile() {
        TestEnvironment env;
        const QString path = env.sharedDir() + "/kolvane_backup_gui_config.json";
        QVERIFY(writeFile(path, "{\"old\":true}\n"));
        // Others may read and search the folder but not write in it, and the file is read-only to
        // them. The unprivileged writer can neither replace the file nor create one beside it.
        QFile::setPermissions(env.sharedDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                   QFile::ReadOther | QFile::ExeOther);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        bool ran = false;
        const bool refused = Unprivileged::run(
            [] {
                NativeConfigurationError error;
                return !NativeDashboardStore::writeConfigurationObject(QJsonObject(), &error) &&
                       !error.localizedDescription().isEmpty();
            },
            &ran);
        // Both must hold: the call has to have run and then failed with a described error.
        QVERIFY(ran);
        QVERIFY(refused);
        // The old content stays byte for byte.
        QCOMPARE(readFile(path), QByteArray("{\"old\":true}\n"));
    }

    // An empty domain means the read succeeds. A message is given, and checked together with code
    // 1, only for the store's own error.
    void reading_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("message");
        QTest::newRow("object") << QByteArray(R"({"a":1})") << true << QString() << QString();
        // Valid JSON with an array root is the store's own error. Bad JSON is reported under
        // QJsonParseError and a missing file under QFileDevice.
        QTest::newRow("array root") << QByteArray("[]") << true << "NativeDashboardConfiguration"
                                    << "Configuration root is not an object.";
        // Unlike an array root, a scalar root is reported by the parser.
        QTest::newRow("scalar root") << QByteArray("5") << true << "QJsonParseError" << QString();
        QTest::newRow("truncated") << QByteArray(R"({"a":)") << true << "QJsonParseError" << QString();
        QTest::newRow("trailing comma")
            << QByteArray(R"({"a":1,})") << true << "QJsonParseError" << QString();
        QTest::newRow("empty file") << QByteArray() << true << "QJsonParseError" << QString();
        QTest::newRow("missing file") << QByteArray() << false << "QFileDevice" << QString();
    }

    void reading() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, exists);
        QFETCH(QString, domain);
        QFETCH(QString, message);
        TestEnvironment env;
        const QString path = env.sharedDir() + "/file.json";
        if (exists)
            QVERIFY(writeFile(path, bytes));
        NativeConfigurationError error;
        const std::optional<QJsonObject> read = NativeDashboardStore::readConfigurationObject(path, &error);
        QCOMPARE(read.has_value(), domain.isEmpty());
        if (read)
            return;
        QCOMPARE(error.domain(), domain);
        if (!message.isEmpty()) {
            QCOMPARE(error.code(), 1);
            QCOMPARE(error.localizedDescription(), message);
        }
        // describe must name the error's domain.
        QVERIFY(NativeDashboardStore::describe(error).contains(domain));
    }

    void defaults() {
        const QJsonObject alerts = NativeDashboardStore::defaultEmailAlerts();
        // Eleven keys, the same set as the alerts text in normalization_data.
        QCOMPARE(alerts.size(), 11);
        QVERIFY(alerts.value("enabled").isBool());
        QVERIFY(alerts.value("use_tls").toBool());
        QCOMPARE(alerts.value("smtp_port").toInteger(), 587);
        QCOMPARE(alerts.value("min_free_gb").toInteger(), 10);
        QCOMPARE(alerts.value("free_space_multiplier").toDouble(), 1.25);
        QVERIFY(alerts.value("recipient").isString());
        QVERIFY(alerts.value("smtp_password").isString());
        QVERIFY(alerts.value("last_sent").isObject());
        const QJsonObject plain = NativeDashboardStore::defaultConfiguration();
        // keys() is sorted, so this also shows that no config_error key is added when no text is
        // passed.
        QCOMPARE(plain.keys(), (QStringList{"config_version", "email_alerts", "libraries"}));
        QCOMPARE(
            NativeDashboardStore::defaultConfiguration(QString("broken")).value("config_error").toString(),
            QString("broken"));
    }

    void logEntries_data() {
        QTest::addColumn<QString>("message");
        QTest::newRow("one line") << "Dashboard reload started: context=dashboard";
        QTest::newRow("several lines") << "Configuration Debug Report\nStage: startup_begin\n";
        QTest::newRow("empty") << QString();
    }

    void logEntries() {
        QFETCH(QString, message);
        TestEnvironment env;
        NativeDashboardStore::logNativeDashboard(message);
        const QString log = QString::fromUtf8(readFile(env.sharedDir() + "/logs/native-dashboard.log"));
        // Each entry starts with a bracketed UTC stamp to the second, followed by a blank.
        const QRegularExpression entry("^\\[\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\\] ");
        QVERIFY(entry.match(log).hasMatch());
        // The 20-character stamp, its two brackets and the blank take 23 characters. The message
        // follows unchanged, several lines or none, and ends with one newline.
        QCOMPARE(log.mid(23), message + "\n");
        // Later entries are appended, so the file ends with the newest.
        NativeDashboardStore::logNativeDashboard("second");
        QVERIFY(QString::fromUtf8(readFile(NativeDashboardStore::nativeDashboardLogURL()))
                    .endsWith("] second\n"));
    }

    void logFailuresDropTheEntry() {
        TestEnvironment env;
        // A file where the logs folder belongs: nothing can be written, and nothing fails.
        QVERIFY(writeFile(env.sharedDir() + "/logs", "not a folder"));
        NativeDashboardStore::logNativeDashboard("dropped");
        // The file blocking the folder is left as it was.
        QVERIFY(QFileInfo(env.sharedDir() + "/logs").isFile());

        // An existing log that the user cannot open keeps its entries and is not replaced, even
        // though its folder would allow a new file.
        TestEnvironment other;
        const QString logs = other.sharedDir() + "/logs";
        const QString log = logs + "/native-dashboard.log";
        QVERIFY(writeFile(log, "[2026-01-01T00:00:00Z] kept\n"));
        // Others may enter the shared folder and write in logs, but the log itself is read-only to
        // them.
        QFile::setPermissions(other.sharedDir(),
                              QFile::permissions(other.sharedDir()) | QFile::ReadOther | QFile::ExeOther);
        QFile::setPermissions(logs, QFile::permissions(logs) | QFile::ReadOther | QFile::WriteOther |
                                        QFile::ExeOther);
        QFile::setPermissions(log, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        bool ran = false;
        // The result is ignored; only ran and the log's unchanged content are checked.
        Unprivileged::run(
            [] {
                NativeDashboardStore::logNativeDashboard("not written");
                return true;
            },
            &ran);
        QVERIFY(ran);
        QCOMPARE(readFile(log), QByteArray("[2026-01-01T00:00:00Z] kept\n"));
    }
};

QTEST_GUILESS_MAIN(ConfigurationTest)
#include "tst_configuration.moc"
