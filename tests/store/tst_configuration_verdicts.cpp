// The same configuration bytes given to the application's readers and to the engine's: both call
// the same files readable. Nested to depths around both parsers' limits, the real engine started
// on each keeps serving and says which file it cannot read, and neither writes over such a file;
// at the edges of the grammar and in thousands of damaged texts, the verdicts agree.
#include "EngineProcess.h"
#include "JsonReader.h"
#include "NativeDashboardStore.h"
#include "SetupDetectionService.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "TestPaths.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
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
    // The key "brackets" holds a string that opens with 2000 '[' and carries escaped quotes and
    // backslashes, and a second key has a quote and '[' inside its name. A reader that counted
    // brackets without tracking strings would see a depth far past the bound, so these rows must
    // give the same verdict as the plain ones.
    if (tricky)
        bytes += "\"brackets\": \"" + QByteArray(2000, '[') + "\\\"{{\\\\\", \"quote\\\"[\": \"\\\\\\\\[\", ";
    // The root object is the first level, so depth - 1 arrays follow. For depth 10, "deep" gets 9
    // '[' and then 9 ']', and the object plus 9 arrays make 10 levels. Depth 1 would leave "deep"
    // with no value, so callers pass at least 2.
    const int arrays = depth - 1;
    return bytes + "\"deep\": " + QByteArray(arrays, '[') + QByteArray(arrays, ']') + "}\n";
}

// The reply as the tests see it. A default Answer (status 0, empty body, empty query) is what
// request returns when no reply came in time.
struct Answer {
    int status = 0;
    QByteArray body;
    // Holds the query of the Location header, which is empty when there is no header or the header
    // has no query.
    QUrlQuery redirect;
};

// Sends a GET when form is null, which is the default, and otherwise a form-encoded POST. An empty
// but non-null array would still POST.
Answer request(QNetworkAccessManager& network, const QUrl& url, const QByteArray& form = {}) {
    QNetworkRequest request(url);
    // Redirects are not followed, so the save's 3xx status and its Location come back to the
    // caller instead of the page it points to.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(20000);
    // The lambda sets the content type only on the POST path, so a single expression can choose
    // the verb.
    QNetworkReply* reply = form.isNull() ? network.get(request) : [&] {
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        return network.post(request, form);
    }();
    // The spy is made before the check on isFinished. A reply that is already finished has sent
    // its signal before the spy could see it, and waiting on it would time out.
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // wait runs the event loop for up to 30 s. On timeout the default Answer, with status 0, fails
    // every status comparison the callers make.
    if (!reply->isFinished() && !finished.wait(30000))
        return {};
    // The status is 0 when no HTTP response arrived, for example when the connection is refused.
    Answer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(), {}};
    // A relative Location such as "/?error=x" still yields its query, because only the query part
    // is kept.
    answer.redirect = QUrlQuery(QUrl(QString::fromUtf8(reply->rawHeader("Location"))));
    // The manager owns the reply. deleteLater frees it the next time the event loop runs, after
    // its data has been read.
    reply->deleteLater();
    return answer;
}

// The engine reader's verdict on each file: "readable", "unreadable: <reason>" or "escaped: <error>".
QStringList engineVerdicts(const QStringList& paths) {
    // One helper run judges all paths together, which avoids starting an interpreter for each of
    // thousands of texts.
    QProcess python;
    python.start(QStringLiteral("python3"),
                 QStringList{TestPaths::supportFile("engine_verdicts.py")} + paths);
    // waitForFinished also returns false when python3 cannot be started. On any failure, the
    // single entry holding stderr makes the callers' size check fail.
    if (!python.waitForFinished(120000) || python.exitCode() != 0)
        return {QString::fromUtf8(python.readAllStandardError())};
    // SkipEmptyParts drops the empty piece after the last newline. The callers pair line i with
    // path i.
    return QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// The application's verdict and the engine's on each text, as "readable" or "unreadable".
struct Verdicts {
    QStringList application;
    QStringList engine;
};

// Writes each text to folder/i.json. The application's verdict is taken in-process, file by file,
// and the engine's verdicts come from one batch call once every file is written.
Verdicts verdictsOn(const QList<QByteArray>& texts, const QString& folder) {
    QStringList paths;
    Verdicts verdicts;
    for (const QByteArray& text : texts) {
        // paths.size() is read before the append, so the names run 0.json, 1.json and so on.
        paths.append(folder + QStringLiteral("/%1.json").arg(paths.size()));
        TestFiles::writeFile(paths.last(), text);
        verdicts.application.append(
            NativeDashboardStore::readConfigurationObject(paths.last()) ? "readable" : "unreadable");
    }
    verdicts.engine = engineVerdicts(paths);
    return verdicts;
}

// A valid configuration with something of everything that the grammar's edges touch.
const QList<QByteArray> seeds = {
    "{\"config_version\": 1, \"libraries\": [{\"dbname\": \"A \\\"quoted\\\" \\\\ \\u00e9\\n\", "
    "\"interval_seconds\": 86400, \"enabled\": true, \"avg_duration_seconds\": -12.5e-3}], "
    "\"email_alerts\": {\"smtp_port\": 587, \"free_space_multiplier\": 1.25, \"last_sent\": {}}, "
    "\"notes\": [null, false, 0, -0.0, 1E+2, \"[{\\/}]\"]}",
    "\xef\xbb\xbf{\"libraries\": [], \"x\": [[[[1]]], {\"y\": \"\\ud83d\\ude00\"}]}\n",
};

// `seed` damaged in a few places with the bytes that matter to a JSON reader.
QByteArray damaged(QByteArray text, QRandomGenerator& random) {
    // The table is written as a literal with embedded NUL bytes, so its length is taken from
    // sizeof rather than from the first NUL. Subtracting 1 drops only the terminator.
    static constexpr char bytes[] = "\\\"{}[],:.-+eE0159 \t\n\r\x00\x01\x7f\xef\xbb\xbf\xff\xc3\xa9uxtrn/";
    // Given an explicit size, the array keeps the NUL bytes that the table holds.
    static const QByteArray alphabet(bytes, sizeof bytes - 1);
    // Each text gets 1 to 3 changes.
    const int changes = 1 + int(random.bounded(3));
    // The loop stops once the text is empty, because bounded needs a positive size to pick a
    // position.
    for (int change = 0; change < changes && !text.isEmpty(); ++change) {
        const qsizetype at = random.bounded(int(text.size()));
        const char byte = alphabet.at(random.bounded(int(alphabet.size())));
        // The four kinds of change are: overwrite one byte, insert one, delete one, or duplicate
        // up to 7 bytes in place.
        switch (random.bounded(4)) {
        case 0:
            text[at] = byte;
            break;
        case 1:
            text.insert(at, byte);
            break;
        case 2:
            text.remove(at, 1);
            break;
        default:
            // mid copies up to the requested count and fewer near the end. A count of 0 inserts
            // nothing, which leaves that change with no effect.
            text.insert(at, text.mid(at, random.bounded(8)));
        }
    }
    return text;
}

} // namespace

class ConfigurationVerdictsTest : public QObject {
    Q_OBJECT

private slots:
    // The rows follow JsonReader::nestingLimit, so they move if the limit does: depth at or below
    // the bound is readable, and anything above it is not, however deep.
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
    // Puts one file in front of both readers and the running engine, then checks that all three
    // agree and what the engine does on a save.
    void bothSidesGiveTheSameVerdict() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, readable);
        TestEnvironment env;
        QVERIFY(QDir().mkpath(env.sharedDir()));
        const QString path = NativeDashboardStore::configurationURL();
        QVERIFY(TestFiles::writeFile(path, bytes));

        // The application's readers.
        NativeConfigurationError error;
        // The application's reader must reject exactly the rows marked unreadable, and name the
        // nesting as the reason.
        QCOMPARE(NativeDashboardStore::readConfigurationObject(path, &error).has_value(), readable);
        if (!readable)
            QVERIFY2(error.describe().contains("too deeply nested document"), qPrintable(error.describe()));
        SetupDetectionService::Options options;
        options.supportBasePath = env.sharedDir();
        // Setup detection reports ok exactly when the file is readable, so it must share the
        // reader's limit.
        QCOMPARE(SetupDetectionService(options).detectCurrentConfiguration().status ==
                     SetupDetectionStatus::ok,
                 readable);

        // The engine, started on the file.
        EngineProcess engine(env.sharedDir());
        // The engine must start and listen even when the file it is given is unreadable.
        QVERIFY2(engine.waitUntilListening(), qPrintable(engine.output()));
        QNetworkAccessManager network;
        const Answer page = request(network, engine.url());
        QCOMPARE(page.status, 200);
        // The unreadable notice appears on the page exactly for unreadable files.
        QCOMPARE(page.body.contains(unreadablePage), !readable);

        NativeProjectLibraryEditValues values;
        values.name = QStringLiteral("Added_Library");
        values.backupDestination = env.backupDir();
        values.backupTime = QStringLiteral("02:00");
        // Saving a library is answered by a redirect whether or not the save succeeded.
        const Answer save = request(network, engine.url().resolved(QUrl("save")), values.formBody());
        QVERIFY2(save.status >= 300 && save.status < 400, qPrintable(QString::number(save.status)));
        // The engine reports a refused save through an error item in the redirect's query, and
        // only for unreadable files.
        QCOMPARE(save.redirect.hasQueryItem("error"), !readable);
        // The short wait shows the engine is still listening after the save rather than having
        // exited.
        QVERIFY2(engine.waitUntilListening(1000), qPrintable(engine.output()));

        if (!readable) {
            // An unreadable file must be left byte for byte as it was written.
            QCOMPARE(TestFiles::readFile(path), bytes);
            return;
        }
        // The engine wrote the deep file back; the application still reads it, with the library.
        const std::optional<QJsonObject> saved = NativeDashboardStore::readConfigurationObject(path, &error);
        QVERIFY2(saved, qPrintable(error.describe()));
        // The file started with an empty libraries array, so the saved library is the first entry.
        QCOMPARE(saved->value("libraries").toArray().first().toObject().value("dbname").toString(),
                 values.name);
        // After the save, the page still shows no unreadable notice.
        QCOMPARE(request(network, engine.url()).body.contains(unreadablePage), false);
    }

    // Where Qt's parser and Python's part ways when left to themselves.
    void grammarEdgesGetTheSameVerdict() {
        // The two integers are written out in full and differ only in their last digit. The table
        // expects the one ending in 1 to be readable and the one ending in 2 not.
        const QByteArray beyondDouble =
            "179769313486231580793728971405303415079934132710037826936173778980444968292764750946649017977587"
            "207096330286416692887910946555547851940402630657488671505820681908902000708383676273854845817711"
            "531764475730270069855571366959622842914819860834936475292719074168444365510704342711559699508093"
            "042880177904174497792";
        const QByteArray largestDouble =
            "179769313486231580793728971405303415079934132710037826936173778980444968292764750946649017977587"
            "207096330286416692887910946555547851940402630657488671505820681908902000708383676273854845817711"
            "531764475730270069855571366959622842914819860834936475292719074168444365510704342711559699508093"
            "042880177904174497791";
        // Each pair is a text and the verdict both readers must give. Raw tabs, line breaks and
        // NUL inside strings are kept. A byte-order mark is kept only at the very start. An
        // escaped lone surrogate is kept, but its raw UTF-8 bytes are refused. Numbers that
        // overflow, or that round to zero without being written as zero, are refused. Duplicate
        // keys are kept, and a root that is not an object is refused.
        const QList<QPair<QByteArray, bool>> edges = {
            {"{\"x\": \"tab\there\"}", true},
            {"{\"x\": \"line\nbreak\"}", true},
            {QByteArray("{\"x\": \"nul\0here\"}", 17), true},
            {"\xef\xbb\xbf{\"x\": 1}", true},
            {" \xef\xbb\xbf{\"x\": 1}", false},
            {"{\"x\": \"\\ud800\"}", true},
            {"{\"x\": \"\xff\"}", false},
            {"{\"x\": \"\xed\xa0\x80\"}", false},
            {"{\"x\": 1.}", false},
            {"{\"x\": .5}", false},
            {"{\"x\": 01}", false},
            {"{\"x\": +1}", false},
            {"{\"x\": -}", false},
            {"{\"x\": 1e}", false},
            {"{\"x\": \"\\x\"}", false},
            {"{\"x\": \"\\U0041\"}", false},
            {"{\"x\": \"\\u12\"}", false},
            {"{\"x\": 1e400}", false},
            {"{\"x\": 1e-400}", false},
            {"{\"x\": 2e-324}", false},
            {"{\"x\": 4.9e-324}", true},
            {"{\"x\": 0e-999}", true},
            {"{\"x\": 1.7976931348623157e308}", true},
            {"{\"x\": 1.7976931348623159e308}", false},
            {"{\"x\": " + largestDouble + "}", true},
            {"{\"x\": " + beyondDouble + "}", false},
            {"{\"x\": " + QByteArray(5000, '9') + "}", false},
            {"{\"x\": NaN}", false},
            {"{\"x\": 1,}", false},
            {"{\"x\": 1} x", false},
            {"{\"x\": 1, \"x\": 2}", true},
            {"[{\"x\": 1}]", false},
        };
        QList<QByteArray> texts;
        for (const auto& edge : edges)
            texts.append(edge.first);
        // The folder and every text file in it are removed when the test returns.
        QTemporaryDir folder;
        const Verdicts verdicts = verdictsOn(texts, folder.path());
        // Fewer or more lines than texts means the helper failed, and the single line then holds
        // its stderr.
        QCOMPARE(verdicts.engine.size(), edges.size());
        for (qsizetype i = 0; i < edges.size(); ++i) {
            const QString expected = edges[i].second ? "readable" : "unreadable";
            // The label shows the first 60 bytes, percent-encoded except for JSON punctuation, so
            // NUL and other control bytes print legibly.
            const QString text = QString::fromLatin1(edges[i].first.left(60).toPercentEncoding(" {}[]:,\"."));
            QVERIFY2(verdicts.application[i] == expected, qPrintable("application on " + text));
            // Only the word before the first ':' is compared. An "escaped" verdict never equals
            // "readable" or "unreadable", so an exception leaving the engine's reader fails the
            // row.
            QVERIFY2(verdicts.engine[i].section(':', 0, 0) == expected,
                     qPrintable("engine on " + text + ": " + verdicts.engine[i]));
        }
    }

    // Valid configurations damaged at random with the bytes that matter to a JSON reader.
    void damagedTextsGetTheSameVerdict() {
        // A fixed seed yields the same 4000 texts on every run, so any disagreement can be
        // reproduced.
        QRandomGenerator random(20261217);
        QList<QByteArray> texts;
        for (int i = 0; i < 4000; ++i)
            texts.append(damaged(seeds.at(i % seeds.size()), random));
        QTemporaryDir folder;
        const Verdicts verdicts = verdictsOn(texts, folder.path());
        QCOMPARE(verdicts.engine.size(), texts.size());
        int readable = 0;
        QStringList disagreements;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            // Counted only for the info line below.
            readable += verdicts.application[i] == "readable";
            if (verdicts.engine[i].section(':', 0, 0) != verdicts.application[i])
                disagreements.append(QString::fromLatin1(texts[i].toPercentEncoding(" {}[]:,\"")) +
                                     " -> application " + verdicts.application[i] + ", engine " +
                                     verdicts.engine[i]);
        }
        // Shows how many of the texts the damage left readable.
        qInfo("%lld damaged texts, %d still readable", qlonglong(texts.size()), readable);
        // At most the first ten disagreements are printed, each as the text with both verdicts.
        QVERIFY2(disagreements.isEmpty(), qPrintable(disagreements.mid(0, 10).join('\n')));
    }
};

// Runs without a GUI application object. The network spies still get an event loop.
QTEST_GUILESS_MAIN(ConfigurationVerdictsTest)
#include "tst_configuration_verdicts.moc"
