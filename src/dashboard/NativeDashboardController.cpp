/*
 * Coordinates the dashboard store with the Python backup engine. Each user action first makes sure
 * the engine runs through ensureBackupServiceForAction, then calls the store, then records a
 * signature of all libraries' backup events. While observing, a 30-second timer and the
 * application becoming active start a passive reload. That reload compares the signature with the
 * recorded one and, when it changed and no backup is in progress, posts a completed or
 * needs-attention banner. Recording after each user-driven change keeps those changes from being
 * announced as automatic backups.
 */
#include "NativeDashboardController.h"

#include "NativeDashboardStore.h"
#include "NotificationCenter.h"
#include "PythonService.h"
#include "SharedNames.h"

#include <QGuiApplication>

// Passed to the store's load; passive reloads pass their own source strings instead, so the store
// can tell what caused a load.
const QString NativeDashboardController::dashboardContext = QStringLiteral("dashboard");
const QString NativeDashboardController::scheduledRefreshSource = QStringLiteral("passive_scheduled_refresh");
const QString NativeDashboardController::becameActiveSource = QStringLiteral("app_became_active");

NativeDashboardController::NativeDashboardController(PythonService* pythonService,
                                                     NativeDashboardStore* dashboardStore, QObject* parent)
    : QObject(parent), m_pythonService(pythonService), m_store(dashboardStore) {
    m_timer.setInterval(30000);
    connect(&m_timer, &QTimer::timeout, this,
            [this] { refreshDashboardForBackupEvents(scheduledRefreshSource); });
}

void NativeDashboardController::startObserving() {
    // Without this guard a second call would connect both signals again and each notification
    // would be handled twice.
    if (m_isObserving)
        return;
    m_isObserving = true;
    m_timer.start();
    connect(&NotificationCenter::defaultCenter(), &NotificationCenter::posted, this,
            &NativeDashboardController::notificationPosted);
    // The cast is null when the application is not a GUI application; then only the timer drives
    // passive refreshes.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(application, &QGuiApplication::applicationStateChanged, this,
                &NativeDashboardController::applicationStateChanged);
}

void NativeDashboardController::stopObserving() {
    if (!m_isObserving)
        return;
    m_isObserving = false;
    m_timer.stop();
    disconnect(&NotificationCenter::defaultCenter(), &NotificationCenter::posted, this,
               &NativeDashboardController::notificationPosted);
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        disconnect(application, &QGuiApplication::applicationStateChanged, this,
                   &NativeDashboardController::applicationStateChanged);
}

void NativeDashboardController::notificationPosted(const QString& name) {
    if (name == NotificationName::openNativeAddProjectLibrary)
        openAddLibrary(false);
    else if (name == NotificationName::openNativeAddProjectLibraryAndScan)
        openAddLibrary(true);
}

void NativeDashboardController::applicationStateChanged(Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive)
        refreshDashboardForBackupEvents(becameActiveSource);
}

QCoro::Task<void> NativeDashboardController::prepareDashboard() {
    // Each coroutine holds QPointers and checks them after every suspension, since the controller
    // or engine may be destroyed while it waits.
    QPointer<NativeDashboardController> self(this);
    QPointer<PythonService> engine = m_pythonService;
    if (!m_store || !engine)
        co_return;
    // Loads before waiting for the engine, so data the store can already read is shown during
    // startup.
    m_store->load(dashboardContext);
    std::optional<QString> failure;
    try {
        co_await engine->ensureEngineRunning(m_engineTimeoutSeconds);
    } catch (const PythonService::StartupError& error) {
        failure = error.errorDescription();
    }
    // Checked after the suspension; members are touched only while the controller still exists.
    if (!self || !m_store)
        co_return;
    // A startup failure still leads to the second load, with the placeholder carrying the error
    // description.
    if (failure)
        m_store->showPlaceholder(*failure, NativeDashboardTone::attention);
    m_store->load(dashboardContext);
    // Sets the baseline, so the first passive reload compares against this state rather than
    // treating it as news.
    recordCurrentBackupEventSignature();
}

QCoro::Task<std::optional<QUrl>>
NativeDashboardController::ensureBackupServiceForAction(bool showStartingMessage) {
    QPointer<NativeDashboardController> self(this);
    QPointer<PythonService> engine = m_pythonService;
    if (!m_store || !engine)
        co_return std::nullopt;
    // The starting message appears only when the engine is not already running.
    if (showStartingMessage && !engine->state().isRunning())
        m_store->showPlaceholder(QStringLiteral("Backup service is starting."), NativeDashboardTone::info);
    std::optional<QUrl> url;
    QString failure;
    try {
        // Only a StartupError is caught here; it leaves url empty and its description becomes the
        // placeholder text.
        url = co_await engine->ensureEngineRunning(m_engineTimeoutSeconds);
    } catch (const PythonService::StartupError& error) {
        failure = error.errorDescription();
    }
    if (!self || !m_store)
        co_return std::nullopt;
    if (!url)
        m_store->showPlaceholder(failure, NativeDashboardTone::attention);
    co_return url;
}

QCoro::Task<void> NativeDashboardController::backupNow(NativeProjectLibrary library) {
    QPointer<NativeDashboardController> self(this);
    const std::optional<QUrl> url = co_await ensureBackupServiceForAction(true);
    if (!self || !url || !m_store || !m_pythonService)
        co_return;
    // The engine state is read at this moment, after the await, and passed along with the URL.
    co_await m_store->backupNow(library, *url, m_pythonService->state());
    if (self)
        recordCurrentBackupEventSignature();
}

QCoro::Task<void> NativeDashboardController::removeProjectLibrary(NativeProjectLibrary library) {
    QPointer<NativeDashboardController> self(this);
    const std::optional<QUrl> url = co_await ensureBackupServiceForAction(true);
    if (!self || !url || !m_store || !m_pythonService)
        co_return;
    co_await m_store->removeProjectLibrary(library, *url, m_pythonService->state());
    // A removed library drops out of the signature; that is no automatic backup to announce.
    if (self)
        recordCurrentBackupEventSignature();
}

QCoro::Task<void> NativeDashboardController::startFullBackup() {
    QPointer<NativeDashboardController> self(this);
    const std::optional<QUrl> url = co_await ensureBackupServiceForAction(true);
    if (!self || !url || !m_store || !m_pythonService)
        co_return;
    co_await m_store->fullBackupNow(*url, m_pythonService->state());
    if (self)
        recordCurrentBackupEventSignature();
}

QCoro::Task<void> NativeDashboardController::refreshDashboard() {
    QPointer<NativeDashboardController> self(this);
    // Passes false, so no starting message; the result is ignored and the store loads even if the
    // engine did not start.
    co_await ensureBackupServiceForAction(false);
    if (!self || !m_store)
        co_return;
    m_store->load(dashboardContext);
    recordCurrentBackupEventSignature();
}

void NativeDashboardController::editProjectLibrary(const NativeProjectLibrary& library) {
    emit editLibraryRequested(library);
}

void NativeDashboardController::openAddLibrary(bool autoStartDiscovery) {
    m_shouldAutoStartAddLibraryScan = autoStartDiscovery;
    // The flag is kept as a member as well as sent with the signal.
    emit addLibraryRequested(m_shouldAutoStartAddLibraryScan);
}

void NativeDashboardController::librarySheetFinished() {
    // An added or renamed library changes the signature; that is no automatic backup either.
    recordCurrentBackupEventSignature();
}

QString NativeDashboardController::currentBackupEventSignature() const {
    if (!m_store)
        return {};
    // Libraries with an empty signature are skipped. For example, signatures "a", "" and "b" join
    // to "a||b".
    QStringList signatures;
    for (const NativeProjectLibrary& library : m_store->libraries()) {
        const QString signature = library.backupEventSignature();
        if (!signature.isEmpty())
            signatures.append(signature);
    }
    return signatures.join(QStringLiteral("||"));
}

void NativeDashboardController::recordCurrentBackupEventSignature() {
    m_lastKnownBackupEventSignature = currentBackupEventSignature();
    m_hasInitializedBackupEventSignature = true;
}

void NativeDashboardController::refreshDashboardForBackupEvents(const QString& source) {
    // A passive refresh never starts the engine; it only runs while the engine already reports
    // running.
    if (!m_store || !m_pythonService || !m_pythonService->state().isRunning())
        return;
    // Keeps a second passive refresh from starting while one is still in progress.
    if (m_isPassiveDashboardRefreshRunning)
        return;
    m_isPassiveDashboardRefreshRunning = true;
    const QString previous = m_lastKnownBackupEventSignature;
    m_store->load(source);
    const QString current = currentBackupEventSignature();
    // With no baseline yet, the first passive reload records one instead of announcing.
    if (!m_hasInitializedBackupEventSignature) {
        recordCurrentBackupEventSignature();
    } else if (current != previous) {
        // Stored before any banner is posted, so the same change is announced at most once.
        m_lastKnownBackupEventSignature = current;
        // While a backup is still in progress no banner appears, but the new signature is already
        // stored, so this change is not announced later.
        if (!m_store->hasBackupActivity()) {
            // Assigned directly: this banner has no log line of its own.
            m_store->assignActionMessage(
                m_store->hasBackupFailure()
                    ? NativeDashboardActionMessage(QStringLiteral("Backup needs attention."),
                                                   NativeDashboardTone::attention)
                    : NativeDashboardActionMessage(QStringLiteral("Automatic backup completed."),
                                                   NativeDashboardTone::success));
        }
    }
    // Cleared on every path that set the flag, so the next timer tick or activation can refresh
    // again.
    m_isPassiveDashboardRefreshRunning = false;
}
