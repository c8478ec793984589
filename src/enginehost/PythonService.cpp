#include "PythonService.h"

#include "Resources.h"
#include "SharedNames.h"
#include "SharedPaths.h"
#include "SystemLog.h"
#include "UserDefaults.h"
#include "Workspace.h"

#include <QCoroNetworkReply>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <chrono>
#include <csignal>
#include <memory>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

const QString engineHost = QStringLiteral("127.0.0.1");
const QString scriptName = QStringLiteral("kolvane_project_backup.py");
const QString& browserFallbackKey = DefaultsKey::showBrowserFallback;

// Process-wide and never destroyed, so that a probe in flight always finishes, even when the
// host that started it is gone.
QNetworkAccessManager& sharedNetwork() {
    // The manager bypasses any configured proxy, so requests to the loopback address go straight
    // to the engine.
    static QNetworkAccessManager* manager = [] {
        auto* network = new QNetworkAccessManager();
        network->setProxy(QNetworkProxy::NoProxy);
        return network;
    }();
    return *manager;
}

// Deleter for a unique_ptr that hands the object to the event loop with deleteLater instead of
// deleting it at once.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// One GET of the engine's address; any HTTP answer from 200 to 499 means it is up.
QCoro::Task<bool> probe(QUrl url) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // A silent engine fails the probe after one second instead of holding the wait loop.
    request.setTransferTimeout(1000);
    std::unique_ptr<QNetworkReply, DeleteLater> reply(sharedNetwork().get(request));
    // Waits until the reply has finished, whether with a response, an error or a timeout.
    co_await reply.get();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status code no HTTP response arrived, as with a refused connection or a timeout.
    if (!status.isValid())
        co_return false;
    const int code = status.toInt();
    // A 404 counts as up, because it still proves a server is answering on the port; 500 and above
    // do not.
    co_return code >= 200 && code <= 499;
}

void logBridge(const QString& text) {
    SystemLog::write(QStringLiteral("[EngineBridge] ") + text);
}

bool exists(const QString& path) {
    return QFileInfo::exists(path);
}

} // namespace

PythonService::StartupError::StartupError(Kind kind, const QString& description)
    : m_kind(kind), m_description(description), m_what(description.toUtf8()) {}

PythonService::StartupError PythonService::StartupError::pythonRuntimeMissing(const QString& technicalText) {
    return StartupError(Kind::pythonRuntimeMissing, technicalText);
}

PythonService::StartupError PythonService::StartupError::startupFailed() {
    return StartupError(Kind::startupFailed, userMessage());
}

QString PythonService::userMessage() {
    return QStringLiteral(
        "Backup service could not be started. Please try again or open the Legacy Dashboard.");
}

PythonService& PythonService::shared() {
    // Never destroyed: destroying a QProcess that still runs kills the engine hard, possibly in
    // the middle of writing the shared configuration file.
    static PythonService* instance = new PythonService(Resources::folder(), 8766);
    return *instance;
}

PythonService::PythonService(const QString& resourcesFolder, int port, QObject* parent)
    : QObject(parent), m_resourcesFolder(resourcesFolder), m_port(port) {}

PythonService::~PythonService() {
    // Only test instances end. Their engines are asked to stop, and each process object stays
    // until its engine has exited rather than killing it hard.
    if (m_process)
        m_process->terminate();
    // Direct children are the process objects still alive; they are unhooked from the service and
    // released from its ownership, and each deletes itself through its own finished connection.
    for (QProcess* process : findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
        disconnect(process, nullptr, this, nullptr);
        process->setParent(nullptr);
    }
}

QUrl PythonService::webURL() const {
    return QUrl(QStringLiteral("http://") + engineHost + QLatin1Char(':') + QString::number(m_port));
}

bool PythonService::isBrowserFallbackEnabled() const {
    // An environment variable with the same name as the defaults key, set to exactly 1, turns the
    // fallback on regardless of the stored preference.
    if (qgetenv(browserFallbackKey.toLatin1().constData()) == "1")
        return true;
    return UserDefaults::standard().boolValue(browserFallbackKey);
}

QCoro::Task<QUrl> PythonService::ensureEngineRunning(double timeoutSeconds) {
    QPointer<PythonService> self(this);
    const QUrl url = webURL();
    // A service already marked running is probed once; a live engine returns at once without a new
    // launch or wait.
    if (m_state.isRunning()) {
        const bool reachable = co_await isWebGUIReachable();
        // The service may have been destroyed during the probe, which is reported as a failed
        // startup.
        if (!self)
            throw StartupError::startupFailed();
        if (reachable)
            co_return url;
    }
    // A live process in the failed state is not relaunched; its state is reset to starting and the
    // wait below decides again.
    if (!m_process) {
        start();
    } else if (m_state.isFailed()) {
        setState(State::starting());
        setLastError({});
    }
    // Reached also when the state said running but the probe failed; the wait then rechecks and
    // either restores running or publishes a failure.
    const bool reachable = co_await waitUntilReachable(timeoutSeconds);
    if (!reachable)
        throw StartupError::startupFailed();
    co_return url;
}

void PythonService::stop() {
    if (m_process) {
        // The object stays until its exit report arrives; that report is then ignored.
        QProcess* process = m_process;
        m_process = nullptr;
        process->terminate();
    }
    setState(State::stopped());
}

void PythonService::openWebGUI() {
    Workspace::openUrl(webURL());
}

QCoro::Task<bool> PythonService::isWebGUIReachable() {
    return probe(webURL());
}

QCoro::Task<bool> PythonService::waitUntilReachable(double timeoutSeconds) {
    QPointer<PythonService> self(this);
    const QUrl url = webURL();
    const QString address = url.toString();
    SystemLog::write(QStringLiteral("[EngineBridge] Waiting for backup engine at ") + address);
    QElapsedTimer clock;
    clock.start();
    // Each round costs one probe, up to its one-second transfer timeout, plus a 350 ms pause; a
    // probe begun just before the deadline can finish after it.
    while (double(clock.nsecsElapsed()) / 1e9 < timeoutSeconds) {
        const bool reachable = co_await probe(url);
        if (!self)
            co_return false;
        if (reachable) {
            SystemLog::write(QStringLiteral("[EngineBridge] Backup engine reachable at ") + address);
            // Reachability is what marks the service running, and it clears both error texts.
            setState(State::running());
            setLastError({});
            setLastTechnicalError({});
            co_return true;
        }
        co_await QCoro::sleepFor(std::chrono::milliseconds(350));
        if (!self)
            co_return false;
    }
    // The technical text tells a process that never answers apart from one that no longer exists.
    const QString technicalText =
        m_process ? QStringLiteral("Backup engine process is running, but health check timed out at ") +
                        address + QLatin1Char('.')
                  : QStringLiteral("Backup engine process is not running.");
    logBridge(technicalText);
    // A caller's wait and the launch's own wait can both reach this point.
    publishFailure(technicalText);
    co_return false;
}

void PythonService::start() {
    setState(State::starting());
    setLastError({});
    setLastTechnicalError({});

    const std::optional<QString> script = findBackupEnginePath();
    // A missing script fails the launch before any process object exists, so m_process stays null.
    if (!script) {
        failLaunch(QStringLiteral("Could not find kolvane_project_backup.py in app bundle resources."));
        return;
    }
    Runtime found;
    try {
        // runtime() reports a missing interpreter by throwing; the error's description becomes the
        // technical text.
        found = runtime();
    } catch (const StartupError& error) {
        failLaunch(error.errorDescription());
        return;
    }
    logBridge(QStringLiteral("Starting backup engine. host=%1 port=%2 python=%3 engine=%4")
                  .arg(engineHost, QString::number(m_port), found.python, *script));

    // Stored before the launch: a refused launch may be reported from inside start().
    QProcess* process = makeProcess(found, *script);
    // processFailedToStart ignores any process other than m_process, so the pointer has to be set
    // before start() can report a failure.
    m_process = process;
    process->start();
}

std::optional<QString> PythonService::findBackupEnginePath() const {
    if (m_resourcesFolder.isEmpty())
        return std::nullopt;
    const QString root = m_resourcesFolder + QLatin1Char('/');
    // The bundle lookups in two subfolders, then three paths joined onto the resources folder.
    const QString candidates[] = {
        root + QStringLiteral("backup_engine/") + scriptName,
        root + QStringLiteral("Resources/backup_engine/") + scriptName,
        root + QStringLiteral("backup_engine/") + scriptName,
        root + QStringLiteral("Resources/backup_engine/") + scriptName,
        root + scriptName,
    };
    // The first path that exists wins, in the order listed.
    for (const QString& candidate : candidates) {
        if (exists(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::optional<QString> PythonService::bundledPythonPath() const {
    const QFileInfo interpreter(m_resourcesFolder + QStringLiteral("/python/bin/python3"));
    // The interpreter must be a regular, executable file.
    if (interpreter.isFile() && interpreter.isExecutable())
        return interpreter.filePath();
    return std::nullopt;
}

std::optional<QString> PythonService::bundledPythonHomePath() const {
    const QString home = m_resourcesFolder + QStringLiteral("/python");
    if (exists(home))
        return home;
    return std::nullopt;
}

PythonService::Runtime PythonService::runtime() const {
    const std::optional<QString> python = bundledPythonPath();
    if (!python)
        throw StartupError::pythonRuntimeMissing(
            QStringLiteral("Bundled Python runtime is missing at Contents/Resources/python/bin/python3."));
    // The home folder is optional; without it the engine runs without PYTHONHOME or PYTHONPATH.
    return Runtime{*python, bundledPythonHomePath()};
}

QProcessEnvironment PythonService::engineEnvironment(const Runtime& runtime) const {
    // The engine inherits the application's environment, with the entries below added or
    // overriding it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KOLVANE_BACKUP_APP_BUNDLE"), QStringLiteral("1"));
    // The engine is given the same host and port that webURL and the probes use.
    environment.insert(QStringLiteral("KOLVANE_BACKUP_HOST"), engineHost);
    environment.insert(QStringLiteral("KOLVANE_BACKUP_PORT"), QString::number(m_port));
    environment.insert(QStringLiteral("KOLVANE_BACKUP_REQUIRE_EXACT_PORT"), QStringLiteral("1"));
    environment.insert(QStringLiteral("PYTHONUNBUFFERED"), QStringLiteral("1"));
    environment.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
    environment.insert(QStringLiteral("PYTHONNOUSERSITE"), QStringLiteral("1"));
    // PYTHONHOME and PYTHONPATH are set only when the bundled home folder exists.
    if (runtime.home) {
        environment.insert(QStringLiteral("PYTHONHOME"), *runtime.home);
        environment.insert(QStringLiteral("PYTHONPATH"), *runtime.home + QStringLiteral("/lib/python3.9"));
    }
    // Engine and application must agree on one shared tools folder.
    environment.insert(QStringLiteral("KOLVANE_BACKUP_SHARED_DIR"), SharedPaths::sharedToolsFolder());
    return environment;
}

QProcess* PythonService::makeProcess(const Runtime& runtime, const QString& script) {
    auto* process = new QProcess(this);
    process->setProgram(runtime.python);
    process->setArguments({script});
    process->setProcessEnvironment(engineEnvironment(runtime));
    // Standard error is merged into standard output, so readOutput sees both.
    process->setProcessChannelMode(QProcess::MergedChannels);
    // The engine ends with the application, even after a crash, so no orphan keeps the port.
    const pid_t application = ::getpid();
    process->setChildProcessModifier([application] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // This code runs in the child before the program starts; if the application already ended
        // before prctl took effect, the parent is no longer this process and the child ends
        // itself.
        if (::getppid() != application)
            ::raise(SIGTERM);
    });

    // The object itself goes once its process has ended, whoever holds it by then.
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    // A process that fails to start never emits finished, so this connection deletes it instead.
    connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });

    // These connections run after the self-deleting ones; deleteLater only takes effect later in
    // the event loop, so the lambdas still receive a valid pointer.
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process] { readOutput(process); });
    connect(process, &QProcess::finished, this,
            [this, process](int exitCode, QProcess::ExitStatus) { processExited(process, exitCode); });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            processFailedToStart(process);
    });
    // The launch's own wait, beside whatever its caller waits.
    connect(process, &QProcess::started, this, [this] { waitUntilReachable(m_launchWaitSeconds); });
    return process;
}

void PythonService::readOutput(QProcess* process) {
    const QByteArray bytes = process->readAllStandardOutput();
    if (bytes.isEmpty())
        return;
    // Each read is decoded on its own; a read that is not valid UTF-8 is neither logged nor kept.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString chunk = decoder(bytes);
    if (decoder.hasError())
        return;
    SystemLog::write(QStringLiteral("[PythonEngine] ") + chunk);
    // The whole trimmed read becomes the console line, even when it holds several lines.
    setLastConsoleLine(chunk.trimmed());
}

void PythonService::processExited(QProcess* process, int status) {
    // A process that stop() already let go may end after a newer one was launched.
    if (process != m_process)
        return;
    m_process = nullptr;
    // Exit code 0 counts as a normal stop; any other code publishes a failure with that code.
    if (status == 0) {
        setState(State::stopped());
        return;
    }
    const QString technicalText = QStringLiteral("Backup engine process exited with status ") +
                                  QString::number(status) + QLatin1Char('.');
    logBridge(technicalText);
    publishFailure(technicalText);
}

void PythonService::processFailedToStart(QProcess* process) {
    if (process != m_process)
        return;
    m_process = nullptr;
    // The error string comes from QProcess and is appended to the technical text.
    failLaunch(QStringLiteral("Could not start backup engine process: ") + process->errorString());
}

void PythonService::failLaunch(const QString& technicalText) {
    logBridge(technicalText);
    publishFailure(technicalText);
}

void PythonService::publishFailure(const QString& technicalText) {
    // Users see the fixed message, while the technical text is kept separately for diagnostics.
    setState(State::failed(userMessage()));
    setLastError(userMessage());
    setLastTechnicalError(technicalText);
}

void PythonService::setState(const State& state) {
    // Equal states are ignored, so stateChanged fires only on a real change.
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(m_state);
}

void PythonService::setLastError(const QString& text) {
    // QString's == treats a null string and an empty one as equal; the extra isNull test makes a
    // change between them still count and emit.
    if (m_lastError == text && m_lastError.isNull() == text.isNull())
        return;
    m_lastError = text;
    emit lastErrorChanged(m_lastError);
}

void PythonService::setLastTechnicalError(const QString& text) {
    if (m_lastTechnicalError == text && m_lastTechnicalError.isNull() == text.isNull())
        return;
    m_lastTechnicalError = text;
    emit lastTechnicalErrorChanged(m_lastTechnicalError);
}

void PythonService::setLastConsoleLine(const QString& text) {
    if (m_lastConsoleLine == text && m_lastConsoleLine.isNull() == text.isNull())
        return;
    m_lastConsoleLine = text;
    emit lastConsoleLineChanged(m_lastConsoleLine);
}
