/*
 * Sets up and tears down what a view test needs: a temporary environment with linked resources, an
 * optional PostgreSQL cluster, a dashboard store with short polling, and a PythonService on a free
 * port. Setup failures are gathered in m_error instead of thrown, so later steps still run. The
 * configuration helpers rewrite the shared configuration file as JSON, layering defaults, cluster
 * settings, extra keys and libraries in that order so later layers win. startEngine blocks on the
 * engine host's coroutine and turns a startup error into an empty URL.
 */
#include "ViewFixture.h"

#include "FreePort.h"
#include "TestFiles.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QDir>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>

namespace {

// Turns a StartupError into an empty URL so waitFor in startEngine never sees that exception;
// other exceptions still propagate.
QCoro::Task<QUrl> ensureCatching(PythonService& service, double timeoutSeconds) {
    try {
        co_return co_await service.ensureEngineRunning(timeoutSeconds);
    } catch (const PythonService::StartupError&) {
        co_return QUrl();
    }
}

bool portAccepts(int port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    return socket.waitForConnected(200);
}

} // namespace

ViewFixture::ViewFixture() : ViewFixture(Options{}) {}

ViewFixture::ViewFixture(const Options& options) : m_environment(std::make_unique<TestEnvironment>()) {
    m_environment->installResources();
    if (!QDir().mkpath(m_environment->sharedDir()) || !QDir().mkpath(m_environment->backupDir()))
        m_error = QStringLiteral("the test folders could not be made");
    if (options.startCluster) {
        m_cluster = std::make_unique<PgCluster>(options.databases);
        if (!m_cluster->isRunning())
            m_error = m_cluster->errorText();
    }
    m_store = std::make_unique<NativeDashboardStore>();
    NativeDashboardStore::Timing timing;
    timing.pollInterval = std::chrono::milliseconds(100);
    timing.maximumPolls = 300;
    timing.fullBackupTimeout = std::chrono::milliseconds(60000);
    m_store->setTiming(timing);
    m_enginePort = freePort();
    m_pythonService = std::make_unique<PythonService>(m_environment->resourcesDir(), m_enginePort);
}

ViewFixture::~ViewFixture() {
    // The engine writes into the shared folder; let it end before the folder is removed.
    m_pythonService->stop();
    m_pythonService.reset();
    const QDeadlineTimer deadline(10000);
    // Waits up to 10 seconds for the engine's port to stop accepting connections, so the engine is
    // gone before the shared folder is removed.
    while (portAccepts(m_enginePort) && !deadline.hasExpired())
        QTest::qWait(50);
    // The environment goes last, after everything that may use its folders.
    m_store.reset();
    m_cluster.reset();
    m_environment.reset();
}

QJsonObject ViewFixture::connectionSettings() const {
    if (!m_cluster)
        return {};
    return m_cluster->connectionSettings();
}

QJsonObject ViewFixture::library(const QString& dbname, const QString& backupFolder,
                                 const QJsonObject& extra) {
    QJsonObject entry{{QStringLiteral("dbname"), dbname},
                      {QStringLiteral("backup_dir"), backupFolder},
                      {QStringLiteral("interval_seconds"), 86400},
                      {QStringLiteral("backup_time"), QStringLiteral("02:00")},
                      {QStringLiteral("enabled"), false}};
    // Keys in extra override the defaults, so an extra of {enabled: true} turns automation on.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        entry.insert(it.key(), it.value());
    return entry;
}

bool ViewFixture::writeConfiguration(const QJsonArray& libraries, const QJsonObject& extra) {
    QJsonObject root = NativeDashboardStore::defaultConfiguration();
    const QJsonObject settings = connectionSettings();
    for (auto it = settings.begin(); it != settings.end(); ++it)
        root.insert(it.key(), it.value());
    for (auto it = extra.begin(); it != extra.end(); ++it)
        root.insert(it.key(), it.value());
    root.insert(QStringLiteral("libraries"), libraries);
    return TestFiles::writeJson(NativeDashboardStore::configurationURL(), root);
}

QString ViewFixture::addLibrary(const QString& dbname, const QJsonObject& extra) {
    // With no configuration file yet, one is first written with the defaults and the cluster
    // settings.
    if (!QFile::exists(NativeDashboardStore::configurationURL()) && !writeConfiguration())
        return QString();
    QJsonObject root = TestFiles::readJson(NativeDashboardStore::configurationURL());
    const QString folder = newBackupFolder(dbname);
    QJsonArray libraries = root.value(QStringLiteral("libraries")).toArray();
    libraries.append(library(dbname, folder, extra));
    root.insert(QStringLiteral("libraries"), libraries);
    return TestFiles::writeJson(NativeDashboardStore::configurationURL(), root) ? folder : QString();
}

QString ViewFixture::newBackupFolder(const QString& name) {
    // The counter keeps folders unique: with the default name, the first two calls give library-1
    // and library-2.
    return m_environment->backupDir() + QStringLiteral("/%1-%2").arg(name).arg(++m_folderCounter);
}

bool ViewFixture::createDatabase(const QString& name) {
    if (!m_cluster)
        return false;
    QString quoted = name;
    // Doubles embedded double quotes so the name stays one quoted identifier, so a"b becomes
    // "a""b".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return m_cluster->psql(QStringLiteral("postgres"),
                           QStringLiteral("CREATE DATABASE \"") + quoted + QLatin1Char('"'));
}

QUrl ViewFixture::startEngine(double timeoutSeconds) {
    return QCoro::waitFor(ensureCatching(*m_pythonService, timeoutSeconds));
}
