#pragma once

#include "BackgroundWork.h"
#include "DiagnosticsEngineHost.h"
#include "DiagnosticsModels.h"
#include "SetupDetectionModels.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class PythonService;

// What setup detection tells a diagnostics run.
struct DiagnosticsDetection {
    SetupProjectServerConnectivityResult connectivity;
    SetupDetectionReport report;
};

// The model behind one diagnostics sheet: runs the nine checks, keeps the report and the
// technical lines, copies the report and can make a chosen folder the backup folder.
class DiagnosticsStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<DiagnosticsCheckItem> checks READ checks NOTIFY checksChanged)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY summaryChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY subtitleChanged)
    Q_PROPERTY(QString technicalDetails READ technicalDetails NOTIFY technicalDetailsChanged)
    Q_PROPERTY(bool didCopyReport READ didCopyReport NOTIFY didCopyReportChanged)

public:
    // Runs on a worker thread; must not touch main-thread objects.
    using DetectionRunner = std::function<DiagnosticsDetection()>;

    struct Timing {
        int pauseMilliseconds = 180;
        double engineTimeoutSeconds = 8.0;
        // The repair's wait for another writer, on its worker thread.
        int lockWaitMilliseconds = 1000;
    };

    explicit DiagnosticsStore(QObject* parent = nullptr);

    const QList<DiagnosticsCheckItem>& checks() const { return m_checks; }
    bool isRunning() const { return m_isRunning; }
    QString summary() const { return m_summary; }
    QString subtitle() const { return m_subtitle; }
    QString technicalDetails() const { return m_technicalDetails; }
    bool didCopyReport() const { return m_didCopyReport; }
    QStringList reportLines() const { return m_reportLines; }
    QStringList technicalLines() const { return m_technicalLines; }
    QString configPath() const { return m_configPath; }
    bool hasAttentionItems() const;
    // The folder that the last run's write check looked at (the default backup location before).
    QString folderAccessPath() const { return m_folderAccessPath; }
    DiagnosticsCheckItem item(DiagnosticsCheckID id) const;

    // One full run. A newer run supersedes it: it then stops at its next wait and leaves the
    // fields to the newer one, so the report always comes from a single run.
    QCoro::Task<> run(PythonService* pythonService);
    QCoro::Task<> run(std::shared_ptr<DiagnosticsEngineHost> engine);

    void copyReportToClipboard();
    QString reportText() const;

    // What the repair of the backup folder did: made on a worker, shown on the main thread.
    struct RepairOutcome {
        // The check that needs attention when nothing was written.
        std::optional<DiagnosticsCheckID> failedCheck;
        QString detail;
        QString summary;
        QString technicalLine;
    };

    // Makes `path` the default backup folder and the folder of every library whose own folder
    // is unusable; true when the configuration file was written. The file work runs on a worker.
    QCoro::Task<bool> applyBackupDestination(const QString& path);
    // The file work of the repair, for any thread.
    static RepairOutcome writeBackupDestination(const QString& configPath, const QString& path,
                                                int lockWaitMilliseconds);
    static bool backupDestinationNeedsAttention(const QString& path);
    static QJsonObject defaultEmailAlerts();

    void setTiming(const Timing& timing) { m_timing = timing; }
    // Tests replace setup detection; the default runs it with its default options.
    void setDetectionRunner(DetectionRunner runner) { m_detectionRunner = std::move(runner); }
    static DiagnosticsDetection runDefaultDetection();

signals:
    void checksChanged();
    void isRunningChanged(bool isRunning);
    void summaryChanged(const QString& summary);
    void subtitleChanged(const QString& subtitle);
    void technicalDetailsChanged(const QString& technicalDetails);
    void didCopyReportChanged(bool didCopyReport);

private:
    // Each step returns false when a newer run took over (or the store went away) meanwhile.
    QCoro::Task<bool> shortPause(quint64 token);
    QCoro::Task<std::optional<bool>> runEngineCheck(std::shared_ptr<DiagnosticsEngineHost> engine,
                                                    quint64 token);
    QCoro::Task<std::optional<DiagnosticsDetection>> runSetupDetectionCheck(quint64 token);
    void judgeProjectServer(const DiagnosticsDetection& detection);
    void runProjectLibrariesCheck(const SetupDetectionReport& report);
    void runBackupToolsCheck(const SetupDetectionReport& report);
    void runBackupDestinationCheck(const SetupDetectionReport& report);
    void runFolderAccessCheck(const SetupDetectionReport& report);
    void runSchedulerCheck(const SetupDetectionReport& report, bool engineReady);
    void runSharedConfigurationCheck(const SetupDetectionReport& report);
    void runVersionInformationCheck();
    void completeRun();
    void resetForRun();

    void set(DiagnosticsCheckID id, DiagnosticsCheckState state, const QString& detail);
    void setChecking(DiagnosticsCheckID id);
    void appendReportLine(const QString& title, const QString& value);
    // A run collects its lines quietly and shows them when it completes; the repair's lines
    // show at once.
    void addTechnicalLine(const QString& line);
    void appendTechnicalLine(const QString& line);
    void setRunning(bool running);
    void setSummary(const QString& text);
    void setSubtitle(const QString& text);
    void setTechnicalDetails(const QString& text);
    void setDidCopyReport(bool copied);

    // Both give false with a one-sentence `error` on failure.
    static bool readSharedConfigurationObject(const QString& configPath, QJsonObject* object, QString* error);
    static bool writeSharedConfigurationObject(const QString& configPath, const QJsonObject& object,
                                               QString* error);
    static QJsonObject repairedConfiguration(QJsonObject object, const QString& folder);
    bool showRepairOutcome(const RepairOutcome& outcome);

    QList<DiagnosticsCheckItem> m_checks;
    bool m_isRunning = false;
    QString m_summary;
    QString m_subtitle;
    QString m_technicalDetails;
    bool m_didCopyReport = false;
    QStringList m_reportLines;
    QStringList m_technicalLines;
    const QString m_configPath;
    QString m_folderAccessPath;
    Timing m_timing;
    DetectionRunner m_detectionRunner;
    WorkGeneration m_generation;
};

Q_DECLARE_METATYPE(DiagnosticsCheckItem)
