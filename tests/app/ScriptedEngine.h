#pragma once

#include "FreePort.h"
#include "PythonService.h"
#include "TestPaths.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// A resources folder laid out like the application's whose engine is a short Python script,
// and an engine host for it on a free port.
class ScriptedEngine {
public:
    // Serves this page (by default a small one titled "Stand-in Engine") on the host's address.
    static QString servingScript(
        const QString& page =
            QStringLiteral("<html><head><title>Stand-in Engine</title></head><body>Stand-in</body></html>")) {
        return QStringLiteral(R"PY(import http.server, os
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = %1
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
http.server.HTTPServer((os.environ["KOLVANE_BACKUP_HOST"], int(os.environ["KOLVANE_BACKUP_PORT"])), Handler).serve_forever()
)PY")
            .arg(QStringLiteral("b\"") + page + QStringLiteral("\""));
    }
    // Never answers.
    static QString silentScript() { return QStringLiteral("import time\ntime.sleep(120)\n"); }

    explicit ScriptedEngine(const QString& script = QString()) {
        m_port = freePort();
        QDir().mkpath(resources() + QStringLiteral("/python/bin"));
        QFile::link(QStringLiteral("/usr/bin/python3"), resources() + QStringLiteral("/python/bin/python3"));
        QFile::link(TestPaths::buildResourcesDir() + QStringLiteral("/python/lib"),
                    resources() + QStringLiteral("/python/lib"));
        if (!script.isNull()) {
            QDir().mkpath(resources() + QStringLiteral("/backup_engine"));
            QFile file(resources() + QStringLiteral("/backup_engine/kolvane_project_backup.py"));
            if (file.open(QIODevice::WriteOnly))
                file.write(script.toUtf8());
        }
        m_service = std::make_unique<PythonService>(resources(), m_port);
    }
    ~ScriptedEngine() { m_service->stop(); }

    QString resources() const { return m_dir.path() + QStringLiteral("/resources"); }
    int port() const { return m_port; }
    PythonService& service() { return *m_service; }

    // Waits for the engine as a caller would, ignoring the outcome.
    void ensure(double limit) {
        QCoro::waitFor([](PythonService* service, double seconds) -> QCoro::Task<> {
            try {
                co_await service->ensureEngineRunning(seconds);
            } catch (const PythonService::StartupError&) {
            }
        }(m_service.get(), limit));
    }

private:
    QTemporaryDir m_dir;
    int m_port = 0;
    std::unique_ptr<PythonService> m_service;
};
