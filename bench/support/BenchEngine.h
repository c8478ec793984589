#pragma once

#include "PythonService.h"

#include <QCoroTask>

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace BenchFiles {

// The real engine on a free port for the life of the object; running() is false when it did not
// start within 15 seconds.
class BenchEngine {
public:
    explicit BenchEngine(const QString& resourcesFolder) : m_port(freePort()) {
        m_service = std::make_unique<PythonService>(resourcesFolder, m_port);
        try {
            QCoro::waitFor(m_service->ensureEngineRunning(15));
            m_running = true;
        } catch (const PythonService::StartupError&) {
        }
    }
    // The engine logs its end into the shared folder: wait for it to go before the folder does.
    ~BenchEngine() {
        m_service->stop();
        const QDeadlineTimer deadline(10000);
        QTcpSocket socket;
        do {
            socket.abort();
            socket.connectToHost(QHostAddress::LocalHost, quint16(m_port));
        } while (socket.waitForConnected(200) && !deadline.hasExpired());
    }
    BenchEngine(const BenchEngine&) = delete;
    BenchEngine& operator=(const BenchEngine&) = delete;

    bool running() const { return m_running; }
    PythonService* service() const { return m_service.get(); }

private:
    static int freePort() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    int m_port;
    std::unique_ptr<PythonService> m_service;
    bool m_running = false;
};

} // namespace BenchFiles
