/*
 * Builds a disposable setting for library sheet tests: the constructor installs resources, creates
 * the shared and backup folders, picks a free local port and starts an engine service and a
 * dashboard store on them, and the destructor takes them down again while waiting for the engine's
 * port to close. services() hands out non-owning pointers to the engine and store, so a Services
 * value must not outlive the world. useLibraries writes a configuration that merges the defaults,
 * the given libraries and the cluster's settings, then reloads the store. fileLibraries and
 * discoveryLogMessages read back what the sheets saved or logged.
 */
#pragma once

#include "NativeAddLibraryDiscoveryLog.h"
#include "NativeDashboardStore.h"
#include "NativeLibraryFormModel.h"
#include "PgCluster.h"
#include "PythonService.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include <QDir>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

// What the library sheets meet when the dashboard presents them: temporary shared folders, a
// throwaway PostgreSQL cluster, the real engine launched by a real engine host on a free port,
// and a dashboard store over the shared configuration file.
class SheetTestWorld {
public:
    // Members are built in declaration order, so m_environment and m_cluster both exist before
    // this body runs; the port is picked before the engine that will use it is created.
    explicit SheetTestWorld(const QStringList& databases) : m_cluster(databases) {
        m_environment.installResources();
        QDir().mkpath(m_environment.sharedDir());
        QDir().mkpath(m_environment.backupDir());
        m_port = freePort();
        m_engine = std::make_unique<PythonService>(m_environment.resourcesDir(), m_port);
        m_store = std::make_unique<NativeDashboardStore>();
    }
    // The store goes first because it holds a pointer to the engine; the engine is then stopped
    // before its object is destroyed.
    ~SheetTestWorld() {
        m_store.reset();
        m_engine->stop();
        // Each round tries a connection for up to 200 ms and then waits 50 ms, so after 100 rounds
        // the wait gives up after about 100 × 250 ms = 25 seconds.
        for (int wait = 0; wait < 100 && portAccepts(m_port); ++wait)
            QTest::qWait(50);
        m_engine.reset();
    }
    // Copying is removed because the world owns the engine and store, and its destructor stops the
    // engine.
    SheetTestWorld(const SheetTestWorld&) = delete;
    SheetTestWorld& operator=(const SheetTestWorld&) = delete;

    const TestEnvironment& environment() const { return m_environment; }
    const PgCluster& cluster() const { return m_cluster; }
    PythonService& engine() { return *m_engine; }
    NativeDashboardStore& store() { return *m_store; }

    // The pointers refer to objects owned by this world and become invalid once it is destroyed.
    NativeLibraryFormModel::Services services(double engineLimitSeconds = 15.0) {
        NativeLibraryFormModel::Services value;
        value.pythonService = m_engine.get();
        value.dashboardStore = m_store.get();
        value.engineStartLimitSeconds = engineLimitSeconds;
        return value;
    }

    // The connection settings and tool paths of the cluster, as setup would have saved them.
    QJsonObject settings() const {
        return {{"postgres_host", m_cluster.host()},
                {"postgres_port", m_cluster.port()},
                {"postgres_user", m_cluster.user()},
                {"postgres_password", m_cluster.password()},
                {"psql_path", m_cluster.binDir() + "/psql"},
                {"pg_dump_path", m_cluster.binDir() + "/pg_dump"},
                {"pg_dumpall_path", m_cluster.binDir() + "/pg_dumpall"}};
    }

    // Writes the shared configuration with these libraries and reloads the store.
    bool useLibraries(const QJsonArray& libraries) {
        // Libraries are inserted first and the cluster settings after them; insert replaces an
        // existing key, so the settings override any default of the same name.
        QJsonObject root = NativeDashboardStore::defaultConfiguration();
        root.insert(QStringLiteral("libraries"), libraries);
        const QJsonObject extra = settings();
        for (auto it = extra.begin(); it != extra.end(); ++it)
            root.insert(it.key(), it.value());
        // If the write fails, the function returns false before reloading, so the store keeps its
        // previous state.
        if (!TestFiles::writeJson(NativeDashboardStore::configurationURL(), root))
            return false;
        m_store->load(QStringLiteral("dashboard"));
        return true;
    }

    static QJsonArray fileLibraries() {
        return TestFiles::readJson(NativeDashboardStore::configurationURL())
            .value(QStringLiteral("libraries"))
            .toArray();
    }

    static QString discoveryLogText() {
        return QString::fromUtf8(TestFiles::readFile(NativeAddLibraryDiscoveryLog::defaultPath()));
    }

    // The log's messages without their time stamps.
    static QStringList discoveryLogMessages() {
        QStringList messages;
        for (const QString& line : discoveryLogText().split(QLatin1Char('\n'))) {
            // For "[2025-03-01T14:05:09Z] first", "] " is found at 21 and mid(23) gives "first";
            // lines without the bracket, such as the empty one after the final newline, are
            // dropped.
            const qsizetype start = line.indexOf(QStringLiteral("] "));
            if (line.startsWith(QLatin1Char('[')) && start > 0)
                messages.append(line.mid(start + 2));
        }
        return messages;
    }

    // Port 0 lets the system pick a free port; the server closes when it goes out of scope, which
    // frees the port for the engine, and a failed listen yields 0.
    static int freePort() {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        return server.serverPort();
    }

private:
    // The engine is treated as still running while a connection succeeds within 200 ms.
    static bool portAccepts(int port) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(port));
        return socket.waitForConnected(200);
    }

    TestEnvironment m_environment;
    PgCluster m_cluster;
    int m_port = 0;
    std::unique_ptr<PythonService> m_engine;
    std::unique_ptr<NativeDashboardStore> m_store;
};
