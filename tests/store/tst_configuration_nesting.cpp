// The same configuration bytes, nested to depths around both parsers' limits, given to the
// application's readers and to the real engine: both call the same files readable, the engine
// keeps serving and says which file it cannot read, and neither writes over such a file.
#include "EngineProcess.h"
#include "JsonReader.h"
#include "NativeDashboardStore.h"
#include "SetupDetectionService.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

namespace {

const QByteArray unreadablePage = "Shared Configuration could not be read";

// A valid configuration whose key "deep" holds arrays nested so that the whole document is
// `depth` levels deep, the root object being the first. `tricky` adds strings full of brackets,
// quotes and escapes, none of which nests anything.
QByteArray nestedConfiguration(int depth, bool tricky) {
    // Plain literals: moc does not read raw strings holding quotes.
    QByteArray bytes = "{\"config_version\": 1, \"libraries\": [], ";
    if (tricky)
        bytes += "\"brackets\": \"" + QByteArray(2000, '[') + "\\\"{{\\\\\", \"quote\\\"[\": \"\\\\\\\\[\", ";
    const int arrays = depth - 1;
    return bytes + "\"deep\": " + QByteArray(arrays, '[') + QByteArray(arrays, ']') + "}\n";
}

struct Answer {
    int status = 0;
    QByteArray body;
    QUrlQuery redirect;
};

Answer request(QNetworkAccessManager& network, const QUrl& url, const QByteArray& form = {}) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(20000);
    QNetworkReply* reply = form.isNull() ? network.get(request) : [&] {
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        return network.post(request, form);
    }();
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished() && !finished.wait(30000))
        return {};
    Answer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(), {}};
    answer.redirect = QUrlQuery(QUrl(QString::fromUtf8(reply->rawHeader("Location"))));
    reply->deleteLater();
    return answer;
}

} // namespace

class ConfigurationNestingTest : public QObject {
    Q_OBJECT

private slots:
    void bothSidesGiveTheSameVerdict_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("readable");
        const int bound = JsonReader::nestingLimit;
        QTest::newRow("shallow") << nestedConfiguration(10, false) << true;
        QTest::newRow("one below the bound") << nestedConfiguration(bound - 1, false) << true;
        QTest::newRow("at the bound") << nestedConfiguration(bound, false) << true;
        QTest::newRow("at the bound, brackets in strings") << nestedConfiguration(bound, true) << true;
        QTest::newRow("one above the bound") << nestedConfiguration(bound + 1, false) << false;
        QTest::newRow("above the bound, brackets in strings")
            << nestedConfiguration(bound + 1, true) << false;
        // Deep enough to exhaust the engine's parser, still within Qt's own limit.
        QTest::newRow("1000 levels") << nestedConfiguration(1000, false) << false;
        QTest::newRow("at Qt's limit") << nestedConfiguration(1024, false) << false;
        QTest::newRow("above Qt's limit") << nestedConfiguration(1025, false) << false;
        QTest::newRow("5000 levels") << nestedConfiguration(5000, false) << false;
        QTest::newRow("100000 levels") << nestedConfiguration(100000, false) << false;
    }
    void bothSidesGiveTheSameVerdict() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, readable);
        TestEnvironment env;
        QVERIFY(QDir().mkpath(env.sharedDir()));
        const QString path = NativeDashboardStore::configurationURL();
        QVERIFY(TestFiles::writeFile(path, bytes));

        // The application's readers.
        NativeConfigurationError error;
        QCOMPARE(NativeDashboardStore::readConfigurationObject(path, &error).has_value(), readable);
        if (!readable)
            QVERIFY2(error.describe().contains("too deeply nested document"), qPrintable(error.describe()));
        SetupDetectionService::Options options;
        options.supportBasePath = env.sharedDir();
        QCOMPARE(SetupDetectionService(options).detectCurrentConfiguration().status ==
                     SetupDetectionStatus::ok,
                 readable);

        // The engine, started on the file.
        EngineProcess engine(env.sharedDir());
        QVERIFY2(engine.waitUntilListening(), qPrintable(engine.output()));
        QNetworkAccessManager network;
        const Answer page = request(network, engine.url());
        QCOMPARE(page.status, 200);
        QCOMPARE(page.body.contains(unreadablePage), !readable);

        NativeProjectLibraryEditValues values;
        values.name = QStringLiteral("Added_Library");
        values.backupDestination = env.backupDir();
        values.backupTime = QStringLiteral("02:00");
        const Answer save = request(network, engine.url().resolved(QUrl("save")), values.formBody());
        QVERIFY2(save.status >= 300 && save.status < 400, qPrintable(QString::number(save.status)));
        QCOMPARE(save.redirect.hasQueryItem("error"), !readable);
        QVERIFY2(engine.waitUntilListening(1000), qPrintable(engine.output()));

        if (!readable) {
            QCOMPARE(TestFiles::readFile(path), bytes);
            return;
        }
        // The engine wrote the deep file back; the application still reads it, with the library.
        const std::optional<QJsonObject> saved = NativeDashboardStore::readConfigurationObject(path, &error);
        QVERIFY2(saved, qPrintable(error.describe()));
        QCOMPARE(saved->value("libraries").toArray().first().toObject().value("dbname").toString(),
                 values.name);
        QCOMPARE(request(network, engine.url()).body.contains(unreadablePage), false);
    }
};

QTEST_GUILESS_MAIN(ConfigurationNestingTest)
#include "tst_configuration_nesting.moc"
