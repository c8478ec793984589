#pragma once

#include "NativeProjectLibrary.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <optional>

class NativeDashboardStore;
class PythonService;

// The dashboard's behaviour behind its controls and over time: the first load, the engine start
// before each action, the card and action-bar actions, the add-library notifications and the
// passive refresh that announces backups the engine ran on its own. The view only starts these
// and shows the store's published state. Everything runs on the main thread.
class NativeDashboardController : public QObject {
    Q_OBJECT

public:
    // Load contexts named in the native dashboard log.
    static const QString dashboardContext;       // "dashboard"
    static const QString scheduledRefreshSource; // "passive_scheduled_refresh"
    static const QString becameActiveSource;     // "app_became_active"

    // The engine host and the store belong to the caller and must outlive the controller's use.
    NativeDashboardController(PythonService* pythonService, NativeDashboardStore* dashboardStore,
                              QObject* parent = nullptr);

    // How long an action waits for the engine (15 s) and how often the passive refresh runs
    // (30 s); tests shorten both.
    double engineTimeoutSeconds() const { return m_engineTimeoutSeconds; }
    void setEngineTimeoutSeconds(double seconds) { m_engineTimeoutSeconds = seconds; }
    int passiveRefreshIntervalMs() const { return m_timer.interval(); }
    void setPassiveRefreshIntervalMs(int milliseconds) { m_timer.setInterval(milliseconds); }

    // The timer, the application's activation and the add-library notifications count only
    // while the dashboard is shown.
    void startObserving();
    void stopObserving();
    bool isObserving() const { return m_isObserving; }

    // The actions. Each awaitable one guards against the controller going away mid-wait; the
    // view starts them without awaiting.
    QCoro::Task<void> prepareDashboard();
    QCoro::Task<std::optional<QUrl>> ensureBackupServiceForAction(bool showStartingMessage);
    QCoro::Task<void> backupNow(NativeProjectLibrary library);
    QCoro::Task<void> removeProjectLibrary(NativeProjectLibrary library);
    QCoro::Task<void> startFullBackup();
    QCoro::Task<void> refreshDashboard();
    void editProjectLibrary(const NativeProjectLibrary& library);
    void openAddLibrary(bool autoStartDiscovery);
    // A library sheet closed: whatever it saved must not be announced as an automatic backup.
    void librarySheetFinished();

    // The passive refresh; does nothing unless the engine runs and none is under way.
    void refreshDashboardForBackupEvents(const QString& source);
    void applicationStateChanged(Qt::ApplicationState state);

    // The backup-event signature of the store's libraries, empty ones left out, joined by "||".
    QString currentBackupEventSignature() const;
    void recordCurrentBackupEventSignature();
    QString lastKnownBackupEventSignature() const { return m_lastKnownBackupEventSignature; }
    bool hasInitializedBackupEventSignature() const { return m_hasInitializedBackupEventSignature; }
    bool isPassiveDashboardRefreshRunning() const { return m_isPassiveDashboardRefreshRunning; }
    bool shouldAutoStartAddLibraryScan() const { return m_shouldAutoStartAddLibraryScan; }

signals:
    // Present the add-library sheet; `autoStartDiscovery` is shouldAutoStartAddLibraryScan.
    void addLibraryRequested(bool autoStartDiscovery);
    void editLibraryRequested(const NativeProjectLibrary& library);

private:
    void notificationPosted(const QString& name);

    QPointer<PythonService> m_pythonService;
    QPointer<NativeDashboardStore> m_store;
    double m_engineTimeoutSeconds = 15.0;
    QTimer m_timer;
    bool m_isObserving = false;
    QString m_lastKnownBackupEventSignature;
    bool m_hasInitializedBackupEventSignature = false;
    bool m_isPassiveDashboardRefreshRunning = false;
    bool m_shouldAutoStartAddLibraryScan = false;
};
