/*
 * Runs the diagnostics checks one after another and publishes each check's state, the summary and
 * the report through Qt properties. `run` takes a token from the work generation and resets every
 * field. It then checks the engine, runs setup detection off the main thread and judges the
 * remaining checks from that single report, pausing briefly after each one. It ends with the
 * version and the overall verdict. After each await the token is tested again, so a superseded run
 * stops writing. Report lines are "Title:\nValue" blocks; technical lines are gathered quietly and
 * published only when a run completes.
 */
#include "DiagnosticsStore.h"

#include "AppConstants.h"
#include "Pasteboard.h"
#include "SetupDetectionService.h"
#include "SharedPaths.h"

#include <QCoroTimer>
#include <QPointer>

#include <chrono>

namespace {

// Renders a flag as "yes" or "no" for the technical lines.
QString yesNo(bool flag) {
    return flag ? QStringLiteral("yes") : QStringLiteral("no");
}

// A tool or path that detection could not find shows as "<not found>" rather than an empty string.
QString pathOrNotFound(const std::optional<QString>& path) {
    return path.value_or(QStringLiteral("<not found>"));
}

// Gives one technical line per tool; for example, name "psql" with path /usr/bin/psql gives "psql
// status: <raw status text>, path: /usr/bin/psql".
QString toolLine(const QString& name, const SetupToolDetectionResult& tool) {
    return name + QStringLiteral(" status: ") + rawValue(tool.status) + QStringLiteral(", path: ") +
           pathOrNotFound(tool.path);
}

// Takes the larger of the configured count and the detected list, so a configuration claiming 2
// libraries with 3 detected gives 3.
int libraryCount(const SetupDetectionReport& report) {
    return std::max(report.configuration.libraryCount, int(report.projectLibraries.size()));
}

} // namespace

// Starts with the texts shown before any run and with a fresh item per check id, so the checks
// property and `item()` have entries before the first run. Detection defaults to
// `runDefaultDetection`.
DiagnosticsStore::DiagnosticsStore(QObject* parent)
    : QObject(parent), m_summary(QStringLiteral("Diagnostics are ready to run.")),
      m_subtitle(QStringLiteral("Checking your backup environment...")),
      m_technicalDetails(QStringLiteral("No diagnostic run has completed yet.")),
      m_configPath(SharedPaths::configFilePath()), m_folderAccessPath(SharedPaths::defaultBackupLocation()),
      m_detectionRunner(&DiagnosticsStore::runDefaultDetection) {
    for (const DiagnosticsCheckID id : DiagnosticsCheckID::allCases())
        m_checks.append(DiagnosticsCheckItem::fresh(id));
}

// Only `needsAttention` counts; items that are still checking or fresh do not.
bool DiagnosticsStore::hasAttentionItems() const {
    return std::any_of(m_checks.cbegin(), m_checks.cend(), [](const DiagnosticsCheckItem& item) {
        return item.state == DiagnosticsCheckState::needsAttention;
    });
}

// Linear lookup. An id missing from the list yields a fresh item instead of failing.
DiagnosticsCheckItem DiagnosticsStore::item(DiagnosticsCheckID id) const {
    for (const DiagnosticsCheckItem& candidate : m_checks) {
        if (candidate.id == id)
            return candidate;
    }
    return DiagnosticsCheckItem::fresh(id);
}

// Builds the service on the calling thread, which is the worker when called through the detection
// runner. It checks connectivity first and then runs full detection.
DiagnosticsDetection DiagnosticsStore::runDefaultDetection() {
    const SetupDetectionService service;
    DiagnosticsDetection detection;
    detection.connectivity = service.checkProjectServerConnectivity();
    detection.report = service.runFullDetection();
    return detection;
}

// The run

QCoro::Task<> DiagnosticsStore::run(PythonService* pythonService) {
    // Wraps the Python service in an engine host and runs the same sequence.
    return run(DiagnosticsEngineHost::of(pythonService));
}

QCoro::Task<> DiagnosticsStore::run(std::shared_ptr<DiagnosticsEngineHost> engine) {
    // The token is taken before any field is cleared, so an earlier run's next token test already
    // fails.
    const quint64 token = m_generation.begin();
    resetForRun();

    // nullopt means this run was superseded or the store is gone. A false value is a real result,
    // an engine that is not ready, and the run goes on.
    const std::optional<bool> engineReady = co_await runEngineCheck(engine, token);
    if (!engineReady)
        co_return;
    const std::optional<DiagnosticsDetection> detection = co_await runSetupDetectionCheck(token);
    if (!detection)
        co_return;
    // The report is captured by value in every step lambda below, so the steps do not depend on
    // the optional across the pauses.
    const SetupDetectionReport report = detection->report;
    const bool ready = *engineReady;

    // This order is the order of the check report lines. The scheduler step also needs the engine
    // result.
    const std::function<void()> steps[] = {
        [this, report] { runProjectLibrariesCheck(report); },
        [this, report] { runBackupToolsCheck(report); },
        [this, report] { runBackupDestinationCheck(report); },
        [this, report] { runFolderAccessCheck(report); },
        [this, report, ready] { runSchedulerCheck(report, ready); },
        [this, report] { runSharedConfigurationCheck(report); },
    };
    for (const std::function<void()>& step : steps) {
        step();
        // The pause lets each checking state show. A false result ends the run and leaves all
        // fields to the newer run.
        if (!co_await shortPause(token))
            co_return;
    }
    // Version and verdict follow the last pause with no further wait. Once the last step's pause
    // passes, the run always completes.
    runVersionInformationCheck();
    completeRun();
}

void DiagnosticsStore::resetForRun() {
    // Clears the previous run's lines and check states. `technicalDetails` keeps the previous text
    // until `completeRun` publishes the new lines.
    setRunning(true);
    setDidCopyReport(false);
    setSummary(QStringLiteral("Diagnostics are running."));
    setSubtitle(QStringLiteral("Checking your backup environment..."));
    m_reportLines.clear();
    m_technicalLines.clear();
    m_checks.clear();
    for (const DiagnosticsCheckID id : DiagnosticsCheckID::allCases())
        m_checks.append(DiagnosticsCheckItem::fresh(id));
    // A single `checksChanged` signal covers the whole rebuild of the list.
    emit checksChanged();
}

QCoro::Task<bool> DiagnosticsStore::shortPause(quint64 token) {
    // `QPointer` guards the resume: if the store is destroyed during the sleep, `self` is null and
    // the generation is never read.
    QPointer<DiagnosticsStore> self(this);
    co_await QCoro::sleepFor(std::chrono::milliseconds(m_timing.pauseMilliseconds));
    co_return self && self->m_generation.isCurrent(token);
}

QCoro::Task<std::optional<bool>>
DiagnosticsStore::runEngineCheck(std::shared_ptr<DiagnosticsEngineHost> engine, quint64 token) {
    // Shows the engine as checking and pauses before the engine wait begins.
    setChecking(DiagnosticsCheckID::backupEngine);
    if (!co_await shortPause(token))
        co_return std::nullopt;
    QPointer<DiagnosticsStore> self(this);
    const double limit = m_timing.engineTimeoutSeconds;
    // Passes `engineTimeoutSeconds`, which is 8.0 unless `setTiming` changed it.
    const DiagnosticsEngineHost::Answer answer = co_await engine->ensureEngineRunning(limit);
    // Tested again after the await, because the engine wait can outlast a newer run or the store
    // itself.
    if (!self || !m_generation.isCurrent(token))
        co_return std::nullopt;

    // Ready means the answer carries a URL. The URL line then shows that URL, otherwise the engine
    // host's `webURL()`.
    const bool ready = answer.url.has_value();
    set(DiagnosticsCheckID::backupEngine,
        ready ? DiagnosticsCheckState::ready : DiagnosticsCheckState::needsAttention,
        ready ? QStringLiteral("Running and reachable.")
              : QStringLiteral("Backup service could not be reached."));
    appendReportLine(QStringLiteral("Engine"),
                     ready ? QStringLiteral("Running") : QStringLiteral("Needs Attention"));
    addTechnicalLine(QStringLiteral("Engine URL: ") + (ready ? *answer.url : engine->webURL()).toString());
    addTechnicalLine(QStringLiteral("Engine state: ") + engine->stateLabel());
    if (!ready) {
        // The engine's last technical error is preferred; the answer's `errorDescription` is used
        // only when that is empty.
        const QString cause = engine->lastTechnicalError();
        addTechnicalLine(QStringLiteral("Engine error: ") +
                         (cause.isEmpty() ? answer.errorDescription : cause));
    }
    co_return ready;
}

QCoro::Task<std::optional<DiagnosticsDetection>> DiagnosticsStore::runSetupDetectionCheck(quint64 token) {
    setChecking(DiagnosticsCheckID::projectServer);
    if (!co_await shortPause(token))
        co_return std::nullopt;
    // Detection runs child processes for up to a minute; the window stays responsive meanwhile.
    const std::optional<DiagnosticsDetection> detection =
        co_await BackgroundWork::runGuarded(this, &m_generation, token, m_detectionRunner);
    // `runGuarded` was given the store, the generation and the token. No value here ends this run
    // before the project server is judged.
    if (!detection)
        co_return std::nullopt;
    judgeProjectServer(*detection);
    co_return detection;
}

void DiagnosticsStore::judgeProjectServer(const DiagnosticsDetection& detection) {
    const SetupProjectServerConnectivityResult& connectivity = detection.connectivity;
    const SetupDetectionReport& report = detection.report;
    // Reachable wins over configured. Configured-but-unreachable gets its own message, and every
    // unreachable case needs attention.
    if (connectivity.isReachable) {
        set(DiagnosticsCheckID::projectServer, DiagnosticsCheckState::ready,
            QStringLiteral("Currently reachable."));
        appendReportLine(QStringLiteral("Project Server Database"), QStringLiteral("Currently Reachable"));
    } else if (connectivity.isConfigured) {
        set(DiagnosticsCheckID::projectServer, DiagnosticsCheckState::needsAttention,
            QStringLiteral("Configured, but not reachable."));
        appendReportLine(QStringLiteral("Project Server Database"),
                         QStringLiteral("Configured, Not Reachable"));
    } else {
        set(DiagnosticsCheckID::projectServer, DiagnosticsCheckState::needsAttention,
            QStringLiteral("Not reachable."));
        appendReportLine(QStringLiteral("Project Server Database"), QStringLiteral("Not Reachable"));
    }
    const QString prefix = QStringLiteral("Project Server Database ");
    addTechnicalLine(prefix + QStringLiteral("configured: ") + yesNo(connectivity.isConfigured));
    addTechnicalLine(prefix + QStringLiteral("currently reachable: ") + yesNo(connectivity.isReachable));
    addTechnicalLine(prefix + QStringLiteral("host: ") + connectivity.host);
    addTechnicalLine(prefix + QStringLiteral("port: ") + QString::number(connectivity.port));
    addTechnicalLine(prefix + QStringLiteral("user: ") + connectivity.user);
    // The technical detail is preferred over the plain message.
    addTechnicalLine(prefix + QStringLiteral("detail: ") +
                     connectivity.technicalDetail.value_or(connectivity.message));
    addTechnicalLine(QStringLiteral("pg_dump path: ") + pathOrNotFound(report.pgDump.path));
    addTechnicalLine(QStringLiteral("pg_dumpall path: ") + pathOrNotFound(report.pgDumpAll.path));
    // Uses the psql path found by the connectivity check when it has one, otherwise the path from
    // the detection report.
    addTechnicalLine(QStringLiteral("psql path: ") +
                     pathOrNotFound(connectivity.psqlPath ? connectivity.psqlPath : report.psql.path));
    addTechnicalLine(QStringLiteral("Configuration file location: ") + report.configuration.path);
}

void DiagnosticsStore::runProjectLibrariesCheck(const SetupDetectionReport& report) {
    setChecking(DiagnosticsCheckID::projectLibraries);
    // Uses the larger count. For example, 0 configured with 1 detected gives "1 configured." and a
    // ready state.
    const int count = libraryCount(report);
    set(DiagnosticsCheckID::projectLibraries,
        count > 0 ? DiagnosticsCheckState::ready : DiagnosticsCheckState::needsAttention,
        count > 0 ? QString::number(count) + QStringLiteral(" configured.")
                  : QStringLiteral("No Project Libraries are configured."));
    appendReportLine(QStringLiteral("Project Libraries"),
                     QString::number(count) + QStringLiteral(" configured"));
    // Both raw numbers are logged, so a mismatch between the configuration and detection stays
    // visible.
    addTechnicalLine(QStringLiteral("Project Libraries configured: ") +
                     QString::number(report.configuration.libraryCount));
    addTechnicalLine(QStringLiteral("Project Libraries detected: ") +
                     QString::number(report.projectLibraries.size()));
}

void DiagnosticsStore::runBackupToolsCheck(const SetupDetectionReport& report) {
    setChecking(DiagnosticsCheckID::backupTools);
    // Only pg_dump and psql decide readiness. pg_dumpall only chooses between "Ready." and "Core
    // tools are ready.".
    const bool ready =
        report.pgDump.status == SetupDetectionStatus::ok && report.psql.status == SetupDetectionStatus::ok;
    const QString readyDetail = report.pgDumpAll.status == SetupDetectionStatus::ok
                                    ? QStringLiteral("Ready.")
                                    : QStringLiteral("Core tools are ready.");
    set(DiagnosticsCheckID::backupTools,
        ready ? DiagnosticsCheckState::ready : DiagnosticsCheckState::needsAttention,
        ready ? readyDetail : QStringLiteral("Backup Tools need attention."));
    appendReportLine(QStringLiteral("Backup Tools"),
                     ready ? QStringLiteral("Ready") : QStringLiteral("Needs Attention"));
    addTechnicalLine(toolLine(QStringLiteral("pg_dump"), report.pgDump));
    addTechnicalLine(toolLine(QStringLiteral("pg_dumpall"), report.pgDumpAll));
    addTechnicalLine(toolLine(QStringLiteral("psql"), report.psql));
}

void DiagnosticsStore::runBackupDestinationCheck(const SetupDetectionReport& report) {
    setChecking(DiagnosticsCheckID::backupDestination);
    const bool ready = report.defaultBackupLocation.exists;
    set(DiagnosticsCheckID::backupDestination,
        ready ? DiagnosticsCheckState::ready : DiagnosticsCheckState::needsAttention,
        ready ? QStringLiteral("Exists.") : QStringLiteral("Backup Destination was not found."));
    appendReportLine(QStringLiteral("Backup Destination"),
                     ready ? QStringLiteral("Exists") : QStringLiteral("Needs Attention"));
    addTechnicalLine(QStringLiteral("Backup Destination path: ") + report.defaultBackupLocation.path);
    addTechnicalLine(QStringLiteral("Backup Destination source: ") + report.defaultBackupLocation.source);
}

void DiagnosticsStore::runFolderAccessCheck(const SetupDetectionReport& report) {
    setChecking(DiagnosticsCheckID::folderAccess);
    const SetupWritePermissionResult& access = report.writePermission;
    const bool ready = access.status == SetupDetectionStatus::ok && access.canWrite;
    // An empty path from the write check keeps the earlier folder, so `folderAccessPath()` never
    // turns empty this way.
    if (!access.path.isEmpty())
        m_folderAccessPath = access.path;
    set(DiagnosticsCheckID::folderAccess,
        ready ? DiagnosticsCheckState::ready : DiagnosticsCheckState::needsAttention,
        ready ? QStringLiteral("Writable.") : QStringLiteral("Folder Access needs attention."));
    appendReportLine(QStringLiteral("Folder Access"),
                     ready ? QStringLiteral("Writable") : QStringLiteral("Needs Attention"));
    addTechnicalLine(QStringLiteral("Folder Access path: ") + access.path);
    addTechnicalLine(QStringLiteral("Folder Access detail: ") +
                     access.technicalDetail.value_or(access.message));
}

void DiagnosticsStore::runSchedulerCheck(const SetupDetectionReport& report, bool engineReady) {
    setChecking(DiagnosticsCheckID::scheduler);
    // Needs a reachable engine and at least one library, either configured or detected.
    const bool ready =
        engineReady && (report.configuration.libraryCount >= 1 || !report.projectLibraries.isEmpty());
    set(DiagnosticsCheckID::scheduler,
        ready ? DiagnosticsCheckState::ready : DiagnosticsCheckState::needsAttention,
        ready ? QStringLiteral("Running.")
              : QStringLiteral("Scheduler needs configured Project Libraries and a running backup service."));
    appendReportLine(QStringLiteral("Scheduler"),
                     ready ? QStringLiteral("Running") : QStringLiteral("Needs Attention"));
    addTechnicalLine(QStringLiteral("Scheduler source: internal backup engine scheduler"));
    addTechnicalLine(QStringLiteral("Scheduler engine reachable: ") + yesNo(engineReady));
}

void DiagnosticsStore::runSharedConfigurationCheck(const SetupDetectionReport& report) {
    setChecking(DiagnosticsCheckID::sharedConfiguration);
    const bool ready = report.configuration.status == SetupDetectionStatus::ok && report.configuration.exists;
    set(DiagnosticsCheckID::sharedConfiguration,
        ready ? DiagnosticsCheckState::ready : DiagnosticsCheckState::needsAttention,
        ready ? QStringLiteral("Readable.") : QStringLiteral("Shared Configuration needs attention."));
    appendReportLine(QStringLiteral("Shared Configuration"),
                     ready ? QStringLiteral("Readable") : QStringLiteral("Needs Attention"));
    // Logs the store's own config path from `SharedPaths`, not the report's configuration path
    // that the project server lines use.
    addTechnicalLine(QStringLiteral("Shared Configuration path: ") + m_configPath);
    addTechnicalLine(QStringLiteral("Shared Configuration libraries: ") +
                     QString::number(report.configuration.libraryCount));
}

void DiagnosticsStore::runVersionInformationCheck() {
    setChecking(DiagnosticsCheckID::versionInformation);
    const QString version = AppConstants::versionDisplay();
    set(DiagnosticsCheckID::versionInformation, DiagnosticsCheckState::ready, version);
    // Prepended so the version heads the report even though it is checked last.
    m_reportLines.prepend(QStringLiteral("Version:\n") + version);
    addTechnicalLine(QStringLiteral("App version: ") + AppConstants::appVersion());
    addTechnicalLine(QStringLiteral("Build number: ") + AppConstants::buildNumber());
}

void DiagnosticsStore::completeRun() {
    setRunning(false);
    const bool attention = hasAttentionItems();
    // The same verdict goes to both the summary and the subtitle.
    const QString verdict =
        attention ? QStringLiteral("Some items need attention.") : QStringLiteral("Everything looks good.");
    setSummary(verdict);
    setSubtitle(verdict);
    appendReportLine(QStringLiteral("System Status"),
                     attention ? QStringLiteral("Needs Attention") : QStringLiteral("Healthy"));
    // The only place a run's collected technical lines reach `technicalDetails`; a superseded run
    // never gets here.
    setTechnicalDetails(m_technicalLines.join(QLatin1Char('\n')));
}

// Report

QString DiagnosticsStore::reportText() const {
    // The empty entries joined with "\n\n" leave three blank lines after the title and before
    // "Technical Details:".
    QStringList items{QStringLiteral("KOLVANE Project Backup Diagnostics"), QString()};
    items << m_reportLines;
    items << QString() << QStringLiteral("Technical Details:") << m_technicalDetails;
    return items.join(QStringLiteral("\n\n"));
}

void DiagnosticsStore::copyReportToClipboard() {
    Pasteboard::setString(reportText());
    // Stays true until the next run resets it in `resetForRun`.
    setDidCopyReport(true);
}

// Published fields

void DiagnosticsStore::set(DiagnosticsCheckID id, DiagnosticsCheckState state, const QString& detail) {
    // An id not in the list changes nothing and emits nothing.
    for (DiagnosticsCheckItem& candidate : m_checks) {
        if (candidate.id != id)
            continue;
        candidate.state = state;
        // Emitted once after the state and again after the detail. A listener reacting to the
        // first signal sees the new state with the old detail.
        emit checksChanged();
        candidate.detail = detail;
        emit checksChanged();
        return;
    }
}

void DiagnosticsStore::setChecking(DiagnosticsCheckID id) {
    set(id, DiagnosticsCheckState::checking, id.checkingDetail());
}

void DiagnosticsStore::appendReportLine(const QString& title, const QString& value) {
    // Forms a block such as "Scheduler:\nRunning", to be joined with blank lines in `reportText`.
    m_reportLines.append(title + QStringLiteral(":\n") + value);
}

void DiagnosticsStore::addTechnicalLine(const QString& line) {
    m_technicalLines.append(line);
}

void DiagnosticsStore::appendTechnicalLine(const QString& line) {
    m_technicalLines.append(line);
    setTechnicalDetails(m_technicalLines.join(QLatin1Char('\n')));
}

void DiagnosticsStore::setRunning(bool running) {
    // Each setter emits only when the value actually changes, so an equal summary or subtitle from
    // a repeated run notifies nobody.
    if (m_isRunning == running)
        return;
    m_isRunning = running;
    emit isRunningChanged(running);
}

void DiagnosticsStore::setSummary(const QString& text) {
    if (m_summary == text)
        return;
    m_summary = text;
    emit summaryChanged(text);
}

void DiagnosticsStore::setSubtitle(const QString& text) {
    if (m_subtitle == text)
        return;
    m_subtitle = text;
    emit subtitleChanged(text);
}

void DiagnosticsStore::setTechnicalDetails(const QString& text) {
    if (m_technicalDetails == text)
        return;
    m_technicalDetails = text;
    emit technicalDetailsChanged(text);
}

void DiagnosticsStore::setDidCopyReport(bool copied) {
    if (m_didCopyReport == copied)
        return;
    m_didCopyReport = copied;
    emit didCopyReportChanged(copied);
}
