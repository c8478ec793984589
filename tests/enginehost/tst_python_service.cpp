/*
 * Exercises PythonService, which launches a Python backup engine from a resources folder, waits
 * until it answers HTTP on a given local port and publishes its state, user error, technical error
 * and console output. EngineFixture builds a temporary resources layout with a linked interpreter
 * and writes engine scripts that record their pid and then serve, sleep or exit as each case
 * needs. outcomeOf and ensure turn a start into an Outcome with its duration, Published records
 * every signal the service emits in order, and SystemLogCapture shows what was logged. The
 * executable also serves as its own child application: main diverts "--engine-host-child" to
 * applicationChild, so quittingLeavesNoEngine can quit or kill a real process that owns an engine.
 */
#include "ProcessState.h"
#include "PythonService.h"
#include "SystemLog.h"
#include "TestEnvironment.h"
#include "TestPaths.h"
#include "UserDefaults.h"
#include "Workspace.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>

namespace {

// Path relative to the resources folder. It is where writeEngine puts a script by default, and
// scriptCandidates shows it is the first location the service tries.
const QString scriptPath = QStringLiteral("backup_engine/kolvane_project_backup.py");

// Limits for what no promise of the host bounds: a process starting or ending. Generous, so
// that only a fault reaches them, however busy the machine is.
constexpr double startLimit = 60;
constexpr int endMilliseconds = 30000;

// Common head of every test engine: records its pid, reads its address from the launch
// environment and can serve GET with a fixed status (retrying the bind while an engine that
// was just stopped still holds the port).
const char* const enginePreamble = R"PY(import http.server, json, os, socket, sys, time
STATE = @STATE@
with open(os.path.join(STATE, "pids"), "a") as f:
    f.write("%d\n" % os.getpid())
HOST = os.environ["KOLVANE_BACKUP_HOST"]
PORT = int(os.environ["KOLVANE_BACKUP_PORT"])

def serve(status=200):
    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            self.send_response(status)
            self.send_header("Content-Length", "0")
            self.end_headers()
        def log_message(self, *args):
            pass
    for _ in range(100):
        try:
            server = http.server.HTTPServer((HOST, PORT), Handler)
            break
        except OSError:
            time.sleep(0.05)
    server.serve_forever()

)PY";

// Listens on port 0 so the OS picks an unused port, reads the number back, and releases it when
// server is destroyed on return, leaving it for the engine to bind.
int freePort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// True when a TCP connection succeeds within one second. It is used both to wait for a listener
// and to confirm that none remains.
bool portAccepts(int port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    return socket.waitForConnected(1000);
}

// A resources folder laid out like the application's, with an engine script the test writes.
class EngineFixture {
public:
    // mkpath creates resources along with its subfolders. The interpreter is a symlink to the
    // system python3 at the path the service launches.
    EngineFixture() : m_port(freePort()) {
        QDir().mkpath(resources() + QStringLiteral("/python/bin"));
        QDir().mkpath(resources() + QStringLiteral("/backup_engine"));
        QDir().mkpath(state());
        QFile::link(QStringLiteral("/usr/bin/python3"), python());
        // PYTHONHOME points here, so the standard library has to be found below it.
        QFile::link(TestPaths::buildResourcesDir() + QStringLiteral("/python/lib"),
                    resources() + QStringLiteral("/python/lib"));
    }

    QString resources() const { return m_dir.path() + QStringLiteral("/resources"); }
    QString state() const { return m_dir.path() + QStringLiteral("/state"); }
    QString python() const { return resources() + QStringLiteral("/python/bin/python3"); }
    int port() const { return m_port; }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    QString timeoutText() const {
        return QStringLiteral("Backup engine process is running, but health check timed out at ") + url() +
               '.';
    }

    // Writes the preamble plus body. @STATE@ becomes a Python raw string holding the state folder,
    // so the script writes pids and launch.json where this class reads them. Truncate lets a later
    // call replace an earlier body before a relaunch.
    void writeEngine(const QString& body, const QString& relativePath = scriptPath) const {
        const QString path = resources() + '/' + relativePath;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QString text = QString::fromUtf8(enginePreamble) + body + '\n';
        text.replace(QStringLiteral("@STATE@"), QStringLiteral("r\"") + state() + '"');
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }

    // One entry per engine process that started, in start order, because each one appends its pid.
    // A missing file gives an empty list, which is how launchFailures shows that no engine ran.
    QList<qint64> pids() const {
        QFile file(state() + QStringLiteral("/pids"));
        QList<qint64> result;
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : file.readAll().split('\n'))
                if (!line.trimmed().isEmpty())
                    result.append(line.trimmed().toLongLong());
        }
        return result;
    }

private:
    QTemporaryDir m_dir;
    int m_port;
};

// failed is true only for a StartupError of kind startupFailed. Other kinds leave it false while
// still setting description, and seconds is filled in only by ensure.
struct Outcome {
    QUrl url;
    bool failed = false;
    QString description;
    double seconds = 0;
};

QCoro::Task<Outcome> outcomeOf(QCoro::Task<QUrl> task) {
    Outcome outcome;
    try {
        outcome.url = co_await std::move(task);
    } catch (const PythonService::StartupError& error) {
        outcome.failed = error.kind() == PythonService::StartupError::Kind::startupFailed;
        outcome.description = error.errorDescription();
    }
    co_return outcome;
}

// Blocks until the start finishes and converts the elapsed wall time to seconds, for example 1250
// ms becomes 1.25.
Outcome ensure(PythonService& service, double limit) {
    QElapsedTimer clock;
    clock.start();
    Outcome outcome = QCoro::waitFor(outcomeOf(service.ensureEngineRunning(limit)));
    outcome.seconds = double(clock.elapsed()) / 1000.0;
    return outcome;
}

// Everything the host publishes, in order, as "name=value" ("<null>" for none).
class Published {
public:
    // m_context is the receiver of every connection, so all four end when this object is
    // destroyed. A null string is recorded as "<null>" so that a cleared text can be told apart
    // from an empty one.
    explicit Published(PythonService& service) {
        auto text = [](const QString& value) {
            return value.isNull() ? QStringLiteral("<null>") : value;
        };
        QObject::connect(&service, &PythonService::stateChanged, &m_context,
                         [this](const EngineState& state) { m_events << "state=" + state.label(); });
        QObject::connect(&service, &PythonService::lastErrorChanged, &m_context,
                         [this, text](const QString& value) { m_events << "lastError=" + text(value); });
        QObject::connect(&service, &PythonService::lastTechnicalErrorChanged, &m_context,
                         [this, text](const QString& value) { m_events << "technical=" + text(value); });
        QObject::connect(&service, &PythonService::lastConsoleLineChanged, &m_context,
                         [this](const QString&) { m_events << "console"; });
    }
    QStringList events() const { return m_events; }
    void clear() { m_events.clear(); }
    // Returns the non-null technical texts in emission order, with the 10-character "technical="
    // prefix removed.
    QStringList technicalTexts() const {
        QStringList result;
        for (const QString& event : m_events)
            if (event.startsWith("technical=") && event != "technical=<null>")
                result << event.mid(10);
        return result;
    }

private:
    QObject m_context;
    QStringList m_events;
};

// The three events of a failed start, in the order the service emits them: state, user message,
// then technical cause.
QStringList failurePublication(const QString& technical) {
    return {"state=Engine Error", "lastError=" + PythonService::userMessage(), "technical=" + technical};
}

} // namespace

class PythonServiceTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestEnvironment> m_environment;

private slots:
    void initTestCase() {
        // Before anything touches the standard user defaults, so they use the test's file.
        m_environment = std::make_unique<TestEnvironment>();
        // Cleared so that a value from the launching environment cannot change launches or the
        // browserFallback rows.
        qunsetenv("KOLVANE_BACKUP_SHOW_BROWSER_FALLBACK");
    }

    // The engine sleeps 0.6 s before serving, so the second call arrives while the first launch is
    // still starting and has to join it instead of launching again.
    void twoCallersShareOneLaunch() {
        EngineFixture fixture;
        fixture.writeEngine(R"PY(with open(os.path.join(STATE, "launch.json"), "w") as f:
    json.dump({"argv": sys.argv, "env": {k: v for k, v in os.environ.items() if k.startswith(("KOLVANE_", "PYTHON"))}}, f)
time.sleep(0.6)
serve())PY");
        SystemLogCapture log;
        PythonService service(fixture.resources(), fixture.port());

        auto first = outcomeOf(service.ensureEngineRunning(startLimit));
        // The state is already starting when the first call returns its task, before any waiting
        // has happened.
        QCOMPARE(service.state(), EngineState::starting());
        auto second = outcomeOf(service.ensureEngineRunning(startLimit));
        const Outcome a = QCoro::waitFor(first);
        const Outcome b = QCoro::waitFor(second);
        QVERIFY(!a.failed && !b.failed);
        QCOMPARE(a.url, QUrl(fixture.url()));
        QCOMPARE(b.url.toString(), fixture.url());
        QCOMPARE(service.state(), EngineState::running());
        QVERIFY(service.lastError().isNull());
        QVERIFY(service.lastTechnicalError().isNull());

        const QString engine = fixture.resources() + '/' + scriptPath;
        QCOMPARE(log.count("[EngineBridge] Starting backup engine. host="), 1);
        QVERIFY(log.lines().contains(
            QStringLiteral("[EngineBridge] Starting backup engine. host=127.0.0.1 port=%1 "
                           "python=%2 engine=%3")
                .arg(fixture.port())
                .arg(fixture.python(), engine)));
        // Three waits: one for each caller plus the launch's own.
        QCOMPARE(log.count("[EngineBridge] Waiting for backup engine at " + fixture.url()), 3);
        // The launch's own wait may still be in its pause; it answers too.
        QTRY_COMPARE(log.count("[EngineBridge] Backup engine reachable at " + fixture.url()), 3);
        // A single pid shows that both callers got one process.
        QCOMPARE(fixture.pids().size(), 1);

        // The launch: the script as the only argument, and the engine's environment.
        QFile launchFile(fixture.state() + "/launch.json");
        QVERIFY(launchFile.open(QIODevice::ReadOnly));
        const QJsonObject launch = QJsonDocument::fromJson(launchFile.readAll()).object();
        QCOMPARE(launch["argv"].toArray(), QJsonArray({engine}));
        const QJsonObject env = launch["env"].toObject();
        // PYTHONHOME is the python folder under resources. PYTHONPATH is its lib/python3.9, which
        // resolves through the constructor's symlink into the build's standard library.
        const QString home = fixture.resources() + "/python";
        const QList<QPair<QString, QString>> expected = {
            {"KOLVANE_BACKUP_APP_BUNDLE", "1"},
            {"KOLVANE_BACKUP_HOST", "127.0.0.1"},
            {"KOLVANE_BACKUP_PORT", QString::number(fixture.port())},
            {"KOLVANE_BACKUP_REQUIRE_EXACT_PORT", "1"},
            {"PYTHONUNBUFFERED", "1"},
            {"PYTHONDONTWRITEBYTECODE", "1"},
            {"PYTHONNOUSERSITE", "1"},
            {"PYTHONHOME", home},
            {"PYTHONPATH", home + "/lib/python3.9"},
            {"KOLVANE_BACKUP_SHARED_DIR", m_environment->sharedDir()},
        };
        for (const auto& [name, value] : expected)
            QCOMPARE(env[name].toString(), value);

        // Running and healthy: one probe, nothing logged, nothing published, even with no time.
        const int lines = log.lines().size();
        // Attached only now, so the events of the launch above are not counted.
        Published published(service);
        const Outcome again = ensure(service, 0);
        QVERIFY(!again.failed);
        QCOMPARE(again.url.toString(), fixture.url());
        QCOMPARE(log.lines().size(), lines);
        QCOMPARE(published.events(), QStringList());
        QCOMPARE(fixture.pids().size(), 1);
    }

    // Each row breaks the launch in one way and gives the start of the first technical text. Both
    // interpreter rows give the same runtime message.
    void launchFailures_data() {
        QTest::addColumn<QString>("broken");
        QTest::addColumn<QString>("firstCause");
        const QString runtimeMissing =
            "Bundled Python runtime is missing at Contents/Resources/python/bin/python3.";
        QTest::newRow("script missing")
            << "script"
            << "Could not find kolvane_project_backup.py in app bundle resources.";
        QTest::newRow("interpreter missing") << "interpreter" << runtimeMissing;
        // "mode" leaves the interpreter file without execute permission. "exec" makes it
        // executable, but its first line names an interpreter that does not exist, so the process
        // start itself fails.
        QTest::newRow("interpreter not executable") << "mode" << runtimeMissing;
        QTest::newRow("launch refused") << "exec"
                                        << "Could not start backup engine process: ";
    }

    void launchFailures() {
        QFETCH(QString, broken);
        QFETCH(QString, firstCause);
        EngineFixture fixture;
        // The "script" row writes no engine script and keeps the working interpreter link.
        if (broken != "script")
            fixture.writeEngine("serve()");
        if (broken != "script") {
            // Removes the symlink. In the "interpreter" row nothing replaces it.
            QFile::remove(fixture.python());
            QFile interpreter(fixture.python());
            if (broken == "mode" || broken == "exec") {
                QVERIFY(interpreter.open(QIODevice::WriteOnly));
                interpreter.write("#!/nonexistent/interpreter\n");
                interpreter.close();
                interpreter.setPermissions(broken == "exec"
                                               ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                               : QFile::ReadOwner | QFile::WriteOwner);
            }
        }
        SystemLogCapture log;
        PythonService service(fixture.resources(), fixture.port());
        Published published(service);

        const double limit = 0.8;
        const Outcome outcome = ensure(service, limit);
        QVERIFY(outcome.failed);
        QCOMPARE(outcome.description, PythonService::userMessage());
        // The call waits out the whole limit even when the cause is known at once, so seconds is
        // at least 0.8.
        QVERIFY2(outcome.seconds >= limit, qPrintable(QString::number(outcome.seconds)));

        // The launch's own cause first, replaced at the deadline by the missing process.
        const QStringList causes = published.technicalTexts();
        QCOMPARE(causes.size(), 2);
        QVERIFY2(causes.first().startsWith(firstCause), qPrintable(causes.first()));
        QCOMPARE(log.count("[EngineBridge] " + firstCause), 1);
        // Only the "exec" row gets as far as logging the start line. The other rows fail before
        // launching.
        QCOMPARE(log.count("[EngineBridge] Starting backup engine."), broken == "exec" ? 1 : 0);
        // Expected order: starting, then the three-event failure carrying the launch's cause, then
        // the technical text alone, replaced at the deadline.
        QCOMPARE(published.events().mid(0, 1), QStringList({"state=Engine Starting"}));
        QCOMPARE(published.events().mid(1, 3), failurePublication(causes.first()));
        QCOMPARE(published.events().mid(4), QStringList({"technical=Backup engine process is not running."}));
        QCOMPARE(service.state(), EngineState::failed(PythonService::userMessage()));
        QCOMPARE(service.lastError(), PythonService::userMessage());
        QCOMPARE(service.lastTechnicalError(), QString("Backup engine process is not running."));
        QCOMPARE(log.count("[EngineBridge] Backup engine process is not running."), 1);
        // No process ran, so no pid was written.
        QCOMPARE(fixture.pids().size(), 0);

        // With no process held, stop() still publishes stopped and keeps the texts.
        service.stop();
        // Stopping changes only the state. Both error texts stay as they were.
        QCOMPARE(service.state(), EngineState::stopped());
        QCOMPARE(service.lastError(), PythonService::userMessage());
        QCOMPARE(service.lastTechnicalError(), QString("Backup engine process is not running."));

        // A limit of zero makes no probe at all.
        QVERIFY(ensure(service, 0).seconds < 0.5);
    }

    // Three candidate locations under resources. The last row writes all three and shows that
    // backup_engine/ wins.
    void scriptCandidates_data() {
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<QString>("launched");
        QTest::newRow("backup_engine") << QStringList{scriptPath} << scriptPath;
        QTest::newRow("Resources/backup_engine")
            << QStringList{"Resources/" + scriptPath} << "Resources/" + scriptPath;
        QTest::newRow("resources folder")
            << QStringList{"kolvane_project_backup.py"} << "kolvane_project_backup.py";
        QTest::newRow("backup_engine comes first")
            << QStringList{"kolvane_project_backup.py", "Resources/" + scriptPath, scriptPath} << scriptPath;
    }

    void scriptCandidates() {
        QFETCH(QStringList, written);
        QFETCH(QString, launched);
        EngineFixture fixture;
        for (const QString& path : written)
            fixture.writeEngine("serve()", path);
        SystemLogCapture log;
        PythonService service(fixture.resources(), fixture.port());
        QVERIFY(!ensure(service, startLimit).failed);
        QCOMPARE(log.count("[EngineBridge] Starting backup engine."), 1);
        const QString line = log.lines().filter("[EngineBridge] Starting backup engine.").first();
        // The start line ends with " engine=<path>", which names the script actually launched.
        QVERIFY2(line.endsWith(" engine=" + fixture.resources() + '/' + launched), qPrintable(line));
    }

    // Any status below 500 counts as reachable, 404 and 499 included. 500 and 503, a refused
    // connection, and a listener that never replies do not.
    void healthAnswers_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("200") << "serve(200)" << true;
        QTest::newRow("404") << "serve(404)" << true;
        QTest::newRow("499") << "serve(499)" << true;
        QTest::newRow("500") << "serve(500)" << false;
        QTest::newRow("503") << "serve(503)" << false;
        QTest::newRow("refused") << "time.sleep(60)" << false;
        QTest::newRow("accepts, never answers") << R"PY(listener = socket.socket()
listener.bind((HOST, PORT))
listener.listen(8)
time.sleep(60))PY" << false;
    }

    void healthAnswers() {
        QFETCH(QString, body);
        QFETCH(bool, reachable);
        EngineFixture fixture;
        fixture.writeEngine(body);
        SystemLogCapture log;
        PythonService service(fixture.resources(), fixture.port());
        if (reachable) {
            QVERIFY(!ensure(service, startLimit).failed);
            QCOMPARE(service.state(), EngineState::running());
            return;
        }
        // The engine is up (or, without a listener, at least started) before the timed wait,
        // so the bound below is the host's promise alone, not how fast a process starts.
        QVERIFY(ensure(service, 0).failed);
        // Waits until the engine process has at least recorded its pid.
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.pids().isEmpty(), endMilliseconds);
        // Only rows whose script binds a port are waited on. The "refused" row sleeps without ever
        // listening.
        if (!body.startsWith("time.sleep"))
            QTRY_VERIFY_WITH_TIMEOUT(portAccepts(fixture.port()), endMilliseconds);
        // Probes end within one second, so the call must fail after at least 1.2 s and before 3.2
        // s.
        const double limit = 1.2;
        const Outcome outcome = ensure(service, limit);
        QVERIFY(outcome.failed);
        // A probe never hangs past its one-second time-out.
        QVERIFY2(outcome.seconds >= limit && outcome.seconds < limit + 2.0,
                 qPrintable(QString::number(outcome.seconds)));
        // Every failing row ends in the same failed state, with the timeout text as the technical
        // cause.
        QCOMPARE(service.state(), EngineState::failed(PythonService::userMessage()));
        QCOMPARE(service.lastTechnicalError(), fixture.timeoutText());
    }

    // The launch's own wait gives up first; the process stays held, and a later caller only
    // waits for it.
    void slowEngineKeepsItsProcess() {
        EngineFixture fixture;
        fixture.writeEngine("time.sleep(2.0)\nserve()");
        SystemLogCapture log;
        PythonService service(fixture.resources(), fixture.port());
        // The launch waits 0.4 s and the caller 0.7 s, both well short of the engine's 2 s sleep,
        // so both time out and log the same text.
        service.setLaunchWaitSeconds(0.4);
        Published published(service);

        const Outcome early = ensure(service, 0.7);
        QVERIFY(early.failed);
        QCOMPARE(service.state(), EngineState::failed(PythonService::userMessage()));
        QCOMPARE(service.lastTechnicalError(), fixture.timeoutText());
        // The launch's own wait may start a moment after the caller's and end after it.
        QTRY_COMPARE(log.count("[EngineBridge] " + fixture.timeoutText()), 2);

        published.clear();
        // A new call publishes starting and clears lastError at once. The technical text is kept
        // until the engine answers.
        auto later = outcomeOf(service.ensureEngineRunning(startLimit));
        QCOMPARE(published.events(), QStringList({"state=Engine Starting", "lastError=<null>"}));
        QCOMPARE(service.lastTechnicalError(), fixture.timeoutText());
        const Outcome outcome = QCoro::waitFor(later);
        QVERIFY(!outcome.failed);
        QCOMPARE(outcome.url.toString(), fixture.url());
        QCOMPARE(service.state(), EngineState::running());
        QVERIFY(service.lastError().isNull());
        QVERIFY(service.lastTechnicalError().isNull());
        // Still one start line and one pid: the later call waited for the held process instead of
        // relaunching.
        QCOMPARE(log.count("[EngineBridge] Starting backup engine."), 1);
        QCOMPARE(fixture.pids().size(), 1);
    }

    void exitStatus_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("0") << 0;
        QTest::newRow("2") << 2;
    }

    // The engine exits after 1 s, which is after both 0.3 s waits have already failed.
    void exitStatus() {
        QFETCH(int, status);
        EngineFixture fixture;
        fixture.writeEngine(QStringLiteral("time.sleep(1.0)\nsys.exit(%1)").arg(status));
        SystemLogCapture log;
        PythonService service(fixture.resources(), fixture.port());
        service.setLaunchWaitSeconds(0.3);
        QVERIFY(ensure(service, 0.3).failed);
        QCOMPARE(service.lastTechnicalError(), fixture.timeoutText());

        Published published(service);
        const QString exitText = "Backup engine process exited with status 2.";
        // Exit 0 is treated as a stop: the state becomes stopped and both texts are kept. A
        // nonzero status keeps failed and replaces only the technical text.
        if (status == 0) {
            QTRY_COMPARE_WITH_TIMEOUT(service.state(), EngineState::stopped(), endMilliseconds);
            QCOMPARE(service.lastError(), PythonService::userMessage());
            QCOMPARE(service.lastTechnicalError(), fixture.timeoutText());
            QCOMPARE(published.events(), QStringList({"state=Engine Stopped"}));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(service.lastTechnicalError(), exitText, endMilliseconds);
            QCOMPARE(published.events(), QStringList({"technical=" + exitText}));
            QCOMPARE(service.state(), EngineState::failed(PythonService::userMessage()));
            QCOMPARE(log.count("[EngineBridge] " + exitText), 1);
        }

        // The ended engine is forgotten: the next caller launches a new one.
        fixture.writeEngine("serve()");
        QVERIFY(!ensure(service, startLimit).failed);
        QCOMPARE(log.count("[EngineBridge] Starting backup engine."), 2);
        QCOMPARE(fixture.pids().size(), 2);
    }

    // Writes text with literal % sequences, a chunk that is not UTF-8, and a line padded with
    // spaces, each separated by pauses so they arrive as separate chunks.
    void engineOutputIsLoggedAsWritten() {
        EngineFixture fixture;
        fixture.writeEngine(R"PY(sys.stdout.write("progress 100% done %s %n %%\n")
time.sleep(0.3)
sys.stdout.buffer.write(b"broken \xff\xfe bytes\n")
sys.stdout.flush()
time.sleep(0.3)
sys.stdout.write("  ready on %d  \n" % PORT)
serve())PY");
        SystemLogCapture log;
        PythonService service(fixture.resources(), fixture.port());
        QVERIFY(!ensure(service, startLimit).failed);
        // lastConsoleLine holds the last line trimmed, while the log keeps each chunk as written,
        // padding and newline included.
        QTRY_COMPARE(service.lastConsoleLine(), QStringLiteral("ready on %1").arg(fixture.port()));
        const QStringList engineLines = log.lines().filter(QRegularExpression("^\\[PythonEngine\\] "));
        QVERIFY2(engineLines.contains("[PythonEngine] progress 100% done %s %n %%\n"),
                 qPrintable(engineLines.join('|')));
        QVERIFY(engineLines.contains(QStringLiteral("[PythonEngine]   ready on %1  \n").arg(fixture.port())));
        // A chunk that is not UTF-8 leaves no trace.
        QVERIFY(log.lines().filter("broken").isEmpty());
    }

    // stop() lets the old engine go; its exit report must not touch the engine launched after it.
    void staleExitReportIsIgnored() {
        EngineFixture fixture;
        fixture.writeEngine("serve()");
        SystemLogCapture log;
        PythonService service(fixture.resources(), fixture.port());
        QVERIFY(!ensure(service, startLimit).failed);
        // stop publishes stopped immediately, and the next ensure launches a second engine.
        service.stop();
        QCOMPARE(service.state(), EngineState::stopped());
        QVERIFY(!ensure(service, startLimit).failed);
        const QList<qint64> pids = fixture.pids();
        QCOMPARE(pids.size(), 2);

        // Waits for the first engine to die, then 500 ms more for its exit report to arrive and be
        // dropped.
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pids[0]), endMilliseconds);
        QTest::qWait(500);
        QCOMPARE(service.state(), EngineState::running());
        QCOMPARE(log.count("[EngineBridge] Backup engine process exited"), 0);
        QVERIFY(!ensure(service, startLimit).failed);
        // A third ensure reuses the running engine, so there are still only two start lines.
        QCOMPARE(log.count("[EngineBridge] Starting backup engine."), 2);

        // The newer engine is still held: stop() ends it.
        service.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pids[1]), endMilliseconds);
    }

    // An environment value of exactly "1" enables the fallback whatever the user default says. Any
    // other set value, such as "0", "true" or " 1", defers to the user default, and with neither
    // set it is off.
    void browserFallback_data() {
        QTest::addColumn<QByteArray>("environment");
        QTest::addColumn<QVariant>("userDefault");
        QTest::addColumn<bool>("enabled");
        const QByteArray unset;
        QTest::newRow("neither") << unset << QVariant() << false;
        QTest::newRow("default on") << unset << QVariant(true) << true;
        QTest::newRow("default off") << unset << QVariant(false) << false;
        QTest::newRow("1 over default off") << QByteArray("1") << QVariant(false) << true;
        QTest::newRow("1 without default") << QByteArray("1") << QVariant() << true;
        QTest::newRow("0 leaves default on") << QByteArray("0") << QVariant(true) << true;
        QTest::newRow("0 with default off") << QByteArray("0") << QVariant(false) << false;
        QTest::newRow("true is not 1") << QByteArray("true") << QVariant() << false;
        QTest::newRow("padded 1 is not 1") << QByteArray(" 1") << QVariant() << false;
    }

    void browserFallback() {
        QFETCH(QByteArray, environment);
        QFETCH(QVariant, userDefault);
        QFETCH(bool, enabled);
        const char* key = "KOLVANE_BACKUP_SHOW_BROWSER_FALLBACK";
        if (environment.isNull())
            qunsetenv(key);
        else
            qputenv(key, environment);
        if (userDefault.isValid())
            UserDefaults::standard().setValue(key, userDefault);
        else
            UserDefaults::standard().remove(key);
        // No engine is launched, so an empty resources path is enough.
        PythonService service(QString(), freePort());
        const bool result = service.isBrowserFallbackEnabled();
        // Both settings are cleared before QCOMPARE, because a failing comparison returns from the
        // function and would skip this cleanup.
        qunsetenv(key);
        UserDefaults::standard().remove(key);
        QCOMPARE(result, enabled);
    }

    // The shared host uses port 8766 and starts stopped. openWebGUI hands the service's own URL to
    // the Workspace opener, which here records the URL and is reset to empty afterwards.
    void webAddressAndBrowser() {
        QCOMPARE(PythonService::shared().webURL().toString(), QString("http://127.0.0.1:8766"));
        QCOMPARE(PythonService::shared().state(), EngineState::stopped());
        QList<QUrl> opened;
        Workspace::setOpener([&opened](const QUrl& url) {
            opened << url;
            return true;
        });
        PythonService service(QString(), 41234);
        service.openWebGUI();
        Workspace::setOpener({});
        QCOMPARE(opened, QList<QUrl>({QUrl("http://127.0.0.1:41234")}));
    }

    // A quitting application stops its engine; a crashing one takes it along through the
    // parent-death signal. Either way nothing keeps the port.
    void quittingLeavesNoEngine_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("quit") << "quit";
        QTest::newRow("crash") << "crash";
    }

    void quittingLeavesNoEngine() {
        QFETCH(QString, mode);
        EngineFixture fixture;
        fixture.writeEngine("serve()");
        QProcess application;
        application.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Reruns this executable as "--engine-host-child MODE RESOURCES PORT", which main routes
        // to applicationChild.
        application.start(
            QCoreApplication::applicationFilePath(),
            {"--engine-host-child", mode, fixture.resources(), QString::number(fixture.port())});
        // The child exits by itself: quit through the event loop, or SIGKILL.
        QVERIFY(application.waitForFinished(30000));
        if (mode == "quit") {
            QCOMPARE(application.exitStatus(), QProcess::NormalExit);
            QCOMPARE(application.exitCode(), 0);
        } else {
            QCOMPARE(application.exitStatus(), QProcess::CrashExit);
        }
        const QList<qint64> pids = fixture.pids();
        // Exactly one engine was launched by the child, and it has to be gone with nothing left
        // listening on its port.
        QCOMPARE(pids.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pids.first()), endMilliseconds);
        QVERIFY(!portAccepts(fixture.port()));
    }

    // Uses the engine files from installResources rather than a written script. A plain GET on the
    // returned URL must give 200.
    void realEngineAnswers() {
        TestEnvironment environment;
        environment.installResources();
        const int port = freePort();
        SystemLogCapture log;
        PythonService service(environment.resourcesDir(), port);
        const Outcome outcome = ensure(service, startLimit);
        QVERIFY2(!outcome.failed, qPrintable(log.lines().join('\n')));
        QCOMPARE(outcome.url.toString(), QStringLiteral("http://127.0.0.1:%1").arg(port));
        QCOMPARE(service.state(), EngineState::running());
        QNetworkAccessManager network;
        // NoProxy keeps a proxy configured in the environment from handling the local request.
        network.setProxy(QNetworkProxy::NoProxy);
        std::unique_ptr<QNetworkReply> page(network.get(QNetworkRequest(outcome.url)));
        QTRY_VERIFY_WITH_TIMEOUT(page->isFinished(), endMilliseconds);
        QCOMPARE(page->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);

        // "Retry" stops the engine and ensures it again at once, while the old one still holds
        // the port: the new engine must take the port over and stay up.
        service.stop();
        const Outcome retried = ensure(service, startLimit);
        QVERIFY2(!retried.failed, qPrintable(log.lines().join('\n')));
        // Two "listening" lines, one from the first engine and one from its replacement.
        QTRY_COMPARE_WITH_TIMEOUT(log.lines().filter("Backup engine listening on").size(), 2,
                                  endMilliseconds);
        QCOMPARE(service.state(), EngineState::running());
        // No exit report was logged, so the replacement was not taken for the engine that ended.
        QCOMPARE(log.count("[EngineBridge] Backup engine process exited"), 0);
        service.stop();
        // After the final stop, nothing accepts connections on the port.
        QTRY_VERIFY_WITH_TIMEOUT(!portAccepts(port), endMilliseconds);
    }
};

namespace {

// The application side of quittingLeavesNoEngine: an engine host that, like the shared one, is
// never destroyed and stops its engine when the application quits.
QCoro::Task<> runApplication(PythonService* service, QString mode) {
    try {
        co_await service->ensureEngineRunning(startLimit);
    } catch (const PythonService::StartupError&) {
        // _Exit(3) ends at once with code 3, which matches neither outcome the parent accepts: a
        // normal exit with code 0 for "quit", a crash exit for "crash".
        std::_Exit(3);
    }
    // SIGKILL cannot be caught, so stop never runs and the engine is not stopped by the service.
    if (mode == "crash")
        ::raise(SIGKILL);
    // quit emits aboutToQuit, which the connection in applicationChild turns into stop.
    QCoreApplication::quit();
}

int applicationChild(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Allocated and never deleted. argv[3] is the resources folder and argv[4] the port.
    auto* service = new PythonService(QString::fromLocal8Bit(argv[3]), QByteArray(argv[4]).toInt());
    QObject::connect(&app, &QCoreApplication::aboutToQuit, service, &PythonService::stop);
    runApplication(service, QString::fromLatin1(argv[2]));
    return QCoreApplication::exec();
}

} // namespace

// Only the exact five-argument form with the flag in argv[1] becomes the child application. Any
// other invocation runs PythonServiceTest.
int main(int argc, char** argv) {
    if (argc == 5 && qstrcmp(argv[1], "--engine-host-child") == 0)
        return applicationChild(argc, argv);
    QCoreApplication app(argc, argv);
    PythonServiceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_python_service.moc"
