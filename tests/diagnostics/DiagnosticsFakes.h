/*
 * Test doubles for driving a diagnostics run to any outcome. FakeEngineHost answers
 * ensureEngineRunning from public fields that a test sets beforehand: a URL for a running engine,
 * or no URL for a failure that carries errorDescription. It can also add an optional delay, and it
 * keeps counters of calls and of the last timeout asked for. The DiagnosticsFakes helpers build
 * tool results and a fully healthy DiagnosticsDetection, which tests copy and alter to reach a
 * chosen state. answering then wraps such a detection as a store's DetectionRunner.
 */
#pragma once

#include "DiagnosticsEngineHost.h"
#include "DiagnosticsStore.h"

#include <QCoroTimer>
#include <chrono>

// Stand-ins for the engine host and setup detection, so a run can be driven to any outcome.
class FakeEngineHost : public DiagnosticsEngineHost {
public:
    // When reset, each answer carries no URL and uses errorDescription. When set, the error text
    // is empty.
    std::optional<QUrl> url = QUrl(QStringLiteral("http://127.0.0.1:8766"));
    QString errorDescription = QStringLiteral("Backup service could not be started. Please try again or open "
                                              "the Legacy Dashboard.");
    QString label = QStringLiteral("Engine Running");
    QString technicalError;
    // Above 0, each call first waits this long on the event loop, so the run stays in progress for
    // that time.
    int delayMilliseconds = 0;
    // Together with lastLimit, lets tests check how often the engine was asked to start and with
    // what timeout.
    int calls = 0;
    double lastLimit = 0;

    static std::shared_ptr<FakeEngineHost> running() { return std::make_shared<FakeEngineHost>(); }
    // Clears the URL so that every ensureEngineRunning call fails, and sets the label and
    // technical error the host then reports.
    static std::shared_ptr<FakeEngineHost> unreachable(const QString& technical) {
        auto engine = std::make_shared<FakeEngineHost>();
        engine->url.reset();
        engine->label = QStringLiteral("Engine Error");
        engine->technicalError = technical;
        return engine;
    }

    QCoro::Task<Answer> ensureEngineRunning(double timeoutSeconds) override {
        ++calls;
        lastLimit = timeoutSeconds;
        if (delayMilliseconds > 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(delayMilliseconds));
        co_return Answer{url, url ? QString() : errorDescription};
    }
    // A fixed address, returned even when url is reset.
    QUrl webURL() const override { return QUrl(QStringLiteral("http://127.0.0.1:8766")); }
    QString stateLabel() const override { return label; }
    QString lastTechnicalError() const override { return technicalError; }
};

namespace DiagnosticsFakes {

// A failed tool gets no path, and any other status gets the PostgreSQL 15 path. The message is the
// same for every status.
inline SetupToolDetectionResult tool(const QString& name,
                                     SetupDetectionStatus status = SetupDetectionStatus::ok) {
    SetupToolDetectionResult result;
    result.name = name;
    result.status = status;
    if (status != SetupDetectionStatus::failed)
        result.path = QStringLiteral("/usr/lib/postgresql/15/bin/") + name;
    result.message = QStringLiteral("Found.");
    return result;
}

// Everything in place: a reachable server, all three tools, one configured library, an
// existing writable backup folder and a readable configuration.
inline DiagnosticsDetection healthy(const QString& configPath) {
    DiagnosticsDetection detection;
    SetupProjectServerConnectivityResult& server = detection.connectivity;
    server.isConfigured = true;
    server.isReachable = true;
    server.host = QStringLiteral("127.0.0.1");
    server.port = 5432;
    server.user = QStringLiteral("postgres");
    server.psqlPath = QStringLiteral("/usr/lib/postgresql/15/bin/psql");
    server.message = QStringLiteral("Project Server Database is reachable.");
    server.technicalDetail = QStringLiteral("PostgreSQL 15.8");

    SetupDetectionReport& report = detection.report;
    report.pgDump = tool(QStringLiteral("pg_dump"));
    report.pgDumpAll = tool(QStringLiteral("pg_dumpall"));
    report.psql = tool(QStringLiteral("psql"));
    SetupProjectLibraryDetectionResult library;
    library.id = library.databaseName = QStringLiteral("alpha_library");
    library.isAlreadyConfigured = true;
    report.projectLibraries = {library};
    report.configuration.status = SetupDetectionStatus::ok;
    report.configuration.path = configPath;
    report.configuration.exists = true;
    report.configuration.libraryCount = 1;
    report.defaultBackupLocation.status = SetupDetectionStatus::ok;
    report.defaultBackupLocation.path = QStringLiteral("/srv/backups");
    report.defaultBackupLocation.source = QStringLiteral("configured library");
    report.defaultBackupLocation.exists = true;
    report.writePermission.status = SetupDetectionStatus::ok;
    report.writePermission.path = QStringLiteral("/srv/backups");
    report.writePermission.canWrite = true;
    report.writePermission.message = QStringLiteral("Backup folder is writable.");
    return detection;
}

// The lambda captures a copy of the detection, so later changes to the caller's object do not
// reach the runner, and each call returns that same copy.
inline DiagnosticsStore::DetectionRunner answering(const DiagnosticsDetection& detection) {
    return [detection] {
        return detection;
    };
}

} // namespace DiagnosticsFakes
