/*
 * Runs the Python engine script as a child process bound to the loopback address on a port chosen
 * by freePort, with a minimal environment that points it at the given shared folder. The port is
 * fixed when the object is made, so url() and waitUntilListening agree with the port the engine
 * was told to use. waitUntilListening polls with TCP connects until the engine answers, the
 * process ends or the deadline passes. The destructor terminates the child, waits up to 15
 * seconds, then kills it and waits up to 5 more.
 */
#pragma once

#include "FreePort.h"
#include "TestPaths.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QProcess>
#include <QTcpSocket>
#include <QUrl>

// The real backup engine stand-in as its own process on a free port, with the test's shared
// tools folder. Stopped (terminated, then killed if need be) when destroyed.
class EngineProcess {
public:
    explicit EngineProcess(const QString& sharedDir) : m_port(freePort()) {
        // A default-constructed environment is empty, so only the variables inserted here reach
        // the engine and nothing leaks in from the test runner.
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        environment.insert(QStringLiteral("HOME"), sharedDir);
        environment.insert(QStringLiteral("KOLVANE_BACKUP_SHARED_DIR"), sharedDir);
        environment.insert(QStringLiteral("KOLVANE_BACKUP_HOST"), QStringLiteral("127.0.0.1"));
        environment.insert(QStringLiteral("KOLVANE_BACKUP_PORT"), QString::number(m_port));
        environment.insert(QStringLiteral("KOLVANE_BACKUP_REQUIRE_EXACT_PORT"), QStringLiteral("1"));
        environment.insert(QStringLiteral("KOLVANE_BACKUP_SCHEDULE_TICK_SECONDS"), QStringLiteral("3600"));
        environment.insert(QStringLiteral("PYTHONUNBUFFERED"), QStringLiteral("1"));
        environment.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
        m_process.setProcessEnvironment(environment);
        // With merged channels, output() returns stdout and stderr interleaved as one stream.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {TestPaths::sourceDir() + QStringLiteral("/engine/kolvane_project_backup.py")});
    }
    ~EngineProcess() {
        m_process.terminate();
        if (!m_process.waitForFinished(15000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port)); }
    // readAll consumes what has arrived so far, so a second call returns only newer output.
    QString output() { return QString::fromUtf8(m_process.readAll()); }

    // True once the engine accepts connections; false when it ended or did not within `ms`.
    bool waitUntilListening(int ms = 15000) {
        const QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            if (m_process.state() == QProcess::NotRunning)
                return false;
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(m_port));
            if (socket.waitForConnected(500))
                return true;
            m_process.waitForFinished(100);
        }
        return false;
    }

private:
    QProcess m_process;
    int m_port = 0;
};
